#include "StyleManager.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <optional>

// A stored style is a resource ":/styles/<name>.json":
//   { "base": "Fusion",                  the widget style it builds on
//     "palette": { "Window": "#2b2d30", ... },   every colour group
//     "disabled": { "Text": "#7b7e82", ... },    disabled group, on top of "palette"
//     "styleSheet": ":/styles/<name>.qss" }      optional
// Colour roles are QPalette::ColorRole names.

namespace {

struct TStyleDescription {
    QString base;
    QPalette palette;
    QString styleSheet;
};

bool ReadRoles(const QJsonObject &roles, QPalette &palette,
               std::initializer_list<QPalette::ColorGroup> groups)
{
    const QMetaEnum roleNames = QMetaEnum::fromType<QPalette::ColorRole>();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        bool known = false;
        const int role = roleNames.keyToValue(it.key().toLatin1().constData(), &known);
        const QColor colour = QColor::fromString(it.value().toString());
        if (!known || role == QPalette::NColorRoles || !colour.isValid()) {
            return false;
        }
        for (const auto group : groups) {
            palette.setColor(group, static_cast<QPalette::ColorRole>(role), colour);
        }
    }
    return true;
}

std::optional<TStyleDescription> ReadStyle(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject root = document.object();

    TStyleDescription style;
    style.base = root.value(QLatin1String("base")).toString();
    if (style.base.isEmpty() ||
        !ReadRoles(root.value(QLatin1String("palette")).toObject(), style.palette,
                   {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) ||
        !ReadRoles(root.value(QLatin1String("disabled")).toObject(), style.palette,
                   {QPalette::Disabled})) {
        return std::nullopt;
    }

    const QString sheetPath = root.value(QLatin1String("styleSheet")).toString();
    if (!sheetPath.isEmpty()) {
        QFile sheet(sheetPath);
        if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return std::nullopt;
        }
        style.styleSheet = QString::fromUtf8(sheet.readAll());
    }
    return style;
}

void ShowError(const QString &text)
{
    QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), text);
}

} // namespace

bool TStyleManager::TrySetStyle(const QString &name, bool showErrorBox)
{
    // A name is a plain word, so it can only ever reach the styles folder.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    QFile file(QStringLiteral(":/styles/%1.json").arg(name));
    if (!plainName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly)) {
        if (showErrorBox) {
            ShowError(QStringLiteral("The style \"%1\" was not found.").arg(name));
        }
        return false;
    }

    std::optional<TStyleDescription> style = ReadStyle(file.readAll());
    QStyle *base = style ? QStyleFactory::create(style->base) : nullptr;
    if (base == nullptr) {
        if (showErrorBox) {
            ShowError(QStringLiteral("The style \"%1\" could not be loaded.").arg(name));
        }
        return false;
    }

    QApplication::setStyle(base);
    QApplication::setPalette(style->palette);
    // Tooltips keep the platform theme's palette unless told otherwise.
    QToolTip::setPalette(style->palette);
    qApp->setStyleSheet(style->styleSheet);
    return true;
}
