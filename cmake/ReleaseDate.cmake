# SPDX-License-Identifier: MIT
# The date of this version's release, written once: in its heading in CHANGELOG.md
# ("## [1.0.0] - 2026-12-24"). The files that carry it take it from here, each in its own form:
#   QUORVANE_RELEASE_DATE          2026-12-24         the AppStream release
#   QUORVANE_RELEASE_DATE_MDOC     December 24, 2026  the manual pages' .Dd
#   QUORVANE_RELEASE_DATE_RFC2822  Thu, 24 Dec 2026   the Debian changelog's trailer

# Sets, in the caller's scope, the three forms above of an ISO date (YYYY-MM-DD).
function(quorvane_release_date_forms iso)
    if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "not a date as YYYY-MM-DD: ${iso}")
    endif()
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "1${CMAKE_MATCH_2} - 100") # without the leading zero, which math reads as octal
    math(EXPR day "1${CMAKE_MATCH_3} - 100")

    set(month_names January February March April May June July August September October
        November December)
    math(EXPR month_index "${month} - 1")
    list(GET month_names ${month_index} month_name)
    string(SUBSTRING ${month_name} 0 3 month_short)

    # The day of the week by Zeller's congruence, January and February counted as months 13 and
    # 14 of the year before; 0 is Saturday.
    set(y ${year})
    set(m ${month})
    if(month LESS 3)
        math(EXPR y "${year} - 1")
        math(EXPR m "${month} + 12")
    endif()
    math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
    set(weekday_names Sat Sun Mon Tue Wed Thu Fri)
    list(GET weekday_names ${weekday} weekday_name)
    set(day_padded ${day})
    if(day LESS 10)
        set(day_padded "0${day}")
    endif()

    set(QUORVANE_RELEASE_DATE "${iso}" PARENT_SCOPE)
    set(QUORVANE_RELEASE_DATE_MDOC "${month_name} ${day}, ${year}" PARENT_SCOPE)
    set(QUORVANE_RELEASE_DATE_RFC2822 "${weekday_name}, ${day_padded} ${month_short} ${year}"
        PARENT_SCOPE)
endfunction()

# In a project (not when a test script includes this file for the function): the date of the
# project version.
if(DEFINED PROJECT_VERSION)
    set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
    string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
    file(STRINGS ${changelog} heading
        REGEX "^## \\[${version_pattern}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    if(NOT heading MATCHES "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
        message(FATAL_ERROR "CHANGELOG.md has no heading \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" "
            "for the project version: write the release's date there")
    endif()
    quorvane_release_date_forms(${CMAKE_MATCH_0})
endif()
