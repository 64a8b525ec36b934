// SPDX-License-Identifier: MIT
// What secret-marked clipboard data must hold on each platform, written out independently of
// the code under test, and a check of a QMimeData against it.
#pragma once

#include "SecretClipboard.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <optional>

namespace SecretDataCheck {

struct TExpectedHint {
    QString Format;
    std::optional<QByteArray> Value; // nullopt: any content, as long as there is some
};

inline QList<TExpectedHint> ExpectedHints(SecretClipboard::TPlatform platform)
{
    using SecretClipboard::TPlatform;
    const QByteArray dwordZero(4, '\0');
    switch (platform) {
    case TPlatform::Unix:
        return {{QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")}};
    case TPlatform::Windows:
        return {{QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"), std::nullopt},
                {QStringLiteral("CanIncludeInClipboardHistory"), dwordZero},
                {QStringLiteral("CanUploadToCloudClipboard"), dwordZero},
                {QStringLiteral("Clipboard Viewer Ignore"), std::nullopt}};
    case TPlatform::MacOS:
        return {{QStringLiteral("application/x-nspasteboard-concealed-type"), std::nullopt}};
    case TPlatform::Other:
        break;
    }
    return {};
}

// Empty when `data` holds exactly `text` plus this platform's hints; otherwise what is wrong.
inline QString Problem(const QMimeData *data, const QString &text)
{
    if (data == nullptr) {
        return QStringLiteral("no clipboard data");
    }
    if (!data->hasText() || data->text() != text) {
        return QStringLiteral("text is \"%1\", expected \"%2\"").arg(data->text(), text);
    }
    QStringList expectedFormats{QStringLiteral("text/plain")};
    for (const TExpectedHint &hint : ExpectedHints(SecretClipboard::kCurrentPlatform)) {
        expectedFormats << hint.Format;
        if (!data->hasFormat(hint.Format)) {
            return QStringLiteral("format %1 is missing").arg(hint.Format);
        }
        const QByteArray value = data->data(hint.Format);
        if (hint.Value ? value != *hint.Value : value.isEmpty()) {
            return QStringLiteral("format %1 holds 0x%2")
                .arg(hint.Format, QString::fromLatin1(value.toHex()));
        }
    }
    QStringList formats = data->formats();
    formats.sort();
    expectedFormats.sort();
    if (formats != expectedFormats) {
        return QStringLiteral("formats are %1, expected %2")
            .arg(formats.join(QLatin1Char(' ')), expectedFormats.join(QLatin1Char(' ')));
    }
    return {};
}

} // namespace SecretDataCheck
