// SPDX-License-Identifier: MIT
#include "StoredStyle.h"

#include "StoredPictures.h"

#include <QAbstractSpinBox>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLinearGradient>
#include <QMargins>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QTransform>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

// Whether to keep a drawing in a picture: always, or only from its second drawing on. Group boxes
// come out the same drawn directly, and many are drawn once only; keeping each from its first
// drawing cost the first frame a picture per box (bench/README.md).
enum class TKeep : std::uint8_t { Always, FromSecond };

// Pictures put into the cache and drawings noted as drawn once (StoredStyle::DrawingsRemembered).
int drawingsRemembered = 0;

// Draws with `draw` into a transparent picture of `rect`'s size kept in the pixmap cache under
// `key` (which must name everything the drawing depends on), then copies the picture to `rect`:
// Fusion draws these from scratch on every repaint, the larger part of a click (bench/README.md).
template <typename Draw>
void DrawThroughCache(QPainter *painter, const QRect &rect, const QString &key, TKeep keep,
                      Draw draw)
{
    const QTransform::TransformationType transform = painter->transform().type();
    if (transform > QTransform::TxTranslate || painter->opacity() < 1.0 || rect.isEmpty()) {
        draw(painter, rect); // a picture would not be drawn as the shapes are
        return;
    }
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        draw(painter, rect); // pictures and their cache belong to the user-interface thread
        return;
    }
    const QPaintDevice *device = painter->device();
    const qreal ratio = device->devicePixelRatio();
    const QString cacheKey = QStringLiteral("%1@%2-%3x%4")
                                 .arg(key)
                                 .arg(ratio)
                                 .arg(device->logicalDpiX())
                                 .arg(device->logicalDpiY());
    QPixmap picture;
    if (!QPixmapCache::find(cacheKey, &picture)) {
        static QSet<QString> drawnOnce;
        if (keep == TKeep::FromSecond && !drawnOnce.contains(cacheKey)) {
            drawnOnce.insert(cacheKey);
            ++drawingsRemembered;
            draw(painter, rect);
            return;
        }
        picture = QPixmap((QSizeF(rect.size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        // Text in the picture is sized for its resolution: only where that is the target's.
        if (picture.logicalDpiX() != device->logicalDpiX() ||
            picture.logicalDpiY() != device->logicalDpiY()) {
            draw(painter, rect);
            return;
        }
        picture.fill(Qt::transparent);
        QPainter cached(&picture);
        cached.setFont(painter->font());
        cached.setRenderHints(painter->renderHints());
        draw(&cached, QRect(QPoint(0, 0), rect.size()));
        cached.end();
        QPixmapCache::insert(cacheKey, picture);
        ++drawingsRemembered;
    }
    painter->drawPixmap(rect.topLeft(), picture);
}

// The colours a drawing can take from a palette: every role of every group, and the group it
// is drawn in. Not the palette's cacheKey(), which names the palette object: every widget made
// anew (each message box) brings palettes of its own in the same colours, and each would fill
// the cache with pictures never drawn again. A brush that is more than a colour (a gradient,
// a texture) is named by the palette after all.
QString PaletteKey(const QPalette &palette)
{
    constexpr int kGroups = 3;
    QString key = QString::number(static_cast<int>(palette.currentColorGroup()));
    key.reserve(kGroups * QPalette::NColorRoles * 17 + 24);
    bool plainColours = true;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush &brush = palette.brush(group, static_cast<QPalette::ColorRole>(role));
            plainColours =
                plainColours && (brush.style() == Qt::SolidPattern || brush.style() == Qt::NoBrush);
            key += QLatin1Char(brush.style() == Qt::NoBrush ? '_' : ':');
            key += QString::number(brush.color().rgba64(), 16);
        }
    }
    if (!plainColours) {
        key += QLatin1Char('#') + QString::number(palette.cacheKey());
    }
    return key;
}

