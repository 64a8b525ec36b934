// SPDX-License-Identifier: MIT
#include "PasswordRules.h"

#include <array>
#include <stdexcept>

namespace QuorvaneCore {

namespace {

// The one set of characters every password is drawn from. A new class is added here, in
// TCharacterClass and ClassName, and in SelectClasses with the rule that selects it.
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

std::string FaultText(const TRulesFault &fault)
{
    switch (fault.Kind) {
    case TRulesFault::TKind::EmptyClass:
        return "the excluded characters leave no " + std::string(ClassName(fault.Class));
    case TRulesFault::TKind::TooShortForEveryClass:
        break;
    }
    return "a password shorter than the number of classes cannot hold every class";
}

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

TComposer::TComposer(TPasswordRules rules)
    : rules_(std::move(rules)), classes_(SelectClasses(rules_))
{
    for (std::size_t k = 0; k < classes_.size(); ++k) {
        pool_ += classes_[k].Characters;
        for (const char c : classes_[k].Characters) {
            classBitOf_[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(1U << k);
        }
    }
    if (pool_.size() > 256) {
        throw std::invalid_argument("a pool of more than 256 characters");
    }
    if (!pool_.empty()) {
        characterOfByte_ = IndexTable(static_cast<std::uint32_t>(pool_.size()));
        for (auto &entry : characterOfByte_) {
            if (entry != kRejected) {
                entry = static_cast<unsigned char>(pool_[entry]);
            }
        }
    }
}

std::optional<TRulesFault> TComposer::Fault(std::size_t length) const
{
    for (const auto &characterClass : classes_) {
        if (characterClass.Characters.empty()) {
            return TRulesFault{TRulesFault::TKind::EmptyClass, characterClass.Class, 0};
        }
    }
    if (rules_.EveryClass && length < classes_.size()) {
        return TRulesFault{TRulesFault::TKind::TooShortForEveryClass, TCharacterClass::Lower,
                           classes_.size()};
    }
    return std::nullopt;
}

TStrength TComposer::Strength(std::uint32_t length) const
{
    std::vector<std::size_t> classSizes;
    for (const auto &characterClass : classes_) {
        classSizes.push_back(characterClass.Characters.size());
    }
    return PasswordStrength(length, classSizes, rules_.EveryClass);
}

void TComposer::Compose(std::span<char> password) const
{
    // Left unset, as zeroing it would cost a password a good part of its time: only what
    // randombytes_buf fills is read, and that is wiped.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    std::array<unsigned char, 256> buffer;
    TRandomBytes bytes(buffer, TRandomBytes::TRefill::AsNeeded);
    Compose(password, password.size(), bytes);
}

void TComposer::Compose(std::span<char> passwords, std::size_t length, TRandomBytes &bytes) const
{
    if (const auto fault = Fault(length)) {
        throw std::invalid_argument(FaultText(*fault));
    }
    if (passwords.empty()) {
        return;
    }
    if (length == 0 || passwords.size() % length != 0) {
        throw std::invalid_argument("Compose: room for a whole number of passwords is needed");
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char storage seen as bytes
    const std::span drawn(reinterpret_cast<std::uint8_t *>(passwords.data()), passwords.size());
    if (!rules_.EveryClass) {
        DrawThrough(characterOfByte_, drawn, bytes);
        return;
    }
    const unsigned everyClass = (1U << classes_.size()) - 1U;
    for (std::size_t at = 0; at < drawn.size(); at += length) {
        const auto password = drawn.subspan(at, length);
        do {
            DrawThrough(characterOfByte_, password, bytes);
        } while (ClassesIn(password) != everyClass);
    }
}

unsigned TComposer::ClassesIn(std::span<const std::uint8_t> password) const
{
    unsigned seen = 0;
    for (const std::uint8_t c : password) {
        seen |= classBitOf_[c];
    }
    return seen;
}

} // namespace QuorvaneCore
