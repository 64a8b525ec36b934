#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quorvane as a distribution does, from debian/: the source package and the binary
# packages with dpkg-buildpackage in a copy of this checkout, over an upstream tarball of the
# same tree. Twice: with the tests (dh_auto_test), and under the nocheck profile and option,
# which must build without the test dependencies and give the same binary packages. Then
# lintian -I -E --pedantic on the .changes (with the .dsc and every .deb it lists) must give no
# tag but initial-upload-closes-no-bugs, and blhc on each build log none.
#   tests/packaging/check-debian-source.sh   (make test-debian-source)
#   JOBS=N   parallel jobs (default: all cores)
#   KEEP=1   keep the scratch folder, with the packages and logs
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-$(nproc)}
started=$SECONDS

fail() {
    echo "check-debian-source: $*" >&2
    exit 1
}
for tool in dpkg-buildpackage dpkg-parsechangelog dh lintian blhc git tar xz cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

# debian/changelog names the upstream version the package is made of: the project's own.
# shellcheck source=../../scripts/debian-source.bash
source "$root/scripts/debian-source.bash"
debian_source_names "$root" || fail "the versions differ"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-debian.XXXXXX")
# Run as root, the fault tests start the programs as nobody, who must reach them.
chmod 755 "$work"
trap '[[ -n ${KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"' EXIT

# Two copies of the tree over one upstream tarball, which the 3.0 (quilt) format builds on.
debian_copy_tree "$root" "$work/tests"
debian_orig_tarball "$root" "$work/tests"
debian_copy_tree "$root" "$work/nocheck"
cp "$work/tests/$orig" "$work/nocheck/$orig"

# Builds in DIR, with the environment given after it; the log is DIR/build.log.
build() {
    local dir=$1
    shift
    (cd "$dir/$name" && env "$@" dpkg-buildpackage -us -uc -j"$jobs") >"$dir/build.log" 2>&1 || {
        tail -n 60 "$dir/build.log" >&2
        fail "dpkg-buildpackage failed in $dir (log: $dir/build.log; KEEP=1 keeps it)"
    }
}
build "$work/tests" DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}"
grep -q -E '^[0-9]+% tests passed' "$work/tests/build.log" || fail "dh_auto_test ran no test"
build "$work/nocheck" DEB_BUILD_PROFILES=nocheck DEB_BUILD_OPTIONS=nocheck

# Under nocheck CMake never looked for the test and benchmark libraries, and the packages are
# the ones the build with tests made (Debian policy: nocheck must not change them).
if grep -E '^(GTest|benchmark)_DIR:' "$work/nocheck/$name"/obj-*/CMakeCache.txt; then
    fail "the nocheck build looked for the test libraries"
fi
debs=("$work"/tests/*.deb)
[[ ${#debs[@]} -eq 4 ]] || fail "expected quorvane, quorvane-cli and their -dbgsym: ${debs[*]}"
for deb in "${debs[@]}"; do
    cmp -s "$deb" "$work/nocheck/${deb##*/}" ||
        fail "${deb##*/} differs between the builds with and without tests"
done

# Lintian with every tag it has; the one that may stay is that the first changelog entry closes
# no intent-to-package bug, since the packages are not uploaded to Debian.
changes=$work/tests/quorvane_${version}_$(dpkg --print-architecture).changes
findings=$(lintian -I -E --pedantic --tag-display-limit 0 "$changes" 2>&1) ||
    fail "lintian failed:"$'\n'"$findings"
tags=$(grep -E '^[A-Z]: ' <<<"$findings" | grep -v ' initial-upload-closes-no-bugs ' || true)
[[ -z $tags ]] || fail "lintian -I -E --pedantic:"$'\n'"$tags"

for log in "$work"/tests/build.log "$work"/nocheck/build.log; do
    if ! findings=$(blhc --all "$log" 2>&1) || [[ -n $findings ]]; then
        fail "blhc on ${log#"$work"/}:"$'\n'"$findings"
    fi
done

echo "check-debian-source: $version built with and without tests (same packages)," \
    "lintian and blhc clean, $((SECONDS - started)) s"
