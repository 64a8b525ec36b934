// SPDX-License-Identifier: MIT
// The window's face of the composer: what the window's settings mean as password rules, the
// bounds of its length field, and GeneratePassword.
#pragma once

#include "PasswordRules.h"
#include "Strength.h"

#include <cstdint>
#include <string>

namespace CommonMethods {

// The bounds and the start value of the window's length field; the command line takes the same.
inline constexpr std::int32_t kMinLength = 6;
inline constexpr std::int32_t kMaxLength = 60;
inline constexpr std::int32_t kDefaultLength = 12;

// The window's options, as its check boxes say them. A new option of the window is a member here
// and a row of the table in CommonMethods.cpp that says which rule it sets.
struct TWindowSettings {
    bool IncludeNumbers = false;
    bool IncludeSymbols = false;
    bool UppercaseOnly = false;

    bool operator==(const TWindowSettings &) const = default;
};

// The composer's rules for these settings, with nothing excluded.
QuorvaneCore::TPasswordRules RulesFor(const TWindowSettings &settings);

// Returns a password of exactly Count characters, each drawn on its own and uniformly from the
// pool that the settings select: the letters (A-Z only, or a-z then A-Z), then the digits with
// IncludeNumbers, then "!@#$%^*?+=-" with IncludeSymbols. A setting widens the pool; it does not
// promise that a character of its class appears. Count < 1 gives an empty string. Draws come
// from the operating system's CSPRNG; throws std::runtime_error when that source cannot be
// initialised.
std::u16string GeneratePassword(std::int32_t Count, const TWindowSettings &settings);
std::u16string GeneratePassword(std::int32_t Count, bool IncludeNumbers, bool IncludeSymbols,
                                bool UppercaseOnly);

// The pool GeneratePassword draws from for these settings, in draw order.
std::u16string CharacterPool(const TWindowSettings &settings);

// The strength of the window's passwords of Count characters under these settings.
QuorvaneCore::TStrength PasswordStrength(std::int32_t Count, const TWindowSettings &settings);

} // namespace CommonMethods
