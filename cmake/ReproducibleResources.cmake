# SPDX-License-Identifier: MIT
# Qt's resource compiler writes each file's modification time into the program, and a fresh
# checkout gives every file the time of the checkout, so two builds of the same sources in two
# folders would differ. Nothing reads those times. rcc takes QT_RCC_SOURCE_DATE_OVERRIDE (or
# SOURCE_DATE_EPOCH, which wins when set) instead of the file's time when it is not 0; every
# custom command, rcc's among them, runs with the override at the smallest time it takes.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=1")
