#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Lists the tests of a CTest run that skipped themselves for a missing tool (Xvfb, wine, a window
# manager, a compositor): their skip reason starts with "[missing tool]", which the tests print
# (tests/support/testsupport.h: missingTool()). Exits 1 when there are any, 0 otherwise.
#
# Usage: scripts/missing-tools.sh [LOG]   (default: build/Testing/Temporary/LastTest.log, the
# full output of the last ctest run in the dev build). scripts/test.sh runs it under CI=true, so
# that a runner without the tools cannot pass with the main job untested; a new test that skips for
# a missing tool gets this by printing the marker.
set -euo pipefail
cd "$(dirname "$0")/.."
log="${1:-build/Testing/Temporary/LastTest.log}"
marker='[missing tool]'

if [ ! -r "$log" ]; then
  echo "missing-tools.sh: no test log $log" >&2
  exit 1
fi
# The log holds each test's output after a line "N/M Test: NAME".
found=$(awk -v marker="$marker" '
  match($0, /^[0-9]+\/[0-9]+ Test: /) { test = substr($0, RLENGTH + 1); next }
  index($0, marker) { line = substr($0, index($0, marker) + length(marker)); sub(/^ +/, "", line)
                      key = test ": " line; if (!(key in seen)) { seen[key] = 1; print "  " key } }
' "$log")
if [ -n "$found" ]; then
  count=$(printf '%s\n' "$found" | awk -F': ' '{ print $1 }' | sort -u | wc -l)
  echo "Tests that did not run for a missing tool ($count):" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
