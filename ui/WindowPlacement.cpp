// SPDX-License-Identifier: MIT
#include "WindowPlacement.h"

#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void WindowPlacement::CentreOnScreen(QWidget &window, const QScreen *screen)
{
    const QMargins frame = FrameBeforeShown(window);
    const QRect outer =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size().grownBy(frame),
                            (screen != nullptr ? screen : window.screen())->availableGeometry());
    window.setGeometry(outer.marginsRemoved(frame));
}
