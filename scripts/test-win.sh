#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the Windows keystroke output, print-key hook and foreground look-up with mingw-w64 and runs their test under
# wine, without Qt: a quick check in the Linux build's tests. The whole program's Windows build
# (scripts/build-windows.sh) compiles every Windows source and runs this test among its own.
# Usage: scripts/test-win.sh [work-dir]. Exits 77 (skipped) when the tools are missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$root/build-win}"
cxx=x86_64-w64-mingw32-g++

if ! command -v "$cxx" >/dev/null; then
  echo "SKIP: [missing tool] $cxx not found (scripts/install-deps.sh installs g++-mingw-w64-x86-64)"
  exit 77
fi
wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  echo "SKIP: [missing tool] wine not found (scripts/install-deps.sh installs wine)"
  exit 77
fi

mkdir -p "$work"
exe="$work/test_win32backends.exe"
"$cxx" -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -static \
  -I"$root/src" \
  "$root/src/platform/win/foreground.cpp" \
  "$root/src/platform/win/lowlevelhook.cpp" \
  "$root/src/platform/win/sendinputkeys.cpp" \
  "$root/tests/win/test_win32backends.cpp" \
  -o "$exe" -luser32

# A wine prefix of the test's own, kept between runs (the first run takes a while to make it).
# Headless: no X display, no Mono or Gecko installers.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Windows need a window system: an X server of the test's own (Xvfb), as the end-to-end tests
# have. Without one, the window look-ups fail and say so.
xvfb_pid=""
if command -v Xvfb >/dev/null; then
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 -u "$displayfd" number || true
  exec {displayfd}>&-
  [ -n "${number:-}" ] && export DISPLAY=":$number"
fi
status=0
"$wine" "$exe" </dev/null || status=$?
# Wine's server lingers after the last program; stop it so that nothing holds the output open.
wineserver -k 2>/dev/null || true
[ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
exit "$status"
