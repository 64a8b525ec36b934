// SPDX-License-Identifier: MIT
// The crash reporter on Windows, under the real application object: an exception from an event
// handler gives one report in %LOCALAPPDATA%\Quorvane\exceptionreport.txt and the window goes
// on; the file keeps to its cap, also with two processes appending at once; a fatal fault of a
// child process is reported through the unhandled-exception filter, the process ends, and the
// password it held is not in the report, while the code around the fault is; a fault of the
// real program (a thread started in quorvane.exe at address 0, or in one of its functions),
// also stripped, gives a report with every section filled and the program's frames named;
// std::terminate in a child is reported and ends it.
#include "Application.h"
#include "CommonMethods.h"
#include "CrashReportFile.h"
#include "CrashReporter.h"
#include "ReportFileReading.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace {

constexpr std::size_t kCap = 200000;
constexpr std::uintptr_t kAccessViolation = 0xC0000005;

QString reportFolder; // below the temporary LOCALAPPDATA; set by main

// Seen from outside, so the compiler keeps the password alive up to the fault and cannot tell
// that the address is 0.
const char16_t *volatile keptOnHeap = nullptr;
volatile std::uintptr_t nullAddress = 0;

QString ReportFile()
{
    return reportFolder + "/exceptionreport.txt";
}

// A report as the reporter writes it, named and of about size bytes.
QByteArray MakeReport(const QByteArray &name, int size)
{
    QByteArray report = kSeparatorLine + "Report: " + name + '\n';
    while (report.size() < size) {
        report += "  body of " + name + '\n';
    }
    return report + kEndLine;
}

bool Append(const QByteArray &report)
{
    std::vector<char> scratch(kCap + 1);
    const QByteArray folder = QDir::toNativeSeparators(reportFolder).toUtf8();
    const QByteArray file = QDir::toNativeSeparators(ReportFile()).toUtf8();
    return CrashReport::AppendReport(folder.constData(), file.constData(), report.constData(),
                                     static_cast<std::size_t>(report.size()), kCap, scratch.data(),
                                     scratch.size());
}

// The stack the calling thread is guaranteed for a stack overflow's handling, read back.
ULONG StackGuarantee()
{
    ULONG size = 0;
    return SetThreadStackGuarantee(&size) ? size : 0;
}

constexpr std::uintptr_t kPage = 4096;

[[gnu::noinline]] void WriteToAddressZero()
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a write to an address the compiler cannot see
    *reinterpret_cast<volatile int *>(nullAddress) = 1;
}

// Uses up the thread's stack until only left bytes are free above the point where it would
// overflow (the stack's last page and the guarantee, at least two pages, lie below that
// point), then faults: the report is written in what is left, as after a stack overflow.
[[gnu::noinline]] void FaultWithStackLeft(std::uintptr_t left)
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const std::uintptr_t overflowAt =
        low + kPage + std::max<std::uintptr_t>(StackGuarantee(), 2 * kPage);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    auto *used = static_cast<volatile char *>(__builtin_alloca(here - overflowAt - left));
    used[0] = 1;
    WriteToAddressZero();
}

// The children: "append NAME COUNT" appends COUNT reports; "fail PASSWORDFILE" holds a password
// and then reads address 0; "fail-on-little-stack guarantee" faults on a thread of its own with
// no more stack left than the thread's guarantee.
int RunChild(const QStringList &arguments)
{
    if (arguments.size() == 2 && arguments[0] == "fail-on-little-stack" &&
        arguments[1] == "guarantee") {
        const std::unique_ptr<QThread> thread(
            QThread::create([] { FaultWithStackLeft(StackGuarantee()); }));
        thread->start();
        thread->wait();
        return 3;
    }
    if (arguments.size() == 3 && arguments[0] == "append") {
        bool all = true;
        for (int i = 0; i < arguments[2].toInt(); ++i) {
            all = Append(MakeReport(arguments[1].toUtf8() + " #" + QByteArray::number(i),
                                    500 + 37 * (i % 5))) &&
                  all;
        }
        return all ? 0 : 1;
    }
    if (arguments.size() == 2 && arguments[0] == "fail") {
        const std::u16string password = CommonMethods::GeneratePassword(60, true, true, false);
        QFile out(arguments[1]);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(QString::fromStdU16String(password).toLatin1()) != 60) {
            return 2;
        }
        out.close();
        keptOnHeap = password.c_str();
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a write to an address the compiler cannot see
        *reinterpret_cast<volatile int *>(nullAddress) = 1;
        keptOnHeap = nullptr;
        return 3;
    }
    if (arguments.size() == 1 && arguments[0] == "terminate") {
        std::terminate();
    }
    return 2;
}

