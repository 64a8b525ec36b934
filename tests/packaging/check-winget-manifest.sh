#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the winget manifest written beside the installer: a singleton manifest of schema 1.6.0
# with every field the schema requires (at the top and in its one installer), in the forms the
# schema allows, for this version and this very installer (its SHA-256), as a per-user nullsoft
# installer with its silent switches and the product code of its Apps & features entry.
#   check-winget-manifest.sh MANIFEST SETUP VERSION NSIS_SCRIPT
set -euo pipefail
manifest=$1 setup=$2 version=$3 nsi=$4

fail() {
    echo "check-winget-manifest: $*" >&2
    exit 1
}
[[ -f $manifest ]] || fail "no $manifest"
[[ -f $setup ]] || fail "no $setup"

# The value of a top-level key (a line "Key: value" at the start), or of a key of the one
# installer (indented under "Installers:").
top() { sed -n "s/^$1: *//p" "$manifest"; }
installer() {
    sed -n '/^Installers:/,/^[^ ]/p' "$manifest" | sed -n "s/^ *-\{0,1\} *$1: *//p"
}

for key in PackageIdentifier PackageVersion PackageLocale Publisher PackageName License \
    ShortDescription ManifestType ManifestVersion; do
    [[ -n $(top "$key") ]] || fail "the manifest lacks $key"
done
grep -q '^Installers:' "$manifest" || fail "the manifest lacks Installers"
count=$(sed -n '/^Installers:/,/^[^ ]/p' "$manifest" | grep -c '^ *- ' || true)
((count == 1)) || fail "a singleton manifest has one installer, not $count"
for key in Architecture InstallerUrl InstallerSha256; do
    [[ -n $(installer "$key") ]] || fail "the installer lacks $key"
done

expect() { # what actual wanted
    [[ $2 == "$3" ]] || fail "$1 is \"$2\", not \"$3\""
}
expect ManifestType "$(top ManifestType)" singleton
expect ManifestVersion "$(top ManifestVersion)" 1.6.0
expect PackageVersion "$(top PackageVersion)" "$version"
[[ $(top PackageIdentifier) =~ ^[^.[:space:]]{1,32}(\.[^.[:space:]]{1,32}){1,7}$ ]] ||
    fail "PackageIdentifier is not Publisher.Package"
[[ $(top PackageLocale) =~ ^[a-zA-Z]{2,3}(-[a-zA-Z]{1,8})*$ ]] || fail "PackageLocale is no locale"
expect InstallerType "$(top InstallerType)" nullsoft
expect Scope "$(top Scope)" user
expect Architecture "$(installer Architecture)" x64
silent=$(sed -n '/^InstallerSwitches:/,/^[^ ]/p' "$manifest" | sed -n 's/^ *Silent: *//p')
expect "the silent switch" "$silent" /S
url=$(installer InstallerUrl)
[[ $url =~ ^[Hh][Tt][Tt][Pp][Ss]?://.+$ ]] || fail "InstallerUrl is no web address: $url"
[[ $url == *"$version"* ]] || fail "InstallerUrl does not name version $version: $url"
sha=$(sha256sum "$setup" | cut -d ' ' -f 1)
expect InstallerSha256 "$(installer InstallerSha256)" "${sha^^}"
# The product code is the name of the installer's key under ...\CurrentVersion\Uninstall, which
# the installer script names after the program (its APP).
app=$(sed -n 's/^!define APP "\(.*\)"$/\1/p' "$nsi")
expect ProductCode "$(top ProductCode)" "$app"
echo "check-winget-manifest: $manifest names $setup, version $version"
