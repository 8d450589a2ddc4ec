#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Makes the README's screenshots (docs/screenshots/) from the real program under a virtual X
# server, with the simulated balance on a pseudo-terminal: the main window receiving weights, the
# Interface dialog and the About box. Run it after changing what these windows show, look at the
# pictures, and commit them.
#
#   scripts/screenshots.sh             builds the release programs first (build-release/)
#   BUILD=build scripts/screenshots.sh  takes the programs from another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh screenshots
build=${BUILD:-build-release}
if [ -z "${BUILD:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j"$(nproc)" --target rerezer balance-sim
fi
out=docs/screenshots
mkdir -p "$out"

work=$(mktemp -d)
device=
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
  rm -f "$device"
}
trap cleanup EXIT

# Waits up to 30 s for a window whose title matches; prints its id.
window() {
  local id
  for _ in $(seq 300); do
    if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "screenshots: no window '$1'" >&2
  return 1
}

# A virtual X server of its own; it tells its display number when ready. The same font and style
# everywhere, so the pictures change only when the windows do.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_SCALE_FACTOR=1 XDG_CONFIG_HOME="$work/config"

# The balance sends a weight every 0.7 s. Its link has a short fixed name, so that the Interface
# dialog shows it whole and the picture does not change from one run to the next.
device=/tmp/rz-balance
"$build/balance-sim" --interval 700 --link "$device" >"$work/balance-sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "$device" ] && break; sleep 0.1; done

# Port 1 names the pseudo-terminal (which takes no parity: N,8). Typing stays off: the keystrokes
# would land in the program's own command pane, the only window there is.
mkdir -p "$XDG_CONFIG_HOME/Rerezer"
cat >"$XDG_CONFIG_HOME/Rerezer/Rerezer.conf" <<CONF
[Ports]
Com1=$device

[Properties]
CommPort=1
Settings=9600,N,8,1
Handshaking=0
Forward=False
F12forPrint=False
CONF

"$build/rerezer" >"$work/rerezer.log" 2>&1 &
pids+=($!)
main=$(window '^Rerezer$')
# Let a few weights arrive, and ask for one more by typing the print command into the pane.
sleep 3
xdotool windowfocus --sync "$main"
xdotool type --delay 60 'PRT'
xdotool key Return
sleep 4
import -window "$main" "$out/main-window.png"

# Interface: Alt+I.
xdotool windowfocus --sync "$main"
xdotool key alt+i
dialog=$(window '^Interface Properties$')
sleep 1
import -window "$dialog" "$out/interface-dialog.png"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
for _ in $(seq 100); do xdotool search --onlyvisible --name '^Interface Properties$' >/dev/null || break; sleep 0.1; done

# About, the last item of the menu bar: open the first menu and step left from it.
xdotool windowfocus --sync "$main"
xdotool key alt+f
sleep 0.5
xdotool key Left Return
about=$(window '^About Rerezer$')
sleep 1
import -window "$about" "$out/about.png"

ls -l "$out"
