#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages a second time, from a copy of this checkout in another folder, and compares
# them byte for byte with the ones of the checkout's own build folders: the two .deb files
# (cpack on build/release), the Windows zip, installer and debug archive (build/mingw). Both
# sets take the same SOURCE_DATE_EPOCH (default: the last commit's time). The copy builds only
# what the packages hold: no tests, no benchmarks, and the cached MinGW libraries of the first.
# When a package differs, prints which of its entries do.
#   tests/packaging/check-reproducible.sh   (make test-reproducible, after the release and
#                                            mingw builds)
#   JOBS=N   parallel jobs (default: all cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-$(nproc)}
started=$SECONDS

fail() {
    echo "check-reproducible: $*" >&2
    exit 1
}
for tool in cpack cmake dpkg-deb zipinfo unzip cmp tar git; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
first_release=$root/build/release
first_mingw=$root/build/mingw
[[ -f $first_release/CPackConfig.cmake ]] || fail "no release build in $first_release (make build-release)"
[[ -f $first_mingw/CMakeCache.txt ]] || fail "no Windows build in $first_mingw (make windows)"
prefix=$(sed -n 's/^QUORVANE_MINGW_PREFIX:[A-Z]*=//p' "$first_mingw/CMakeCache.txt")
[[ -d $prefix ]] || fail "the Windows build's library prefix $prefix is gone (make windows)"

# The packages carry SOURCE_DATE_EPOCH, by default the last commit's time. The compilers see the
# variable as the first builds saw it, from the caller's environment: Qt's resource compiler
# writes it into the programs when it is set and a zero time when it is not.
package_epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# shellcheck disable=SC2317 # run through quietly's "$@", which ShellCheck 0.9 does not follow
as_first_built() {
    if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then "$@"; else env -u SOURCE_DATE_EPOCH "$@"; fi
}
# shellcheck disable=SC2317 # run through quietly's "$@"
packaging() { SOURCE_DATE_EPOCH=$package_epoch "$@"; }
# Runs a build step quietly, showing its output only when it fails.
quietly() {
    "$@" >"$work/step.log" 2>&1 || {
        cat "$work/step.log" >&2
        fail "failed: $*"
    }
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-reproducible.XXXXXX")
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
# Another folder, at another depth and under another name than the checkout.
copy=$work/second/copy-of-quorvane
mkdir -p "$copy" "$work/first"

# The first set, from the checkout's build folders. The Windows packages are remade there only
# when the time changed.
quietly packaging cpack --config "$first_release/CPackConfig.cmake" -G DEB -B "$work/first/deb"
quietly packaging cmake --build "$first_mingw" --target windows-packages -j "$jobs"

# The second set, from a copy of what git would commit: tracked files and new files not ignored.
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$copy"
cd "$copy"
quietly as_first_built cmake --preset release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
quietly as_first_built cmake --build --preset release -j "$jobs"
quietly packaging cpack --config build/release/CPackConfig.cmake -G DEB -B "$work/second/deb"
quietly as_first_built cmake --preset mingw -DQUORVANE_MINGW_PREFIX="$prefix" -DQUORVANE_BUILD_TESTS=OFF
quietly as_first_built cmake --build --preset mingw --target quorvane quorvane-cli -j "$jobs"
quietly packaging cmake --build --preset mingw --target windows-packages -j "$jobs"
cd "$root"

# What differs between two unpacked trees: entries on one side only, then entries whose bytes
# differ.
differing_entries() { # first-dir second-dir
    diff <(cd "$1" && find . | LC_ALL=C sort) <(cd "$2" && find . | LC_ALL=C sort) |
        sed -n 's/^[<>] /  only in one: /p' || true
    (cd "$1" && find . -type f | LC_ALL=C sort) | while read -r f; do
        if [[ -f $2/$f ]] && ! cmp -s "$1/$f" "$2/$f"; then
            echo "  content differs: $f"
        fi
    done
}

explain() { # kind first second
    local kind=$1 a=$2 b=$3 ua=$work/unpacked-a ub=$work/unpacked-b
    rm -rf "$ua" "$ub"
    mkdir -p "$ua" "$ub"
    case $kind in
        deb)
            diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | sed -n 's/^[<>]/  listing:/p' || true
            diff <(dpkg-deb -I "$a") <(dpkg-deb -I "$b") | sed -n 's/^[<>]/  control:/p' || true
            dpkg-deb -R "$a" "$ua/x"
            dpkg-deb -R "$b" "$ub/x"
            differing_entries "$ua" "$ub"
            ;;
        zip)
            diff <(zipinfo -l "$a" | tail -n +2) <(zipinfo -l "$b" | tail -n +2) |
                sed -n 's/^[<>]/  listing:/p' || true
            unzip -q "$a" -d "$ua"
            unzip -q "$b" -d "$ub"
            differing_entries "$ua" "$ub"
            ;;
        setup)
            # The installer holds the staged folder of its build, compressed as one block.
            echo "  $(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ; the staged folders:"
            local sa=$first_mingw/package sb=$copy/build/mingw/package
            diff <(cd "$sa" && find . -printf '%P %s %m %T@\n' | LC_ALL=C sort) \
                <(cd "$sb" && find . -printf '%P %s %m %T@\n' | LC_ALL=C sort) |
                sed -n 's/^[<>]/  size, mode, time:/p' || true
            differing_entries "$sa" "$sb"
            ;;
    esac
}

name_of() { sed -n "s/^CMAKE_PROJECT_VERSION:STATIC=//p" "$1/CMakeCache.txt"; }
version=$(name_of "$first_mingw")
win=quorvane-$version-win64
pairs=()
for deb in "$work"/first/deb/*.deb; do
    pairs+=("deb $deb $work/second/deb/$(basename "$deb")")
done
[[ ${#pairs[@]} -eq 2 ]] || fail "cpack made ${#pairs[@]} .deb files, not 2"
pairs+=("zip $first_mingw/$win.zip $copy/build/mingw/$win.zip"
    "setup $first_mingw/$win-setup.exe $copy/build/mingw/$win-setup.exe"
    "zip $first_mingw/$win-debug.zip $copy/build/mingw/$win-debug.zip")

status=0
for pair in "${pairs[@]}"; do
    read -r kind a b <<<"$pair"
    [[ -f $b ]] || fail "the second build made no $(basename "$b")"
    if cmp -s "$a" "$b"; then
        echo "check-reproducible: $(basename "$a"): identical"
    else
        echo "check-reproducible: $(basename "$a") differs between $root and $copy:" >&2
        explain "$kind" "$a" "$b" >&2
        status=1
    fi
done
echo "check-reproducible: SOURCE_DATE_EPOCH=$package_epoch, $((SECONDS - started)) s"
exit $status