// One palette object for each set of colours, for the base style: Fusion keeps its button
// drawings in the pixmap cache under the palette object too, and each new message box's button
// (its palette a copy of the same colours) added a picture never drawn again, until the cache
// was full. Grows with the sets of colours drawn, which are few. The user-interface thread's.
const QPalette &SharedPalette(const QPalette &palette)
{
    static QHash<QString, QPalette> shared;
    const QString key = PaletteKey(palette);
    auto found = shared.find(key);
    if (found == shared.end()) {
        found = shared.insert(key, palette);
    }
    return *found;
}

// What a style drawing depends on beyond its own options: the size, state, colours and
// direction, and the painter's font (the text of a caption is drawn in it).
QString DrawingKey(const char *element, const QStyleOption &option, const QPainter &painter)
{
    return QStringLiteral("quorvane-%1-%2x%3-%4-%5-%6-%7")
        .arg(QLatin1String(element))
        .arg(option.rect.width())
        .arg(option.rect.height())
        .arg(static_cast<int>(option.state))
        .arg(PaletteKey(option.palette))
        .arg(static_cast<int>(option.direction))
        .arg(painter.font().key());
}

// The base style with the description's changes. It owns the base style.
class TStoredStyle : public QProxyStyle {
public:
    TStoredStyle(QStyle *base, TStyleDescription description)
        : QProxyStyle(base), description_(std::move(description))
    {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelTipLabel && description_.toolTipFrame.isValid()) {
            const QBrush fill = option->palette.toolTipBase();
            qDrawPlainRect(painter, option->rect, description_.toolTipFrame, 1, &fill);
            return;
        }
        if (element == PE_FrameGroupBox && DrawGroupBoxFrame(option, painter, widget)) {
            return;
        }
        if (element == PE_FrameLineEdit && description_.controlFrame.isValid() &&
            description_.focusFrame.isValid()) {
            DrawFieldFrame(option, painter);
            return;
        }
        if (element == PE_FrameFocusRect && description_.focusFrame.isValid()) {
            DrawFocusMark(option, painter);
            return;
        }
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element == PE_PanelButtonCommand && button != nullptr &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QStyleOptionButton shared = *button;
            shared.palette = SharedPalette(button->palette);
            QProxyStyle::drawPrimitive(element, &shared, painter, widget);
            DrawEdge(element, option, painter);
            return;
        }
        if (DrawsEdgeOver(element)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            DrawEdge(element, option, painter);
            return;
        }
        const auto *panel = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (element == PE_PanelLineEdit && panel != nullptr && !InsideAnotherControl(widget)) {
            const QString key = DrawingKey("lineedit", *option, *painter) +
                                QStringLiteral("-%1-%2")
                                    .arg(panel->lineWidth)
                                    .arg(static_cast<int>(panel->features));
            DrawThroughCache(painter, option->rect, key, TKeep::Always,
                             [&](QPainter *target, const QRect &rect) {
                                 QStyleOptionFrame moved = *panel;
                                 moved.rect = rect;
                                 QProxyStyle::drawPrimitive(element, &moved, target, widget);
                             });
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control == CC_GroupBox && box != nullptr &&
            (box->subControls & SC_GroupBoxCheckBox) == 0) {
            const QString key = DrawingKey("groupbox", *option, *painter) +
                                QStringLiteral("-%1-%2-%3-%4-%5-")
                                    .arg(static_cast<int>(box->subControls))
                                    .arg(static_cast<int>(box->features))
                                    .arg(static_cast<int>(box->textAlignment))
                                    .arg(box->lineWidth)
                                    .arg(box->midLineWidth) +
                                box->text;
            DrawThroughCache(painter, option->rect, key, TKeep::FromSecond,
                             [&](QPainter *target, const QRect &rect) {
                                 QStyleOptionGroupBox moved = *box;
                                 moved.rect = rect;
                                 QProxyStyle::drawComplexControl(control, &moved, target, widget);
                             });
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // A spin box's field is framed as a line edit is, on Fusion's line one pixel in from the
        // top and the bottom.
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
        if (control == CC_SpinBox && spin != nullptr && spin->frame) {
            DrawEdge(PE_FrameLineEdit, option, painter,
                     QRectF(option->rect.adjusted(0, 1, -1, -2)).translated(0.5, 0.5));
        }
    }

    // The tooltip's text keeps the frame and the padding off its edges: the label's margin on
    // every side is 1 + this, and its contents stand inside the frame and the padding.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_ToolTipLabelFrameWidth && description_.toolTipFrame.isValid()) {
            return 1 + description_.toolTipPadding.width();
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override
    {
        if (element == SE_ShapedFrameContents && description_.toolTipFrame.isValid() &&
            widget != nullptr && widget->windowType() == Qt::ToolTip) {
            const int x = 1 + description_.toolTipPadding.width();
            const int y = 1 + description_.toolTipPadding.height();
            return option->rect.adjusted(x, y, -x, -y);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    // As a style sheet's rule does, a hint answers for widgets: asked without one (a push button
    // in a dialog's button box sizes itself for the icon the platform would give it), the base
    // style answers.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        const auto found = description_.styleHints.constFind(static_cast<int>(hint));
        return found != description_.styleHints.cend() && widget != nullptr
                   ? *found
                   : QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        const auto found = description_.standardIcons.constFind(static_cast<int>(standardIcon));
        if (found == description_.standardIcons.cend()) {
            return QProxyStyle::standardIcon(standardIcon, option, widget);
        }
        // Read when first asked for: most runs never show a message box.
        QIcon &icon = icons_[static_cast<int>(standardIcon)];
        if (icon.isNull()) {
            icon.addPixmap(QPixmap::fromImage(StoredPictures::ReadPng(*found)));
        }
        return icon;
    }

private:
    // The primitives whose edge the style's own colours redraw, once the base style has drawn
    // them: the base style's edges are a shade of the window colour, too faint to see an
    // unchecked box by, and its focus marks follow the selection colour.
    bool DrawsEdgeOver(PrimitiveElement element) const
    {
        switch (element) {
        case PE_IndicatorCheckBox:
            return description_.controlFrame.isValid();
        case PE_PanelButtonCommand:
            return description_.focusFrame.isValid();
        default:
            return false;
        }
    }

    // A line edit's frame as Fusion draws it (a rounded edge, a faint glow inside it with the
    // focus, a faint shadow under the top), in the style's edge and focus colours.
    void DrawFieldFrame(const QStyleOption *option, QPainter *painter) const
    {
        const bool focus = (option->state & State_HasFocus) != 0;
        const QRect rect = option->rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(focus ? description_.focusFrame : description_.controlFrame);
        painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2, 2);
        if (focus) {
            QColor glow = description_.focusFrame;
            glow.setAlpha(40);
            painter->setPen(glow);
            painter->drawRoundedRect(QRectF(rect.adjusted(1, 1, -2, -2)), 1.7, 1.7);
        }
        painter->setPen(QColor(0, 0, 0, 18));
        painter->drawLine(QPoint(rect.left() + 2, rect.top() + 1),
                          QPoint(rect.right() - 2, rect.top() + 1));
        painter->restore();
    }

    // The focus mark around a check box's caption, shown once the keyboard has moved the focus
    // (as Fusion does): a rounded edge in the focus colour over a faint wash of it.
    void DrawFocusMark(const QStyleOption *option, QPainter *painter) const
    {
        if ((option->state & State_KeyboardFocusChange) == 0) {
            return;
        }
        const QRect rect = option->rect;
        QColor wash = description_.focusFrame;
        wash.setAlpha(30);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, wash.lighter(160));
        gradient.setColorAt(1, wash);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(description_.focusFrame);
        painter->setBrush(gradient);
        painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 1, 1);
        painter->restore();
    }

    // Redraws the 1-pixel edge of what the base style drew for `element`, along the same line
    // (Fusion's: half a pixel in, rounded for fields and buttons) so that the new colour covers
    // the old one: the focus colour where the element shows the focus, the frame colour
    // elsewhere. A button keeps its edge unless it has the keyboard's focus or is the default.
    // PE_FrameLineEdit stands for a spin box's field, whose line is given.
    void DrawEdge(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                  std::optional<QRectF> line = std::nullopt) const
    {
        const bool focus = (option->state & State_HasFocus) != 0;
        const bool keyboardFocus = focus && (option->state & State_KeyboardFocusChange) != 0;
        const QRect rect = option->rect;
        QColor colour = description_.controlFrame;
        qreal radius = 2.0;
        switch (element) {
        case PE_FrameLineEdit:
            if (focus) {
                colour = description_.focusFrame;
            }
            line = line.value_or(QRectF(rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
            break;
        case PE_IndicatorCheckBox:
            if (keyboardFocus) {
                colour = description_.focusFrame;
            }
            radius = 0.0;
            line = QRectF(rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5);
            break;
        case PE_PanelButtonCommand: {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            const bool isDefault = button != nullptr &&
                                   (button->features & QStyleOptionButton::DefaultButton) != 0 &&
                                   (option->state & State_Enabled) != 0;
            const bool flat =
                button != nullptr && (button->features & QStyleOptionButton::Flat) != 0;
            if ((!keyboardFocus && !isDefault) || flat) {
                return;
            }
            colour = description_.focusFrame;
            line = QRectF(rect.adjusted(0, 1, -1, 0)).translated(0.5, -0.5);
            break;
        }
        default:
            return;
        }
        if (!colour.isValid()) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(colour));
        painter->setBrush(Qt::NoBrush);
        if (radius > 0.0) {
            painter->drawRoundedRect(*line, radius, radius);
        } else {
            painter->drawRect(*line);
        }
        painter->restore();
    }

    // Fusion's group-box frame, its own picture stretched around the box below the title, with
    // the picture read as PNG: Fusion's loader guesses the format, which loads every image-format
    // plugin. Only for a titled box without a check box, the only kind Fusion frames so; false
    // for the rest, which Fusion draws.
    bool DrawGroupBoxFrame(const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
    {
        const auto *box = qobject_cast<const QGroupBox *>(widget);
        if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 ||
            box == nullptr || box->isCheckable() || box->title().isEmpty() ||
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            return false; // pixmaps belong to the user-interface thread
        }
        if (groupBoxFrame_.isNull()) {
            groupBoxFrame_ = QPixmap::fromImage(StoredPictures::ReadPng(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png")));
            if (groupBoxFrame_.isNull()) {
                return false;
            }
        }
        constexpr int kBelowTitle = 3;
        constexpr int kBorder = 6;
        const int top = std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                 option->fontMetrics.height()) +
                        kBelowTitle;
        qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0),
                          QMargins(kBorder, kBorder, kBorder, kBorder), groupBoxFrame_);
        return true;
    }

    // The line edit of a spin box or combo box: its panel is the other control's to draw, and
    // Fusion draws none for it.
    static bool InsideAnotherControl(const QWidget *widget)
    {
        const QWidget *parent = widget != nullptr ? widget->parentWidget() : nullptr;
        return qobject_cast<const QAbstractSpinBox *>(parent) != nullptr ||
               qobject_cast<const QComboBox *>(parent) != nullptr;
    }

    TStyleDescription description_;
    mutable QHash<int, QIcon> icons_;
    mutable QPixmap groupBoxFrame_;
};

} // namespace

namespace StoredStyle {

QStyle *Make(QStyle *base, TStyleDescription description)
{
    return new TStoredStyle(base, std::move(description));
}

int DrawingsRemembered()
{
    return drawingsRemembered;
}

} // namespace StoredStyle
