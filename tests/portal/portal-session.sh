#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Runs a command inside a headless Wayland desktop of its own, as a desktop would start a program:
#   portal-session.sh gnome|kde COMMAND [ARGS...]
# gnome: mutter (headless, one virtual monitor) with xdg-desktop-portal and its GNOME backend;
# kde: kwin_wayland --virtual with the KDE backend. Each run has its own D-Bus session bus, its
# own runtime, home and configuration folders, and ends its compositor when the command ends.
# Compositors refuse to run as root: run as root, it runs the session as the unprivileged user
# rztest (made here when missing). When the session cannot start, the command still runs, with
# RZ_SESSION_ERROR saying why (the tests skip with that), so that a missing tool is reported, not
# hidden. The test user may not enter the checkout (a clone in a folder only its owner may enter):
# this script, the command, the arguments that name files by their whole path and the program
# RZ_WLOBSERVER names are copied into a folder of the test user's own first, and run from there;
# where it still cannot reach them, the script fails and says which folder it cannot enter.
# RZ_KDE_LAYOUTS (e.g. "de,us") sets KDE's keyboard layouts. The command's exit status is the
# script's.
set -uo pipefail

desktop=${1:?gnome or kde}
shift
test_user=rztest

skip() {
  RZ_SESSION_ERROR="$1" exec "$@"
}

if [ "${1:-}" = --inside ]; then
  shift
