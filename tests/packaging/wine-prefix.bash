# SPDX-License-Identifier: MIT
# Sourced, not run, by the checks that try the Windows packages under Wine in a Wine prefix of
# their own (check-windows-packages.sh, check-windows-installer.sh):
#   start_wine_prefix        makes a scratch folder (work), a Wine prefix in it, an X server of
#                            its own, and sets user_dir (the Wine user's folder). When the script
#                            ends, all of it goes, with the process app_pid if one is set.
#                            Returns 1, with a line on standard error, when it cannot.
#   prefix_processes PATTERN the processes whose command line matches PATTERN (pgrep -f) and
#                            that belong to this prefix, not to another run's
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-xvfb.bash"

start_wine_prefix() {
    work=$(mktemp -d)
    xvfb_pid=
    app_pid=
    export WINEPREFIX=$work/prefix
    trap wine_prefix_cleanup EXIT
    export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEARCH=win64
    # Nothing of the build's own: the programs must find their DLLs and plugins by themselves.
    unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
    start_private_xvfb "$work" 1024x768x24 || return 1
    wineboot --init >/dev/null 2>&1
    wineserver -w
    user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public |
        head -n 1)
    if [[ ! -d $user_dir ]]; then
        echo "the Wine prefix has no user folder" >&2
        return 1
    fi
}

# shellcheck disable=SC2317 # run by the EXIT trap
wine_prefix_cleanup() {
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}

prefix_processes() {
    local pid
    for pid in $(pgrep -f "$1" || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            echo "$pid"
        fi
    done
}
