#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the real window stands on X11, on a private Xvfb: under openbox, which tells a window its
# frame's size before it is shown (_NET_REQUEST_FRAME_EXTENTS), the frame is centred on the work
# area, the main window's and the message box's after Copy; with no window manager, nothing tells
# the frame and the client area is centred.
#   check-frame-centred.sh PROGRAM
set -euo pipefail
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "$0")/../../scripts/private-xvfb.bash"

program=$1
require_tools check-frame-centred Xvfb openbox xdotool xprop xwininfo timeout || exit 1

work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
    if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
    if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    [[ -f $work/program.log ]] && cat "$work/program.log" >&2
    echo "check-frame-centred: $*" >&2
    exit 1
}

start_private_xvfb "$work" 1024x768x24 || fail "no X server"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"

# The window's client area as "x y width height" on the screen, once it is mapped.
client_area() {
    local id=$1 info
    info=$(xwininfo -id "$id")
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }' <<<"$info"
}

# Starts the program and sets `id` to its window once the window is viewable.
start_program() {
    "$program" >"$work/program.log" 2>&1 &
    app_pid=$!
    if ! id=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Quorvane$' |
        head -n 1) || [[ -z $id ]]; then
        fail "the window did not appear"
    fi
}

stop_program() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# Within a pixel of each other: an odd difference of sizes has no exact middle.
near() { (( $1 - $2 <= 1 && $2 - $1 <= 1 )); }

# With no window manager: the client area in the middle of the screen.
start_program
read -r x y w h < <(client_area "$id")
if ! { near $((2 * x + w)) 1024 && near $((2 * y + h)) 768; }; then
    fail "no window manager: client area at $x,$y ${w}x$h is not centred on 1024x768"
fi
echo "no window manager: client area ${w}x$h at $x,$y, centred"
stop_program

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS && break
    sleep 0.1
done
xprop -root _NET_SUPPORTED | grep -q _NET_REQUEST_FRAME_EXTENTS ||
    fail "openbox did not start: $(cat "$work/openbox.log")"

start_program
# The frame's sides and the work area, as openbox gives them.
for _ in $(seq 50); do
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
    [[ $extents == *=* ]] && break
    sleep 0.1
done
read -r left right top bottom < <(sed 's/.*= *//; s/,/ /g' <<<"$extents")
read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,/ /g' | awk '{ print $1, $2, $3, $4 }')
read -r x y w h < <(client_area "$id")
(( top > 0 )) || fail "openbox gave the window no title bar: $extents"
fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
if ! { near $((2 * (fx - ax) + fw)) "$aw" && near $((2 * (fy - ay) + fh)) "$ah"; }; then
    fail "openbox: frame at $fx,$fy ${fw}x$fh (client $x,$y ${w}x$h, extents" \
        "$left,$right,$top,$bottom) is not centred on the work area $ax,$ay ${aw}x$ah"
fi
echo "openbox: frame ${fw}x$fh at $fx,$fy, centred on the work area $ax,$ay ${aw}x$ah"

# Copy's message box, centred the same way: its frame, not only its client area.
xdotool mousemove $((x + 317)) $((y + 43)) click 1
box_id=
for _ in $(seq 100); do
    box_id=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Quorvane$' 2>/dev/null |
        grep -vx "$id" | head -n 1) || true
    [[ -n $box_id ]] && xprop -id "$box_id" _NET_FRAME_EXTENTS | grep -q = && break
    sleep 0.1
done
[[ -n $box_id ]] || fail "Copy showed no box"
read -r left right top bottom < <(xprop -id "$box_id" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')
read -r x y w h < <(client_area "$box_id")
fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
if ! { near $((2 * (fx - ax) + fw)) "$aw" && near $((2 * (fy - ay) + fh)) "$ah"; }; then
    fail "openbox: the box's frame at $fx,$fy ${fw}x$fh (client $x,$y ${w}x$h, extents" \
        "$left,$right,$top,$bottom) is not centred on the work area $ax,$ay ${aw}x$ah"
fi
echo "openbox: the box's frame ${fw}x$fh at $fx,$fy, centred on the work area"
stop_program
