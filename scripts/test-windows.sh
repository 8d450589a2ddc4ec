#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# The Windows program end to end under wine. Builds rerezer.exe with scripts/build-windows.sh,
# runs that build's own tests (CTest, under wine), then the real rerezer.exe against the
# simulated balance on a pseudo-terminal, mapped to a COM port through wine's registry: the port
# list, weights typed into a window of the test's own, F12, an unattended run, firmware downloads.
# Each check is reported by name, PASS or FAIL; the exit status is not 0 when any fails.
#
# Usage: scripts/test-windows.sh [windows-build-dir]   (default: build-windows)
# The Linux side (the simulated balance and the driver) is built in $REREZER_LINUX_BUILD (default:
# build-linux-e2e). Everything else (the wine prefix, the installed program, the files of the run)
# goes to <windows-build-dir>/e2e. Exits 77 (skipped) when a tool is missing; under CI (CI=true)
# a missing tool fails the run instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
linux_build="${REREZER_LINUX_BUILD:-$root/build-linux-e2e}"
e2e="$build/e2e"
# The COM port the balance is on: not COM1 or COM2, which wine names for the machine's own ports.
port=7
started=$SECONDS

missing() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: [missing tool] $*"
    exit 1
  fi
  echo "SKIP: [missing tool] $*"
  exit 77
}
for tool in x86_64-w64-mingw32-g++:g++-mingw-w64-x86-64 wine:wine Xvfb:xvfb cmake:cmake \
  ninja:ninja-build; do
  command -v "${tool%%:*}" >/dev/null ||
    missing "${tool%%:*} not found (scripts/install-deps.sh installs ${tool#*:})"
done
wine=$(command -v wine)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wineserver" ] || missing "wineserver not found (scripts/install-deps.sh installs wine)"

# The Windows build.
status=0
bash "$root/scripts/build-windows.sh" "$build" || status=$?
if [ "$status" = 77 ]; then
  missing "the Windows build cannot be made here (scripts/build-windows.sh said why, above)"
elif [ "$status" != 0 ]; then
  echo "FAIL: the Windows build (scripts/build-windows.sh exited with $status)"
  exit 1
fi
built=$SECONDS

# The program as it is installed: one folder, the DLLs and plug-ins beside rerezer.exe.
rm -rf "$e2e/program"
cmake --install "$build" --prefix "$e2e/program" >/dev/null
[ -f "$e2e/program/rerezer.exe" ] || {
  echo "FAIL: the installed program has no rerezer.exe ($e2e/program)"
  exit 1
}

# The Linux side: the simulated balance and the driver of the checks.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# A Linux build that is there already (scripts/test.sh's) is used as it is.
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREREZER_BUILD_BENCH=OFF \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$linux_build" -j2 --target test_windowsprogram
driver="$linux_build/tests/windows/test_windowsprogram"

# Another application's window: Win32 only, linked statically so that it needs no DLLs.
x86_64-w64-mingw32-g++ -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -static \
  "$root/tests/windows/keywindow.cpp" -o "$e2e/keywindow.exe" -luser32

# A wine prefix of the test's own, kept between runs (the first run takes a while to make it),
# and an X server of its own. Headless: no Mono or Gecko installers.
export WINEPREFIX="$e2e/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
xvfb_pid=""
link="$e2e/balance-port"
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  # Wine's server lingers after the last program: stop it (also the one of the build's own
  # prefix, which CTest's runs use), and the X server.
  "$wineserver" -k 2>/dev/null || true
  [ ! -d "$build/wineprefix" ] || WINEPREFIX="$build/wineprefix" "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  }
  rm -f "$link"
}
trap cleanup EXIT
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
number=""
read -r -t 20 -u "$displayfd" number || true
exec {displayfd}>&-
[ -n "$number" ] || {
  echo "FAIL: Xvfb did not start"
  exit 1
}
export DISPLAY=":$number"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || {
    echo "FAIL: wine cannot make its prefix ($WINEPREFIX)"
    exit 1
  }
fi
# COMn names the link, which each check points at its balance's pseudo-terminal; wine reads the
# mapping when its server starts.
ln -sfn /dev/null "$link"
"$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$port" /d "$link" /f >/dev/null
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# One server for the whole run, started here so that what it prints (a dump of its objects at
# times) goes to a file of its own; stopped by the cleanup.
setsid "$wineserver" -p >"$e2e/wineserver.log" 2>&1 </dev/null &
prepared=$SECONDS

results=()
failed=0
report() { # name, status
  results+=("$2: $1")
  [ "$2" = PASS ] || failed=1
}

# The Windows build's own tests, under wine (CTest runs them through its emulator setting).
if ctest --test-dir "$build" --output-on-failure --no-tests=error; then
  report "ctest of the Windows build" PASS
else
  report "ctest of the Windows build" FAIL
fi
tested=$SECONDS

# End to end.
mkdir -p "$e2e/work"
set +e
REREZER_WINE="$wine" REREZER_WIN_PROGRAM_DIR="$e2e/program" \
  REREZER_WIN_KEY_WINDOW="$e2e/keywindow.exe" REREZER_WIN_PORT="$port" \
  REREZER_WIN_PORT_LINK="$link" REREZER_WIN_WORK="$e2e/work" \
  "$driver" -o "$e2e/results.txt,txt" -o -,txt
driver_status=$?
set -e
if [ ! -s "$e2e/results.txt" ]; then
  report "end to end (the driver ended with $driver_status before reporting)" FAIL
else
  # QtTest's "PASS   : TestWindowsProgram::check(row)" lines, one result per check.
  while IFS= read -r line; do
    name=$(sed -E 's/^[A-Z!]+ *: TestWindowsProgram::([^)]*\)).*/\1/' <<<"$line")
    case "$line" in
    PASS*) [[ "$name" == initTestCase* || "$name" == cleanupTestCase* ]] || report "$name" PASS ;;
    FAIL*) report "$name" FAIL ;;
    SKIP*) report "$name" SKIP ;;
    esac
  done < <(grep -E '^(PASS|FAIL!|SKIP) +: ' "$e2e/results.txt")
  [ "$driver_status" = 0 ] || report "end to end (the driver's exit status: $driver_status)" FAIL
fi
finished=$SECONDS

echo
echo "Results:"
printf '  %s\n' "${results[@]}"
echo "Run time: $((finished - started)) s (build $((built - started)) s, wine prefix and" \
  "X server $((prepared - built)) s, ctest $((tested - prepared)) s," \
  "end to end $((finished - tested)) s)"
exit "$failed"
