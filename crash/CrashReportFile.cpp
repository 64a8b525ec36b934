// SPDX-License-Identifier: MIT
#include "CrashReportFile.h"

#include "CrashPort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace CrashReport {
namespace {

using namespace FileIo;

constexpr std::size_t kSeparatorLength = kSeparator.size();
constexpr std::size_t kCutMarkerLength = kCutMarker.size();
// Enough of the file's end to tell whether its last report is finished.
constexpr std::size_t kTailLength = std::max(kEndMarker.size(), kCutMarkerLength);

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

bool EndsWith(const char *text, std::size_t length, std::string_view end)
{
    return length >= end.size() &&
           std::memcmp(text + length - end.size(), end.data(), end.size()) == 0;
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

// Writes what closes an unfinished last report, closing bytes at offset: a newline when its
// last line was cut, then the cut marker. Nothing when closing is 0.
bool WriteClosing(THandle file, std::uint64_t offset, std::size_t closing)
{
    if (closing == 0) {
        return true;
    }
    const std::size_t newline = closing - kCutMarkerLength;
    return (newline == 0 || WriteAt(file, offset, "\n", 1)) &&
           WriteAt(file, offset + newline, kCutMarker.data(), kCutMarkerLength);
}

// Writes the trimmed file, kept bytes of the old one (closed by closing bytes) and the new
// report, beside the report and puts it in the report's place in one step.
bool ReplaceTrimmed(const TReportPlace &place, const char *kept, std::size_t keptLength,
                    std::size_t closing, const char *report, std::size_t length, std::size_t cap)
{
    TScopedHandle replacement = CreateReplacement(place);
    if (!replacement.Valid()) {
        return false;
    }
    if (!WriteAt(replacement.Get(), 0, kept, keptLength) ||
        !WriteClosing(replacement.Get(), keptLength, closing) ||
        !WriteReport(replacement.Get(), keptLength + closing, report, length, cap)) {
        DiscardReplacement(place, std::move(replacement));
        return false;
    }
    return CommitReplacement(place, std::move(replacement));
}

// The append itself, with the file open and locked.
bool AppendLocked(const TReportPlace &place, const char *report, std::size_t length,
                  std::size_t cap, char *scratch)
{
    RemoveStaleReplacement(place);
    const THandle file = place.file.Get();
    std::uint64_t size = 0;
    if (!FileSize(file, size)) {
        return false;
    }
    const std::size_t written = length <= cap ? length : cap;

    // A writer killed in the middle of its append leaves a report with neither the end line nor
    // the cut marker, often in the middle of a line. It is closed with the cut marker on a line
    // of its own before the next report starts, so that no reader takes it for a whole one.
    std::array<char, kTailLength> tail{};
    const std::size_t tailLength =
        size < tail.size() ? static_cast<std::size_t>(size) : tail.size();
    if (!ReadAt(file, size - tailLength, tail.data(), tailLength)) {
        return false;
    }
    const bool finished = size == 0 || EndsWith(tail.data(), tailLength, kEndMarker) ||
                          EndsWith(tail.data(), tailLength, kCutMarker);
    const std::size_t newline = tailLength > 0 && tail[tailLength - 1] != '\n' ? 1 : 0;
    const std::size_t closing = finished ? 0 : newline + kCutMarkerLength;

    std::array<char, kSeparatorLength + 1> head{};
    const std::size_t headLength =
        size < head.size() ? static_cast<std::size_t>(size) : head.size();
    if (!ReadAt(file, 0, head.data(), headLength)) {
        return false;
    }
    const bool startsWell = size == 0 || StartsWithSeparatorLine(head.data(), headLength);

    if (startsWell && size + closing + written <= cap) {
        if (WriteClosing(file, size, closing) &&
            WriteReport(file, size + closing, report, length, cap)) {
            return true;
        }
        // Stopped short (a full disk): what was written of this report is taken back.
        static_cast<void>(Truncate(file, size));
        return false;
    }

    // Keep the newest whole reports that fit beside the new one: the tail of the file from the
    // first separator that starts a line inside the last `room` bytes.
    const std::size_t room = cap - written >= closing ? cap - written - closing : 0;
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
    return ReplaceTrimmed(place, scratch + keepFrom, kept, kept > 0 ? closing : 0, report, length,
                          cap);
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
    const bool nested = appending;
    bool written = false;
    {
        TReportPlace place = OpenReport(folder, path);
        if (place.Opened()) {
            bool locked = true;
            if (!nested) {
                appending = true;
                locked = LockReport(place);
            }
            written = locked && AppendLocked(place, report, length, cap, scratch);
        }
    }
    appending = nested;
    errno = savedErrno;
    return written;
}

} // namespace CrashReport
