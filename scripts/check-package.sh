#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: the files it must hold, the
# desktop entry and the AppStream metainfo by their validators, dependencies from the shared
# libraries, and the program installed from it into a scratch root answering --version.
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
  ./usr/share/man/man1/balance-sim.1.gz; do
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

recommends=$(dpkg-deb --field "$deb" Recommends)
echo "package: Recommends: $recommends"
grep -q "xdg-desktop-portal" <<<"$recommends" || fail "Recommends lacks xdg-desktop-portal"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/rerezer.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.rerezer.rerezer.metainfo.xml"
# The man pages are well-formed (groff's warnings are errors here).
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# Run from the scratch root, as installed: --version needs no display.
version=$("$root/usr/bin/rerezer" --version)
echo "package: rerezer --version: ${version%%$'\n'*}"
expected=$(sed -n 's/^project(Rerezer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ "$version" == "Rerezer $expected"* ]] || fail "--version says: $version"
"$root/usr/bin/balance-sim" --help >/dev/null || fail "balance-sim --help failed"
echo "package: all checks passed"
