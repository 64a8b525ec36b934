// SPDX-License-Identifier: MIT
// The toolkit's floor for the start-up and memory benchmarks: one fixed 356 x 224 window with one
// label and one button, so that fonts and text rendering are paid as in any dialog.
//
// The two sit in a layout, as in a dialog: computing their size hints loads the fonts before the
// window is mapped. Placed at fixed positions instead, they would leave the fonts to the first
// paint, after the map, and the window's time to its map would not include them.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    const QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(356, 224);

    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A bare Qt Widgets window")));
    layout->addWidget(new QPushButton(QStringLiteral("Press")));

    window.show();
    return QApplication::exec();
}
