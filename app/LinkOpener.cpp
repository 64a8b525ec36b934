// SPDX-License-Identifier: MIT
// The receiver of the program's web addresses, where the platform's file opens them its own way
// (LinkOpener_xdg.cpp, LinkOpener_win.cpp).
#include "LinkOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace {

// The receiver QDesktopServices calls for http and https while it lives.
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

    // Nothing is said when the address cannot be opened: the link shows nothing either.
    Q_INVOKABLE void Open(const QUrl &url) const { LinkOpener::Detail::Open(url); }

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

#include "LinkOpener.moc"
