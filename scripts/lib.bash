# SPDX-License-Identifier: MIT
# Sourced, not run, by the scripts that install Debian packages:
#   missing_packages PACKAGE...   prints, one a line, those of the packages not installed
#   as_root COMMAND [ARGUMENT...] runs the command as root: directly when we are root, else
#                                 through sudo

missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || echo "$pkg"
    done
}

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}
