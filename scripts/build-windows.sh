#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Cross-builds Rerezer for Windows (x86_64) with mingw-w64: rerezer.exe, balance-sim.exe and the
# tests that run under wine (ctest --test-dir BUILD-DIR). Then
#   cmake --install BUILD-DIR --prefix STAGE
# gives the folder the installer and the portable zip are made from.
#
# Usage: scripts/build-windows.sh [build-dir]        (default: build-windows)
#   REREZER_TOOLCHAINS  the folder holding qt-6.4.2-mingw-w64.tar.xz
#                       (default: shared/toolchains beside the project's folder, or beside
#                       the nearest folder above it, or above the checkout it was cloned
#                       from, that has one)
#   REREZER_WINDOWS_QT  another Qt for mingw-w64 to build against (its folder with bin/, lib/ and
#                       plugins/); the tarball is then not needed
# The tarball is unpacked once, into .cache/windows-qt/ in the tree (not tracked by git).
# Exits 77 with "SKIP: [missing tool] ..." when the compiler or Qt is missing; the scripts that
# call it count that as a failure under CI (CI=true).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
toolchains="${REREZER_TOOLCHAINS:-}"
if [ -z "$toolchains" ]; then
  toolchains="$root/../shared/toolchains"
  # Beside the nearest folder above this checkout that has one; for a clone made elsewhere (a
  # temporary folder), also above the checkout it was cloned from.
  origin=$(git -C "$root" config --get remote.origin.url 2>/dev/null || true)
  for start in "$root" "$origin"; do
    [ -n "$start" ] && [ -d "$start" ] || continue
    dir=$(cd "$start" && pwd)
    found=""
    while [ "$dir" != / ]; do
      dir=$(dirname "$dir")
      if [ -d "$dir/shared/toolchains" ]; then
        toolchains="$dir/shared/toolchains"
        found=1
        break
      fi
    done
    [ -z "$found" ] || break
  done
fi
tarball="$toolchains/qt-6.4.2-mingw-w64.tar.xz"
cache="$root/.cache/windows-qt"

missing() {
  echo "SKIP: [missing tool] $*"
  if [ "${CI:-}" = true ]; then
    echo "(CI=true: a missing tool is a failure of the Windows build, not a skip)"
  fi
  exit 77
}
for tool in x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64 \
  x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 cmake:cmake ninja:ninja-build \
  /usr/lib/qt6/libexec/moc:qt6-base-dev-tools; do
  command -v "${tool%%:*}" >/dev/null ||
    missing "${tool%%:*} not found (scripts/install-deps.sh installs ${tool#*:})"
done

if [ -n "${REREZER_WINDOWS_QT:-}" ]; then
  qt="$REREZER_WINDOWS_QT"
  [ -d "$qt/lib/cmake/Qt6" ] || missing "no Qt for Windows in REREZER_WINDOWS_QT=$qt (no lib/cmake/Qt6)"
else
  [ -f "$tarball" ] ||
    missing "Qt for Windows: $tarball not found (set REREZER_TOOLCHAINS to its folder, or REREZER_WINDOWS_QT to a Qt for mingw-w64)"
  qt="$cache/qt-6.4.2-mingw-w64"
  # Unpacked again only when the tarball changes.
  stamp="$(stat -c '%s %Y' "$tarball")"
  if [ "$(cat "$qt/.unpacked-from" 2>/dev/null)" != "$stamp" ]; then
    echo "Unpacking $tarball into $cache"
    rm -rf "$qt" "$cache/unpacking"
    mkdir -p "$cache/unpacking"
    tar -xJf "$tarball" -C "$cache/unpacking"
    mv "$cache/unpacking/qt-6.4.2-mingw-w64" "$qt"
    rmdir "$cache/unpacking"
    echo "$stamp" >"$qt/.unpacked-from"
  fi
fi

cd "$root"
cmake --preset windows -B "$build" -DREREZER_WINDOWS_QT="$qt"
cmake --build "$build" -j"$(nproc)"
