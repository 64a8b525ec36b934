// SPDX-License-Identifier: MIT
// Time per password: the widest pool (letters, digits and symbols: 73 characters) at the window's
// default and longest lengths, and 16 characters from letters and digits (62 characters), the
// pool of `pwgen -s`; and the command line's composer at 16 characters from the widest pool, with
// and without --every-class, next to `pwgen -s -y` in bench/run; and the floor under all of them,
// the system's random bytes for one such password drawn in large blocks.
#include "CommonMethods.h"
#include "PasswordRules.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

static void BM_GeneratePassword(benchmark::State &state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommonMethods::GeneratePassword(count, true, true, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("passwords");
}
BENCHMARK(BM_GeneratePassword)->Arg(12)->Arg(60);

static void BM_GeneratePasswordLettersDigits(benchmark::State &state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommonMethods::GeneratePassword(count, true, false, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("passwords");
}
BENCHMARK(BM_GeneratePasswordLettersDigits)->Arg(16);

static void BM_Compose(benchmark::State &state)
{
    QuorvaneCore::TPasswordRules rules;
    rules.IncludeNumbers = true;
    rules.IncludeSymbols = true;
    rules.EveryClass = state.range(1) != 0;
    const QuorvaneCore::TComposer composer(rules);
    std::string password(static_cast<std::size_t>(state.range(0)), '\0');
    for (auto _ : state) {
        composer.Compose(password);
        benchmark::DoNotOptimize(password.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("passwords");
}
BENCHMARK(BM_Compose)->ArgNames({"length", "every_class"})->Args({16, 0})->Args({16, 1});

// The random bytes a password of 16 characters from the 73-character pool uses on average
// (16 x 256 / 219: 219 of the 256 byte values are kept), taken from randombytes_buf in 64 KiB
// blocks: what any composer on libsodium must spend, the limit quorvane-cli is measured against.
static void BM_RandomBytesLimit(benchmark::State &state)
{
    constexpr double kBytesPerPassword = 16.0 * 256.0 / 219.0;
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    std::vector<unsigned char> block(std::size_t{64} * 1024);
    double left = 0.0; // bytes of the last block not yet counted to a password
    for (auto _ : state) {
        if (left < kBytesPerPassword) {
            randombytes_buf(block.data(), block.size());
            left += static_cast<double>(block.size());
        }
        left -= kBytesPerPassword;
        benchmark::DoNotOptimize(block.data());
    }
    sodium_memzero(block.data(), block.size());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("passwords");
}
BENCHMARK(BM_RandomBytesLimit);

BENCHMARK_MAIN();