// The fault's code in the report is the bytes of this program's own image: the child is this
// executable, so the same offset from the image's start holds the same bytes here.
void CheckCodeAroundFault(const QByteArray &report)
{
    const QRegularExpression faultAt("\\nException code: 0x[0-9a-f]{8} at (0x[0-9a-f]+)\\n");
    const QRegularExpressionMatch fault = faultAt.match(QString::fromUtf8(report));
    QVERIFY(fault.hasMatch());
    const QString address = fault.captured(1);
    const QRegularExpression imageBase(
        "\\n  (0x[0-9a-f]{12,}) [^\\n]*\\\\test_windows_report\\.exe\\n",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch image = imageBase.match(QString::fromUtf8(report));
    QVERIFY2(image.hasMatch(), "the modules list this program");
    bool ok = false;
    const std::uintptr_t offset =
        address.toULongLong(&ok, 16) - image.captured(1).toULongLong(nullptr, 16);
    QVERIFY(ok);
    const auto *here = reinterpret_cast<const unsigned char *>(GetModuleHandleW(nullptr)) + offset;
    // The faulting byte is marked, with its neighbours on its line.
    const QByteArray marked = '[' + QByteArray::number(*here, 16).rightJustified(2, '0') + ']';
    const qsizetype code = report.indexOf("\nCode around " + address.toLatin1() + ":\n");
    QVERIFY2(code >= 0, report.constData());
    const qsizetype codeEnd = report.indexOf("\nCall stack", code);
    const QByteArray dump = report.mid(code, codeEnd - code);
    QVERIFY2(dump.contains(marked), dump.constData());
    QCOMPARE(dump.count('['), 1);
    // 32 bytes on each side, in rows of 16 with their addresses.
    QCOMPARE(dump.count(' ') - 2 * dump.count('\n'), 64);
}

QProcess *StartChild(const QStringList &arguments)
{
    auto *child = new QProcess;
    child->setProgram(QCoreApplication::applicationFilePath());
    child->setArguments(QStringList{"--child"} + arguments);
    child->start();
    return child;
}

} // namespace

class TWindowsReportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exceptionFromHandlerIsReportedAndWindowGoesOn();
    void fileKeepsToItsCapWithTwoWriters();
    void fatalFaultIsReportedAndEndsProcess();
    void faultOfTheProgramFillsEverySection_data();
    void faultOfTheProgramFillsEverySection();
    void terminateIsReportedAndEndsWithStatus3();
    void everyThreadKeepsStackForAReport_data();
    void everyThreadKeepsStackForAReport();
    void reportIsWrittenOnTheGuaranteedStack();
    void throwFromAnyModuleShowsWhereItWasThrown_data();
    void throwFromAnyModuleShowsWhereItWasThrown();
};

void TWindowsReportTest::init()
{
    QFile::remove(ReportFile());
}

void TWindowsReportTest::exceptionFromHandlerIsReportedAndWindowGoesOn()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton("Throw", &window);
    layout->addWidget(button);
    int calls = 0;
    connect(button, &QPushButton::clicked, &window, [&calls] {
        ++calls;
        throw std::runtime_error("thrown by a handler");
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&window, button->rect().center()));
        QCOMPARE(calls, click);
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        const QList<QByteArray> reports = SplitReports(ReadWhole(ReportFile()));
        QCOMPARE(reports.size(), click);
        for (const QByteArray &report : reports) {
            QVERIFY(report.contains("\nException: std::runtime_error\n"));
            QVERIFY(report.contains("\nMessage: thrown by a handler\n"));
            QVERIFY(report.contains("\nCall stack (where the exception was thrown):\n"));
            QVERIFY(report.endsWith(kEndLine));
        }
    }
}

