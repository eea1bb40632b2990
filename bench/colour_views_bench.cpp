// The chromaticity diagram of a 1000-frame window of 1024-point spectra rebuilt, every frame
// shown: target 100 ms.
#include <benchmark/benchmark.h>

#include "colour_bench_group.h"
#include "modules/colour/common/colour_view.h"

namespace {

using namespace orvex::colour;

void BM_DiagramRebuild1000Frames(benchmark::State& state) {
  const int g = orvex::bench::makeBenchGroup(1000);
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  GetStandardIlluminant(&s.LampSpectrum, 5);
  std::vector<int> flags(1000, 1);
  std::vector<CColourDiagramPoint> points(1000);
  CColourDiagramPoint current;
  for (auto _ : state) {
    BuildDiagramPoints(orvex::bench::benchPool(), s, nullptr, kKindChromaticity, kDiagramXy, 2, g, 999, flags, &points,
                       &current);
    benchmark::DoNotOptimize(points.data());
  }
  if (!points[500].valid) state.SkipWithError("a point was not evaluated");
  orvex::bench::benchPool().DeleteGroupID(g);
}
BENCHMARK(BM_DiagramRebuild1000Frames)->Unit(benchmark::kMillisecond);

}  // namespace
