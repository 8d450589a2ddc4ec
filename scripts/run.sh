#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Builds Rerezer and starts it. With no balance configured, port 1 is pointed at the simulated
# balance, which sends a weight when asked (F12 anywhere, or PRT typed into the command pane); the
# weight arrives in the response pane and is typed into whatever window has the focus. Arguments
# are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

config="${XDG_CONFIG_HOME:-$HOME/.config}/Rerezer/Rerezer.conf"
# No settings file yet on a fresh machine: port 1, the program's default.
port=$(sed -n 's/^CommPort=\([0-9]*\)/\1/p' "$config" 2>/dev/null | head -n1 || true)
port=${port:-1}
if ! grep -q "^Com${port}=" "$config" 2>/dev/null; then
  mkdir -p "$(dirname "$config")"
  if ! grep -q '^\[Ports\]' "$config" 2>/dev/null; then
    printf '\n[Ports]\n' >>"$config"
  fi
  sed -i "/^\[Ports\]/a Com${port}=simulated" "$config"
  echo "Port ${port} now names the simulated balance (${config}: [Ports] Com${port}=simulated)."
  echo "For a real balance, put its device there instead, e.g. Com${port}=/dev/ttyUSB0."
fi
if grep -qi "^Com${port}=simulated" "$config" 2>/dev/null; then
  echo "Try it: open a text editor or a spreadsheet and click into it."
  echo "Press F12 there: the simulated balance prints, and the weight is typed there."
  echo "It sends nothing unasked (Com${port}=simulated:interval=2000: one every 2 s)."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting a virtual X server on :99 (see it with a VNC viewer or a screenshot)."
  Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 &
  export DISPLAY=:99
  sleep 1
fi
exec build-release/rerezer "$@"
