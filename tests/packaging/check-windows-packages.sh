#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Windows deliverables under Wine, in a Wine prefix of this run's own:
# - the portable zip holds one folder with the two programs, and the command-line program runs
#   from wherever the folder is unpacked, with no DLL path set;
# - the installer installs silently (/S) for the current user without administrator rights into
#   %LOCALAPPDATA%\Programs\Quorvane, with a Start-menu entry and an Apps & features entry; the
#   installed window starts and its Exit button ends it; the uninstaller (/S) removes all of it.
#   check-windows-packages.sh ZIP SETUP
set -euo pipefail
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "$0")/../../scripts/private-xvfb.bash"
zip=$1 setup=$2

fail() {
    echo "check-windows-packages: $*" >&2
    exit 1
}
for tool in wine wineboot wineserver Xvfb unzip xdotool timeout; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/mingw-deps installs it)"
done
[[ -f $zip ]] || fail "no $zip"
[[ -f $setup ]] || fail "no $setup"

work=$(mktemp -d)
xvfb_pid=
app_pid=
export WINEPREFIX=$work/prefix
cleanup() {
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEARCH=win64
# Nothing of the build's own: the programs must find their DLLs and plugins by themselves.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM

start_private_xvfb "$work" 1024x768x24 || fail "no X server"

wineboot --init >/dev/null 2>&1
wineserver -w
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[[ -d $user_dir ]] || fail "the Wine prefix has no user folder"
local_app_data=$user_dir/AppData/Local
start_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
# Everything on drive C: but Windows' own folder and the user's Temp, where NSIS's uninstaller
# runs a copy of itself that Windows removes later.
snapshot() {
    (cd "$WINEPREFIX/drive_c" &&
        find . \( -path ./windows -o -path './users/*/Temp' \) -prune -o -print | LC_ALL=C sort)
}

# --- the portable zip
name=$(basename "$zip" .zip)
unzip -q "$zip" -d "$work/unzipped"
[[ "$(ls "$work/unzipped")" == "$name" ]] || fail "the zip does not hold the one folder $name"
folder=$work/unzipped/$name
for f in quorvane.exe quorvane-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll libstdc++-6.dll libwinpthread-1.dll LICENSES; do
    [[ -e $folder/$f ]] || fail "the zip lacks $f"
done
# Nothing the programs do not load: no test library, no other platform plugin.
extra=$(cd "$folder" && find . -type f \( -name 'Qt6Test*' -o -name 'qoffscreen*' -o -name '*.a' \))
[[ -z $extra ]] || fail "the zip carries what no program loads: $extra"
# Moved elsewhere, the folder still works.
mv "$folder" "$work/moved"
password=$(timeout 120 wine "$work/moved/quorvane-cli.exe" --length 20 | tr -d '\r')
[[ $password =~ ^[A-Za-z]{20}$ ]] || fail "quorvane-cli from the unpacked zip printed \"$password\""

# --- the installer
before=$(snapshot)
timeout 300 wine "$setup" /S || fail "the silent install failed"
wineserver -w
installed=$local_app_data/Programs/Quorvane
for f in quorvane.exe quorvane-cli.exe uninstall.exe platforms/qwindows.dll Qt6Widgets.dll; do
    [[ -f $installed/$f ]] || fail "the install lacks $f"
done
[[ -f "$start_menu/Quorvane.lnk" ]] || fail "no Start-menu entry"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no Apps & features entry"
for value in DisplayName DisplayVersion UninstallString QuietUninstallString InstallLocation; do
    grep -q "$value" <<<"$entry" || fail "the Apps & features entry lacks $value"
done

# The installed window starts on the real windows platform; Exit ends it.
wine "$installed/quorvane.exe" &
app_pid=$!
window=
for _ in $(seq 300); do
    window=$(xdotool search --name '^Quorvane$' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the installed program ended at start-up"
    sleep 0.2
done
[[ -n $window ]] || fail "the installed program showed no window"
sleep 1
# Exit sits at 282, 59 (70 x 24) in the client area.
xdotool mousemove --window "$window" 317 71 click 1
for _ in $(seq 150); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$app_pid" 2>/dev/null; then
    fail "the installed program did not end on Exit"
fi
wait "$app_pid" || fail "the installed program exited with status $?"
app_pid=

# --- the uninstaller: it copies itself elsewhere and runs from there, so wait for the folder.
timeout 300 wine "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
wineserver -w
[[ ! -e $installed ]] || fail "the uninstall left $(cd "$installed" && find . | head)"
[[ ! -e "$start_menu/Quorvane.lnk" ]] || fail "the uninstall left the Start-menu entry"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall left the Apps & features entry"
fi
after=$(snapshot)
if [[ "$before" != "$after" ]]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "install and uninstall left files behind"
fi
echo "check-windows-packages: zip and installer behave"
