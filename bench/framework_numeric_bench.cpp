// The framework's numerics on frames of 2048 points (300 to 1100 nm, one peak on a slope):
// the range analysis with every part asked, three judge conditions through a data pool,
// the display processing of 100 frames (decibel, smoothing over 5, one difference), and
// the delta-lambda and colour-grid re-binnings onto 1 nm. A plain pass summing the frame
// is the baseline of the per-frame figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"

namespace {

using namespace orvex::framework;

constexpr int kPoints = 2048;

struct Frame {
  std::vector<double> x, y;
  Frame() : x(kPoints), y(kPoints) {
    for (int i = 0; i < kPoints; ++i) {
      x[i] = 300.0 + 800.0 * i / (kPoints - 1);
      const double d = (x[i] - 600.0) / 15.0;
      y[i] = 200.0 + 0.1 * i + 30000.0 * std::exp(-d * d) + 50.0 * std::sin(i * 0.37);
    }
  }
};

void BM_PlainSum(benchmark::State& state) {
  const Frame f;
  for (auto _ : state) {
    double sum = 0;
    for (double v : f.y) sum += v;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainSum);

void BM_AnalyzeRangeAllParts(benchmark::State& state) {
  const Frame f;
  tagSOVMES_RANGE_ANALYSIS r{};
  for (auto _ : state) {
    r.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;
    benchmark::DoNotOptimize(AnalyzeRange(f.x.data(), f.y.data(), kPoints, 100, 1900, 50, &r));
  }
}
BENCHMARK(BM_AnalyzeRangeAllParts);

// One group of one frame, as the data pool holds it.
class FramePool {
 public:
  explicit FramePool(Frame& f) : f_(f) {
    info_.wPoints = kPoints;
    info_.wSampleCount = 1;
  }
  BOOL GetGroupInformation(int, tagGROUPINFO* info) {
    *info = info_;
    return 1;
  }
  double* GetGroupDataPtr(int, int) { return f_.x.data(); }
  double* GetBlockDataPtr(int, int, int) { return f_.y.data(); }

 private:
  Frame& f_;
  tagGROUPINFO info_{};
};

void BM_JudgeThreeConditions(benchmark::State& state) {
  Frame f;
  FramePool pool(f);
  CSovMesJudgeData set;
  // Three conditions that do not hold, so that every one is evaluated.
  const int types[3] = {CSovMesJudgeCondition::TYPE_PEAKCOUNTS, CSovMesJudgeCondition::TYPE_PEAKWIDTH,
                        CSovMesJudgeCondition::TYPE_TROUGHWIDTH};
  for (int i = 0; i < 3; ++i) {
    CSovMesJudgeCondition& c = set.conditions[i];
    c.nEnabled = 1;
    c.nDevice = 1;
    c.nType = types[i];
    c.nCase = CSovMesJudgeCondition::CASE_BELOW;
    c.dValue = -1e9;
    c.dCursor1 = 350 + 50 * i;
    c.dCursor2 = 1000 - 50 * i;
  }
  int sign = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Judge(&pool, 1, 0, 0, 1, &set, &sign));
}
BENCHMARK(BM_JudgeThreeConditions);

void BM_ProcessYValues100Frames(benchmark::State& state) {
  const Frame f;
  std::vector<double> frames(100 * kPoints);
  for (auto _ : state) {
    // The copy stands for the view's work array, filled from the data pool before each redraw.
    for (int k = 0; k < 100; ++k) {
      double* y = frames.data() + k * kPoints;
      std::copy(f.y.begin(), f.y.end(), y);
      ProcessYValues(y, kPoints, AXISUNIT_DECIBEL, 1, 5, 1, 1, 1.0);
    }
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(BM_ProcessYValues100Frames)->Unit(benchmark::kMicrosecond);

void BM_ResampleDeltaLambda1nm(benchmark::State& state) {
  Frame f;
  std::vector<double> outX(kPoints), outY(kPoints);
  for (auto _ : state) {
    tagRESAMPLEDATA data{kPoints, f.x.data(), f.y.data(), kPoints, outX.data(), outY.data()};
    benchmark::DoNotOptimize(ResampleDeltaLambda(&data, 1.0));
  }
}
BENCHMARK(BM_ResampleDeltaLambda1nm);

void BM_RebinSpectrum1nm(benchmark::State& state) {
  const Frame f;
  std::vector<double> out(kBins1nm);
  for (auto _ : state) benchmark::DoNotOptimize(RebinSpectrum1nm(out.data(), f.y.data(), f.x.data(), kPoints));
}
BENCHMARK(BM_RebinSpectrum1nm);

}  // namespace
