# Builds the Debian package with CPack and checks its name, its control fields (the Depends line
# comes from the linked shared libraries) and that it carries the program and the desktop files.
#   cmake -DCPACK=<cpack> -DBUILD=<build> -DWORK=<scratch> -DVERSION=<version> -DAPP_ID=<id>
#         -P CheckDebianPackage.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(dpkg dpkg dpkg)
quorvane_require_tool(dpkg_deb dpkg-deb dpkg)
# CPack's Debian generator runs these two to compute the dependencies.
quorvane_require_tool(shlibdeps dpkg-shlibdeps dpkg-dev)
quorvane_require_tool(file_tool file file)

file(REMOVE_RECURSE ${WORK})
quorvane_run(ignored ${CPACK} --config ${BUILD}/CPackConfig.cmake -G DEB -B ${WORK})

quorvane_run(arch ${dpkg} --print-architecture)
string(STRIP "${arch}" arch)
set(deb ${WORK}/quorvane_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
    file(GLOB made ${WORK}/*.deb)
    message(FATAL_ERROR "no ${deb}; CPack made: ${made}")
endif()

quorvane_run(control ${dpkg_deb} --field ${deb})
foreach(pattern
        "\nPackage: quorvane\n" "\nVersion: ${VERSION}\n" "\nArchitecture: ${arch}\n"
        "\nMaintainer: [^\n]+<[^\n]+@[^\n]+>\n" "\nDepends: [^\n]*libqt6widgets6")
    if(NOT "\n${control}" MATCHES "${pattern}")
        message(SEND_ERROR "the package's control fields lack ${pattern}:\n${control}")
    endif()
endforeach()

quorvane_run(contents ${dpkg_deb} --contents ${deb})
foreach(path
        ./usr/bin/quorvane
        ./usr/share/applications/${APP_ID}.desktop
        ./usr/share/metainfo/${APP_ID}.metainfo.xml
        ./usr/share/icons/hicolor/256x256/apps/${APP_ID}.png
        ./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg)
    string(REPLACE "." "\\." pattern "${path}")
    if(NOT contents MATCHES " ${pattern}\n")
        message(SEND_ERROR "the package lacks ${path}:\n${contents}")
    endif()
endforeach()
