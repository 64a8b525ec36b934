// SPDX-License-Identifier: MIT
// The /proc readers on files of known content: the line reader at the edges of its buffer, the
// mapping parser on real and broken lines, the walk over numbered folder entries.
#include "ProcFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <string>
#include <vector>

using CrashReport::Proc::TLineReader;

namespace {

constexpr std::size_t kBuffer = 4096; // the line reader's buffer

QByteArray Letters(int count, char letter)
{
    return {count, letter};
}

// The lines the reader returns for a file of this content.
std::vector<QByteArray> ReadLines(const QString &path)
{
    std::vector<QByteArray> lines;
    TLineReader reader(QFile::encodeName(path).constData());
    const char *line = nullptr;
    std::size_t length = 0;
    while (reader.Next(line, length)) {
        lines.emplace_back(line, static_cast<qsizetype>(length));
    }
    return lines;
}

using TLines = std::vector<QByteArray>;

} // namespace

Q_DECLARE_METATYPE(TLines)

class TProcFilesTest : public QObject {
    Q_OBJECT

private slots:
    void lineReader_data();
    void lineReader();
    void lineReaderOnMissingFile();
    void mapping_data();
    void mapping();
    void numberedEntries();

private:
    QTemporaryDir folder_;
};

void TProcFilesTest::lineReader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TLines>("expected"); // a line longer than the buffer comes back cut

    const auto full = [](int count, char letter) {
        return Letters(count, letter).left(static_cast<qsizetype>(kBuffer));
    };
    QTest::newRow("empty file") << QByteArray() << TLines{};
    QTest::newRow("one line without a final newline") << QByteArray("abc") << TLines{"abc"};
    QTest::newRow("one line") << QByteArray("abc\n") << TLines{"abc"};
    QTest::newRow("blank lines kept") << QByteArray("\n\na\n\n") << TLines{"", "", "a", ""};
    for (const int size : {4095, 4096, 4097, 9000}) {
        const QByteArray name = QByteArray::number(size);
        QTest::newRow("a line of " + name + ", then a short one")
            << Letters(size, 'x') + "\nnext\n"
            << TLines{full(size, 'x'), "next"};
        QTest::newRow("short lines around a line of " + name)
            << "first\n" + Letters(size, 'y') + "\nlast\n"
            << TLines{"first", full(size, 'y'), "last"};
        QTest::newRow("a long last line of " + name + " without a newline")
            << "first\n" + Letters(size, 'z') << TLines{"first", full(size, 'z')};
    }
    // Lines that end exactly at, and one byte after, the buffer's end on the second fill.
    QTest::newRow("a newline as the buffer's last byte")
        << Letters(100, 'a') + '\n' + Letters(3994, 'b') + '\n' + "tail\n"
        << TLines{Letters(100, 'a'), Letters(3994, 'b'), "tail"};
    QTest::newRow("a newline as the first byte after the buffer")
        << Letters(100, 'a') + '\n' + Letters(3995, 'b') + '\n' + "tail\n"
        << TLines{Letters(100, 'a'), Letters(3995, 'b'), "tail"};
    QTest::newRow("many lines over many fills") <<
        [] {
            QByteArray many;
            for (int i = 0; i < 2000; ++i) {
                many += "line " + QByteArray::number(i) + '\n';
            }
            return many;
        }() <<
        [] {
            TLines many;
            for (int i = 0; i < 2000; ++i) {
                many.push_back("line " + QByteArray::number(i));
            }
            return many;
        }();
}

void TProcFilesTest::lineReader()
{
    QFETCH(QByteArray, content);
    QFETCH(TLines, expected);
    const QString path = folder_.filePath("lines");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    file.close();

    const TLines lines = ReadLines(path);
    QCOMPARE(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines[i] == expected[i], qPrintable(QString("line %1: %2 bytes, expected %3")
                                                         .arg(i)
                                                         .arg(lines[i].size())
                                                         .arg(expected[i].size())));
    }
}

