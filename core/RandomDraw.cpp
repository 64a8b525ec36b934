// SPDX-License-Identifier: MIT
#include "RandomDraw.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace QuorvaneCore {

namespace {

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

TRandomBytes::TRandomBytes(std::span<unsigned char> buffer, TRefill refill)
    : buffer_(buffer), refill_(refill)
{
    EnsureSodium();
}

TRandomBytes::~TRandomBytes()
{
    sodium_memzero(buffer_.data(), dirty_);
}

std::span<const unsigned char> TRandomBytes::Unused(std::size_t wanted)
{
    if (next_ == end_) {
        end_ = refill_ == TRefill::Whole
                   ? buffer_.size()
                   : std::min(buffer_.size(), std::max<std::size_t>(wanted, 1));
        randombytes_buf(buffer_.data(), end_);
        next_ = 0;
        dirty_ = std::max(dirty_, end_);
    }
    return std::span<const unsigned char>(buffer_).subspan(next_, end_ - next_);
}

TByteTable IndexTable(std::uint32_t bound)
{
    if (bound < 1 || bound > 256) {
        throw std::invalid_argument("IndexTable: the bound must be from 1 to 256");
    }
    // Bytes at or above limit would make the low values more likely than the high ones.
    const std::uint32_t limit = 256U - (256U % bound);
    TByteTable table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte < limit ? static_cast<std::uint16_t>(byte % bound) : kRejected;
    }
    return table;
}

void DrawThrough(const TByteTable &table, std::span<std::uint8_t> out, TRandomBytes &bytes)
{
    std::size_t filled = 0;
    while (filled < out.size()) {
        // About half as many bytes again as are still needed: at the pool lengths in use at
        // least three bytes in four are kept, so a second refill is rare.
        const std::size_t remaining = out.size() - filled;
        const auto unused = bytes.Unused(remaining + remaining / 2 + 8);
        std::size_t used = 0;
        while (used < unused.size() && filled < out.size()) {
            // Each byte fills one place at most, so this many never run past the end. Without a
            // branch on the byte: a rejected one is written where the next kept one will be.
            const std::size_t run = std::min(unused.size() - used, out.size() - filled);
            for (std::size_t k = 0; k < run; ++k) {
                const std::uint16_t value = table[unused[used + k]];
                out[filled] = static_cast<std::uint8_t>(value);
                filled += value != kRejected ? 1U : 0U;
            }
            used += run;
        }
        bytes.Use(used);
    }
}

} // namespace QuorvaneCore
