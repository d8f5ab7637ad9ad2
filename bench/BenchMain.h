#pragma once
// The main function every benchmark program shares: the Qt application object first, then
// Google Benchmark; `prepare` builds what the benchmarks share before the first of them runs.

#include <benchmark/benchmark.h>
#include <functional>

namespace bcbench {

template <typename Application>
int runBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bcbench
