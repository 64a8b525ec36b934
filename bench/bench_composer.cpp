// SPDX-License-Identifier: MIT
// Time per password: the widest pool (letters, digits and symbols: 73 characters) at the window's
// default and longest lengths, and 16 characters from letters and digits (62 characters), the
// pool of `pwgen -s`; and the command line's composer at 16 characters from the widest pool, with
// and without --every-class, next to `pwgen -s -y` in bench/run.
#include "CommonMethods.h"
#include "PasswordRules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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
    CommonMethods::TPasswordRules rules;
    rules.IncludeNumbers = true;
    rules.IncludeSymbols = true;
    rules.EveryClass = state.range(1) != 0;
    const CommonMethods::TComposer composer(rules);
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

BENCHMARK_MAIN();
