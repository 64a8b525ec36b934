# SPDX-License-Identifier: MIT
# The Windows deliverables of a MinGW build made on Linux, in the build folder:
# quorvane-<version>-win64.zip (portable) and quorvane-<version>-win64-setup.exe (per-user
# installer), made by cmake/windows/package.sh with Debian's zip and makensis.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"))
    return()
endif()

find_program(QUORVANE_MAKENSIS makensis)
find_program(QUORVANE_ZIP zip)
if(NOT QUORVANE_MAKENSIS OR NOT QUORVANE_ZIP OR NOT QUORVANE_OBJDUMP)
    message(WARNING "makensis, zip or objdump missing: no Windows packages (scripts/mingw-deps)")
    return()
endif()

set(name quorvane-${PROJECT_VERSION}-win64)
set(QUORVANE_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${name}.zip)
set(QUORVANE_WINDOWS_SETUP ${PROJECT_BINARY_DIR}/${name}-setup.exe)
set(script ${PROJECT_SOURCE_DIR}/cmake/windows/package.sh)
file(GLOB_RECURSE licences CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSES/*
    ${PROJECT_SOURCE_DIR}/LICENSE)
add_custom_command(
    OUTPUT ${QUORVANE_WINDOWS_ZIP} ${QUORVANE_WINDOWS_SETUP}
    COMMAND ${script} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${QUORVANE_MINGW_PREFIX}
        ${QUORVANE_MINGW_RUNTIME} ${PROJECT_VERSION} ${QUORVANE_OBJDUMP} ${QUORVANE_MAKENSIS}
    DEPENDS quorvane quorvane-cli ${script} ${PROJECT_SOURCE_DIR}/cmake/windows/Quorvane.nsi
        ${PROJECT_SOURCE_DIR}/resources/icons/quorvane.ico ${licences}
    COMMENT "Packaging ${name}.zip and ${name}-setup.exe"
    VERBATIM
)
add_custom_target(windows-packages ALL DEPENDS ${QUORVANE_WINDOWS_ZIP} ${QUORVANE_WINDOWS_SETUP})
