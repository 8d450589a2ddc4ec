#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds Rerezer with warnings as errors and runs every test: unit, integration, widget tests
# (offscreen), end-to-end tests on a virtual X server and on headless Wayland desktops. Then builds
# and checks the Debian package, runs the unit and integration tests again under the address and
# undefined-behaviour sanitizers, runs every fuzzer for about a minute, and builds the Windows
# program and its installer and tests them under wine. Last it builds and tests in a Debian 13
# root (Qt 6.8, GCC 14, sway 1.10, GNOME 48, Plasma 6): under CI (CI=true) always, where it fails
# when it cannot run; elsewhere with REREZER_TRIXIE_LANE=1. REREZER_TRIXIE_LANE=0 leaves it out.
#
# Arguments go to the first ctest (e.g. `scripts/test.sh -R test_switches`) and then leave out the
# other stages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The Debian 13 lane: its root is made while the Debian 12 build and tests use the processor,
# since making it waits on the network and on dpkg.
trixie_lane=${REREZER_TRIXIE_LANE:-}
if [ -z "$trixie_lane" ]; then
  trixie_lane=0
  [ "${CI:-}" != true ] || trixie_lane=1
fi
trixie_prepare=""
if (($# == 0)) && [ "$trixie_lane" = 1 ]; then
  mkdir -p build-trixie
  scripts/test-trixie.sh prepare >build-trixie/prepare.log 2>&1 &
  trixie_prepare=$!
fi
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
# The end-to-end tests start their own X servers; the others need none.
ctest --preset dev -j"$(nproc)" "$@"
# A test that skipped itself for a missing tool passes on a developer's machine; under CI it fails
# the run, or a runner without Xvfb would pass with the main job untested.
if [ "${CI:-}" = true ]; then
  scripts/missing-tools.sh build/Testing/Temporary/LastTest.log ||
    { echo "CI: install the missing tools (scripts/install-deps.sh) and run again." >&2; exit 1; }
fi
(($# == 0)) || exit 0

stage() { printf '\n== %s (%s)\n' "$1" "$(date +%H:%M:%S)"; }
# A script that skips for a missing tool exits 77: fine on a developer's machine, a failure under
# CI (the scripts say what is missing).
allow_skip() {
  local status=0
  "$@" || status=$?
  if [ "$status" = 77 ] && [ "${CI:-}" != true ]; then return 0; fi
  return "$status"
}
stage "Debian package"
scripts/check-package.sh
stage "fuzzers"
scripts/fuzz.sh
stage "unit and integration tests under the sanitizers"
scripts/test-asan.sh
stage "Windows program: build, its tests under wine, end to end under wine"
REREZER_LINUX_BUILD="$PWD/build" allow_skip scripts/test-windows.sh build-windows
stage "Windows installer and portable zip under wine"
allow_skip scripts/test-installer-windows.sh build-windows
[ -n "$trixie_prepare" ] || exit 0
stage "Debian 13: Qt 6.8, GCC 14, sway 1.10, GNOME 48, Plasma 6"
prepare_status=0
wait "$trixie_prepare" || prepare_status=$?
cat build-trixie/prepare.log
((prepare_status == 0)) || exit "$prepare_status"
if grep -q '^SKIP: ' build-trixie/prepare.log; then exit 0; fi
scripts/test-trixie.sh run
