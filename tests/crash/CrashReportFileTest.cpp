// SPDX-License-Identifier: MIT
// The report file: appended, held to its cap by whole reports, robust against files that are
// not ours, shared safely by two processes, and silent when it cannot be written.
#include "CrashReportFile.h"
#include "CrashFileIo.h"
#include "ReportFileTesting.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kCap = 200000;

class TReportFolder {
public:
    TReportFolder()
        : folder_(root_.filePath("state/Quorvane")), file_(folder_ + "/exceptionreport.txt")
    {}

    const QString &Folder() const { return folder_; }
    const QString &File() const { return file_; }

    bool Append(const QByteArray &report)
    {
        return CrashReport::AppendReport(QFile::encodeName(folder_).constData(),
                                         QFile::encodeName(file_).constData(), report.constData(),
                                         static_cast<std::size_t>(report.size()), kCap,
                                         scratch_.data(), scratch_.size());
    }
    QByteArray Content() const { return ReadWhole(file_); }
    QString Path(const QString &name) const { return root_.filePath(name); }

private:
    QTemporaryDir root_;
    QString folder_;
    QString file_;
    std::vector<char> scratch_ = std::vector<char>(kCap + 1);
};

// What every append must leave, whatever was there before: a regular file within the cap that
// begins with a report and ends with the newest one whole.
void VerifyEndsWithNewest(const TReportFolder &reports, const QByteArray &newest)
{
    struct stat status = {};
    QVERIFY(lstat(QFile::encodeName(reports.File()).constData(), &status) == 0);
    QVERIFY(S_ISREG(status.st_mode));
    const QByteArray content = reports.Content();
    QVERIFY2(static_cast<std::size_t>(content.size()) <= kCap, QByteArray::number(content.size()));
    QVERIFY(content.startsWith(kSeparatorLine));
    QVERIFY(content.endsWith(newest));
    QVERIFY(SplitReports(content).last() == newest);
}

enum class TSetup { Content, SymbolicLink, DanglingLink, Pipe, HardLink };

// Reports about 5000 bytes each up to the cap, so that the next one has to drop the oldest.
void FillToCap(TReportFolder &reports)
{
    for (int i = 0; i < 40; ++i) {
        QVERIFY(reports.Append(MakeReport("old " + QByteArray::number(i), 4900)));
    }
    QVERIFY(reports.Content().size() > qsizetype(kCap) - 5000);
}

bool Overwrite(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// The report file after an append that nothing stops, made in a folder of its own from before.
QByteArray AppendedElsewhere(const QByteArray &before, const QByteArray &report);

// Every report of the file ends with its end line or the cut marker.
bool AllWhole(const QByteArray &content)
{
    const QList<QByteArray> all = SplitReports(content);
    return std::all_of(all.cbegin(), all.cend(), [](const QByteArray &report) {
        return report.endsWith(kEndLine) || report.endsWith(CrashReport::kCutMarker);
    });
}

QByteArray AppendedElsewhere(const QByteArray &before, const QByteArray &report)
{
    TReportFolder elsewhere;
    if (!QDir().mkpath(elsewhere.Folder()) || !Overwrite(elsewhere.File(), before) ||
        !elsewhere.Append(report)) {
        return {};
    }
    return elsewhere.Content();
}

} // namespace

Q_DECLARE_METATYPE(TSetup)

class TCrashReportFileTest : public QObject {
    Q_OBJECT

private slots:
    void firstReportCreatesPrivateFolderAndFile();
    void capDropsOldestWholeReports();
    void oversizedReportIsCutToFit_data();
    void oversizedReportIsCutToFit();
    void fileThatIsNotOursKeepsNewestReport_data();
    void fileThatIsNotOursKeepsNewestReport();
    void twoProcessesAppendingAtOnce_data();
    void twoProcessesAppendingAtOnce();
    void unwritablePlaceLosesReportSilently_data();
    void unwritablePlaceLosesReportSilently();
    void linkedFolderIsNotWrittenThrough();
    void trimKilledAtAnyStepLeavesOldOrNewFile();
    void fullDiskLeavesFileAsItWas_data();
    void fullDiskLeavesFileAsItWas();
};

