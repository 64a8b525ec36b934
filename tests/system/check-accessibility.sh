#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window on a real accessibility bus, as a screen reader uses it: a private D-Bus session
# (dbus-run-session) with at-spi2-core's bus launcher, a private Xvfb, and the real program
# driven through pyatspi (accessibility-bus.py):
#  1. accessibility on before the start: the tree's roles and names, the length through the
#     Value interface, Press on the buttons, the password field readable and not writable (a
#     write through the bus leaves the password and the clipboard as Generate made them), the
#     notification after Generate, the link's action;
#  2. accessibility off at the start and turned on later: the window is not on the bus, then it
#     is.
#   check-accessibility.sh PROGRAM ADDRESS     ADDRESS: the web link the window shows
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/private-xvfb.bash"

if [[ ${1:-} != --inside ]]; then
    require_tools check-accessibility dbus-run-session Xvfb xclip dbus-send
    exec dbus-run-session -- "$0" --inside "$@"
fi
program=$2
address=$3

# pyatspi is Debian's, for the system's Python.
python=/usr/bin/python3
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "check-accessibility: pyatspi is missing (Debian package python3-pyatspi)" >&2
    exit 1
fi
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $candidate ]] && launcher=$candidate && break
done
if [[ -z $launcher ]]; then
    echo "check-accessibility: at-spi-bus-launcher is missing (Debian package at-spi2-core)" >&2
    exit 1
fi

scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT

# Everything the session keeps, it keeps here; the launcher's settings live in memory only.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_CACHE_HOME="$scratch/home/.cache" XDG_DATA_HOME="$scratch/home/.local/share"
export GSETTINGS_BACKEND=memory
mkdir -p "$HOME"
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime"
unset WAYLAND_DISPLAY
start_private_xvfb "$scratch"
pids+=("$xvfb_pid")

# The browser: a stand-in that writes down the address it was asked to open.
mkdir "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >"$scratch/opened.part" && mv "$scratch/opened.part" "$scratch/opened"
EOF
chmod +x "$scratch/bin/xdg-open"
export PATH="$scratch/bin:$PATH"

"$launcher" --launch-immediately >"$scratch/launcher.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.05
done

# Turns the accessibility status on or off, as a screen reader does when it starts or ends.
set_status() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        "variant:boolean:$1" >/dev/null
}

# Waits for the program to end (Exit was pressed); fails if it does not within 10 s, and ends
# it then, so that the next run is alone on the bus.
wait_for_end() {
    local pid=$1 _
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return; }
        sleep 0.05
    done
    echo "check-accessibility: $2: Exit did not end the program" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}

status=0
set_status true
QT_QPA_PLATFORM=xcb "$program" 2>"$scratch/program.log" &
app=$!
pids+=("$app")
"$python" "$here/accessibility-bus.py" whole "$scratch" "$address" || status=1
wait_for_end "$app" "started with accessibility on" || status=1

set_status false
QT_QPA_PLATFORM=xcb "$program" 2>>"$scratch/program.log" &
app=$!
pids+=("$app")
"$python" "$here/accessibility-bus.py" absent || status=1
set_status true
"$python" "$here/accessibility-bus.py" appears || status=1
wait_for_end "$app" "accessibility turned on later" || status=1

if [[ $status -ne 0 && -s "$scratch/program.log" ]]; then
    cat "$scratch/program.log" >&2
fi
[[ $status -eq 0 ]] && echo "check-accessibility: served on the accessibility bus"
exit $status
