// SPDX-License-Identifier: MIT
// The one line the click benchmarks print for bench/run: how many clicks, their median and p99.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

inline void PrintClickLatencies(std::vector<double> latencies)
{
    if (latencies.empty()) {
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const std::size_t count = latencies.size();
    const double median = count % 2 == 1 ? latencies[count / 2]
                                         : (latencies[count / 2 - 1] + latencies[count / 2]) / 2.0;
    // Nearest rank: the smallest latency that at least 99 % of the clicks did not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(count)));
    const double p99 = latencies[std::max<std::size_t>(rank, 1) - 1];
    std::printf("clicks=%zu median_us=%.1f p99_us=%.1f\n", count, median, p99);
}
