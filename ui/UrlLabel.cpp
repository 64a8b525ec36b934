// SPDX-License-Identifier: MIT
#include "UrlLabel.h"

#include "FormFont.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>

TUrlLabel::TUrlLabel(QWidget *parent) : QLabel(parent)
{
    QFont linkFont(FormFont::Family());
    linkFont.setPixelSize(11);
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
    if (click && url_.isValid()) {
        // Nothing is shown when the system cannot open it.
        static_cast<void>(QDesktopServices::openUrl(url_));
    }
}
