// SPDX-License-Identifier: MIT
// The report file's native operations on POSIX systems. Everything below the last folder goes
// through that folder's descriptor, opened without following a link, so no name along the way
// can be swapped for a link between a check and a use.
#include "CrashPort.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashReport::FileIo {
namespace {

constexpr std::string_view kReplacementSuffix = ".new";
// The name a foreign object at the report's name is moved to before it is removed.
constexpr std::string_view kAsideSuffix = ".aside";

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
TScopedHandle OpenFolder(const char *folder)
{
    std::array<char, PATH_MAX> parent{};
    std::size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/') {
        --length;
    }
    if (length == 0 || length >= parent.size()) {
        return {};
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
        return {};
    }
    std::memcpy(leafName.data(), leaf, length - slash);
    if (slash == 0) {
        parent[0] = '.';
        parent[1] = '\0';
    } else {
        parent[slash > 1 ? slash - 1 : 1] = '\0';
    }

    TScopedHandle above(open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.Valid() && errno == ENOENT && MakeFolders(parent.data())) {
        above.Reset(open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!above.Valid()) {
        return {};
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    TScopedHandle opened(openat(above.Get(), leafName.data(), flags));
    if (!opened.Valid() && errno == ENOENT &&
        (mkdirat(above.Get(), leafName.data(), 0700) == 0 || errno == EEXIST)) {
        opened.Reset(openat(above.Get(), leafName.data(), flags));
    }
    return opened;
}

bool SameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Each round lost to another writer means that writer finished a trim or took the name back;
// a writer that loses this many is better off losing its report than waiting on.
constexpr int kRounds = 1000;

// Set while this thread holds the lock on its report's folder, so that a fault inside does not
// wait for it.
thread_local bool holdingNames = false;

// The lock on the report's folder, held while a writer changes what the report's name leads
// to: taking the name back from what is not ours, making the file, putting a trimmed file in
// its place. With it no writer changes the name between another one's look at it and that
// one's change. A fault inside, on the same thread, goes on without it; a file system without
// locks goes on without it too.
class TNamesLock {
public:
    explicit TNamesLock(THandle folder) noexcept
    {
        if (holdingNames) {
            return;
        }
        int done = flock(folder, LOCK_EX);
        while (done != 0 && errno == EINTR) {
            done = flock(folder, LOCK_EX);
        }
        if (done == 0) {
            folder_ = folder;
            holdingNames = true;
        }
    }
    ~TNamesLock()
    {
        if (folder_ >= 0) {
            flock(folder_, LOCK_UN);
            holdingNames = false;
        }
    }
    TNamesLock(const TNamesLock &) = delete;
    TNamesLock &operator=(const TNamesLock &) = delete;
    TNamesLock(TNamesLock &&) = delete;
    TNamesLock &operator=(TNamesLock &&) = delete;

private:
    THandle folder_ = -1;
};

enum class TFound { Ours, Replaced, Foreign, Folder };

// What a name of the report's folder leads to.
TFound Classify(const struct stat &status)
{
    if (S_ISDIR(status.st_mode)) {
        return TFound::Folder;
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1) {
        return TFound::Foreign;
    }
    // No link left: another writer has put its trimmed file in this one's place since the
    // name was looked up.
    return status.st_nlink == 0 ? TFound::Replaced : TFound::Ours;
}

// Takes the report's name back from examined, the foreign object found there (a link, a second
// name of a file elsewhere, a pipe or a device): removing the name leaves what it led to
// untouched. Only that object is removed, never one that took its place since it was looked
// at: the name is moved aside to a name of the reporter's own first, and what it led to by
// then is removed only when it is the one examined, else put back. True when the name is to be
// looked at again; false when it cannot be taken back.
bool TakeNameBack(const TReportPlace &place, const struct stat &examined)
{
    if (!Allowed()) {
        return false;
    }
    if (renameat(place.folder.Get(), place.name, place.folder.Get(), place.asideName.data()) != 0) {
        // Gone by now: another writer, or the object's owner, took it away.
        return errno == ENOENT;
    }
    struct stat moved = {};
    if (fstatat(place.folder.Get(), place.asideName.data(), &moved, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    // The same file of the same kind, and still not ours (a number of a removed file can be
    // given to the next one made).
    if (SameFile(moved, examined) && (moved.st_mode & S_IFMT) == (examined.st_mode & S_IFMT) &&
        Classify(moved) == TFound::Foreign) {
        return unlinkat(place.folder.Get(), place.asideName.data(), 0) == 0 || errno == ENOENT;
    }
    // Something else took the name in between: it goes back where it was.
    return renameat(place.folder.Get(), place.asideName.data(), place.folder.Get(), place.name) ==
           0;
}

// Opens the file at place.name in place.folder, taking the name back from what is not ours.
TScopedHandle OpenFile(const TReportPlace &place)
{
    const TNamesLock names(place.folder.Get());
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        struct stat status = {};
        if (fstatat(place.folder.Get(), place.name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            switch (Classify(status)) {
            case TFound::Ours:
                break;
            case TFound::Replaced:
                // The name leads to the new file by now; unlinking it would drop every report.
                continue;
            case TFound::Foreign:
                if (!TakeNameBack(place, status)) {
                    return {};
                }
                continue;
            case TFound::Folder:
                // It may hold someone's files, so that report is lost instead.
                return {};
            }
        }
        // O_NOFOLLOW closes the gap between the check above and the open; O_NONBLOCK keeps a
        // pipe slipped in there from blocking.
        TScopedHandle file(openat(place.folder.Get(), place.name,
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                                  S_IRUSR | S_IWUSR));
        if (!file.Valid()) {
            if (errno == ELOOP) {
                continue;
            }
            return {};
        }
        // Whatever the open met instead (a file replaced or slipped in meanwhile) is looked at
        // again from the name.
        if (fstat(file.Get(), &status) == 0 && Classify(status) == TFound::Ours) {
            return file;
        }
    }
    return {};
}

// name followed by suffix into buffer; false when it does not fit.
template <std::size_t Size>
bool Suffixed(std::array<char, Size> &buffer, const char *name, std::string_view suffix)
{
    const std::size_t length = std::strlen(name);
    if (length + suffix.size() >= buffer.size()) {
        return false;
    }
    std::memcpy(buffer.data(), name, length);
    std::memcpy(buffer.data() + length, suffix.data(), suffix.size());
    buffer[length + suffix.size()] = '\0';
    return true;
}

} // namespace

void THandleTraits::Free(THandle handle) noexcept
{
    close(handle);
}

std::size_t ReadUntil(THandle file, char *buffer, std::size_t capacity, int stop) noexcept
{
    std::size_t size = 0;
    while (size < capacity) {
        const ssize_t done = read(file, buffer + size, capacity - size);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        size += static_cast<std::size_t>(done);
        if (stop >= 0 && static_cast<unsigned char>(buffer[size - 1]) == stop) {
            break;
        }
    }
    return size;
}

TReportPlace OpenReport(const char *folder, const char *path) noexcept
{
    TReportPlace place;
    const char *slash = std::strrchr(path, '/');
    place.path = path;
    place.name = slash != nullptr ? slash + 1 : path;
    if (*place.name == '\0' || !Suffixed(place.replacementName, place.name, kReplacementSuffix) ||
        !Suffixed(place.asideName, place.name, kAsideSuffix)) {
        return place;
    }
    place.folder = OpenFolder(folder);
    if (place.folder.Valid()) {
        place.file = OpenFile(place);
    }
    return place;
}

bool LockReport(TReportPlace &place) noexcept
{
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        // flock locks belong to the open file, not to the process, so this also keeps two
        // threads of one process apart.
        while (flock(place.file.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held = {};
        struct stat named = {};
        if (fstat(place.file.Get(), &held) != 0 ||
            (fstatat(place.folder.Get(), place.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
             SameFile(held, named))) {
            return true;
        }
        // The writer before us put a trimmed file in this one's place while we waited.
        place.file = OpenFile(place);
        if (!place.file.Valid()) {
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

void RemoveStaleReplacement(const TReportPlace &place) noexcept
{
    if (Allowed()) {
        unlinkat(place.folder.Get(), place.replacementName.data(), 0);
    }
}

TScopedHandle CreateReplacement(const TReportPlace &place) noexcept
{
    // O_EXCL: a file still there (one that could not be removed, a link slipped in) is never
    // written through.
    if (!Allowed()) {
        return {};
    }
    return TScopedHandle(openat(place.folder.Get(), place.replacementName.data(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR));
}

bool CommitReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept
{
    // The content reaches the disk before the name does, and the name before we go on.
    if (!Allowed() || fsync(replacement.Get()) != 0 || !Allowed()) {
        DiscardReplacement(place, std::move(replacement));
        return false;
    }
    bool renamed = false;
    {
        const TNamesLock names(place.folder.Get());
        renamed = renameat(place.folder.Get(), place.replacementName.data(), place.folder.Get(),
                           place.name) == 0;
    }
    if (!renamed) {
        DiscardReplacement(place, std::move(replacement));
        return false;
    }
    // Writers waiting for the old file's lock find it replaced and open this one; the lock on
    // the old file is held until the report is closed, so none of them gets ahead of us.
    if (Allowed()) {
        fsync(place.folder.Get());
    }
    return true;
}

void DiscardReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept
{
    replacement.Reset();
    unlinkat(place.folder.Get(), place.replacementName.data(), 0);
}

} // namespace CrashReport::FileIo
