#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the time the Windows packages carry, in seconds since 1970, to OUTPUT: SOURCE_DATE_EPOCH
# when it is set, else the last commit's time, else (a source tree without its history) the time
# of the file that names the version. OUTPUT is left untouched when it already holds that time,
# so what depends on it is remade only when the time changes.
#   source-date-epoch.sh SOURCE_DIR OUTPUT
set -euo pipefail
source=$1 output=$2

epoch=${SOURCE_DATE_EPOCH:-}
if [[ -z $epoch ]]; then
    epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
fi
if [[ -z $epoch ]]; then
    epoch=$(stat -c %Y "$source/CMakeLists.txt")
fi
if [[ ! $epoch =~ ^[0-9]+$ ]]; then
    echo "source-date-epoch: SOURCE_DATE_EPOCH is not a number of seconds: $epoch" >&2
    exit 1
fi
if [[ "$(cat "$output" 2>/dev/null || true)" != "$epoch" ]]; then
    echo "$epoch" >"$output"
fi
