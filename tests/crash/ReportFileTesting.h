// SPDX-License-Identifier: MIT
#pragma once

// Writing report files in the tests: reports shaped as the reporter writes them, and the file
// operations' seam set the way a kill or a full disk would have it.
#include "CrashFileIo.h"
#include "ReportFileReading.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>

// A report as the reporter writes it: separator, a line naming it, some body, the end line.
inline QByteArray MakeReport(const QByteArray &name, int bodySize)
{
    QByteArray report = kSeparatorLine + "Report: " + name + '\n';
    const QByteArray line = "  body of " + name + " ....................................\n";
    while (bodySize > 0) {
        report += line.left(bodySize);
        bodySize -= static_cast<int>(line.size());
    }
    if (!report.endsWith('\n')) {
        report += '\n';
    }
    return report + kEndLine;
}

// The seam, set for one test or one child process: a kill before a given change, a kill in the
// middle of a write, or a disk that fills up after so many bytes.
inline constexpr int kKilledStatus = 77;
inline int changesBeforeKill = -1;     // -1: no kill
inline long long bytesBeforeKill = -1; // -1: no kill; the write that reaches it stops there
inline long long bytesBeforeFull = -1; // -1: the disk does not fill

inline bool InjectFault(std::size_t &length)
{
    // A write cut short by a kill leaves its first bytes; the process is gone before its next
    // change (taking the short write back is one).
    constexpr long long kKillNow = -2;
    if (changesBeforeKill == 0 || bytesBeforeKill == kKillNow) {
        std::_Exit(kKilledStatus);
    }
    if (changesBeforeKill > 0) {
        --changesBeforeKill;
    }
    if (bytesBeforeKill >= 0) {
        if (static_cast<long long>(length) >= bytesBeforeKill) {
            length = static_cast<std::size_t>(bytesBeforeKill);
            bytesBeforeKill = kKillNow;
        } else {
            bytesBeforeKill -= static_cast<long long>(length);
        }
    }
    if (bytesBeforeFull >= 0) {
        length = std::min(length, static_cast<std::size_t>(bytesBeforeFull));
        bytesBeforeFull -= static_cast<long long>(length);
    }
    return true;
}
