// SPDX-License-Identifier: MIT
#include "Strength.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <stdexcept>

namespace QuorvaneCore {

TBigCount::TBigCount(std::uint64_t value)
{
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value));
        value >>= 32U;
    }
}

void TBigCount::Trim()
{
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

TBigCount TBigCount::Power(std::uint32_t base, std::uint32_t exponent)
{
    TBigCount result(1);
    for (std::uint32_t i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

TBigCount &TBigCount::operator+=(const TBigCount &other)
{
    limbs_.resize(std::max(limbs_.size(), other.limbs_.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t sum =
            std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0U) + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32U;
    }
    Trim();
    return *this;
}

TBigCount &TBigCount::operator-=(const TBigCount &other)
{
    if (*this < other) {
        throw std::domain_error("TBigCount: subtracting a larger number");
    }
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        const std::uint64_t take = (i < other.limbs_.size() ? other.limbs_[i] : 0U) + borrow;
        const std::uint64_t have = limbs_[i];
        borrow = have < take ? 1U : 0U;
        limbs_[i] = static_cast<std::uint32_t>((have + (borrow << 32U)) - take);
    }
    Trim();
    return *this;
}

TBigCount &TBigCount::operator*=(std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (auto &limb : limbs_) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32U;
    }
    if (carry != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    Trim();
    return *this;
}

std::strong_ordering TBigCount::operator<=>(const TBigCount &other) const
{
    if (limbs_.size() != other.limbs_.size()) {
        return limbs_.size() <=> other.limbs_.size();
    }
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        if (limbs_[i] != other.limbs_[i]) {
            return limbs_[i] <=> other.limbs_[i];
        }
    }
    return std::strong_ordering::equal;
}

std::size_t TBigCount::BitLength() const
{
    if (limbs_.empty()) {
        return 0;
    }
    return (limbs_.size() - 1) * 32U + static_cast<std::size_t>(std::bit_width(limbs_.back()));
}

double TBigCount::Log2() const
{
    if (limbs_.empty()) {
        return -HUGE_VAL;
    }
    // The top three limbs (at least 65 binary digits) carry more precision than a double holds.
    const std::size_t kept = std::min<std::size_t>(limbs_.size(), 3);
    double top = limbs_.back(); // never zero: there are no leading zero limbs
    for (std::size_t i = limbs_.size() - 1; i-- > limbs_.size() - kept;) {
        top = top * 4294967296.0 + limbs_[i];
    }
    return std::log2(top) + 32.0 * static_cast<double>(limbs_.size() - kept);
}

std::string TBigCount::ToDecimal() const
{
    if (limbs_.empty()) {
        return "0";
    }
    std::vector<std::uint32_t> rest = limbs_;
    std::string digits;
    while (!rest.empty()) {
        std::uint64_t remainder = 0;
        for (std::size_t i = rest.size(); i-- > 0;) {
            const std::uint64_t value = (remainder << 32U) | rest[i];
            rest[i] = static_cast<std::uint32_t>(value / 10U);
            remainder = value % 10U;
        }
        digits.push_back(static_cast<char>('0' + remainder));
        while (!rest.empty() && rest.back() == 0) {
            rest.pop_back();
        }
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

TBigCount CountPasswords(std::uint32_t length, std::span<const std::size_t> classSizes,
                         bool everyClass)
{
    std::size_t poolSize = 0;
    for (const std::size_t size : classSizes) {
        poolSize += size;
    }
    if (!everyClass) {
        return TBigCount::Power(static_cast<std::uint32_t>(poolSize), length);
    }
    // Strings over the pool, less those missing some class: for each set S of classes left
    // out, (-1)^|S| times the strings over the rest. The terms of each sign are summed apart,
    // so the arithmetic never goes below zero.
    const std::size_t classCount = classSizes.size();
    TBigCount added;
    TBigCount taken;
    for (std::size_t leftOut = 0; leftOut < (std::size_t{1} << classCount); ++leftOut) {
        std::size_t rest = poolSize;
        for (std::size_t k = 0; k < classCount; ++k) {
            if ((leftOut >> k) & 1U) {
                rest -= classSizes[k];
            }
        }
        const TBigCount term = TBigCount::Power(static_cast<std::uint32_t>(rest), length);
        (std::popcount(leftOut) % 2 == 0 ? added : taken) += term;
    }
    added -= taken;
    return added;
}

TStrength PasswordStrength(std::uint32_t length, std::span<const std::size_t> classSizes,
                           bool everyClass)
{
    const TBigCount count = CountPasswords(length, classSizes, everyClass);
    if (count.IsZero()) {
        throw std::invalid_argument("no password fits these options");
    }
    return {static_cast<std::int32_t>(count.BitLength() - 1), count.Log2()};
}

} // namespace QuorvaneCore
