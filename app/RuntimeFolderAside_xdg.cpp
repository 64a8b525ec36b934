// SPDX-License-Identifier: MIT
// The runtime folder while Qt 6.4 starts, on Linux and the BSDs.
//
// The cause: QGuiApplicationPrivate::init (qguiapplication.cpp) asks checkNeedPortalSupport()
// whether the program runs in a Flatpak sandbox, which looks for "flatpak-info" in
// QStandardPaths::RuntimeLocation. writableLocation(RuntimeLocation) (qstandardpaths_unix.cpp)
// then, with XDG_RUNTIME_DIR unset or naming no usable folder, makes $TMPDIR/runtime-<user>
// and says so on standard error ("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to
// ..."); a folder the variable names that does not exist, it makes. The program writes nothing
// in a normal run. Later Qt looks for /.flatpak-info instead and touches no runtime folder, so
// this is built for the Qt 6.4 it was checked on. The run of check-session.sh without a runtime
// folder is its test, and shows whether a newer Qt needs it back.
//
// For that start, and only when there is no usable runtime folder, the temporary folder is
// /dev/null, where no folder can be made, a variable that names nothing is set aside, and Qt's
// words about the folder are not passed on. Afterwards the environment is as it was.
#include "RuntimeFolderAside.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What Begin changed, for End.
struct TAside {
    bool active = false;
    bool runtimeSetAside = false;
    bool hadTemporary = false;
    QByteArray runtime;
    QByteArray temporary;
    QtMessageHandler previous = nullptr;
};

TAside &Aside()
{
    static TAside aside;
    return aside;
}

// A runtime folder Qt takes as it is: a folder, not a link, of our user, open to nobody else.
bool IsUsableRuntimeFolder(const QByteArray &path)
{
    struct stat folder = {};
    return path.startsWith('/') && lstat(path.constData(), &folder) == 0 &&
           S_ISDIR(folder.st_mode) && folder.st_uid == geteuid() && (folder.st_mode & 0777) == 0700;
}

// Passes on every message but Qt's words about the runtime folder to the handler before it
// (qInstallMessageHandler never returns none: Qt's default at the least).
void KeepBackWordsAboutTheFolder(QtMsgType type, const QMessageLogContext &context,
                                 const QString &text)
{
    if (text.startsWith(QLatin1String("QStandardPaths: "))) {
        return;
    }
    Aside().previous(type, context, text);
}

} // namespace

namespace RuntimeFolderAside {

void Begin()
{
    TAside &aside = Aside();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (aside.active || IsUsableRuntimeFolder(runtime)) {
        return;
    }
    struct stat folder = {};
    aside.runtimeSetAside = !runtime.isEmpty() && lstat(runtime.constData(), &folder) != 0;
    if (aside.runtimeSetAside) {
        aside.runtime = runtime;
        qunsetenv("XDG_RUNTIME_DIR");
    }
    aside.hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    aside.temporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/dev/null");
    aside.previous = qInstallMessageHandler(&KeepBackWordsAboutTheFolder);
    aside.active = true;
}

void End()
{
    TAside &aside = Aside();
    if (!aside.active) {
        return;
    }
    aside.active = false;
    qInstallMessageHandler(aside.previous);
    if (aside.hadTemporary) {
        qputenv("TMPDIR", aside.temporary);
    } else {
        qunsetenv("TMPDIR");
    }
    if (aside.runtimeSetAside) {
        qputenv("XDG_RUNTIME_DIR", aside.runtime);
    }
}

} // namespace RuntimeFolderAside

#else

namespace RuntimeFolderAside {

void Begin() {}

void End() {}

} // namespace RuntimeFolderAside

#endif
