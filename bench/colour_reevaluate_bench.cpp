// The re-evaluation of a DAZU data set from 100 stored spectra of 1024 points (each
// analysed between the spectrum cursors, the set taking the values of its points and
// building its angle curves again), against its baseline: 100 colour evaluations with every
// request plus the range analyses of the 100 spectra. Target: within 1.3 times the baseline.
#include <benchmark/benchmark.h>

#include <mutex>

#include "colour_bench_group.h"
#include "colour_bench_inputs.h"
#include "framework/numeric/cursor_analysis.h"
#include "modules/colour/common/dazu_reevaluate.h"
#include "modules/dazu/set/dazu_data.h"

namespace {

using namespace orvex::colour;

constexpr int kFrames = 100;
constexpr int kIndex1 = 358, kIndex2 = 665;  // the stored cursor positions
constexpr uint16_t kFlags =
    orvex::framework::ANALYZE_PEAKWIDTH | orvex::framework::ANALYZE_TROUGHWIDTH | orvex::framework::ANALYZE_LEVEL;

void BM_ReevaluateDazu100Frames(benchmark::State& state) {
  const int g = orvex::bench::makeBenchGroup(kFrames);
  // An angular scan of the 100 points, -49.5 to 49.5 degrees.
  orvex::dazu::CDazuData data;
  data.m_dStartInput = -49.5;
  data.m_dStepInput = 1.0;
  for (int k = 0; k < kFrames; ++k) data.S(kSeriesAngle).push_back(-49.5 + k);
  size_t taken = 0;
  for (auto _ : state) {
    const std::vector<CDazuPointAnalysis> points =
        AnalyseStoredSpectra(orvex::bench::benchPool(), g, kIndex1, kIndex2, 50.0, kFlags);
    std::lock_guard<std::mutex> lock(data.lock());
    for (const CDazuPointAnalysis& p : points) data.TakePointValues(p.point, p.cursor1, p.area);
    data.BuildAngleCurves();
    taken = points.size();
    benchmark::DoNotOptimize(data.X(orvex::dazu::kDistCurs1Disp).data());
  }
  if (taken != static_cast<size_t>(kFrames)) state.SkipWithError("a spectrum was not analysed");
  orvex::bench::benchPool().DeleteGroupID(g);
}
BENCHMARK(BM_ReevaluateDazu100Frames)->Unit(benchmark::kMicrosecond);

void BM_Baseline100EvaluationsAndAnalyses(benchmark::State& state) {
  const int g = orvex::bench::makeBenchGroup(kFrames);
  const orvex::bench::ColourInputs in;
  auto& pool = orvex::bench::benchPool();
  const double* x = pool.GetGroupDataPtr(g, GROUPITEM_XAXIS);
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) {
      tagCOLOR_RESULT r{};
      benchmark::DoNotOptimize(orvex::bench::EvaluateAllRequests(in, &r));
      orvex::framework::tagSOVMES_RANGE_ANALYSIS a{};
      a.flags = kFlags;
      benchmark::DoNotOptimize(orvex::framework::AnalyzeRange(x, pool.GetBlockDataPtr(g, k, BLOCKKIND_SAMPLE), 1024,
                                                              kIndex1, kIndex2, 50.0, &a));
      benchmark::DoNotOptimize(a);
    }
  }
  pool.DeleteGroupID(g);
}
BENCHMARK(BM_Baseline100EvaluationsAndAnalyses)->Unit(benchmark::kMicrosecond);

}  // namespace
