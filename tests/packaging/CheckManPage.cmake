# SPDX-License-Identifier: MIT
# Lints a manual page with mandoc and groff, and checks that it and the program's --help name
# the same options: every option in the help is described in the page's OPTIONS section, and
# every option described there is in the help. The options are read from the running program,
# so an option added to the program and not to the page fails here.
#   cmake -DPAGE=<page.1> -DPROGRAM=<program> -P CheckManPage.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(mandoc mandoc mandoc)
quorvane_require_tool(groff groff groff-base)

# Warnings and errors; mandoc's style notes include "referenced manual not found" for pages
# that are not installed yet, so they are left out.
quorvane_run(lint ${mandoc} -Tlint -Wwarning ${PAGE})
execute_process(COMMAND ${groff} -ww -z -mandoc ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE groff_output ERROR_VARIABLE groff_output)
if(NOT result EQUAL 0 OR NOT groff_output STREQUAL "")
    message(SEND_ERROR "groff -ww -z -mandoc ${PAGE} (${result}):\n${groff_output}")
endif()

# The help: each line that starts with spaces and a dash lists options, up to the first gap
# of two spaces, where their description begins ("  -l, --length N     characters ...").
quorvane_run(help ${PROGRAM} --help)
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" help_lines "${help}")
set(help_options)
foreach(line IN LISTS help_lines)
    if(NOT line MATCHES "^ +-")
        continue()
    endif()
    string(STRIP "${line}" line)
    string(REGEX REPLACE "  .*" "" column "${line}")
    string(REGEX MATCHALL "(^|[ ,])--?[A-Za-z][-A-Za-z0-9]*" found "${column}")
    foreach(option IN LISTS found)
        string(REGEX REPLACE "^[ ,]" "" option "${option}")
        list(APPEND help_options ${option})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES help_options)
if(NOT help_options)
    message(FATAL_ERROR "`${PROGRAM} --help` lists no options:\n${help}")
endif()

# The page: the items (.It) of the OPTIONS section and its subsections, where "Fl x" is -x
# and "Fl -long" is --long.
file(STRINGS ${PAGE} page_lines)
set(page_options)
set(in_options FALSE)
foreach(line IN LISTS page_lines)
    if(line MATCHES "^\\.Sh ")
        if(line MATCHES "^\\.Sh OPTIONS$")
            set(in_options TRUE)
        else()
            set(in_options FALSE)
        endif()
    elseif(in_options AND line MATCHES "^\\.It ")
        string(REGEX MATCHALL "Fl [^ ]+" found "${line}")
        foreach(option IN LISTS found)
            string(REGEX REPLACE "^Fl " "-" option "${option}")
            list(APPEND page_options ${option})
        endforeach()
    endif()
endforeach()
list(REMOVE_DUPLICATES page_options)

set(disagree FALSE)
foreach(option IN LISTS help_options)
    if(NOT option IN_LIST page_options)
        set(disagree TRUE)
        message(SEND_ERROR "${PAGE}: the OPTIONS section does not describe ${option}, "
                           "which `${PROGRAM} --help` lists")
    endif()
endforeach()
foreach(option IN LISTS page_options)
    if(NOT option IN_LIST help_options)
        set(disagree TRUE)
        message(SEND_ERROR "${PAGE}: describes ${option}, which `${PROGRAM} --help` does not list")
    endif()
endforeach()
if(NOT disagree)
    message(STATUS "${PAGE}: the page and the help agree on ${help_options}")
endif()
