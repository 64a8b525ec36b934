# Validates the desktop entry with desktop-file-validate. Errors and warnings fail the check;
# hints (suggestions beyond the standard) do not.
#   cmake -DDESKTOP=<file.desktop> -P CheckDesktopEntry.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(validator desktop-file-validate desktop-file-utils)
quorvane_run(report ${validator} ${DESKTOP})
if(report MATCHES "(error|warning): ")
    message(FATAL_ERROR "desktop-file-validate ${DESKTOP}:\n${report}")
endif()
