# SPDX-License-Identifier: MIT
# Install rules and the Debian packages: the programs in bin/, and on Linux and the BSDs the
# window's desktop entry, hicolor icons and AppStream metadata, the manual pages, the copyright
# file and the changelog under share/. Everything belongs to one of two components, which CPack
# makes into two packages: quorvane (the window) and quorvane-cli (the command line, no Qt).
include(GNUInstallDirs)

set(QUORVANE_MAINTAINER "The Quorvane developers <maintainers@quorvane.org>")
set(QUORVANE_DEBIAN_REVISION 1)
set(QUORVANE_DEBIAN_VERSION ${PROJECT_VERSION}-${QUORVANE_DEBIAN_REVISION})

# The reverse-DNS name that ties the desktop entry, the icons and the AppStream file together.
set(QUORVANE_APP_ID org.quorvane.Quorvane)
set(QUORVANE_HICOLOR_SIZES 16 24 32 48 64 128 256)

install(TARGETS quorvane COMPONENT quorvane)

# A stripped install (CPack's) also drops the compiler's version notes in .comment, as Debian's
# own packaging does; strip alone keeps them. quorvane-cli's install rule comes first.
find_program(QUORVANE_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(QUORVANE_OBJCOPY AND NOT WIN32 AND NOT APPLE)
    foreach(program quorvane quorvane-cli)
        install(CODE "
            set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
            if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"\${program}\")
                execute_process(COMMAND \"${QUORVANE_OBJCOPY}\" --remove-section=.comment
                    \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
            endif()" COMPONENT ${program})
    endforeach()
endif()

if(UNIX AND NOT APPLE)
    set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
    install(FILES ${desktop_dir}/${QUORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT quorvane)

    set(QUORVANE_METAINFO ${PROJECT_BINARY_DIR}/${QUORVANE_APP_ID}.metainfo.xml)
    configure_file(${desktop_dir}/${QUORVANE_APP_ID}.metainfo.xml.in ${QUORVANE_METAINFO} @ONLY)
    install(FILES ${QUORVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT quorvane)

    set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    foreach(size IN LISTS QUORVANE_HICOLOR_SIZES)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvane-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/apps
            RENAME ${QUORVANE_APP_ID}.png COMPONENT quorvane)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/artwork/quorvane.svg
        DESTINATION ${hicolor}/scalable/apps
        RENAME ${QUORVANE_APP_ID}.svg COMPONENT quorvane)

    # Manual pages, filled in with the version, and a changelog, compressed as Debian keeps
    # them (gzip -9n: the best compression and no time stamp, so the same build makes the same
    # bytes). Each of CPack's packages carries the machine-readable copyright file and the
    # changelogs in its own doc folder, as Debian policy asks; debhelper writes its own from
    # debian/, so a plain install leaves these out (QUORVANE_INSTALL_DEBIAN_DOCS).
    find_program(QUORVANE_GZIP gzip REQUIRED)
    set(doc_build ${PROJECT_BINARY_DIR}/doc)
    set(QUORVANE_MAN_PAGES)
    set(compressed)
    foreach(page quorvane.1 quorvane-cli.1)
        configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${doc_build}/${page} @ONLY)
        list(APPEND QUORVANE_MAN_PAGES ${doc_build}/${page})
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.Debian.in
        ${doc_build}/changelog.Debian @ONLY)
    foreach(item quorvane.1 quorvane-cli.1 changelog changelog.Debian)
        if(item STREQUAL "changelog")
            set(input ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
        else()
            set(input ${doc_build}/${item})
        endif()
        add_custom_command(OUTPUT ${doc_build}/${item}.gz
            COMMAND ${QUORVANE_GZIP} -9n -c ${input} > ${doc_build}/${item}.gz
            DEPENDS ${input}
            COMMENT "Compressing ${item}"
            VERBATIM)
        list(APPEND compressed ${doc_build}/${item}.gz)
    endforeach()
    add_custom_target(quorvane_docs ALL DEPENDS ${compressed})

    # The copyright file is debian/copyright, the one the distribution's packages carry, with
    # the web address this build was given.
    file(READ ${PROJECT_SOURCE_DIR}/debian/copyright copyright)
    string(REGEX REPLACE "\nSource: [^\n]*" "\nSource: ${QUORVANE_HOMEPAGE_URL}" copyright
        "${copyright}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/debian/copyright)
    file(CONFIGURE OUTPUT ${doc_build}/copyright CONTENT "${copyright}" @ONLY)
    install(FILES ${doc_build}/quorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT quorvane)
    install(FILES ${doc_build}/quorvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT quorvane-cli)
    # With the option off, only CPack's installs take them: cmake/CPackProject.cmake sets
    # QUORVANE_CPACK_INSTALL in its environment.
    if(QUORVANE_INSTALL_DEBIAN_DOCS)
        set(wanted 1)
    else()
        set(wanted "\$ENV{QUORVANE_CPACK_INSTALL}")
    endif()
    foreach(package quorvane quorvane-cli)
        set(doc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}")
        set(overrides_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides")
        # The one lintian tag that does not apply to packages made outside Debian, with why, in
        # the overrides file.
        install(CODE "
            if(NOT \"${wanted}\" STREQUAL \"\")
                file(INSTALL DESTINATION \"${doc_dir}\" TYPE FILE FILES \"${doc_build}/copyright\"
                    \"${doc_build}/changelog.gz\" \"${doc_build}/changelog.Debian.gz\")
                file(INSTALL DESTINATION \"${overrides_dir}\" TYPE FILE RENAME ${package} FILES
                    \"${PROJECT_SOURCE_DIR}/resources/debian/${package}.lintian-overrides\")
            endif()" COMPONENT ${package})
    endforeach()
endif()

# `cpack` in a build folder makes quorvane_<version>_<arch>.deb and
# quorvane-cli_<version>_<arch>.deb on Linux; their Depends lines come from the shared libraries
# the programs link (dpkg-shlibdeps), and the window's adds the font its form is drawn for.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUORVANE_HOMEPAGE_URL})
# The packages' descriptions are those of debian/control: its first line the summary, the
# rest the long description (one space in front of each line, " ." for an empty one).
file(READ ${PROJECT_SOURCE_DIR}/debian/control quorvane_control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/debian/control)
function(quorvane_control_description package summary_var body_var)
    string(FIND "${quorvane_control}" "\nPackage: ${package}\n" at)
    if(at LESS 0)
        message(FATAL_ERROR "debian/control has no package ${package}")
    endif()
    string(SUBSTRING "${quorvane_control}" ${at} -1 paragraph)
    string(FIND "${paragraph}" "\n\n" end)
    if(end GREATER 0)
        string(SUBSTRING "${paragraph}" 0 ${end} paragraph)
    endif()
    if(NOT paragraph MATCHES "\nDescription: ([^\n]*)((\n [^\n]*)*)")
        message(FATAL_ERROR "debian/control has no description of ${package}")
    endif()
    set(summary "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^\n " "" body "${CMAKE_MATCH_2}")
    string(REPLACE "\n .\n" "\n\n" body "${body}")
    string(REPLACE "\n " "\n" body "${body}")
    set(${summary_var} "${summary}" PARENT_SCOPE)
    set(${body_var} "${body}" PARENT_SCOPE)
endfunction()
quorvane_control_description(quorvane quorvane_summary CPACK_PACKAGE_DESCRIPTION)
quorvane_control_description(quorvane-cli cli_summary cli_description)
set(CPACK_STRIP_FILES ON)

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${quorvane_summary}")
else()
    # No CPACK_PACKAGE_DESCRIPTION_SUMMARY here: CPack would put it in front of both packages'
    # descriptions, whose first lines are their own summaries.
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVANE_MAINTAINER}")
    # A Debian revision: the packages are built from the upstream source, so they carry the
    # Debian changelog beside the upstream one.
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORVANE_DEBIAN_REVISION})
    set(CPACK_DEBIAN_PACKAGE_SOURCE quorvane)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

    # One package per component; a server installs the command line without Qt.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL quorvane quorvane-cli)
    set(CPACK_DEBIAN_QUORVANE_PACKAGE_NAME quorvane)
    set(CPACK_DEBIAN_QUORVANE-CLI_PACKAGE_NAME quorvane-cli)
    set(CPACK_DEBIAN_QUORVANE_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_QUORVANE-CLI_FILE_NAME DEB-DEFAULT)
    # The window's captions are laid out for Segoe UI; Liberation Sans has its widths. The
    # window also talks to a Wayland compositor through Qt's platform interface, whose binary
    # interface Qt keeps only within one version: the package goes with the Qt it was built
    # against, as Debian's own packages that use it do.
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
    set(CPACK_DEBIAN_QUORVANE_PACKAGE_DEPENDS
        "fonts-liberation2, qt6-base-abi (= ${Qt6Core_VERSION})")
    # The X11 platform plugin comes with libqt6gui6, and in a Wayland session it runs through
    # XWayland; with qt6-wayland the window is a native Wayland client, as a desktop's other
    # Qt programs are.
    set(CPACK_DEBIAN_QUORVANE_PACKAGE_RECOMMENDS "quorvane-cli, qt6-wayland")
    set(CPACK_DEBIAN_QUORVANE_DESCRIPTION "${quorvane_summary}\n${CPACK_PACKAGE_DESCRIPTION}")
    set(CPACK_DEBIAN_QUORVANE-CLI_DESCRIPTION "${cli_summary}\n${cli_description}")
endif()

# The packages' file times: SOURCE_DATE_EPOCH, by default the last commit's time, so that two
# runs of cpack on the same build give the same bytes.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake)
set(CPACK_QUORVANE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QUORVANE_EPOCH_STAMP ${PROJECT_BINARY_DIR}/cpack-epoch.txt)

include(CPack)

# The Windows zip and installer carry the licences, Qt's LGPL among them since its DLLs go along.
if(WIN32)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/LICENSES DESTINATION . COMPONENT quorvane)
endif()
