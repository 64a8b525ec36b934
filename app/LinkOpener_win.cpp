// SPDX-License-Identifier: MIT
// Opening a web address on Windows: the shell's Open, as the toolkit does it, with the error
// mode the user had. The program's own mode keeps every fault away from Windows Error
// Reporting (ProcessGuard), and a program started from it inherits the mode; the browser gets
// the user's back. The program's own is set again as soon as the shell has started it.
#include "LinkOpener.h"

#include "UserEnvironment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <string>

#include <windows.h>

#include <shellapi.h>

namespace {

class TLinkOpener : public QObject {
    Q_OBJECT

public:
    explicit TLinkOpener(QObject *parent) : QObject(parent)
    {
        for (const QString &scheme : Schemes()) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~TLinkOpener() override
    {
        for (const QString &scheme : Schemes()) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    TLinkOpener(const TLinkOpener &) = delete;
    TLinkOpener &operator=(const TLinkOpener &) = delete;
    TLinkOpener(TLinkOpener &&) = delete;
    TLinkOpener &operator=(TLinkOpener &&) = delete;

    // Nothing is said when the shell cannot open it: the link shows nothing either.
    Q_INVOKABLE void Open(const QUrl &url) const
    {
        const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
        SHELLEXECUTEINFOW open = {};
        open.cbSize = sizeof open;
        // Started before the call returns, so that the error mode is back at once.
        open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        open.lpVerb = L"open";
        open.lpFile = address.c_str();
        open.nShow = SW_SHOWNORMAL;
        const UINT own = GetErrorMode();
        UserEnvironment::RestoreLimits();
        static_cast<void>(ShellExecuteExW(&open));
        static_cast<void>(SetErrorMode(own));
    }

private:
    static QStringList Schemes() { return {QStringLiteral("http"), QStringLiteral("https")}; }
};

} // namespace

namespace LinkOpener {

void Install()
{
    // Owned by the application object, which outlives every click.
    static_cast<void>(new TLinkOpener(QCoreApplication::instance()));
}

} // namespace LinkOpener

#include "LinkOpener_win.moc"
