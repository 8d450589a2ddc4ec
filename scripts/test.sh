#!/usr/bin/env bash
# Builds Rerezer with warnings as errors and runs every test: unit, integration, widget tests
# (offscreen) and end-to-end tests on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
# The end-to-end tests start their own X servers; the others need none.
ctest --preset dev -j"$(nproc)" "$@"
