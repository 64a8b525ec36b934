#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the window program on a private Xvfb server and prints the WM_CLASS of its window as
# the X server holds it, in xprop's form: WM_CLASS(STRING) = "instance", "class".
#   window-class.sh PROGRAM
set -euo pipefail
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "$0")/../../scripts/private-xvfb.bash"

program=$1
for tool in Xvfb xwininfo xprop timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "window-class: $tool is missing (scripts/install-deps installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
# shellcheck disable=SC2317 # run by the EXIT trap, which ShellCheck 0.9 does not follow
cleanup() {
    if [[ -n $program_pid ]]; then kill "$program_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window-class: $*" >&2
    exit 1
}

start_private_xvfb "$work" 640x480x24 || fail "no X server"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
export HOME=$work/home XDG_STATE_HOME=$work/home/.local/state
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"

# The sanitizers would report the leaks of a program ended by a signal; this run only looks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    timeout 120 "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# The top-level window titled Quorvane that has a class: Qt also names its 1 x 1 client-leader
# window after the program, without one.
for _ in $(seq 300); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        fail "the program ended before its window appeared: $(cat "$work/program.log")"
    fi
    window=$(xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "Quorvane": ("[^"]*" "[^"]*").*/\1/p' | head -n 1)
    if [[ -n $window ]]; then
        class=$(xprop -id "$window" WM_CLASS 2>/dev/null || true)
        if [[ $class == WM_CLASS\(STRING\)* ]]; then
            echo "$class"
            exit 0
        fi
    fi
    sleep 0.1
done
fail "no window titled Quorvane with a WM_CLASS appeared: $(cat "$work/program.log")"
