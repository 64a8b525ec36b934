// SPDX-License-Identifier: MIT
// Exceptions escaping event handlers under the real application object: each one appends a
// report, nothing is shown, and the window goes on working.
#include "Application.h"
#include "CrashReporter.h"
#include "ReportFileReading.h"

#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QSet<QWidget *> TopLevelWidgets()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return {widgets.cbegin(), widgets.cend()};
}

QString temporaryRoot; // HOME and the XDG folders point below it; set by main
QString reportFolder;

QString ReportFile()
{
    return reportFolder + "/exceptionreport.txt";
}

constexpr const char *kFieldText = "text of a field that stays out of reports";

using TThrower = std::function<void()>;

// A window whose handlers count their calls and then throw: a button's click slot, a key press
// override and a posted event override. It also holds a field with text in it.
class TThrowingWindow : public QWidget {
public:
    explicit TThrowingWindow(TThrower thrower) : thrower_(std::move(thrower))
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton("Throw", this);
        button->setObjectName("btnThrow");
        auto *field = new QLineEdit(kFieldText, this);
        layout->addWidget(button);
        layout->addWidget(field);
        setFocusPolicy(Qt::StrongFocus);
        connect(button, &QPushButton::clicked, this, [this] {
            ++calls;
            thrower_();
        });
    }

    QPushButton *button;
    int calls = 0;

protected:
    void keyPressEvent(QKeyEvent * /*event*/) override
    {
        ++calls;
        thrower_();
    }
    void customEvent(QEvent * /*event*/) override
    {
        ++calls;
        thrower_();
    }

private:
    TThrower thrower_;
};

enum class TRoute { Click, KeyPress, PostedEvent };

// A click on the button, delivered through the window as the window system would.
void Click(TThrowingWindow &window)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      window.button->mapTo(&window, window.button->rect().center()));
}

// Delivers an event along the route, through the toolkit's own dispatch.
void Deliver(TThrowingWindow &window, TRoute route)
{
    switch (route) {
    case TRoute::Click:
        Click(window);
        break;
    case TRoute::KeyPress:
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        break;
    case TRoute::PostedEvent:
        QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&window, QEvent::User);
        break;
    }
}

bool ShowAndActivate(QWidget &window)
{
    window.show();
    window.activateWindow();
    window.setFocus();
    return QTest::qWaitForWindowActive(&window);
}

// Collects what is written to standard error while it lives.
class TStandardErrorCapture {
public:
    TStandardErrorCapture() : path_(QFile::encodeName(QDir(temporaryRoot).filePath("stderr")))
    {
        static_cast<void>(std::fflush(stderr));
        saved_ = dup(2);
        const int capture = open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(capture, 2);
        close(capture);
    }
    ~TStandardErrorCapture() { Finish(); }
    TStandardErrorCapture(const TStandardErrorCapture &) = delete;
    TStandardErrorCapture &operator=(const TStandardErrorCapture &) = delete;
    TStandardErrorCapture(TStandardErrorCapture &&) = delete;
    TStandardErrorCapture &operator=(TStandardErrorCapture &&) = delete;

    QByteArray Finish()
    {
        if (saved_ >= 0) {
            static_cast<void>(std::fflush(stderr));
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        return ReadWhole(QFile::decodeName(path_));
    }

private:
    QByteArray path_;
    int saved_ = -1;
};

QByteArray ProcFile(const char *path)
{
    return ReadWhole(QString::fromLatin1(path)).trimmed();
}

} // namespace

// Outside the unnamed namespace and never inlined, so that the report's call stacks can name it.
[[gnu::noinline]] void ThrowSampleFailure();
void ThrowSampleFailure()
{
    throw std::runtime_error("sample failure");
}

Q_DECLARE_METATYPE(TThrower)
Q_DECLARE_METATYPE(TRoute)

class TApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void exceptionFromHandlerIsReportedAndProgramGoesOn_data();
    void exceptionFromHandlerIsReportedAndProgramGoesOn();
    void reportCarriesItsSections_data();
    void reportCarriesItsSections();
    void reportTimeIsNowInUtc();
    void unwritableFolderStillGoesOn();
    void hugeMessageCutsReportNotFile();
    void reportFolderFollowsBaseDirectoryRules_data();
    void reportFolderFollowsBaseDirectoryRules();

private:
    QByteArray sample_; // one report from a click, made in initTestCase
    QDateTime sampleBefore_;
    QDateTime sampleAfter_;
};

void TApplicationTest::initTestCase()
{
    // Installing the reporter and starting the application created nothing.
    QVERIFY(!QFileInfo::exists(reportFolder));

    TThrowingWindow window([] { ThrowSampleFailure(); });
    QVERIFY(ShowAndActivate(window));
    sampleBefore_ = QDateTime::currentDateTimeUtc().addMSecs(-999);
    Click(window);
    sampleAfter_ = QDateTime::currentDateTimeUtc();
    sample_ = ReadWhole(ReportFile());
    QCOMPARE(SplitReports(sample_).size(), 1);
}

