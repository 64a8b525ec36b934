// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace CommonMethods {

// Returns a password of exactly Count characters, each drawn on its own and uniformly from the
// pool that the switches select: the letters (A-Z only, or a-z then A-Z), then the digits when
// IncludeNumbers is set, then "!@#$%^*?+=-" when IncludeSymbols is set. A switch widens the
// pool; it does not promise that a character of its class appears. Count < 1 gives an empty
// string. Draws come from the operating system's CSPRNG; throws std::runtime_error when that
// source cannot be initialised.
std::u16string GeneratePassword(std::int32_t Count, bool IncludeNumbers, bool IncludeSymbols,
                                bool UppercaseOnly);

// The pool GeneratePassword draws from for these switches, in draw order.
std::u16string CharacterPool(bool IncludeNumbers, bool IncludeSymbols, bool UppercaseOnly);

// The one draw behind every password: fills indexes with values drawn independently and
// uniformly from 0 .. bound - 1, for 1 <= bound <= 256 (std::invalid_argument otherwise).
// Random bytes come from libsodium, one randombytes_buf call per fill of a small buffer, so a
// password costs one call rather than one per character. A byte is kept only when it is below
// the largest multiple of bound that fits in 256, and then taken modulo bound: every value is
// equally likely. The buffer is wiped before returning; the caller wipes indexes.
void DrawIndexes(std::uint32_t bound, std::span<std::uint8_t> indexes);

} // namespace CommonMethods
