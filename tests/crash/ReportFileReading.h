// SPDX-License-Identifier: MIT
#pragma once

// Reading a report file back in the tests: its bytes and the reports it holds.
#include "CrashReportFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

inline const QByteArray kSeparatorLine =
    QByteArrayView(CrashReport::kSeparator).toByteArray() + '\n';
inline const QByteArray kEndLine = QByteArrayView(CrashReport::kEndMarker).toByteArray();

inline QByteArray ReadWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reports of a file, each from its separator line up to the next one. Text before the
// first separator is not a report and is left out.
inline QList<QByteArray> SplitReports(const QByteArray &file)
{
    QList<QByteArray> reports;
    qsizetype start = file.startsWith(kSeparatorLine) ? 0 : file.indexOf('\n' + kSeparatorLine);
    if (start > 0) {
        ++start;
    }
    while (start >= 0) {
        qsizetype next = file.indexOf('\n' + kSeparatorLine, start);
        if (next >= 0) {
            ++next;
        }
        reports.append(file.mid(start, next >= 0 ? next - start : -1));
        start = next;
    }
    return reports;
}
