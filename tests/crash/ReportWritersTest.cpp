// SPDX-License-Identifier: MIT
// Several processes at one report file, on every platform: writers at the cap lose no append
// and never leave fewer reports than fit under it, and a writer killed in the middle of an
// append leaves only reports that are whole or marked as cut. The test runs itself as the
// writers.
#include "CrashReportFile.h"
#include "ReportFileTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kCap = 200000;
constexpr int kBodySize = 8000; // reports of about 8 KB
const QString kFileName = "exceptionreport.txt";

QString ReportPath(const QString &folder)
{
    return folder + '/' + kFileName;
}

bool Append(const QString &folder, const QByteArray &report)
{
    std::vector<char> scratch(kCap + 1);
    const QByteArray folderName = QDir::toNativeSeparators(folder).toUtf8();
    const QByteArray file = QDir::toNativeSeparators(ReportPath(folder)).toUtf8();
    return CrashReport::AppendReport(folderName.constData(), file.constData(), report.constData(),
                                     static_cast<std::size_t>(report.size()), kCap, scratch.data(),
                                     scratch.size());
}

// The report file as another writer could meet it at any moment. On Windows it is opened the
// way the writers open it, so that reading it never stands in the way of their replacing it.
QByteArray ReadShared(const QString &path)
{
#ifdef _WIN32
    // ReplaceFileW may move the old file away a moment before it moves the new one in (Wine's
    // does): the file is looked for again then.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 1000 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Sleep(1);
        }
    }
    QByteArray content;
    if (file == INVALID_HANDLE_VALUE) {
        return content;
    }
    char buffer[65536];
    DWORD done = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &done, nullptr) && done > 0) {
        content.append(buffer, static_cast<qsizetype>(done));
    }
    CloseHandle(file);
    return content;
#else
    return ReadWhole(path);
#endif
}

// The writers' reports, about 8 KB each; the numbers in their names have one width, so that
// their sizes differ only by their writers' names, by a few bytes.
QByteArray WriterReport(const QByteArray &writer, int number)
{
    return MakeReport(writer + " #" + QByteArray::number(number).rightJustified(4, '0'), kBodySize);
}

// How many reports fit under the cap at the least: as many as of the largest, the writers'.
int ReportsThatFit()
{
    return static_cast<int>(kCap / static_cast<std::size_t>(WriterReport("writer 0", 0).size()));
}

// Bits of a writer's exit status.
constexpr int kAppendFailed = 1;
constexpr int kHistoryShrank = 2;

// How long a writer's first change waits, in milliseconds, when the test asks it to.
int firstChangeDelay = 0;

bool DelayFirstChange(std::size_t & /*length*/)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(firstChangeDelay));
    firstChangeDelay = 0;
    return true;
}

// The writers. "append FOLDER WRITER COUNT" appends COUNT reports and reads the file back after
// each; "append-one FOLDER WRITER DELAY" says "ready", waits for a line on its input and then
// appends one report, its first change held back DELAY ms; "kill-in-write FOLDER BYTES" is
// killed once its append has written BYTES bytes; "kill-at-change FOLDER CHANGES" is killed
// before the change after CHANGES others.
int RunWriter(const QStringList &arguments)
{
    if (arguments.size() == 4 && arguments[0] == "append-one") {
        static_cast<void>(std::fputs("ready\n", stdout));
        static_cast<void>(std::fflush(stdout));
        std::array<char, 16> line{};
        if (std::fgets(line.data(), static_cast<int>(line.size()), stdin) == nullptr) {
            return 100;
        }
        firstChangeDelay = arguments[3].toInt();
        if (firstChangeDelay > 0) {
            CrashReport::FileIo::SetChangeHook(DelayFirstChange);
        }
        return Append(arguments[1], WriterReport(arguments[2].toUtf8(), 0)) ? 0 : kAppendFailed;
    }
    if (arguments.size() == 4 && arguments[0] == "append") {
        const QString &folder = arguments[1];
        const int fit = ReportsThatFit();
        int status = 0;
        for (int n = 0; n < arguments[3].toInt(); ++n) {
            if (!Append(folder, WriterReport(arguments[2].toUtf8(), n))) {
                status |= kAppendFailed;
                static_cast<void>(std::fprintf(stderr, "append %d failed\n", n));
            }
            const qsizetype held = SplitReports(ReadShared(ReportPath(folder))).size();
            if (held < fit) {
                status |= kHistoryShrank;
                static_cast<void>(std::fprintf(stderr,
                                               "after append %d the file held %d reports, not %d\n",
                                               n, static_cast<int>(held), fit));
            }
        }
        return status;
    }
    if (arguments.size() == 3 && arguments[0] == "kill-in-write") {
        bytesBeforeKill = arguments[2].toLongLong();
    } else if (arguments.size() == 3 && arguments[0] == "kill-at-change") {
        changesBeforeKill = arguments[2].toInt();
    } else {
        return 100;
    }
    CrashReport::FileIo::SetChangeHook(InjectFault);
    return Append(arguments[1], WriterReport("killed", 0)) ? 0 : 1;
}

