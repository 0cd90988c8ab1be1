// The measured cases, one table shared by the callgrind driver and the Google Benchmark binary.
#pragma once

#include <cstddef>

struct BenchCase {
    const char *name;      // command-line name
    const char *label;     // what the report calls it
    const char *measured;  // the program function whose cost is counted (callgrind --toggle-collect)
    void (*setUp)();       // fresh desktop and program state
    void (*run)();         // one call of `measured`, plus at most a store or two to repeat it
    void (*tidy)();        // between batches, never measured: drains what the calls left behind
    int batch;             // calls that may run between two tidy-ups
};

extern const BenchCase BENCH_CASES[];
extern const size_t BENCH_CASE_COUNT;

const BenchCase *FindBenchCase(const char *name);
