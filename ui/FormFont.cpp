// SPDX-License-Identifier: MIT
#include "FormFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace FormFont {

QString Family()
{
    const QStringList preferred = {QStringLiteral("Segoe UI"), QStringLiteral("Selawik"),
                                   QStringLiteral("Liberation Sans")};
    // The list of installed families, not QFontDatabase::hasFamily: that asks the system's font
    // configuration what each missing name stands for, which costs as much as the search.
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            return family;
        }
    }
    return preferred.first();
}

QFont Font()
{
    QFont font(Family());
    font.setPointSize(9);
    return font;
}

} // namespace FormFont
