#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client on KWin, the compositor of KDE Plasma: KWin nested on a
# private Xvfb (its output is a window there, for screenshots) with a private session bus, over
# which a KWin script turns full screen on and off, as Alt+F3's menu does for a user. KWin draws
# the title bar itself; afterwards the window must be as it was, its buffer 356 x 224 and every
# pixel the same, and so must the message box after Copy.
#   check-wayland-kwin.sh QUORVANE
set -euo pipefail
# shellcheck source=compositor-test.bash
source "$(dirname "$0")/compositor-test.bash"

program=$1
require_tools check-wayland-kwin Xvfb kwin_wayland qdbus dbus-run-session xdotool import convert \
    compare timeout
# KWin's calls go to the session bus: a private one, for this script alone.
private_session_bus QUORVANE_KWIN_BUS "$@"
make_work check-wayland-kwin program_pid kwin_pid xvfb_pid

out_w=1024
out_h=768
form_w=356
form_h=224

start_private_xvfb "$work" 1400x1000x24 || fail "no X server"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# The packaged binary carries a file capability (to raise its own limits) that a process in a
# container, or root's session there, may not take: a plain copy runs the same. KWin looks for
# its own platform plugin only under its own name.
mkdir "$work/bin"
cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
"$work/bin/kwin_wayland" --x11-display "$DISPLAY" --socket quorvane-kwin --width $out_w \
    --height $out_h --no-lockscreen </dev/null >"$work/kwin.log" 2>&1 &
kwin_pid=$!
for _ in $(seq 150); do
    [[ -S $XDG_RUNTIME_DIR/quorvane-kwin ]] && qdbus org.kde.KWin /Scripting >/dev/null 2>&1 && break
    kill -0 "$kwin_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/quorvane-kwin ]] || fail "KWin did not start: $(tail -n 20 "$work/kwin.log")"
# KWin's output on the X screen, which keys go to.
kwin_window=$(xdotool search --onlyvisible --pid "$kwin_pid" 2>/dev/null | head -n 1) || true
[[ -n $kwin_window ]] || fail "KWin's output is not on the X screen"
# Out of KWin's output, where it would draw the cursor.
xdotool mousemove 1300 900

# The program knows no X display. Wayland's own log shows the buffers it makes.
env -u DISPLAY WAYLAND_DISPLAY=quorvane-kwin QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    QT_LOGGING_RULES='qt.qpa.wayland.debug=true' "$program" >"$work/program.log" 2>&1 &
program_pid=$!

shot() {
    import -window root -crop ${out_w}x$out_h+0+0 +repage "$work/$1.png" 2>/dev/null ||
        fail "no screenshot"
}

# The box around everything that is not KWin's black background, as "W H X Y".
drawn_box() {
    convert "$work/$1.png" -bordercolor black -border 1 -trim \
        -format '%w %h %[fx:page.x-1] %[fx:page.y-1]' info: 2>/dev/null
}

# Turns full screen on or off for the active window through a KWin script.
toggle_full_screen() {
    local name=quorvane$RANDOM
    printf '%s\n' 'var c = workspace.activeClient;' 'if (c) { c.fullScreen = !c.fullScreen; }' \
        >"$work/$name.js"
    qdbus org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "$work/$name.js" "$name" \
        >/dev/null || fail "KWin took no script"
    qdbus org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null
    sleep 0.5
    qdbus org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript "$name" >/dev/null || true
}

# How often the program took KWin's whole output in full screen.
full_count() {
    grep -c "Applied pending xdg_toplevel configure event: QSize($out_w, $out_h) .*WindowFullScreen" \
        "$work/program.log" || true
}

# Waits until the screen shows the same pixels for a moment (KWin's animations are over), into
# $work/$1.png.
settled_shot() {
    local previous=''
    for _ in $(seq 50); do
        alive "$2"
        shot "$1"
        if [[ -n $previous ]] && compare -metric AE "$work/$1.png" "$previous" null: >/dev/null 2>&1; then
            return 0
        fi
        cp "$work/$1.png" "$work/previous.png"
        previous=$work/previous.png
        sleep 0.2
    done
    fail "$2: the screen does not settle"
}

# Full screen on and off for the active window; then the screen and the last buffer are as
# before.
#   full_screen_and_back WHAT
full_screen_and_back() {
    local what=$1 buffer count
    settled_shot before "$what"
    buffer=$(last_buffer)
    count=$(full_count)
    toggle_full_screen
    for _ in $(seq 50); do
        alive "$what was full screen"
        (($(full_count) > count)) && break
        sleep 0.1
    done
    (($(full_count) > count)) || fail "$what: KWin never made it full screen"
    count=$(program_configures "$work/program.log")
    toggle_full_screen
    for _ in $(seq 50); do
        alive "$what left full screen"
        (($(program_configures "$work/program.log") > count)) &&
            [[ $(program_last_configure "$work/program.log") != *WindowFullScreen* ]] && break
        sleep 0.1
    done
    [[ $(program_last_configure "$work/program.log") != *WindowFullScreen* ]] ||
        fail "$what: KWin never took it out of full screen"
    settled_shot after "$what"
    [[ $(last_buffer) == "$buffer" ]] ||
        fail "$what: back from full screen the buffer is $(last_buffer), not $buffer as before"
    compare -metric AE "$work/before.png" "$work/after.png" null: >/dev/null 2>&1 ||
        fail "$what: back from full screen the screen differs in $(compare -metric AE \
            "$work/before.png" "$work/after.png" null: 2>&1) pixels"
    echo "$what: full screen and back, the buffer ${buffer/ /x} and every pixel as before"
}

box=''
for _ in $(seq 100); do
    alive "starting"
    shot window
    box=$(drawn_box window)
    [[ $box == "$form_w "* ]] && break
    sleep 0.1
done
[[ $box == "$form_w "* ]] || fail "the window shows as $box, expected $form_w wide"
read -r _ win_h win_x win_y <<<"$box"
title=$((win_h - form_h))
((title > 0)) || fail "KWin drew no title bar: the window shows as $box"
[[ $(last_buffer) == "$form_w $form_h" ]] ||
    fail "the window's buffer is $(last_buffer), not $form_w $form_h"
echo "started as a native Wayland client, ${form_w}x$form_h under KWin's title bar of $title pixels"

full_screen_and_back "the window"

# Copy (at its place in the form): the box opens and takes the focus.
xdotool mousemove $((win_x + 317)) $((win_y + title + 43)) click 1 sleep 0.2 mousemove 1300 900
for _ in $(seq 100); do
    alive "Copy's box was to open"
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Quorvane")' "$work/program.log" &&
        (($(grep -c 'xdg_wm_base@[0-9]*\.get_xdg_surface' "$work/program.log") > 1)) && break
    sleep 0.1
done
(($(grep -c 'xdg_wm_base@[0-9]*\.get_xdg_surface' "$work/program.log") > 1)) ||
    fail "Copy showed no box"
sleep 0.5
full_screen_and_back "Copy's box"
xdotool windowfocus --sync "$kwin_window" key Return
sleep 0.5

xdotool mousemove $((win_x + 317)) $((win_y + title + 71)) click 1 mousemove 1300 900
ends_cleanly
echo "check-wayland-kwin: passed"
