// SPDX-License-Identifier: MIT
#include "UrlLabel.h"

#include "FormFont.h"

#include <QDesktopServices>
#include <QGlyphRun>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRawFont>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// An underline as QPainter draws one under text: one line thickness, at the font's underline
// position rounded down to a pixel's middle, and never below the descent.
void DrawUnderline(QPainter &painter, const QRawFont &font, const QPointF &baseline, qreal width)
{
    const qreal position = font.underlinePosition();
    qreal offset = std::ceil(position) + 0.5;
    if (position <= font.descent()) {
        offset = std::min(offset, font.descent() - 0.5);
    }
    QPen pen = painter.pen();
    pen.setWidthF(font.lineThickness());
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const qreal y = baseline.y() + offset;
    painter.drawLine(QLineF(std::floor(baseline.x()), y, std::floor(baseline.x() + width), y));
}

} // namespace

TUrlLabel::TUrlLabel(QWidget *parent) : QLabel(parent)
{
    // The form's font at 8.25 points: 11 pixels at 96 dpi, as the link was drawn, and like the
    // form's 9 points it follows the font resolution.
    constexpr qreal kPointSize = 8.25;
    QFont linkFont = FormFont::Font();
    linkFont.setPointSizeF(kPointSize);
    linkFont.setUnderline(true);
    setFont(linkFont);

    // White in every colour group, so a visit, a disabled window or an inactive one all show
    // the link the same way.
    QPalette linkPalette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        linkPalette.setColor(group, QPalette::WindowText, Qt::white);
    }
    setPalette(linkPalette);

    setCursor(Qt::PointingHandCursor);
    // The text is drawn as plain text: an address is never markup.
    setTextFormat(Qt::PlainText);
}

void TUrlLabel::SetUrl(const QUrl &url)
{
    url_ = url;
}

void TUrlLabel::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a left press and release inside the label, as for a button: releasing elsewhere
// lets the user change their mind.
void TUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        Open();
    }
}

void TUrlLabel::Open() const
{
    if (url_.isValid()) {
        static_cast<void>(QDesktopServices::openUrl(url_));
    }
}

QRect TUrlLabel::CharacterRect(int offset) const
{
    const QString shown = text();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // One line of plain text, placed in the contents as the label's alignment places it.
    const QFontMetrics metrics = fontMetrics();
    const QRect line = QStyle::alignedRect(
        layoutDirection(), alignment(), QSize(metrics.horizontalAdvance(shown), metrics.height()),
        contentsRect());
    const int left = line.left() + metrics.horizontalAdvance(shown.left(offset));
    return {left, line.top(), std::max(metrics.horizontalAdvance(shown.at(offset)), 1),
            line.height()};
}

// Draws the text as QLabel does (one line in the contents, aligned as the label says, clipped to
// them), from a copy of the captions' font engine at the link's size: QRawFont clones a loaded
// engine without asking the system's font configuration, which QLabel's own drawing does for
// every font size it has not drawn yet. A text the engine has no glyph for, or a label with a
// frame, margin, indent or wrapping (not the window's), is left to QLabel.
void TUrlLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = text();
    // The family of the link's font at the size of the form's: the engine the captions use.
    QFont loaded = font();
    loaded.setPointSizeF(FormFont::Font().pointSizeF());
    QRawFont raw = QRawFont::fromFont(loaded);
    const bool plain = frameWidth() == 0 && margin() == 0 && indent() < 0 && !wordWrap();
    const QList<uint> characters = shown.toUcs4();
    if (!plain || !raw.isValid() || shown.isEmpty() ||
        !std::all_of(characters.begin(), characters.end(),
                     [&raw](uint character) { return raw.supportsCharacter(character); })) {
        QLabel::paintEvent(event);
        return;
    }
    // The pixel size the toolkit gives the link's font on this screen, to a hundredth.
    const qreal pixels =
        font().pixelSize() > 0
            ? font().pixelSize()
            : std::floor(font().pointSizeF() * logicalDpiY() / 72.0 * 100 + 0.5) / 100;
    raw.setPixelSize(pixels);

    const QList<quint32> glyphs = raw.glyphIndexesForString(shown);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(advances.size());
    qreal width = 0;
    for (const QPointF &advance : advances) {
        positions.append(QPointF(width, 0));
        width += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);

    const QRectF contents = contentsRect();
    const qreal height = raw.ascent() + raw.descent();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = contents.left();
    if (align & Qt::AlignRight) {
        x = contents.right() - width;
    } else if (align & Qt::AlignHCenter) {
        x += (contents.width() - width) / 2;
    }
    qreal y = contents.top();
    if (align & Qt::AlignBottom) {
        y = contents.bottom() - height;
    } else if (align & Qt::AlignVCenter) {
        y += (contents.height() - height) / 2;
    }
    const QPointF baseline(x, y + raw.ascent());

    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(contents, Qt::IntersectClip);
    painter.drawGlyphRun(baseline, run);
    if (font().underline()) {
        DrawUnderline(painter, raw, baseline, width);
    }
}
