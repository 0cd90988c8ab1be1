// Google Benchmark: wall time of each case's call in the simulated desktop, platform included.
#include <benchmark/benchmark.h>

#include "bench/cases.h"

namespace {

void RunCase(benchmark::State &state, const BenchCase *c)
{
    c->setUp();
    for (auto _ : state) {
        for (int i = 0; i < c->batch; ++i)
            c->run();
        state.PauseTiming();
        c->tidy();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * c->batch);
}

}  // namespace

int main(int argc, char **argv)
{
    for (size_t i = 0; i < BENCH_CASE_COUNT; ++i)
        benchmark::RegisterBenchmark(BENCH_CASES[i].name, RunCase, &BENCH_CASES[i]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
