// SPDX-License-Identifier: MIT
// The report's sections on Windows. The threads, modules and processes come from the system's
// Tool Help snapshots, read into structures on the stack; the code around a fault is read only
// where the system says a loaded file's code is mapped, and through ReadProcessMemory, which
// fails instead of faulting again.
#include "CrashPort.h"
#include "CrashReportFile.h"

#include <array>
#include <cstring>
#include <string_view>

#include <windows.h>

#include <tlhelp32.h>

// The image this code is linked into (the program's executable), named by the linker.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's name
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace CrashReport {
namespace {

// The thread that ran the static initializers: the program's main thread.
const DWORD kMainThread = GetCurrentThreadId();

// The system's version as the kernel has it (GetVersionEx answers what the manifest declares),
// and Wine's own when the program runs under Wine; looked up before main.
struct TSystemVersion {
    RTL_OSVERSIONINFOW kernel{};
    const char *wine = nullptr;
};

TSystemVersion FindSystemVersion()
{
    TSystemVersion version;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return version;
    }
    using TGetVersion = LONG(WINAPI *)(RTL_OSVERSIONINFOW *);
    using TWineVersion = const char *(CDECL *)();
    // The documented way to these two exports: their types are known, not declared.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast)
    const auto getVersion = reinterpret_cast<TGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    const auto wineVersion = reinterpret_cast<TWineVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")));
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    version.kernel.dwOSVersionInfoSize = sizeof(version.kernel);
    if (getVersion == nullptr || getVersion(&version.kernel) != 0) {
        version.kernel.dwMajorVersion = 0;
    }
    version.wine = wineVersion != nullptr ? wineVersion() : nullptr;
    return version;
}

const TSystemVersion kSystemVersion = FindSystemVersion();

// Room for a UTF-16 path of the system's usual length as UTF-8.
constexpr std::size_t kUtf8PathCapacity = 3 * MAX_PATH + 1;

// A UTF-16 name from the system as untrusted UTF-8 text.
void AddWide(TReportText &text, const wchar_t *wide)
{
    std::array<char, kUtf8PathCapacity> utf8{};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, nullptr);
    if (length > 1) {
        text.Untrusted(utf8.data(), static_cast<std::size_t>(length - 1));
    } else {
        text.Text("?");
    }
}

// The region of committed memory around address that holds a loaded file's image (the
// executable or a library), or false when address is in no module.
bool ImageRegion(std::uintptr_t address, MEMORY_BASIC_INFORMATION &region)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system takes the address as a pointer
    return VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof(region)) ==
               sizeof(region) &&
           region.State == MEM_COMMIT && region.Type == MEM_IMAGE &&
           region.AllocationBase != nullptr;
}

constexpr DWORD kExecutable =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The program's function table, made at build time from the linker's symbols and carried in
// the executable's section .qvsym: a first line of its own, then one line per function,
// "RVA NAME" with the RVA as 8 hexadecimal digits, in increasing order. A program built without
// one (the test programs) names its frames by module and offset only.
constexpr std::array<char, IMAGE_SIZEOF_SHORT_NAME> kSymbolSection = {'.', 'q', 'v',  's',
                                                                      'y', 'm', '\0', '\0'};
constexpr std::string_view kSymbolMagic = "quorvane function table 1\n";

struct TSymbolTable {
    const char *begin = nullptr; // the first function's line
    const char *end = nullptr;
};

TSymbolTable ProgramSymbols()
{
    const auto *base = reinterpret_cast<const unsigned char *>(&__ImageBase);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + __ImageBase.e_lfanew);
    // The section headers follow the optional header (what IMAGE_FIRST_SECTION computes).
    const auto *section = reinterpret_cast<const IMAGE_SECTION_HEADER *>(
        reinterpret_cast<const unsigned char *>(&headers->OptionalHeader) +
        headers->FileHeader.SizeOfOptionalHeader);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        if (std::memcmp(section->Name, kSymbolSection.data(), kSymbolSection.size()) != 0) {
            continue;
        }
        const auto *begin = reinterpret_cast<const char *>(base + section->VirtualAddress);
        std::size_t size = section->Misc.VirtualSize;
        if (size < kSymbolMagic.size() ||
            std::memcmp(begin, kSymbolMagic.data(), kSymbolMagic.size()) != 0) {
            return {};
        }
        // The section may end in zero padding.
        while (size > 0 && begin[size - 1] != '\n') {
            --size;
        }
        return {begin + kSymbolMagic.size(), begin + size};
    }
    return {};
}

