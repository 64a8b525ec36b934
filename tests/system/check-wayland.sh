#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client on a real compositor: weston's X11 backend on a private
# Xvfb, so that xdotool's clicks and keys reach weston as a user's would. The window is maximized
# by weston's key binding and by the maximize button of the title bar Qt draws, and made full
# screen; the program must live on, the form stay as it was drawn (356 x 224, the rest of a
# larger window in its background) and the window come back to its size. Then Generate, Copy
# (its box answered) and what another Wayland client reads from the clipboard: the password and
# the secret hint. Exit ends the program with status 0. All of it at each scale factor of Qt's
# own (QT_SCALE_FACTOR) given, a user's way to a larger window on a high-resolution screen;
# without one, at 1, 1.5 and 2.
#   check-wayland.sh QUORVANE [SCALE...]
set -euo pipefail
# shellcheck source=compositor-test.bash
source "$(dirname "$0")/compositor-test.bash"

program=$1
if (($# != 2)); then
    scales=("${@:2}")
    ((${#scales[@]} > 0)) || scales=(1 1.5 2)
    for scale in "${scales[@]}"; do
        "$0" "$program" "$scale" || exit 1
    done
    exit 0
fi
scale=$2
[[ $scale =~ ^[0-9](\.[0-9])?$ ]] || { echo "check-wayland: scale $scale is not D or D.D" >&2; exit 2; }
# The scale in tenths, and px N: N of the form's pixels in the window's, as Qt rounds them.
if [[ $scale == *.* ]]; then scale_tenths=$((10#${scale/./})); else scale_tenths=$((10 * scale)); fi
px() {
    echo $((($1 * scale_tenths + 5) / 10))
}
require_tools check-wayland Xvfb weston wl-paste xdotool import convert compare timeout

make_work check-wayland program_pid weston_pid xvfb_pid
# The program writes no protocol log here: only Qt's Wayland messages are left out of its output.
program_log_noise=('qt.qpa.wayland: ')

# weston's output, inside a larger X screen so that the pointer can leave it (weston then draws
# no cursor over what the checks look at).
out_w=1024
out_h=768
# The form, and the frame of the title bar Qt draws on weston (30 pixels above, 3 on each other
# side, whatever the scale).
form_w=$(px 356)
form_h=$(px 224)
frame_top=30
frame_side=3
win_w=$((form_w + 2 * frame_side))
win_h=$((form_h + frame_top + frame_side))
background=204060

# Takes the pointer to the output's last pixel, where weston's cursor is cut off, and then out.
park_pointer() {
    xdotool mousemove $((out_w - 1)) $((out_h - 1)) sleep 0.1 mousemove 1300 900
}

start_private_xvfb "$work" 1400x1000x24 || fail "no X server"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff$background
EOF
weston --backend=x11-backend.so --use-pixman --width=$out_w --height=$out_h \
    --socket=quorvane-test --config="$work/weston.ini" --log="$work/weston.log" \
    </dev/null >/dev/null 2>&1 &
# shellcheck disable=SC2034 # remove_work ends it
weston_pid=$!
for _ in $(seq 100); do
    [[ -S $XDG_RUNTIME_DIR/quorvane-test ]] && break
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/quorvane-test ]] || fail "weston did not start: $(cat "$work/weston.log")"
weston_window=
for _ in $(seq 100); do
    weston_window=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n 1) || true
    [[ -n $weston_window ]] && break
    sleep 0.1
done
[[ -n $weston_window ]] || fail "weston's window is not on the X screen"
park_pointer

# The program knows no X display: it can only be a Wayland client. Qt's Wayland messages show
# what the compositor configured.
env -u DISPLAY WAYLAND_DISPLAY=quorvane-test QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR="$scale" \
    QT_LOGGING_RULES='qt.qpa.wayland.debug=true' "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# Saves weston's output as $work/$1.png.
shot() {
    import -window "$weston_window" "$work/$1.png" 2>/dev/null || fail "no screenshot"
}

# The box around everything that is not weston's background, as "W H X Y".
drawn_box() {
    convert "$work/$1.png" -fill "#$background" \
        -draw "rectangle $((out_w - 8)),$((out_h - 8)) $((out_w - 1)),$((out_h - 1))" \
        -bordercolor "#$background" -border 1 -trim \
        -format '%w %h %[fx:page.x-1] %[fx:page.y-1]' info:
}

# Waits until the drawn box is W x H, then sets win_x and win_y to where it stands.
wait_for_window() {
    local w=$1 h=$2 what=$3 box=''
    for _ in $(seq 100); do
        alive "$what"
        shot window
        box=$(drawn_box window)
        read -r bw bh win_x win_y <<<"$box"
        if [[ $bw -eq $w && $bh -eq $h ]]; then
            return 0
        fi
        # weston may not have taken the pointer's last move: the cursor is still in sight.
        park_pointer
    done
    fail "$what: the window shows as $box, expected ${w}x$h"
}

# Crops the form out of screenshot $1 with the window at $2,$3, into $work/$4.png.
crop_form() {
    convert "$work/$1.png" -crop "${form_w}x$form_h+$(($2 + frame_side))+$(($3 + frame_top))" \
        +repage "$work/$4.png"
}

# At a fractional scale Qt places some lines of the form on half pixels, and a repaint of a
# larger window may round a few of them the other way: up to 2 in 100 of the form's pixels may
# differ there (a form cut, moved or left unpainted differs in far more).
if ((scale_tenths % 10 == 0)); then
    form_slack=0
else
    form_slack=$((form_w * form_h / 50))
fi

# Whether the form in $work/$1.png is the form of $work/$2.png, pixel for pixel (but for that
# slack).
is_same_form() {
    local differ
    differ=$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1) || true
    [[ $differ =~ ^[0-9]+$ ]] && ((differ <= form_slack))
}

# Fails unless the form in $work/$1.png is the form of $work/$2.png.
same_form() {
    is_same_form "$1" "$2" && return 0
    fail "$3: the form differs from the window's in $(compare -metric AE "$work/$1.png" \
        "$work/$2.png" null: 2>&1) pixels"
}

# Clicks at $1,$2 of weston's output, then takes the pointer off it.
click() {
    xdotool mousemove --window "$weston_window" "$1" "$2" click 1
    sleep 0.2
    park_pointer
}

key() {
    xdotool windowfocus --sync "$weston_window" key "$1"
}

# How often the program has taken the whole output in window state STATE.
filled_count() {
    grep -c "Applied pending xdg_toplevel configure event: QSize($out_w, $out_h) .*$1" \
        "$work/program.log" || true
}

# Waits until the program has taken the whole output in STATE once more than BEFORE times.
#   wait_filled WHAT STATE BEFORE
wait_filled() {
    for _ in $(seq 100); do
        alive "$1"
        (($(filled_count "$2") > $3)) && return 0
        sleep 0.1
    done
    fail "$1: the compositor never configured the window $2 at ${out_w}x$out_h"
}

# After a request for the whole output (maximized or full screen), made when filled_count STATE
# was BEFORE: the compositor set it, and the program obeyed: the form stands at the window's top
# left as drawn, TOP and SIDE pixels into the output (Qt's title bar and frame, which it leaves
# out in full screen), and the rest is the window's background. The pointer passes first where
# Generate stood and where it stands now, as a user's would: the window draws itself again.
#   check_filled WHAT STATE BEFORE TOP SIDE
check_filled() {
    local what=$1 state=$2 before=$3 top=$4 side=$5 right below
    wait_filled "$what" "$state" "$before"
    xdotool mousemove --window "$weston_window" $((win_x + frame_side + $(px 317))) \
        $((win_y + frame_top + $(px 15))) sleep 0.3 \
        mousemove --window "$weston_window" $((side + $(px 317))) $((top + $(px 15))) sleep 0.3
    park_pointer
    for _ in $(seq 100); do
        alive "$what"
        shot filled
        crop_form filled $((side - frame_side)) $((top - frame_top)) filled-form
        if is_same_form filled-form form; then
            break
        fi
        sleep 0.1
    done
    same_form filled-form form "$what"
    # One colour right of the form and one below it, the same, and not weston's (short of the
    # output's corner, where the cursor is).
    right=$(convert "$work/filled.png" \
        -crop "$((out_w - 2 * side - form_w))x$((out_h - top - 16))+$((side + form_w))+$top" \
        +repage -format '%k %[hex:p{0,0}]' info:)
    below=$(convert "$work/filled.png" \
        -crop "$((out_w - side - 16))x$((out_h - top - form_h - side))+$side+$((top + form_h))" \
        +repage -format '%k %[hex:p{0,0}]' info:)
    [[ $right == 1\ * && $right == "$below" && $right != *"${background^^}"* ]] ||
        fail "$what: the window around the form is not its background ($right; $below)"
    echo "$what: the window took weston's ${out_w}x$out_h, the form stayed as drawn"
}

wait_for_window $win_w $win_h "starting"
grep -q 'qt.qpa.wayland' "$work/program.log" || fail "the program is not a Wayland client"
echo "started as a native Wayland client, ${form_w}x$form_h inside Qt's title bar and frame"

# Generate, clicked as a user clicks.
click $((win_x + frame_side + $(px 317))) $((win_y + frame_top + $(px 15)))
sleep 0.3
shot window
crop_form window "$win_x" "$win_y" form

# The maximize button of the title bar, and again to restore.
before=$(filled_count WindowMaximized)
click $((win_x + win_w - 40)) $((win_y + 15))
check_filled "maximized by the title bar's button" WindowMaximized "$before" $frame_top $frame_side
click $((out_w - 40)) 15
wait_for_window $win_w $win_h "restored by the title bar's button"
crop_form window "$win_x" "$win_y" restored
same_form restored form "restored by the title bar's button"

# weston's key binding for maximize (Super+Shift+M), and again to restore.
before=$(filled_count WindowMaximized)
key super+shift+m
check_filled "maximized by Super+Shift+M" WindowMaximized "$before" $frame_top $frame_side
key super+shift+m
wait_for_window $win_w $win_h "restored by Super+Shift+M"
crop_form window "$win_x" "$win_y" restored
same_form restored form "restored by Super+Shift+M"

# Full screen (Super+Shift+F): weston sets the output's size; Qt leaves its title bar out.
before=$(filled_count WindowFullScreen)
key super+shift+f
check_filled "full screen by Super+Shift+F" WindowFullScreen "$before" 0 0
key super+shift+f
wait_for_window $win_w $win_h "back from full screen"
crop_form window "$win_x" "$win_y" restored
same_form restored form "back from full screen"
echo "restored: ${form_w}x$form_h as before, each time"

# Copy: the box opens over the window and takes the keyboard. The clipboard is read while it is
# open: weston 10 cancels a selection when the program drops the offer of its own selection it
# got with the focus, which it does when the box closes, and weston's own keeper then serves
# the first type only.
read -r main_w main_h main_x main_y <<<"$(drawn_box window)"
click $((win_x + frame_side + $(px 317))) $((win_y + frame_top + $(px 43)))
box=''
for _ in $(seq 100); do
    alive "Copy's box was to open"
    shot copied
    # What changed since the click, less what changes in the main window itself (its frame,
    # drawn inactive now, and its buttons) and of the corner where the cursor may show: the box,
    # which may stand inside the window.
    box=$(convert "$work/copied.png" "$work/window.png" -compose difference -composite \
        -threshold 0 -fill black \
        -draw "rectangle $main_x,$main_y $((main_x + main_w - 1)),$((main_y + frame_top - 1))" \
        -draw "rectangle $main_x,$main_y $((main_x + frame_side - 1)),$((main_y + main_h - 1))" \
        -draw "rectangle $((main_x + main_w - frame_side)),$main_y $((main_x + main_w - 1)),$((main_y + main_h - 1))" \
        -draw "rectangle $main_x,$((main_y + main_h - frame_side)) $((main_x + main_w - 1)),$((main_y + main_h - 1))" \
        -draw "rectangle $((main_x + frame_side + $(px 282))),$((main_y + frame_top)) $((main_x + frame_side + $(px 352))),$((main_y + frame_top + $(px 90)))" \
        -draw "rectangle $((out_w - 8)),$((out_h - 8)) $((out_w - 1)),$((out_h - 1))" \
        -bordercolor black -border 1 -trim -format '%w %h %[fx:page.x-1] %[fx:page.y-1]' info:)
    [[ $box != "0 0 "* && $box != "1 1 "* ]] && break
    box=''
    sleep 0.1
done
[[ -n $box ]] || fail "Copy showed no box"
read -r box_w box_h box_x box_y <<<"$box"
echo "Copy's box opened at ${box_w}x$box_h+$box_x+$box_y"

types=$(timeout 10 env WAYLAND_DISPLAY=quorvane-test wl-paste --list-types) ||
    fail "nothing on the Wayland clipboard"
grep -qx 'x-kde-passwordManagerHint' <<<"$types" ||
    fail "the clipboard's types lack x-kde-passwordManagerHint: $types"
hint=$(timeout 10 env WAYLAND_DISPLAY=quorvane-test wl-paste --no-newline \
    --type x-kde-passwordManagerHint) || fail "the hint cannot be read"
[[ $hint == secret ]] || fail "the hint is \"$hint\", expected \"secret\""
password=$(timeout 10 env WAYLAND_DISPLAY=quorvane-test wl-paste --no-newline \
    --type 'text/plain;charset=utf-8') || fail "the password cannot be read"
[[ $password =~ ^[A-Za-z]{12}$ ]] || fail "the clipboard holds \"$password\", not 12 letters"
echo "the Wayland clipboard: 12 letters with x-kde-passwordManagerHint = secret"

# wl-paste took the keyboard: a click into the box gives it back (the middle of what shows of
# it beside the window: its message), and Return answers it.
click $((box_x + box_w / 2)) $((box_y + box_h / 2))
# The box, of fixed size too, takes the whole output when the compositor sets it, and comes back.
before=$(filled_count WindowMaximized)
key super+shift+m
wait_filled "the box was maximized" WindowMaximized "$before"
sleep 0.3
alive "the box was maximized"
key super+shift+m
sleep 0.3
alive "the box was restored"
echo "Copy's box was maximized and restored"
key Return
wait_for_window $win_w $win_h "Copy's box was answered"
echo "Copy's box was answered"

click $((win_x + frame_side + $(px 317))) $((win_y + frame_top + $(px 71)))
ends_cleanly
echo "check-wayland: passed"
