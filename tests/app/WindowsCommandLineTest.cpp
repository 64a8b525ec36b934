// SPDX-License-Identifier: MIT
// The window program's command line as Windows hands it over, run under the real quorvane.exe.
// Explorer starts a program of the GUI subsystem with no console and no standard handles, and
// passes a file when one is dropped on the program or the program is chosen to open it. Started
// so, the program opens its window whatever the arguments, since it has nowhere to answer.
// (That --help and --version reach the console of a parent that has one cannot be shown under
// Wine: a program started there this way does not reach the console of its parent.)
//   test_windows_command_line QUORVANE_EXE
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::wstring gProgram;

constexpr DWORD kStillRunning = STILL_ACTIVE;

// A Windows path for the program given on the command line, which may be a Unix one under Wine.
std::wstring WindowsPath(std::string path)
{
    if (!path.empty() && path.front() == '/') {
        path = "Z:" + path;
    }
    for (char &c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    std::wstring wide;
    for (const char c : path) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return wide;
}

std::string Narrow(const std::wstring &wide)
{
    std::string text;
    for (const wchar_t c : wide) {
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// Starts quorvane.exe with `arguments` and no standard handles, as Explorer starts a GUI
// program, waits up to `wait` milliseconds and returns its exit status,
// or kStillRunning after ending it when it was still running (its window open).
std::optional<DWORD> RunWithoutHandles(const std::wstring &arguments, DWORD wait)
{
    std::wstring command = L"\"" + gProgram + L"\" " + arguments;
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process = {};
    if (CreateProcessW(gProgram.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) == 0) {
        return std::nullopt;
    }
    CloseHandle(process.hThread);
    DWORD status = kStillRunning;
    if (WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hProcess);
    return status;
}

} // namespace

// A file dropped on the program, opened with it, or any argument when there is no console to
// answer on: the window opens (and is still open when the test ends it).
TEST(WindowsCommandLine, WindowOpensWhateverExplorerPasses)
{
    FreeConsole();
    const wchar_t *const cases[] = {
        L"-platform offscreen \"C:\\Users\\Public\\Documents\\notes.txt\"",
        L"-platform offscreen C:\\file.txt D:\\other.txt",
        L"-platform offscreen --bogus",
        L"-platform offscreen --version",
    };
    for (const wchar_t *arguments : cases) {
        const std::optional<DWORD> status = RunWithoutHandles(arguments, 3000);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, kStillRunning)
            << "quorvane.exe " << Narrow(arguments) << " ended with " << *status;
    }
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        return 2;
    }
    gProgram = WindowsPath(argv[1]);
    return RUN_ALL_TESTS();
}
