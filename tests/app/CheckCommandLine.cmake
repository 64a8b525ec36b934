# SPDX-License-Identifier: MIT
# The window program's command line, run with no display at all: --help and --version print
# their text and exit 0, a bad option prints one line and exits 2 with nothing on standard
# output, and Qt's own options are taken (with -platform offscreen the window starts and runs
# until it is stopped).
#   cmake -DPROGRAM=<quorvane> -DVERSION=<version> -P CheckCommandLine.cmake
cmake_minimum_required(VERSION 3.25)

unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})

# arguments | status | pattern standard output must match | pattern standard error must match
set(cases
    "--help|0|^Usage: quorvane \\[OPTION\\]\\.\\.\\.\n.*  -platform NAME|^$"
    "-h|0|^Usage: quorvane|^$"
    "--version|0|^quorvane ${VERSION}\n$|^$"
    "-platform,offscreen,--version|0|^quorvane ${VERSION}\n$|^$"
    "--bogus|2|^$|^quorvane: unknown option '--bogus' \\(see --help\\)\n$"
    "-x|2|^$|^quorvane: unknown option '-x'[^\n]*\n$"
    "extra|2|^$|^quorvane: unexpected argument 'extra'[^\n]*\n$"
    "-platform|2|^$|^quorvane: option '-platform' needs a value[^\n]*\n$"
    "-reverse=1|2|^$|^quorvane: unknown option '-reverse=1'[^\n]*\n$"
    "--version=1|2|^$|^quorvane: unknown option '--version=1'[^\n]*\n$")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 arguments)
    list(GET fields 1 want_status)
    list(GET fields 2 want_out)
    list(GET fields 3 want_err)
    string(REPLACE "," ";" arguments "${arguments}")
    execute_process(COMMAND ${PROGRAM} ${arguments}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
    if(NOT status STREQUAL want_status OR NOT out MATCHES "${want_out}" OR
       NOT err MATCHES "${want_err}")
        message(SEND_ERROR "quorvane ${arguments}: status ${status} (want ${want_status})\n"
                           "standard output:\n${out}\nstandard error:\n${err}")
    endif()
endforeach()

# An argument in a message is quoted as quorvane-cli quotes it: a C1 control (here CSI, which a
# terminal obeys as UTF-8 bytes) is escaped rather than passed through.
string(ASCII 45 45 194 155 51 49 109 csi_argument) # "--", U+009B, "31m"
execute_process(COMMAND ${PROGRAM} ${csi_argument}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(want_err "quorvane: unknown option '--\\xc2\\x9b31m' (see --help)\n")
if(NOT status STREQUAL "2" OR NOT err STREQUAL want_err)
    message(SEND_ERROR "quorvane with a C1 control: status ${status}, standard error:\n${err}")
endif()

# Qt's options reach Qt: the window starts on the offscreen platform, in another style, and is
# still running when it is stopped.
execute_process(COMMAND ${PROGRAM} --platform offscreen -style=fusion
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 5)
if(NOT status MATCHES "timeout")
    message(SEND_ERROR "quorvane --platform offscreen -style=fusion ended (${status}) instead of "
                       "running:\n${out}${err}")
endif()
