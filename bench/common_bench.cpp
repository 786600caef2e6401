// Display formats run for every amount on every screen and report line.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "common/functions.h"

namespace {

void BM_FormatCur(benchmark::State& state) {
  double v = 1234567.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vlx::FormatCur(v));
    v += 1.25;
  }
}
BENCHMARK(BM_FormatCur);

// Baseline: the C library's own grouping-free formatting of the same amount.
void BM_SnprintfBaseline(benchmark::State& state) {
  double v = 1234567.5;
  char buf[64];
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    benchmark::DoNotOptimize(buf);
    v += 1.25;
  }
}
BENCHMARK(BM_SnprintfBaseline);

void BM_CCurXText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vlx::CCurX("1,234,567.89"));
}
BENCHMARK(BM_CCurXText);

void BM_CDateXText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vlx::CDateX("31-may-99"));
}
BENCHMARK(BM_CDateXText);

}  // namespace
