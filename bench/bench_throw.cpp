// SPDX-License-Identifier: MIT
// The cost of a throw and its catch, with the crash reporter's throw hook (bench_throw) and
// without it (bench_throw_plain, the same source built without the reporter), at a shallow
// and a deeper call stack: the hook records the stack at every throw.
#include <benchmark/benchmark.h>

#ifdef QUORVANE_THROW_HOOK
#include "CrashReporter.h"
#endif

#include <stdexcept>

namespace {

// Throws from depth calls down; never inlined, so every level is a frame of its own.
[[gnu::noinline]] int ThrowFrom(int depth)
{
    if (depth > 0) {
        return ThrowFrom(depth - 1) + 1;
    }
    throw std::runtime_error("benchmark");
}

void ThrowAndCatch(benchmark::State &state)
{
    const auto depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ThrowFrom(depth));
        } catch (const std::runtime_error &error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
}

} // namespace

BENCHMARK(ThrowAndCatch)->Arg(2)->Arg(30);

int main(int argc, char **argv)
{
#ifdef QUORVANE_THROW_HOOK
    // Reports would go to a folder no one has; the throws never make one anyway.
    TCrashReporter::Install(std::string());
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
