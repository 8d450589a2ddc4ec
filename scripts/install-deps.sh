#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Installs what Rerezer needs to build, run, test and package on Debian 12. Safe to run again: it
# installs only what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  # keystrokes and the print key on X11
  libx11-dev libxtst-dev
  # keystrokes on Wayland: the client library and wayland-scanner for the protocol code
  libwayland-dev libwayland-bin
  # tests: a real X server, keystrokes into it, keyboard layouts, fonts
  xvfb xauth xdotool x11-xkb-utils fonts-dejavu-core
  # tests: a window manager, so that windows take the focus as on a desktop
  openbox
  # tests on Wayland: a headless compositor, Qt's Wayland platform, XWayland beside it, and a
  # virtual keyboard of the test's own (it holds the seat's keyboard and presses F12 and F10)
  sway qt6-wayland xwayland wtype
  # the Windows backends: built with mingw-w64, tested under wine
  g++-mingw-w64-x86-64 wine wine64
  # the Debian package and its checks (cpack finds the libraries' packages with dpkg-shlibdeps and
  # needs file for that; lintian checks the package as Debian does)
  dpkg-dev file desktop-file-utils appstream groff-base lintian
  # the Windows installer and portable zip (scripts/package-windows.sh) and their test under wine
  nsis zip unzip
  # fuzzing: clang with libFuzzer and the sanitizers' run-time
  clang libclang-rt-14-dev
  # tests of the desktop portal's backends (tests/portal): headless GNOME (mutter and its portal)
  # and KDE (kwin_wayland and its portal, which is Qt 5 and needs Qt 5's Wayland plugin), their
  # own D-Bus session bus, and a native Wayland target window (Qt 6's Wayland plugin)
  dbus-daemon dbus-bin xdg-desktop-portal
  mutter xdg-desktop-portal-gnome
  kwin-wayland xdg-desktop-portal-kde qtwayland5
  qt6-wayland
  # the Debian 13 lane (scripts/test-trixie.sh): a Debian 13 root made from Debian's packages
  mmdebstrap
)
# scripts/screenshots.sh and scripts/make-icons.sh need more: install-deps.sh screenshots
# (icoutils makes the Windows icon, packaging/rerezer.ico)
if [[ " $* " == *" screenshots "* ]]; then
  packages+=(imagemagick librsvg2-bin icoutils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi
