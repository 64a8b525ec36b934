# SPDX-License-Identifier: MIT
# Builds the Debian packages with CPack (two components: the window and the command line) twice
# and checks that both runs made the same bytes, their names, their control fields (the Depends
# lines come from the linked shared libraries), what each carries, that the window's metadata
# provides only programs its package carries, and that lintian finds nothing to say about them.
#   cmake -DCPACK=<cpack> -DBUILD=<build> -DWORK=<scratch> -DVERSION=<debian version>
#         -DAPP_ID=<id> -P CheckDebianPackage.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(dpkg dpkg dpkg)
quorvane_require_tool(dpkg_deb dpkg-deb dpkg)
# CPack's Debian generator runs these two to compute the dependencies.
quorvane_require_tool(shlibdeps dpkg-shlibdeps dpkg-dev)
quorvane_require_tool(file_tool file file)
quorvane_require_tool(lintian lintian lintian)

# Packaged twice, more than a second apart, with no SOURCE_DATE_EPOCH from outside (as the
# README's plain `cpack` runs): the same bytes, since the files carry the last commit's time.
file(REMOVE_RECURSE ${WORK})
foreach(run ${WORK} ${WORK}/again)
    if(NOT run STREQUAL WORK)
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
    endif()
    quorvane_run(ignored ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
        ${CPACK} --config ${BUILD}/CPackConfig.cmake -G DEB -B ${run})
