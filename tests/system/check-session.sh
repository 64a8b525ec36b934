#!/usr/bin/env bash
# Runs one whole window session (start-up, Generate, Copy with its box answered, Exit) under
# strace and fails if the program opened a network socket, started another program, or wrote
# anything into the user's folders.
#   check-session.sh SESSION_PROGRAM
set -euo pipefail
program=$1

if ! command -v strace >/dev/null 2>&1; then
    echo "check-session: strace is missing (Debian package strace)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home="$scratch/home"
mkdir -p "$home"
log="$scratch/strace.log"

# LeakSanitizer cannot run under ptrace; the other suites look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Every folder a desktop program might write to points into the empty home.
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
    XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
    strace -f -qq -o "$log" -e trace=socket,connect,execve,execveat,vfork,fork,clone3 \
    "$program"

status=0
if grep -E 'socket\((AF_INET|AF_INET6|PF_INET|PF_INET6)' "$log"; then
    echo "check-session: the program created an internet socket" >&2
    status=1
fi
# The first execve is strace starting the program itself; any other one is the program
# starting something.
execs=$(grep -c -E 'execve(at)?\(' "$log" || true)
if [[ "$execs" -ne 1 ]]; then
    grep -E 'execve(at)?\(' "$log" >&2
    echo "check-session: the program started another program" >&2
    status=1
fi
written=$(find "$home" -mindepth 1 | head -n 20)
if [[ -n "$written" ]]; then
    echo "$written" >&2
    echo "check-session: the session wrote into the user's folders" >&2
    status=1
fi
if [[ $status -eq 0 ]]; then
    echo "check-session: no internet socket, no other program started, nothing written"
fi
exit $status