std::unique_ptr<QProcess> StartWriter(const QStringList &arguments)
{
    auto writer = std::make_unique<QProcess>();
    writer->setProgram(QCoreApplication::applicationFilePath());
    writer->setArguments(QStringList{"--writer"} + arguments);
    writer->setProcessChannelMode(QProcess::ForwardedChannels);
    writer->start();
    return writer;
}

// The exit code of a writer that ran to its end.
int Finished(QProcess &writer)
{
    return writer.waitForFinished(300000) && writer.exitStatus() == QProcess::NormalExit
               ? writer.exitCode()
               : -1;
}

// The file filled with whole reports up to the cap.
bool FillToCap(const QString &folder)
{
    for (int n = 0; n < ReportsThatFit(); ++n) {
        if (!Append(folder, WriterReport("before", n))) {
            return false;
        }
    }
    return SplitReports(ReadWhole(ReportPath(folder))).size() == ReportsThatFit();
}

QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// What a writer can find at the report's name instead of a report file of its own.
enum class TOddObject { SymbolicLink, HardLink, Pipe };
// How the first writer is held back in the middle of taking the name back: by the test's hand
// in its file operations, or by strace delaying its first unlinkat in the kernel's path.
enum class THeldBack { ChangeHook, Strace };

// Puts an object of kind at path; target is a file elsewhere that it may lead to.
bool MakeOddObject(TOddObject kind, const QString &path, const QString &target)
{
#ifdef _WIN32
    return kind == TOddObject::HardLink &&
           CreateHardLinkW(
               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
               nullptr) != 0;
#else
    const QByteArray name = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(target);
    switch (kind) {
    case TOddObject::SymbolicLink:
        return symlink(to.constData(), name.constData()) == 0;
    case TOddObject::HardLink:
        return link(to.constData(), name.constData()) == 0;
    case TOddObject::Pipe:
        return mkfifo(name.constData(), 0600) == 0;
    }
    return false;
#endif
}

// A writer of one report that says when it is ready and appends when told to.
std::unique_ptr<QProcess> StartOneReportWriter(const QString &folder, const QString &name,
                                               THeldBack heldBack, int delay)
{
    auto writer = std::make_unique<QProcess>();
    const QStringList arguments = {"--writer", "append-one", folder, name,
                                   QString::number(heldBack == THeldBack::ChangeHook ? delay : 0)};
    if (heldBack == THeldBack::Strace && delay > 0) {
        writer->setProgram(QStandardPaths::findExecutable("strace"));
        writer->setArguments(
            QStringList{"-qq", "-o", "/dev/null", "-e", "trace=unlinkat", "-e",
                        "inject=unlinkat:delay_enter=" + QString::number(delay * 1000) + ":when=1",
                        QCoreApplication::applicationFilePath()} +
            arguments);
        // LeakSanitizer cannot work under a tracer; the writers' leaks are checked elsewhere.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        writer->setProcessEnvironment(environment);
    } else {
        writer->setProgram(QCoreApplication::applicationFilePath());
        writer->setArguments(arguments);
    }
    writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer->start();
    return writer;
}

bool WaitUntilReady(QProcess &writer)
{
    if (!writer.waitForStarted(30000)) {
        return false;
    }
    while (!writer.canReadLine()) {
        if (!writer.waitForReadyRead(30000)) {
            return false;
        }
    }
    // Windows writes the newline as CR LF.
    return writer.readLine().trimmed() == "ready";
}

} // namespace

Q_DECLARE_METATYPE(TOddObject)
Q_DECLARE_METATYPE(THeldBack)

class TReportWritersTest : public QObject {
    Q_OBJECT

private slots:
    void writersAtTheCapKeepEveryReportThatFits_data();
    void writersAtTheCapKeepEveryReportThatFits();
    void killedAppendLeavesWholeOrMarkedReports_data();
    void killedAppendLeavesWholeOrMarkedReports();
    void killedTrimLeavesNothingBesideTheNextAppend();
    void writersTakingTheNameBackTogetherKeepBothReports_data();
    void writersTakingTheNameBackTogetherKeepBothReports();
};

void TReportWritersTest::writersAtTheCapKeepEveryReportThatFits_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("perWriter");

    QTest::newRow("2 writers, 400 reports each") << 2 << 400;
    QTest::newRow("8 writers, 40 reports each") << 8 << 40;
}