endforeach()
file(GLOB made RELATIVE ${WORK} ${WORK}/*.deb)
foreach(deb IN LISTS made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${deb} ${WORK}/again/${deb}
        RESULT_VARIABLE differs)
    if(differs)
        message(SEND_ERROR "${deb}: two runs of cpack on the same build made different bytes")
    endif()
endforeach()

quorvane_run(arch ${dpkg} --print-architecture)
string(STRIP "${arch}" arch)
set(window_deb ${WORK}/quorvane_${VERSION}_${arch}.deb)
set(cli_deb ${WORK}/quorvane-cli_${VERSION}_${arch}.deb)
foreach(deb ${window_deb} ${cli_deb})
    if(NOT EXISTS ${deb})
        file(GLOB made ${WORK}/*.deb)
        message(FATAL_ERROR "no ${deb}; CPack made: ${made}")
    endif()
endforeach()

# Control fields: present (a pattern) or absent (a pattern after "!").
set(window_fields
    "\nPackage: quorvane\n" "\nVersion: ${VERSION}\n" "\nArchitecture: ${arch}\n"
    "\nMaintainer: [^\n]+<[^\n]+@[^\n]+>\n" "\nDepends: [^\n]*libqt6widgets6"
    "\nDepends: [^\n]*fonts-liberation2" "\nDepends: [^\n]*qt6-base-abi \\(= [0-9.]+\\)"
    "\nRecommends: quorvane-cli, qt6-wayland\n"
    "\nDescription: [^\n]+\n [^\n]+")
# The command line is for machines without Qt: nothing of it may pull Qt in.
set(cli_fields
    "\nPackage: quorvane-cli\n" "\nVersion: ${VERSION}\n" "\nSource: quorvane\n"
    "\nDepends: [^\n]*libsodium" "!libqt6" "!fonts-" "\nDescription: [^\n]*command line\n")
foreach(deb_fields "${window_deb}=window_fields" "${cli_deb}=cli_fields")
    string(REPLACE "=" ";" deb_fields "${deb_fields}")
    list(GET deb_fields 0 deb)
    list(GET deb_fields 1 fields)
    quorvane_run(control ${dpkg_deb} --field ${deb})
    foreach(pattern IN LISTS ${fields})
        if(pattern MATCHES "^!(.*)")
            if("\n${control}" MATCHES "${CMAKE_MATCH_1}")
                message(SEND_ERROR "${deb}: the control fields have ${CMAKE_MATCH_1}:\n${control}")
            endif()
        elseif(NOT "\n${control}" MATCHES "${pattern}")
            message(SEND_ERROR "${deb}: the control fields lack ${pattern}:\n${control}")
        endif()
    endforeach()
endforeach()

set(window_paths
    ./usr/bin/quorvane
    ./usr/share/applications/${APP_ID}.desktop
    ./usr/share/metainfo/${APP_ID}.metainfo.xml
    ./usr/share/icons/hicolor/256x256/apps/${APP_ID}.png
    ./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    ./usr/share/man/man1/quorvane.1.gz
    ./usr/share/doc/quorvane/copyright
    ./usr/share/doc/quorvane/changelog.gz
    ./usr/share/doc/quorvane/changelog.Debian.gz
    "!./usr/bin/quorvane-cli")
set(cli_paths
    ./usr/bin/quorvane-cli
    ./usr/share/man/man1/quorvane-cli.1.gz
    ./usr/share/doc/quorvane-cli/copyright
    ./usr/share/doc/quorvane-cli/changelog.gz
    ./usr/share/doc/quorvane-cli/changelog.Debian.gz
    "!./usr/bin/quorvane\n" "!./usr/share/applications/")
foreach(deb_paths "${window_deb}=window_paths" "${cli_deb}=cli_paths")
    string(REPLACE "=" ";" deb_paths "${deb_paths}")
    list(GET deb_paths 0 deb)
    list(GET deb_paths 1 paths)
    quorvane_run(contents ${dpkg_deb} --contents ${deb})
    foreach(path IN LISTS ${paths})
        set(absent FALSE)
        if(path MATCHES "^!(.*)")
            set(absent TRUE)
            set(path "${CMAKE_MATCH_1}")
        endif()
        string(REPLACE "." "\\." pattern "${path}")
        if(NOT pattern MATCHES "\n$")
            string(APPEND pattern "\n")
        endif()
        if(absent AND contents MATCHES " ${pattern}")
            message(SEND_ERROR "${deb} should not carry ${path}")
        elseif(NOT absent AND NOT contents MATCHES " ${pattern}")
            message(SEND_ERROR "${deb} lacks ${path}:\n${contents}")
        endif()
    endforeach()
endforeach()

# The window's AppStream metadata names the programs its package provides: software centres
# offer the package for them, so each one must be in it.
set(window_tree ${WORK}/window-tree)
quorvane_run(ignored ${dpkg_deb} --extract ${window_deb} ${window_tree})
file(READ ${window_tree}/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
string(REGEX MATCHALL "<binary>[^<]*</binary>" provided "${metainfo}")
if(NOT provided)
    message(SEND_ERROR "${window_deb}: its metainfo provides no program")
endif()
foreach(binary IN LISTS provided)
    string(REGEX REPLACE "</?binary>" "" binary "${binary}")
    if(NOT EXISTS ${window_tree}/usr/bin/${binary})
        message(SEND_ERROR "${window_deb}: its metainfo provides ${binary}, which it does not carry")
    endif()
endforeach()

# Lintian with every tag it has, the informational and pedantic ones included. Any tag fails
# the check: a finding is fixed, or, where it cannot apply to a package made outside Debian,
# overridden in resources/debian/<package>.lintian-overrides with the reason. The one override
# today is initial-upload-closes-no-bugs (no intent-to-package bug exists to close).
execute_process(COMMAND ${lintian} -I -E --pedantic --tag-display-limit 0 ${window_deb} ${cli_deb}
    RESULT_VARIABLE result OUTPUT_VARIABLE findings ERROR_VARIABLE lintian_errors)
string(REGEX MATCHALL "(^|\n)[EWIPX]: [^\n]+" tags "${findings}")
if(NOT result EQUAL 0 OR tags)
    message(SEND_ERROR "lintian (${result}):\n${findings}\n${lintian_errors}")
else()
    message(STATUS "lintian -I -E --pedantic: no tags on ${window_deb} and ${cli_deb}")
endif()
