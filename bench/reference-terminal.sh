#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs a reference serial terminal (Debian's cutecom) in the place of rerezer under bench_steady,
# for the same figures side by side on the same machine:
#
#   sudo apt install cutecom
#   build-release/bench/bench_steady --forward off --program bench/reference-terminal.sh
#
# It takes the balance's device from the settings file bench_steady writes for rerezer, opens it
# in the terminal once its window shows (the Open button's key), and gives the window the title
# bench_steady waits for. The terminal only shows what arrives: compare it with Forward off.
set -euo pipefail

conf="${XDG_CONFIG_HOME:?}/Rerezer/Rerezer.conf"
device=$(sed -n 's/^Com1=//p' "$conf")
[ -n "$device" ] || { echo "reference-terminal.sh: no Com1 in $conf" >&2; exit 1; }
command -v cutecom >/dev/null || { echo "reference-terminal.sh: cutecom is not installed" >&2; exit 1; }

# One session on the balance's device, with the line settings bench_steady gives rerezer.
mkdir -p "$XDG_CONFIG_HOME/CuteCom"
cat >"$XDG_CONFIG_HOME/CuteCom/CuteCom5.conf" <<CONF
[sessions]
1\\BaudRate=9600
1\\DataBits=8
1\\Device=$device
1\\FlowControl=0
1\\OpenMode=3
1\\Parity=0
1\\StopBits=1
1\\autoReconnect=false
1\\name=Default
1\\showCtrlCharacters=false
1\\showTimestamp=false
size=1
CONF

(
    window=
    for _ in $(seq 150); do
        window=$(xdotool search --name '^CuteCom - Default$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || exit 0
    sleep 1
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+o
    sleep 1
    xdotool set_window --name Rerezer "$window"
) >/dev/null 2>&1 &

# The bench measures this process: the terminal takes its place.
exec cutecom
