# Install rules and the Debian package: the program in bin/, and on Linux and the BSDs its
# desktop entry, hicolor icons and AppStream metadata under share/.
include(GNUInstallDirs)

set(QUORVANE_HOMEPAGE_URL "https://quorvane.org"
    CACHE STRING "The project's web address, shown to users and in the package metadata")

# The reverse-DNS name that ties the desktop entry, the icons and the AppStream file together.
set(QUORVANE_APP_ID org.quorvane.Quorvane)
set(QUORVANE_HICOLOR_SIZES 16 24 32 48 64 128 256)

install(TARGETS quorvane)

if(UNIX AND NOT APPLE)
    set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
    install(FILES ${desktop_dir}/${QUORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    set(QUORVANE_METAINFO ${PROJECT_BINARY_DIR}/${QUORVANE_APP_ID}.metainfo.xml)
    configure_file(${desktop_dir}/${QUORVANE_APP_ID}.metainfo.xml.in ${QUORVANE_METAINFO} @ONLY)
    install(FILES ${QUORVANE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    foreach(size IN LISTS QUORVANE_HICOLOR_SIZES)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvane-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/apps
            RENAME ${QUORVANE_APP_ID}.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/artwork/quorvane.svg
        DESTINATION ${hicolor}/scalable/apps
        RENAME ${QUORVANE_APP_ID}.svg)
endif()

# `cpack` in a build folder makes quorvane_<version>_<arch>.deb on Linux; its Depends line comes
# from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUORVANE_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Password generator with a small dark window")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane makes random passwords of 6 to 60 characters, with or without numbers
and symbols, or in upper case only, and copies them to the clipboard. Every
character is drawn uniformly from the operating system's cryptographic random
source. Nothing is kept between runs and the network is never used.")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quorvane developers <maintainers@quorvane.org>")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The X11 platform plugin comes with libqt6gui6, and a Wayland session runs it through
    # XWayland; this plugin runs it natively but brings Qt Quick along, so it is only suggested.
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-wayland)
endif()

include(CPack)
