// The one entry point of every benchmark in this folder.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