void TWindowsReportTest::fileKeepsToItsCapWithTwoWriters()
{
    QVERIFY(QDir().mkpath(reportFolder));
    constexpr int kPerChild = 250; // together well past the cap
    std::vector<QProcess *> children;
    for (const char *name : {"first", "second"}) {
        children.push_back(StartChild({"append", name, QString::number(kPerChild)}));
    }
    for (QProcess *child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        delete child;
    }
    const QByteArray content = ReadWhole(ReportFile());
    QVERIFY(static_cast<std::size_t>(content.size()) <= kCap);
    QVERIFY2(content.startsWith(kSeparatorLine),
             qPrintable(QString::number(content.size()) + ": " + content.left(300)));
    const QList<QByteArray> reports = SplitReports(content);
    QVERIFY(reports.size() > 10);
    for (const QByteArray &report : reports) {
        QVERIFY2(report.endsWith(kEndLine), report.left(200).constData()); // whole, not mixed
    }
    // Each writer's last report is the newest of its own, and is kept.
    for (const char *name : {"first", "second"}) {
        const QByteArray last =
            "Report: " + QByteArray(name) + " #" + QByteArray::number(kPerChild - 1) + '\n';
        QVERIFY(content.contains(last));
    }
    QCOMPARE(QDir(reportFolder).entryList(QDir::Files | QDir::Hidden),
             QStringList{"exceptionreport.txt"});
}

void TWindowsReportTest::fatalFaultIsReportedAndEndsProcess()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString passwordFile = scratch.filePath("password");
    QProcess *child = StartChild({"fail", passwordFile});
    QVERIFY(child->waitForFinished(60000));
    QCOMPARE(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(child->exitCode())),
             kAccessViolation);
    delete child;

    const QByteArray content = ReadWhole(ReportFile());
    QCOMPARE(SplitReports(content).size(), 1);
    QVERIFY(content.contains("\nException code: 0xc0000005 at 0x"));
    QVERIFY2(content.endsWith(kEndLine), content.right(300).constData());
    CheckCodeAroundFault(content);
    if (QTest::currentTestFailed()) {
        return;
    }

    // No 8 characters in a row of the 60-character password appear, in either encoding. With
    // 72 equally likely characters, a given run matches given report bytes by chance with
    // probability 72^-8 (1.4e-15); over 106 runs and at most 200000 positions that is below
    // 3e-8 a run of the test.
    const QByteArray password = ReadWhole(passwordFile);
    QCOMPARE(password.size(), 60);
    for (qsizetype i = 0; i + 8 <= password.size(); ++i) {
        const QByteArray piece = password.mid(i, 8);
        QByteArray wide;
        for (const char c : piece) {
            wide += c;
            wide += '\0';
        }
        QVERIFY2(!content.contains(piece) && !content.contains(wide),
                 "the report holds part of the password");
    }
}

namespace {

// The real program, from the build (a Unix path under Wine).
QString ProgramPath()
{
    QString program = qEnvironmentVariable("QUORVANE_PROGRAM");
    if (program.startsWith('/')) {
        program.prepend("Z:");
    }
    return program;
}

// Where a section of an executable file lies: its RVA, and its bytes in the file.
struct TFileSection {
    std::uint32_t rva = 0;
    QByteArray bytes;
};

// The section of the executable file image named name (up to 8 characters), read from the
// headers as the loader does; empty when there is none.
TFileSection FileSection(const QByteArray &image, const QByteArray &name)
{
    IMAGE_DOS_HEADER dos = {};
    if (image.size() < qsizetype{sizeof(dos)}) {
        return {};
    }
    std::memcpy(&dos, image.constData(), sizeof(dos));
    IMAGE_NT_HEADERS64 headers = {};
    if (dos.e_lfanew <= 0 || image.size() < dos.e_lfanew + qsizetype{sizeof(headers)}) {
        return {};
    }
    std::memcpy(&headers, image.constData() + dos.e_lfanew, sizeof(headers));
    const qsizetype first = dos.e_lfanew + qsizetype{offsetof(IMAGE_NT_HEADERS64, OptionalHeader)} +
                            headers.FileHeader.SizeOfOptionalHeader;
    for (int i = 0; i < headers.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section = {};
        const qsizetype at = first + i * qsizetype{sizeof(section)};
        if (image.size() < at + qsizetype{sizeof(section)}) {
            return {};
        }
        std::memcpy(&section, image.constData() + at, sizeof(section));
        const auto *sectionName = reinterpret_cast<const char *>(section.Name);
        if (QByteArray(sectionName, static_cast<qsizetype>(qstrnlen(sectionName, 8))) == name) {
            return {section.VirtualAddress,
                    image.mid(section.PointerToRawData,
                              std::min(section.SizeOfRawData, section.Misc.VirtualSize))};
        }
    }
    return {};
}

// The base of the executable of a running process.
std::uintptr_t ExecutableBase(DWORD process)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    MODULEENTRY32W module = {};
    module.dwSize = sizeof(module);
    const BOOL found = Module32FirstW(snapshot, &module);
    CloseHandle(snapshot);
    return found ? reinterpret_cast<std::uintptr_t>(module.modBaseAddr) : 0;
}

} // namespace