// Found once, before main: the headers are read in place.
const TSymbolTable kProgramSymbols = ProgramSymbols();

constexpr int kRvaDigits = 8;

std::uint32_t LineRva(const char *line)
{
    std::uint32_t rva = 0;
    for (int i = 0; i < kRvaDigits; ++i) {
        const char c = line[i];
        rva = rva << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return rva;
}

// The line of the last function that starts at or before rva, or nullptr; a binary search
// over the lines, each step backing up to the start of the line it lands in.
const char *FunctionLine(const TSymbolTable &table, std::uint32_t rva)
{
    const char *low = table.begin;
    const char *high = table.end;
    const char *found = nullptr;
    while (low < high) {
        const char *line = low + (high - low) / 2;
        while (line > low && line[-1] != '\n') {
            --line;
        }
        if (high - line <= kRvaDigits) {
            break; // a malformed last line
        }
        if (LineRva(line) <= rva) {
            found = line;
            low = static_cast<const char *>(
                      std::memchr(line, '\n', static_cast<std::size_t>(high - line))) +
                  1;
        } else {
            high = line;
        }
    }
    return found;
}

// " NAME+0xOFFSET" for an address of the program's own image, when its table names one.
void AddFunction(TReportText &text, std::uintptr_t offset)
{
    const TSymbolTable &table = kProgramSymbols;
    const char *line = table.begin != nullptr && offset <= 0xffffffffU
                           ? FunctionLine(table, static_cast<std::uint32_t>(offset))
                           : nullptr;
    if (line == nullptr) {
        return;
    }
    const char *name = line + kRvaDigits + 1;
    const auto *lineEnd = static_cast<const char *>(
        std::memchr(name, '\n', static_cast<std::size_t>(table.end - name)));
    if (lineEnd == nullptr || lineEnd == name) {
        return; // an empty name marks the end of the code
    }
    text.Text(" ").Untrusted(name, static_cast<std::size_t>(lineEnd - name));
    text.Text("+").Hex(offset - LineRva(line));
}

// The name of a processor architecture as SYSTEM_INFO gives it.
const char *ArchitectureName(WORD architecture)
{
    switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "x64";
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "x86";
    case PROCESSOR_ARCHITECTURE_ARM:
        return "ARM";
#ifdef PROCESSOR_ARCHITECTURE_ARM64
    case PROCESSOR_ARCHITECTURE_ARM64:
        return "ARM64";
#endif
    case PROCESSOR_ARCHITECTURE_IA64:
        return "Itanium";
    default:
        return nullptr;
    }
}

// Visits every entry of a Tool Help snapshot of what (TH32CS_SNAP...) with visit, or writes a
// line saying that the system gave none. entry is the caller's, on its stack.
template <typename Entry, typename Visit>
void ListSnapshot(TReportText &text, DWORD what, BOOL(WINAPI *first)(HANDLE, Entry *),
                  BOOL(WINAPI *next)(HANDLE, Entry *), Entry &entry, Visit visit)
{
    FileIo::TScopedHandle snapshot(CreateToolhelp32Snapshot(what, 0));
    // A module snapshot can fail while the loader changes the list; the system asks to try
    // again.
    for (int retry = 0; retry < 8 && !snapshot.Valid() && GetLastError() == ERROR_BAD_LENGTH;
         ++retry) {
        snapshot.Reset(CreateToolhelp32Snapshot(what, 0));
    }
    if (!snapshot.Valid()) {
        text.Text("  not listed: the system gave no snapshot (error ").Decimal(GetLastError());
        text.Text(")").Line();
        return;
    }
    entry.dwSize = sizeof(entry);
    for (BOOL more = first(snapshot.Get(), &entry); more; more = next(snapshot.Get(), &entry)) {
        visit();
        entry.dwSize = sizeof(entry);
    }
}

} // namespace

