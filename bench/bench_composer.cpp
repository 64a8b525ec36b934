// Time per password: the widest pool (letters, digits and symbols: 73 characters) at the window's
// default and longest lengths, and 16 characters from letters and digits (62 characters), the
// pool of `pwgen -s`, for the side-by-side comparison in bench/run.
#include "CommonMethods.h"

#include <benchmark/benchmark.h>

#include <cstdint>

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

BENCHMARK_MAIN();
