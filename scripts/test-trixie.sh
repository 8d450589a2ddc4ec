#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds Rerezer on Debian 13 (trixie: Qt 6.8, GCC 14) with warnings as errors and runs its unit
# and integration tests and the Wayland and portal tests on trixie's desktops (sway 1.10, GNOME 48,
# KDE Plasma 6), in a Debian 13 root made fresh from Debian's packages with mmdebstrap.
#
#   scripts/test-trixie.sh prepare   makes the root (network-bound: run it in the background while
#                                    something else uses the CPU)
#   scripts/test-trixie.sh run       builds and tests in the root made by prepare, then removes it
#   scripts/test-trixie.sh all       both (the default)
#   scripts/test-trixie.sh shell     a shell in the root, with everything mounted (for debugging)
# RZ_TRIXIE_KEEP=1 keeps the root after run (for shell).
# Arguments after run/all go to the desktop tests' ctest (e.g. `run -R test_portal_kde`); then
# the unit and integration tests are left out.
#
# The root is build-trixie/root; the downloaded packages and ccache's files are kept between runs
# in ~/.cache/rerezer/trixie (RZ_TRIXIE_CACHE), outside the root. Needs root (or sudo): the root is
# made with mmdebstrap's root mode and /dev, /dev/pts, /dev/shm, /proc and /sys are mounted into
# it while it runs (sway needs /dev/shm for its keymap and output buffers), and unmounted on every
# exit. Without mmdebstrap or the network it skips ("SKIP: [missing tool] ..."), except under
# CI=true, where that is a failure that says why.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
work=${RZ_TRIXIE_DIR:-$top/build-trixie}
root=$work/root
cache=${RZ_TRIXIE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rerezer/trixie}
mirror=${RZ_TRIXIE_MIRROR:-http://deb.debian.org/debian}
ready_marker=$root/etc/rerezer-root-ready
what=${1:-all}
[ $# -eq 0 ] || shift

packages=(
  # build: GCC 14, Qt 6.8, and what the program links on Linux (as on Debian 12)
  g++ cmake ninja-build pkgconf ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libx11-dev libxtst-dev libwayland-dev libwayland-bin
  # the tests' unprivileged user, their session bus, fonts
  passwd dbus-daemon dbus-bin fonts-dejavu-core
  # sway 1.10 with XWayland beside it, Qt's Wayland platform, a virtual keyboard of the test's own
  sway qt6-wayland xwayland wtype
  # the desktop portal with GNOME 48's and Plasma 6's backends and compositors
  xdg-desktop-portal mutter xdg-desktop-portal-gnome kwin-wayland xdg-desktop-portal-kde
  # KWin 6's plugins (its screencast protocol, without which Plasma 6's portal opens no remote
  # desktop) come with kwin-common, which only plasma-workspace depends on; that protocol needs a
  # PipeWire daemon
  kwin-common pipewire
  # Plasma 6's portal asks before a program types ("Remote control requested") in QML made on
  # plasma-workspace's SystemDialog, which draws itself through the Breeze look-and-feel package
  # (plasma-workspace-data): both come with plasma-workspace only
  plasma-workspace
)

say() { printf '== trixie: %s (%s)\n' "$*" "$(date +%H:%M:%S)"; }
# Without a tool or the network: a developer's machine skips, CI fails with the reason.
skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: Debian 13 lane: $*" >&2
    exit 1
  fi
  echo "SKIP: [missing tool] Debian 13 lane: $*"
  exit 0
}

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || skip_or_fail "needs root or sudo (mmdebstrap's root mode, mounts)"
  exec sudo --preserve-env=CI,RZ_TRIXIE_DIR,RZ_TRIXIE_CACHE,RZ_TRIXIE_MIRROR,RZ_TRIXIE_KEEP "$0" "$what" "$@"
fi

# The mount points under the root that are in use, deepest first.
mounts_under_root() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
# Ends what is still running inside the root (a compositor a failed test left behind), by id.
stop_processes_in_root() {
  local pid link found
  for signal in TERM KILL; do
    found=0
    for link in /proc/[0-9]*/root; do
      pid=${link#/proc/}
      pid=${pid%/root}
      [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
      kill -s "$signal" "$pid" 2>/dev/null && found=1
    done
    ((found)) || return 0
    sleep 1
  done
}
unmount_all() {
  stop_processes_in_root
  local m
  for m in $(mounts_under_root); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "could not unmount $m" >&2
  done
}
# Removes the root, never while anything is mounted in it (a mounted /dev or the bound source
# would be emptied with it).
remove_root() {
  [ -e "$root" ] || return 0
  unmount_all
  if [ -n "$(mounts_under_root)" ]; then
    echo "FAIL: still mounted under $root, not removing it:" >&2
    mounts_under_root >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
}

prepare() {
  command -v mmdebstrap >/dev/null ||
    skip_or_fail "mmdebstrap not found (scripts/install-deps.sh installs it)"
  mkdir -p "$work" "$cache/debs" "$cache/ccache"
  remove_root
  say "making the Debian 13 root in $root"
  local log=$work/mmdebstrap.log include
  include=$(IFS=,; echo "${packages[*]}")
  # The packages come from the cache folder and new ones go back to it; the root itself is new.
  if ! mmdebstrap --mode=root --variant=apt --format=directory \
    --aptopt='APT::Install-Recommends "false"' --include="$include" \
    --dpkgopt=force-unsafe-io --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
    --skip=download/empty --skip=essential/unlink \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
    --setup-hook="sync-in '$cache/debs' /var/cache/apt/archives/" \
    --customize-hook="sync-out /var/cache/apt/archives '$cache/debs'" \
    --customize-hook='rm -f "$1"/var/cache/apt/archives/*.deb' \
    --customize-hook='chroot "$1" dbus-uuidgen --ensure=/etc/machine-id' \
    trixie "$root" "deb $mirror trixie main" "deb $mirror trixie-updates main" \
    >"$log" 2>&1; then
    tail -n 25 "$log" >&2
    # Leave nothing half made behind.
    remove_root
    if grep -Eq 'Failed to fetch|Could not resolve|Temporary failure|Unable to connect|unreachable|Could not connect' "$log"; then
      skip_or_fail "mmdebstrap could not reach $mirror (log: $log)"
    fi
    echo "FAIL: Debian 13 lane: mmdebstrap could not make the root (log: $log)" >&2
    exit 1
  fi
  date -u +%FT%TZ >"$ready_marker"
  say "root ready ($(du -sh --one-file-system "$root" | cut -f1))"
}

mount_all() {
  # What an earlier run that was killed outright left mounted.
  unmount_all
  trap unmount_all EXIT
  trap 'exit 130' INT TERM
  local d
  for d in dev dev/pts dev/shm proc sys; do mkdir -p "$root/$d"; done
  # Each mount is made private at once: on a machine whose /dev is shared (systemd's default), a
  # mount inside the bound /dev would otherwise show up on the machine's own /dev as well.
  mount_private --bind /dev "$root/dev"
  mount_private --bind /dev/pts "$root/dev/pts"
  mount_private -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  mount_private -t proc proc "$root/proc"
  mount_private --bind /sys "$root/sys"
  # The source, read-only; ccache's files, kept between runs.
  mkdir -p "$root/rerezer/src" "$root/rerezer/ccache"
  mount_private --bind "$top" "$root/rerezer/src"
  mount -o remount,bind,ro "$root/rerezer/src"
  mount_private --bind "$cache/ccache" "$root/rerezer/ccache"
}
mount_private() {
  mount "$@"
  mount --make-private "${*: -1}"
}

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" CCACHE_DIR=/rerezer/ccache \
    CCACHE_BASEDIR=/rerezer "$@"
}

run() {
  if [ ! -f "$ready_marker" ]; then
    command -v mmdebstrap >/dev/null ||
      skip_or_fail "no root made (scripts/test-trixie.sh prepare) and mmdebstrap not found"
    echo "FAIL: Debian 13 lane: no root in $root; run scripts/test-trixie.sh prepare first" >&2
    exit 1
  fi
  mount_all
  say "$(in_root sh -c 'g++ --version | head -n 1; qtpaths6 --qt-version; sway --version')"
  say "building (GCC 14, Qt 6.8, warnings as errors)"
  # What the tests below run: the libraries, the programs, the unit and integration tests and the
  # desktop tests (the X11 end-to-end and widget tests are Debian 12's lane).
  local targets=(rerezer balance-sim wlobserver test_waylandwedge test_waylandbackends test_portal
    unit_and_integration_tests)
  # Debug (assertions on, no optimization) without debugging information: the root goes away
  # after the run, and leaving it out makes compiling and linking quicker.
  in_root cmake -S /rerezer/src -B /rerezer/build -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
    -DREREZER_WERROR=ON -DREREZER_BUILD_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null &&
    in_root cmake --build /rerezer/build -j"$(nproc)" --target "${targets[@]}" -- -k 0 || { say "the build FAILED"; return 1; }
  local status=0 log=/rerezer/build/Testing/Temporary/LastTest.log
  if [ $# -eq 0 ]; then
    say "unit and integration tests"
    in_root ctest --test-dir /rerezer/build -j"$(nproc)" -L 'unit|integration' \
      --output-on-failure || status=1
    set -- -R '^test_(waylandwedge|waylandbackends|portal_)'
  fi
  say "desktop tests: sway 1.10, GNOME 48, KDE Plasma 6"
  in_root ctest --test-dir /rerezer/build "$@" --output-on-failure || status=1
  # Under CI a desktop test that skipped for a missing tool fails the lane.
  if [ "${CI:-}" = true ]; then
    scripts/missing-tools.sh "$root$log" || status=1
  fi
  unmount_all
  trap - EXIT
  ((status == 0)) && say "passed" || say "FAILED"
  return "$status"
}

case $what in
prepare) prepare ;;
run)
  status=0
  run "$@" || status=$?
  [ -n "${RZ_TRIXIE_KEEP:-}" ] || remove_root
  exit "$status"
  ;;
all)
  prepare
  status=0
  run "$@" || status=$?
  [ -n "${RZ_TRIXIE_KEEP:-}" ] || remove_root
  exit "$status"
  ;;
shell)
  mount_all
  in_root bash || true
  ;;
*)
  echo "usage: scripts/test-trixie.sh prepare|run|all|shell [ctest arguments]" >&2
  exit 2
  ;;
esac
