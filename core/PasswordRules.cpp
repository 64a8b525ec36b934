// SPDX-License-Identifier: MIT
#include "PasswordRules.h"

#include "CommonMethods.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace CommonMethods {

namespace {

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!@#$%^*?+=-";

std::string Without(std::string_view characters, const TPasswordRules &rules)
{
    std::string kept;
    for (const char c : characters) {
        const bool similar =
            rules.ExcludeSimilar && kSimilarCharacters.find(c) != std::string_view::npos;
        if (!similar && rules.Exclude.find(c) == std::string::npos) {
            kept.push_back(c);
        }
    }
    return kept;
}

} // namespace

std::string_view ClassName(TCharacterClass characterClass)
{
    switch (characterClass) {
    case TCharacterClass::Lower:
        return "lower-case letters";
    case TCharacterClass::Upper:
        return "upper-case letters";
    case TCharacterClass::Digits:
        return "digits";
    case TCharacterClass::Symbols:
        return "symbols";
    }
    return "characters";
}

std::vector<TClassCharacters> SelectClasses(const TPasswordRules &rules)
{
    std::vector<TClassCharacters> classes;
    if (!rules.UppercaseOnly) {
        classes.push_back({TCharacterClass::Lower, Without(kLower, rules)});
    }
    classes.push_back({TCharacterClass::Upper, Without(kUpper, rules)});
    if (rules.IncludeNumbers) {
        classes.push_back({TCharacterClass::Digits, Without(kDigits, rules)});
    }
    if (rules.IncludeSymbols) {
        classes.push_back({TCharacterClass::Symbols, Without(kSymbols, rules)});
    }
    return classes;
}

TComposer::TComposer(const TPasswordRules &rules) : everyClass_(rules.EveryClass)
{
    const auto classes = SelectClasses(rules);
    classCount_ = classes.size();
    for (std::size_t k = 0; k < classes.size(); ++k) {
        if (classes[k].Characters.empty()) {
            throw std::invalid_argument("the exclusions leave no " +
                                        std::string(ClassName(classes[k].Class)));
        }
        pool_ += classes[k].Characters;
        classOfIndex_.insert(classOfIndex_.end(), classes[k].Characters.size(),
                             static_cast<std::uint8_t>(k));
    }
    if (pool_.size() > 256) {
        throw std::invalid_argument("a pool of more than 256 characters");
    }
}

void TComposer::Compose(std::span<char> password) const
{
    if (everyClass_ && password.size() < classCount_) {
        throw std::invalid_argument("a password shorter than the number of classes cannot hold "
                                    "every class");
    }
    const auto poolLength = static_cast<std::uint32_t>(pool_.size());
    const unsigned everyMask = (1U << classCount_) - 1U;
    std::array<std::uint8_t, 256> indexes{};
    unsigned seen = 0;
    do {
        seen = 0;
        for (std::size_t done = 0; done < password.size();) {
            const std::size_t n = std::min(indexes.size(), password.size() - done);
            DrawIndexes(poolLength, std::span(indexes).first(n));
            for (std::size_t i = 0; i < n; ++i) {
                password[done + i] = pool_[indexes[i]];
                seen |= 1U << classOfIndex_[indexes[i]];
            }
            done += n;
        }
    } while (everyClass_ && seen != everyMask);
    sodium_memzero(indexes.data(), std::min(indexes.size(), password.size()));
}

} // namespace CommonMethods
