#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs a program of the Windows build under wine: CTest's emulator for the cross-built tests
# (CMAKE_CROSSCOMPILING_EMULATOR, set by tests/CMakeLists.txt).
# Usage: scripts/wine-run.sh PREFIX-DIR DLL-DIRS PROGRAM.exe [ARGUMENTS...]
#   PREFIX-DIR  the wine prefix of the build's own, made on first use
#   DLL-DIRS    the folders holding the DLLs the program loads (Qt's bin/, the compiler's
#               run-time), separated by ':', for WINEPATH
# With REREZER_WINE_DISPLAY=1 the program gets an X server of its own (Xvfb), for tests that need
# real windows; otherwise no display (the Qt tests use the offscreen platform). With
# REREZER_WINE_QTEST_LOG=1 a QtTest program's log is shown (see below).
# Exits 77 (skipped) when wine is missing; under CI (CI=true) that is a failure (exit 1).
set -euo pipefail
prefix="$1"
dll_dirs="$2"
shift 2

wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: [missing tool] wine not found (scripts/install-deps.sh installs wine); CI needs it"
    exit 1
  fi
  echo "SKIP: [missing tool] wine not found (scripts/install-deps.sh installs wine)"
  exit 77
fi

# A Unix folder as wine sees it: the whole file system is drive Z:.
windows_path() { local p="${1//\//\\}"; echo "Z:$p"; }
winepath=""
IFS=: read -r -a dirs <<<"$dll_dirs"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && winepath+="${winepath:+;}$(windows_path "$d")"
done

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPATH="$winepath"
export WINEARCH=win64
unset WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefix")"
# Tests run in parallel: one of them makes the prefix, the others wait for it.
exec {lockfd}>"$prefix.lock"
flock "$lockfd"
if [ ! -f "$prefix/system.reg" ]; then
  DISPLAY="" "$wine" wineboot --init >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
flock -u "$lockfd"
exec {lockfd}>&-

xvfb_pid=""
if [ "${REREZER_WINE_DISPLAY:-}" = 1 ] && command -v Xvfb >/dev/null; then
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 -u "$displayfd" number || true
  exec {displayfd}>&-
  [ -n "${number:-}" ] && export DISPLAY=":$number"
else
  unset DISPLAY
fi
# A QtTest program without a console writes its log to the debugger's channel: with
# REREZER_WINE_QTEST_LOG=1 the log goes to a file, shown when the program ends.
log=""
if [ "${REREZER_WINE_QTEST_LOG:-}" = 1 ]; then
  log=$(mktemp "$(dirname "$prefix")/qtest-log.XXXXXX")
  set -- "$@" -o "$(windows_path "$log"),txt"
fi
status=0
"$wine" "$@" </dev/null || status=$?
if [ -n "$log" ]; then
  cat "$log"
  rm -f "$log"
fi
[ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
exit "$status"