void TApplicationTest::init()
{
    QFile::remove(ReportFile());
}

void TApplicationTest::exceptionFromHandlerIsReportedAndProgramGoesOn_data()
{
    QTest::addColumn<TRoute>("route");
    QTest::addColumn<TThrower>("thrower");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    QTest::newRow("click, int") << TRoute::Click << TThrower([] { throw 42; }) << "int"
                                << "42";
    QTest::newRow("click, std::string")
        << TRoute::Click << TThrower([] { throw std::string("a string thrown by a slot"); })
        << "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
        << "a string thrown by a slot";
    QTest::newRow("click, std::runtime_error")
        << TRoute::Click << TThrower([] { throw std::runtime_error("a runtime error"); })
        << "std::runtime_error"
        << "a runtime error";
    QTest::newRow("key press override, std::logic_error")
        << TRoute::KeyPress << TThrower([] { throw std::logic_error("a key press failed"); })
        << "std::logic_error"
        << "a key press failed";
    QTest::newRow("posted event override, message over two lines")
        << TRoute::PostedEvent << TThrower([] {
               throw std::out_of_range(std::string("first line\n").append(CrashReport::kSeparator));
           })
        << "std::out_of_range"
        << "first line\\x0a" + QString::fromLatin1(CrashReport::kSeparator);
}

void TApplicationTest::exceptionFromHandlerIsReportedAndProgramGoesOn()
{
    QFETCH(TRoute, route);
    QFETCH(TThrower, thrower);
    QFETCH(QString, type);
    QFETCH(QString, message);
    TThrowingWindow window(thrower);
    QVERIFY(ShowAndActivate(window));
    const QSet<QWidget *> windowsBefore = TopLevelWidgets();

    // Nothing on standard error and no warning through Qt's messages either.
    TStandardErrorCapture standardError;
    QTest::failOnWarning(QRegularExpression(".*"));
    Deliver(window, route);
    QCOMPARE(window.calls, 1);
    QList<QByteArray> reports = SplitReports(ReadWhole(ReportFile()));
    QCOMPARE(reports.size(), 1);

    // Nothing was shown: no new window, no box, no text on standard error.
    QCOMPARE(TopLevelWidgets(), windowsBefore);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(window.isVisible());

    // The window still works, and the same exception again is reported again.
    Deliver(window, route);
    QCOMPARE(standardError.Finish(), QByteArray());
    QCOMPARE(window.calls, 2);
    reports = SplitReports(ReadWhole(ReportFile()));
    QCOMPARE(reports.size(), 2);
    for (const QByteArray &report : reports) {
        QVERIFY(report.contains("\nException: " + type.toUtf8() + '\n'));
        QVERIFY(report.contains("\nMessage: " + message.toUtf8() + '\n'));
        QVERIFY(report.endsWith(kEndLine));
        QVERIFY(!report.contains(kFieldText));
    }
}

void TApplicationTest::reportCarriesItsSections_data()
{
    QTest::addColumn<QString>("pattern");

    const QString pid = QString::number(QCoreApplication::applicationPid());
    utsname system = {};
    QVERIFY(uname(&system) == 0);
    const auto escape = [](const QByteArray &text) {
        return QRegularExpression::escape(QString::fromUtf8(text));
    };
    QTest::newRow("separator first") << "\\A" + escape(kSeparatorLine);
    QTest::newRow("time") << R"(^Time: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)";
    QTest::newRow("program version and process")
        << "^Program: Quorvane " + QRegularExpression::escape(QUORVANE_VERSION) + ", process " +
               pid + "$";
    QTest::newRow("operating system and kernel")
        << "^System: " + escape(system.sysname) + ' ' + escape(system.release) + ' ';
    QTest::newRow("exception type") << "^Exception: std::runtime_error$";
    QTest::newRow("exception message") << "^Message: sample failure$";
    QTest::newRow("where it was caught")
        << R"(^Caught: event MouseButtonRelease \(3\) delivered to QPushButton "btnThrow"$)";
    QTest::newRow("failing thread")
        << "^Thread: " + pid + ' ' + escape(ProcFile("/proc/self/comm")) + " \\(main thread\\)$";
    QTest::newRow("every thread") << R"(^Threads:\n(  \d+ .*\n)*  )" + pid + " .*  <- failed$";
    // The stack at the throw names the function that threw, and comes before the one at the
    // catch.
    QTest::newRow("call stack where it was thrown")
        << "^Call stack \\(where the exception was thrown\\):\\n(  .*\\n)*"
           "  .*\\(ThrowSampleFailure\\(\\)\\+0x[0-9a-f]+\\)\\[0x[0-9a-f]+\\]\\n(  .*\\n)*"
           "Call stack \\(where the exception was caught\\):$";
    QTest::newRow("symbolized call stack")
        << "^Call stack \\(where the exception was caught\\):\\n(  .*\\n)*"
           "  .*\\(TApplication::notify\\(QObject\\*, QEvent\\*\\)\\+0x[0-9a-f]+\\)"
           "\\[0x[0-9a-f]+\\]$";
    QTest::newRow("hardware") << "^Hardware:\\n  Processor: .+\\n  Logical processors: [1-9]\\d*\\n"
                                 "  Memory: [1-9]\\d* MiB$";
    QTest::newRow("loaded modules")
        << R"(^Modules:\n(  .*\n)*  0x[0-9a-f]+ /\S*/libQt6Widgets\.so)";
    QTest::newRow("running processes")
        << "^Processes:\\n(  .*\\n)*  " + pid + ' ' + escape(ProcFile("/proc/self/comm")) + "$";
    QTest::newRow("end line last") << escape(kEndLine) + "\\z";
}

