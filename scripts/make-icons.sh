#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Renders the icon's PNG sizes (packaging/icons/) from packaging/rerezer.svg. Run it after
# changing the SVG and commit the results.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh screenshots
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" packaging/rerezer.svg \
    --output "packaging/icons/rerezer-$size.png"
done
