#include <benchmark/benchmark.h>

#include <cstdint>

// Keeps the target alive before the kernels have benchmarks of their own.
static void BM_Baseline(benchmark::State& state) {
  uint32_t x = 1;
  for (auto _ : state) {
    x = x * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Baseline);
