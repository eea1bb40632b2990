// The colours of 100 comparison entries computed again (both kinds, both observers, light
// source with the 1-nm flag): target 50 ms.
#include <benchmark/benchmark.h>

#include "colour_bench_group.h"
#include "modules/colour/compare/colour_compare.h"

namespace {

using namespace orvex::colour;

void BM_Colour100Entries(benchmark::State& state) {
  auto& pool = orvex::bench::benchPool();
  const int g = orvex::bench::makeBenchGroup(100);
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  s.ColorTableNew = 1;
  GetStandardIlluminant(&s.LampSpectrum, 5);
  CColCompareMng mng;
  mng.SetColourSource(&s, nullptr);
  mng.Init(&pool);
  mng.AddGroupFrames(g, 0, 100);
  for (auto _ : state) benchmark::DoNotOptimize(mng.UpdateColors(1));
  if (mng.FindViewData(kCompareChromaticity)->GetEntryCount() != 100) state.SkipWithError("not 100 entries");
  pool.DeleteGroupID(g);
}
BENCHMARK(BM_Colour100Entries)->Unit(benchmark::kMillisecond);

}  // namespace