void TWindowsReportTest::faultOfTheProgramFillsEverySection_data()
{
    // A thread of the program started there, with 0 as its argument.
    QTest::addColumn<QByteArray>("function");
    QTest::newRow("at address 0") << QByteArray();
    // A member function given a null object: it faults on its first read, in the program's code.
    QTest::newRow("in a function of the program")
        << QByteArray("CrashReport::TReportText::Close()");
}

void TWindowsReportTest::faultOfTheProgramFillsEverySection()
{
    QFETCH(QByteArray, function);
    const QString program = ProgramPath();
    QVERIFY2(!program.isEmpty(), "QUORVANE_PROGRAM names quorvane.exe");
    const QByteArray image = ReadWhole(program);
    // The program's function table, where the start's RVA is found.
    const TFileSection table = FileSection(image, ".qvsym");
    QVERIFY2(table.bytes.startsWith("quorvane function table 1\n"), "quorvane.exe has its table");
    std::uint32_t startRva = 0;
    if (!function.isEmpty()) {
        const QRegularExpression line("\n([0-9a-f]{8}) " + QRegularExpression::escape(function) +
                                      "\n");
        const QRegularExpressionMatch found = line.match(QString::fromLatin1(table.bytes));
        QVERIFY2(found.hasMatch(), function.constData());
        startRva = found.captured(1).toUInt(nullptr, 16);
    }

    QProcess window;
    window.setProgram(program);
    window.start();
    QVERIFY2(window.waitForStarted(30000), qPrintable(window.errorString()));
    const QString pid = QString::number(window.processId());
    HANDLE process =
        OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                        PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                    FALSE, static_cast<DWORD>(pid.toULong()));
    QVERIFY(process != nullptr);
    // Idle once its window is up and its event loop waits: the reporter is in place by then.
    const DWORD idle = WaitForInputIdle(process, 60000);
    const std::uintptr_t base = ExecutableBase(static_cast<DWORD>(pid.toULong()));
    const std::uintptr_t start = startRva == 0 ? 0 : base + startRva;
    DWORD faultingThread = 0;
    HANDLE thread =
        idle == 0 && (start == 0 || base != 0)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of code in the other process
            ? CreateRemoteThread(process, nullptr, 0,
                                 reinterpret_cast<LPTHREAD_START_ROUTINE>(start), nullptr, 0,
                                 &faultingThread)
            : nullptr;
    if (thread != nullptr) {
        CloseHandle(thread);
    }
    CloseHandle(process);
    QCOMPARE(idle, DWORD{0});
    QVERIFY(faultingThread != 0);
    QVERIFY(window.waitForFinished(60000));
    QCOMPARE(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(window.exitCode())),
             kAccessViolation);

    const QByteArray report = ReadWhole(ReportFile());
    QCOMPARE(SplitReports(report).size(), 1);
    QVERIFY2(report.endsWith(kEndLine), report.right(300).constData());
    QVERIFY2(!report.contains("not listed"), report.constData());
    const QString text = QString::fromUtf8(report);
    const QString tid = QString::number(faultingThread);

    // Where it faulted: at 0, or inside the function started.
    const QRegularExpressionMatch fault =
        QRegularExpression("\nException code: 0xc0000005 at 0x([0-9a-f]+)\n").match(text);
    QVERIFY(fault.hasMatch());
    const std::uintptr_t faultAt = fault.captured(1).toULongLong(nullptr, 16);
    const QString faultHex = fault.captured(1);
    QString code;
    QString faultFrame;
    if (start == 0) {
        QCOMPARE(faultAt, std::uintptr_t{0});
        code = "\nCode around 0x0:\n  not in the code of a loaded file\n";
        // A frame in no module is its bare address.
        faultFrame = "\n  \\[0x0\\]\n";
    } else {
        QVERIFY(faultAt >= start && faultAt < start + 64);
        // The marked byte is the program's own, as its file holds it.
        const TFileSection programCode = FileSection(image, ".text");
        const auto faultByte = static_cast<unsigned char>(
            programCode.bytes.at(static_cast<qsizetype>(faultAt - base - programCode.rva)));
        code = "\nCode around 0x" + faultHex + ":\n(  0x[0-9a-f]{16}:( [0-9a-f]{2}| \\[" +
               QString::number(faultByte, 16).rightJustified(2, '0') + "\\]){16}\n){4}";
        faultFrame = "\n  quorvane\\.exe\\+0x" + QString::number(faultAt - base, 16) + " " +
                     QRegularExpression::escape(function) + "\\+0x" +
                     QString::number(faultAt - start, 16) + " \\[0x" + faultHex + "\\]\n";
    }

    // Every section, by a pattern each.
    struct TSection {
        const char *what;
        QString pattern;
    };
    const std::vector<TSection> sections = {
        {"header", "\nProgram: Quorvane [0-9.]+, process " + pid +
                       "\nSystem: Windows [0-9]+\\.[0-9]+\\.[0-9]+[^\n]*\n"},
        {"failing thread", "\nThread: " + tid + "\n"},
        {"threads", "\nThreads:\n(  [0-9]+ priority -?[0-9]+[^\n]*\n)+"},
        {"main thread", "\n  [0-9]+ priority -?[0-9]+ \\(main thread\\)\n"},
        {"failing thread listed", "\n  " + tid + " priority -?[0-9]+  <- failed\n"},
        {"registers", "\nRegisters:\n  rax 0x[0-9a-f]{16}[^\n]*\n(  [^\n]+\n){3}"
                      "  rip 0x0*" +
                          faultHex + "  efl 0x[0-9a-f]{8}\n"},
        {"code", code},
        {"call stack", "\nCall stack \\(of the failing thread\\):\n"},
        // The reporter's own frames are the program's: named from its table.
        {"named frame", "\n  quorvane\\.exe\\+0x[0-9a-f]+ CrashReport::Reporter::AddSections\\("
                        "[^\n]*\\)\\+0x[0-9a-f]+ \\[0x[0-9a-f]+\\]\n"},
        {"library frame",
         "\n  (?i:ntdll|kernel32|kernelbase)\\.dll\\+0x[0-9a-f]+ \\[0x[0-9a-f]+\\]\n"},
        {"faulting frame", faultFrame},
        {"hardware", "\nHardware:\n  Processor: [^\n]+\n  Processor architecture: x64\n"
                     "  Logical processors: [1-9][0-9]*\n  Memory: [1-9][0-9]* MiB\n"},
        {"modules", "\nModules:\n  0x[0-9a-f]{12,} [^\n]*\\\\quorvane\\.exe\n"},
        {"module Qt", "\n  0x[0-9a-f]{12,} [^\n]*\\\\Qt6Core\\.dll\n"},
        {"processes", "\nProcesses:\n(  [0-9]+ [^\n]+\n)+"},
        {"this process", "\n  " + pid + " quorvane\\.exe\n"},
        {"the parent", "\n  " + QString::number(QCoreApplication::applicationPid()) +
                           " test_windows_report\\.exe\n"},
    };
    for (const TSection &section : sections) {
        const QRegularExpression pattern(section.pattern);
        QVERIFY2(pattern.isValid(), section.what);
        QVERIFY2(pattern.match(text).hasMatch(),
                 qPrintable(QString("no %1 in:\n%2").arg(section.what, text)));
    }
    // No frame of the program is left without its function.
    const QRegularExpression unnamed("\n  quorvane\\.exe\\+0x[0-9a-f]+ \\[");
    QVERIFY2(!unnamed.match(text).hasMatch(), report.constData());
}