void TCrashReportFileTest::firstReportCreatesPrivateFolderAndFile()
{
    TReportFolder reports;
    QVERIFY(!QFileInfo::exists(reports.Path("state")));
    const QByteArray report = MakeReport("first", 300);
    QVERIFY(reports.Append(report));
    QCOMPARE(reports.Content(), report);
    for (const QString &folder : {reports.Path("state"), reports.Folder()}) {
        struct stat status = {};
        QVERIFY(stat(QFile::encodeName(folder).constData(), &status) == 0);
        QCOMPARE(status.st_mode & 0777, 0700U);
    }
    struct stat status = {};
    QVERIFY(stat(QFile::encodeName(reports.File()).constData(), &status) == 0);
    QCOMPARE(status.st_mode & 0777, 0600U);
}

void TCrashReportFileTest::capDropsOldestWholeReports()
{
    TReportFolder reports;
    // Fixed, so a failure repeats; the sizes only have to vary.
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): test data, not a secret
    std::mt19937 sizes(4711);
    std::uniform_int_distribution<int> bodySize(200, 9000);
    std::vector<QByteArray> appended;
    std::size_t total = 0;
    while (total < 3 * kCap) {
        const QByteArray report =
            MakeReport("#" + QByteArray::number(appended.size()), bodySize(sizes));
        appended.push_back(report);
        total += static_cast<std::size_t>(report.size());
        QVERIFY(reports.Append(report));

        VerifyEndsWithNewest(reports, report);
        // The file is the newest reports, whole and in order, and no more was dropped than
        // needed: the next older one would not have fitted.
        const QList<QByteArray> kept = SplitReports(reports.Content());
        const std::size_t first = appended.size() - static_cast<std::size_t>(kept.size());
        std::size_t size = 0;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            QVERIFY(kept[i] == appended[first + static_cast<std::size_t>(i)]);
            size += static_cast<std::size_t>(kept[i].size());
        }
        if (first > 0) {
            QVERIFY(size + static_cast<std::size_t>(appended[first - 1].size()) > kCap);
        }
    }
}

void TCrashReportFileTest::oversizedReportIsCutToFit_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("size");

    QTest::newRow("exactly the cap, empty file") << 0 << int(kCap);
    QTest::newRow("one byte over the cap, empty file") << 0 << int(kCap) + 1;
    QTest::newRow("far over the cap, after other reports") << 20 << int(3 * kCap);
}

void TCrashReportFileTest::oversizedReportIsCutToFit()
{
    QFETCH(int, before);
    QFETCH(int, size);
    TReportFolder reports;
    for (int i = 0; i < before; ++i) {
        QVERIFY(reports.Append(MakeReport("before " + QByteArray::number(i), 3000)));
    }
    QByteArray large = MakeReport("large", size);
    large = large.left(size - kEndLine.size()) + kEndLine;
    QCOMPARE(large.size(), size);
    QVERIFY(reports.Append(large));

    const QByteArray content = reports.Content();
    const QByteArray cutMarker = QByteArrayView(CrashReport::kCutMarker).toByteArray();
    const QByteArray expected = static_cast<std::size_t>(size) <= kCap
                                    ? large
                                    : large.left(qsizetype(kCap) - cutMarker.size()) + cutMarker;
    QVERIFY(content == expected);

    // A report after a cut one still finds the file in order.
    const QByteArray next = MakeReport("next", 500);
    QVERIFY(reports.Append(next));
    VerifyEndsWithNewest(reports, next);
}

