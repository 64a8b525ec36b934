#pragma once

#include <QString>

class QMimeData;

namespace SecretClipboard {

// The clipboard data for a secret: the text as Unicode plus the hints that ask clipboard
// managers and the system's clipboard history not to keep it.
[[nodiscard]] QMimeData *MakeSecretMimeData(const QString &text);

// Replaces the system clipboard's content with `text`, marked as secret.
void SetText(const QString &text);

} // namespace SecretClipboard