void TApplicationTest::reportCarriesItsSections()
{
    QFETCH(QString, pattern);
    const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
    QVERIFY2(expression.isValid(), qPrintable(expression.errorString()));
    QVERIFY2(expression.match(QString::fromUtf8(sample_)).hasMatch(), sample_.constData());
}

void TApplicationTest::reportTimeIsNowInUtc()
{
    const QRegularExpression time("^Time: (\\S+)$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = time.match(QString::fromUtf8(sample_));
    QVERIFY(found.hasMatch());
    const QDateTime stamp = QDateTime::fromString(found.captured(1), Qt::ISODate);
    QVERIFY(stamp.isValid());
    QCOMPARE(stamp.timeSpec(), Qt::UTC);
    QVERIFY2(sampleBefore_ <= stamp && stamp <= sampleAfter_, qPrintable(found.captured(1)));
}

void TApplicationTest::unwritableFolderStillGoesOn()
{
    // A file where the folder would go: nothing can be created there.
    const QString blocker = QDir(temporaryRoot).filePath("blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TCrashReporter::Install((blocker + "/Quorvane").toStdString());

    TThrowingWindow window([] { throw std::runtime_error("nowhere to write this"); });
    QVERIFY(ShowAndActivate(window));
    Click(window);
    Click(window);
    QCOMPARE(window.calls, 2);
    QVERIFY(window.isVisible());
    QCOMPARE(QFileInfo(blocker).size(), 0);

    TCrashReporter::Install(reportFolder.toStdString());
}

void TApplicationTest::hugeMessageCutsReportNotFile()
{
    TThrowingWindow window([] { throw std::runtime_error(std::string(300000, 'm')); });
    QVERIFY(ShowAndActivate(window));
    Click(window);
    Click(window);
    const QByteArray content = ReadWhole(ReportFile());
    QVERIFY(content.size() <= 200000);
    const QList<QByteArray> reports = SplitReports(content);
    QCOMPARE(reports.size(), 2);
    for (const QByteArray &report : reports) {
        QVERIFY(report.startsWith(kSeparatorLine + "Time: "));
        QVERIFY(report.contains("\nMessage: mmmm"));
        QVERIFY(report.endsWith(CrashReport::kCutMarker));
    }
}

void TApplicationTest::reportFolderFollowsBaseDirectoryRules_data()
{
    QTest::addColumn<QByteArray>("stateHome"); // a null array: the variable is not set
    QTest::addColumn<QString>("expected");     // below temporaryRoot

    QTest::newRow("XDG_STATE_HOME set")
        << QFile::encodeName(temporaryRoot + "/elsewhere") << "elsewhere/Quorvane";
    QTest::newRow("XDG_STATE_HOME not set") << QByteArray() << "home/.local/state/Quorvane";
    QTest::newRow("XDG_STATE_HOME empty") << QByteArray("") << "home/.local/state/Quorvane";
    QTest::newRow("XDG_STATE_HOME relative, so ignored")
        << QByteArray("relative/state") << "home/.local/state/Quorvane";
}

void TApplicationTest::reportFolderFollowsBaseDirectoryRules()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    if (stateHome.isNull()) {
        qunsetenv("XDG_STATE_HOME");
    } else {
        qputenv("XDG_STATE_HOME", stateHome);
    }
    const std::string folder = TCrashReporter::DefaultReportFolder();
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(QString::fromStdString(folder), temporaryRoot + '/' + expected);
}

int main(int argc, char **argv)
{
    // Everything the program or the toolkit might write goes below a temporary folder.
    QTemporaryDir root;
    if (!root.isValid()) {
        return 1;
    }
    temporaryRoot = root.path();
    for (const char *variable :
         {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString folder = root.filePath(QString::fromLatin1(variable).toLower());
        QDir().mkpath(folder);
        qputenv(variable, QFile::encodeName(folder));
    }
    reportFolder = root.filePath("xdg_state_home/Quorvane");
    TCrashReporter::Install();
    if (TCrashReporter::ReportFile() != (reportFolder + "/exceptionreport.txt").toStdString()) {
        static_cast<void>(
            std::fprintf(stderr, "reports go to %s\n", TCrashReporter::ReportFile().c_str()));
        return 1;
    }

    TApplication application(argc, argv);
    TApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
