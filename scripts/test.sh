#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds Rerezer with warnings as errors and runs every test: unit, integration, widget tests
# (offscreen) and end-to-end tests on a virtual X server. Then builds and checks the Debian
# package, runs the unit and integration tests again under the address and undefined-behaviour
# sanitizers, and runs every fuzzer for about a minute.
#
# Arguments go to the first ctest (e.g. `scripts/test.sh -R test_switches`) and then leave out the
# package, sanitizer and fuzzing stages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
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
stage "Debian package"
scripts/check-package.sh
stage "fuzzers"
scripts/fuzz.sh
stage "unit and integration tests under the sanitizers"
scripts/test-asan.sh
