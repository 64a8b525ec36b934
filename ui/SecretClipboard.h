// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QString>

class QMimeData;

namespace SecretClipboard {

// The clipboard families that mark secret data differently.
enum class TPlatform {
    Unix,    // Linux, the BSDs and the other X11/Wayland desktops: the KDE hint that Klipper,
             // GPaste, CopyQ and the other clipboard managers there honour
    Windows, // the registered formats that clipboard history, cloud sync and monitors honour
    MacOS,   // the concealed pasteboard type of nspasteboard.org
    Other,   // no convention known: the text alone
};

// The family of the platform this build is for, chosen at compile time.
#if defined(Q_OS_WIN)
inline constexpr TPlatform kCurrentPlatform = TPlatform::Windows;
#elif defined(Q_OS_MACOS)
inline constexpr TPlatform kCurrentPlatform = TPlatform::MacOS;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID) && !defined(Q_OS_WASM)
inline constexpr TPlatform kCurrentPlatform = TPlatform::Unix;
#else
inline constexpr TPlatform kCurrentPlatform = TPlatform::Other;
#endif

// One format that goes on the clipboard beside the text, and its content.
struct THint {
    QString Format;
    QByteArray Value;
};

// The formats, beside the text, that mark clipboard data as secret on `platform`.
[[nodiscard]] QList<THint> HintsFor(TPlatform platform);

// The clipboard data for a secret: the text as Unicode plus the hints that ask clipboard
// managers and the system's clipboard history not to keep it. The caller owns the data.
[[nodiscard]] QMimeData *MakeSecretMimeData(const QString &text);

// Replaces the content of the system clipboard `mode` with `text`, marked as secret. A mode
// the platform does not have (the selection outside X11 and Wayland) is left alone.
void SetText(const QString &text, QClipboard::Mode mode = QClipboard::Clipboard);

} // namespace SecretClipboard
