// CalcColorData with every request set: targets 50 us on the 5-nm grid and 150 us with the
// 1-nm flag (light-source and difference sums over 471 points).
#include <benchmark/benchmark.h>

#include "colour_bench_inputs.h"

namespace {

using namespace orvex::colour;

void evaluate(benchmark::State& state, int use1nm) {
  const orvex::bench::ColourInputs in;
  SetUse1nmColorData(use1nm);
  for (auto _ : state) {
    tagCOLOR_RESULT r{};
    benchmark::DoNotOptimize(orvex::bench::EvaluateAllRequests(in, &r));
    benchmark::DoNotOptimize(r);
  }
  SetUse1nmColorData(0);
}

void BM_CalcColorData5nm(benchmark::State& state) { evaluate(state, 0); }
void BM_CalcColorData1nm(benchmark::State& state) { evaluate(state, 1); }

BENCHMARK(BM_CalcColorData5nm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalcColorData1nm)->Unit(benchmark::kMicrosecond);

}  // namespace
