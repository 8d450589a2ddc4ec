#!/usr/bin/env bash
# Writes the licence line "SPDX-License-Identifier: MIT" at the head of every file that
# scripts/spdx-files.sh lists, in that file's comment form: first line, or right after a shebang
# line or the XML declaration; a blank line follows it where the file goes on with text (not in
# manual pages, where a blank line is output). A file that has the line in its first five lines
# already is left as it is, so running it again changes nothing. Prints each file it changes.
set -euo pipefail
cd "$(dirname "$0")/.."

identifier="SPDX-License-Identifier: MIT"
scripts/spdx-files.sh | while read -r form path; do
  head -n 5 "$path" | grep -q "SPDX-License-Identifier:" && continue
  case "$form" in
  c) line="// $identifier" ;;
  hash) line="# $identifier" ;;
  xml) line="<!-- $identifier -->" ;;
  roff) line=".\\\" $identifier" ;;
  *)
    echo "add-spdx: unknown comment form '$form' for $path" >&2
    exit 1
    ;;
  esac
  # The line goes after a first line that must stay first.
  first=$(head -n 1 "$path")
  after=0
  if [[ "$form" == hash && "$first" == '#!'* ]] || [[ "$form" == xml && "$first" == '<?xml'* ]]; then
    after=1
  fi
  gap=1
  [ "$form" = roff ] && gap=0
  tmp=$(mktemp "$path.XXXXXX")
  # The file's permissions (a script stays executable) go with it.
  chmod --reference="$path" "$tmp"
  # The line through the environment: awk -v would read its backslash as an escape.
  SPDX_LINE="$line" awk -v after="$after" -v gap="$gap" '
    BEGIN { line = ENVIRON["SPDX_LINE"] }
    NR == after + 1 {
      print line
      if (gap && $0 != "") print ""
    }
    { print }
    END {
      if (NR <= after) {
        print line
      }
    }' "$path" >"$tmp"
  mv "$tmp" "$path"
  echo "$path"
done
