// SPDX-License-Identifier: MIT
// The toolkit's floor for the start-up, memory and click benchmarks: one fixed 356 x 224 window
// with one label and one button, so that fonts and text rendering are paid as in any dialog.
//
//   bench_bare_window [--field]
//
// The two sit in a layout, as in a dialog: computing their size hints loads the fonts before the
// window is mapped. Placed at fixed positions instead, they would leave the fonts to the first
// paint, after the map, and the window's time to its map would not include them.
//
// With --field a line edit stands between them, and each click on the button gives it a new
// text of 12 characters: the floor for a click that changes a field's text, as Generate does.
// The field has the password field's size (175 x 23) and the button Generate's height (23), so
// that a click repaints as much as quorvane's and neither moves with the font's height: the
// field is at 11, 161 and the button at 11, 190 (334 x 23) in the window.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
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
    auto *button = new QPushButton(QStringLiteral("Press"));
    if (QApplication::arguments().contains(QStringLiteral("--field"))) {
        auto *field = new QLineEdit;
        field->setFixedSize(175, 23);
        button->setFixedHeight(23);
        layout->addWidget(field);
        QObject::connect(
            button, &QPushButton::clicked, field, [field, clicks = qulonglong{0}]() mutable {
                field->setText(QStringLiteral("%1").arg(++clicks, 12, 10, QLatin1Char('0')));
            });
    }
    layout->addWidget(button);

    window.show();
    return QApplication::exec();
}
