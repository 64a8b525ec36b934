# SPDX-License-Identifier: MIT
# Compile and link flags of a MinGW build made on Linux, for its Windows packages:
# - line tables and function names (-g1), which the packaging moves out of the shipped binaries
#   into the debug archive, so that a crash report's module and offset can be turned into a
#   function and a line afterwards (README, "Windows, built on Linux");
# - the source and build folders and the prefix of the Windows libraries (scripts/mingw-deps,
#   in the user's cache) mapped to fixed names in that information and in __FILE__, and no link
#   time in the PE header, so that the same sources make the same bytes in any folder, with the
#   libraries' prefix wherever it lies.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"))
    return()
endif()

# GCC tries the last mapping first and matches a folder by the first characters of a path
# alone, so the longest folder goes last: the build folder may lie inside the source folder,
# and the prefix's path may begin with the source folder's (a checkout at ~/q beside a cache at
# ~/qcache). The prefix's name is the one scripts/mingw-deps gives it when it builds the
# libraries.
set(maps)
foreach(map "${QUORVANE_MINGW_PREFIX}=mingw-prefix" "${PROJECT_SOURCE_DIR}=."
        "${PROJECT_BINARY_DIR}=build")
    string(FIND "${map}" "=" end REVERSE)
    string(LENGTH "0000${end}" digits)
    math(EXPR from "${digits} - 5")
    string(SUBSTRING "0000${end}" ${from} 5 key)
    list(APPEND maps "${key}|${map}")
endforeach()
list(SORT maps)
add_compile_options(-g1)
foreach(map IN LISTS maps)
    string(REGEX REPLACE "^[0-9]+\\|" "" map "${map}")
    add_compile_options("-ffile-prefix-map=${map}")
endforeach()
add_link_options(-Wl,--no-insert-timestamp)
