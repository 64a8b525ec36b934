// SPDX-License-Identifier: MIT
// How strong a password is: log2 of the number of equally likely passwords the options allow,
// counted exactly. The window's tooltip and quorvane-cli --strength both show it from here.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace QuorvaneCore {

// A non-negative whole number of any size: only what exact counting needs.
class TBigCount {
public:
    TBigCount() = default;
    explicit TBigCount(std::uint64_t value);

    static TBigCount Power(std::uint32_t base, std::uint32_t exponent);

    TBigCount &operator+=(const TBigCount &other);
    // The other must not be larger (std::domain_error otherwise: there are no negative counts).
    TBigCount &operator-=(const TBigCount &other);
    TBigCount &operator*=(std::uint32_t factor);

    bool operator==(const TBigCount &) const = default;
    std::strong_ordering operator<=>(const TBigCount &other) const;

    bool IsZero() const { return limbs_.empty(); }
    // The number of binary digits: 0 for zero, so floor(log2(n)) is BitLength() - 1.
    std::size_t BitLength() const;
    double Log2() const;
    std::string ToDecimal() const;

private:
    void Trim();
    std::vector<std::uint32_t> limbs_; // least significant first, no leading zero limbs
};

// The number of passwords of length characters over disjoint classes of these sizes: every
// string over their union, or with everyClass only those holding each class at least once
// (inclusion-exclusion over the classes).
TBigCount CountPasswords(std::uint32_t length, std::span<const std::size_t> classSizes,
                         bool everyClass);

struct TStrength {
    // log2 of the count, rounded down exactly (never more than the passwords hold).
    std::int32_t WholeBits = 0;
    // log2 of the count, to double precision.
    double Bits = 0.0;
};

// The strength of a uniformly drawn password: log2 of CountPasswords. Throws
// std::invalid_argument when no password fits (everyClass with fewer characters than classes,
// or an empty class).
TStrength PasswordStrength(std::uint32_t length, std::span<const std::size_t> classSizes,
                           bool everyClass);

} // namespace QuorvaneCore
