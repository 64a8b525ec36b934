# SPDX-License-Identifier: MIT
# The Windows deliverables of a MinGW build made on Linux, in the build folder:
# quorvane-<version>-win64.zip (portable), quorvane-<version>-win64-setup.exe (per-user
# installer), both with stripped binaries, and quorvane-<version>-win64-debug.zip (their debug
# information), made by cmake/windows/package.sh with Debian's zip, binutils and makensis.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux"))
    return()
endif()

find_program(QUORVANE_MAKENSIS makensis)
find_program(QUORVANE_ZIP zip)
find_program(QUORVANE_MINGW_OBJCOPY x86_64-w64-mingw32-objcopy)
find_program(QUORVANE_MINGW_STRIP x86_64-w64-mingw32-strip)
if(NOT QUORVANE_MAKENSIS OR NOT QUORVANE_ZIP OR NOT QUORVANE_OBJDUMP OR
   NOT QUORVANE_MINGW_OBJCOPY OR NOT QUORVANE_MINGW_STRIP)
    message(WARNING
        "makensis, zip or MinGW's objdump, objcopy or strip missing: no Windows packages "
        "(scripts/mingw-deps)")
    return()
endif()

# Where a release publishes the installer, named in its winget manifest; @VERSION@ stands for the
# version. A placeholder until releases have an address.
set(QUORVANE_WINDOWS_SETUP_URL
    "https://releases.invalid/quorvane/@VERSION@/quorvane-@VERSION@-win64-setup.exe"
    CACHE STRING "The address of the published Windows installer, for its winget manifest")

set(name quorvane-${PROJECT_VERSION}-win64)
set(QUORVANE_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/${name}.zip)
set(QUORVANE_WINDOWS_SETUP ${PROJECT_BINARY_DIR}/${name}-setup.exe)
set(QUORVANE_WINDOWS_DEBUG_ZIP ${PROJECT_BINARY_DIR}/${name}-debug.zip)
set(QUORVANE_WINGET_MANIFEST ${PROJECT_BINARY_DIR}/Quorvane.Quorvane.yaml)
set(script ${PROJECT_SOURCE_DIR}/cmake/windows/package.sh)
file(GLOB_RECURSE licences CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSES/*
    ${PROJECT_SOURCE_DIR}/LICENSE)

# The packages carry the time SOURCE_DATE_EPOCH, by default the last commit's. A new commit
# that changes no file of the build still changes that time: this stamp is rewritten on every
# build, but only when the time differs, so the packages are remade only then
# (cmake/windows/source-date-epoch.sh).
set(epoch_stamp ${PROJECT_BINARY_DIR}/package-epoch.txt)
set(QUORVANE_WINDOWS_EPOCH_FILE ${epoch_stamp})
add_custom_target(windows-package-epoch
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/windows/source-date-epoch.sh ${PROJECT_SOURCE_DIR}
        ${epoch_stamp}
    BYPRODUCTS ${epoch_stamp}
    VERBATIM
)

# The signing settings package.sh reads from the environment (never the key or its password):
# written at configure time, which scripts/build-windows runs on every build, and rewritten
# only when they change, so that the packages are made again, signed or not, when they do.
set(sign_stamp ${PROJECT_BINARY_DIR}/package-signing.txt)
file(CONFIGURE OUTPUT ${sign_stamp} CONTENT "$ENV{QUORVANE_SIGN_PKCS12}
$ENV{QUORVANE_SIGN_PASSWORD_FILE}
$ENV{QUORVANE_SIGN_TIMESTAMP_URL}
")

add_custom_command(
    OUTPUT ${QUORVANE_WINDOWS_ZIP} ${QUORVANE_WINDOWS_SETUP} ${QUORVANE_WINDOWS_DEBUG_ZIP}
        ${QUORVANE_WINGET_MANIFEST}
    COMMAND ${script} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${QUORVANE_MINGW_PREFIX}
        ${QUORVANE_MINGW_RUNTIME} ${PROJECT_VERSION} ${QUORVANE_OBJDUMP}
        ${QUORVANE_MINGW_OBJCOPY} ${QUORVANE_MINGW_STRIP} ${QUORVANE_MAKENSIS}
        ${QUORVANE_HOMEPAGE_URL} ${epoch_stamp} ${QUORVANE_WINDOWS_SETUP_URL}
    DEPENDS quorvane quorvane-cli ${script} ${PROJECT_SOURCE_DIR}/cmake/windows/Quorvane.nsi
        ${PROJECT_SOURCE_DIR}/cmake/windows/sign.sh
        ${PROJECT_SOURCE_DIR}/cmake/windows/Quorvane.winget.yaml.in
        ${PROJECT_SOURCE_DIR}/cmake/windows/source-date-epoch.sh
        ${PROJECT_SOURCE_DIR}/resources/icons/quorvane.ico ${licences} ${epoch_stamp}
        ${sign_stamp}
    COMMENT "Packaging ${name}.zip, ${name}-setup.exe and ${name}-debug.zip"
    VERBATIM
)
add_custom_target(windows-packages ALL
    DEPENDS ${QUORVANE_WINDOWS_ZIP} ${QUORVANE_WINDOWS_SETUP} ${QUORVANE_WINDOWS_DEBUG_ZIP}
        ${QUORVANE_WINGET_MANIFEST})
add_dependencies(windows-packages windows-package-epoch)
