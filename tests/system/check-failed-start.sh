#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program where it cannot start (no display, a display that does not exist, one
# whose name carries terminal escapes, a platform plugin that does not exist) and fails unless
# each run ends with status 1 and one line on standard error, with every control character
# of outside text escaped as the command line escapes it, and writes no crash report: a failed
# start is not a crash.
#   check-failed-start.sh PROGRAM
set -euo pipefail
program=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# NAME, then the environment changes and arguments of the run (env's syntax).
check() {
    local name=$1
    shift
    local home="$scratch/$name"
    mkdir -p "$home"
    local code=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
        XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" "$@" \
        2>"$home/stderr" >/dev/null || code=$?
    local lines
    lines=$(wc -l <"$home/stderr")
    if [[ $code -ne 1 ]]; then
        echo "check-failed-start: $name: status $code, not 1" >&2
        status=1
    fi
    if [[ $lines -ne 1 ]]; then
        cat "$home/stderr" >&2
        echo "check-failed-start: $name: $lines lines on standard error, not one" >&2
        status=1
    fi
    # Nothing but the line's end may be a control character: outside text comes as \xNN.
    if LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$home/stderr"); then
        od -c "$home/stderr" >&2
        echo "check-failed-start: $name: a control character reached standard error" >&2
        status=1
    fi
    if [[ -e "$home/state" ]]; then
        find "$home/state" >&2
        echo "check-failed-start: $name: a crash report was written" >&2
        status=1
    fi
    echo "check-failed-start: $name: $(cat "$home/stderr")"
}

check no-display QT_QPA_PLATFORM=xcb "$program"
check display-that-does-not-exist QT_QPA_PLATFORM=xcb "$program" -display :999
check display-with-escapes QT_QPA_PLATFORM=xcb DISPLAY=$'\e[31m::junk' "$program"
if ! grep -qF 'display \x1b[31m::junk' "$scratch/display-with-escapes/stderr"; then
    echo "check-failed-start: display-with-escapes: the display's name is not shown escaped" >&2
    status=1
fi
check platform-that-does-not-exist "$program" -platform nosuch
exit $status
