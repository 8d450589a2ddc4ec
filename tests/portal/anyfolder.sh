#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# The Wayland and portal tests from a checkout that only its owner may enter (a clone in a folder
# of mode 0700, as root's home is). Run as root, those tests run the program, the target window
# and themselves as the unprivileged test user rztest, which cannot enter such a folder. This
# copies what one case of the sway wedge and one KDE portal test use into a fresh folder of mode
# 0700 and runs them from there, as root, with nothing of the build's folder to fall back on.
#   anyfolder.sh PORTAL_SESSION TEST_PORTAL TEST_WAYLANDWEDGE REREZER WLOBSERVER
# As another user it has nothing to show (the tests then run as that user, who may enter its own
# checkout) and skips with 77.
set -uo pipefail
test_user=rztest

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: run as root, the tests run as the user itself, who may enter its own checkout"
  exit 77
fi
checkout=$(mktemp -d /tmp/rz-anyfolder-XXXXXX) || exit 1
trap 'rm -rf "$checkout"' EXIT
chmod 700 "$checkout"
copies=()
for file in "$@"; do
  # A hard link where the folders share a file system, a copy elsewhere.
  cp -l "$file" "$checkout/" 2>/dev/null || cp "$file" "$checkout/" || exit 1
  copies+=("$checkout/${file##*/}")
done
portal_session=${copies[0]} test_portal=${copies[1]} wedge=${copies[2]}
rerezer=${copies[3]} observer=${copies[4]}

# The folder must be closed to the test user, or this proves nothing.
if ! id -u "$test_user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$test_user" 2>/dev/null || true
fi
if runuser -u "$test_user" -- test -x "$checkout"; then
  echo "FAIL: $test_user may enter $checkout ($(stat -c 'mode %a' "$checkout")): this shows nothing"
  exit 1
fi

status=0
echo "== the sway wedge from $checkout"
RZ_REREZER=$rerezer RZ_WLOBSERVER=$observer QT_QPA_PLATFORM=offscreen \
  "$wedge" "weightsArriveExactly:US layout" || status=1
echo "== the KDE portal test from $checkout"
RZ_WLOBSERVER=$observer "$portal_session" kde "$test_portal" kdeTyped || status=1
if [ "$status" -eq 0 ]; then
  echo "PASS: the Wayland and portal tests run from a folder that $test_user cannot enter"
fi
exit "$status"