void TWindowsReportTest::terminateIsReportedAndEndsWithStatus3()
{
    // After its report the reporter ends the process itself, with abort's status and without
    // abort, whose run time would hand it to Windows Error Reporting or print its own words.
    QProcess *child = StartChild({"terminate"});
    QVERIFY(child->waitForFinished(60000));
    QCOMPARE(child->exitCode(), 3);
    QCOMPARE(child->readAllStandardOutput() + child->readAllStandardError(), QByteArray());
    delete child;

    const QByteArray content = ReadWhole(ReportFile());
    QCOMPARE(SplitReports(content).size(), 1);
    QVERIFY(content.contains("\nFailure: std::terminate was called; the process ends\n"));
    QVERIFY2(content.endsWith(kEndLine), content.right(300).constData());
}

namespace {

// The least stack a report must find after a stack overflow: under Wine a fatal report takes
// between 8 and 12 KiB, the system's own handling of the fault included.
constexpr ULONG kLeastReportStack = 16 * 1024;

enum class TThreadKind { Main, QtThread, StdThread, SystemThread };

// The stack guarantee of a thread of kind, read on that thread.
ULONG GuaranteeOn(TThreadKind kind)
{
    ULONG guarantee = 0;
    switch (kind) {
    case TThreadKind::Main:
        guarantee = StackGuarantee();
        break;
    case TThreadKind::QtThread: {
        std::unique_ptr<QThread> thread(
            QThread::create([&guarantee] { guarantee = StackGuarantee(); }));
        thread->start();
        thread->wait();
        break;
    }
    case TThreadKind::StdThread:
        std::thread([&guarantee] { guarantee = StackGuarantee(); }).join();
        break;
    case TThreadKind::SystemThread: {
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void *result) -> DWORD {
                *static_cast<ULONG *>(result) = StackGuarantee();
                return 0;
            },
            &guarantee, 0, nullptr);
        if (thread != nullptr) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        break;
    }
    }
    return guarantee;
}

} // namespace

