# SPDX-License-Identifier: MIT
# Compiles the configured Windows resource script with the MinGW resource compiler, as a Windows
# build would, and reads the result back: the icon MAINICON with its 16 images, the manifest as
# resource 1 of type 24, and the version record with the project's version and the program's
# file name.
#   cmake -DRC=<build>/app/quorvane.rc -DMANIFEST=<manifest> -DVERSION=1.2.3.4
#         -DPROGRAM=quorvane -DWORK=<dir> -P CheckWindowsResources.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(windres x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64)
# windres runs the C preprocessor; without the MinGW compiler the host's preprocessor serves.
quorvane_require_tool(preprocessor cpp cpp)
quorvane_require_tool(xmllint xmllint libxml2-utils)

# Windows refuses to start a program whose manifest is not well-formed XML.
quorvane_run(ignored ${xmllint} --noout ${MANIFEST})

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
quorvane_run(ignored ${windres} --preprocessor=${preprocessor}
    --input=${RC} --input-format=rc --output=${WORK}/Quorvane.res --output-format=res)
quorvane_run(listing ${windres} --input=${WORK}/Quorvane.res --input-format=res --output-format=rc)

string(REPLACE "." ", " version_commas "${VERSION}")
set(expected
    "\"MAINICON\" 14 /\\* RT_GROUP_ICON \\*/"
    "/\\* Has 16 elements\\. +\\*/"
    # The first image is 16 x 16 and the last 256 x 256, stored as 0.
    "\"\\\\020\\\\020\\\\000\\\\000\", 1, 32, [0-9a-fx]+L, 1,"
    "\"\\\\000\\\\000\\\\000\\\\000\", 1, 32, [0-9a-fx]+L, 16\t"
    "\n1 24 /\\* RT_MANIFEST \\*/"
    "requestedExecutionLevel level=\"\"asInvoker\"\""
    "\n1 VERSIONINFO\n"
    " FILEVERSION ${version_commas}\n"
    " PRODUCTVERSION ${version_commas}\n"
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"ProductVersion\", \"${VERSION}\""
    "VALUE \"OriginalFilename\", \"${PROGRAM}\\.exe\""
)
foreach(pattern IN LISTS expected)
    if(NOT listing MATCHES "${pattern}")
        message(SEND_ERROR "the compiled resources lack ${pattern}")
    endif()
endforeach()
