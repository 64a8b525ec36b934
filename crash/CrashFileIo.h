// SPDX-License-Identifier: MIT
#pragma once

// The few native file operations the report file needs, one implementation per platform
// (CrashFileIo_posix.cpp, CrashFileIo_win.cpp). Every one is safe in a signal handler and
// allocates nothing.
#include <cstddef>
#include <cstdint>

namespace CrashReport::FileIo {

#ifdef _WIN32
using THandle = void *; // HANDLE
#else
using THandle = int;
#endif

// Opens (creating when missing) the report file at path in folder, making the folders first
// when they are missing. A link, a pipe or a device at path is not ours and is taken away
// first; a folder there is left alone. Returns false when there is no file to write.
bool OpenReport(const char *folder, const char *path, THandle &file) noexcept;
// An exclusive lock on the whole file, released by CloseReport; it keeps apart the writers of
// this and of other processes. A file system without locks still gets the report.
void LockReport(THandle file) noexcept;
bool FileSize(THandle file, std::uint64_t &size) noexcept;
bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length) noexcept;
bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length) noexcept;
bool Truncate(THandle file, std::uint64_t size) noexcept;
void CloseReport(THandle file) noexcept;

} // namespace CrashReport::FileIo
