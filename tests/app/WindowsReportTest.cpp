// SPDX-License-Identifier: MIT
// The crash reporter on Windows, under the real application object: an exception from an event
// handler gives one report in %LOCALAPPDATA%\Quorvane\exceptionreport.txt and the window goes
// on; the file keeps to its cap, also with two processes appending at once; a fatal fault of a
// child process is reported through the unhandled-exception filter, the process ends, and the
// password it held is not in the report; std::terminate in a child is reported and ends it.
#include "Application.h"
#include "CommonMethods.h"
#include "CrashReportFile.h"
#include "CrashReporter.h"
#include "ReportFileReading.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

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

// The children: "append NAME COUNT" appends COUNT reports; "fail PASSWORDFILE" holds a password
// and then reads address 0.
int RunChild(const QStringList &arguments)
{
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
    void terminateIsReportedAndEndsWithStatus3();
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
