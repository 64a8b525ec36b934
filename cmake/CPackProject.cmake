# SPDX-License-Identifier: MIT
# Read by cpack before it installs and packages (CPACK_PROJECT_CONFIG_FILE, cmake/Install.cmake).
#
# The files of the .deb carry SOURCE_DATE_EPOCH as their time: the caller's when it is set, else
# the last commit's (the same rule as the Windows packages', cmake/windows/source-date-epoch.sh),
# so that the same build packaged twice, or on another day, gives the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    execute_process(
        COMMAND ${CPACK_QUORVANE_SOURCE_DIR}/cmake/windows/source-date-epoch.sh
            ${CPACK_QUORVANE_SOURCE_DIR} ${CPACK_QUORVANE_EPOCH_STAMP}
        COMMAND_ERROR_IS_FATAL ANY)
    file(STRINGS ${CPACK_QUORVANE_EPOCH_STAMP} epoch LIMIT_COUNT 1)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# A package made by CPack carries its own copyright file, changelogs and lintian overrides
# (cmake/Install.cmake installs them when this is set).
set(ENV{QUORVANE_CPACK_INSTALL} 1)
