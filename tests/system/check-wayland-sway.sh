#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client on sway, on its headless backend: once with the title
# bar sway draws, once with the decoration left to the program (`border csd`, which Qt draws
# after the first configure). Each time the form is 356 x 224 (with Qt's frame around it in the
# second), full screen (`swaymsg fullscreen toggle`) and tiling (`floating toggle`) and back
# give it back as it was, and Copy, pressed from the keyboard (wtype, a virtual keyboard), puts
# the password on the clipboard with the secret hint. sway refuses to run as root: run as root,
# the script runs sway as nobody.
#   check-wayland-sway.sh QUORVANE [ssd|csd...]
set -euo pipefail
# shellcheck source=compositor-test.bash
source "$(dirname "$0")/compositor-test.bash"
program=$1
if (($# != 2)); then
    modes=("${@:2}")
    ((${#modes[@]} > 0)) || modes=(ssd csd)
    for mode in "${modes[@]}"; do
        "$0" "$program" "$mode" || exit 1
    done
    exit 0
fi
mode=$2
require_tools check-wayland-sway sway swaymsg grim wtype wl-paste convert compare timeout setpriv
make_work "check-wayland-sway ($mode)" program_pid sway_pid
chmod 755 "$work"

background=204060
form_w=356
form_h=224
if [[ $mode == csd ]]; then
    # The title bar and border Qt draws: 30 pixels above, 3 on each other side.
    frame_top=30
    frame_side=3
    decoration="for_window [app_id=\"org.quorvane.Quorvane\"] border csd"
else
    frame_top=0
    frame_side=0
    decoration="default_border normal"
fi
buffer="$((form_w + 2 * frame_side)) $((form_h + frame_top + frame_side))"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/config" <<EOF
xwayland disable
output HEADLESS-1 resolution 1024x768 background #$background solid_color
default_floating_border normal
$decoration
EOF
chmod 644 "$work/config"
as_sway=()
if ((EUID == 0)); then
    chown nobody "$XDG_RUNTIME_DIR"
    as_sway=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
fi
"${as_sway[@]}" env HOME="$work" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WAYLAND_DISPLAY= DISPLAY= \
    sway --config "$work/config" </dev/null >"$work/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 100); do
    socket=$(find "$XDG_RUNTIME_DIR" -name 'sway-ipc.*.sock' 2>/dev/null | head -n 1)
    [[ -n $socket && -S $XDG_RUNTIME_DIR/wayland-1 ]] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n $socket ]] || fail "sway did not start: $(tail -n 20 "$work/sway.log")"
export SWAYSOCK=$socket WAYLAND_DISPLAY=wayland-1

# The program, with no X display. Wayland's own log shows the buffers it makes.
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    QT_LOGGING_RULES='qt.qpa.wayland.debug=true' "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# The window as the screen shows it, title bar and border included, into $work/$1.png: what is
# not sway's background.
window_shot() {
    grim "$work/screen.png" 2>/dev/null || fail "no screenshot"
    convert "$work/screen.png" -bordercolor "#$background" -border 1 -trim +repage "$work/$1.png" \
        2>/dev/null
}

# Waits until the last buffer is the window's and the screen shows the same window twice in a
# row, into $work/$1.png.
settled_window() {
    local previous=''
    for _ in $(seq 50); do
        alive "$2"
        window_shot "$1"
        if [[ $(last_buffer) == "$buffer" && -n $previous ]] &&
            compare -metric AE "$work/$1.png" "$previous" null: >/dev/null 2>&1; then
            return 0
        fi
        cp "$work/$1.png" "$work/previous.png"
        previous=$work/previous.png
        sleep 0.2
    done
    fail "$2: the window's buffer is $(last_buffer), not $buffer, or the screen does not settle"
}

# How many configures of at least the output's width the program has had.
large_count() {
    grep -c 'xdg_toplevel@[0-9]*\.configure(1[0-9][0-9][0-9], ' "$work/program.log" || true
}

# swaymsg COMMAND, then again; between the two the compositor sized the window to the whole
# output or a tile; afterwards the window is as before.
#   and_back WHAT COMMAND
and_back() {
    local what=$1 count
    settled_window before "$what"
    count=$(large_count)
    swaymsg "$2" >/dev/null || fail "swaymsg $2 failed"
    for _ in $(seq 50); do
        alive "$what"
        (($(large_count) > count)) && break
        sleep 0.1
    done
    (($(large_count) > count)) || fail "$what: sway did not size the window"
    sleep 0.3
    count=$(program_configures "$work/program.log")
    swaymsg "$2" >/dev/null || fail "swaymsg $2 failed"
    for _ in $(seq 50); do
        alive "$what and back"
        (($(program_configures "$work/program.log") > count)) &&
            [[ $(program_last_configure "$work/program.log") != "QSize(1"[0-9][0-9][0-9]* ]] && break
        sleep 0.1
    done
    [[ $(program_last_configure "$work/program.log") != "QSize(1"[0-9][0-9][0-9]* ]] ||
        fail "$what and back: sway never gave the window back its own size"
    settled_window after "$what and back"
    # Below the title bar Qt draws, whose title Qt 6.4 may place a pixel aside afterwards.
    convert "$work/before.png" -chop "0x$frame_top" "$work/before-form.png"
    convert "$work/after.png" -chop "0x$frame_top" "$work/after-form.png"
    compare -metric AE "$work/before-form.png" "$work/after-form.png" null: >/dev/null 2>&1 ||
        fail "$what and back: the window differs from before in $(compare -metric AE \
            "$work/before-form.png" "$work/after-form.png" null: 2>&1) pixels"
    echo "$what and back: the buffer ${buffer/ /x}, the window as before"
}

settled_window start "starting"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org.quorvane.Quorvane")' "$work/program.log" ||
    fail "the program did not give its app id"
echo "started: the form ${form_w}x$form_h in a buffer of ${buffer/ /x}"

and_back "full screen" "fullscreen toggle"
and_back "tiled" "floating toggle"

# Keys from a virtual keyboard of wtype's, which sway takes in only after its first key: that one
# is Control alone, which does nothing.
keys() {
    wtype -k Control_L -s 100 "$@" || fail "wtype failed"
}

# From the password field: Shift+Tab three times reaches Generate, Tab then Copy.
keys -M shift -k Tab -k Tab -k Tab -m shift -k space -s 300 -k Tab -k space
for _ in $(seq 100); do
    alive "Copy's box was to open"
    (($(grep -c 'xdg_wm_base@[0-9]*\.get_xdg_surface' "$work/program.log") > 1)) && break
    sleep 0.1
done
(($(grep -c 'xdg_wm_base@[0-9]*\.get_xdg_surface' "$work/program.log") > 1)) ||
    fail "Copy showed no box"
types=$(timeout 10 wl-paste --list-types) || fail "nothing on the Wayland clipboard"
grep -qx 'x-kde-passwordManagerHint' <<<"$types" ||
    fail "the clipboard's types lack x-kde-passwordManagerHint: $types"
hint=$(timeout 10 wl-paste --no-newline --type x-kde-passwordManagerHint) ||
    fail "the hint cannot be read"
[[ $hint == secret ]] || fail "the hint is \"$hint\", expected \"secret\""
password=$(timeout 10 wl-paste --no-newline --type 'text/plain;charset=utf-8') ||
    fail "the password cannot be read"
[[ $password =~ ^[A-Za-z]{12}$ ]] || fail "the clipboard holds \"$password\", not 12 letters"
echo "the Wayland clipboard: 12 letters with x-kde-passwordManagerHint = secret"

# Return answers the box; Tab goes from Copy to Exit, and Space ends the program.
keys -k Return -s 300 -k Tab -k space
ends_cleanly
echo "check-wayland-sway ($mode): passed"
