// SPDX-License-Identifier: MIT
// The report file's native operations on POSIX systems.
#include "CrashFileIo.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashReport::FileIo {
namespace {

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

} // namespace

bool OpenReport(const char *folder, const char *path, THandle &file) noexcept
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat status = {};
        if (lstat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
            // A link, a pipe or a device in the report's place is not ours: take the name back
            // (unlinking a link leaves what it points to untouched). A folder may hold someone's
            // files, so that report is lost instead.
            if (S_ISDIR(status.st_mode) || unlink(path) != 0) {
                return false;
            }
        }
        // O_NOFOLLOW closes the gap between the check above and the open; O_NONBLOCK keeps a
        // pipe slipped in there from blocking.
        file =
            open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
        if (file < 0) {
            if (errno == ENOENT && attempt == 0 && MakeFolders(folder)) {
                continue;
            }
            if (errno == ELOOP) {
                continue;
            }
            return false;
        }
        if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
            return true;
        }
        close(file);
    }
    return false;
}

void LockReport(THandle file) noexcept
{
    // flock locks belong to the open file, not to the process, so this also keeps two threads
    // of one process apart.
    while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
    }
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
    while (length > 0) {
        const ssize_t done = pwrite(file, data, length, static_cast<off_t>(offset));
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

bool Truncate(THandle file, std::uint64_t size) noexcept
{
    return ftruncate(file, static_cast<off_t>(size)) == 0;
}

void CloseReport(THandle file) noexcept
{
    close(file);
}

} // namespace CrashReport::FileIo
