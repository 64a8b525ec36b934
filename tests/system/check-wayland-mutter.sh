#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as a native Wayland client on Mutter, GNOME's compositor, headless with a virtual
# monitor and a private session bus. Mutter leaves the title bar to the program, so the window
# maps with Qt's: the form 356 x 224 in a buffer of 362 x 257, at that size in the protocol's
# window geometry, with no protocol error.
#   check-wayland-mutter.sh QUORVANE
set -euo pipefail
# shellcheck source=wayland-log.bash
source "$(dirname "$0")/wayland-log.bash"

program=$1
for tool in mutter dbus-run-session timeout; do
    command -v "$tool" >/dev/null ||
        { echo "check-wayland-mutter: $tool is missing (scripts/install-deps installs it)" >&2; exit 1; }
done
if [[ -z ${QUORVANE_MUTTER_BUS:-} ]]; then
    QUORVANE_MUTTER_BUS=1 exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

work=$(mktemp -d)
mutter_pid=
program_pid=
cleanup() {
    local pid
    for pid in "$program_pid" "$mutter_pid"; do
        if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
    done
    wait 2>/dev/null || true
    if [[ -n ${KEEP_WORK:-} ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
    echo "check-wayland-mutter: $*" >&2
    if [[ -s $work/program.log ]]; then
        echo "--- the program's output:" >&2
        grep -v -e '^\[' -e 'qt.qpa.wayland: ' "$work/program.log" >&2 || true
    fi
    exit 1
}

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

# The window geometry last given, and the size of the buffer attached last to one of the
# program's windows, as "W H".
geometry() {
    sed -n 's/.*xdg_surface@[0-9]*\.set_window_geometry(\(.*\))$/\1/p' "$work/program.log" |
        tail -n 1
}
last_buffer() {
    program_buffer "$work/program.log"
}

for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while starting"
    grep -q 'Applied pending xdg_toplevel configure event: QSize(362, 257) .*WindowActive' \
        "$work/program.log" && [[ $(last_buffer) == "362 257" ]] && break
    sleep 0.1
done
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after it started"
[[ $(last_buffer) == "362 257" ]] || fail "the window's buffer is $(last_buffer), not 362 257"
[[ $(geometry) == "0, 0, 362, 257" ]] || fail "the window geometry is $(geometry)"
if grep -E 'Protocol error|error [0-9]+: ' "$work/program.log" >&2; then
    fail "the compositor reported a protocol error"
fi
echo "mapped and active at 356x224 inside Qt's title bar and frame (362x257)"
echo "check-wayland-mutter: passed"
