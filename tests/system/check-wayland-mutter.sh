#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client on Mutter, GNOME's compositor, headless with a virtual
# monitor and a private session bus. Mutter leaves the title bar to the program, so the window
# maps with Qt's: the form 356 x 224 in a buffer of 362 x 257, at that size in the protocol's
# window geometry. Then the maximize button of that title bar, clicked with a pointer of Mutter's
# remote desktop interface (mutter-pointer.py), maximizes the window, and the same button of the
# maximized window restores it: the program lives on and is 362 x 257 again, with no protocol
# error.
#   check-wayland-mutter.sh QUORVANE
set -euo pipefail
# shellcheck source=compositor-test.bash
source "$(dirname "$0")/compositor-test.bash"

program=$1
python=/usr/bin/python3
require_tools check-wayland-mutter mutter dbus-run-session timeout "$python"
private_session_bus QUORVANE_MUTTER_BUS "$@"
make_work check-wayland-mutter pointer_pid program_pid mutter_pid

export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# Mutter's settings from its defaults alone, not from a user's dconf database.
GSETTINGS_BACKEND=memory mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 \
    --wayland-display quorvane-mutter </dev/null >"$work/mutter.log" 2>&1 &
mutter_pid=$!
for _ in $(seq 150); do
    [[ -S $XDG_RUNTIME_DIR/quorvane-mutter ]] && break
    kill -0 "$mutter_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/quorvane-mutter ]] ||
    fail "Mutter did not start: $(tail -n 20 "$work/mutter.log")"

env -u DISPLAY WAYLAND_DISPLAY=quorvane-mutter QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    QT_LOGGING_RULES='qt.qpa.wayland.debug=true' "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# The window geometry last given, as "X, Y, W, H".
geometry() {
    sed -n 's/.*xdg_surface@[0-9]*\.set_window_geometry(\(.*\))$/\1/p' "$work/program.log" |
        tail -n 1
}

# Waits until the program has applied a configure of W x H whose states match STATE, and its
# last buffer is W x H.
#   wait_configured WHAT W H STATE
wait_configured() {
    for _ in $(seq 100); do
        alive "$1"
        [[ $(program_last_configure "$work/program.log") == "QSize($2, $3) "*$4* &&
            $(last_buffer) == "$2 $3" ]] && return 0
        sleep 0.1
    done
    fail "$1: never configured at $2x$3 ($4); the buffer is $(last_buffer)"
}

wait_configured "starting" 362 257 WindowActive
[[ $(geometry) == "0, 0, 362, 257" ]] || fail "the window geometry is $(geometry)"
echo "mapped and active at 356x224 inside Qt's title bar and frame (362x257)"

coproc pointer { "$python" "$(dirname "$0")/mutter-pointer.py" 2>"$work/pointer.log"; }
# bash sets pointer_PID for the coproc named pointer; remove_work ends it.
# shellcheck disable=SC2154,SC2034
pointer_pid=$pointer_PID
answer=
read -r answer <&"${pointer[0]}" || true
[[ $answer == ready ]] || fail "no pointer from Mutter: $(cat "$work/pointer.log")"

point() {
    echo "$*" >&"${pointer[1]}"
    read -r answer <&"${pointer[0]}" || fail "the pointer ended: $(cat "$work/pointer.log")"
}

# Where the pointer stands on the window, as "X Y" in the window's surface: the last place the
# window was told of, after a move of a pixel there and back that makes it tell.
pointer_at() {
    point move 1 1
    point move -1 -1
    sed -n 's/.*wl_pointer@[0-9]*\.\(enter\|motion\)(.*, \([0-9.]*\), \([0-9.]*\))$/\2 \3/p' \
        "$work/program.log" | tail -n 1 | awk '{ printf "%d %d\n", $1, $2 }'
}

# Clicks at X,Y of the window's surface.
click_at() {
    local x y
    read -r x y <<<"$(pointer_at)"
    point move $(($1 - x)) $(($2 - y))
    point click
}

# The pointer starts somewhere on the screen: down and to the right until it is over the
# window, which Mutter places near the middle.
for _ in $(seq 60); do
    [[ -n $(sed -n '/wl_pointer@[0-9]*\.enter(/p' "$work/program.log") ]] && break
    point move 20 12
done
[[ -n $(sed -n '/wl_pointer@[0-9]*\.enter(/p' "$work/program.log") ]] ||
    fail "the pointer never came over the window"

# The maximize button of Qt's title bar stands 40 pixels from its right end, in the window and
# again in the maximized window.
click_at $((362 - 40)) 15
wait_configured "maximized by the title bar's button" 1280 800 WindowMaximized
echo "maximized by the title bar's button: the window took Mutter's 1280x800"
click_at $((1280 - 40)) 15
wait_configured "restored by the title bar's button" 362 257 WindowActive
sleep 0.5
alive "restored"
[[ $(last_buffer) == "362 257" ]] || fail "restored, the window's buffer is $(last_buffer)"
[[ $(geometry) == "0, 0, 362, 257" ]] || fail "restored, the window geometry is $(geometry)"
echo "restored by the title bar's button: 362x257 again"
no_protocol_error
echo "check-wayland-mutter: passed"
