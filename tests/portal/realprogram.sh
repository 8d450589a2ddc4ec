#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# The real program in a desktop session that offers typing only through the desktop portal, as a
# desktop would start it (run inside portal-session.sh): the simulated balance on a pseudo-terminal
# sends a weight only when asked; nothing is typed until then, and `rerezer --print` (what F12 is
# bound to on such desktops) makes it send one, which is typed into the focused native window.
#   realprogram.sh REREZER BALANCE_SIM WLOBSERVER
set -uo pipefail
rerezer=$1 sim=$2 observer=$3

if [ -n "${RZ_SESSION_ERROR:-}" ]; then
  echo "$RZ_SESSION_ERROR"
  exit 77
fi
work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  for f in rerezer.err observer.out log.csv; do
    echo "--- $f"
    cat "$work/$f" 2>/dev/null
  done
  exit 1
}
# Waits up to $1 tenths of a second for a command to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
lines() { grep -c '^LINE:' "$work/observer.out" 2>/dev/null || true; }
typed_any() { [ "$(lines)" -ge 1 ]; }
# The lines the typing log records as typed.
logged_typed() { grep -c ',typed,' "$work/log.csv" 2>/dev/null || true; }
all_logged_arrived() { [ "$(lines)" -ge "$(logged_typed)" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

"$sim" --link "$work/tty" --exit-after 120 >"$work/sim.out" 2>&1 &
pids+=($!)
wait_for 50 test -e "$work/tty" || fail "the simulated balance did not start"
mkdir -p "$XDG_CONFIG_HOME/Rerezer"
printf '[Ports]\nCom1=%s\n[Properties]\nSettings=9600,N,8,1\n' "$work/tty" \
  >"$XDG_CONFIG_HOME/Rerezer/Rerezer.conf"

"$rerezer" --typing-log="$work/log.csv" >"$work/rerezer.out" 2>"$work/rerezer.err" &
running=$!
pids+=("$running")
wait_for 100 grep -q '^Rerezer: F12:' "$work/rerezer.err" || fail "Rerezer did not start"
grep -q 'desktop portal' "$work/rerezer.err" || fail "Rerezer did not choose the desktop portal"
# The target window, started last, has the focus.
"$observer" >"$work/observer.out" 2>&1 &
pids+=($!)
wait_for 100 grep -q '^STATE:4' "$work/observer.out" || fail "the target window did not get the focus"

# Rerezer says how it types once the desktop has answered: from then on a weight can be typed.
wait_for 600 grep -q '^Rerezer: Typing:' "$work/rerezer.err" || fail "Rerezer did not say how it types"
grep -q '^Rerezer: Typing: through the desktop portal' "$work/rerezer.err" ||
  fail "Rerezer does not type through the desktop portal"

# Nothing asked, nothing typed (so far; a weight typed unasked later is a second line below).
[ "$(lines)" -eq 0 ] || fail "a weight was typed that nobody asked for"
# Asked once: one weight, typed exactly as the balance sent it, and logged as typed.
"$rerezer" --print || fail "rerezer --print did not reach the running Rerezer"
wait_for 100 typed_any || fail "the weight was not typed"
# Rerezer ended, as a desktop ends it at logout: it types nothing more, and its typing log holds
# every weight it typed. Each of them reaches the window; then the window has all it will get.
kill -TERM "$running"
wait_for 100 ended "$running" || fail "Rerezer did not end on SIGTERM"
wait_for 100 all_logged_arrived || fail "a line the typing log records as typed did not arrive"
[ "$(lines)" -eq 1 ] || fail "more than one line was typed"
grep -Eq '^LINE:-?[0-9]+\.[0-9]+$' "$work/observer.out" || fail "the typed line is not a weight"
typed=$(sed -n 's/^LINE://p' "$work/observer.out")
grep -q ",$typed,.*,typed," "$work/log.csv" || fail "the typing log does not record $typed as typed"
echo "PASS: $typed typed through the desktop portal"
