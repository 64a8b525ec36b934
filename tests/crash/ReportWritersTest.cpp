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
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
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

// The writers. "append FOLDER WRITER COUNT" appends COUNT reports and reads the file back after
// each; "kill-in-write FOLDER BYTES" is killed once its append has written BYTES bytes;
// "kill-at-change FOLDER CHANGES" is killed before the change after CHANGES others.
int RunWriter(const QStringList &arguments)
{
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
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TReportWritersTest : public QObject {
    Q_OBJECT

private slots:
    void writersAtTheCapKeepEveryReportThatFits_data();
    void writersAtTheCapKeepEveryReportThatFits();
    void killedAppendLeavesWholeOrMarkedReports_data();
    void killedAppendLeavesWholeOrMarkedReports();
    void killedTrimLeavesNothingBesideTheNextAppend();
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
