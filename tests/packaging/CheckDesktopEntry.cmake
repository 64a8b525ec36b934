# SPDX-License-Identifier: MIT
# Validates the desktop entry with desktop-file-validate. Errors and warnings fail the check;
# hints (suggestions beyond the standard) do not. Then starts the program on a private X server
# and checks that its window's WM_CLASS class is the entry's StartupWMClass, which is how X11
# task bars and docks put the running window under its launcher.
#   cmake -DDESKTOP=<file.desktop> -DPROGRAM=<quorvane> -DWINDOW_CLASS=<window-class.sh>
#         -P CheckDesktopEntry.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(validator desktop-file-validate desktop-file-utils)
quorvane_run(report ${validator} ${DESKTOP})
if(report MATCHES "(error|warning): ")
    message(FATAL_ERROR "desktop-file-validate ${DESKTOP}:\n${report}")
endif()

file(STRINGS ${DESKTOP} startup_class REGEX "^StartupWMClass=")
string(REGEX REPLACE "^StartupWMClass=" "" startup_class "${startup_class}")
if(startup_class STREQUAL "")
    message(FATAL_ERROR "${DESKTOP} has no StartupWMClass=")
endif()

quorvane_run(property ${WINDOW_CLASS} ${PROGRAM})
if(NOT property MATCHES "WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\"")
    message(FATAL_ERROR "cannot read the window's WM_CLASS from: ${property}")
endif()
set(instance ${CMAKE_MATCH_1})
set(class ${CMAKE_MATCH_2})
if(NOT class STREQUAL startup_class)
    message(FATAL_ERROR "the window's WM_CLASS is \"${instance}\", \"${class}\"; the menu entry "
                        "says StartupWMClass=${startup_class}")
endif()
message(STATUS "the window's WM_CLASS class is ${class}, as StartupWMClass says")
