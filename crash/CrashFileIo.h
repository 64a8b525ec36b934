// SPDX-License-Identifier: MIT
#pragma once

// The few native file operations the report file needs, one implementation per platform
// (CrashFileIo_posix.cpp, CrashFileIo_win.cpp). Every one is safe in a signal handler and
// allocates nothing.
#include <array>
#include <cstddef>
#include <cstdint>

namespace CrashReport::FileIo {

#ifdef _WIN32
using THandle = void *; // HANDLE
// INVALID_HANDLE_VALUE
inline THandle InvalidHandle() noexcept
{
    return reinterpret_cast<THandle>(static_cast<std::intptr_t>(-1));
}
#else
using THandle = int;
inline THandle InvalidHandle() noexcept
{
    return -1;
}
#endif

// A file or folder handle that is closed when it goes out of scope, so that no way out of a
// function leaves one open. Closing is safe in a signal handler.
class TScopedHandle {
public:
    TScopedHandle() noexcept = default;
    explicit TScopedHandle(THandle handle) noexcept : handle_(handle) {}
    ~TScopedHandle() { Reset(); }
    TScopedHandle(const TScopedHandle &) = delete;
    TScopedHandle &operator=(const TScopedHandle &) = delete;
    TScopedHandle(TScopedHandle &&) = delete;
    TScopedHandle &operator=(TScopedHandle &&) = delete;

    THandle Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return handle_ != InvalidHandle(); }
    // Closes the handle held, if any, and holds handle instead.
    void Reset(THandle handle = InvalidHandle()) noexcept;
    // Hands the handle over to the caller, who closes it.
    THandle Release() noexcept
    {
        const THandle handle = handle_;
        handle_ = InvalidHandle();
        return handle;
    }

private:
    THandle handle_ = InvalidHandle();
};

// The report file open for reading and writing, and the folder that holds it; both are closed,
// and the lock released, when it goes out of scope.
struct TReport {
    TScopedHandle folder;                    // POSIX: the folder, opened without following a link
    TScopedHandle file;                      // closed before the folder
    const char *path = "";                   // the file's whole path
    const char *name = "";                   // its last part, inside folder
    std::array<char, 512> replacementName{}; // the file a trim writes beside it
    std::array<char, 512> asideName{};       // POSIX: where a foreign object goes to be removed
};

// Opens (creating when missing) the report file at path in folder, making the folders first
// when they are missing. The last folder must be a real folder, never a link to one. A link, a
// second name of another file (a hard link), a pipe or a device at path is not ours: the name is
// taken back and a new file made, which leaves what it led to untouched. Only the object looked
// at is removed, never one that another writer (or anyone) put at the name since; the name is
// then looked at again. A folder there is left alone. Returns false when there is no file to
// write; nothing is then left open.
bool OpenReport(const char *folder, const char *path, TReport &report) noexcept;
// An exclusive lock on the whole file, released when report goes out of scope; it keeps apart
// the writers of this and of other processes. A writer that held it before may have put a
// trimmed file in the old one's place: then the new file is opened and locked instead. A file
// system without locks still gets the report. False when the file at path could not be opened
// again.
bool LockReport(TReport &report) noexcept;
bool FileSize(THandle file, std::uint64_t &size) noexcept;
bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length) noexcept;
bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length) noexcept;
bool Truncate(THandle file, std::uint64_t size) noexcept;
// Removes the file a trim writes beside the report when a writer killed in the middle of one
// left it behind. Only the holder of the lock calls it.
void RemoveStaleReplacement(TReport &report) noexcept;
// A new, empty file beside the report, to be written whole and then put in its place.
bool CreateReplacement(TReport &report, TScopedHandle &replacement) noexcept;
// Puts the replacement in the report's place in one step, once its content is on the disk, so
// that a kill or a power loss leaves either the old file or the new one, and closes it. The
// report's own handle stays on the old file, and the lock with it, until report goes out of
// scope.
bool CommitReplacement(TReport &report, TScopedHandle &replacement) noexcept;
// Removes a replacement that could not be written whole.
void DiscardReplacement(TReport &report, TScopedHandle &replacement) noexcept;

// A test's hand in the file operations, as a kill or a full disk would have it: called before
// each operation that changes a file or a name, with the bytes about to be written (0 for the
// others). It may end the process there, fail the operation (false) or lower length, which
// makes the write stop short as on a full disk. Unset (the program), every operation goes
// ahead.
using TChangeHook = bool (*)(std::size_t &length);
void SetChangeHook(TChangeHook hook) noexcept;

// For the platform files, before each such operation: whether it may go ahead, and for a write
// how many of its length bytes (CrashFileIo.cpp).
bool Allowed(std::size_t &length) noexcept;
bool Allowed() noexcept;

} // namespace CrashReport::FileIo
