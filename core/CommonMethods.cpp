#include "CommonMethods.h"

#include <sodium.h>

#include <stdexcept>

namespace CommonMethods {

namespace {

constexpr std::u16string_view kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::u16string_view kLower = u"abcdefghijklmnopqrstuvwxyz";
constexpr std::u16string_view kDigits = u"0123456789";
constexpr std::u16string_view kSymbols = u"!@#$%^*?+=-";

// libsodium must be initialised once before its first draw. A function-local static makes that
// thread-safe; if initialisation fails the exception propagates and the next call tries again.
void EnsureSodium()
{
    static const bool initialised = [] {
        if (sodium_init() < 0) {
            throw std::runtime_error(
                "the system's random number source could not be initialised (sodium_init failed)");
        }
        return true;
    }();
    (void)initialised;
}

} // namespace

std::u16string CharacterPool(bool IncludeNumbers, bool IncludeSymbols, bool UppercaseOnly)
{
    std::u16string pool;
    if (!UppercaseOnly) {
        pool += kLower;
    }
    pool += kUpper;
    if (IncludeNumbers) {
        pool += kDigits;
    }
    if (IncludeSymbols) {
        pool += kSymbols;
    }
    return pool;
}

std::u16string GeneratePassword(std::int32_t Count, bool IncludeNumbers, bool IncludeSymbols,
                                bool UppercaseOnly)
{
    if (Count < 1) {
        return {};
    }
    EnsureSodium();

    const std::u16string pool = CharacterPool(IncludeNumbers, IncludeSymbols, UppercaseOnly);
    const auto poolLength = static_cast<std::uint32_t>(pool.size());

    std::u16string result;
    result.reserve(static_cast<std::size_t>(Count));
    for (std::int32_t i = 0; i < Count; ++i) {
        // randombytes_uniform rejects the values that would bias a modulo, so every character
        // of the pool is equally likely at every position.
        result.push_back(pool[randombytes_uniform(poolLength)]);
    }
    return result;
}

} // namespace CommonMethods
