#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the installer and the uninstaller under Wine, in a Wine prefix of this run's own, with
# a second, later version packaged here from the same build and signed with a certificate made
# for this run:
# - signing: both programs, the installer and the uninstaller it writes carry an Authenticode
#   signature that verifies against the certificate;
# - an upgrade goes where the installed copy is: installed with /D=C:\Custom, the later version
#   installed silently lands in C:\Custom, not in the default folder;
# - while Quorvane runs from the folder, the silent installer and uninstaller end with a
#   non-zero status and change nothing, and the uninstaller started with its pages asks to close
#   it; once it is closed, the uninstaller removes everything.
#   check-windows-installer.sh SETUP BUILD_DIR SOURCE_DIR QT_PREFIX RUNTIME_DIR VERSION OBJDUMP
#                              OBJCOPY STRIP MAKENSIS HOMEPAGE EPOCH_FILE SETUP_URL
set -euo pipefail
# shellcheck source=wine-prefix.bash
source "$(dirname "$0")/wine-prefix.bash"
setup=$1 build=$2 source=$3 qt_prefix=$4 runtime=$5 version=$6
shift 6
tools=("$@") # objdump objcopy strip makensis homepage epoch-file setup-url, as package.sh takes them

fail() {
    echo "check-windows-installer: $*" >&2
    exit 1
}
for tool in wine wineboot wineserver Xvfb xdotool openssl osslsigncode unzip timeout pgrep; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/mingw-deps installs it)"
done
[[ -f $setup ]] || fail "no $setup"

start_wine_prefix || fail "no Wine prefix"

# --- a later version, signed with a throwaway certificate: package.sh on a copy of the build's
# two programs, so the build's own packages stay as they are.
later=${version%.*}.$((${version##*.} + 1))
mkdir -p "$work/build/app" "$work/build/cli"
cp "$build/app/quorvane.exe" "$work/build/app/"
cp "$build/cli/quorvane-cli.exe" "$work/build/cli/"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Quorvane test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" \
    2>/dev/null || fail "openssl made no certificate"
echo "throwaway" >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" \
    -passout "file:$work/password" || fail "openssl made no PKCS#12 file"
QUORVANE_SIGN_PKCS12=$work/signer.p12 QUORVANE_SIGN_PASSWORD_FILE=$work/password \
    "$source/cmake/windows/package.sh" "$work/build" "$source" "$qt_prefix" "$runtime" "$later" \
    "${tools[@]}" >/dev/null || fail "package.sh could not make the signed version $later"
later_setup=$work/build/quorvane-$later-win64-setup.exe
later_zip=$work/build/quorvane-$later-win64.zip
[[ -f $later_setup && -f $later_zip ]] || fail "package.sh made no signed $later"

verify() { # file what
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.txt" 2>&1 ||
        fail "$2 carries no signature that verifies: $(tail -n 3 "$work/verify.txt")"
}
verify "$later_setup" "the installer"
unzip -q "$later_zip" -d "$work/unzipped"
verify "$work/unzipped/quorvane-$later-win64/quorvane.exe" "quorvane.exe"
verify "$work/unzipped/quorvane-$later-win64/quorvane-cli.exe" "quorvane-cli.exe"

# --- Wine
custom=$WINEPREFIX/drive_c/Custom
default_dir=$user_dir/AppData/Local/Programs/Quorvane
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
snapshot() { # drive C: without Windows' own folder and the user's Temp
    (cd "$WINEPREFIX/drive_c" &&
        find . \( -path ./windows -o -path './users/*/Temp' \) -prune -o -print | LC_ALL=C sort)
    wine reg query "$key" 2>/dev/null | tr -d '\r' || true
}

timeout 300 wine "$setup" /S '/D=C:\Custom' || fail "the silent install into C:\\Custom failed"
wineserver -w
[[ -f $custom/quorvane.exe ]] ||
    fail "/D=C:\\Custom did not install into C:\\Custom but into: $(cd "$WINEPREFIX/drive_c" &&
        find . -name quorvane.exe)"
timeout 300 wine "$later_setup" /S || fail "the silent install of $later failed"
wineserver -w
[[ ! -e $default_dir ]] || fail "the upgrade to $later went to the default folder, not C:\\Custom"
wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -qF "$later" ||
    fail "the Apps & features entry does not name $later"
verify "$custom/uninstall.exe" "the installed uninstaller"

# --- a running copy: the window, started from the installed folder.
wine "$custom/quorvane.exe" &
app_pid=$!
for _ in $(seq 300); do
    xdotool search --name '^Quorvane$' >/dev/null 2>&1 && break
    sleep 0.2
done
xdotool search --name '^Quorvane$' >/dev/null 2>&1 || fail "the installed window did not start"
before=$(snapshot)
unchanged() { # what was run
    local after
    after=$(snapshot)
    if [[ "$before" != "$after" ]]; then
        diff <(echo "$before") <(echo "$after") >&2 || true
        fail "$1 changed the installed copy while Quorvane ran"
    fi
}
# Waits for the uninstaller's copy in the user's Temp, which the one started runs and leaves.
# Other Wine prefixes may run one of the same name: only this prefix's count.
uninstaller_ended() {
    for _ in $(seq 300); do
        [[ -z $(prefix_processes 'Un_[A-Z]\.exe') ]] && return 0
        sleep 0.2
    done
    fail "the uninstaller did not end"
}

status=0
timeout 300 wine "$later_setup" /S || status=$?
((status != 0)) || fail "the silent installer exited 0 while Quorvane ran"
unchanged "the silent installer"

# The uninstaller that reports its status runs in place (_?=); the usual one (/S alone) hands
# over to a copy of itself at once, and that copy must change nothing either.
status=0
timeout 300 wine "$custom/uninstall.exe" /S '_?=C:\Custom' || status=$?
((status != 0)) || fail "the silent uninstaller exited 0 while Quorvane ran"
unchanged "the silent uninstaller"
timeout 300 wine "$custom/uninstall.exe" /S || true
uninstaller_ended
unchanged "the silent uninstaller (its copy)"

# With its pages it asks first; Cancel leaves everything.
wine "$custom/uninstall.exe" '_?=C:\Custom' &
uninstall_pid=$!
prompt=
for _ in $(seq 300); do
    prompt=$(xdotool search --name '^Quorvane Uninstall' 2>/dev/null | head -n 1 || true)
    [[ -n $prompt ]] && break
    sleep 0.2
done
[[ -n $prompt ]] || fail "the uninstaller with its pages showed nothing"
sleep 1
# The question names the running program; its Retry/Cancel box has no page's buttons.
xdotool windowfocus --sync "$prompt" 2>/dev/null || true
xdotool key --window "$prompt" Escape
status=0
timeout 60 tail --pid="$uninstall_pid" -f /dev/null || fail "the uninstaller did not end on Cancel"
wait "$uninstall_pid" || status=$?
((status != 0)) || fail "the uninstaller's question ended with status 0 on Cancel"
unchanged "the uninstaller with its pages"

# Closed, the program is no obstacle.
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=
wineserver -w
timeout 300 wine "$custom/uninstall.exe" /S || fail "the silent uninstall failed"
uninstaller_ended
wineserver -w
[[ ! -e $custom ]] || fail "the uninstall left $(cd "$custom" && find . | head)"
echo "check-windows-installer: signed, upgraded in place, and safe from a running copy"