void TCrashReportFileTest::fileThatIsNotOursKeepsNewestReport_data()
{
    QTest::addColumn<TSetup>("setup");
    QTest::addColumn<QByteArray>("content");

    // Fixed, so a failure repeats; any bytes will do.
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): test data, not a secret
    std::mt19937 bytes(12345);
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i) {
        garbage += static_cast<char>(bytes() & 0xff);
    }
    QByteArray ours;
    for (int i = 0; i < 60; ++i) {
        ours += MakeReport("old " + QByteArray::number(i), 5000);
    }
    const QByteArray whole = MakeReport("whole", 2000);

    QTest::newRow("binary garbage") << TSetup::Content << garbage;
    QTest::newRow("text without a separator")
        << TSetup::Content << QByteArray("notes\nmore notes\n");
    QTest::newRow("foreign and larger than the cap")
        << TSetup::Content << QByteArray(int(kCap) + 100000, 'x');
    QTest::newRow("reports larger than the cap") << TSetup::Content << ours;
    QTest::newRow("garbage in front of reports") << TSetup::Content << garbage + '\n' + whole;
    QTest::newRow("separator inside a line") << TSetup::Content << "junk " + whole;
    QTest::newRow("report cut off without its newline")
        << TSetup::Content << whole + whole.left(whole.size() / 2);
    QTest::newRow("empty file") << TSetup::Content << QByteArray();
    QTest::newRow("symbolic link to another file")
        << TSetup::SymbolicLink << QByteArray("precious\n");
    QTest::newRow("dangling symbolic link") << TSetup::DanglingLink << QByteArray();
    QTest::newRow("named pipe") << TSetup::Pipe << QByteArray();
    QTest::newRow("hard link to another file") << TSetup::HardLink << QByteArray("precious\n");
    QTest::newRow("hard link to reports of another place") << TSetup::HardLink << ours.left(30000);
}

void TCrashReportFileTest::fileThatIsNotOursKeepsNewestReport()
{
    QFETCH(TSetup, setup);
    QFETCH(QByteArray, content);
    TReportFolder reports;
    QVERIFY(QDir().mkpath(reports.Folder()));
    const QByteArray file = QFile::encodeName(reports.File());
    const QString target = reports.Path("elsewhere.txt");
    switch (setup) {
    case TSetup::Content: {
        QFile existing(reports.File());
        QVERIFY(existing.open(QIODevice::WriteOnly));
        QCOMPARE(existing.write(content), content.size());
        break;
    }
    case TSetup::SymbolicLink: {
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write(content), content.size());
        QVERIFY(QFile::link(target, reports.File()));
        break;
    }
    case TSetup::DanglingLink:
        QVERIFY(QFile::link(target, reports.File()));
        break;
    case TSetup::Pipe:
        QVERIFY(mkfifo(file.constData(), 0600) == 0);
        break;
    case TSetup::HardLink: {
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write(content), content.size());
        other.close();
        QVERIFY(link(QFile::encodeName(target).constData(), file.constData()) == 0);
        break;
    }
    }

    const QByteArray report = MakeReport("newest", 1500);
    QVERIFY(reports.Append(report));
    VerifyEndsWithNewest(reports, report);
    // Whatever stood in the way was replaced, never written through.
    if (setup == TSetup::SymbolicLink || setup == TSetup::HardLink) {
        QCOMPARE(ReadWhole(target), content);
    }
    if (setup == TSetup::DanglingLink) {
        QVERIFY(!QFileInfo::exists(target));
    }
    for (const QByteArray &kept : SplitReports(reports.Content())) {
        QVERIFY(kept.startsWith(kSeparatorLine));
    }
}

void TCrashReportFileTest::twoProcessesAppendingAtOnce_data()
{
    QTest::addColumn<int>("perProcess");
    QTest::addColumn<int>("bodySize");

    QTest::newRow("within the cap") << 150 << 500;
    QTest::newRow("well past the cap") << 400 << 600;
}

