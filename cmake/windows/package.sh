#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the two Windows deliverables from a MinGW build: a portable folder zipped as
# quorvane-<version>-win64.zip and the per-user installer quorvane-<version>-win64-setup.exe.
# The folder holds the two programs, the DLLs they load (found by walking their imports, so only
# what is needed travels), the windows platform plugin and the licence texts.
#   package.sh BUILD_DIR SOURCE_DIR QT_PREFIX RUNTIME_DIR VERSION OBJDUMP MAKENSIS
set -euo pipefail

build=$1 source=$2 qt_prefix=$3 runtime=$4 version=$5 objdump=$6 makensis=$7
name=quorvane-$version-win64
stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage/platforms"

cp "$build/app/quorvane.exe" "$build/cli/quorvane-cli.exe" "$stage/"
# The platform plugin is loaded at run time, so no import names it.
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"

# Every DLL that a file of the folder imports and that is ours to ship (Qt's or MinGW's); the
# rest are Windows' own.
declare -A seen=()
queue=("$stage/quorvane.exe" "$stage/quorvane-cli.exe" "$stage/platforms/qwindows.dll")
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
                queue+=("$stage/$dll")
                break
            fi
        done
    done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# The licence texts: the repository's LICENSES folder when it has one, else the project's
# licence and the texts of the libraries that travel along (Qt: LGPL-3.0, which builds on
# GPL-3.0; libsodium: ISC; the GCC runtime: GPL-3.0 with its runtime exception).
mkdir -p "$stage/LICENSES"
if [[ -d $source/LICENSES ]]; then
    cp -r "$source/LICENSES/." "$stage/LICENSES/"
    [[ -f $source/LICENSE ]] && cp "$source/LICENSE" "$stage/LICENSE.txt"
else
    [[ -f $source/LICENSE ]] && cp "$source/LICENSE" "$stage/LICENSES/Quorvane-MIT.txt"
    cp /usr/share/common-licenses/LGPL-3 "$stage/LICENSES/Qt-LGPL-3.0.txt"
    cp /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.0.txt"
    if [[ -f $qt_prefix/share/licenses/libsodium/LICENSE ]]; then
        cp "$qt_prefix/share/licenses/libsodium/LICENSE" "$stage/LICENSES/libsodium-ISC.txt"
    fi
fi

# The zip: the folder itself, so it unpacks into one folder of its own.
rm -f "$build/$name.zip"
(cd "$build/package" && zip -q -r -X "$build/$name.zip" "$name")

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

"$makensis" -V2 -NOCD \
    -DVERSION="$version" \
    -DOUTFILE="$build/$name-setup.exe" \
    -DINSTALL_LIST="$install_list" \
    -DUNINSTALL_LIST="$uninstall_list" \
    -DICON="$source/resources/icons/quorvane.ico" \
    -DSIZE_KB="$size_kb" \
    "$source/cmake/windows/Quorvane.nsi"
echo "package: $build/$name.zip"
echo "package: $build/$name-setup.exe"
