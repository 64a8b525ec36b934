# SPDX-License-Identifier: MIT
# The function table a MinGW executable carries for its crash report: one line per function of
# its own code, "RVA NAME" (8 hexadecimal digits, the name demangled), sorted by address, after
# a first line of its own, with a last line holding the end of the code and no name. It lies in
# the section .qvsym, ordinary read-only data, so it stays when the executable is stripped; the
# reporter finds it through the image's section headers (crash/CrashReportSections_win.cpp).
#
# The addresses are the linker's, so the table is made from a first link of the program without
# it: quorvane_function_table(TARGET) adds TARGET_untabled, the same program, reads its symbols
# with nm, and links the table into TARGET as one more object, last. That object has code of no
# kind, so every function keeps its address; after the link the table is made again from TARGET
# itself and compared, and a difference fails the build. Call it once the target is complete:
# the copy takes the sources, libraries and options that the target has then.
#
# Run as a script (cmake -P) it makes the table:
#   -DNM=... -DOBJDUMP=... -DPROGRAM=exe -DTABLE=file [-DCHECK=ON]
# With CHECK the table of PROGRAM must equal the one in TABLE; PROGRAM is removed when not.

if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND ${NM} --demangle --defined-only ${PROGRAM}
        OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -h -p ${PROGRAM}
        OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
    endif()
    if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)")
        message(FATAL_ERROR "no image base in ${PROGRAM}")
    endif()
    set(image_base ${CMAKE_MATCH_1})
    if(NOT headers MATCHES "\n +[0-9]+ \\.text +([0-9a-f]+) +([0-9a-f]+)")
        message(FATAL_ERROR "no .text section in ${PROGRAM}")
    endif()
    set(text_size ${CMAKE_MATCH_1})
    set(text_start ${CMAKE_MATCH_2})

    # An address as an RVA of 8 lowercase hexadecimal digits.
    function(rva_of address out)
        math(EXPR value "0x${address} - 0x${image_base}" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${value}" 2 -1 digits)
        string(LENGTH "${digits}" length)
        math(EXPR pad "8 - ${length}")
        if(pad LESS 0)
            message(FATAL_ERROR "address ${address} is not within 4 GiB of the image base")
        endif()
        string(REPEAT "0" ${pad} zeros)
        set(${out} "${zeros}${digits}" PARENT_SCOPE)
    endfunction()

    # Brackets and semicolons in demangled names would split CMake's lists wrongly: they travel
    # as placeholders.
    string(REPLACE "[" "<QVOPEN>" symbols "${symbols}")
    string(REPLACE "]" "<QVCLOSE>" symbols "${symbols}")
    string(REPLACE ";" "<QVSEMI>" symbols "${symbols}")
    string(REPLACE "\n" ";" symbols "${symbols}")
    set(lines)
    foreach(symbol IN LISTS symbols)
        # Code symbols only, without the assembler's section and local labels (".text", ".l_x").
        if(symbol MATCHES "^([0-9a-f]+) [tT] ([^.].*)$")
            set(name ${CMAKE_MATCH_2})
            rva_of(${CMAKE_MATCH_1} rva)
            list(APPEND lines "${rva} ${name}")
        endif()
    endforeach()
    if(NOT lines)
        message(FATAL_ERROR "${PROGRAM} has no symbols to make its function table from: link it "
            "without -s and strip the copy that is shipped")
    endif()
    list(SORT lines)
    math(EXPR text_end "0x${text_start} + 0x${text_size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${text_end}" 2 -1 text_end)
    rva_of(${text_end} end_rva)

    # One name for each address: the first in order (aliases, such as a constructor's two
    # variants, share one).
    set(table "quorvane function table 1\n")
    set(previous "")
    foreach(line IN LISTS lines)
        string(SUBSTRING "${line}" 0 8 rva)
        if(NOT rva STREQUAL previous)
            string(APPEND table "${line}\n")
            set(previous ${rva})
        endif()
    endforeach()
    string(APPEND table "${end_rva} \n")
    string(REPLACE "<QVOPEN>" "[" table "${table}")
    string(REPLACE "<QVCLOSE>" "]" table "${table}")
    string(REPLACE "<QVSEMI>" ";" table "${table}")

    if(CHECK)
        file(READ ${TABLE} carried)
        if(NOT carried STREQUAL table)
            file(REMOVE ${PROGRAM})
            message(FATAL_ERROR "The functions of ${PROGRAM} moved when its table was linked in: "
                "the table would name the wrong ones. The program is removed.")
        endif()
    else()
        file(WRITE ${TABLE} "${table}")
    endif()
    return()
endif()

set(QUORVANE_FUNCTION_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(quorvane_function_table target)
    if(NOT (MINGW AND CMAKE_NM AND CMAKE_OBJDUMP))
        return()
    endif()
    set(untabled ${target}_untabled)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(absolute_sources)
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source ${source_dir}/${source})
        endif()
        list(APPEND absolute_sources ${source})
    endforeach()
    add_executable(${untabled} ${absolute_sources})
    foreach(property LINK_LIBRARIES LINK_OPTIONS COMPILE_DEFINITIONS COMPILE_OPTIONS
            INCLUDE_DIRECTORIES WIN32_EXECUTABLE)
        get_target_property(value ${target} ${property})
        if(value)
            set_target_properties(${untabled} PROPERTIES ${property} "${value}")
        endif()
    endforeach()

    set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}-functions.txt)
    set(make_table ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DTABLE=${table})
    add_custom_command(OUTPUT ${table}
        COMMAND ${make_table} -DPROGRAM=$<TARGET_FILE:${untabled}>
            -P ${QUORVANE_FUNCTION_TABLE_SCRIPT}
        DEPENDS ${untabled} ${QUORVANE_FUNCTION_TABLE_SCRIPT}
        COMMENT "Function table of ${target}"
        VERBATIM)
    set(section ${PROJECT_SOURCE_DIR}/cmake/FunctionTableSection.cpp)
    target_sources(${target} PRIVATE ${section})
    set_source_files_properties(${section} TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS ${table}
        COMPILE_DEFINITIONS "QUORVANE_FUNCTION_TABLE=\"${table}\"")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${make_table} -DPROGRAM=$<TARGET_FILE:${target}> -DCHECK=ON
            -P ${QUORVANE_FUNCTION_TABLE_SCRIPT}
        VERBATIM)
endfunction()
