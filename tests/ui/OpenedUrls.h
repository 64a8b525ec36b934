// SPDX-License-Identifier: MIT
#pragma once

// Records the web addresses the program asks the system to open while it lives, instead of
// starting a browser (QDesktopServices calls it for every https address).

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class TOpenedUrls : public QObject {
    Q_OBJECT

public:
    TOpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open"); }
    ~TOpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    TOpenedUrls(const TOpenedUrls &) = delete;
    TOpenedUrls &operator=(const TOpenedUrls &) = delete;
    TOpenedUrls(TOpenedUrls &&) = delete;
    TOpenedUrls &operator=(TOpenedUrls &&) = delete;

    QList<QUrl> urls;

public slots:
    void Open(const QUrl &url) { urls.append(url); }
};
