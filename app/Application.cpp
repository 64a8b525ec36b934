// SPDX-License-Identifier: MIT
#include "Application.h"

#include "CrashReporter.h"

#include <QEvent>
#include <QMetaEnum>

#include <string>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

namespace {

// Where an exception was caught: the event and the object it went to. Names only, never the
// text a control holds.
std::string DescribeDelivery(const QObject *receiver, const QEvent *event)
{
    std::string where = "event ";
    const int type = event != nullptr ? static_cast<int>(event->type()) : 0;
    const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    where += typeName != nullptr ? typeName : "(custom)";
    where += " (" + std::to_string(type) + ") delivered to ";
    if (receiver == nullptr) {
        return where + "nothing";
    }
    where += receiver->metaObject()->className();
    const QString name = receiver->objectName();
    if (!name.isEmpty()) {
        where += " \"" + name.toStdString() + "\"";
    }
    return where;
}

// Reports the exception being handled, caught at the delivery of event to receiver.
void Report(const QObject *receiver, const QEvent *event, const char *message) noexcept
{
    std::string where;
    try {
        where = DescribeDelivery(receiver, event);
    } catch (...) {
        where.clear();
    }
    TCrashReporter::ReportCurrentException(where.c_str(), message);
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
#if defined(__GLIBCXX__)
    } catch (abi::__forced_unwind &) {
        // A thread being cancelled must finish unwinding.
        throw;
#endif
    } catch (const QString &message) {
        // The reporter knows no toolkit types: the text is read here.
        QByteArray text;
        try {
            text = message.toUtf8();
        } catch (...) {
            text.clear();
        }
        Report(receiver, event, text.constData());
        return false;
    } catch (...) {
        Report(receiver, event, nullptr);
        // The event counts as not handled; the program goes on with the next one.
        return false;
    }
}