void TReportWritersTest::writersAtTheCapKeepEveryReportThatFits()
{
    QFETCH(int, writers);
    QFETCH(int, perWriter);
    QTemporaryDir root;
    const QString folder = root.filePath("Quorvane");
    QVERIFY(FillToCap(folder));

    std::vector<std::unique_ptr<QProcess>> running;
    running.reserve(static_cast<std::size_t>(writers));
    for (int w = 0; w < writers; ++w) {
        running.push_back(StartWriter(
            {"append", folder, "writer " + QString::number(w), QString::number(perWriter)}));
    }
    std::vector<int> statuses;
    statuses.reserve(running.size());
    for (const std::unique_ptr<QProcess> &writer : running) {
        statuses.push_back(Finished(*writer));
    }
    for (const int status : statuses) {
        QVERIFY2(status < 0 || (status & kAppendFailed) == 0, "an append was lost");
        QVERIFY2(status < 0 || (status & kHistoryShrank) == 0,
                 "the file held fewer reports than fit under the cap");
        QCOMPARE(status, 0);
    }

    // The file is the newest reports, whole, as many as fit; of each writer only its newest,
    // in order.
    const QByteArray content = ReadWhole(ReportPath(folder));
    QVERIFY(static_cast<std::size_t>(content.size()) <= kCap);
    const QList<QByteArray> kept = SplitReports(content);
    QCOMPARE(kept.size(), ReportsThatFit());
    QVERIFY(content.startsWith(kSeparatorLine));
    std::map<QByteArray, std::pair<int, int>> expected; // report -> (writer, number)
    for (int w = 0; w < writers; ++w) {
        for (int n = 0; n < perWriter; ++n) {
            expected[WriterReport("writer " + QByteArray::number(w), n)] = {w, n};
        }
    }
    std::vector<std::vector<int>> seen(static_cast<std::size_t>(writers));
    for (const QByteArray &report : kept) {
        const auto found = expected.find(report);
        QVERIFY2(found != expected.end(), report.left(200).constData());
        seen[static_cast<std::size_t>(found->second.first)].push_back(found->second.second);
    }
    for (const std::vector<int> &numbers : seen) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            QCOMPARE(numbers[i], perWriter - int(numbers.size()) + int(i));
        }
    }
    QCOMPARE(FolderEntries(folder), QStringList{kFileName});
}

void TReportWritersTest::killedAppendLeavesWholeOrMarkedReports_data()
{
    QTest::addColumn<int>("bytes"); // of the killed append that reach the file
    QTest::addColumn<int>("kills"); // writers killed so, one after the other

    const int size = static_cast<int>(WriterReport("killed", 0).size());
    const int separator = static_cast<int>(kSeparatorLine.size());
    QTest::newRow("before its first byte") << 0 << 1;
    QTest::newRow("inside the separator line") << separator - 5 << 1;
    QTest::newRow("right after the separator line") << separator << 1;
    QTest::newRow("in the middle of a line") << size / 2 + 7 << 1;
    QTest::newRow("at a page boundary") << 4096 << 1;
    QTest::newRow("inside the end line") << size - 10 << 1;
    QTest::newRow("all but the last newline") << size - 1 << 1;
    QTest::newRow("two killed in the middle, one after the other") << size / 2 + 7 << 2;
}

void TReportWritersTest::killedAppendLeavesWholeOrMarkedReports()
{
    QFETCH(int, bytes);
    QFETCH(int, kills);
    QTemporaryDir root;
    const QString folder = root.filePath("Quorvane");
    for (int n = 0; n < 3; ++n) {
        QVERIFY(Append(folder, WriterReport("before", n)));
    }
    const QByteArray before = ReadWhole(ReportPath(folder));
    for (int kill = 0; kill < kills; ++kill) {
        const std::unique_ptr<QProcess> writer =
            StartWriter({"kill-in-write", folder, QString::number(bytes)});
        QCOMPARE(Finished(*writer), kKilledStatus);
    }
    QCOMPARE(ReadWhole(ReportPath(folder)).left(before.size()), before);

    const QByteArray next = WriterReport("next", 0);
    QVERIFY(Append(folder, next));
    const QByteArray content = ReadWhole(ReportPath(folder));
    QVERIFY(content.startsWith(before));
    for (const QByteArray &report : SplitReports(content)) {
        QVERIFY2(report.endsWith(kEndLine) || report.endsWith(CrashReport::kCutMarker),
                 ("neither whole nor marked: ..." + report.right(100)).constData());
    }
    QVERIFY(content.endsWith(next));
    QCOMPARE(SplitReports(content).last(), next);
    // Nothing written, nothing marked.
    if (bytes == 0) {
        QCOMPARE(content, before + next);
    }
}

