# SPDX-License-Identifier: MIT
# Sourced, not run, by the scripts that need an X server of their own:
#   start_private_xvfb DIR [WIDTHxHEIGHTxDEPTH]
# starts Xvfb on a display no one else uses (Xvfb picks a free number and writes it to
# descriptor 3 once it accepts clients), exports DISPLAY and sets xvfb_pid for the caller's
# clean-up. Its output goes to DIR/xvfb.log, never to an inherited pipe, which would keep a
# waiting CTest or command substitution open. When it does not start, it prints the log on
# standard error and returns 1.
start_private_xvfb() {
    local dir=$1 screen=${2:-1024x768x24} _
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$dir/display" \
        </dev/null >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [[ -s $dir/display ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [[ ! -s $dir/display ]]; then
        echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY
}

# Fails with a message naming the first of TOOLS missing from PATH, for the script NAME:
#   require_tools NAME TOOL...
require_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$name: $tool is missing (scripts/install-deps installs it)" >&2
            return 1
        fi
    done
}