long CurrentThreadId() noexcept
{
    return static_cast<long>(GetCurrentThreadId());
}

void AddHeader(TReportText &text, const char *version) noexcept
{
    text.Text(kSeparator.data(), kSeparator.size()).Line();
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    text.Text("Time: ");
    Timestamp(text, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    text.Line();
    text.Text("Program: Quorvane ").Untrusted(version).Text(", process ");
    text.Decimal(GetCurrentProcessId()).Line();
    text.Text("System: Windows");
    if (kSystemVersion.kernel.dwMajorVersion != 0) {
        text.Text(" ").Decimal(kSystemVersion.kernel.dwMajorVersion);
        text.Text(".").Decimal(kSystemVersion.kernel.dwMinorVersion);
        text.Text(".").Decimal(kSystemVersion.kernel.dwBuildNumber);
    }
    if (kSystemVersion.wine != nullptr) {
        text.Text(" (Wine ").Untrusted(kSystemVersion.wine).Text(")");
    }
    text.Line();
}

void AddThreads(TReportText &text, long failingThread) noexcept
{
    text.Text("Thread: ").Signed(failingThread);
    if (static_cast<DWORD>(failingThread) == kMainThread) {
        text.Text(" (main thread)");
    }
    text.Line();
    text.Text("Threads:").Line();
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 thread = {};
    ListSnapshot(text, TH32CS_SNAPTHREAD, Thread32First, Thread32Next, thread, [&] {
        if (thread.th32OwnerProcessID != process) {
            return;
        }
        text.Text("  ").Decimal(thread.th32ThreadID).Text(" priority ").Signed(thread.tpBasePri);
        if (thread.th32ThreadID == kMainThread) {
            text.Text(" (main thread)");
        }
        if (thread.th32ThreadID == static_cast<DWORD>(failingThread)) {
            text.Text("  <- failed");
        }
        text.Line();
    });
}

std::uintptr_t InstructionAddress(const void *faultContext) noexcept
{
#ifdef _M_X64
    return static_cast<std::uintptr_t>(static_cast<const CONTEXT *>(faultContext)->Rip);
#else
    static_cast<void>(faultContext);
    return 0;
#endif
}

void AddRegisters(TReportText &text, const void *faultContext) noexcept
{
    text.Text("Registers:").Line();
#ifdef _M_X64
    const auto *c = static_cast<const CONTEXT *>(faultContext);
    text.Text("  rax ").Hex(c->Rax, 16).Text("  rbx ").Hex(c->Rbx, 16);
    text.Text("  rcx ").Hex(c->Rcx, 16).Text("  rdx ").Hex(c->Rdx, 16).Line();
    text.Text("  rsi ").Hex(c->Rsi, 16).Text("  rdi ").Hex(c->Rdi, 16);
    text.Text("  rbp ").Hex(c->Rbp, 16).Text("  rsp ").Hex(c->Rsp, 16).Line();
    text.Text("  r8  ").Hex(c->R8, 16).Text("  r9  ").Hex(c->R9, 16);
    text.Text("  r10 ").Hex(c->R10, 16).Text("  r11 ").Hex(c->R11, 16).Line();
    text.Text("  r12 ").Hex(c->R12, 16).Text("  r13 ").Hex(c->R13, 16);
    text.Text("  r14 ").Hex(c->R14, 16).Text("  r15 ").Hex(c->R15, 16).Line();
    text.Text("  rip ").Hex(c->Rip, 16).Text("  efl ").Hex(c->EFlags, 8).Line();
#else
    static_cast<void>(faultContext);
    text.Text("  not listed on this processor").Line();
#endif
}

void AddCode(TReportText &text, std::uintptr_t address) noexcept
{
    text.Text("Code around ").Hex(address).Text(":").Line();
    // Only the code of a loaded file is shown: never heap or stack memory, which may hold
    // secrets.
    MEMORY_BASIC_INFORMATION region = {};
    if (!ImageRegion(address, region) || (region.Protect & kExecutable) == 0 ||
        (region.Protect & PAGE_GUARD) != 0) {
        text.Text("  not in the code of a loaded file").Line();
        return;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    const std::uintptr_t end = start + region.RegionSize;
    constexpr std::uintptr_t kAround = 32;
    const std::uintptr_t from = address - start > kAround ? address - kAround : start;
    const std::uintptr_t to = end - address > kAround ? address + kAround : end;
    std::array<unsigned char, 2 * kAround> bytes{};
    SIZE_T got = 0;
    // Reading through the system fails with an error where a plain read of a page that went
    // away would fault again.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system takes the address to read as a pointer
    if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void *>(from), bytes.data(),
                           to - from, &got) ||
        got == 0) {
        text.Text("  not readable").Line();
        return;
    }
    AddCodeBytes(text, from, bytes.data(), got, address);
}