void TReportWritersTest::killedTrimLeavesNothingBesideTheNextAppend()
{
    // A writer at the cap is killed before each of its changes in turn until one leaves its
    // trimmed file half made beside the report; the next append, one that needs no trim,
    // removes it.
    QTemporaryDir root;
    const QString folder = root.filePath("Quorvane");
    QVERIFY(FillToCap(folder));
    const QByteArray before = ReadWhole(ReportPath(folder));
    bool leftBehind = false;
    for (int changes = 0; changes < 16 && !leftBehind; ++changes) {
        const std::unique_ptr<QProcess> writer =
            StartWriter({"kill-at-change", folder, QString::number(changes)});
        QCOMPARE(Finished(*writer), kKilledStatus);
        QCOMPARE(ReadWhole(ReportPath(folder)), before);
        leftBehind = FolderEntries(folder).size() > 1;
    }
    QVERIFY(leftBehind);

    const QByteArray small = MakeReport("small", 400);
    QVERIFY(before.size() + small.size() <= qsizetype(kCap));
    QVERIFY(Append(folder, small));
    QCOMPARE(ReadWhole(ReportPath(folder)), before + small);
    QCOMPARE(FolderEntries(folder), QStringList{kFileName});
}

void TReportWritersTest::writersTakingTheNameBackTogetherKeepBothReports_data()
{
    QTest::addColumn<TOddObject>("kind");
    QTest::addColumn<THeldBack>("heldBack");

    QTest::newRow("hard link, held back by the hook")
        << TOddObject::HardLink << THeldBack::ChangeHook;
#ifndef _WIN32
    QTest::newRow("symbolic link, held back by the hook")
        << TOddObject::SymbolicLink << THeldBack::ChangeHook;
    QTest::newRow("named pipe, held back by the hook") << TOddObject::Pipe << THeldBack::ChangeHook;
#endif
#ifdef __linux__
    QTest::newRow("symbolic link, unlinkat held back by strace")
        << TOddObject::SymbolicLink << THeldBack::Strace;
    QTest::newRow("hard link, unlinkat held back by strace")
        << TOddObject::HardLink << THeldBack::Strace;
    QTest::newRow("named pipe, unlinkat held back by strace")
        << TOddObject::Pipe << THeldBack::Strace;
#endif
}

void TReportWritersTest::writersTakingTheNameBackTogetherKeepBothReports()
{
    // A link or a pipe stands at the report's name. The first writer is held back (300 ms) in
    // the middle of taking the name back; the second starts halfway through, takes it back,
    // makes the file and writes its report within that time. Both are told their report was
    // written: both reports are in the file, and what the link led to is untouched.
    QFETCH(TOddObject, kind);
    QFETCH(THeldBack, heldBack);
    if (heldBack == THeldBack::Strace) {
        QVERIFY2(!QStandardPaths::findExecutable("strace").isEmpty(),
                 "strace is missing (Debian package strace)");
    }
    QTemporaryDir root;
    const QString folder = root.filePath("Quorvane");
    QVERIFY(QDir().mkpath(folder));
    const QString target = root.filePath("elsewhere.txt");
    const QByteArray precious = "precious\n";
    {
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write(precious), precious.size());
    }
    QVERIFY(MakeOddObject(kind, ReportPath(folder), target));

    // The hook holds back for less: on Windows the second writer waits out the first one's
    // handle on the link it deletes, and such waits last about 200 ms at most.
    const int held = heldBack == THeldBack::Strace ? 300 : 200;
    const std::unique_ptr<QProcess> first =
        StartOneReportWriter(folder, "writer A", heldBack, held);
    const std::unique_ptr<QProcess> second = StartOneReportWriter(folder, "writer B", heldBack, 0);
    QVERIFY(WaitUntilReady(*first));
    QVERIFY(WaitUntilReady(*second));
    first->write("go\n");
    QVERIFY(first->waitForBytesWritten(30000));
    std::this_thread::sleep_for(std::chrono::milliseconds(held / 2));
    second->write("go\n");
    QVERIFY(second->waitForBytesWritten(30000));
    QCOMPARE(Finished(*second), 0);
    QCOMPARE(Finished(*first), 0);

    const QList<QByteArray> kept = SplitReports(ReadWhole(ReportPath(folder)));
    QVERIFY2(kept.contains(WriterReport("writer A", 0)), "writer A's report is not in the file");
    QVERIFY2(kept.contains(WriterReport("writer B", 0)), "writer B's report is not in the file");
    QCOMPARE(kept.size(), 2);
    QCOMPARE(ReadWhole(target), precious);
    QCOMPARE(FolderEntries(folder), QStringList{kFileName});
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "--writer") {
        return RunWriter(QCoreApplication::arguments().mid(2));
    }
    TReportWritersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReportWritersTest.moc"
