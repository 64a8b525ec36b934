// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

// The report file: reports appended one after another, each starting with the separator line,
// the whole file held to a size cap by dropping the oldest whole reports.
namespace CrashReport {

// The line that starts every report (followed by a newline). No other line of a report starts
// with it: every line of report text we write starts with a label or with indentation.
inline constexpr std::string_view kSeparator = "===== Quorvane exception report =====";

// The line that ends every whole report.
inline constexpr std::string_view kEndMarker = "----- end of report -----\n";

// The line that ends a report cut to fit the cap, in place of whatever did not fit. It also
// closes a report that a writer killed in the middle left unfinished.
inline constexpr std::string_view kCutMarker = "----- report cut to fit the file -----\n";

// Appends report (length bytes) to the file at path, creating the folders of folder (0700) and
// the file (0600) when they are missing. When the result would pass cap bytes, the oldest whole
// reports are dropped so the file holds at most cap bytes and begins with a separator line;
// a report larger than cap is cut to fit. A last report that ends with neither marker (its
// writer was killed) gets the cut marker before the new one. Text before the first separator,
// a symbolic link or another kind of file at path is not ours and is replaced; a folder at path
// is left alone.
// An advisory lock on the file serializes the writers of this and of other processes (a fault
// inside an append of the same thread skips it, since that thread holds it already).
//
// Uses only calls that are safe in a signal handler and no memory beyond scratch, which must
// hold at least cap + 1 bytes. Returns false when the report could not be written.
bool AppendReport(const char *folder, const char *path, const char *report, std::size_t length,
                  std::size_t cap, char *scratch, std::size_t scratchSize) noexcept;

} // namespace CrashReport
