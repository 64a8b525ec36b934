// SPDX-License-Identifier: MIT
#include "ProcFiles.h"

namespace CrashReport::Proc {

std::size_t ReadSmallFile(const char *path, char *buffer, std::size_t capacity) noexcept
{
    const FileIo::TScopedHandle file(open(path, O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        return 0;
    }
    std::size_t size = FileIo::ReadUntil(file.Get(), buffer, capacity);
    while (size > 0 && buffer[size - 1] == '\n') {
        --size;
    }
    return size;
}

bool TLineReader::Next(const char *&line, std::size_t &length) noexcept
{
    for (;;) {
        char *newline =
            static_cast<char *>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
        // A line is ready at a newline; when a line fills the whole buffer, its first part is
        // given as the line; and at the end of the file, what is left is the last line, which
        // had no newline.
        const bool full = begin_ == 0 && end_ == buffer_.size();
        if (newline != nullptr || full || (ended_ && end_ > begin_)) {
            const std::size_t stop =
                newline != nullptr ? static_cast<std::size_t>(newline - buffer_.data()) : end_;
            // A piece that follows a cut one is the rest of that line, and is dropped. Without a
            // newline and before the end of the file, this piece is itself cut.
            const bool rest = skipping_;
            skipping_ = newline == nullptr && !ended_;
            line = buffer_.data() + begin_;
            length = stop - begin_;
            // Past the newline; a cut piece has none to step over.
            begin_ = newline != nullptr ? stop + 1 : stop;
            if (!rest) {
                return true;
            }
            continue;
        }
        if (ended_ || !file_.Valid()) {
            return false;
        }
        // The unfinished line moves to the front, so the next read can complete it.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        const std::size_t done =
            FileIo::ReadUntil(file_.Get(), buffer_.data() + end_, buffer_.size() - end_, '\n');
        // A read error ends the file like its end does: a report takes what it could read.
        ended_ = done == 0;
        end_ += done;
    }
}

bool StartsWith(const char *line, std::size_t length, const char *prefix) noexcept
{
    const std::size_t prefixLength = std::strlen(prefix);
    return length >= prefixLength && std::memcmp(line, prefix, prefixLength) == 0;
}

void ValueOf(const char *&line, std::size_t &length) noexcept
{
    const void *colon = std::memchr(line, ':', length);
    if (colon == nullptr) {
        length = 0;
        return;
    }
    const std::size_t skip = static_cast<std::size_t>(static_cast<const char *>(colon) - line) + 1;
    line += skip;
    length -= skip;
    while (length > 0 && (*line == ' ' || *line == '\t')) {
        ++line;
        --length;
    }
}

std::uint64_t ParseNumber(const char *&text, const char *end, unsigned base) noexcept
{
    std::uint64_t value = 0;
    for (; text < end; ++text) {
        const char c = *text;
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            break;
        }
        value = value * base + digit;
    }
    return value;
}

bool ParseMapping(const char *line, std::size_t length, TMapping &mapping) noexcept
{
    const char *p = line;
    const char *end = line + length;
    mapping.start = static_cast<std::uintptr_t>(ParseNumber(p, end, 16));
    if (p >= end || *p != '-') {
        return false;
    }
    ++p;
    mapping.end = static_cast<std::uintptr_t>(ParseNumber(p, end, 16));
    if (end - p < 5) {
        return false;
    }
    mapping.readable = p[1] == 'r';
    mapping.executable = p[3] == 'x';
    // Skip the permissions, offset, device and inode fields to the path.
    for (int field = 0; field < 5; ++field) {
        while (p < end && *p != ' ') {
            ++p;
        }
        while (p < end && *p == ' ') {
            ++p;
        }
    }
    mapping.path = p;
    mapping.pathLength = static_cast<std::size_t>(end - p);
    return true;
}

} // namespace CrashReport::Proc