void TCrashReportFileTest::twoProcessesAppendingAtOnce()
{
    QFETCH(int, perProcess);
    QFETCH(int, bodySize);
    constexpr int kProcesses = 2;
    TReportFolder reports;
    std::map<QByteArray, std::pair<int, int>> expected; // report -> (process, number)
    std::size_t everything = 0;
    std::vector<std::vector<QByteArray>> own(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        for (int n = 0; n < perProcess; ++n) {
            const QByteArray name =
                "process " + QByteArray::number(p) + " #" + QByteArray::number(n);
            own[std::size_t(p)].push_back(MakeReport(name, bodySize + 37 * (n % 5)));
            expected[own[std::size_t(p)].back()] = {p, n};
            everything += static_cast<std::size_t>(own[std::size_t(p)].back().size());
        }
    }

    // Both children wait on the pipe until the parent closes it, then append as fast as they can.
    std::array<int, 2> start{};
    QVERIFY(pipe(start.data()) == 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(start[1]);
            char ignored = 0;
            while (read(start[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            bool all = true;
            for (const QByteArray &report : own[std::size_t(p)]) {
                all = reports.Append(report) && all;
            }
            _exit(all ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    const QByteArray content = reports.Content();
    QVERIFY(static_cast<std::size_t>(content.size()) <= kCap);
    QVERIFY(content.startsWith(kSeparatorLine));
    const QList<QByteArray> kept = SplitReports(content);
    std::vector<std::vector<int>> seen(kProcesses);
    for (const QByteArray &report : kept) {
        const auto found = expected.find(report);
        QVERIFY2(found != expected.end(), report.left(200).constData()); // whole, not mixed
        seen[std::size_t(found->second.first)].push_back(found->second.second);
    }
    // Each process's surviving reports are its newest ones, in order: only the oldest of the
    // file were dropped. Within the cap, none was dropped at all.
    for (const std::vector<int> &numbers : seen) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            QCOMPARE(numbers[i], perProcess - int(numbers.size()) + int(i));
        }
    }
    if (everything <= kCap) {
        QCOMPARE(kept.size(), kProcesses * perProcess);
    }
}

void TCrashReportFileTest::unwritablePlaceLosesReportSilently_data()
{
    QTest::addColumn<QString>("obstacle");

    QTest::newRow("a file where the folder should be") << "file-for-folder";
    QTest::newRow("a folder where the file should be") << "folder-for-file";
    QTest::newRow("a folder without write permission") << "read-only";
}

void TCrashReportFileTest::unwritablePlaceLosesReportSilently()
{
    QFETCH(QString, obstacle);
    TReportFolder reports;
    if (obstacle == "file-for-folder") {
        QFile blocker(reports.Path("state"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (obstacle == "folder-for-file") {
        QVERIFY(QDir().mkpath(reports.File()));
    } else {
        if (geteuid() == 0) {
            QSKIP("permissions do not bind the superuser");
        }
        QVERIFY(QDir().mkpath(reports.Folder()));
        QVERIFY(chmod(QFile::encodeName(reports.Folder()).constData(), 0500) == 0);
    }
    QVERIFY(!reports.Append(MakeReport("lost", 400)));
    QVERIFY(!QFileInfo(reports.File()).isFile());
    if (obstacle == "folder-for-file") {
        QVERIFY(QFileInfo(reports.File()).isDir());
    }
    if (obstacle == "read-only") {
        chmod(QFile::encodeName(reports.Folder()).constData(), 0700);
    }
}

void TCrashReportFileTest::linkedFolderIsNotWrittenThrough()
{
    // The Quorvane folder is a symbolic link to a folder elsewhere: the report is lost rather
    // than written where the link leads.
    TReportFolder reports;
    const QString elsewhere = reports.Path("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(reports.Path("state")));
    QVERIFY(QFile::link(elsewhere, reports.Folder()));
    QVERIFY(!reports.Append(MakeReport("lost", 400)));
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(QFileInfo(reports.Folder()).isSymLink());

    // Links further up are the user's own business (a home folder often is one).
    TReportFolder above;
    const QString realState = above.Path("real-state");
    QVERIFY(QDir().mkpath(realState));
    QVERIFY(QFile::link(realState, above.Path("state")));
    const QByteArray report = MakeReport("kept", 400);
    QVERIFY(above.Append(report));
    QCOMPARE(ReadWhole(realState + "/Quorvane/exceptionreport.txt"), report);
}

void TCrashReportFileTest::trimKilledAtAnyStepLeavesOldOrNewFile()
{
    TReportFolder reports;
    FillToCap(reports);
    const QByteArray before = reports.Content();
    const QByteArray newest = MakeReport("newest", 6000);

    const QByteArray after = AppendedElsewhere(before, newest);
    QVERIFY(after != before && after.endsWith(newest));

    // A child process is killed before its first change, its second... until one gets through.
    bool finished = false;
    for (int kill = 0; kill < 64 && !finished; ++kill) {
        QVERIFY(Overwrite(reports.File(), before));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            changesBeforeKill = kill;
            CrashReport::FileIo::SetChangeHook(InjectFault);
            _exit(reports.Append(newest) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        const QByteArray content = reports.Content();
        QVERIFY2(content == before || content == after,
                 qPrintable(QString("killed before change %1: %2 bytes, neither the old file "
                                    "(%3) nor the new one (%4)")
                                .arg(kill)
                                .arg(content.size())
                                .arg(before.size())
                                .arg(after.size())));
        finished = WEXITSTATUS(status) != kKilledStatus;
        if (finished) {
            QCOMPARE(WEXITSTATUS(status), 0);
            QVERIFY(content == after);
        }
    }
    QVERIFY(finished);

    // A later append cleans up after the killed ones: the folder holds the report file alone.
    QVERIFY(Overwrite(reports.File(), before));
    QVERIFY(reports.Append(newest));
    QCOMPARE(
        QDir(reports.Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"exceptionreport.txt"});
}

void TCrashReportFileTest::fullDiskLeavesFileAsItWas_data()
{
    QTest::addColumn<bool>("full"); // the file is at its cap, so the append trims it
    QTest::addColumn<int>("room");  // bytes the disk takes before it is full

    for (const bool full : {false, true}) {
        const QByteArray path = full ? "trim, " : "append, ";
        QTest::newRow(path + "no room") << full << 0;
        QTest::newRow(path + "one byte") << full << 1;
        QTest::newRow(path + "8 KiB") << full << 8192;
        QTest::newRow(path + "all but the last byte") << full << -1;
    }
}

void TCrashReportFileTest::fullDiskLeavesFileAsItWas()
{
    QFETCH(bool, full);
    QFETCH(int, room);
    TReportFolder reports;
    if (full) {
        FillToCap(reports);
    } else {
        for (int i = 0; i < 3; ++i) {
            QVERIFY(reports.Append(MakeReport("old " + QByteArray::number(i), 3000)));
        }
    }
    const QByteArray before = reports.Content();
    const QByteArray newest = MakeReport("newest", 12000);
    // "All but the last byte": of whatever the append writes, which a trim makes the whole file.
    const qsizetype everything = full ? AppendedElsewhere(before, newest).size() : newest.size();
    bytesBeforeFull = room >= 0 ? room : everything - 1;
    CrashReport::FileIo::SetChangeHook(InjectFault);
    const bool written = reports.Append(newest);
    CrashReport::FileIo::SetChangeHook(nullptr);
    bytesBeforeFull = -1;

    QVERIFY(!written);
    const QByteArray content = reports.Content();
    QVERIFY2(content == before ||
                 (content.startsWith(before) && content.endsWith(CrashReport::kCutMarker)),
             qPrintable(QString("%1 bytes, %2 before").arg(content.size()).arg(before.size())));
    QVERIFY(AllWhole(content));

    // With room again, the next report goes in as usual.
    const QByteArray next = MakeReport("next", 2000);
    QVERIFY(reports.Append(next));
    VerifyEndsWithNewest(reports, next);
    QVERIFY(AllWhole(reports.Content()));
}

QTEST_APPLESS_MAIN(TCrashReportFileTest)

#include "CrashReportFileTest.moc"
