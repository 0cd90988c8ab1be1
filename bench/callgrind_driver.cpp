// bench_driver CASE N: sets the case up, then makes N measured calls. Run under callgrind with
// --toggle-collect on the case's function; two runs with different N give the cost of one call.
// bench_driver list: one line per case, "name<TAB>measured function<TAB>label".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/cases.h"

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (size_t i = 0; i < BENCH_CASE_COUNT; ++i)
            std::printf("%s\t%s\t%s\n", BENCH_CASES[i].name, BENCH_CASES[i].measured, BENCH_CASES[i].label);
        return 0;
    }
    const BenchCase *c = argc == 3 ? FindBenchCase(argv[1]) : nullptr;
    if (!c) {
        std::fprintf(stderr, "usage: bench_driver list | bench_driver CASE N\n");
        return 2;
    }
    long calls = std::atol(argv[2]);
    c->setUp();
    for (long i = 0; i < calls; ++i) {
        c->run();
        if ((i + 1) % c->batch == 0)
            c->tidy();
    }
    return 0;
}
