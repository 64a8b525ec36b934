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

    TScopedHandle above(open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.Valid() && errno == ENOENT && MakeFolders(parent.data())) {
        above.Reset(open(parent.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!above.Valid()) {
        return -1;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int opened = openat(above.Get(), leafName.data(), flags);
    if (opened < 0 && errno == ENOENT &&
        (mkdirat(above.Get(), leafName.data(), 0700) == 0 || errno == EEXIST)) {
        opened = openat(above.Get(), leafName.data(), flags);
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
bool TakeNameBack(const TReport &report, const struct stat &examined)
{
    if (!Allowed()) {
        return false;
    }
    if (renameat(report.folder.Get(), report.name, report.folder.Get(), report.asideName.data()) !=
        0) {
        // Gone by now: another writer, or the object's owner, took it away.
        return errno == ENOENT;
    }
    struct stat moved = {};
    if (fstatat(report.folder.Get(), report.asideName.data(), &moved, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (SameFile(moved, examined)) {
        return unlinkat(report.folder.Get(), report.asideName.data(), 0) == 0 || errno == ENOENT;
    }
    // Something else took the name in between: it goes back where it was.
    return renameat(report.folder.Get(), report.asideName.data(), report.folder.Get(),
                    report.name) == 0;
}

// Opens the file at report.name in report.folder, taking the name back from what is not ours.
THandle OpenFile(const TReport &report)
{
    const TNamesLock names(report.folder.Get());
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        struct stat status = {};
        if (fstatat(report.folder.Get(), report.name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            switch (Classify(status)) {
            case TFound::Ours:
                break;
            case TFound::Replaced:
                // The name leads to the new file by now; unlinking it would drop every report.
                continue;
            case TFound::Foreign:
                if (!TakeNameBack(report, status)) {
                    return -1;
                }
                continue;
            case TFound::Folder:
                // It may hold someone's files, so that report is lost instead.
                return -1;
            }
        }
        // O_NOFOLLOW closes the gap between the check above and the open; O_NONBLOCK keeps a
        // pipe slipped in there from blocking.
        TScopedHandle file(openat(report.folder.Get(), report.name,
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                                  S_IRUSR | S_IWUSR));
        if (!file.Valid()) {
            if (errno == ELOOP) {
                continue;
            }
            return -1;
        }
        // Whatever the open met instead (a file replaced or slipped in meanwhile) is looked at
        // again from the name.
        if (fstat(file.Get(), &status) == 0 && Classify(status) == TFound::Ours) {
            return file.Release();
        }
    }
    return -1;
}

} // namespace

bool OpenReport(const char *folder, const char *path, TReport &report) noexcept
{
    const char *slash = std::strrchr(path, '/');
    report.path = path;
    report.name = slash != nullptr ? slash + 1 : path;
    const std::size_t nameLength = std::strlen(report.name);
    if (nameLength == 0 ||
        nameLength + kReplacementSuffix.size() >= report.replacementName.size() ||
        nameLength + kAsideSuffix.size() >= report.asideName.size()) {
        return false;
    }
    std::memcpy(report.replacementName.data(), report.name, nameLength);
    std::memcpy(report.replacementName.data() + nameLength, kReplacementSuffix.data(),
                kReplacementSuffix.size() + 1);
    std::memcpy(report.asideName.data(), report.name, nameLength);
    std::memcpy(report.asideName.data() + nameLength, kAsideSuffix.data(), kAsideSuffix.size() + 1);
    report.folder.Reset(OpenFolder(folder));
    if (!report.folder.Valid()) {
        return false;
    }
    report.file.Reset(OpenFile(report));
    return report.file.Valid();
}

bool LockReport(TReport &report) noexcept
{
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        // flock locks belong to the open file, not to the process, so this also keeps two
        // threads of one process apart.
        while (flock(report.file.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held = {};
        struct stat named = {};
        if (fstat(report.file.Get(), &held) != 0 ||
            (fstatat(report.folder.Get(), report.name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
             SameFile(held, named))) {
            return true;
        }
        // The writer before us put a trimmed file in this one's place while we waited.
        report.file.Reset(OpenFile(report));
        if (!report.file.Valid()) {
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

void RemoveStaleReplacement(TReport &report) noexcept
{
    if (Allowed()) {
        unlinkat(report.folder.Get(), report.replacementName.data(), 0);
    }
}

bool CreateReplacement(TReport &report, TScopedHandle &replacement) noexcept
{
    // O_EXCL: a file still there (one that could not be removed, a link slipped in) is never
    // written through.
    if (!Allowed()) {
        return false;
    }
    replacement.Reset(openat(report.folder.Get(), report.replacementName.data(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
    return replacement.Valid();
}

bool CommitReplacement(TReport &report, TScopedHandle &replacement) noexcept
{
    // The content reaches the disk before the name does, and the name before we go on.
    if (!Allowed() || fsync(replacement.Get()) != 0 || !Allowed()) {
        DiscardReplacement(report, replacement);
        return false;
    }
    bool renamed = false;
    {
        const TNamesLock names(report.folder.Get());
        renamed = renameat(report.folder.Get(), report.replacementName.data(), report.folder.Get(),
                           report.name) == 0;
    }
    if (!renamed) {
        DiscardReplacement(report, replacement);
        return false;
    }
    // Writers waiting for the old file's lock find it replaced and open this one; the lock on
    // the old file is held until the report is closed, so none of them gets ahead of us.
    if (Allowed()) {
        fsync(report.folder.Get());
    }
    replacement.Reset();
    return true;
}

void DiscardReplacement(TReport &report, TScopedHandle &replacement) noexcept
{
    replacement.Reset();
    unlinkat(report.folder.Get(), report.replacementName.data(), 0);
}

void TScopedHandle::Reset(THandle handle) noexcept
{
    if (handle_ >= 0) {
        close(handle_);
    }
    handle_ = handle;
}

} // namespace CrashReport::FileIo
