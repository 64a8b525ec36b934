// SPDX-License-Identifier: MIT
#pragma once

// Readers of the Linux /proc files the report lists: a whole small file, a file line by line,
// a line of /proc/self/maps, and the numbered entries of a folder. They allocate nothing and
// make only calls that are safe in a signal handler.
#include "CrashFileIo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace CrashReport::Proc {

// Reads a whole small file into buffer (at most capacity bytes), without its final newlines.
std::size_t ReadSmallFile(const char *path, char *buffer, std::size_t capacity) noexcept;

// Reads a file line by line through a fixed buffer; a line longer than the buffer is cut.
class TLineReader {
public:
    explicit TLineReader(const char *path) noexcept : file_(open(path, O_RDONLY | O_CLOEXEC)) {}

    // The next line, without its newline; false at the end of the file.
    bool Next(const char *&line, std::size_t &length) noexcept;

private:
    FileIo::TScopedHandle file_;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool skipping_ = false; // the line just returned was cut: the next piece is its rest
};

bool StartsWith(const char *line, std::size_t length, const char *prefix) noexcept;
// The text after the first ':' of a "key : value" line, without leading blanks; empty without
// a colon.
void ValueOf(const char *&line, std::size_t &length) noexcept;
// The digits at text in base 10 or 16 (lower case); text is left at the first other character.
std::uint64_t ParseNumber(const char *&text, const char *end, unsigned base) noexcept;

// One line of /proc/self/maps.
struct TMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool readable = false;
    bool executable = false;
    const char *path = nullptr; // empty for anonymous memory
    std::size_t pathLength = 0;
};

// False when the line does not start with an address range and its permissions.
bool ParseMapping(const char *line, std::size_t length, TMapping &mapping) noexcept;

// Calls visit with every entry of folder whose name is a number (process and thread ids).
template <typename Visit> void ForEachNumberedEntry(const char *folder, Visit visit)
{
    const FileIo::TScopedHandle directory(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.Valid()) {
        return;
    }
    alignas(8) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t size = getdents64(directory.Get(), buffer.data(), buffer.size());
        if (size <= 0) {
            break;
        }
        for (std::size_t offset = 0; offset < static_cast<std::size_t>(size);) {
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, buffer.data() + offset + offsetof(struct dirent64, d_reclen),
                        sizeof(recordLength));
            const char *name = buffer.data() + offset + offsetof(struct dirent64, d_name);
            const char *nameEnd = name + std::strlen(name);
            const char *p = name;
            const std::uint64_t value = ParseNumber(p, nameEnd, 10);
            if (p == nameEnd && p != name) {
                visit(value);
            }
            if (recordLength == 0) {
                break;
            }
            offset += recordLength;
        }
    }
}

} // namespace CrashReport::Proc
