# SPDX-License-Identifier: MIT
# The release date's forms, worked out from the one date in CHANGELOG.md: the month names, the
# padding of the day and the day of the week, across month ends, leap days and century years.
include(${MODULE})

set(rows
    "2026-12-24|December 24, 2026|Thu, 24 Dec 2026"
    "2024-02-29|February 29, 2024|Thu, 29 Feb 2024"
    "2000-01-01|January 1, 2000|Sat, 01 Jan 2000"
    "2100-02-28|February 28, 2100|Sun, 28 Feb 2100"
    "2025-03-09|March 9, 2025|Sun, 09 Mar 2025"
    "2030-10-05|October 5, 2030|Sat, 05 Oct 2030")
set(failures "")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 iso)
    list(GET fields 1 mdoc)
    list(GET fields 2 rfc2822)
    quorvane_release_date_forms(${iso})
    if(NOT QUORVANE_RELEASE_DATE_MDOC STREQUAL mdoc OR
       NOT QUORVANE_RELEASE_DATE_RFC2822 STREQUAL rfc2822)
        string(APPEND failures "\n  ${iso}: '${QUORVANE_RELEASE_DATE_MDOC}', "
            "'${QUORVANE_RELEASE_DATE_RFC2822}'; expected '${mdoc}', '${rfc2822}'")
    endif()
endforeach()

# The files that carry the date were filled with the changelog's (configure_file leaves nothing
# where a variable is missing).
quorvane_release_date_forms(${RELEASE_DATE})
foreach(pair "${METAINFO}|date=\"${QUORVANE_RELEASE_DATE}\""
        "${DEBIAN_CHANGELOG}|  ${QUORVANE_RELEASE_DATE_RFC2822} 12:00:00 +0000"
        "${MAN_PAGE}|.Dd ${QUORVANE_RELEASE_DATE_MDOC}\n")
    string(REPLACE "|" ";" fields "${pair}")
    list(GET fields 0 file)
    list(GET fields 1 expected)
    file(READ ${file} text)
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
        string(APPEND failures "\n  ${file} does not hold '${expected}'")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "release date forms:${failures}")
endif()
