// SPDX-License-Identifier: MIT
// Latency of the Generate command inside the process: from a mouse click on btnGeneratePassword
// to edtPassword holding a new password, over many clicks on Qt's offscreen platform.
//
//   bench_generate [--clicks N]
//
// Prints "clicks=N median_us=X p99_us=Y". The window wears the Carbon style, as in the program,
// since the style decides what a repaint of the button and the field costs. The widgets are found
// by their object names, so a window that does not have them yet prints "n/a (...)" and exits 0.
#include "ClickLatencies.h"
#include "FormMain.h"
#include "StyleManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest> // module-qualified: found through the Qt include root alone

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmupClicks = 50;
constexpr auto kClickTimeout = std::chrono::seconds(2);

// One click; its latency in microseconds, or a negative value when the field never changed.
double TimeOneClick(QPushButton *button, const QLineEdit *field)
{
    const QString before = field->text();
    const auto started = Clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    // A handler that sets the text at once is seen on the first check; one that defers it to the
    // event loop is waited for.
    while (field->text() == before) {
        if (Clock::now() - started > kClickTimeout) {
            return -1.0;
        }
        QCoreApplication::processEvents();
    }
    const auto ended = Clock::now();
    return std::chrono::duration<double, std::micro>(ended - started).count();
}

} // namespace

int main(int argc, char *argv[])
{
    int clicks = 1000;
    if (argc == 3 && std::strcmp(argv[1], "--clicks") == 0) {
        const std::string_view value = argv[2];
        const auto result = std::from_chars(value.data(), value.data() + value.size(), clicks);
        if (result.ec != std::errc{} || result.ptr != value.data() + value.size() || clicks < 1) {
            std::cerr << "usage: bench_generate [--clicks N]\n";
            return 2;
        }
    } else if (argc != 1) {
        std::cerr << "usage: bench_generate [--clicks N]\n";
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication application(argc, argv);
    if (!TStyleManager::TrySetStyle(QStringLiteral("Carbon"), false)) {
        std::cerr << "bench_generate: the Carbon style could not be applied\n";
        return 1;
    }

    TfrmMain frmMain;
    auto *button = frmMain.findChild<QPushButton *>(QStringLiteral("btnGeneratePassword"));
    const auto *field = frmMain.findChild<QLineEdit *>(QStringLiteral("edtPassword"));
    if (button == nullptr || field == nullptr) {
        std::puts(button == nullptr ? "n/a (window has no Generate button)"
                                    : "n/a (window has no edtPassword field)");
        return 0;
    }

    frmMain.show();
    frmMain.activateWindow();
    if (!QTest::qWaitForWindowActive(&frmMain)) {
        std::cerr << "bench_generate: the window did not become active\n";
        return 1;
    }

    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(clicks));
    for (int i = 0; i < kWarmupClicks + clicks; ++i) {
        const double latency = TimeOneClick(button, field);
        if (latency < 0.0) {
            std::cerr << "bench_generate: a click on Generate did not change edtPassword\n";
            return 1;
        }
        if (i >= kWarmupClicks) {
            latencies.push_back(latency);
        }
    }

    PrintClickLatencies(std::move(latencies));
    return 0;
}
