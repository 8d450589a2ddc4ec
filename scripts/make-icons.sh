#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Renders the icon's PNG sizes (packaging/icons/) from packaging/rerezer.svg, and the Windows
# icon (packaging/windows/rerezer.ico) from those PNGs. Run it after changing the SVG and commit
# the results.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh screenshots
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" packaging/rerezer.svg \
    --output "packaging/icons/rerezer-$size.png"
done
# The Windows icon: every size in one file; 256 is kept as PNG inside it, as Windows expects.
icotool --create --output=packaging/windows/rerezer.ico \
  packaging/icons/rerezer-{16,24,32,48,64,128}.png --raw=packaging/icons/rerezer-256.png
