#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# Packs a Windows build (scripts/package-windows.sh) and tries the installer under wine, as an IT
# department would use it: a silent install, the program it installed, a silent uninstall. Prints
# PASS or FAIL for each check and "N passed, N failed" at the end; exits 1 when a check failed,
# 77 (skipped) when makensis, zip, unzip or wine is missing.
#
# Usage: scripts/test-installer-windows.sh BUILD_DIR [WORK_DIR]   (WORK_DIR: BUILD_DIR/installer-test)
# WORK_DIR keeps the packages and a wine prefix of the test's own, made again when a run before
# left anything of Rerezer in it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [WORK_DIR]" >&2
  exit 2
fi
for tool in makensis zip unzip wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: [missing tool] $tool not found (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
build="$(cd "$1" && pwd)"
work="${2:-$build/installer-test}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

passed=0
failed=0
check() { # check NAME COMMAND...: PASS when the command succeeds
  local name=$1
  shift
  if "$@"; then
    echo "PASS: $name"
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    failed=$((failed + 1))
  fi
}

version=$(sed -n 's/^project([A-Za-z0-9_]* VERSION \([0-9]*\.[0-9]*\.[0-9]*\)[ )].*/\1/p' \
  "$root/CMakeLists.txt")

# The packages.
start=$SECONDS
status=0
packages=$("$root/scripts/package-windows.sh" "$build" "$work/packages") || status=$?
[ "$status" -eq 77 ] && { echo "$packages"; exit 77; }
if [ "$status" -ne 0 ]; then
  echo "FAIL: scripts/package-windows.sh $build (exit status $status)"
  echo "0 passed, 1 failed"
  exit 1
fi
packaging_seconds=$((SECONDS - start))
installer=$(sed -n 1p <<<"$packages")
portable=$(sed -n 2p <<<"$packages")
check "installer named rerezer-$version-setup-x64.exe" \
  test "$(basename "$installer")" = "rerezer-$version-setup-x64.exe" -a -s "$installer"
check "portable zip named rerezer-$version-windows-x64.zip" \
  test "$(basename "$portable")" = "rerezer-$version-windows-x64.zip" -a -s "$portable"

# The zip's folder is what the build installs: the installer must put the same files in place.
expected="$work/portable"
rm -rf "$expected"
mkdir -p "$expected"
unzip -q "$portable" -d "$expected"
expected="$expected/rerezer-$version-windows-x64"
check "the zip holds one folder rerezer-$version-windows-x64 with rerezer.exe" \
  test -f "$expected/rerezer.exe" -a "$(find "$work/portable" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1

# Wine, headless, with a prefix of its own; nothing of it left running afterwards.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT
program_files="$WINEPREFIX/drive_c/Program Files"
installed="$program_files/Rerezer"
start_menu_link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Rerezer.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rerezer'
settings_key='HKCU\Software\Rerezer\Rerezer\Properties'
registry_value() { # registry_value KEY NAME: the value's data as reg.exe shows it
  wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 \{4\}REG_[A-Z_]* \{4\}//p"
}
registry_key_exists() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
registry_key_absent() { ! registry_key_exists "$1"; }

start=$SECONDS
if [ -d "$WINEPREFIX" ] && { [ -e "$installed" ] || [ -e "$start_menu_link" ] ||
  registry_key_exists "$uninstall_key"; }; then
  echo "The wine prefix holds Rerezer from an earlier run: making it again"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
prefix_seconds=$((SECONDS - start))

start=$SECONDS
status=0
wine "$installer" /S </dev/null >/dev/null 2>&1 || status=$?
wineserver -w
check "the silent install ends with status 0" test "$status" -eq 0

same_files() { # every file of the build in place, unchanged; nothing else but the uninstaller
  local file ok=0
  while IFS= read -r file; do
    if ! cmp -s "$expected/$file" "$installed/$file"; then
      echo "  missing or changed: $file"
      ok=1
    fi
  done < <(cd "$expected" && find . -type f -printf '%P\n')
  while IFS= read -r file; do
    if [ ! -e "$expected/$file" ] && [ "$file" != uninstall.exe ]; then
      echo "  not of the build: $file"
      ok=1
    fi
  done < <(cd "$installed" 2>/dev/null && find . -type f -printf '%P\n')
  return "$ok"
}
check "every file of the build is in C:\\Program Files\\Rerezer, unchanged" same_files
for file in rerezer.exe Qt6Core.dll Qt6Widgets.dll Qt6SerialPort.dll libstdc++-6.dll \
  platforms/qwindows.dll uninstall.exe; do
  check "installed: $file" test -f "$installed/$file"
done
check "Start-menu entry Rerezer.lnk for all users, to rerezer.exe" \
  grep -qaF 'C:\Program Files\Rerezer\rerezer.exe' "$start_menu_link"

# The uninstall entry as reg.exe shows it: one line a value, "NAME    REG_TYPE    DATA".
uninstall_entry=$(wine reg query "$uninstall_key" </dev/null 2>/dev/null | tr -d '\r') || true
entry_value() { sed -n "s/^ *$1 \{4\}REG_[A-Z_]* \{4\}//p" <<<"$uninstall_entry"; }
expect_value() { # expect_value NAME DATA
  local data
  data=$(entry_value "$1")
  if [ "$data" = "$2" ]; then return 0; fi
  echo "  $1 is '$data', not '$2'"
  return 1
}
check "uninstall entry: DisplayName" expect_value DisplayName "Rerezer"
check "uninstall entry: DisplayVersion $version" expect_value DisplayVersion "$version"
check "uninstall entry: Publisher" expect_value Publisher "The Rerezer developers"
check "uninstall entry: DisplayIcon" expect_value DisplayIcon 'C:\Program Files\Rerezer\rerezer.exe,0'
check "uninstall entry: UninstallString" \
  expect_value UninstallString '"C:\Program Files\Rerezer\uninstall.exe"'
check "uninstall entry: QuietUninstallString" \
  expect_value QuietUninstallString '"C:\Program Files\Rerezer\uninstall.exe" /S'
check "uninstall entry: InstallLocation" expect_value InstallLocation 'C:\Program Files\Rerezer'
check "uninstall entry: NoModify" expect_value NoModify 0x1
check "uninstall entry: NoRepair" expect_value NoRepair 0x1
estimated_size_fits() { # the installed folder's size in KiB, give or take a KiB a file
  local reported actual files
  reported=$(($(entry_value EstimatedSize)))
  actual=$(find "$installed" -type f -printf '%s\n' | awk '{ bytes += $1 } END { print int(bytes / 1024) }')
  files=$(find "$installed" -type f | wc -l)
  if ((reported >= actual - files && reported <= actual + files)); then return 0; fi
  echo "  EstimatedSize is $reported KiB, the folder holds $actual KiB"
  return 1
}
check "uninstall entry: EstimatedSize" estimated_size_fits

# The installed program starts: its DLLs are found and it answers --version on its standard
# output (wine hands a Windows-subsystem program the terminal's output as well).
answer=$(wine "C:\\Program Files\\Rerezer\\rerezer.exe" --version </dev/null 2>/dev/null |
  tr -d '\r' | head -n 1) || true
echo "  rerezer.exe --version: $answer"
check "the installed rerezer.exe answers --version with Rerezer $version" \
  test "$answer" = "Rerezer $version"

# The portable one starts as well, from wherever it was unpacked.
answer=$(wine "$expected/rerezer.exe" --version </dev/null 2>/dev/null | tr -d '\r' | head -n 1) ||
  true
check "the portable zip's rerezer.exe answers --version with Rerezer $version" \
  test "$answer" = "Rerezer $version"

# What the program keeps per user must outlive the uninstaller: a setting in the user's registry
# branch (where the program's settings are) and a file where it keeps its typing log
# (%LOCALAPPDATA%\Rerezer\Rerezer).
port="COM$((RANDOM % 200 + 1))"
wine reg add "$settings_key" /v Port /d "$port" /f </dev/null >/dev/null 2>&1
local_app_data=$(wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')
user_file="$(winepath -u "$local_app_data" 2>/dev/null)/Rerezer/Rerezer/typing-log.csv"
mkdir -p "$(dirname "$user_file")"
echo "time,weight" >"$user_file"

status=0
wine "C:\\Program Files\\Rerezer\\uninstall.exe" /S </dev/null >/dev/null 2>&1 || status=$?
# The uninstaller goes on from a copy of itself in the temporary folder and ends at once: wait
# for all of wine's programs to end.
wineserver -w
check "the silent uninstall ends with status 0" test "$status" -eq 0
check "uninstalled: no folder C:\\Program Files\\Rerezer" test ! -e "$installed"
check "uninstalled: no Start-menu entry" test ! -e "$start_menu_link"
check "uninstalled: no uninstall entry in the registry" registry_key_absent "$uninstall_key"
check "the user's settings are kept" test "$(registry_value "$settings_key" Port)" = "$port"
check "the user's files are kept" test -f "$user_file"
wine reg delete 'HKCU\Software\Rerezer' /f </dev/null >/dev/null 2>&1 || true
rm -rf "$(dirname "$(dirname "$user_file")")"

# An update: the installer over an earlier version that had a file this one has not. The earlier
# version is made here: rerezer.exe and that file, packed by the same script.
older="$work/older-version"
rm -rf "$older"
mkdir -p "$older/tree"
cp "$expected/rerezer.exe" "$older/tree/"
cp "$expected/THIRD-PARTY-NOTICES.txt" "$older/tree/"
echo "only in the earlier version" >"$older/tree/earlier-only.dll"
cat >"$older/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(RerezerEarlierVersion LANGUAGES NONE)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/tree/" DESTINATION .)
CMAKE
cmake -S "$older" -B "$older/build" -G Ninja >/dev/null
older_installer=$("$root/scripts/package-windows.sh" "$older/build" "$older" | sed -n 1p)
wine "$older_installer" /S </dev/null >/dev/null 2>&1 || true
wineserver -w
status=0
wine "$installer" /S </dev/null >/dev/null 2>&1 || status=$?
wineserver -w
check "update: the silent install over an earlier version ends with status 0" test "$status" -eq 0
check "update: the earlier version's own file is gone" test ! -e "$installed/earlier-only.dll"
check "update: every file of the build is in place" same_files
check "update: Start-menu entry there" test -f "$start_menu_link"
check "update: uninstall entry there" registry_key_exists "$uninstall_key"
wine "C:\\Program Files\\Rerezer\\uninstall.exe" /S </dev/null >/dev/null 2>&1 || true
wineserver -w
check "update: uninstalled, no folder C:\\Program Files\\Rerezer" test ! -e "$installed"
wine_seconds=$((SECONDS - start))

echo "Times: packaging ${packaging_seconds}s, wine prefix ${prefix_seconds}s," \
  "install + checks + uninstall ${wine_seconds}s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
