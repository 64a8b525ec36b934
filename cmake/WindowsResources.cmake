# SPDX-License-Identifier: MIT
# The Windows resources of a program of ours: the application icon, a manifest and the version
# record, from one script (app/Quorvane.rc.in) configured for each program. The script is
# configured on every platform so that the tests can compile it with a cross resource compiler;
# a Windows build compiles it into the program.
#   quorvane_windows_resources(TARGET DESCRIPTION MANIFEST)
# sets QUORVANE_RC (the configured script), QUORVANE_RC_MANIFEST and QUORVANE_RC_VERSION_DOTS in
# the caller's scope.
function(quorvane_windows_resources target description manifest)
    set(QUORVANE_RC_ICON ${PROJECT_SOURCE_DIR}/resources/icons/quorvane.ico)
    set(QUORVANE_RC_MANIFEST ${manifest})
    set(QUORVANE_RC_DESCRIPTION "${description}")
    set(QUORVANE_RC_NAME ${target})
    if(PROJECT_VERSION_TWEAK STREQUAL "")
        set(tweak 0)
    else()
        set(tweak ${PROJECT_VERSION_TWEAK})
    endif()
    set(QUORVANE_RC_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${tweak}")
    set(QUORVANE_RC_VERSION_DOTS
        "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${tweak}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/app/Quorvane.rc.in ${rc} @ONLY)
    if(WIN32)
        target_sources(${target} PRIVATE ${rc})
        # The resource compiler does not see the files the script names; rebuild when they
        # change.
        set_source_files_properties(${rc} PROPERTIES
            OBJECT_DEPENDS "${QUORVANE_RC_ICON};${QUORVANE_RC_MANIFEST}")
        if(MSVC)
            # The script carries the manifest; the linker's own would be a second resource 1 24.
            target_link_options(${target} PRIVATE /MANIFEST:NO)
        endif()
    endif()
    set(QUORVANE_RC ${rc} PARENT_SCOPE)
    set(QUORVANE_RC_MANIFEST ${manifest} PARENT_SCOPE)
    set(QUORVANE_RC_VERSION_DOTS ${QUORVANE_RC_VERSION_DOTS} PARENT_SCOPE)
endfunction()
