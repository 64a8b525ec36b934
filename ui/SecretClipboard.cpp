// SPDX-License-Identifier: MIT
#include "SecretClipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QtGlobal>

#if defined(Q_OS_MACOS) && QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QVariant>
#include <QtGui/qutimimeconverter.h>
#define QUORVANE_HAS_CONCEALED_TYPE 1
#endif

namespace SecretClipboard {

namespace {

// A DWORD as the Windows clipboard stores it: four bytes, little-endian.
QByteArray Dword(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
    return bytes;
}

// Qt hands a custom format to the pasteboard as "com.trolltech.anymime.<format>". The concealed
// type needs its own UTI, and only Qt 6.5 and newer let a program add that mapping
// (QUtiMimeConverter). Before 6.5 the format still travels, under Qt's own name, and marks
// nothing.
const QString kConcealedFormat = QStringLiteral("application/x-nspasteboard-concealed-type");

#ifdef QUORVANE_HAS_CONCEALED_TYPE
const QString kConcealedUti = QStringLiteral("org.nspasteboard.ConcealedType");

class TConcealedTypeConverter final : public QUtiMimeConverter {
public:
    QString utiForMime(const QString &mime) const override
    {
        return mime == kConcealedFormat ? kConcealedUti : QString();
    }

    QString mimeForUti(const QString &uti) const override
    {
        return uti == kConcealedUti ? kConcealedFormat : QString();
    }

    QVariant convertToMime(const QString &mime, const QList<QByteArray> &data,
                           const QString &uti) const override
    {
        if (!canConvert(mime, uti) || data.isEmpty()) {
            return {};
        }
        return data.first();
    }

    QList<QByteArray> convertFromMime(const QString &mime, const QVariant &data,
                                      const QString &uti) const override
    {
        if (!canConvert(mime, uti)) {
            return {};
        }
        return {data.toByteArray()};
    }
};
#endif

// Makes sure the platform's clipboard knows every format the hints use. Converters can only
// be registered once the application object exists; Qt owns them and deletes them with it.
void RegisterPlatformFormats()
{
#ifdef QUORVANE_HAS_CONCEALED_TYPE
    static const bool kRegistered = [] {
        new TConcealedTypeConverter;
        return true;
    }();
    Q_UNUSED(kRegistered);
#endif
}

} // namespace

QList<THint> HintsFor(TPlatform platform)
{
    switch (platform) {
    case TPlatform::Unix:
        return {{QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")}};
    case TPlatform::Windows:
        // Qt 6.4's Windows clipboard registers a format it has no converter for under its exact
        // name (RegisterClipboardFormat on the name as given) and hands over the bytes as they
        // are, so the bare names reach the clipboard as the registered formats Windows looks
        // for. The "application/x-qt-windows-mime;value=..." spelling is only unwrapped when
        // reading before 6.5; written, it would register the whole string as the name. The bare
        // names work on 6.5 and later too.
        return {
            // Clipboard history, cloud clipboard and monitors skip the content; any value.
            {QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"), Dword(1)},
            {QStringLiteral("CanIncludeInClipboardHistory"), Dword(0)},
            {QStringLiteral("CanUploadToCloudClipboard"), Dword(0)},
            // The older convention that clipboard viewers and managers (CopyQ, Ditto) check for;
            // its presence is the mark, the content is not read.
            {QStringLiteral("Clipboard Viewer Ignore"), Dword(1)},
        };
    case TPlatform::MacOS:
        // Clipboard managers only look for the type; the content is a marker, not the secret.
        return {{kConcealedFormat, QByteArrayLiteral("secret")}};
    case TPlatform::Other:
        break;
    }
    return {};
}

QMimeData *MakeSecretMimeData(const QString &text)
{
    RegisterPlatformFormats();
    auto *data = new QMimeData;
    data->setText(text);
    for (const THint &hint : HintsFor(kCurrentPlatform)) {
        data->setData(hint.Format, hint.Value);
    }
    return data;
}

void SetText(const QString &text, QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if ((mode == QClipboard::Selection && !clipboard->supportsSelection()) ||
        (mode == QClipboard::FindBuffer && !clipboard->supportsFindBuffer())) {
        return;
    }
    clipboard->setMimeData(MakeSecretMimeData(text), mode);
}

} // namespace SecretClipboard
