#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks on a real X11 server (Xvfb) what other programs see of the clipboards: the text and the
# secret hint, after SecretClipboard::SetText and after the field's own copy and selection. First
# runs the given Qt Test executables on that server, where the selection clipboard exists, and
# fails if any of their tests skips.
#   x11-clipboard-test.sh HOLDER [QT_TEST...]
set -euo pipefail
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "$0")/../../scripts/private-xvfb.bash"

holder=$1
shift
for tool in Xvfb xclip timeout; do
    if ! command -v "$tool" >/dev/null; then
        echo "x11-clipboard-test: $tool is missing (scripts/install-deps installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
xvfb_pid=
holder_pid=
cleanup() {
    if [[ -n $holder_pid ]]; then kill "$holder_pid" 2>/dev/null || true; fi
    if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "x11-clipboard-test: $*" >&2
    exit 1
}

start_private_xvfb "$work" 640x480x24 || fail "no X server"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

for test in "$@"; do
    if ! output=$(timeout 120 "$test" 2>&1); then
        printf '%s\n' "$output"
        fail "$(basename "$test") failed on X11"
    fi
    if grep -q '^SKIP' <<<"$output"; then
        printf '%s\n' "$output"
        fail "$(basename "$test") skipped tests on X11"
    fi
done

# What another client reads from the X selection `selection` (clipboard or primary).
check_selection() {
    local selection=$1 text=$2 got
    got=$(timeout 10 xclip -selection "$selection" -o) || fail "$selection: no text"
    [[ $got == "$text" ]] || fail "$selection: text is \"$got\", expected \"$text\""
    got=$(timeout 10 xclip -selection "$selection" -t TARGETS -o) || fail "$selection: no targets"
    grep -qx 'x-kde-passwordManagerHint' <<<"$got" ||
        fail "$selection: targets lack x-kde-passwordManagerHint: $got"
    got=$(timeout 10 xclip -selection "$selection" -t x-kde-passwordManagerHint -o) ||
        fail "$selection: the hint cannot be read"
    [[ $got == secret ]] || fail "$selection: the hint is \"$got\", expected \"secret\""
    echo "$selection: \"$text\" with x-kde-passwordManagerHint = secret"
}

# Starts the holder, checks the selections while it runs, then closes its input so that it ends
# on its own (the sanitizers report at a normal exit) and expects it to succeed.
check_holder() {
    local mode=$1 text=$2 ready='' input status=0
    shift 2
    coproc HOLDER { exec timeout 60 "$holder" "$mode" "$text"; }
    # shellcheck disable=SC2153 # coproc sets HOLDER_PID
    holder_pid=$HOLDER_PID
    read -r -t 30 ready <&"${HOLDER[0]}" || true
    [[ $ready == ready ]] || fail "$mode: the holder did not get ready"
    for selection in "$@"; do
        check_selection "$selection" "$text"
    done
    input=${HOLDER[1]}
    exec {input}>&-
    wait "$holder_pid" || status=$?
    holder_pid=
    ((status == 0)) || fail "$mode: the holder ended with status $status"
}

check_holder settext 'Tr0ub4dor&3 settext' clipboard
check_holder field 'Tr0ub4dor&3 field' clipboard primary
echo "x11-clipboard-test: passed on display $DISPLAY"
