#include "SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace SecretClipboard {

QMimeData *MakeSecretMimeData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

void SetText(const QString &text)
{
    QGuiApplication::clipboard()->setMimeData(MakeSecretMimeData(text));
}

} // namespace SecretClipboard
