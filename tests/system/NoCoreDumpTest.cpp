// SPDX-License-Identifier: MIT
// Neither program leaves a core file after a fatal fault, even where the user allows them: the
// window fails after Generate and Copy and still writes its whole report, and quorvane-cli is
// killed by SIGSEGV while it writes passwords. Each runs in a folder of its own with its core
// file limit raised to the hard limit; when the test runs as root, the children run as the user
// nobody, for whom the non-dumpable process's /proc files belong to root.
#include "ReportFileReading.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// NOLINTNEXTLINE(readability-redundant-declaration): POSIX headers need not declare it (macOS)
extern char **environ;

namespace {

QString sessionProgram; // from the command line
QString cliProgram;

constexpr uid_t kNobody = 65534;

// The place of a child's run: its working folder (where a core file would go), its home, its
// report folder, runtime and temporary folders, all below one temporary folder it owns.
class TChildPlace {
public:
    TChildPlace()
    {
        for (const char *folder : {"work", "home", "state", "runtime", "tmp"}) {
            valid_ = valid_ && QDir().mkdir(root_.filePath(folder)) &&
                     QFile::setPermissions(root_.filePath(folder),
                                           QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (valid_ && geteuid() == 0) {
            valid_ = ChangeOwner(root_.path());
            for (const char *folder : {"work", "home", "state", "runtime", "tmp"}) {
                valid_ = valid_ && ChangeOwner(root_.filePath(folder));
            }
        }
    }

    bool Valid() const { return valid_; }
    QString Path(const char *folder) const { return root_.filePath(folder); }

    // The environment of the child: ours, with every folder of the user below the root.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> environment;
        const std::vector<std::pair<std::string, QString>> own = {
            {"HOME", Path("home")},
            {"XDG_STATE_HOME", Path("state")},
            {"XDG_CONFIG_HOME", Path("home") + "/.config"},
            {"XDG_CACHE_HOME", Path("home") + "/.cache"},
            {"XDG_DATA_HOME", Path("home") + "/.local/share"},
            {"XDG_RUNTIME_DIR", Path("runtime")},
            {"TMPDIR", Path("tmp")},
        };
        for (char **variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            bool replaced = false;
            for (const auto &[name, value] : own) {
                replaced = replaced || entry.rfind(name + "=", 0) == 0;
            }
            if (!replaced) {
                environment.push_back(entry);
            }
        }
        for (const auto &[name, value] : own) {
            environment.push_back(name + "=" + value.toStdString());
        }
        return environment;
    }

    // What is in the working folder after the run: a core file, if anything.
    QStringList WorkingFolder() const
    {
        return QDir(Path("work"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    static bool ChangeOwner(const QString &path)
    {
        return chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
    }

    QTemporaryDir root_;
    bool valid_ = root_.isValid();
};

// Starts program with arguments in place's working folder, with core files allowed up to the
// hard limit, as nobody when we are root, and standard output into output when it is not -1.
pid_t Start(const QString &program, const std::vector<std::string> &arguments,
            const TChildPlace &place, int output = -1)
{
    std::vector<std::string> environment = place.Environment();
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program.toStdString();
    std::vector<std::string> words = {path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(place.Path("work"));
    const bool asNobody = geteuid() == 0;

    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls from here to the exec.
        rlimit core = {};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        if (setrlimit(RLIMIT_CORE, &core) != 0 || chdir(folder.constData()) != 0 ||
            (output >= 0 && dup2(output, STDOUT_FILENO) < 0) ||
            (asNobody &&
             (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))) {
            _exit(126);
        }
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for the end of pid; false when it did not end within a minute.
bool WaitFor(pid_t pid, int &status)
{
    for (int wait = 0; wait < 6000; ++wait) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return true;
        }
        QThread::msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

QString Describe(int status)
{
    if (WIFEXITED(status)) {
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    }
    return QStringLiteral("signal %1%2")
        .arg(WTERMSIG(status))
        .arg(WCOREDUMP(status) ? QStringLiteral(", core dumped") : QString());
}

} // namespace

class TNoCoreDumpTest : public QObject {
    Q_OBJECT

private slots:
    void windowFaultLeavesReportAndNoCore();
    void cliKilledLeavesNoCore();
};

void TNoCoreDumpTest::windowFaultLeavesReportAndNoCore()
{
    TChildPlace place;
    QVERIFY(place.Valid());
    const pid_t pid = Start(sessionProgram, {"--fault-after-copy"}, place);
    QVERIFY(pid > 0);
    int status = 0;
    QVERIFY(WaitFor(pid, status));

    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV, qPrintable(Describe(status)));
    // The kernel marks the status when it wrote a core, to a file or to a collector's pipe.
    QVERIFY2(!WCOREDUMP(status), qPrintable(Describe(status)));
    QCOMPARE(place.WorkingFolder(), QStringList());

    // The report is whole, with every section the /proc files give.
    const QByteArray content = ReadWhole(place.Path("state") + "/Quorvane/exceptionreport.txt");
    QCOMPARE(SplitReports(content).size(), 1);
    QVERIFY2(content.endsWith(kEndLine), content.right(300).constData());
    const QString text = QString::fromUtf8(content);
    const QStringList patterns = {
        "^Signal: SIGSEGV \\(invalid memory access\\), code [12]; the process ends$",
        "^Thread: " + QString::number(pid) + " quorvane_sessio \\(main thread\\)$",
        "^Threads:\\n  " + QString::number(pid) + " quorvane_sessio  <- failed$",
        R"(^Code around 0x[0-9a-f]+:\n(  .*\n)*  0x[0-9a-f]{16}:( [0-9a-f]{2})* \[[0-9a-f]{2}\])",
        R"(^Call stack \(of the failing thread\):\n(  .*\n)*  \S*quorvane_session\()",
        "^Hardware:\\n  Processor: .+\\n  Logical processors: [1-9]",
        R"(^Modules:\n(  .*\n)*  0x[0-9a-f]+ \S*quorvane_session$)",
        "^Processes:\\n(  .*\\n)*  " + QString::number(pid) + " quorvane_sessio$",
    };
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
        QVERIFY2(expression.isValid(), qPrintable(pattern));
        QVERIFY2(expression.match(text).hasMatch(), qPrintable(pattern + "\n" + text.left(3000)));
    }
}

void TNoCoreDumpTest::cliKilledLeavesNoCore()
{
    TChildPlace place;
    QVERIFY(place.Valid());
    std::array<int, 2> pipeEnds = {-1, -1};
    QCOMPARE(pipe2(pipeEnds.data(), O_CLOEXEC), 0);
    const pid_t pid = Start(cliProgram, {"-ns", "-l", "60", "-c", "1000000"}, place, pipeEnds[1]);
    close(pipeEnds[1]);
    QVERIFY(pid > 0);

    // Nobody reads: once the pipe is full the program waits in a write, passwords in hand.
    const int capacity = fcntl(pipeEnds[0], F_GETPIPE_SZ);
    QVERIFY(capacity > 0);
    int queued = 0;
    for (int wait = 0; wait < 3000 && queued < capacity; ++wait) {
        QThread::msleep(10);
        QCOMPARE(ioctl(pipeEnds[0], FIONREAD, &queued), 0);
    }
    QCOMPARE(queued, capacity);
    QCOMPARE(kill(pid, SIGSEGV), 0);
    int status = 0;
    QVERIFY(WaitFor(pid, status));
    close(pipeEnds[0]);

    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV, qPrintable(Describe(status)));
    QVERIFY2(!WCOREDUMP(status), qPrintable(Describe(status)));
    QCOMPARE(place.WorkingFolder(), QStringList());
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        return 2;
    }
    sessionProgram = QString::fromLocal8Bit(argv[1]);
    cliProgram = QString::fromLocal8Bit(argv[2]);
    argv[2] = argv[0];
    argc -= 2;
    TNoCoreDumpTest test;
    return QTest::qExec(&test, argc, argv + 2);
}

#include "NoCoreDumpTest.moc"
