#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the Debian package: the programs in release (the package preset, build-package/), then
# `cpack -G DEB`. Prints the package's path; scripts/check-package.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)" >&2
(cd build-package && cpack -G DEB >&2)
ls build-package/rerezer_*.deb
