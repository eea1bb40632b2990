// The chromaticity diagram of a 1000-frame window of 1024-point spectra rebuilt, every frame
// shown: target 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "colour_bench_group.h"
#include "dazu_bench_set.h"
#include "modules/colour/common/colour_view.h"
#include "modules/colour/common/dazu_curves.h"
#include "modules/colour/common/dazu_lists.h"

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

// The EL view's work per frame on a 1000-point data set: the curves of an item (x y, two
// lines) with the run rule, the cursor start and the information text at the cursor:
// target 2 ms. Each list of the DAZU views built and its selection found: target 1 ms.
namespace {

void BM_ElUpdateAndText1000Points(benchmark::State& state) {
  const CDazuDataSet set = orvex::bench::thousandPointSet();
  CDazuCurves curves;
  size_t length = 0;
  for (auto _ : state) {
    if (!BuildDazuCurves(set, true, 3, 1000, 600, &curves)) state.SkipWithError("no curves");
    double start = 0;
    DazuCursorStart(curves.x, &start);
    const size_t at = static_cast<size_t>(
        std::lower_bound(curves.x.begin(), curves.x.end(), start) - curves.x.begin());
    CDazuInfoSource info;
    info.code = 3;
    info.x = curves.x[at];
    info.y = curves.y[0][at];
    info.y1 = curves.y[1][at];
    info.xUnit = "mA";
    info.yUnit = "";
    const std::string text = FormatDazuInfo(info);
    length += text.size();
    benchmark::DoNotOptimize(curves.y.data());
  }
  benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_ElUpdateAndText1000Points)->Unit(benchmark::kMicrosecond);

void BM_DazuListsBuilt(benchmark::State& state) {
  const int flags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  CDazuListSource source;
  source.model = 1;
  source.japanese = true;
  int found = 0;
  for (auto _ : state) {
    const int list = static_cast<int>(state.range(0));
    const std::vector<CDazuListEntry> entries =
        list == 0 ? ElItemList(source) : list == 1 ? AdItemList(source) : CursorItemList(source, flags);
    found += SelectInList(entries, 18, list == 2).index;
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_DazuListsBuilt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
