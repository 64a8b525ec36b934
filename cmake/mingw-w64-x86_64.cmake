# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix thread model, which Qt needs).
# The libraries come from one prefix built by scripts/mingw-deps: pass it as
# -DQUORVANE_MINGW_PREFIX=... or in the environment variable of the same name (scripts/mingw-deps
# itself passes the prefix it is filling when it builds GoogleTest and Qt into it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kMingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kMingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kMingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${kMingwTriple}-windres)
set(CMAKE_AR ${kMingwTriple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${kMingwTriple}-gcc-ranlib-posix CACHE FILEPATH "")

# The prefix is named by whoever made it, never guessed: a folder found in the user's cache
# could be another version set, half built, or not the one the caller means.
# try_compile projects see only what is forwarded here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_MINGW_PREFIX)
if(NOT QUORVANE_MINGW_PREFIX AND NOT "$ENV{QUORVANE_MINGW_PREFIX}" STREQUAL "")
    set(QUORVANE_MINGW_PREFIX "$ENV{QUORVANE_MINGW_PREFIX}")
endif()
if(NOT QUORVANE_MINGW_PREFIX)
    message(FATAL_ERROR "QUORVANE_MINGW_PREFIX is not set. It is the folder of the Windows "
        "libraries that scripts/mingw-deps builds and prints on its last line; pass it as "
        "-DQUORVANE_MINGW_PREFIX=... or in the environment (scripts/build-windows does).")
endif()
if(NOT IS_DIRECTORY "${QUORVANE_MINGW_PREFIX}")
    message(FATAL_ERROR "QUORVANE_MINGW_PREFIX is ${QUORVANE_MINGW_PREFIX}, which is no folder: "
        "run scripts/mingw-deps and pass the prefix it prints on its last line.")
endif()

set(CMAKE_FIND_ROOT_PATH "${QUORVANE_MINGW_PREFIX}" /usr/${kMingwTriple})
list(PREPEND CMAKE_PREFIX_PATH "${QUORVANE_MINGW_PREFIX}")
# pkg-config must see the Windows libsodium only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${QUORVANE_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs run on the build machine; libraries and headers come from the Windows prefix. Host
# Qt tools (moc, rcc, uic) are found through QT_HOST_PATH, not through this search.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Where the build machine's Qt tools are")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# -O2 rather than CMake's -O3 for Release: at -O3 GCC 12 reports a false -Wrestrict inside
# libstdc++'s std::string (GCC bug 105329), which the warnings-as-errors build cannot take.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for Release builds")
