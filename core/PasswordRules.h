// SPDX-License-Identifier: MIT
// The password rules and their one composer: the character classes, the exclusions and
// passwords that must hold every class, for every password the window and the command line make.
#pragma once

#include "RandomDraw.h"
#include "Strength.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvaneCore {

// The characters that are easily read as one another, as far as they are in any pool: capital
// I, small L and one; capital O and zero. The pools hold no vertical bar.
inline constexpr std::string_view kSimilarCharacters = "Il1O0";

enum class TCharacterClass { Lower, Upper, Digits, Symbols };

// "lower-case letters", "digits"...: the class as a message names it.
std::string_view ClassName(TCharacterClass characterClass);

// What a password is drawn from. The window sets the first three (CommonMethods.h says how);
// the command line all of them.
struct TPasswordRules {
    bool IncludeNumbers = false;
    bool IncludeSymbols = false;
    bool UppercaseOnly = false;
    bool ExcludeSimilar = false; // leave out kSimilarCharacters
    std::string Exclude;         // leave out each of these bytes; others are ignored
    bool EveryClass = false;     // every selected class at least once in each password

    bool operator==(const TPasswordRules &) const = default;
};

struct TClassCharacters {
    TCharacterClass Class;
    std::string Characters; // in pool order; empty when the exclusions took all of them
};

// The classes the switches select, in the pool's order (lower case unless UppercaseOnly, upper
// case, digits, symbols), each with the characters the exclusions leave. Concatenated they are
// the pool.
std::vector<TClassCharacters> SelectClasses(const TPasswordRules &rules);

// Why no password of a length can be drawn under a set of rules.
struct TRulesFault {
    enum class TKind { EmptyClass, TooShortForEveryClass };
    TKind Kind;
    TCharacterClass Class;      // the first class the exclusions emptied, for EmptyClass
    std::size_t ShortestLength; // one character per class, for TooShortForEveryClass
};

// The fault in words, as the composer throws it and the command line prints it: "the excluded
// characters leave no digits".
std::string FaultText(const TRulesFault &fault);

// Draws passwords under a set of rules: the one owner of the classes, the pool, the strength
// and the faults. Without EveryClass each character is drawn uniformly from the pool, as the
// window does. With it, whole passwords are drawn that way and drawn again until every class is
// present, so each allowed password is equally likely.
class TComposer {
public:
    // Any rules are taken; Fault says whether they allow a password.
    explicit TComposer(TPasswordRules rules);

    const TPasswordRules &Rules() const { return rules_; }
    const std::vector<TClassCharacters> &Classes() const { return classes_; }
    const std::string &Pool() const { return pool_; }
    std::size_t ClassCount() const { return classes_.size(); }

    // Why no password of this length can be drawn, or nothing when one can.
    std::optional<TRulesFault> Fault(std::size_t length) const;
    // The strength of every password of this length: Fault must be empty.
    TStrength Strength(std::uint32_t length) const;

    // Fills password, whose size is the length, with one randombytes_buf call for a password of
    // the window's lengths. A fault is an std::invalid_argument.
    void Compose(std::span<char> password) const;
    // Fills passwords with passwords of length characters back to back (its size a multiple of
    // length), from a source of random bytes shared by many. Without EveryClass every character
    // of all of them is drawn in one run of the draw, as they are all drawn alike.
    void Compose(std::span<char> passwords, std::size_t length, TRandomBytes &bytes) const;

private:
    // The classes the characters of password belong to, one bit each.
    unsigned ClassesIn(std::span<const std::uint8_t> password) const;

    TPasswordRules rules_;
    std::vector<TClassCharacters> classes_;
    std::string pool_;
    TByteTable characterOfByte_{}; // the draw: a random byte's pool character, or kRejected
    std::array<std::uint8_t, 256> classBitOf_{}; // 1 << the class's position, per character
};

} // namespace QuorvaneCore