void AddCallStack(TReportText &text, const char *title, bool demangle) noexcept
{
    std::array<void *, kStackDepth> frames{};
    USHORT count = CaptureStackBackTrace(1, kStackDepth, frames.data(), nullptr);
    // Past the thread's first function the walk can go on with empty frames (under Wine).
    while (count > 0 && frames[count - 1] == nullptr) {
        --count;
    }
    AddFrames(text, title, frames.data(), count, demangle);
}

void AddFrames(TReportText &text, const char *title, void *const *frames, int count,
               bool demangle) noexcept
{
    // The names come demangled from the build's table.
    static_cast<void>(demangle);
    const auto program = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    text.Text("Call stack (").Text(title).Text("):").Line();
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        text.Text("  ");
        // Only an address inside a loaded image has a module: a frame at 0, or in memory of
        // no file, is its bare address.
        MEMORY_BASIC_INFORMATION region = {};
        std::array<wchar_t, MAX_PATH> path{};
        if (ImageRegion(address, region) &&
            GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path.data(),
                               static_cast<DWORD>(path.size())) > 0) {
            const wchar_t *name = path.data();
            for (const wchar_t *p = path.data(); *p != L'\0'; ++p) {
                if (*p == L'\\' || *p == L'/') {
                    name = p + 1;
                }
            }
            const auto base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
            AddWide(text, name);
            text.Text("+").Hex(address - base);
            if (base == program) {
                AddFunction(text, address - base);
            }
            text.Text(" ");
        }
        text.Text("[").Hex(address).Text("]").Line();
    }
}

void AddHardware(TReportText &text) noexcept
{
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatusEx(&memory);
    text.Text("Hardware:").Line();
    std::array<wchar_t, 256> model{};
    DWORD modelSize = sizeof(model) - sizeof(wchar_t);
    text.Text("  Processor: ");
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, model.data(),
                     &modelSize) == ERROR_SUCCESS &&
        model[0] != L'\0') {
        AddWide(text, model.data());
    } else {
        text.Text("unknown");
    }
    text.Line();
    text.Text("  Processor architecture: ");
    if (const char *name = ArchitectureName(system.wProcessorArchitecture)) {
        text.Text(name);
    } else {
        text.Text("unknown (").Decimal(system.wProcessorArchitecture).Text(")");
    }
    text.Line();
    text.Text("  Logical processors: ").Decimal(system.dwNumberOfProcessors).Line();
    text.Text("  Memory: ").Decimal(memory.ullTotalPhys / (1024 * 1024)).Text(" MiB").Line();
}

void AddModules(TReportText &text) noexcept
{
    text.Text("Modules:").Line();
    MODULEENTRY32W module = {};
    ListSnapshot(text, TH32CS_SNAPMODULE, Module32FirstW, Module32NextW, module, [&] {
        text.Text("  ").Hex(reinterpret_cast<std::uintptr_t>(module.modBaseAddr), 12).Text(" ");
        AddWide(text, module.szExePath);
        text.Line();
    });
}

void AddProcesses(TReportText &text) noexcept
{
    text.Text("Processes:").Line();
    PROCESSENTRY32W process = {};
    ListSnapshot(text, TH32CS_SNAPPROCESS, Process32FirstW, Process32NextW, process, [&] {
        text.Text("  ").Decimal(process.th32ProcessID).Text(" ");
        AddWide(text, process.szExeFile);
        text.Line();
    });
}

} // namespace CrashReport
