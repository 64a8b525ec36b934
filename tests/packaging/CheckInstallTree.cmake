# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks what a desktop needs of it: the programs in
# bin/ with their manual pages, a menu entry that starts it and names an installed icon, the
# hicolor icons at the sizes their folders say, the scalable icon, and AppStream metadata that
# agrees with the tree. The files only CPack's packages carry (copyright, changelogs, lintian
# overrides) stay out: a distribution's packaging writes its own, and its dh_missing would
# reject ours.
#   cmake -DBUILD=<build> -DPREFIX=<scratch>/usr -DAPP_ID=<id> -DSIZES=16;24;... -P CheckInstallTree.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(appstreamcli appstreamcli appstream)

file(REMOVE_RECURSE ${PREFIX})
quorvane_run(ignored ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX})

set(desktop ${PREFIX}/share/applications/${APP_ID}.desktop)
set(metainfo ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml)
set(hicolor ${PREFIX}/share/icons/hicolor)
foreach(file ${PREFIX}/bin/quorvane ${PREFIX}/bin/quorvane-cli ${desktop} ${metainfo}
        ${hicolor}/scalable/apps/${APP_ID}.svg
        ${PREFIX}/share/man/man1/quorvane.1.gz ${PREFIX}/share/man/man1/quorvane-cli.1.gz)
    if(NOT EXISTS ${file})
        message(SEND_ERROR "not installed: ${file}")
    endif()
endforeach()
foreach(folder ${PREFIX}/share/doc ${PREFIX}/share/lintian)
    file(GLOB_RECURSE extra ${folder}/*)
    if(extra)
        message(SEND_ERROR "installed without QUORVANE_INSTALL_DEBIAN_DOCS: ${extra}")
    endif()
endforeach()

execute_process(COMMAND test -x ${PREFIX}/bin/quorvane RESULT_VARIABLE not_executable)
if(not_executable)
    message(SEND_ERROR "${PREFIX}/bin/quorvane is not executable")
endif()

foreach(size IN LISTS SIZES)
    set(png ${hicolor}/${size}x${size}/apps/${APP_ID}.png)
    if(NOT EXISTS ${png})
        message(SEND_ERROR "not installed: ${png}")
        continue()
    endif()
    quorvane_png_header(${png} width height colour_type)
    if(NOT width EQUAL size OR NOT height EQUAL size)
        message(SEND_ERROR "${png} is ${width} x ${height}")
    endif()
endforeach()

if(EXISTS ${desktop})
    file(STRINGS ${desktop} exec REGEX "^Exec=")
    file(STRINGS ${desktop} icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
    string(REGEX REPLACE "^Icon=" "" icon "${icon}")
    if(NOT EXISTS ${PREFIX}/bin/${program})
        message(SEND_ERROR "the menu entry starts '${program}', which is not in ${PREFIX}/bin")
    endif()
    if(NOT icon STREQUAL APP_ID)
        message(SEND_ERROR "the menu entry names the icon '${icon}', installed is '${APP_ID}'")
    endif()
endif()

# The tree check reads <root>/usr/share/...; PREFIX is <root>/usr.
get_filename_component(root ${PREFIX} DIRECTORY)
quorvane_run(ignored ${appstreamcli} validate-tree --no-net ${root})
