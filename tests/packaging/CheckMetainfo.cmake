# SPDX-License-Identifier: MIT
# Validates the AppStream metadata without network access (the screenshot's address is not
# fetched).
#   cmake -DMETAINFO=<file.metainfo.xml> -P CheckMetainfo.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)

quorvane_require_tool(appstreamcli appstreamcli appstream)
quorvane_run(ignored ${appstreamcli} validate --no-net ${METAINFO})
