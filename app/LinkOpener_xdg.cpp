// SPDX-License-Identifier: MIT
// Opening a web address on Linux and the BSDs: the browser the desktop names through xdg-open,
// started with the user's own environment and core file limit.
#include "LinkOpener.h"

#include "UserEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program that opens a web address, looked for as the toolkit looks: xdg-open (which in a
// Flatpak or Snap sandbox asks the desktop portal), else the program $DEFAULT_BROWSER or
// $BROWSER names, else a browser known by name. Empty when there is none.
QString FindBrowser(const QProcessEnvironment &user)
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    for (const char *variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        const QString named = user.value(QLatin1String(variable));
        if (found.isEmpty() && !named.isEmpty()) {
            found = QStandardPaths::findExecutable(named);
        }
    }
    for (const char *browser : {"google-chrome", "firefox", "mozilla", "opera"}) {
        if (found.isEmpty()) {
            found = QStandardPaths::findExecutable(QLatin1String(browser));
        }
    }
    return found;
}

// Starts `program` with `argument` as a process of its own that this one does not wait for,
// with the user's environment and limits. Everything the children need is made before the
// fork: between fork and exec only async-signal-safe calls are made. Returns whether the
// program was started.
bool StartDetached(const QString &program, const QByteArray &argument)
{
    std::vector<QByteArray> argumentBytes{QFile::encodeName(program), argument};
    std::vector<char *> arguments;
    arguments.reserve(argumentBytes.size() + 1);
    for (QByteArray &bytes : argumentBytes) {
        arguments.push_back(bytes.data());
    }
    arguments.push_back(nullptr);
    const QStringList environment = UserEnvironment::Variables().toStringList();
    std::vector<QByteArray> variableBytes;
    variableBytes.reserve(static_cast<std::size_t>(environment.size()));
    for (const QString &variable : environment) {
        variableBytes.push_back(variable.toLocal8Bit());
    }
    std::vector<char *> variables;
    variables.reserve(variableBytes.size() + 1);
    for (QByteArray &bytes : variableBytes) {
        variables.push_back(bytes.data());
    }
    variables.push_back(nullptr);

    // The grandchild writes exec's error here; the end closes at a successful exec.
    std::array<int, 2> failure = {-1, -1};
    if (pipe2(failure.data(), O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        static_cast<void>(close(failure[0]));
        // Its own session, so that the browser outlives the program and its terminal. A signal
        // ignored here would stay ignored in the browser; a blocked one, blocked.
        static_cast<void>(setsid());
        static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
        sigset_t none;
        static_cast<void>(sigemptyset(&none));
        static_cast<void>(sigprocmask(SIG_SETMASK, &none, nullptr));
        UserEnvironment::RestoreLimits();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execve(arguments[0], arguments.data(), variables.data());
            const int error = errno;
            // Nothing more can be done if even this fails: the program sees a start then.
            [[maybe_unused]] const ssize_t told = write(failure[1], &error, sizeof error);
            _exit(127);
        }
        _exit(grandchild > 0 ? 0 : 1);
    }
    static_cast<void>(close(failure[1]));
    int status = 0;
    bool started = child > 0;
    if (started) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(failure[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    static_cast<void>(close(failure[0]));
    return started && got == 0;
}

} // namespace

namespace LinkOpener::Detail {

void Open(const QUrl &url)
{
    const QString browser = FindBrowser(UserEnvironment::Variables());
    if (!browser.isEmpty()) {
        static_cast<void>(StartDetached(browser, url.toEncoded()));
    }
}

} // namespace LinkOpener::Detail
