#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds the Debian package (scripts/package.sh) and checks it: the files it must hold, lintian
# (no error, no warning), the licence and the changelog in it, the desktop entry and the
# AppStream metainfo by their validators, dependencies from the shared libraries, the version
# everywhere it is told, and the program installed from it into a scratch root answering
# --version. Last, every tracked source, script and build file carries the licence line.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(scripts/package.sh | tail -n 1)
echo "package: $deb"
fail() {
  echo "package: $*" >&2
  exit 1
}

contents=$(dpkg-deb --contents "$deb")
for path in \
  ./usr/bin/rerezer \
  ./usr/bin/balance-sim \
  ./usr/share/applications/rerezer.desktop \
  ./usr/share/metainfo/org.rerezer.rerezer.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/rerezer.svg \
  ./usr/share/icons/hicolor/48x48/apps/rerezer.png \
  ./usr/share/icons/hicolor/256x256/apps/rerezer.png \
  ./usr/share/man/man1/rerezer.1.gz \
  ./usr/share/man/man1/balance-sim.1.gz \
  ./usr/share/doc/rerezer/copyright \
  ./usr/share/doc/rerezer/changelog.gz; do
  grep -q " $path\$" <<<"$contents" || fail "$path is missing; the package holds:"$'\n'"$contents"
done
# Nothing of the build (static libraries, headers, tests) comes along.
if grep -E '\.(a|h)$|/test_' <<<"$contents"; then
  fail "files that do not belong in it"
fi

depends=$(dpkg-deb --field "$deb" Depends)
echo "package: Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libc6 qt6-wayland; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

# Lintian, as Debian checks a package: any error or warning fails. Tags let through, each with
# its reason (none yet; add "tag  # why" lines):
suppressed=(
)
lintian_args=(--fail-on error,warning --tag-display-limit 0)
if ((${#suppressed[@]})); then
  lintian_args+=(--suppress-tags "$(IFS=,; echo "${suppressed[*]}")")
fi
echo "package: lintian $(lintian --version | sed 's/^Lintian v//')"
lintian "${lintian_args[@]}" "$deb" || fail "lintian finds errors or warnings (above)"

maintainer=$(dpkg-deb --field "$deb" Maintainer)
contact='^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>$'
[[ "$maintainer" =~ $contact ]] || fail "Maintainer is not 'Name <address>': $maintainer"
version=$(sed -n 's/^project(Rerezer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

recommends=$(dpkg-deb --field "$deb" Recommends)
echo "package: Recommends: $recommends"
grep -q "xdg-desktop-portal" <<<"$recommends" || fail "Recommends lacks xdg-desktop-portal"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
doc="$root/usr/share/doc/rerezer"
# The licence: machine-readable, MIT, with the licence's text.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$doc/copyright" || fail "copyright does not name the MIT licence"
grep -q 'Permission is hereby granted, free of charge' "$doc/copyright" ||
  fail "copyright lacks the licence's text"
# The changelog: its newest entry is this version's.
head=$(zcat "$doc/changelog.gz" | head -n 1)
[ "$head" = "rerezer ($version) unstable; urgency=medium" ] || fail "changelog.gz begins: $head"
# The metainfo's release: this version, on the date CHANGELOG.md gives it.
released=$(sed -n "s/^## \[$version\] - \([0-9-]*\).*/\1/p" CHANGELOG.md)
grep -q "<release version=\"$version\" date=\"$released\"" \
  "$root/usr/share/metainfo/org.rerezer.rerezer.metainfo.xml" ||
  fail "the metainfo's release is not $version of ${released:-(no date in CHANGELOG.md)}"
grep -q '<project_license>MIT</project_license>' \
  "$root/usr/share/metainfo/org.rerezer.rerezer.metainfo.xml" || fail "the metainfo names no licence"
for page in rerezer balance-sim; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Rerezer $version\"" ||
    fail "man page $page does not name version $version"
done
desktop-file-validate "$root/usr/share/applications/rerezer.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.rerezer.rerezer.metainfo.xml"
# The man pages are well-formed (groff's warnings are errors here).
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# Run from the scratch root, as installed: --version needs no display.
said=$("$root/usr/bin/rerezer" --version)
echo "package: rerezer --version: ${said%%$'\n'*}"
[[ "$said" == "Rerezer $version"$'\n'* ]] || fail "--version says: $said"
"$root/usr/bin/balance-sim" --help >/dev/null || fail "balance-sim --help failed"

# Every tracked source, script and build file carries the licence line in its first lines
# (scripts/spdx-files.sh says which files, and what it leaves out; scripts/add-spdx.sh writes
# the line into the files that lack it).
unlicensed=$(scripts/spdx-files.sh | while read -r _ path; do
  head -n 5 "$path" | grep -q 'SPDX-License-Identifier: MIT' || echo "  $path"
done)
[ -z "$unlicensed" ] || fail "without 'SPDX-License-Identifier: MIT' in their first lines:"$'\n'"$unlicensed"
echo "package: all checks passed"
