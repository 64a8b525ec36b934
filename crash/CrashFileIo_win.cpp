// SPDX-License-Identifier: MIT
// The report file's native operations on Windows.
#include "CrashFileIo.h"

#include <cstring>
#include <string_view>

#include <windows.h>

namespace CrashReport::FileIo {
namespace {

constexpr int kWidePathCapacity = MAX_PATH * 4;
constexpr std::string_view kReplacementSuffix = ".new";

bool ToWide(const char *text, wchar_t *wide, int capacity)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, capacity) > 0;
}

bool MakeFolders(const char *folder)
{
    wchar_t path[kWidePathCapacity];
    if (!ToWide(folder, path, kWidePathCapacity)) {
        return false;
    }
    for (wchar_t *p = path + 1;; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L'\0') {
            const wchar_t kept = *p;
            *p = L'\0';
            if (p[-1] != L':' && !CreateDirectoryW(path, nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                return false;
            }
            *p = kept;
            if (kept == L'\0') {
                return true;
            }
        }
    }
}

// Opens the file at path itself, never what a link there points to.
HANDLE OpenExisting(const wchar_t *path)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool Seek(THandle file, std::uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

} // namespace

bool OpenReport(const char *folder, const char *path, TReport &report) noexcept
{
    report.path = path;
    report.folder = INVALID_HANDLE_VALUE;
    const char *slash = std::strrchr(path, '\\');
    report.name = slash != nullptr ? slash + 1 : path;
    const std::size_t pathLength = std::strlen(path);
    if (pathLength + kReplacementSuffix.size() >= report.replacementName.size()) {
        return false;
    }
    // Windows renames by whole paths: the replacement's name is a whole path here.
    std::memcpy(report.replacementName.data(), path, pathLength);
    std::memcpy(report.replacementName.data() + pathLength, kReplacementSuffix.data(),
                kReplacementSuffix.size() + 1);
    wchar_t wide[kWidePathCapacity];
    if (!ToWide(path, wide, kWidePathCapacity)) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        report.file = OpenExisting(wide);
        if (report.file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_PATH_NOT_FOUND && attempt == 0 && MakeFolders(folder)) {
                continue;
            }
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(report.file, &info) &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
                0 &&
            info.nNumberOfLinks == 1) {
            return true;
        }
        CloseHandle(report.file);
        // A link or a second name of another file: deleting the name leaves that file alone.
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !Allowed() ||
            !DeleteFileW(wide)) {
            return false;
        }
    }
    return false;
}

bool LockReport(TReport &report) noexcept
{
    wchar_t wide[kWidePathCapacity];
    if (!ToWide(report.path, wide, kWidePathCapacity)) {
        return false;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        OVERLAPPED whole{};
        LockFileEx(report.file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
        // The writer before us may have put a trimmed file in this one's place meanwhile.
        HANDLE named = OpenExisting(wide);
        BY_HANDLE_FILE_INFORMATION held{};
        BY_HANDLE_FILE_INFORMATION current{};
        const bool same = named != INVALID_HANDLE_VALUE &&
                          GetFileInformationByHandle(report.file, &held) &&
                          GetFileInformationByHandle(named, &current) &&
                          held.dwVolumeSerialNumber == current.dwVolumeSerialNumber &&
                          held.nFileIndexHigh == current.nFileIndexHigh &&
                          held.nFileIndexLow == current.nFileIndexLow;
        if (same || named == INVALID_HANDLE_VALUE) {
            if (named != INVALID_HANDLE_VALUE) {
                CloseHandle(named);
            }
            return true;
        }
        CloseHandle(report.file);
        report.file = named;
    }
    return false;
}

bool FileSize(THandle file, std::uint64_t &size) noexcept
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value)) {
        return false;
    }
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length) noexcept
{
    if (!Seek(file, offset)) {
        return false;
    }
    while (length > 0) {
        DWORD done = 0;
        const DWORD chunk = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (!ReadFile(file, data, chunk, &done, nullptr) || done == 0) {
            return false;
        }
        data += done;
        length -= done;
    }
    return true;
}

bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length) noexcept
{
    std::size_t allowed = length;
    if (!Allowed(allowed) || !Seek(file, offset)) {
        return false;
    }
    const bool whole = allowed >= length;
    length = whole ? length : allowed;
    while (length > 0) {
        DWORD done = 0;
        const DWORD chunk = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (!WriteFile(file, data, chunk, &done, nullptr) || done == 0) {
            return false;
        }
        data += done;
        length -= done;
    }
    return whole;
}

bool Truncate(THandle file, std::uint64_t size) noexcept
{
    return Allowed() && Seek(file, size) && SetEndOfFile(file) != 0;
}

bool CreateReplacement(TReport &report, THandle &replacement) noexcept
{
    wchar_t wide[kWidePathCapacity];
    if (!Allowed() || !ToWide(report.replacementName.data(), wide, kWidePathCapacity)) {
        return false;
    }
    // CREATE_ALWAYS empties one left behind by a writer that was killed: only the holder of the
    // lock writes it.
    replacement = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return replacement != INVALID_HANDLE_VALUE;
}

bool CommitReplacement(TReport &report, THandle replacement) noexcept
{
    wchar_t from[kWidePathCapacity];
    wchar_t to[kWidePathCapacity];
    // The content reaches the disk before the name does.
    if (!Allowed() || !FlushFileBuffers(replacement)) {
        DiscardReplacement(report, replacement);
        return false;
    }
    CloseHandle(replacement);
    if (!ToWide(report.replacementName.data(), from, kWidePathCapacity) ||
        !ToWide(report.path, to, kWidePathCapacity) || !Allowed()) {
        DeleteFileW(from);
        return false;
    }
    // ReplaceFileW keeps the old file's attributes and security; MoveFileExW is the fallback
    // where the file system cannot (the old file open elsewhere without sharing, for one).
    if (ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
        MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(from);
    return false;
}

void DiscardReplacement(TReport &report, THandle replacement) noexcept
{
    CloseHandle(replacement);
    wchar_t wide[kWidePathCapacity];
    if (ToWide(report.replacementName.data(), wide, kWidePathCapacity)) {
        DeleteFileW(wide);
    }
}

void CloseReport(TReport &report) noexcept
{
    CloseHandle(report.file);
}

} // namespace CrashReport::FileIo
