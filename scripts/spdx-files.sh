#!/usr/bin/env bash
# Lists the tracked files that carry the licence line "SPDX-License-Identifier: MIT" at their
# head, each with the comment form it takes there: "c" (// ...), "hash" (# ..., after a shebang
# line if there is one), "xml" (<!-- ... -->, after the XML declaration) or "roff" (.\" ...).
# One "FORM PATH" line each. scripts/check-package.sh checks them; scripts/add-spdx.sh writes
# the line into them.
#
# Sources, scripts and build files are in; left out, as data or as files without comments:
# documentation (*.md, LICENSE), pictures (*.png, *.svg), the fuzzers' seed and regression
# inputs (fuzz/corpus/, fuzz/regressions/), CMakePresets.json (JSON has no comments), the
# Debian copyright template (packaging/copyright.in, which names the licence itself) and the
# tools' own settings (.clang-format, .gitignore, tests/lsan.supp).
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z | while IFS= read -r -d '' path; do
  case "$path" in
  fuzz/corpus/* | fuzz/regressions/*) continue ;;
  *.cpp | *.h | *.c | *.hpp) echo "c $path" ;;
  CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | *.desktop) echo "hash $path" ;;
  *.xml | *.xml.in) echo "xml $path" ;;
  *.[1-9] | *.[1-9].in) echo "roff $path" ;;
  *)
    # Scripts without an extension (.ci/run) are known by their shebang line.
    if [ "$(head -c 2 "$path" 2>/dev/null)" = "#!" ]; then echo "hash $path"; fi
    ;;
  esac
done
