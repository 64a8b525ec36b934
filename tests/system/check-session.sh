#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one whole window session (start-up, Generate, Copy with its box answered, Exit) under
# strace and fails if the program opened a network socket, started another program, or wrote
# anything into the user's folders, its runtime folder or the temporary folder. One run on X has
# no runtime folder at all (XDG_RUNTIME_DIR unset), and must still write nothing and say nothing
# on standard error.
#   check-session.sh SESSION_PROGRAM
set -euo pipefail
program=$1

for tool in strace:strace fc-list:fontconfig; do
    if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
        echo "check-session: ${tool%%:*} is missing (Debian package ${tool#*:})" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home="$scratch/home"
mkdir -p "$home"
# A runtime folder as a login session has one, and a temporary folder of the test's own.
mkdir -m 700 "$scratch/runtime" "$scratch/tmp"

# LeakSanitizer cannot run under ptrace; the other suites look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A package build exports SOURCE_DATE_EPOCH, which no user's session has: with it, fontconfig
# records a font folder newer than that time as of that time, finds its own cache out of date
# on the next start and writes it again, in every program.
unset SOURCE_DATE_EPOCH

# Every folder a desktop program might write to points into the empty home.
user_folders=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state"
    TMPDIR="$scratch/tmp")
watched=("$home" "$scratch/runtime" "$scratch/tmp")
# What the watched folders hold: path, size and time of each entry.
listing() {
    find "${watched[@]}" -mindepth 1 -printf '%p %s %T@\n' | LC_ALL=C sort
}

# fontconfig keeps a cache of each font folder. Where the system's cache of a folder is missing
# or older than the folder, every program that uses fonts writes a cache of its own into the
# user's cache folder, this one or any other: in a fresh chroot, for one, the X11 font tools of
# a font package rewrite fonts.dir in /usr/share/fonts/X11/Type1 after fontconfig's trigger has
# cached that folder. That is the system's doing, not the program's. So fontconfig first writes
# here what it would write for any program (fc-list, in the session's environment), and the
# session must then add or change nothing at all.
env -u DBUS_SESSION_BUS_ADDRESS "${user_folders[@]}" XDG_RUNTIME_DIR="$scratch/runtime" \
    fc-list >/dev/null
listing >"$scratch/before"
if [[ -s "$scratch/before" ]]; then
    echo "check-session: the system's font cache is out of date (fc-cache renews it):" \
        "fontconfig writes its own into the user's cache for any program:" >&2
    cat "$scratch/before" >&2
fi

# Runs the session on platform PLATFORM, with strace's log in LOG and its standard error in
# LOG.stderr, then checks what it did. RUNTIME is "runtime" for the runtime folder, "none" for
# none.
#   run_session PLATFORM LOG RUNTIME [env's options and VARIABLE=VALUE...]
status=0
run_session() {
    local platform=$1 log=$2 runtime=$3
    shift 3
    local runtime_setting=(XDG_RUNTIME_DIR="$scratch/runtime")
    if [[ "$runtime" == none ]]; then
        runtime_setting=()
    fi
    # There is no session bus: the program must not start one.
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR "$@" "${runtime_setting[@]}" \
        "${user_folders[@]}" QT_QPA_PLATFORM="$platform" \
        strace -f -qq -o "$log" -e trace=socket,connect,execve,execveat,vfork,fork,clone3 \
        "$program" 2>"$log.stderr" || {
        cat "$log.stderr" >&2
        echo "check-session: $platform: the session failed" >&2
        status=1
    }

    if grep -E 'socket\((AF_INET|AF_INET6|PF_INET|PF_INET6)' "$log"; then
        echo "check-session: $platform: the program created an internet socket" >&2
        status=1
    fi
    # The first execve is strace starting the program itself; any other one, even one that
    # fails, is the program trying to start something.
    local execs
    execs=$(grep -c -E 'execve(at)?\(' "$log" || true)
    if [[ "$execs" -ne 1 ]]; then
        grep -E 'execve(at)?\(' "$log" >&2
        echo "check-session: $platform: the program started another program" >&2
        status=1
    fi
    local written
    written=$(diff "$scratch/before" <(listing) | grep '^[<>]' | head -n 20 || true)
    if [[ -n "$written" ]]; then
        echo "$written" >&2
        echo "check-session: $platform: the session wrote into the user's folders" >&2
        status=1
    fi
    if [[ "$runtime" == none && -s "$log.stderr" ]]; then
        cat "$log.stderr" >&2
        echo "check-session: $platform: with no runtime folder the session spoke on stderr" >&2
        status=1
    fi
}

# A message with outside text after the window is up reaches standard error, escaped.
run_session offscreen "$scratch/offscreen.log" runtime QUORVANE_SESSION_SAYS=$'outside \e[31mtext'
if ! grep -qF 'session says: outside \x1b[31mtext' "$scratch/offscreen.log.stderr" ||
    LC_ALL=C grep -q $'\e' "$scratch/offscreen.log.stderr"; then
    cat -v "$scratch/offscreen.log.stderr" >&2
    echo "check-session: a message once the window is up did not reach stderr escaped" >&2
    status=1
fi

# On a real X server the toolkit's accessibility bridge looks for a session bus, which the
# offscreen platform never does: the same session on a private Xvfb.
if command -v Xvfb >/dev/null 2>&1; then
    # Xvfb picks a free display and writes its number to the pipe.
    mkfifo "$scratch/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" \
        >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
    display=
    read -r -t 20 display <"$scratch/display" || true
    if [[ -z "$display" ]]; then
        cat "$scratch/xvfb.log" >&2
        echo "check-session: Xvfb did not start" >&2
        exit 1
    fi
    run_session xcb "$scratch/xcb.log" runtime -u WAYLAND_DISPLAY DISPLAY=":$display"
    # The offscreen platform has its own words on stderr for every fixed-size window; X has
    # none, so the run without a runtime folder is the one on X.
    run_session xcb "$scratch/xcb-no-runtime.log" none -u WAYLAND_DISPLAY DISPLAY=":$display"
else
    echo "check-session: Xvfb is missing (Debian package xvfb); the X11 session is not run" >&2
    status=1
fi

if [[ $status -eq 0 ]]; then
    echo "check-session: no internet socket, no other program started, nothing written"
fi
exit $status
