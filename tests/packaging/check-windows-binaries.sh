#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the Windows binaries are the same bytes whichever folders they were built in and
# whenever: no binary of the zip, nor its debug file in the debug archive, holds the path of a
# folder of this machine (the checkout, the build folder, the cache that scripts/mingw-deps
# builds Qt and libsodium in), and every time stamp in their PE headers and export tables is
# the packages' time (SOURCE_DATE_EPOCH) or zero. The MinGW runtime DLLs are Debian's own
# binaries, the same bytes on every machine with the same package: their export tables keep
# the time Debian built them.
#   check-windows-binaries.sh ZIP EPOCH_FILE RUNTIME_DIR FOLDER...
#   (the debug archive: ZIP with -debug before .zip)
set -euo pipefail
zip=$1 epoch_file=$2 runtime=$3
shift 3
folders=("$@")
debug_zip=${zip%.zip}-debug.zip
objdump=x86_64-w64-mingw32-objdump

fail() {
    echo "check-windows-binaries: $*" >&2
    exit 1
}
for tool in unzip strings od $objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/mingw-deps installs it)"
done
[[ -f $zip && -f $debug_zip ]] || fail "no $zip or no $debug_zip"
epoch=$(cat "$epoch_file")
[[ $epoch =~ ^[0-9]+$ ]] || fail "no time in $epoch_file"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
unzip -q "$debug_zip" -d "$work/debug"

# A little-endian number of 4 bytes at an offset of a file.
u32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }

failures=0
checked=0
while IFS= read -r -d '' file; do
    rel=${file#"$work/"}
    checked=$((checked + 1))
    text=$(strings -a "$file")
    for folder in "${folders[@]}"; do
        if grep -qF "$folder" <<<"$text"; then
            echo "$rel holds the path $folder: $(grep -F -m 1 "$folder" <<<"$text")" >&2
            failures=$((failures + 1))
        fi
    done
    [[ $file == *.debug ]] && continue
    # The COFF header follows the "PE\0\0" signature at the offset held at 0x3c; its time stamp
    # is its third field.
    header=$(u32 "$file" 60)
    stamp=$(u32 "$file" $((header + 8)))
    if [[ $stamp != 0 && $stamp != "$epoch" ]]; then
        echo "$rel: the PE header's time stamp is $stamp, not $epoch or 0" >&2
        failures=$((failures + 1))
    fi
    [[ -f $runtime/$(basename "$file") ]] && continue
    export_stamp=$($objdump -p "$file" | sed -n 's/^Time\/Date stamp[[:space:]]*//p')
    if [[ -n $export_stamp ]] && (("0x$export_stamp" != 0 && "0x$export_stamp" != epoch)); then
        echo "$rel: the export table's time stamp is $((0x$export_stamp)), not $epoch or 0" >&2
        failures=$((failures + 1))
    fi
done < <(find "$work/zip" "$work/debug" -type f \( -name '*.exe' -o -name '*.dll' -o -name '*.debug' \) -print0)

((checked > 0)) || fail "no binaries in $zip"
((failures == 0)) || fail "$failures findings in $checked files"
echo "check-windows-binaries: $checked files hold no build path and no time but $epoch or 0"
