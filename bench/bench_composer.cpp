// Time per password for the widest pool (letters, digits and symbols: 73 characters).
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

BENCHMARK_MAIN();
