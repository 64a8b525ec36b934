# SPDX-License-Identifier: MIT
# Runs the Windows quorvane-cli under the build's Wine wrapper and checks what it prints: three
# lines of 20 characters from letters and digits, a refused option exits with status 2 and
# prints nothing on standard output, and a closed pipe ends it quietly.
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

# A reader that goes away after the first line: the program ends quietly with the status a shell
# shows for SIGPIPE on Linux, since Windows has no such signal, and says nothing.
find_program(HEAD head REQUIRED)
execute_process(COMMAND ${RUN} ${CLI} --count 1000000 COMMAND ${HEAD} -n 1
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE statuses)
list(GET statuses 0 status)
if(NOT status EQUAL 141 OR NOT err STREQUAL "")
    message(FATAL_ERROR "a closed pipe: status ${status} (want 141), stderr \"${err}\"")
endif()
