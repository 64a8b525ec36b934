// SPDX-License-Identifier: MIT
// Fatal faults: a child process that fails writes one report and then ends with its own
// signal, and the password it held is nowhere in that report.
#include "ReportFileReading.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// NOLINTNEXTLINE(readability-redundant-declaration): POSIX headers need not declare it (macOS)
extern char **environ;

namespace {

QString childProgram; // from the command line

struct TChildEnd {
    int status = 0;
    pid_t pid = 0;
};

// Starts the child with HOME and XDG_STATE_HOME below root.
bool StartChild(const QString &mode, const QTemporaryDir &root, pid_t &pid)
{
    std::vector<std::string> environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_STATE_HOME=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    environment.push_back("HOME=" + root.filePath("home").toStdString());
    environment.push_back("XDG_STATE_HOME=" + root.filePath("state").toStdString());
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    std::string program = childProgram.toStdString();
    std::string modeArgument = mode.toStdString();
    std::string passwordFile = root.filePath("password").toStdString();
    std::array<char *, 4> argv = {program.data(), modeArgument.data(), passwordFile.data(),
                                  nullptr};
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0;
}

// Runs the child and waits for its end.
bool RunChild(const QString &mode, const QTemporaryDir &root, TChildEnd &end)
{
    return StartChild(mode, root, end.pid) && waitpid(end.pid, &end.status, 0) == end.pid;
}

// The report file of a child run below root.
QString ReportFile(const QTemporaryDir &root)
{
    return root.filePath("state/Quorvane/exceptionreport.txt");
}

// Every run of 8 characters of the password, as UTF-8 and as UTF-16 (little-endian).
std::vector<QByteArray> PasswordPieces(const QByteArray &password)
{
    std::vector<QByteArray> pieces;
    for (qsizetype i = 0; i + 8 <= password.size(); ++i) {
        const QByteArray piece = password.mid(i, 8);
        pieces.push_back(piece);
        QByteArray wide;
        for (const char c : piece) {
            wide += c;
            wide += '\0';
        }
        pieces.push_back(wide);
    }
    return pieces;
}

} // namespace

class TFatalFaultTest : public QObject {
    Q_OBJECT

private slots:
    void reportedThenEndsWithItsSignal_data();
    void reportedThenEndsWithItsSignal();
    void secondSignalWaitsForFirstReport();
    void earlierHandlerGetsFaultAfterReport();
};

void TFatalFaultTest::reportedThenEndsWithItsSignal_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("patterns"); // each must match the report

#if defined(__x86_64__)
    const QString registers =
        R"(^Registers:\n  rax 0x[0-9a-f]{16}.*\n(  .*\n)*  rip 0x[0-9a-f]{16})";
#elif defined(__aarch64__)
    const QString registers =
        "^Registers:\\n  x00 0x[0-9a-f]{16}.*\\n(  .*\\n)*  pc  0x[0-9a-f]{16}";
#else
    const QString registers = "^Registers:$";
#endif
    const QString code =
        R"(^Code around 0x[0-9a-f]+:\n(  .*\n)*  0x[0-9a-f]{16}:( [0-9a-f]{2})* \[[0-9a-f]{2}\])";
    const QString stack = R"(^Call stack \(of the failing thread\):\n(  .*\n)*  \S*crash_child\()";

    QTest::newRow("null dereference")
        << "null-dereference" << SIGSEGV
        << QStringList{"^Signal: SIGSEGV \\(invalid memory access\\), code [12]; the process ends$",
                       "^Fault address: 0x0$", registers, code, stack};
    QTest::newRow("stack overflow")
        << "stack-overflow" << SIGSEGV
        << QStringList{"^Signal: SIGSEGV \\(invalid memory access\\)", registers, code,
                       R"(\(_Z14RecurseForeveri\+0x[0-9a-f]+\))"};
    QTest::newRow("uncaught exception")
        << "uncaught-exception" << SIGABRT
        << QStringList{"^Failure: std::terminate was called; the process ends$",
                       "^Exception: std::runtime_error$",
                       "^Message: thrown with nobody to catch it$",
                       R"(^Call stack \(where std::terminate was called\):\n)"};
    QTest::newRow("abort") << "abort" << SIGABRT
                           << QStringList{
                                  "^Signal: SIGABRT \\(abort\\), code -6; the process ends$",
                                  "^Sent by process \\d+$", stack};
}

