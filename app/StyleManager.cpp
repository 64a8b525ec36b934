// SPDX-License-Identifier: MIT
#include "StyleManager.h"

#include "StoredStyle.h"
#include "StyleReader.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A name is a plain word (ASCII letters, digits, "_" and "-"), so it can only ever reach the
// styles folder. Checked by hand: a regular expression would load and compile PCRE at start-up.
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == u'-';
    });
}

void ShowError(const QString &text)
{
    QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), text);
}

} // namespace

bool TStyleManager::TrySetStyle(const QString &name, bool showErrorBox)
{
    QFile file(QStringLiteral(":/styles/%1.json").arg(name));
    if (!IsPlainName(name) || !file.open(QIODevice::ReadOnly)) {
        if (showErrorBox) {
            ShowError(QStringLiteral("The style \"%1\" was not found.").arg(name));
        }
        return false;
    }

    std::optional<TStyleDescription> style = StyleReader::ReadStyle(file.readAll());
    QStyle *base = style ? QStyleFactory::create(style->base) : nullptr;
    if (base == nullptr) {
        if (showErrorBox) {
            ShowError(QStringLiteral("The style \"%1\" could not be loaded.").arg(name));
        }
        return false;
    }

    const QPalette palette = style->palette;
    QApplication::setStyle(StoredStyle::Make(base, std::move(*style)));
    QApplication::setPalette(palette);
    // Tooltips keep the platform theme's palette unless told otherwise.
    QToolTip::setPalette(palette);
    return true;
}
