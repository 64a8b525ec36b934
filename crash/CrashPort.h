// SPDX-License-Identifier: MIT
#pragma once

// What each platform writes for the crash reporter: every function below has one definition per
// platform, in files named for the platform that CMakeLists.txt chooses. A new platform writes
// these and a native header (its THandle and THandleTraits, which CMake names) and nothing else;
// the rest of the reporter (the settings, the report's text, the capped report file, what a
// report holds and in which order) is shared.
//
//   Linux    CrashNative_posix.h        the native handle, and what the POSIX files share
//            CrashFileIo_posix.cpp      the file operations
//            CrashReportSections_posix.cpp, CrashReportSections_linux.cpp, ProcFiles_linux.cpp
//                                       the sections
//            CrashReportRegisters_linux_<processor>.cpp (or _unlisted)   the registers
//            CrashReporter_posix.cpp    fatal signals, recorded throws, waiting
//            CrashReporter_linux.cpp    the throw hook, the report folder
//   macOS    the same POSIX files, CrashReportSections_mac.cpp,
//            CrashReportRegisters_unlisted.cpp and CrashReporter_mac.cpp
//   Windows  CrashNative_win.h, CrashFileIo_win.cpp, CrashReportSections_win.cpp (registers
//            too) and CrashReporter_win.cpp
//
// Everything marked "signal-safe" runs in a fatal-fault handler: it allocates nothing and makes
// only calls that are safe in a signal handler (on Windows, in an unhandled-exception filter).
#include "CrashFileIo.h"
#include "CrashReportText.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The report file's native operations, under the file's cap and lock (CrashReportFile.cpp
// uses them). All signal-safe; each one that changes a file or a name asks Allowed() first.
// Also the handle's Free (THandleTraits in the native header).
namespace CrashReport::FileIo {

// Opens (creating when missing) the report file at path in folder, making the folders first
// when they are missing. The last folder must be a real folder, never a link to one. A link, a
// second name of another file (a hard link), a pipe or a device at path is not ours: the name is
// taken back and a new file made, which leaves what it led to untouched. Only the object looked
// at is removed, never one that another writer (or anyone) put at the name since; the name is
// then looked at again. A folder there is left alone. The place is not Opened() when there is no
// file to write; nothing is then left open.
TReportPlace OpenReport(const char *folder, const char *path) noexcept;
// An exclusive lock on the whole file, released when place goes out of scope; it keeps apart
// the writers of this and of other processes. A writer that held it before may have put a
// trimmed file in the old one's place: then the new file is opened and locked instead. A file
// system without locks still gets the report. False when the file at path could not be opened
// again.
bool LockReport(TReportPlace &place) noexcept;
bool FileSize(THandle file, std::uint64_t &size) noexcept;
bool ReadAt(THandle file, std::uint64_t offset, char *data, std::size_t length) noexcept;
bool WriteAt(THandle file, std::uint64_t offset, const char *data, std::size_t length) noexcept;
bool Truncate(THandle file, std::uint64_t size) noexcept;
// Removes the file a trim writes beside the report when a writer killed in the middle of one
// left it behind. Only the holder of the lock calls it.
void RemoveStaleReplacement(const TReportPlace &place) noexcept;
// A new, empty file beside the report, to be written whole and then put in its place; not
// valid when it could not be made.
TScopedHandle CreateReplacement(const TReportPlace &place) noexcept;
// Puts the replacement in the report's place in one step, once its content is on the disk, so
// that a kill or a power loss leaves either the old file or the new one, and closes it. The
// place's own handle stays on the old file, and the lock with it, until place goes out of
// scope.
bool CommitReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept;
// Removes a replacement that could not be written whole.
void DiscardReplacement(const TReportPlace &place, TScopedHandle replacement) noexcept;

} // namespace CrashReport::FileIo

// The report's sections, written into a report's text; all signal-safe except where demangle
// asks for readable names.
namespace CrashReport {

// The id of the calling thread as the system lists it (the Linux tid).
long CurrentThreadId() noexcept;
// The separator line, the time (UTC, ISO 8601), the program and its version, the process id,
// and the operating system with its kernel.
void AddHeader(TReportText &text, const char *version) noexcept;
// The failing thread, then every thread of the process.
void AddThreads(TReportText &text, long failingThread) noexcept;
// The processor registers from a fault's context (a signal handler's ucontext_t, Windows'
// CONTEXT).
void AddRegisters(TReportText &text, const void *faultContext) noexcept;
// The instruction address a fault's context stops at, or 0 when unknown.
std::uintptr_t InstructionAddress(const void *faultContext) noexcept;
// The machine code around address, only when it lies in an executable mapping of a file, read
// without touching memory that might fault (AddCodeBytes writes it).
void AddCode(TReportText &text, std::uintptr_t address) noexcept;
// The call stack as function names and offsets. demangle makes the names readable but
// allocates: never in a signal handler.
void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept;
// The same for frames recorded earlier (count of them, innermost first).
void AddFrames(TReportText &text, const char *title, void *const *frames, int count,
               bool demangle) noexcept;
void AddHardware(TReportText &text) noexcept;
// The files mapped into the process (executable and libraries), each once.
void AddModules(TReportText &text) noexcept;
// The processes running on the machine, by id and name.
void AddProcesses(TReportText &text) noexcept;

} // namespace CrashReport

// The reporter's hooks into the system (CrashReporter.cpp calls them at installation).
namespace CrashReport::Reporter {

// Records the calling thread's stack as the throw of object (nullptr when the platform does
// not say), into LastThrow(); skip leaves out that many innermost frames (the hook's own).
void RecordThrow(const void *object, int skip) noexcept;
// Has RecordThrow called at every throw of the process from here on, before the throw is
// caught; where the platform cannot, its file says so and records nothing.
void InstallThrowHook();
// Installs the fatal-fault handlers and std::terminate's, once. Each writes its report through
// FatalReportText, AddSections and AppendFatalReport (CrashReporterShared.h) and then ends the
// process as the fault would have.
void InstallFatalHandlers();
// Never returns; the thread waits for the end of the process. Signal-safe.
[[noreturn]] void WaitForever() noexcept;
// The platform's per-user report folder; empty when the system names none.
std::string DefaultFolder();
// The character between folder and file.
extern const char kFolderSeparator;

} // namespace CrashReport::Reporter
