// SPDX-License-Identifier: MIT
// The report file's native operations on Windows.
#include "CrashFileIo.h"

#include <windows.h>

namespace CrashReport::FileIo {
namespace {

constexpr int kWidePathCapacity = MAX_PATH * 4;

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

bool Seek(THandle file, std::uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

} // namespace

bool OpenReport(const char *folder, const char *path, THandle &file) noexcept
{
    wchar_t wide[kWidePathCapacity];
    if (!ToWide(path, wide, kWidePathCapacity)) {
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points to.
        file =
            CreateFileW(wide, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_PATH_NOT_FOUND && attempt == 0 && MakeFolders(folder)) {
                continue;
            }
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info = {};
        if (GetFileInformationByHandle(file, &info) &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
                0) {
            return true;
        }
        CloseHandle(file);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !DeleteFileW(wide)) {
            return false;
        }
    }
    return false;
}

void LockReport(THandle file) noexcept
{
    OVERLAPPED whole = {};
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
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
    if (!Seek(file, offset)) {
        return false;
    }
    while (length > 0) {
        DWORD done = 0;
        const DWORD chunk = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (!WriteFile(file, data, chunk, &done, nullptr) || done == 0) {
            return false;
        }
        data += done;
        length -= done;
    }
    return true;
}

bool Truncate(THandle file, std::uint64_t size) noexcept
{
    return Seek(file, size) && SetEndOfFile(file) != 0;
}

void CloseReport(THandle file) noexcept
{
    CloseHandle(file);
}

} // namespace CrashReport::FileIo
