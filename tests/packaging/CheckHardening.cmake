# SPDX-License-Identifier: MIT
# Checks the built programs with hardening-check (Debian's devscripts): a position-independent
# executable, the stack protector, fortified libc calls, read-only relocations and immediate
# binding.
#   cmake -DBUILD=<build> -DPROGRAMS=<path;...> -DFORTIFY_UNSEEN=<path;...>
#         -P CheckHardening.cmake
#
# Two of its checks are waived, each for a reason the binary cannot change:
# - Control-flow protection (--nocfprotection): the compiler marks our code for Intel CET
#   (-fcf-protection), but the linker keeps the mark only when every object carries it, and
#   Debian 12's C start files (crt1.o, crti.o) do not; dpkg-buildflags on Debian 12 does not
#   offer it either.
# - Fortified functions, for the programs in FORTIFY_UNSEEN (--nofortify): the check looks for
#   calls to the checked variants (__memcpy_chk and the like), which appear only where a buffer
#   size is known when compiling. quorvane-cli's only such calls are the standard library's own
#   copies inside std::string, so there is none to see. For those programs the build's compile
#   commands are checked for -D_FORTIFY_SOURCE=2 instead, for every object of the build.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(hardening_check hardening-check devscripts)

foreach(program IN LISTS PROGRAMS)
    set(waived --nocfprotection)
    if(program IN_LIST FORTIFY_UNSEEN)
        list(APPEND waived --nofortify)
    endif()
    execute_process(COMMAND ${hardening_check} ${waived} ${program}
        RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "hardening-check ${waived} ${program} (${result}):\n${report}")
    else()
        message(STATUS "hardening-check ${waived}:\n${report}")
    endif()
endforeach()

# Every object of the build, the programs' libraries among them, is compiled with fortify.
file(READ ${BUILD}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
    message(FATAL_ERROR "no compile commands in ${BUILD}/compile_commands.json")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON command GET "${commands}" ${i} command)
    if(NOT command MATCHES " -D_FORTIFY_SOURCE=2( |$)")
        string(JSON source GET "${commands}" ${i} file)
        message(SEND_ERROR "${source} is compiled without -D_FORTIFY_SOURCE=2: ${command}")
    endif()
endforeach()
