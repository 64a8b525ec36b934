#include "CrashReportFile.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace CrashReport {
namespace {

constexpr std::size_t SeparatorLength = Separator.size();
constexpr std::size_t CutMarkerLength = CutMarker.size();

// Set while this thread is inside an append, so that a fault there does not wait for the lock
// the thread holds already. (Thread-local data of the executable itself is safe to read in a
// signal handler.)
thread_local bool appending = false;

// The few file operations the append needs, on the platform's own calls.
#ifdef _WIN32

using THandle = HANDLE;
const THandle NoFile = INVALID_HANDLE_VALUE;

bool ToWide(const char *text, wchar_t *wide, int capacity)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, capacity) > 0;
}

bool MakeFolders(const char *folder)
{
    wchar_t path[MAX_PATH * 4];
    if (!ToWide(folder, path, MAX_PATH * 4)) {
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

THandle OpenReport(const char *folder, const char *path)
{
    wchar_t wide[MAX_PATH * 4];
    if (!ToWide(path, wide, MAX_PATH * 4)) {
        return NoFile;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points to.
        HANDLE file =
            CreateFileW(wide, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_PATH_NOT_FOUND && attempt == 0 && MakeFolders(folder)) {
                continue;
            }
            return NoFile;
        }
        BY_HANDLE_FILE_INFORMATION info = {};
        if (GetFileInformationByHandle(file, &info) &&
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
                0) {
            return file;
        }
        CloseHandle(file);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !DeleteFileW(wide)) {
            return NoFile;
        }
    }
    return NoFile;
}

void LockReport(THandle file)
{
    OVERLAPPED whole = {};
    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
}

bool FileSize(THandle file, std::uint64_t &size)
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value)) {
        return false;
    }
    size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

bool Seek(THandle file, std::uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length)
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

bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length)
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

bool Truncate(THandle file, std::uint64_t size)
{
    return Seek(file, size) && SetEndOfFile(file) != 0;
}

void CloseReport(THandle file)
{
    CloseHandle(file);
}

#else

using THandle = int;
constexpr THandle NoFile = -1;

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

THandle OpenReport(const char *folder, const char *path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat status = {};
        if (lstat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
            // A link, a pipe or a device in the report's place is not ours: take the name back
            // (unlinking a link leaves what it points to untouched). A folder may hold someone's
            // files, so that report is lost instead.
            if (S_ISDIR(status.st_mode) || unlink(path) != 0) {
                return NoFile;
            }
        }
        // O_NOFOLLOW closes the gap between the check above and the open; O_NONBLOCK keeps a
        // pipe slipped in there from blocking.
        const int file =
            open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
        if (file < 0) {
            if (errno == ENOENT && attempt == 0 && MakeFolders(folder)) {
                continue;
            }
            if (errno == ELOOP) {
                continue;
            }
            return NoFile;
        }
        if (fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
            return file;
        }
        close(file);
    }
    return NoFile;
}

void LockReport(THandle file)
{
    // flock locks belong to the open file, not to the process, so this also keeps two threads
    // of one process apart. A file system without locks still gets the report.
    while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool FileSize(THandle file, std::uint64_t &size)
{
    struct stat status = {};
    if (fstat(file, &status) != 0 || status.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length)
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

bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length)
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

bool Truncate(THandle file, std::uint64_t size)
{
    return ftruncate(file, static_cast<off_t>(size)) == 0;
}

void CloseReport(THandle file)
{
    close(file);
}

#endif

bool StartsWithSeparatorLine(const char *text, std::size_t length)
{
    return length > SeparatorLength && std::memcmp(text, Separator.data(), SeparatorLength) == 0 &&
           text[SeparatorLength] == '\n';
}

// Writes the new report at offset, cut to fit when it is larger than the whole cap.
bool WriteReport(THandle file, std::uint64_t offset, const char *report, std::size_t length,
                 std::size_t cap)
{
    if (length <= cap) {
        return WriteAt(file, offset, report, length);
    }
    const std::size_t kept = cap - CutMarkerLength;
    return WriteAt(file, offset, report, kept) &&
           WriteAt(file, offset + kept, CutMarker.data(), CutMarkerLength);
}

// The append itself, with the file open and locked.
bool AppendLocked(THandle file, const char *report, std::size_t length, std::size_t cap,
                  char *scratch)
{
    std::uint64_t size = 0;
    if (!FileSize(file, size)) {
        return false;
    }
    const std::size_t written = length <= cap ? length : cap;

    // A report cut off by a process that died while writing lacks its last newline; the next
    // separator must still start a line of its own.
    char last = '\n';
    if (size > 0 && !ReadAt(file, size - 1, &last, 1)) {
        return false;
    }
    const std::size_t newline = last == '\n' ? 0 : 1;

    std::array<char, SeparatorLength + 1> head{};
    const std::size_t headLength =
        size < head.size() ? static_cast<std::size_t>(size) : head.size();
    if (!ReadAt(file, 0, head.data(), headLength)) {
        return false;
    }
    const bool startsWell = size == 0 || StartsWithSeparatorLine(head.data(), headLength);

    if (startsWell && size + newline + written <= cap) {
        return (newline == 0 || WriteAt(file, size, "\n", 1)) &&
               WriteReport(file, size + newline, report, length, cap);
    }

    // Keep the newest whole reports that fit beside the new one: the tail of the file from the
    // first separator that starts a line inside the last `room` bytes.
    const std::size_t room = cap - written >= newline ? cap - written - newline : 0;
    const std::uint64_t regionStart = size > room ? size - room : 0;
    // One byte more in front tells whether the region begins at the start of a line.
    const std::uint64_t readStart = regionStart > 0 ? regionStart - 1 : 0;
    const auto readLength = static_cast<std::size_t>(size - readStart);
    if (!ReadAt(file, readStart, scratch, readLength)) {
        return false;
    }
    std::size_t keepFrom = readLength;
    for (auto i = static_cast<std::size_t>(regionStart - readStart); i < readLength; ++i) {
        const bool lineStart = readStart + i == 0 || scratch[i - 1] == '\n';
        if (lineStart && StartsWithSeparatorLine(scratch + i, readLength - i)) {
            keepFrom = i;
            break;
        }
    }
    const std::size_t kept = readLength - keepFrom;
    const std::size_t gap = kept > 0 ? newline : 0;
    return WriteAt(file, 0, scratch + keepFrom, kept) &&
           (gap == 0 || WriteAt(file, kept, "\n", 1)) &&
           WriteReport(file, kept + gap, report, length, cap) &&
           Truncate(file, kept + gap + written);
}

} // namespace

bool AppendReport(const char *folder, const char *path, const char *report, std::size_t length,
                  std::size_t cap, char *scratch, std::size_t scratchSize) noexcept
{
    if (folder == nullptr || path == nullptr || *path == '\0' || cap <= CutMarkerLength ||
        scratchSize < cap + 1) {
        return false;
    }
    const int savedErrno = errno;
    const THandle file = OpenReport(folder, path);
    bool written = false;
    if (file != NoFile) {
        const bool nested = appending;
        if (!nested) {
            appending = true;
            LockReport(file);
        }
        written = AppendLocked(file, report, length, cap, scratch);
        CloseReport(file);
        appending = nested;
    }
    errno = savedErrno;
    return written;
}

} // namespace CrashReport
