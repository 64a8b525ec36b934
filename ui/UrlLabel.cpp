// SPDX-License-Identifier: MIT
#include "UrlLabel.h"

#include "FormFont.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>

#include <algorithm>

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
