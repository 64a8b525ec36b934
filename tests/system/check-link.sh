#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Clicks the window's web link on a private Xvfb with a browser of the test's own first on
# PATH (an xdg-open that writes down what it was given), and fails unless the browser got the
# user's core file limit and environment back (not the limit of 0 and the bus address
# "disabled:" the program sets for itself), and unless the click, with no runtime folder,
# made no folder and said nothing on standard error.
#   check-link.sh SESSION_PROGRAM
set -euo pipefail
program=$1
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "$0")/../../scripts/private-xvfb.bash"
require_tools check-link Xvfb

scratch=$(mktemp -d)
xvfb_pid=
trap '[[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/home" "$scratch/tmp"
record="$scratch/record"
cat >"$scratch/bin/xdg-open" <<'BROWSER'
#!/bin/sh
# The browser of the test: what it was started with, written at once.
{
    echo "core-soft=$(ulimit -S -c)"
    echo "core-hard=$(ulimit -H -c)"
    echo "argument=$*"
    env | sed 's/^/env:/'
} >"$QUORVANE_LINK_RECORD.part"
mv "$QUORVANE_LINK_RECORD.part" "$QUORVANE_LINK_RECORD"
BROWSER
chmod +x "$scratch/bin/xdg-open"

# The user lets core files be written, as a developer's shell may.
ulimit -S -c unlimited 2>/dev/null || ulimit -S -c "$(ulimit -H -c)"
user_core=$(ulimit -S -c)
user_core_hard=$(ulimit -H -c)

start_private_xvfb "$scratch"
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u BROWSER \
    -u DEFAULT_BROWSER PATH="$scratch/bin:$PATH" HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
    XDG_DATA_HOME="$scratch/home/.local/share" XDG_STATE_HOME="$scratch/home/.local/state" \
    TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=xcb QUORVANE_LINK_RECORD="$record" \
    QUORVANE_USER_MARK="kept as given" \
    "$program" --open-link 2>"$scratch/stderr" || {
    cat "$scratch/stderr" >&2
    echo "check-link: the session failed" >&2
    exit 1
}

# expect NAME WANTED: the record's line NAME=... holds WANTED.
expect() {
    local got
    got=$(grep -m 1 "^$1=" "$record" | cut -d= -f2- || true)
    if [[ "$got" != "$2" ]]; then
        echo "check-link: the browser got $1 '$got', not '$2'" >&2
        status=1
    fi
}
expect core-soft "$user_core"
expect core-hard "$user_core_hard"
expect env:TMPDIR "$scratch/tmp"
expect env:QUORVANE_USER_MARK "kept as given"
if ! grep -q '^argument=https\?://' "$record"; then
    grep '^argument=' "$record" >&2 || true
    echo "check-link: the browser was given no web address" >&2
    status=1
fi
for unset in DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR; do
    if grep "^env:$unset=" "$record" >&2; then
        echo "check-link: the browser got $unset, which the user had not set" >&2
        status=1
    fi
done
written=$(find "$scratch/home" "$scratch/tmp" -mindepth 1 | head -n 20)
if [[ -n "$written" ]]; then
    echo "$written" >&2
    echo "check-link: the click wrote into the user's folders" >&2
    status=1
fi
if [[ -s "$scratch/stderr" ]]; then
    cat "$scratch/stderr" >&2
    echo "check-link: with no runtime folder the click spoke on stderr" >&2
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "check-link: the browser got the user's limits ($user_core) and environment; nothing written, nothing said"
fi
exit $status
