#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the unit and integration tests with AddressSanitizer and UndefinedBehaviorSanitizer (the
# asan preset, build-asan/) and runs them; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)" --target unit_and_integration_tests
# The Windows backends' test runs mingw-w64 programs under wine: nothing of ours to sanitize.
ctest --preset asan -j"$(nproc)" -L '^(unit|integration)$' -E '^test_win32backends$' "$@"
