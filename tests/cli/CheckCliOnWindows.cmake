# SPDX-License-Identifier: MIT
# Runs the Windows quorvane-cli under the build's Wine wrapper and checks what it prints: three
# lines of 20 characters from letters and digits, and a refused option exits with status 2 and
# prints nothing on standard output.
#   cmake -DRUN=<wine-run> -DCLI=<quorvane-cli.exe> -P CheckCliOnWindows.cmake
execute_process(COMMAND ${RUN} ${CLI} --length 20 --count 3 --numbers
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quorvane-cli exited with ${status}")
endif()
string(REPLACE "\r" "" out "${out}")
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 3)
    message(FATAL_ERROR "expected 3 lines, got ${count}: ${out}")
endif()
foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(NOT length EQUAL 20 OR NOT line MATCHES "^[A-Za-z0-9]+$")
        message(FATAL_ERROR "not 20 letters and digits: \"${line}\"")
    endif()
endforeach()

execute_process(COMMAND ${RUN} ${CLI} --length 5
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR err STREQUAL "")
    message(FATAL_ERROR "--length 5: status ${status}, stdout \"${out}\", stderr \"${err}\"")
endif()
