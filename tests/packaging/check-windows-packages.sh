#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Windows deliverables under Wine, in a Wine prefix of this run's own:
# - the portable zip holds one folder with the two programs, and the command-line program runs
#   from wherever the folder is unpacked, with no DLL path set;
# - the zip is at most 11.2 MB and the installer at most 9 MB (their sizes before Qt was built
#   with only what Quorvane uses; now about 7.1 and 5.9 MB): every binary is stripped, and the
#   debug archive beside them holds what was taken out, found through each binary's debug link,
#   so that an address of quorvane.exe turns into its function and line from the two archives;
# - both packages carry the licence texts, the winpthreads notice, the GCC runtime library
#   exception and the list of where each third-party binary comes from, with the versions of the
#   Debian packages on this machine;
# - the installer installs silently (/S) for the current user without administrator rights into
#   %LOCALAPPDATA%\Programs\Quorvane, with a Start-menu entry and an Apps & features entry that
#   has the web address; run again with its pages, its last page starts the installed window,
#   whose Exit button ends it; the uninstaller (/S) removes all of it.
#   check-windows-packages.sh ZIP SETUP   (the debug archive: ZIP with -debug before .zip)
set -euo pipefail
# shellcheck source=wine-prefix.bash
source "$(dirname "$0")/wine-prefix.bash"
zip=$1 setup=$2
debug_zip=${zip%.zip}-debug.zip
objdump=x86_64-w64-mingw32-objdump addr2line=x86_64-w64-mingw32-addr2line
nm=x86_64-w64-mingw32-nm

fail() {
    echo "check-windows-packages: $*" >&2
    exit 1
}
for tool in wine wineboot wineserver Xvfb unzip xdotool timeout pgrep dpkg-query \
    $objdump $addr2line $nm; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/mingw-deps installs it)"
done
[[ -f $zip ]] || fail "no $zip"
[[ -f $setup ]] || fail "no $setup"
[[ -f $debug_zip ]] || fail "no debug archive $debug_zip beside the packages"

# Lean: stripped binaries.
zip_bytes=$(stat -c %s "$zip") setup_bytes=$(stat -c %s "$setup")
((zip_bytes <= 11200000)) || fail "the zip has $zip_bytes bytes, more than 11.2 MB"
((setup_bytes <= 9000000)) || fail "the installer has $setup_bytes bytes, more than 9 MB"

start_wine_prefix || fail "no Wine prefix"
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
# Every binary is stripped and names its debug file, which the debug archive holds at the same
# place. Unpacked over the folder, the archive turns an address of quorvane.exe into the
# function and the source line.
unzip -q "$debug_zip" -d "$work/unzipped"
binaries=$(cd "$folder" && find . -type f \( -name '*.exe' -o -name '*.dll' \) | sed 's|^\./||')
for rel in $binaries; do
    sections=$($objdump -h "$folder/$rel")
    if grep -q '[[:space:]]\.debug_' <<<"$sections"; then
        fail "$rel is not stripped"
    fi
    grep -q '[[:space:]]\.gnu_debuglink' <<<"$sections" || fail "$rel has no debug link"
    [[ -f $folder/$rel.debug ]] || fail "the debug archive lacks $rel.debug"
done
function=$($nm -C "$folder/quorvane.exe.debug" |
    awk '/ TfrmMain::btnGeneratePasswordClick\(\)$/ {print $1}')
[[ -n $function ]] || fail "quorvane.exe.debug has no symbol TfrmMain::btnGeneratePasswordClick"
found=$($addr2line -f -C -e "$folder/quorvane.exe" "0x$function")
[[ $found == *"TfrmMain::btnGeneratePasswordClick()"*"ui/FormMain.cpp:"[0-9]* ]] ||
    fail "addr2line on the stripped quorvane.exe gave \"$found\""
rm "$folder"/*.debug "$folder"/platforms/*.debug

# The notices of the libraries that travel along, and where each third-party binary comes from.
check_notices() { # folder what
    local licences=$1/LICENSES version f rel pkg
    for f in MIT.txt ISC.txt LGPL-3.0-only.txt GPL-3.0-only.txt GCC-exception-3.1.txt \
        winpthreads.txt SOURCES.txt; do
        [[ -s $licences/$f ]] || fail "$2 lacks LICENSES/$f"
    done
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$licences/GCC-exception-3.1.txt" ||
        fail "$2: GCC-exception-3.1.txt is not the runtime library exception"
    grep -q 'mingw-w64 project' "$licences/winpthreads.txt" ||
        fail "$2: winpthreads.txt lacks the notice of the mingw-w64 project"
    grep -q 'Lockless' "$licences/winpthreads.txt" ||
        fail "$2: winpthreads.txt lacks the notice of Lockless Inc."
    grep -q 'scripts/mingw-deps' "$licences/SOURCES.txt" || fail "$2: SOURCES.txt names no script"
    for lib in zlib pcre2 freetype harfbuzz libpng; do
        grep -q "src/3rdparty/$lib" "$licences/qt6-base-copyright.txt" ||
            fail "$2: qt6-base-copyright.txt lacks the notice of Qt's $lib"
    done
    for rel in $binaries; do
        grep -qF "$rel" "$licences/SOURCES.txt" || fail "$2: SOURCES.txt does not name $rel"
    done
    for pkg in mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix-runtime; do
        version=$(dpkg-query -W -f='${Version}' "$pkg")
        grep -qF "$pkg $version" "$licences/SOURCES.txt" ||
            fail "$2: SOURCES.txt does not name $pkg $version"
    done
}
check_notices "$folder" "the zip"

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
for value in DisplayName DisplayVersion UninstallString QuietUninstallString InstallLocation \
    URLInfoAbout HelpLink; do
    grep -q "$value" <<<"$entry" || fail "the Apps & features entry lacks $value"
done
grep -Eq 'URLInfoAbout[[:space:]]+REG_SZ[[:space:]]+https?://' <<<"$entry" ||
    fail "the Apps & features entry has no web address: $entry"
check_notices "$installed" "the install"

# Run again with its pages: Return takes the folder page's Install and then, once the files are
# copied, the last page's Finish with "Start Quorvane" ticked.
window_titled() { # pattern: the first window whose title matches, waited for up to a minute
    local w=
    for _ in $(seq 300); do
        w=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
        [[ -n $w ]] && break
        sleep 0.2
    done
    echo "$w"
}
press_return_in() { # start of the window's title
    local w
    w=$(window_titled "^$1")
    [[ -n $w ]] || fail "no window \"$1\""
    sleep 1
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --window "$w" Return
}
wine "$setup" &
setup_pid=$!
press_return_in "Quorvane Setup"
sleep 3
press_return_in "Quorvane Setup"
timeout 120 tail --pid="$setup_pid" -f /dev/null || fail "the installer did not end on Finish"

# The installed window, started by the last page, runs on the real windows platform; Exit ends
# it. It is the installer's child, not this script's, so its end is watched, not waited for.
window=$(window_titled '^Quorvane$')
[[ -n $window ]] || fail "the last page of the installer started no window"
# Other Wine prefixes may run a program of the same path: take the one of this prefix.
app_pid=$(prefix_processes 'Programs.Quorvane.quorvane\.exe' | sed -n 1p)
[[ -n $app_pid ]] || fail "no process of the installed quorvane.exe"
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
