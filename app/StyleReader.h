// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPalette>
#include <QSize>
#include <QString>

#include <optional>

// A stored style is a resource ":/styles/<name>.json":
//   { "base": "Fusion",                            the widget style it builds on
//     "palette": { "Window": "#2b2d30", ... },     every colour group
//     "disabled": { "Text": "#7b7e82", ... },      disabled group, on top of "palette"
//     "controlFrame": "#8b8e92",                   optional: the edge of fields and check boxes
//     "focusFrame": "#5e99e2",                     optional: that edge, and a button's, with the
//                                                  focus (and a default button's)
//     "toolTipFrame": "#55595e",                   optional: a 1-pixel tooltip frame
//     "toolTipPadding": [2, 1],                    with this much room inside it (x, y)
//     "styleHints": { "SH_...": 0, ... },          optional: hints that differ from the base's
//     "standardIcons": { "SP_...": ":/styles/<name>/....png", ... } }  optional: PNG pictures
// Colour roles are QPalette::ColorRole names; hints and icons are named as in QStyle.
struct TStyleDescription {
    QString base;
    QPalette palette;
    QColor controlFrame; // invalid: the base style's edges
    QColor focusFrame;   // invalid: the base style's focus marks
    QColor toolTipFrame; // invalid: the base style's frame and room
    QSize toolTipPadding;
    QHash<int, int> styleHints;        // QStyle::StyleHint -> value
    QHash<int, QString> standardIcons; // QStyle::StandardPixmap -> resource path
};

namespace StyleReader {

// Reads a style description. Nothing when the text is not one: not JSON, no base style named,
// a colour role, hint or icon name that does not exist, a value that is no colour, no whole
// number or no resource path, or a tooltip frame without its two paddings.
[[nodiscard]] std::optional<TStyleDescription> ReadStyle(const QByteArray &json);

} // namespace StyleReader
