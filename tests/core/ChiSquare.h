// SPDX-License-Identifier: MIT
// Pearson's chi-square goodness-of-fit test, shared by the tests of random output.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace QuorvaneTest {

// Upper regularised incomplete gamma Q(a, x), the chi-square survival function for
// a = df / 2 and x = statistic / 2. Series below a + 1, Lentz's continued fraction above.
inline double UpperGammaQ(double a, double x)
{
    if (x <= 0.0) {
        return 1.0;
    }
    const double logPrefix = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1.0) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 10000 && std::fabs(term) > std::fabs(sum) * 1e-16; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return 1.0 - sum * std::exp(logPrefix);
    }
    constexpr double tiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        d = std::fabs(d) < tiny ? tiny : d;
        c = b + an / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) < 1e-16) {
            break;
        }
    }
    return std::exp(logPrefix) * h;
}

// p-value of the test of counts against the given probabilities of their cells (which sum to 1).
inline double ChiSquarePValue(const std::vector<std::uint64_t> &counts,
                              const std::vector<double> &probabilities)
{
    std::uint64_t total = 0;
    for (const auto c : counts) {
        total += c;
    }
    double statistic = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double expected = static_cast<double>(total) * probabilities[i];
        const double diff = static_cast<double>(counts[i]) - expected;
        statistic += diff * diff / expected;
    }
    if (statistic <= 0.0) {
        return 1.0; // a perfect fit
    }
    const auto df = static_cast<double>(counts.size() - 1);
    return UpperGammaQ(df / 2.0, statistic / 2.0);
}

// p-value of the test of counts against the uniform distribution over their cells.
inline double UniformChiSquarePValue(const std::vector<std::uint64_t> &counts)
{
    return ChiSquarePValue(
        counts, std::vector<double>(counts.size(), 1.0 / static_cast<double>(counts.size())));
}

// The false-alarm budget of the whole test suite is one in a million runs. Every statistical
// check of the core and command-line tests rejects at p < kAlpha; there are fewer than 600 of
// them (8 pools, 8 x 60 positions, a few draws and class counts), so a correct program fails
// one by chance in fewer than 6e-7 of the runs.
inline constexpr double kAlpha = 1e-9;

} // namespace QuorvaneTest
