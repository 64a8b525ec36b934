// SPDX-License-Identifier: MIT
// The report file's native operations on Windows.
#include "CrashPort.h"

#include <cstring>
#include <string_view>
#include <utility>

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

// Each round lost means another writer finished a trim; a writer that loses this many is
// better off losing its report than waiting on.
constexpr int kRounds = 1000;
// The moments a writer waits for another one's open or replacing of the file to pass, about a
// millisecond each.
constexpr int kWaits = 200;

// Whether to try again after error: when it is one that another writer's open or replacing of
// the file gives for a moment (a sharing violation, or access denied to a file whose deletion
// is pending), this waits a moment and says yes, as long as the waits allowed last. False when
// the error is there to stay.
bool TryAgainAfterWait(DWORD error, int &waits)
{
    const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                         error == ERROR_LOCK_VIOLATION || error == ERROR_DELETE_PENDING;
    if (!passing || waits >= kWaits) {
        return false;
    }
    ++waits;
    Sleep(1);
    return true;
}

// Opens the file at path itself, never what a link there points to. The handle may delete
// what it is open on, so that a writer that finds a link there removes that link and nothing
// that may have taken its name since.
TScopedHandle OpenAs(const wchar_t *path, DWORD disposition)
{
    return TScopedHandle(
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Opens the report file at path, making it when there is none. ReplaceFileW may move the old
// file away before it moves the new one in (Wine's does), so while another writer's trimmed
// file is there beside it, a missing report file is waited for, never made anew: a new one
// would take the next report and then be replaced, or stand in the trimmed file's way. When
// there is none to open, GetLastError says why.
TScopedHandle OpenNamed(const wchar_t *path, const wchar_t *replacement, int &waits)
{
    for (;;) {
        TScopedHandle file = OpenAs(path, OPEN_EXISTING);
        DWORD error = GetLastError();
        if (!file.Valid() && error == ERROR_FILE_NOT_FOUND) {
            if (GetFileAttributesW(replacement) != INVALID_FILE_ATTRIBUTES && waits < kWaits) {
                ++waits;
                Sleep(1);
                continue;
            }
            file = OpenAs(path, CREATE_NEW);
            error = GetLastError();
            // Made by another writer in the meantime.
            if (!file.Valid() && error == ERROR_FILE_EXISTS && waits < kWaits) {
                ++waits;
                continue;
            }
        }
        if (file.Valid() || !TryAgainAfterWait(error, waits)) {
            SetLastError(error);
            return file;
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

TReportPlace OpenReport(const char *folder, const char *path) noexcept
{
    TReportPlace place;
    place.path = path;
    const char *slash = std::strrchr(path, '\\');
    place.name = slash != nullptr ? slash + 1 : path;
    const std::size_t pathLength = std::strlen(path);
    if (pathLength + kReplacementSuffix.size() >= place.replacementName.size()) {
        return place;
    }
    // Windows renames by whole paths: the replacement's name is a whole path here.
    std::memcpy(place.replacementName.data(), path, pathLength);
    std::memcpy(place.replacementName.data() + pathLength, kReplacementSuffix.data(),
                kReplacementSuffix.size() + 1);
    wchar_t wide[kWidePathCapacity];
    wchar_t replacement[kWidePathCapacity];
    if (!ToWide(path, wide, kWidePathCapacity) ||
        !ToWide(place.replacementName.data(), replacement, kWidePathCapacity)) {
        return place;
    }
    bool madeFolders = false;
    int waits = 0;
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        place.file = OpenNamed(wide, replacement, waits);
        if (!place.file.Valid()) {
            if (GetLastError() == ERROR_PATH_NOT_FOUND && !madeFolders && MakeFolders(folder)) {
                madeFolders = true;
                continue;
            }
            return place;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(place.file.Get(), &info)) {
            place.file.Reset();
            return place;
        }
        const bool plain = (info.dwFileAttributes &
                            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
        if (plain && info.nNumberOfLinks == 1) {
            return place;
        }
        // No link left: another writer has just put its trimmed file in this one's place, and
        // the name leads to that by now. Deleting the name would drop every report.
        if (plain && info.nNumberOfLinks == 0) {
            place.file.Reset();
            continue;
        }
        // A link or a second name of another file: deleting the name leaves that file alone.
        // It is deleted through the handle it was examined by, so what goes is that link and
        // never a file that another writer has made at the name since; the name is free once
        // every writer that has it open lets it go, and is then looked at again.
        FILE_DISPOSITION_INFO deleted{};
        deleted.DeleteFile = TRUE;
        const bool deleting = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                              Allowed() &&
                              SetFileInformationByHandle(place.file.Get(), FileDispositionInfo,
                                                         &deleted, sizeof(deleted));
        place.file.Reset();
        if (!deleting) {
            return place;
        }
    }
    return place;
}

bool LockReport(TReportPlace &place) noexcept
{
    wchar_t wide[kWidePathCapacity];
    wchar_t replacement[kWidePathCapacity];
    if (!ToWide(place.path, wide, kWidePathCapacity) ||
        !ToWide(place.replacementName.data(), replacement, kWidePathCapacity)) {
        return false;
    }
    int waits = 0;
    for (int attempt = 0; attempt < kRounds; ++attempt) {
        OVERLAPPED whole{};
        LockFileEx(place.file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
        // The writer before us may have put a trimmed file in this one's place meanwhile.
        TScopedHandle named = OpenNamed(wide, replacement, waits);
        BY_HANDLE_FILE_INFORMATION held{};
        BY_HANDLE_FILE_INFORMATION current{};
        const bool same = named.Valid() && GetFileInformationByHandle(place.file.Get(), &held) &&
                          GetFileInformationByHandle(named.Get(), &current) &&
                          held.dwVolumeSerialNumber == current.dwVolumeSerialNumber &&
                          held.nFileIndexHigh == current.nFileIndexHigh &&
                          held.nFileIndexLow == current.nFileIndexLow;
        if (same || !named.Valid()) {
            return true;
        }
        place.file = std::move(named);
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

void RemoveStaleReplacement(const TReportPlace &place) noexcept
{
    wchar_t wide[kWidePathCapacity];
    if (Allowed() && ToWide(place.replacementName.data(), wide, kWidePathCapacity)) {
        DeleteFileW(wide);
    }
}

TScopedHandle CreateReplacement(const TReportPlace &place) noexcept
{
    wchar_t wide[kWidePathCapacity];
    if (!Allowed() || !ToWide(place.replacementName.data(), wide, kWidePathCapacity)) {
        return {};
    }
    // CREATE_ALWAYS empties one that could not be removed: only the holder of the lock writes
    // it.
    int waits = 0;
    TScopedHandle replacement;
    do {
        replacement.Reset(CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    } while (!replacement.Valid() && TryAgainAfterWait(GetLastError(), waits));
    return replacement;
}

bool CommitReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept
{
    wchar_t from[kWidePathCapacity];
    wchar_t to[kWidePathCapacity];
    // The content reaches the disk before the name does.
    if (!Allowed() || !FlushFileBuffers(replacement.Get())) {
        DiscardReplacement(place, std::move(replacement));
        return false;
    }
    replacement.Reset();
    if (!ToWide(place.replacementName.data(), from, kWidePathCapacity) ||
        !ToWide(place.path, to, kWidePathCapacity) || !Allowed()) {
        DeleteFileW(from);
        return false;
    }
    // ReplaceFileW keeps the old file's attributes and security; MoveFileExW is the fallback
    // where the file system cannot (the old file open elsewhere without sharing, for one).
    // Another writer opening the old file, or one being let go, can stand in the way of both
    // for a moment: then they are tried again.
    int waits = 0;
    do {
        if (ReplaceFileW(to, from, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
            MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
    } while (TryAgainAfterWait(GetLastError(), waits));
    DeleteFileW(from);
    return false;
}

void DiscardReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept
{
    replacement.Reset();
    wchar_t wide[kWidePathCapacity];
    if (ToWide(place.replacementName.data(), wide, kWidePathCapacity)) {
        DeleteFileW(wide);
    }
}

void THandleTraits::Free(THandle handle) noexcept
{
    CloseHandle(handle);
}

} // namespace CrashReport::FileIo
