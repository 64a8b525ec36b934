# SPDX-License-Identifier: MIT
# In a build for Windows made on Linux, every test program runs under Wine: the wrapper below
# becomes CMake's cross-compiling emulator, which add_test puts in front of each target it runs.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"))
    return()
endif()

find_program(QUORVANE_WINE wine)
find_program(QUORVANE_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
if(NOT QUORVANE_WINE)
    message(WARNING "wine not found: the Windows tests cannot run (scripts/mingw-deps installs it)")
endif()
if(NOT QUORVANE_MINGW_PREFIX)
    message(FATAL_ERROR "QUORVANE_MINGW_PREFIX is not set: run scripts/mingw-deps")
endif()

# Qt's offscreen platform on Windows reads fonts from one folder of font files only (it has no
# system font service to ask); give it the Linux fonts the window falls back to.
find_path(QUORVANE_WINE_FONT_DIR LiberationSans-Regular.ttf
    PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUORVANE_WINE_FONT_DIR)
    message(WARNING "Liberation Sans not found (Debian: fonts-liberation2): offscreen tests have no fonts")
    set(QUORVANE_WINE_FONT_DIR "")
endif()

set(QUORVANE_MINGW_RUNTIME ${QUORVANE_MINGW_PREFIX}/runtime)
set(QUORVANE_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
set(QUORVANE_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/wine-run.sh.in ${QUORVANE_WINE_RUN} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
        WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_WINE_RUN})
