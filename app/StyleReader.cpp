// SPDX-License-Identifier: MIT
#include "StyleReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QMetaEnum>
#include <QStyle>

#include <initializer_list>
#include <utility>

namespace {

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

// Reads { "<QStyle enumerator name>": value, ... } into `values`, keyed by the enumerator.
template <typename Enum, typename Value>
bool ReadStyleValues(const QJsonObject &object, QHash<int, Value> &values,
                     Value (*convert)(const QJsonValue &, bool &))
{
    const QMetaEnum names = QMetaEnum::fromType<Enum>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        const int key = names.keyToValue(it.key().toLatin1().constData(), &known);
        bool valid = false;
        const Value value = convert(it.value(), valid);
        if (!known || !valid) {
            return false;
        }
        values.insert(key, value);
    }
    return true;
}

int ToInt(const QJsonValue &value, bool &valid)
{
    valid = value.isDouble() && value.toDouble() == static_cast<double>(value.toInt());
    return value.toInt();
}

QString ToResource(const QJsonValue &value, bool &valid)
{
    QString path = value.toString();
    valid = path.startsWith(QLatin1String(":/"));
    return path;
}

} // namespace

namespace StyleReader {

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
                   {QPalette::Disabled}) ||
        !ReadStyleValues<QStyle::StyleHint>(root.value(QLatin1String("styleHints")).toObject(),
                                            style.styleHints, ToInt) ||
        !ReadStyleValues<QStyle::StandardPixmap>(
            root.value(QLatin1String("standardIcons")).toObject(), style.standardIcons,
            ToResource)) {
        return std::nullopt;
    }

    for (const auto &[key, colour] :
         {std::pair{"controlFrame", &style.controlFrame}, {"focusFrame", &style.focusFrame}}) {
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isUndefined()) {
            continue;
        }
        *colour = QColor::fromString(value.toString());
        if (!colour->isValid()) {
            return std::nullopt;
        }
    }

    const QJsonValue frame = root.value(QLatin1String("toolTipFrame"));
    if (!frame.isUndefined()) {
        style.toolTipFrame = QColor::fromString(frame.toString());
        const QJsonArray padding = root.value(QLatin1String("toolTipPadding")).toArray();
        bool x = false;
        bool y = false;
        style.toolTipPadding = QSize(ToInt(padding.at(0), x), ToInt(padding.at(1), y));
        if (!style.toolTipFrame.isValid() || padding.size() != 2 || !x || !y ||
            style.toolTipPadding.width() < 0 || style.toolTipPadding.height() < 0) {
            return std::nullopt;
        }
    }
    return style;
}

} // namespace StyleReader
