# SPDX-License-Identifier: MIT
# quorvane_hardening: the hardening that Debian's dpkg-buildflags gives its packages (with
# hardening=+all), in one place for every program of ours. It reaches our targets through
# quorvane_warnings, which each of them links.
#
# For ELF platforms only (Linux, the BSDs): the PE and Mach-O linkers know no -z options, and
# MinGW's stack protector and fortified functions need a support library of their own.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

add_library(quorvane_hardening INTERFACE)

if(NOT MSVC AND NOT WIN32 AND NOT APPLE)
    # Position-independent executables, so that address-space randomisation moves the program too.
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)

    target_compile_options(quorvane_hardening INTERFACE
        -fstack-protector-strong # a canary in every function with arrays or address-taken locals
        -Wformat                 # (with the next) a format string that is not a literal
        -Werror=format-security  # and has no arguments is an error: it could be an attack
    )
    # Checked variants of memcpy, sprintf and friends where the buffer size is known. It needs
    # the optimizer and would only warn without it, so Debug builds (and the sanitizer builds,
    # which are Debug) leave it out. Undefined first: some compilers set a level of their own.
    target_compile_options(quorvane_hardening INTERFACE
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

    # Probes of the stack when it grows by more than a page, and control-flow enforcement
    # (Intel CET), where the compiler and the processor family have them.
    check_cxx_compiler_flag(-fstack-clash-protection QUORVANE_HAS_STACK_CLASH_PROTECTION)
    if(QUORVANE_HAS_STACK_CLASH_PROTECTION)
        target_compile_options(quorvane_hardening INTERFACE -fstack-clash-protection)
    endif()
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
        check_cxx_compiler_flag(-fcf-protection QUORVANE_HAS_CF_PROTECTION)
        if(QUORVANE_HAS_CF_PROTECTION)
            target_compile_options(quorvane_hardening INTERFACE -fcf-protection)
        endif()
    endif()

    target_link_options(quorvane_hardening INTERFACE
        LINKER:-z,relro # the relocated data read-only once the loader is done with it
        LINKER:-z,now   # every symbol bound at start-up, so the whole GOT can be read-only
    )
endif()

target_link_libraries(quorvane_warnings INTERFACE quorvane_hardening)