Q_DECLARE_METATYPE(TThreadKind)

void TWindowsReportTest::everyThreadKeepsStackForAReport_data()
{
    QTest::addColumn<TThreadKind>("kind");
    QTest::newRow("the main thread") << TThreadKind::Main;
    QTest::newRow("a Qt thread") << TThreadKind::QtThread;
    QTest::newRow("a std::thread") << TThreadKind::StdThread;
    QTest::newRow("a thread of CreateThread") << TThreadKind::SystemThread;
}

void TWindowsReportTest::everyThreadKeepsStackForAReport()
{
    // A stack overflow is handled on what is left of the overflowed stack: the reporter has
    // every thread, the main one and each one started after it is installed, keep enough back.
    QFETCH(TThreadKind, kind);
    const ULONG guarantee = GuaranteeOn(kind);
    QVERIFY2(guarantee >= kLeastReportStack, qPrintable(QString::number(guarantee)));
}

void TWindowsReportTest::reportIsWrittenOnTheGuaranteedStack()
{
    // A thread uses up its stack to where it would overflow, less what it is guaranteed, and
    // faults: the report is written whole in that stack (Wine never hands a real stack overflow
    // to the filter, so this is the overflow's state as near as Wine can show it).
    // A child that hangs (a second fault in the filter, under Wine) is ended.
    const std::unique_ptr<QProcess> child(StartChild({"fail-on-little-stack", "guarantee"}));
    if (!child->waitForFinished(60000)) {
        child->kill();
        child->waitForFinished();
        QFAIL("the child did not end");
    }
    QCOMPARE(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(child->exitCode())),
             kAccessViolation);
    const QList<QByteArray> reports = SplitReports(ReadWhole(ReportFile()));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].contains("\nException code: 0xc0000005 at 0x"));
    QVERIFY2(reports[0].endsWith(kEndLine), reports[0].right(300).constData());
}

