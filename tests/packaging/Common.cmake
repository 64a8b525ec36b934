# SPDX-License-Identifier: MIT
# Helpers shared by the packaging checks, which run as `cmake -P` scripts.

# Finds a tool the check needs; a missing tool fails the check and names the Debian package.
function(quorvane_require_tool var name package)
    find_program(${var} ${name})
    if(NOT ${var})
        message(FATAL_ERROR "${name} is missing: install the Debian package ${package} "
                            "(scripts/install-deps installs it)")
    endif()
    set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# Runs a command and fails the check, with its output, when the command fails.
function(quorvane_run out_var)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "`${command}` failed (${result}):\n${output}")
    endif()
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# Little-endian unsigned integer of `size` bytes at byte `offset` of a hex dump (file(READ HEX)).
function(quorvane_hex_uint out_var hex offset size)
    set(value 0)
    math(EXPR last "${size} - 1")
    foreach(i RANGE ${last} 0 -1)
        math(EXPR at "(${offset} + ${i}) * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        math(EXPR value "${value} * 256 + 0x${byte}")
    endforeach()
    set(${out_var} ${value} PARENT_SCOPE)
endfunction()

# Big-endian 32-bit integer, as PNG stores them.
function(quorvane_hex_uint_be out_var hex offset)
    math(EXPR at "${offset} * 2")
    string(SUBSTRING "${hex}" ${at} 8 word)
    math(EXPR value "0x${word}")
    set(${out_var} ${value} PARENT_SCOPE)
endfunction()

# Width, height and colour type of a PNG file; fails the check when it is no PNG.
function(quorvane_png_header file width_var height_var type_var)
    file(READ "${file}" hex LIMIT 32 HEX)
    string(SUBSTRING "${hex}" 0 16 magic)
    string(SUBSTRING "${hex}" 24 8 chunk)
    if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
        message(FATAL_ERROR "${file} is not a PNG file")
    endif()
    quorvane_hex_uint_be(width "${hex}" 16)
    quorvane_hex_uint_be(height "${hex}" 20)
    string(SUBSTRING "${hex}" 50 2 type)
    set(${width_var} ${width} PARENT_SCOPE)
    set(${height_var} ${height} PARENT_SCOPE)
    set(${type_var} ${type} PARENT_SCOPE)
endfunction()
