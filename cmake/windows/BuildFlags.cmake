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

# GCC tries the last mapping first: the build folder may lie inside the source folder. The
# prefix's name is the one scripts/mingw-deps gives it when it builds the libraries.
add_compile_options(-g1 "-ffile-prefix-map=${QUORVANE_MINGW_PREFIX}=mingw-prefix"
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
add_link_options(-Wl,--no-insert-timestamp)
