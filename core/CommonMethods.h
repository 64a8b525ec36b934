#pragma once

#include <cstdint>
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

} // namespace CommonMethods
