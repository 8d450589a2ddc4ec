#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Packs a Windows build (scripts/build-windows.sh) for handing out: the installer
# rerezer-VERSION-setup-x64.exe (makensis on packaging/windows/rerezer.nsi) and the portable zip
# rerezer-VERSION-windows-x64.zip, both of the files that `cmake --install BUILD_DIR` puts into a
# folder. VERSION is the project's, from the top CMakeLists.txt.
#
# Usage: scripts/package-windows.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR unless given)
# Prints the two files' paths. Exits 77 (skipped) when makensis or zip is missing.
# KEEP_WORK=1 keeps its work folder (OUT_DIR/.package-windows.*: the tree, the generated file lists).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  exit 2
fi
for tool in makensis zip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: [missing tool] $tool not found (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
build="$(cd "$1" && pwd)"
out="$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)"

version=$(sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9]*\.[0-9]*\.[0-9]*\)[ )].*/\1/p' \
  "$root/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "package-windows.sh: no 'project(... VERSION x.y.z' line in $root/CMakeLists.txt" >&2
  exit 1
fi
copyright=$(sed -n 's/^set(REREZER_COPYRIGHT "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
if [ -z "$copyright" ]; then
  echo "package-windows.sh: no 'set(REREZER_COPYRIGHT \"...\")' line in $root/CMakeLists.txt" >&2
  exit 1
fi
# A build configured before the version changed would be packed under the wrong name.
built=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$built" ] && [ "$built" != "$version" ]; then
  echo "package-windows.sh: $build was configured for $built, the project is at $version:" \
    "configure it again" >&2
  exit 1
fi

name="rerezer-$version-windows-x64"
installer="$out/rerezer-$version-setup-x64.exe"
portable="$out/$name.zip"
work=$(mktemp -d "$out/.package-windows.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
stage="$work/$name"

# Stripped, as the Debian package is: the programs without their symbol tables.
cmake --install "$build" --prefix "$stage" --strip >/dev/null
if [ ! -f "$stage/rerezer.exe" ]; then
  echo "package-windows.sh: cmake --install $build put no rerezer.exe at the top of the folder" \
    "(is it a Windows build?)" >&2
  exit 1
fi
odd=$(find "$stage" ! -type f ! -type d)
if [ -n "$odd" ]; then
  echo "package-windows.sh: the installed tree holds what is neither file nor folder:" >&2
  echo "$odd" >&2
  exit 1
fi
if [ -e "$stage/uninstall.exe" ]; then
  echo "package-windows.sh: the installed tree has an uninstall.exe, the installer's own name" >&2
  exit 1
fi

# The installer's file lists, made from the tree: every folder with its files to install, and the
# same to remove in reverse (files, then the folders, deepest first), so that the uninstaller
# removes exactly what was installed and leaves anything else in the folder alone.
if [ -n "$(find "$stage" -name '*"*')" ]; then
  echo "package-windows.sh: a file name with a double quote, which makensis cannot take" >&2
  exit 1
fi
nsis_string() { # a path inside "..." for makensis: $ is written $$
  printf '%s' "${1//\$/\$\$}"
}
windows_path() { # a/b -> \a\b, . -> (nothing)
  [ "$1" = . ] || printf '\\%s' "${1//\//\\}"
}
files_nsh="$work/install-files.nsh"
unfiles_nsh="$work/uninstall-files.nsh"
: >"$files_nsh"
: >"$unfiles_nsh"
while IFS= read -r dir; do
  echo "SetOutPath \"\$INSTDIR$(nsis_string "$(windows_path "$dir")")\"" >>"$files_nsh"
  while IFS= read -r file; do
    echo "File \"$(nsis_string "$stage/$dir/$file")\"" >>"$files_nsh"
    echo "Delete \"\$INSTDIR$(nsis_string "$(windows_path "$dir")\\$file")\"" >>"$unfiles_nsh"
  done < <(cd "$stage/$dir" && find . -mindepth 1 -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
done < <(cd "$stage" && find . -type d -printf '%P\n' | sed 's/^$/./' | LC_ALL=C sort)
while IFS= read -r dir; do
  echo "RMDir \"\$INSTDIR$(nsis_string "$(windows_path "$dir")")\"" >>"$unfiles_nsh"
done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)

# The licence pages' texts with Windows line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$root/LICENSE" "$work/LICENSE.txt"
# The second page: the notes on the other software in the folder (Qt under the LGPL and where its
# source is, the compiler's run-time), the same file the build installs beside the program.
[ -f "$stage/THIRD-PARTY-NOTICES.txt" ] || {
  echo "package-windows.sh: the installed tree has no THIRD-PARTY-NOTICES.txt ($stage)" >&2
  exit 1
}
crlf "$stage/THIRD-PARTY-NOTICES.txt" "$work/third-party-notices.txt"

rm -f "$installer" "$portable"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DCOPYRIGHT="$copyright" -DSTAGE_DIR="$stage" \
  -DFILES_NSH="$files_nsh" -DUNFILES_NSH="$unfiles_nsh" -DLICENSE_FILE="$work/LICENSE.txt" \
  -DQT_NOTICE_FILE="$work/third-party-notices.txt" -DICON_FILE="$root/packaging/windows/rerezer.ico" -DOUT_FILE="$installer" \
  "$root/packaging/windows/rerezer.nsi" >&2
# The portable zip: one folder, rerezer-VERSION-windows-x64, holding what the installer installs.
(cd "$work" && zip -q -r -X "$portable" "$name")
echo "$installer"
echo "$portable"
