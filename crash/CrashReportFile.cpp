// SPDX-License-Identifier: MIT
#include "CrashReportFile.h"

#include "CrashFileIo.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace CrashReport {
namespace {

using namespace FileIo;

constexpr std::size_t kSeparatorLength = kSeparator.size();
constexpr std::size_t kCutMarkerLength = kCutMarker.size();

// Set while this thread is inside an append, so that a fault there does not wait for the lock
// the thread holds already. (Thread-local data of the executable itself is safe to read in a
// signal handler.)
thread_local bool appending = false;

bool StartsWithSeparatorLine(const char *text, std::size_t length)
{
    return length > kSeparatorLength &&
           std::memcmp(text, kSeparator.data(), kSeparatorLength) == 0 &&
           text[kSeparatorLength] == '\n';
}

// Writes the new report at offset, cut to fit when it is larger than the whole cap.
bool WriteReport(THandle file, std::uint64_t offset, const char *report, std::size_t length,
                 std::size_t cap)
{
    if (length <= cap) {
        return WriteAt(file, offset, report, length);
    }
    const std::size_t kept = cap - kCutMarkerLength;
    return WriteAt(file, offset, report, kept) &&
           WriteAt(file, offset + kept, kCutMarker.data(), kCutMarkerLength);
}

// Writes the trimmed file, kept bytes of the old one and the new report, beside the report and
// puts it in the report's place in one step.
bool ReplaceTrimmed(TReport &place, const char *kept, std::size_t keptLength, std::size_t gap,
                    const char *report, std::size_t length, std::size_t cap)
{
    THandle replacement{};
    if (!CreateReplacement(place, replacement)) {
        return false;
    }
    if (!WriteAt(replacement, 0, kept, keptLength) ||
        (gap != 0 && !WriteAt(replacement, keptLength, "\n", 1)) ||
        !WriteReport(replacement, keptLength + gap, report, length, cap)) {
        DiscardReplacement(place, replacement);
        return false;
    }
    return CommitReplacement(place, replacement);
}

// The append itself, with the file open and locked.
bool AppendLocked(TReport &place, const char *report, std::size_t length, std::size_t cap,
                  char *scratch)
{
    const THandle file = place.file;
    std::uint64_t size = 0;
    if (!FileSize(file, size)) {
        return false;
    }
    const std::size_t written = length <= cap ? length : cap;

    // A report cut off by a process that died while writing lacks its last newline; the next
    // separator must still start a line of its own.
    char last = '\n';
    if (size > 0 && !ReadAt(file, size - 1, &last, 1)) {
        return false;
    }
    const std::size_t newline = last == '\n' ? 0 : 1;

    std::array<char, kSeparatorLength + 1> head{};
    const std::size_t headLength =
        size < head.size() ? static_cast<std::size_t>(size) : head.size();
    if (!ReadAt(file, 0, head.data(), headLength)) {
        return false;
    }
    const bool startsWell = size == 0 || StartsWithSeparatorLine(head.data(), headLength);

    if (startsWell && size + newline + written <= cap) {
        if ((newline == 0 || WriteAt(file, size, "\n", 1)) &&
            WriteReport(file, size + newline, report, length, cap)) {
            return true;
        }
        // Stopped short (a full disk): what was written of this report is taken back.
        static_cast<void>(Truncate(file, size));
        return false;
    }

    // Keep the newest whole reports that fit beside the new one: the tail of the file from the
    // first separator that starts a line inside the last `room` bytes.
    const std::size_t room = cap - written >= newline ? cap - written - newline : 0;
    const std::uint64_t regionStart = size > room ? size - room : 0;
    // One byte more in front tells whether the region begins at the start of a line.
    const std::uint64_t readStart = regionStart > 0 ? regionStart - 1 : 0;
    const auto readLength = static_cast<std::size_t>(size - readStart);
    if (!ReadAt(file, readStart, scratch, readLength)) {
        return false;
    }
    std::size_t keepFrom = readLength;
    for (auto i = static_cast<std::size_t>(regionStart - readStart); i < readLength; ++i) {
        const bool lineStart = readStart + i == 0 || scratch[i - 1] == '\n';
        if (lineStart && StartsWithSeparatorLine(scratch + i, readLength - i)) {
            keepFrom = i;
            break;
        }
    }
    const std::size_t kept = readLength - keepFrom;
    const std::size_t gap = kept > 0 ? newline : 0;
    return ReplaceTrimmed(place, scratch + keepFrom, kept, gap, report, length, cap);
}

} // namespace

bool AppendReport(const char *folder, const char *path, const char *report, std::size_t length,
                  std::size_t cap, char *scratch, std::size_t scratchSize) noexcept
{
    if (folder == nullptr || path == nullptr || *path == '\0' || cap <= kCutMarkerLength ||
        scratchSize < cap + 1) {
        return false;
    }
    const int savedErrno = errno;
    TReport place;
    bool written = false;
    if (OpenReport(folder, path, place)) {
        const bool nested = appending;
        bool locked = true;
        if (!nested) {
            appending = true;
            locked = LockReport(place);
        }
        written = locked && AppendLocked(place, report, length, cap, scratch);
        CloseReport(place);
        appending = nested;
    }
    errno = savedErrno;
    return written;
}

} // namespace CrashReport
