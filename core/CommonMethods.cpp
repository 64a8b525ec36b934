// SPDX-License-Identifier: MIT
#include "CommonMethods.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace CommonMethods {

namespace {

constexpr std::u16string_view kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u16string_view kLower = u"abcdefghijklmnopqrstuvwxyz";
constexpr std::u16string_view kDigits = u"0123456789";
constexpr std::u16string_view kSymbols = u"!@#$%^*?+=-";

// Random bytes asked for at once: enough for one password of the window's longest length with
// room for rejected bytes, small enough to live on the stack.
constexpr std::size_t kRandomBufferSize = 256;

// libsodium must be initialised once before its first draw. A function-local static makes that
// thread-safe; if initialisation fails the exception propagates and the next call tries again.
void EnsureSodium()
{
    static const bool kInitialised = [] {
        if (sodium_init() < 0) {
            throw std::runtime_error(
                "the system's random number source could not be initialised (sodium_init failed)");
        }
        return true;
    }();
    (void)kInitialised;
}

} // namespace

std::u16string CharacterPool(bool IncludeNumbers, bool IncludeSymbols, bool UppercaseOnly)
{
    std::u16string pool;
    if (!UppercaseOnly) {
        pool += kLower;
    }
    pool += kUpper;
    if (IncludeNumbers) {
        pool += kDigits;
    }
    if (IncludeSymbols) {
        pool += kSymbols;
    }
    return pool;
}

void DrawIndexes(std::uint32_t bound, std::span<std::uint8_t> indexes)
{
    if (bound < 1 || bound > kRandomBufferSize) {
        throw std::invalid_argument("DrawIndexes: the bound must be from 1 to 256");
    }
    EnsureSodium();

    // Bytes at or above limit would make the low values more likely than the high ones.
    const std::uint32_t limit = 256U - (256U % bound);
    std::array<unsigned char, kRandomBufferSize> bytes{};
    std::size_t filled = 0;
    std::size_t used = 0; // how much of bytes has held random bytes, to be wiped
    while (filled < indexes.size()) {
        // About half as many bytes again as are still needed: at the pool lengths in use at
        // least three bytes in four are kept, so a second call is rare.
        const std::size_t remaining = indexes.size() - filled;
        const std::size_t wanted = std::min(bytes.size(), remaining + remaining / 2 + 8);
        randombytes_buf(bytes.data(), wanted);
        used = std::max(used, wanted);
        for (std::size_t i = 0; i < wanted && filled < indexes.size(); ++i) {
            if (bytes[i] < limit) {
                indexes[filled++] = static_cast<std::uint8_t>(bytes[i] % bound);
            }
        }
    }
    sodium_memzero(bytes.data(), used);
}

std::u16string GeneratePassword(std::int32_t Count, bool IncludeNumbers, bool IncludeSymbols,
                                bool UppercaseOnly)
{
    if (Count < 1) {
        return {};
    }
    const std::u16string pool = CharacterPool(IncludeNumbers, IncludeSymbols, UppercaseOnly);
    const auto poolLength = static_cast<std::uint32_t>(pool.size());

    std::u16string result(static_cast<std::size_t>(Count), u'\0');
    std::array<std::uint8_t, kRandomBufferSize> indexes{};
    for (std::size_t done = 0; done < result.size();) {
        const std::size_t n = std::min(indexes.size(), result.size() - done);
        DrawIndexes(poolLength, std::span(indexes).first(n));
        for (std::size_t i = 0; i < n; ++i) {
            result[done + i] = pool[indexes[i]];
        }
        done += n;
    }
    sodium_memzero(indexes.data(), std::min(indexes.size(), result.size()));
    return result;
}

} // namespace CommonMethods
