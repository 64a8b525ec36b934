#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Windows deliverables from a MinGW build: a portable folder zipped as
# quorvane-<version>-win64.zip, the per-user installer quorvane-<version>-win64-setup.exe and,
# beside them, quorvane-<version>-win64-debug.zip with the debug information of every binary.
# The folder holds the two programs, the DLLs they load (found by walking their imports, so only
# what is needed travels), the windows platform plugin, the licence texts and the notice of where
# each third-party binary comes from. Every binary is stripped; its debug information goes into
# <file>.debug in the debug archive, and the binary names that file in a debug link.
#
# The same sources give the same bytes from any folder: every staged file gets the time
# SOURCE_DATE_EPOCH (default: the last commit's time; source-date-epoch.sh), the zips list their
# entries in sorted order with no extra attributes, and the installer is made from the same
# staged files.
#
# Signing: when QUORVANE_SIGN_PKCS12 names a PKCS#12 file (the certificate and its key), both
# programs, the uninstaller and the installer are signed (cmake/windows/sign.sh, osslsigncode).
# The key's password, if it has one, is read from the file QUORVANE_SIGN_PASSWORD_FILE names;
# QUORVANE_SIGN_TIMESTAMP_URL adds a time-stamp server's counter-signature. Neither the key nor
# its password is ever part of the tree.
#
# Beside the installer goes its winget manifest, Quorvane.Quorvane.yaml, from
# cmake/windows/Quorvane.winget.yaml.in with the version, the installer's SHA-256 and SETUP_URL
# (where the installer is published; @VERSION@ in it stands for the version).
#   package.sh BUILD_DIR SOURCE_DIR QT_PREFIX RUNTIME_DIR VERSION OBJDUMP OBJCOPY STRIP MAKENSIS
#              HOMEPAGE EPOCH_FILE (written by source-date-epoch.sh) SETUP_URL
set -euo pipefail

build=$1 source=$2 qt_prefix=$3 runtime=$4 version=$5 objdump=$6 objcopy=$7 strip=$8
makensis=$9 homepage=${10} epoch_file=${11} setup_url=${12}
name=quorvane-$version-win64
stage=$build/package/$name
debug_stage=$build/package/debug/$name
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$debug_stage/platforms"

fail() {
    echo "package: $*" >&2
    exit 1
}

epoch=$(cat "$epoch_file")
[[ $epoch =~ ^[0-9]+$ ]] || fail "no time in $epoch_file"
# strip and objcopy write it into the PE header instead of the time of the run.
export SOURCE_DATE_EPOCH=$epoch

# Signing (cmake/windows/sign.sh): checked before anything is made.
sign=
if [[ -n ${QUORVANE_SIGN_PKCS12:-} ]]; then
    command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/mingw-deps)"
    [[ -f $QUORVANE_SIGN_PKCS12 ]] || fail "QUORVANE_SIGN_PKCS12: no file $QUORVANE_SIGN_PKCS12"
    [[ -z ${QUORVANE_SIGN_PASSWORD_FILE:-} || -f $QUORVANE_SIGN_PASSWORD_FILE ]] ||
        fail "QUORVANE_SIGN_PASSWORD_FILE: no file $QUORVANE_SIGN_PASSWORD_FILE"
    sign=$source/cmake/windows/sign.sh
    export QUORVANE_SIGN_URL=$homepage
fi

cp "$build/app/quorvane.exe" "$build/cli/quorvane-cli.exe" "$stage/"
# The platform plugin is loaded at run time, so no import names it.
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"

