// SPDX-License-Identifier: MIT
// The random draw under every password: bytes from the operating system's CSPRNG, and the
// uniform draw of values below a bound from them by byte rejection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace QuorvaneCore {

// Random bytes from the operating system's CSPRNG (libsodium's randombytes_buf), handed out
// from a buffer that the caller owns. With AsNeeded a refill asks for as many bytes as the draw
// says it needs, so one password costs one call; with Whole it fills all of the buffer, so that
// many passwords drawn in a row share each call. What was filled is wiped when the source goes.
// Throws std::runtime_error when the source cannot be initialised.
class TRandomBytes {
public:
    enum class TRefill { AsNeeded, Whole };

    TRandomBytes(std::span<unsigned char> buffer, TRefill refill);
    ~TRandomBytes();
    TRandomBytes(const TRandomBytes &) = delete;
    TRandomBytes &operator=(const TRandomBytes &) = delete;
    TRandomBytes(TRandomBytes &&) = delete;
    TRandomBytes &operator=(TRandomBytes &&) = delete;

    // The bytes not yet used, refilled first when none are left; wanted is a size hint for an
    // AsNeeded refill.
    std::span<const unsigned char> Unused(std::size_t wanted);
    void Use(std::size_t count) { next_ += count; }

private:
    std::span<unsigned char> buffer_;
    TRefill refill_;
    std::size_t next_ = 0;  // the first byte not yet handed out
    std::size_t end_ = 0;   // the end of the random bytes in the buffer
    std::size_t dirty_ = 0; // how much of the buffer has held random bytes, to be wiped
};

// What each random byte stands for in a draw: a value from 0 to 255, or kRejected.
inline constexpr std::uint16_t kRejected = 256;
using TByteTable = std::array<std::uint16_t, 256>;

// The table of a uniform draw from 0 .. bound - 1, for 1 <= bound <= 256 (std::invalid_argument
// otherwise): a byte is kept only when it is below the largest multiple of bound that fits in
// 256, and then taken modulo bound, so every value is equally likely.
TByteTable IndexTable(std::uint32_t bound);

// The one draw behind every password: fills out with what the random bytes stand for, one byte
// after another, skipping those the table rejects.
void DrawThrough(const TByteTable &table, std::span<std::uint8_t> out, TRandomBytes &bytes);

} // namespace QuorvaneCore
