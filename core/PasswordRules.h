// SPDX-License-Identifier: MIT
// The command line's wider choice of characters: the window's classes, thinned by exclusions,
// and passwords that must hold every class. Drawn with the window's draw (DrawIndexes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace CommonMethods {

// The characters that are easily read as one another, as far as they are in any pool: capital
// I, small L and one; capital O and zero. The pools hold no vertical bar.
inline constexpr std::string_view kSimilarCharacters = "Il1O0";

enum class TCharacterClass { Lower, Upper, Digits, Symbols };

// "lower-case letters", "digits"...: the class as a message names it.
std::string_view ClassName(TCharacterClass characterClass);

struct TPasswordRules {
    bool IncludeNumbers = false;
    bool IncludeSymbols = false;
    bool UppercaseOnly = false;
    bool ExcludeSimilar = false; // leave out kSimilarCharacters
    std::string Exclude;         // leave out each of these bytes; others are ignored
    bool EveryClass = false;     // every selected class at least once in each password
};

struct TClassCharacters {
    TCharacterClass Class;
    std::string Characters; // in pool order; empty when the exclusions took all of them
};

// The classes the switches select, in the pool's order (lower case unless UppercaseOnly, upper
// case, digits, symbols), each with the characters the exclusions leave. Concatenated they are
// the pool.
std::vector<TClassCharacters> SelectClasses(const TPasswordRules &rules);

// Draws passwords under a set of rules. Without EveryClass each character is drawn uniformly
// from the pool, as the window does. With it, whole passwords are drawn that way and drawn
// again until every class is present, so each allowed password is equally likely.
class TComposer {
public:
    // Throws std::invalid_argument when a class is empty or the pool is longer than 256.
    explicit TComposer(const TPasswordRules &rules);

    // Fills password, whose size is the length. With EveryClass a password shorter than the
    // number of classes cannot hold them all: std::invalid_argument.
    void Compose(std::span<char> password) const;

    const std::string &Pool() const { return pool_; }
    std::size_t ClassCount() const { return classCount_; }

private:
    std::string pool_;
    std::vector<std::uint8_t> classOfIndex_; // the class's position, for each pool index
    std::size_t classCount_ = 0;
    bool everyClass_ = false;
};

} // namespace CommonMethods
