// SPDX-License-Identifier: MIT
// The report file's native operations on POSIX systems. Everything below the last folder goes
// through that folder's descriptor, opened without following a link, so no name along the way
// can be swapped for a link between a check and a use.
#include "CrashFileIo.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashReport::FileIo {
namespace {

constexpr std::string_view kReplacementSuffix = ".new";

bool MakeFolders(const char *folder)
{
    std::array<char, PATH_MAX> path{};
    const std::size_t length = std::strlen(folder);
    if (length == 0 || length >= path.size()) {
        return false;
    }
    std::memcpy(path.data(), folder, length + 1);
    for (std::size_t i = 1; i <= length; ++i) {
        if (path[i] == '/' || path[i] == '\0') {
            const char kept = path[i];
            path[i] = '\0';
            if (mkdir(path.data(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
            path[i] = kept;
        }
    }
    return true;
}

// Opens folder, creating it and the folders above it when missing. The folders above may be
// links (a home folder often is one); the last one must be a real folder of its own.
THandle OpenFolder(const char *folder)
{
    std::array<char, PATH_MAX> parent{};
    std::size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/') {
        --length;
    }
    if (length == 0 || length >= parent.size()) {
        return -1;
    }
    std::memcpy(parent.data(), folder, length);
    std::size_t slash = length;
    while (slash > 0 && parent[slash - 1] != '/') {
        --slash;
    }
    const char *leaf = parent.data() + slash;
    parent[length] = '\0';
    std::array<char, NAME_MAX + 1> leafName{};
    if (length - slash > NAME_MAX) {
        return -1;
    }
    std::memcpy(leafName.data(), leaf, length - slash);
    if (slash == 0) {
        parent[0] = '.';
        parent[1] = '\0';
    } else {
        parent[slash > 1 ? slash - 1 : 1] = '\0';
    }

    int above = open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (above < 0 && errno == ENOENT && MakeFolders(parent.data())) {
        above = open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (above < 0) {
        return -1;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int opened = openat(above, leafName.data(), flags);
    if (opened < 0 && errno == ENOENT &&
        (mkdirat(above, leafName.data(), 0700) == 0 || errno == EEXIST)) {
        opened = openat(above, leafName.data(), flags);
    }
    close(above);
    return opened;
}

bool IsOurs(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Opens the file at report.name in report.folder, taking the name back from what is not ours.
THandle OpenFile(const TReport &report)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat status = {};
        if (fstatat(report.folder, report.name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !IsOurs(status)) {
            // A link, a second name of a file elsewhere, a pipe or a device in the report's
            // place: unlinking the name leaves what it led to untouched. A folder may hold
            // someone's files, so that report is lost instead.
            if (S_ISDIR(status.st_mode) || !Allowed() ||
                unlinkat(report.folder, report.name, 0) != 0) {
                return -1;
            }
        }
        // O_NOFOLLOW closes the gap between the check above and the open; O_NONBLOCK keeps a
        // pipe slipped in there from blocking.
        const int file =
            openat(report.folder, report.name,
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
        if (file < 0) {
            if (errno == ELOOP) {
                continue;
            }
            return -1;
        }
        if (fstat(file, &status) == 0 && IsOurs(status)) {
            return file;
        }
        close(file);
    }
    return -1;
}

bool SameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

bool OpenReport(const char *folder, const char *path, TReport &report) noexcept
{
    const char *slash = std::strrchr(path, '/');
    report.path = path;
    report.name = slash != nullptr ? slash + 1 : path;
    const std::size_t nameLength = std::strlen(report.name);
    if (nameLength == 0 ||
        nameLength + kReplacementSuffix.size() >= report.replacementName.size()) {
        return false;
    }
    std::memcpy(report.replacementName.data(), report.name, nameLength);
    std::memcpy(report.replacementName.data() + nameLength, kReplacementSuffix.data(),
                kReplacementSuffix.size() + 1);
    report.folder = OpenFolder(folder);
    if (report.folder < 0) {
        return false;
    }
    report.file = OpenFile(report);
    if (report.file < 0) {
        close(report.folder);
        return false;
    }
    return true;
}

bool LockReport(TReport &report) noexcept
{
    // Each round lost means another writer finished a trim; a writer that loses this many is
    // better off losing its report than waiting on.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // flock locks belong to the open file, not to the process, so this also keeps two
        // threads of one process apart.
        while (flock(report.file, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held = {};
        struct stat named = {};
        if (fstat(report.file, &held) != 0 ||
            (fstatat(report.folder, report.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
             SameFile(held, named))) {
            return true;
        }
        // The writer before us put a trimmed file in this one's place while we waited.
        close(report.file);
        report.file = OpenFile(report);
        if (report.file < 0) {
            return false;
        }
    }
    return false;
}

bool FileSize(THandle file, std::uint64_t &size) noexcept
{
    struct stat status = {};
    if (fstat(file, &status) != 0 || status.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length) noexcept
{
    while (length > 0) {
        const ssize_t done = pread(file, data, length, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        data += done;
        length -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length) noexcept
{
    std::size_t left = length;
    if (!Allowed(left)) {
        return false;
    }
    const bool whole = left >= length;
    left = whole ? length : left;
    while (left > 0) {
        const ssize_t done = pwrite(file, data, left, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    if (!whole) {
        errno = ENOSPC;
    }
    return whole;
}

bool Truncate(THandle file, std::uint64_t size) noexcept
{
    return Allowed() && ftruncate(file, static_cast<off_t>(size)) == 0;
}

bool CreateReplacement(TReport &report, THandle &replacement) noexcept
{
    // Left behind by a writer that was killed: only the holder of the lock writes it.
    if (!Allowed() ||
        (unlinkat(report.folder, report.replacementName.data(), 0) != 0 && errno != ENOENT)) {
        return false;
    }
    replacement = openat(report.folder, report.replacementName.data(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    return replacement >= 0;
}

bool CommitReplacement(TReport &report, THandle replacement) noexcept
{
    // The content reaches the disk before the name does, and the name before we go on.
    if (!Allowed() || fsync(replacement) != 0) {
        DiscardReplacement(report, replacement);
        return false;
    }
    if (!Allowed() ||
        renameat(report.folder, report.replacementName.data(), report.folder, report.name) != 0) {
        DiscardReplacement(report, replacement);
        return false;
    }
    // Writers waiting for the old file's lock find it replaced and open this one; the lock on
    // the old file is held until CloseReport, so none of them gets ahead of us.
    if (Allowed()) {
        fsync(report.folder);
    }
    close(replacement);
    return true;
}

void DiscardReplacement(TReport &report, THandle replacement) noexcept
{
    close(replacement);
    unlinkat(report.folder, report.replacementName.data(), 0);
}

void CloseReport(TReport &report) noexcept
{
    close(report.file);
    close(report.folder);
}

} // namespace CrashReport::FileIo