void TProcFilesTest::lineReaderOnMissingFile()
{
    QVERIFY(ReadLines(folder_.filePath("missing")).empty());
}

void TProcFilesTest::mapping_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("end");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("code of a library")
        << QByteArray("7f1c2a400000-7f1c2a5b5000 r-xp 00026000 08:01 1835047    "
                      "/usr/lib/x86_64-linux-gnu/libc.so.6")
        << true << 0x7f1c2a400000ULL << 0x7f1c2a5b5000ULL << true << true
        << QByteArray("/usr/lib/x86_64-linux-gnu/libc.so.6");
    QTest::newRow("anonymous memory")
        << QByteArray("7ffd4a3f2000-7ffd4a413000 rw-p 00000000 00:00 0 ") << true
        << 0x7ffd4a3f2000ULL << 0x7ffd4a413000ULL << true << false << QByteArray();
    QTest::newRow("named region") << QByteArray("7ffd4a3f2000-7ffd4a413000 rw-p 00000000 00:00 0"
                                                "                          [stack]")
                                  << true << 0x7ffd4a3f2000ULL << 0x7ffd4a413000ULL << true << false
                                  << QByteArray("[stack]");
    QTest::newRow("path with blanks")
        << QByteArray("400000-401000 --xp 00000000 08:01 42 /opt/my app/bin (deleted)") << true
        << 0x400000ULL << 0x401000ULL << false << true << QByteArray("/opt/my app/bin (deleted)");
    QTest::newRow("empty line") << QByteArray() << false << 0ULL << 0ULL << false << false
                                << QByteArray();
    QTest::newRow("no range") << QByteArray("7f1c2a400000 r-xp") << false << 0ULL << 0ULL << false
                              << false << QByteArray();
    QTest::newRow("range without permissions")
        << QByteArray("1000-2000") << false << 0ULL << 0ULL << false << false << QByteArray();
}

void TProcFilesTest::mapping()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    CrashReport::Proc::TMapping mapping;
    QCOMPARE(CrashReport::Proc::ParseMapping(line.constData(),
                                             static_cast<std::size_t>(line.size()), mapping),
             parsed);
    if (!parsed) {
        return;
    }
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, end);
    QFETCH(bool, readable);
    QFETCH(bool, executable);
    QFETCH(QByteArray, path);
    QCOMPARE(qulonglong{mapping.start}, start);
    QCOMPARE(qulonglong{mapping.end}, end);
    QCOMPARE(mapping.readable, readable);
    QCOMPARE(mapping.executable, executable);
    QCOMPARE(QByteArray(mapping.path, static_cast<qsizetype>(mapping.pathLength)), path);
}

void TProcFilesTest::numberedEntries()
{
    // Enough entries that the walk needs several reads of its buffer, among names that are not
    // numbers or only start with one.
    const QString walked = folder_.filePath("walked");
    QVERIFY(QDir().mkpath(walked));
    std::set<std::uint64_t> expected;
    for (std::uint64_t i = 0; i < 600; ++i) {
        const std::uint64_t id = i * 7919 + 1;
        expected.insert(id);
        QVERIFY(QDir().mkpath(walked + '/' + QString::number(id)));
    }
    for (const char *other : {"self", "12abc", "x1", "-5", "1.5"}) {
        QVERIFY(QDir().mkpath(walked + '/' + other));
    }
    std::set<std::uint64_t> seen;
    CrashReport::Proc::ForEachNumberedEntry(QFile::encodeName(walked).constData(),
                                            [&seen](std::uint64_t id) { seen.insert(id); });
    QVERIFY(seen == expected);

    // A folder that cannot be opened visits nothing.
    int visits = 0;
    CrashReport::Proc::ForEachNumberedEntry(
        QFile::encodeName(folder_.filePath("missing")).constData(),
        [&visits](std::uint64_t) { ++visits; });
    QCOMPARE(visits, 0);
}

QTEST_APPLESS_MAIN(TProcFilesTest)

#include "ProcFilesTest.moc"
