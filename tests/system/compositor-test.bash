# SPDX-License-Identifier: MIT
# Sourced, not run, by the compositor tests (check-wayland*.sh): what they all set up around the
# program, so that each script keeps only its own compositor and checks. It brings the reading of
# the program's protocol log (wayland-log.bash) and the private X server and require_tools
# (scripts/private-xvfb.bash) with it.
# shellcheck source=wayland-log.bash
source "$(dirname "${BASH_SOURCE[0]}")/wayland-log.bash"
# shellcheck source=../../scripts/private-xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-xvfb.bash"

#   private_session_bus MARK "$@"
# runs the script again, with the same arguments, on a session bus of its own (dbus-run-session),
# unless the environment variable MARK shows it runs there already.
private_session_bus() {
    local mark=$1
    shift
    if [[ -z ${!mark:-} ]]; then
        export "$mark=1"
        exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
    fi
}

#   make_work NAME PID_VARIABLE...
# makes the script's private folder, $work, and names the script NAME in fail's messages. At the
# end of the script the processes whose pids the variables hold then (in the order given; an
# empty one is skipped) are ended, and $work removed, unless KEEP_WORK is set.
make_work() {
    test_name=$1
    shift
    work_pids=("$@")
    work=$(mktemp -d)
    trap remove_work EXIT
}

remove_work() {
    local variable
    for variable in "${work_pids[@]}"; do
        if [[ -n ${!variable:-} ]]; then kill "${!variable}" 2>/dev/null || true; fi
    done
    wait 2>/dev/null || true
    if [[ -n ${KEEP_WORK:-} ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}

# The lines fail leaves out of the program's output it prints: Qt's Wayland debug messages and
# the protocol log (WAYLAND_DEBUG=client, whose lines start with "["). A script whose program
# writes no protocol log may keep its "[" lines.
program_log_noise=('^\[' 'qt.qpa.wayland: ')

# fail MESSAGE...: prints the message under the script's name and what the program wrote in
# $work/program.log (less program_log_noise), and ends the script with status 1.
fail() {
    local noise skip=()
    for noise in "${program_log_noise[@]}"; do skip+=(-e "$noise"); done
    echo "$test_name: $*" >&2
    if [[ -s $work/program.log ]]; then
        echo "--- the program's output:" >&2
        grep -v "${skip[@]}" "$work/program.log" >&2 || true
    fi
    exit 1
}

# alive WHILE...: fails unless the program (program_pid) still runs.
alive() {
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while $*"
}

# The size of the buffer the program attached last to one of its windows, as "W H".
last_buffer() {
    program_buffer "$work/program.log"
}

# After the click or key on Exit: the program ends within 20 seconds with status 0, and the
# compositor reported no protocol error in its log.
ends_cleanly() {
    local status=0
    timeout 20 tail --pid="$program_pid" -f /dev/null || fail "Exit did not end the program"
    wait "$program_pid" || status=$?
    program_pid=
    ((status == 0)) || fail "the program ended with status $status"
    no_protocol_error
}

# Fails if the program's log shows a protocol error the compositor reported.
no_protocol_error() {
    if grep -E 'Protocol error|error [0-9]+: ' "$work/program.log" >&2; then
        fail "the compositor reported a protocol error"
    fi
}
