// SPDX-License-Identifier: MIT
#include "CommonMethods.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace CommonMethods {

namespace {

using QuorvaneCore::TComposer;
using QuorvaneCore::TPasswordRules;

// What each window setting turns on in the rules: the one place that says it.
struct TSwitch {
    bool TWindowSettings::*Setting;
    bool TPasswordRules::*Rule;
};
constexpr std::array kSwitches = {
    TSwitch{&TWindowSettings::IncludeNumbers, &TPasswordRules::IncludeNumbers},
    TSwitch{&TWindowSettings::IncludeSymbols, &TPasswordRules::IncludeSymbols},
    TSwitch{&TWindowSettings::UppercaseOnly, &TPasswordRules::UppercaseOnly},
};

// The settings as a number, one bit per switch, to find their composer.
std::size_t SettingsIndex(const TWindowSettings &settings)
{
    std::size_t index = 0;
    for (std::size_t k = 0; k < kSwitches.size(); ++k) {
        if (settings.*kSwitches[k].Setting) {
            index |= std::size_t{1} << k;
        }
    }
    return index;
}

// The composer of the settings: made once for each of them, on first use.
const TComposer &WindowComposer(const TWindowSettings &settings)
{
    static const std::vector<TComposer> kComposers = [] {
        std::vector<TComposer> composers;
        for (std::size_t index = 0; index < (std::size_t{1} << kSwitches.size()); ++index) {
            TWindowSettings each;
            for (std::size_t k = 0; k < kSwitches.size(); ++k) {
                each.*kSwitches[k].Setting = ((index >> k) & 1U) != 0;
            }
            composers.emplace_back(RulesFor(each));
        }
        return composers;
    }();
    return kComposers[SettingsIndex(settings)];
}

} // namespace

TPasswordRules RulesFor(const TWindowSettings &settings)
{
    TPasswordRules rules;
    for (const TSwitch &each : kSwitches) {
        rules.*each.Rule = settings.*each.Setting;
    }
    return rules;
}

std::u16string GeneratePassword(std::int32_t Count, const TWindowSettings &settings)
{
    if (Count < 1) {
        return {};
    }
    std::string drawn(static_cast<std::size_t>(Count), '\0');
    WindowComposer(settings).Compose(drawn);
    std::u16string result(drawn.begin(), drawn.end());
    sodium_memzero(drawn.data(), drawn.size());
    return result;
}

std::u16string GeneratePassword(std::int32_t Count, bool IncludeNumbers, bool IncludeSymbols,
                                bool UppercaseOnly)
{
    return GeneratePassword(Count, TWindowSettings{IncludeNumbers, IncludeSymbols, UppercaseOnly});
}

std::u16string CharacterPool(const TWindowSettings &settings)
{
    const std::string &pool = WindowComposer(settings).Pool();
    return {pool.begin(), pool.end()};
}

QuorvaneCore::TStrength PasswordStrength(std::int32_t Count, const TWindowSettings &settings)
{
    return WindowComposer(settings).Strength(static_cast<std::uint32_t>(std::max(Count, 0)));
}

} // namespace CommonMethods