# Every DLL that a file of the folder imports and that is ours to ship (Qt's or MinGW's); the
# rest are Windows' own. Where each came from is kept for the notice of sources.
declare -A seen=() origin=()
queue=("$stage/quorvane.exe" "$stage/quorvane-cli.exe" "$stage/platforms/qwindows.dll")
origin[platforms/qwindows.dll]=$qt_prefix/plugins/platforms/qwindows.dll
while [[ ${#queue[@]} -gt 0 ]]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -z ${seen[$key]:-} ]] || continue
        seen[$key]=1
        for dir in "$qt_prefix/bin" "$runtime"; do
            if [[ -f $dir/$dll ]]; then
                cp "$dir/$dll" "$stage/"
                origin[$dll]=$dir/$dll
                queue+=("$stage/$dll")
                break
            fi
        done
    done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# Stripped binaries: --strip-unneeded takes out the debug sections and the COFF symbol table,
# which nothing reads at run time (DLL exports live in their own table, and the program's own
# table of function addresses is ordinary data). The debug information, symbols included, is
# kept in <file>.debug, which the stripped file names with its CRC (.gnu_debuglink), so gdb and
# addr2line find it when it lies beside the binary.
binaries=$(cd "$stage" && find . -type f \( -name '*.exe' -o -name '*.dll' \) | sed 's|^\./||' |
    LC_ALL=C sort)
for rel in $binaries; do
    file=$stage/$rel
    if "$objdump" -h "$file" | grep -q '[[:space:]]\.debug_'; then
        "$objcopy" --only-keep-debug "$file" "$debug_stage/$rel.debug"
        "$strip" --strip-unneeded "$file"
        (cd "$debug_stage/$(dirname "$rel")" &&
            "$objcopy" --add-gnu-debuglink="$(basename "$rel").debug" "$file")
    else
        "$strip" --strip-unneeded "$file"
    fi
done
# Our own programs are signed; the third-party DLLs keep their bytes.
if [[ -n $sign ]]; then
    "$sign" "$stage/quorvane.exe"
    "$sign" "$stage/quorvane-cli.exe"
fi

# The licence texts: the project's licence and the repository's LICENSES folder (Qt's LGPL-3.0
# and the GPL-3.0 it builds on, libsodium's ISC, the GCC runtime library exception), plus the
# notice that must travel with winpthreads, taken from the Debian package that ships its DLL.
mkdir -p "$stage/LICENSES"
cp -r "$source/LICENSES/." "$stage/LICENSES/"
cp "$source/LICENSE" "$stage/LICENSE.txt"

# The Debian package that installed a file (or the file it is a copy of: scripts/mingw-deps
# copies the runtime DLLs into its prefix), and its source package with version:
# "binary-package binary-version source-package source-version".
debian_origin() {
    local package='' owners path line
    while IFS= read -r line; do
        owners=${line%%: *} path=${line#*: }
        if [[ -f $path ]] && cmp -s "$path" "$1"; then
            package=${owners%%,*}
            break
        fi
    done < <(dpkg-query -S "$(basename "$1")" 2>/dev/null)
    [[ -n $package ]] || return 1
    dpkg-query -W -f='${Package} ${Version} ${source:Package} ${source:Version}' "$package"
}

# The paragraphs of a Debian copyright file (machine-readable format) that cover the files
# matching a pattern, followed by the stand-alone texts of the licences they name.
copyright_of() {
    awk -v pattern="$2" -v exclude="$3" '
        BEGIN { RS = ""; FS = "\n" }
        /^Files:/ {
            files = $0; sub(/\nCopyright:.*/, "", files)
            if (files ~ pattern && files !~ exclude) {
                print $0 "\n"
                for (i = 1; i <= NF; i++)
                    if ($i ~ /^License: / && !(substr($i, 10) in wanted)) {
                        wanted[substr($i, 10)] = 1; order[++count] = substr($i, 10)
                    }
            }
            next
        }
        /^License: / { split($0, lines, "\n"); text[substr(lines[1], 10)] = $0 }
        END { for (i = 1; i <= count; i++) if (order[i] in text) print text[order[i]] "\n" }
    ' "$1"
}

# winpthreads: Debian's mingw-w64 source ships it as libwinpthread-1.dll.
pthread_dll=${origin[libwinpthread-1.dll]:-}
[[ -n $pthread_dll ]] || fail "libwinpthread-1.dll is not among the DLLs the programs load"
pthread_info=$(debian_origin "$pthread_dll") || fail "no Debian package holds $pthread_dll"
read -r pthread_pkg _ <<<"$pthread_info"
copyright=/usr/share/doc/$pthread_pkg/copyright
[[ -f $copyright ]] || fail "no $copyright"
{
    echo "The notice of winpthreads (libwinpthread-1.dll), part of MinGW-w64,"
    echo "from the copyright file of the Debian package $pthread_pkg."
    echo
    copyright_of "$copyright" 'mingw-w64-libraries/winpthreads/' 'tests_pthread'
} >"$stage/LICENSES/winpthreads.txt"
grep -q 'Lockless' "$stage/LICENSES/winpthreads.txt" ||
    fail "the winpthreads notice in $copyright is not where it was expected"

# Where every third-party binary comes from, from the packages this build actually used: the
# runtime DLLs are Debian's own binary packages; Qt and libsodium are built by
# scripts/mingw-deps from the Debian source packages unpacked beside its prefix.
source_of_build() { # source-package-name -> "name version" of the .dsc beside the prefix
    local dsc
    dsc=$(find "$qt_prefix/../src" -maxdepth 1 -name "$1_*.dsc" 2>/dev/null | LC_ALL=C sort |
        tail -n 1)
    [[ -n $dsc ]] || fail "no Debian source package $1 beside $qt_prefix (scripts/mingw-deps)"
    awk '/^Source:/ { s = $2 } /^Version:/ { v = $2 } END { print s, v }' "$dsc"
}
qt_info=$(source_of_build qt6-base) || exit 1
sodium_info=$(source_of_build libsodium) || exit 1
read -r qt_src qt_src_version <<<"$qt_info"
read -r sodium_src sodium_src_version <<<"$sodium_info"
{
    echo "Where the third-party parts of this package come from"
    echo
    echo "Built from Debian's source packages by scripts/mingw-deps in the Quorvane"
    echo "repository (Quorvane $version), with Debian's MinGW-w64 cross compiler:"
    echo
    for rel in $binaries; do
        case $rel in
            Qt6*.dll | platforms/*) echo "  $rel: $qt_src $qt_src_version (Qt 6 base)" ;;
        esac
    done
    echo "  quorvane.exe, quorvane-cli.exe: linked with libsodium, statically, from"
    echo "    $sodium_src $sodium_src_version"
    echo
    echo "Taken as built from Debian's binary packages (scripts/mingw-deps installs them):"
    echo
    # The programs' start-up code and C run-time helpers are linked in from MinGW-w64.
    crt=/usr/x86_64-w64-mingw32/lib/libmingwex.a
    info=$(debian_origin "$crt") || fail "no Debian package holds $crt"
    read -r pkg pkg_version src src_version <<<"$info"
    echo "  quorvane.exe, quorvane-cli.exe: MinGW-w64's start-up and run-time code, linked"
    echo "    in statically: $pkg $pkg_version, from the source package $src $src_version"
    for rel in $binaries; do
        case $rel in
            Qt6*.dll | platforms/* | quorvane.exe | quorvane-cli.exe) continue ;;
        esac
        from=${origin[$rel]:-}
        [[ -n $from ]] || fail "no origin known for $rel"
        info=$(debian_origin "$from") || fail "no Debian package holds $from ($rel)"
        read -r pkg pkg_version src src_version <<<"$info"
        echo "  $rel: $pkg $pkg_version, from the source package $src $src_version"
    done
    echo
    echo "Each source package is available from Debian's archive, for example with"
    echo "\"apt-get source qt6-base=$qt_src_version\" on Debian. scripts/mingw-deps rebuilds"
    echo "Qt and libsodium from them with the options it lists; to use your own build of"
    echo "Qt, replace the Qt DLLs beside quorvane.exe with a build of the same version."
} >"$stage/LICENSES/SOURCES.txt"

# Qt is built with its own copies of zlib, pcre2, freetype, harfbuzz and libpng: their notices
# travel with the DLLs in the copyright file of the Qt source that was built.
qt_copyright=$(find "$qt_prefix/../src" -maxdepth 3 -path "*/$qt_src-*/debian/copyright" 2>/dev/null |
    LC_ALL=C sort | tail -n 1)
[[ -n $qt_copyright ]] || fail "no debian/copyright of $qt_src beside $qt_prefix (scripts/mingw-deps)"
cp "$qt_copyright" "$stage/LICENSES/qt6-base-copyright.txt"

# Times, modes and order that do not depend on the build: cp keeps the build's times, and the
# umask of the building user would reach the zip's attributes.
normalise() {
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod 644 {} +
    find "$1" -exec touch -h -d "@$epoch" {} +
}
normalise "$stage"
normalise "$debug_stage"

# A zip of one folder, so it unpacks into a folder of its own; entries in byte order, times in
# UTC (zip stores local times), no Unix extra fields (-X).
make_zip() { # folder-parent output
    rm -f "$2"
    (cd "$1" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$2")
    touch -d "@$epoch" "$2"
}
make_zip "$build/package" "$build/$name.zip"
make_zip "$build/package/debug" "$build/$name-debug.zip"

# The installer installs exactly the staged files and its uninstaller removes exactly those.
install_list=$build/package/install.nsh
uninstall_list=$build/package/uninstall.nsh
: >"$install_list"
: >"$uninstall_list"
size_kb=$(du -sk "$stage" | cut -f1)
while read -r dir; do
    rel=${dir#"$stage"}
    win=${rel//\//\\}
    echo "SetOutPath \"\$INSTDIR$win\"" >>"$install_list"
    find "$dir" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | while read -r f; do
        echo "File \"$dir/$f\"" >>"$install_list"
        echo "Delete \"\$INSTDIR$win\\$f\"" >>"$uninstall_list"
    done
done < <(find "$stage" -type d | LC_ALL=C sort)
# Folders last, deepest first; RMDir leaves a folder that still holds something of the user's.
find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r | while read -r dir; do
    rel=${dir#"$stage"}
    echo "RMDir \"\$INSTDIR${rel//\//\\}\"" >>"$uninstall_list"
done

sign_define=()
if [[ -n $sign ]]; then sign_define=(-DSIGN="$sign"); fi
"$makensis" -V2 -NOCD "${sign_define[@]}" \
    -DVERSION="$version" \
    -DOUTFILE="$build/$name-setup.exe" \
    -DINSTALL_LIST="$install_list" \
    -DUNINSTALL_LIST="$uninstall_list" \
    -DICON="$source/resources/icons/quorvane.ico" \
    -DSIZE_KB="$size_kb" \
    -DHOMEPAGE="$homepage" \
    "$source/cmake/windows/Quorvane.nsi"
touch -d "@$epoch" "$build/$name-setup.exe"

# The winget manifest, without the template's own header of comments.
setup_sha256=$(sha256sum "$build/$name-setup.exe" | cut -d ' ' -f 1)
sed -e '1,/^PackageIdentifier:/{/^#/d}' -e "s|@VERSION@|$version|g" -e "s|@HOMEPAGE@|$homepage|g" \
    -e "s|@SETUP_URL@|${setup_url//@VERSION@/$version}|g" -e "s|@SETUP_SHA256@|${setup_sha256^^}|g" \
    "$source/cmake/windows/Quorvane.winget.yaml.in" >"$build/Quorvane.Quorvane.yaml"
touch -d "@$epoch" "$build/Quorvane.Quorvane.yaml"
echo "package: $build/$name.zip"
echo "package: $build/$name-setup.exe"
echo "package: $build/$name-debug.zip"
echo "package: $build/Quorvane.Quorvane.yaml"
