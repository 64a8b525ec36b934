# SPDX-License-Identifier: MIT
# Sourced, not run, by the scripts that build the Debian source package of a checkout:
#   debian_source_names ROOT     sets version (debian/changelog's), upstream, name
#                                (quorvane-UPSTREAM) and orig (the upstream tarball's name);
#                                returns 1, with a line on standard error, when the changelog's
#                                upstream version is not the project's
#   debian_copy_tree ROOT DIR    copies what git would commit (tracked files and new files not
#                                ignored) into DIR/$name
#   debian_orig_tarball ROOT DIR makes DIR/$orig from DIR/$name: the tree without debian/, with
#                                the last commit's time (or SOURCE_DATE_EPOCH) and no owner, so
#                                that the same tree gives the same bytes

debian_source_names() {
    local root=$1 project
    version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
    upstream=${version%-*}
    project=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    name=quorvane-$upstream
    orig=quorvane_$upstream.orig.tar.xz
    if [[ $upstream != "$project" ]]; then
        echo "debian/changelog is at version $upstream, CMakeLists.txt at $project" >&2
        return 1
    fi
}

debian_copy_tree() {
    local root=$1 dir=$2
    mkdir -p "$dir/$name"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
        (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
        tar -xf - -C "$dir/$name"
}

debian_orig_tarball() {
    local root=$1 dir=$2 epoch
    epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
    tar -C "$dir" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
        --exclude="$name/debian" -cf - "$name" | xz -T1 >"$dir/$orig"
}