else
  if [ "$(id -u)" -eq 0 ]; then
    # Another test may be making the same user at the same moment: it existing is fine.
    if ! id -u "$test_user" >/dev/null 2>&1; then
      useradd --create-home --shell /bin/sh "$test_user" 2>/dev/null || true
    fi
    if ! id -u "$test_user" >/dev/null 2>&1; then
      RZ_SESSION_ERROR="[missing tool] could not make the test user $test_user" exec "$@"
    fi
    # Serial-port lock files of pseudo-terminals whose program is gone (one killed by a test run
    # as root): the test user could not take them over in the sticky lock folder, and the session
    # opens a /dev/pts/N that may be one of them.
    for lock in /var/lock/LCK..pts_* /run/lock/LCK..pts_*; do
      [ -f "$lock" ] || continue
      pid=$(head -n 1 "$lock" 2>/dev/null | tr -dc '0-9')
      if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then rm -f "$lock"; fi
    done
    stage=$(mktemp -d /tmp/rz-stage-XXXXXX) ||
      { echo "portal-session.sh: no folder in /tmp for the test user $test_user" >&2; exit 1; }
    trap 'rm -rf "$stage"' EXIT
    copies=0
    # Copies a file into the stage; $staged is the copy's path.
    stage_file() {
      copies=$((copies + 1))
      staged=$stage/$copies/${1##*/}
      if ! { mkdir "$stage/$copies" && cp "$1" "$staged"; }; then
        echo "portal-session.sh: cannot copy $1 into $stage/$copies for $test_user" >&2
        exit 1
      fi
    }
    stage_file "$0"
    staged_args=("$staged" "$desktop")
    for arg in "$@"; do
      # The command, and every file named by its whole path.
      if [ -f "$arg" ] && { [ ${#staged_args[@]} -eq 2 ] || [[ $arg == /* ]]; }; then
        stage_file "$arg"
        arg=$staged
      fi
      staged_args+=("$arg")
    done
    user_env=(PATH="/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin" LANG=C.UTF-8
      RZ_KDE_LAYOUTS="${RZ_KDE_LAYOUTS:-}")
    if [ -n "${RZ_WLOBSERVER:-}" ]; then
      stage_file "$RZ_WLOBSERVER"
      user_env+=(RZ_WLOBSERVER="$staged")
    fi
    chown -R "$test_user:$(id -g "$test_user")" "$stage"
    # Where the test user still cannot use a copy: the first folder on the way it cannot enter.
    for file in "$stage"/*/*; do
      runuser -u "$test_user" -- test -r "$file" -a -x "$file" && continue
      path=""
      IFS=/ read -ra parts <<<"${file#/}"
      for part in "${parts[@]}"; do
        path=$path/$part
        runuser -u "$test_user" -- test -x "$path" && continue
        what=enter
        [ -d "$path" ] || what="run"
        echo "portal-session.sh: $test_user cannot $what $path ($(stat -c 'owner %U, mode %a' "$path"))" >&2
        exit 1
      done
      echo "portal-session.sh: $test_user cannot read $file" >&2
      exit 1
    done
    cd "$stage" || exit 1
    runuser -u "$test_user" -- env -i "${user_env[@]}" "${staged_args[@]}"
    exit $?
  fi
  missing=""
  for tool in dbus-run-session dbus-update-activation-environment /usr/libexec/xdg-desktop-portal; do
    [ -x "$(command -v "$tool")" ] || missing="$missing $tool"
  done
  case $desktop in
  gnome) for tool in mutter /usr/libexec/xdg-desktop-portal-gnome; do
      [ -x "$(command -v "$tool")" ] || missing="$missing $tool"
    done ;;
  kde) for tool in kwin_wayland /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde; do
      [ -x "$(command -v "$tool")" ] || missing="$missing $tool"
    done ;;
  *) echo "unknown desktop: $desktop" >&2; exit 2 ;;
  esac
  if [ -n "$missing" ]; then
    RZ_SESSION_ERROR="[missing tool]$missing" exec "$@"
  fi
  # Fresh folders for this run, removed at its end.
  base=$(mktemp -d /tmp/rz-portal-XXXXXX)
  trap 'rm -rf "$base"' EXIT
  mkdir -p "$base/run" "$base/home/.config" "$base/home/.local/share" "$base/home/.cache"
  chmod 700 "$base/run"
  # No notification server runs in these sessions (Plasma's is plasmashell, GNOME's gnome-shell).
  # What Plasma 6 installs in its place on the bus waits a minute for plasmashell to come (the KDE
  # portal notifies when it restores a remembered session), keeping the test's output open all
  # that time: here a notification finds no one to show it, at once. The bus reads its services
  # from this folder as it starts.
  mkdir -p "$base/home/.local/share/dbus-1/services"
  printf '[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n' \
    >"$base/home/.local/share/dbus-1/services/org.freedesktop.Notifications.service"
  export XDG_RUNTIME_DIR=$base/run HOME=$base/home XDG_CONFIG_HOME=$base/home/.config \
    XDG_DATA_HOME=$base/home/.local/share XDG_CACHE_HOME=$base/home/.cache RZ_SESSION_BASE=$base
  dbus-run-session -- "$0" "$desktop" --inside "$@"
  exit $?
fi

# Inside the session's own bus.
base=$RZ_SESSION_BASE
log=$base/compositor.log
case $desktop in
gnome)
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
  mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 >"$log" 2>&1 &
  ;;
kde)
  # XDG_SESSION_TYPE makes the KDE portal run on Wayland rather than look for X.
  export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
  # A window that starts gets the focus, as one started from a desktop's menu does (without user
  # input KWin's focus-stealing prevention may keep it from a window started after another).
  printf '[Windows]\nFocusStealingPreventionLevel=0\n' >"$XDG_CONFIG_HOME/kwinrc"
  if [ -n "${RZ_KDE_LAYOUTS:-}" ]; then
    printf '[Layout]\nLayoutList=%s\nUse=true\n' "$RZ_KDE_LAYOUTS" >"$XDG_CONFIG_HOME/kxkbrc"
  fi
  # kwin_wayland carries a file capability (cap_sys_resource) that a container's bounding set
  # may lack, and then it does not start at all. A copy has none; its name must still end in
  # kwin_wayland, or KWin's own platform plugin refuses to load.
  mkdir -p "$base/bin"
  cp /usr/bin/kwin_wayland "$base/bin/kwin_wayland"
  # Plasma's session says which Plasma it is ("kwin 6.3.6"); programs tell Plasma 6 from 5 by it.
  # Asked away from the session's bus, which KWin 6 would use even for this (see below).
  kde_version=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$base/no-bus "$base/bin/kwin_wayland" --version \
    2>/dev/null | grep -o '[0-9][0-9]*' | head -n 1)
  export KDE_SESSION_VERSION=${kde_version:-5}
  # KWin 6 asks the portal for its settings as soon as it starts, before the script below tells
  # the bus the session's desktop: the portal the bus starts then knows no desktop, passes over
  # the KDE backend and falls back to GTK's for good ("No such interface
  # org.freedesktop.portal.RemoteDesktop"). So the bus's services get the desktop (and the display
  # KWin is about to open) before KWin starts.
  dbus-update-activation-environment XDG_CURRENT_DESKTOP XDG_SESSION_TYPE KDE_SESSION_VERSION \
    XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WAYLAND_DISPLAY=wayland-0
  # KWin 6's screencast protocol, without which Plasma 6's portal opens no remote-desktop
  # session (keyboard only too), is there only with a PipeWire daemon to connect to.
  if [ "$KDE_SESSION_VERSION" -ge 6 ] && command -v pipewire >/dev/null; then
    pipewire >"$base/pipewire.log" 2>&1 &
    for _ in $(seq 1 50); do
      [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
      sleep 0.1
    done
  fi
  # KWin 6 gives its restricted protocols (the screencast one among them) only to programs it
  # knows from their desktop files; the portal started by this session's bus was not given it.
  # In this test session every program may have them.
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$base/bin/kwin_wayland" --virtual --no-lockscreen >"$log" 2>&1 &
  ;;
esac
compositor=$!

# The compositor is up when its socket is there.
for _ in $(seq 1 300); do
  [ -S "$XDG_RUNTIME_DIR/wayland-0" ] && break
  kill -0 "$compositor" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/wayland-0" ]; then
  kill "$compositor" 2>/dev/null
  wait "$compositor" 2>/dev/null
  echo "compositor did not start; its output:" >&2
  tail -n 20 "$log" >&2
  RZ_SESSION_ERROR="[missing tool] the $desktop compositor did not start" "$@"
  exit $?
fi
export WAYLAND_DISPLAY=wayland-0
# Services the bus starts (the portal and its backend) get the session's display and desktop.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR HOME \
  XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME ${KDE_SESSION_VERSION:+KDE_SESSION_VERSION}

if [ "$desktop" = kde ] && [ "$KDE_SESSION_VERSION" -ge 6 ]; then
  # Plasma 6's portal asks before it lets a program type ("Remote control requested") unless the
  # user has allowed it before, which it keeps in the permission store: this session's user has.
  dbus-send --session --print-reply=literal --dest=org.freedesktop.impl.portal.PermissionStore \
    /org/freedesktop/impl/portal/PermissionStore org.freedesktop.impl.portal.PermissionStore.SetPermission \
    string:kde-authorized boolean:true string:remote-desktop string: array:string:yes >/dev/null
fi

RZ_DESKTOP=$desktop "$@"
status=$?
kill "$compositor" 2>/dev/null
wait "$compositor" 2>/dev/null
if [ "$status" -ne 0 ]; then
  echo "compositor output (last lines):" >&2
  tail -n 20 "$log" >&2
fi
exit "$status"
