#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Under CI, a test that skipped itself for a missing tool fails scripts/test.sh's run; elsewhere
# it passes. A CTest project of its own runs a real end-to-end test once with Xvfb hidden from
# PATH (it skips) and once as it is (it runs), and scripts/missing-tools.sh, the step of
# scripts/test.sh that decides under CI=true, reads each run's log.
# Usage: test_missingtools.sh E2E_TEST_PROGRAM
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
e2e_test="$1"
cmake=$(command -v cmake)
ctest=$(command -v ctest)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src" "$work/build" "$work/nothing"
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(missingtools NONE)
enable_testing()
add_test(NAME needs_xvfb COMMAND "$e2e_test")
add_test(NAME needs_nothing COMMAND "$cmake" -E true)
CMAKE
"$cmake" -S "$work/src" -B "$work/build" >/dev/null
log="$work/build/Testing/Temporary/LastTest.log"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb out of reach: the test skips, and passes as far as CTest is concerned...
(cd "$work/build" && PATH="$work/nothing" "$ctest" --output-on-failure >"$work/hidden.txt") ||
  fail "a skip failed the CTest run: $(cat "$work/hidden.txt")"
# ...but the CI step fails, naming the test and the tool.
if "$root/scripts/missing-tools.sh" "$log" 2>"$work/said.txt"; then
  fail "missing-tools.sh passed a run whose e2e test did not run"
fi
grep -q "needs_xvfb: Xvfb is not installed" "$work/said.txt" ||
  fail "missing-tools.sh did not name the test and the tool: $(cat "$work/said.txt")"
grep -q "needs_nothing" "$work/said.txt" && fail "missing-tools.sh named a test that ran"

# Everything at hand: the test runs, and the CI step passes.
(cd "$work/build" && "$ctest" --output-on-failure >"$work/normal.txt") ||
  fail "the e2e test failed: $(cat "$work/normal.txt")"
"$root/scripts/missing-tools.sh" "$log" || fail "missing-tools.sh failed a run where every test ran"
echo "PASS"