void TFatalFaultTest::reportedThenEndsWithItsSignal()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QStringList, patterns);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath("home")));

    TChildEnd end;
    QVERIFY(RunChild(mode, root, end));
    QVERIFY2(WIFSIGNALED(end.status), qPrintable(QString::number(end.status)));
    QCOMPARE(WTERMSIG(end.status), signal);

    const QString reportFile = ReportFile(root);
    const QByteArray content = ReadWhole(reportFile);
    const QList<QByteArray> reports = SplitReports(content);
    QCOMPARE(reports.size(), 1);
    QVERIFY(content.startsWith(kSeparatorLine));
    QVERIFY2(content.endsWith(kEndLine), content.right(300).constData());
    struct stat status = {};
    QVERIFY(stat(QFile::encodeName(reportFile).constData(), &status) == 0);
    QCOMPARE(status.st_mode & 0777, 0600U);

    const QString text = QString::fromUtf8(content);
    QVERIFY(text.contains(
        QRegularExpression("^Thread: " + QString::number(end.pid) + " \\S+ \\(main thread\\)$",
                           QRegularExpression::MultilineOption)));
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        QVERIFY2(expression.isValid(), qPrintable(pattern));
        QVERIFY2(expression.match(text).hasMatch(), qPrintable(pattern));
    }

    // No 8 characters in a row of the 60-character password appear, in either encoding. With
    // 72 equally likely characters, a given run matches given report bytes by chance with
    // probability 72^-8 (1.4e-15); over 106 runs and at most 200000 positions that is below
    // 3e-8 a run of the test.
    const QByteArray password = ReadWhole(root.filePath("password"));
    QCOMPARE(password.size(), 60);
    for (const QByteArray &piece : PasswordPieces(password)) {
        QVERIFY2(!content.contains(piece), "the report holds part of the password");
    }
}

void TFatalFaultTest::secondSignalWaitsForFirstReport()
{
    // Another fatal signal while the report of the first is being written (kill -SEGV, then
    // kill -ABRT at once) must neither cut that report short nor change how the process ends.
    // Several runs, since the second signal lands at a different point of the report each time.
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkpath(root.filePath("home")));
        TChildEnd end;
        QVERIFY(StartChild("wait", root, end.pid));
        // The password file is written just before the child waits.
        for (int wait = 0; wait < 1000 && ReadWhole(root.filePath("password")).size() < 60;
             ++wait) {
            QThread::msleep(10);
        }
        QCOMPARE(ReadWhole(root.filePath("password")).size(), 60);
        QCOMPARE(kill(end.pid, SIGSEGV), 0);
        QCOMPARE(kill(end.pid, SIGABRT), 0);
        QCOMPARE(waitpid(end.pid, &end.status, 0), end.pid);
        QVERIFY2(WIFSIGNALED(end.status), qPrintable(QString::number(end.status)));
        QCOMPARE(WTERMSIG(end.status), SIGSEGV);

        const QByteArray content = ReadWhole(ReportFile(root));
        QCOMPARE(SplitReports(content).size(), 1);
        QVERIFY(content.contains("\nSignal: SIGSEGV (invalid memory access), code 0;"));
        QVERIFY2(content.endsWith(kEndLine), content.right(300).constData());
    }
}

void TFatalFaultTest::earlierHandlerGetsFaultAfterReport()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir().mkpath(root.filePath("home")));
    TChildEnd end;
    QVERIFY(RunChild("after-own-handler", root, end));
    // The child's own handler ends it with 42, after the report.
    QVERIFY2(WIFEXITED(end.status), qPrintable(QString::number(end.status)));
    QCOMPARE(WEXITSTATUS(end.status), 42);
    const QByteArray content = ReadWhole(ReportFile(root));
    QCOMPARE(SplitReports(content).size(), 1);
    QVERIFY(content.contains("\nSignal: SIGSEGV (invalid memory access), code "));
    QVERIFY(content.endsWith(kEndLine));
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        return 2;
    }
    childProgram = QString::fromLocal8Bit(argv[1]);
    --argc;
    argv[1] = argv[0];
    TFatalFaultTest test;
    return QTest::qExec(&test, argc, argv + 1);
}

#include "FatalFaultTest.moc"