namespace {

// The throwers of the click below, each its own function, so that a frame of it can be told by
// its address. The first throws from libstdc++'s DLL, as std::string::at does there.
[[gnu::noinline]] void ThrowFromLibrary()
{
    const std::string empty;
    // The index past the end is the point: at() throws from the library.
    // cppcheck-suppress containerOutOfBounds
    static_cast<void>(empty.at(1));
}

[[gnu::noinline]] void ThrowFromProgram()
{
    throw std::runtime_error("thrown by the program");
}

// Catches what ThrowFromLibrary throws and throws it on again.
[[gnu::noinline]] void ThrowOnFromCatch()
{
    try {
        ThrowFromLibrary();
    } catch (...) {
        throw;
    }
}

// The frame addresses of the stack titled title in report.
std::vector<std::uintptr_t> StackFrames(const QByteArray &report, const QByteArray &title)
{
    std::vector<std::uintptr_t> frames;
    const qsizetype start = report.indexOf("\nCall stack (" + title + "):\n");
    if (start < 0) {
        return frames;
    }
    const qsizetype end = report.indexOf("\nCall stack", start + 1);
    const QString stack = QString::fromUtf8(report.mid(start, end - start));
    const QRegularExpression frame("\\[0x([0-9a-f]+)\\]\n");
    for (QRegularExpressionMatchIterator it = frame.globalMatch(stack); it.hasNext();) {
        frames.push_back(it.next().captured(1).toULongLong(nullptr, 16));
    }
    return frames;
}

} // namespace

void TWindowsReportTest::throwFromAnyModuleShowsWhereItWasThrown_data()
{
    QTest::addColumn<void *>("thrower");
    QTest::addColumn<void *>("site"); // the function the throw site is in
    QTest::addColumn<QByteArray>("type");

    const auto address = [](void (*function)()) { return reinterpret_cast<void *>(function); };
    QTest::newRow("std::out_of_range from libstdc++")
        << address(ThrowFromLibrary) << address(ThrowFromLibrary)
        << QByteArray("std::out_of_range");
    QTest::newRow("std::runtime_error from the program")
        << address(ThrowFromProgram) << address(ThrowFromProgram)
        << QByteArray("std::runtime_error");
    QTest::newRow("thrown on from a catch block")
        << address(ThrowOnFromCatch) << address(ThrowFromLibrary)
        << QByteArray("std::out_of_range");
}

void TWindowsReportTest::throwFromAnyModuleShowsWhereItWasThrown()
{
    // A click's handler calls a thrower: the stack where the exception was thrown holds the
    // function of the throw site (a return address a little past its start), whichever module
    // threw, before the stack where it was caught.
    QFETCH(void *, thrower);
    QFETCH(void *, site);
    QFETCH(QByteArray, type);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton("Throw", &window);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, &window,
            [thrower] { reinterpret_cast<void (*)()>(thrower)(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      button->mapTo(&window, button->rect().center()));

    const QByteArray report = ReadWhole(ReportFile());
    QCOMPARE(SplitReports(report).size(), 1);
    QVERIFY(report.contains("\nException: " + type + '\n'));
    const std::vector<std::uintptr_t> thrown =
        StackFrames(report, "where the exception was thrown");
    const auto start = reinterpret_cast<std::uintptr_t>(site);
    QVERIFY2(std::any_of(
                 thrown.cbegin(), thrown.cend(),
                 [start](std::uintptr_t frame) { return frame > start && frame < start + 0x100; }),
             report.constData());
    QVERIFY(report.indexOf("\nCall stack (where the exception was thrown):\n") <
            report.indexOf("\nCall stack (where the exception was caught):\n"));
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        // The parent's LOCALAPPDATA, inherited.
        TCrashReporter::Install();
        reportFolder = QDir::fromNativeSeparators(
            QString::fromStdString(TCrashReporter::DefaultReportFolder()));
        QStringList arguments;
        for (int i = 2; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        return RunChild(arguments);
    }
    // Reports go below a temporary LOCALAPPDATA, which the children inherit.
    QTemporaryDir root;
    if (!root.isValid()) {
        return 1;
    }
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(root.path()).toUtf8());
    reportFolder = root.filePath("Quorvane");
    TCrashReporter::Install();
    if (QDir::fromNativeSeparators(QString::fromStdString(TCrashReporter::ReportFile())) !=
        ReportFile()) {
        static_cast<void>(
            std::fprintf(stderr, "reports go to %s\n", TCrashReporter::ReportFile().c_str()));
        return 1;
    }
    TApplication application(argc, argv);
    TWindowsReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowsReportTest.moc"
