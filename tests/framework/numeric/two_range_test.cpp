// The two-range analysis: hand sums of the plain and photon-weighted areas, the clamping
// and refusals of the indices, the widths at the ends, and the values it shares with the
// one-range analysis. The arrays are exactly as long as their point count, so that a read
// past either end shows under the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/spectrum.h"

namespace {

using namespace orvex::framework;
using Values = std::vector<double>;

constexpr uint16_t kAll = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;

tagSOVMES_RANGE_RESULT two(const Values& x, const Values& y, int i1, int i2, int i3, int i4, double level = 50,
                           uint16_t flags = 0, BOOL expect = 1) {
  tagSOVMES_RANGE_RESULT r{};
  r.flags = flags;
  EXPECT_EQ(AnalyzeTwoRanges(x.data(), y.data(), static_cast<int>(y.size()), i1, i2, i3, i4, level, &r), expect);
  return r;
}

const Values kX = {400, 402, 405, 409, 410, 412};
const Values kY = {1, 3, 5, 4, 2, 1};

TEST(TwoRanges, SumsAndWeightedSumsByHand) {
  auto r = two(kX, kY, 3, 1, 3, 5);
  EXPECT_EQ(r.x1, 409);
  EXPECT_EQ(r.y1, 4);
  EXPECT_EQ(r.x2, 402);
  EXPECT_EQ(r.y2, 3);
  EXPECT_EQ(r.x3, 409);
  EXPECT_EQ(r.x4, 412);
  EXPECT_EQ(r.y4, 1);
  EXPECT_DOUBLE_EQ(r.sum1, 3 + 5 + 4);
  EXPECT_DOUBLE_EQ(r.sum2, 4 + 2 + 1);
  // Range 1 runs 1 .. 3: widths 3, (3 + 4) / 2, 4.
  EXPECT_DOUBLE_EQ(r.weighted1, 402 * 3 * 3.0 + 405 * 5 * 3.5 + 409 * 4 * 4.0);
  // Range 2 runs 3 .. 5: widths 1, (1 + 2) / 2, 2.
  EXPECT_DOUBLE_EQ(r.weighted2, 409 * 4 * 1.0 + 410 * 2 * 1.5 + 412 * 1 * 2.0);
  EXPECT_DOUBLE_EQ(r.weightedAll,
                   400 * 1 * 2.0 + 402 * 3 * 2.5 + 405 * 5 * 3.5 + 409 * 4 * 2.5 + 410 * 2 * 1.5 + 412 * 1 * 2.0);
  EXPECT_EQ(r.maxIndex, 2);
  EXPECT_EQ(r.minIndex, 0);
  EXPECT_EQ(r.peak1Index, 2);
  EXPECT_EQ(r.peak1X, 405);
  EXPECT_EQ(r.peak2X, 409);
  EXPECT_EQ(r.peak2Y, 4);
  EXPECT_EQ(r.trough1Index, 1);
  EXPECT_EQ(r.quantumYield, 0.0);
}

struct IndexCase {
  const char* what;
  int i1, i2, i3, i4;
  BOOL ok;
  double sum1, weighted1, sum2, weighted2;
};

TEST(TwoRanges, IndexClampingAndOnePointRanges) {
  const double all = 1 + 3 + 5 + 4 + 2 + 1;
  const double wAll = 400 * 1 * 2.0 + 402 * 3 * 2.5 + 405 * 5 * 3.5 + 409 * 4 * 2.5 + 410 * 2 * 1.5 + 412 * 1 * 2.0;
  const IndexCase cases[] = {
      {"-1, -1 with index3 5: range 1 is the whole spectrum", -1, -1, 5, 5, 1, all, wAll, 1, 412 * 1 * 2.0},
      {"all four 0: refused", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"all four at the last point: refused", 5, 5, 5, 9, 0, 0, 0, 0, 0},
      {"one point: that y, x y and the distance to the next", 2, 2, 0, 0, 1, 5, 405 * 5 * 4.0, 1, 400 * 1 * 2.0},
      {"one point at the end: the distance to the previous", 5, 5, 1, 1, 1, 1, 412 * 1 * 2.0, 3, 402 * 3 * 3.0},
      {"indices past the end are the last point", 40, 30, 4, 99, 1, 1, 412 * 1 * 2.0, 3, 410 * 2 * 2.0 + 412 * 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = two(kX, kY, c.i1, c.i2, c.i3, c.i4, 50, kAll, c.ok);
    EXPECT_DOUBLE_EQ(r.sum1, c.sum1);
    EXPECT_DOUBLE_EQ(r.weighted1, c.weighted1);
    EXPECT_DOUBLE_EQ(r.sum2, c.sum2);
    EXPECT_DOUBLE_EQ(r.weighted2, c.weighted2);
    // A refusal leaves the result all zero, the flags too; a success keeps the flags.
    EXPECT_EQ(r.flags, c.ok ? kAll : 0);
    if (!c.ok) {
      EXPECT_EQ(r.weightedAll, 0.0);
    }
  }
}

TEST(TwoRanges, SinglePointAndMissingArrays) {
  Values x = {500}, y = {7};
  auto r = two(x, y, -1, 3, 0, 0, 50, kAll);
  EXPECT_EQ(r.sum1, 7);
  EXPECT_EQ(r.weighted1, 0.0);
  EXPECT_EQ(r.weightedAll, 0.0);
  tagSOVMES_RANGE_RESULT q{};
  q.flags = 3;
  EXPECT_EQ(AnalyzeTwoRanges(nullptr, y.data(), 1, -1, 3, 0, 0, 50, &q), 0);
  EXPECT_EQ(q.flags, 0);
  EXPECT_EQ(AnalyzeTwoRanges(x.data(), nullptr, 1, -1, 3, 0, 0, 50, &q), 0);
  EXPECT_EQ(AnalyzeTwoRanges(x.data(), y.data(), 0, -1, 3, 0, 0, 50, &q), 0);
  EXPECT_EQ(AnalyzeTwoRanges(x.data(), y.data(), 1, -1, 3, 0, 0, 50, nullptr), 0);
}

TEST(TwoRanges, PeaksLevelsAndWidths) {
  Values x, y;
  for (int i = 0; i < 11; ++i) x.push_back(300 + 10 * i);
  y = {0, 1, 4, 9, 4, 9, 2, 1, 0, 6, 3};
  // Two equal highest points in range 1: the first is the peak.
  auto r = two(x, y, 1, 7, 8, 10, 150, kAll);
  EXPECT_EQ(r.peak1Index, 3);
  EXPECT_EQ(r.peak2X, 390);
  EXPECT_EQ(r.peak2Y, 6);
  // Level 150 is stored and used as 100: both sides stop at the peak's neighbours.
  EXPECT_EQ(r.levelPercent, 100);
  EXPECT_EQ(r.levelLeftY, 9);
  EXPECT_DOUBLE_EQ(r.levelLeftX, 330);
  tagSOVMES_PEAK_WIDTH w{};
  AnalyzePeak(x.data(), 11, y.data(), 11, 1, 7, &w);
  EXPECT_EQ(r.peak1Width, w.width);
  EXPECT_EQ(r.peak1HalfWidth, w.width * 0.5);
  AnalyzePeak(x.data(), 11, y.data(), 11, 8, 10, &w);
  EXPECT_EQ(r.peak2Width, w.width);
  EXPECT_EQ(r.peak2Left, w.left);
  AnalyzeTrough(x.data(), 11, y.data(), 11, 1, 7, &w);
  EXPECT_EQ(r.trough1Width, w.width);
  // A peak that never falls to the level: leftX 0, rightX the last x.
  Values up = {1, 2, 3, 4, 5, 6};
  auto rising = two(kX, up, 5, 4, 0, 1, 10, ANALYZE_LEVEL);
  EXPECT_EQ(rising.levelLeftX, 0.0);
  EXPECT_EQ(rising.levelRightX, 412);
  // The crossing on the left is interpolated towards the peak; a point at the level is its x.
  auto crossing = two(kX, up, 5, 4, 0, 1, 45, ANALYZE_LEVEL);
  EXPECT_DOUBLE_EQ(crossing.levelLeftX, 402 + (405 - 402) * (2.7 - 2) / (3 - 2));
  auto atLevel = two(kX, up, 5, 4, 0, 1, 50, ANALYZE_LEVEL);
  EXPECT_EQ(atLevel.levelLeftX, 405);
  Values down = {6, 5, 4, 3, 2, 1};
  auto falling = two(kX, down, 0, 1, 4, 5, 45, ANALYZE_LEVEL);
  EXPECT_DOUBLE_EQ(falling.levelRightX, 410 + (409 - 410) * (2.7 - 2) / (3 - 2));
  // Without flags no width or level is filled.
  auto bare = two(x, y, 1, 7, 8, 10, 50, 0);
  EXPECT_EQ(bare.peak1Width, 0.0);
  EXPECT_EQ(bare.levelRightX, 0.0);
}

TEST(TwoRanges, AgreesWithTheOneRangeAnalysis) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> d(0, 1000);
  for (int round = 0; round < 50; ++round) {
    const int n = 3 + round * 7;
    Values x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back(300 + 600.0 * i / (n - 1));
      y.push_back(d(gen));
    }
    const int a = static_cast<int>(gen() % n), b = static_cast<int>(gen() % n);
    tagSOVMES_RANGE_ANALYSIS one{};
    one.flags = kAll;
    const BOOL okOne = AnalyzeRange(x.data(), y.data(), n, a, b, 40, &one);
    tagSOVMES_RANGE_RESULT r{};
    r.flags = kAll;
    ASSERT_EQ(AnalyzeTwoRanges(x.data(), y.data(), n, a, b, a, b, 40, &r), okOne) << a << " " << b;
    if (!okOne) continue;
    EXPECT_EQ(r.x1, one.x1);
    EXPECT_EQ(r.y2, one.y2);
    EXPECT_DOUBLE_EQ(r.sum1, one.area);
    EXPECT_EQ(r.sum2, r.sum1);
    EXPECT_EQ(r.weighted2, r.weighted1);
    EXPECT_EQ(r.peak1Index, one.peakIndex);
    EXPECT_EQ(r.trough1Index, one.troughIndex);
    EXPECT_EQ(r.maxIndex, one.maxIndex);
    EXPECT_EQ(r.minIndex, one.minIndex);
    EXPECT_EQ(r.peak1Width, one.peakWidth);
    EXPECT_EQ(r.trough1Width, one.troughWidth);
    EXPECT_NEAR(r.levelLeftX, one.levelLeftX, 1e-9 * std::fabs(one.levelLeftX) + 1e-12);
    EXPECT_NEAR(r.levelRightX, one.levelRightX, 1e-9 * std::fabs(one.levelRightX) + 1e-12);
  }
}

// The walk against a plain point-by-point form of its rules, bit for bit: the sums in point
// order (a range's weighted sum its inner points, then its two ends), the first strictly
// highest and lowest points of the spectrum (from point 0) and of each range (from its first
// point). Spectra with ties, signed zeros, NaN and infinities; ranges apart, touching,
// overlapping and nested.
TEST(TwoRanges, EveryFieldEqualsAPointByPointWalk) {
  auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  std::mt19937 gen(11);
  for (int round = 0; round < 20000; ++round) {
    const int n = 1 + static_cast<int>(gen() % (round % 2 ? 200 : 12));
    Values x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    const double pool[] = {-0.0, 0.0, 1.0, 2.0, -1.0, 3.0};
    for (int i = 0; i < n; ++i) {
      x[static_cast<size_t>(i)] = gen() % 5 == 0 ? static_cast<double>(gen() % 7) : 300 + 0.5 * i;
      double& v = y[static_cast<size_t>(i)];
      v = round % 3 == 0 ? pool[gen() % 6] : round % 3 == 1 ? std::sin(0.1 * i + round) * 100 : static_cast<double>(gen() % 5);
      if (gen() % 53 == 0) v = NAN;
      if (gen() % 71 == 0) v = gen() % 2 ? INFINITY : -INFINITY;
    }
    int idx[4];
    for (int& k : idx) k = static_cast<int>(gen() % static_cast<unsigned>(n + 2)) - 1;
    tagSOVMES_RANGE_RESULT r{};
    if (!AnalyzeTwoRanges(x.data(), y.data(), n, idx[0], idx[1], idx[2], idx[3], 50, &r)) continue;
    SCOPED_TRACE(testing::Message() << "round " << round << " n " << n);
    int c[4] = {idx[0] < 0 ? 0 : idx[0], idx[1] < 0 ? n - 1 : idx[1], idx[2], idx[3]};
    for (int& k : c) k = std::clamp(k, 0, n - 1);
    auto at = [&](const Values& v, int i) { return v[static_cast<size_t>(i)]; };
    auto gap = [&](int i, int j) { return std::fabs(at(x, j) - at(x, i)); };
    double all = 0.0;
    int maxIndex = 0, minIndex = 0;
    for (int i = 0; i < n; ++i) {
      const double w = n == 1 ? 0.0 : i == 0 ? gap(0, 1) : i == n - 1 ? gap(n - 2, n - 1) : (gap(i - 1, i) + gap(i, i + 1)) * 0.5;
      all += at(x, i) * at(y, i) * w;
      if (at(y, i) > at(y, maxIndex)) maxIndex = i;
      if (at(y, i) < at(y, minIndex)) minIndex = i;
    }
    EXPECT_TRUE(same(r.weightedAll, all));
    EXPECT_EQ(r.maxIndex, maxIndex);
    EXPECT_EQ(r.minIndex, minIndex);
    for (int k = 0; k < 2; ++k) {
      const int lo = std::min(c[2 * k], c[2 * k + 1]), hi = std::max(c[2 * k], c[2 * k + 1]);
      double sum = 0.0, inner = 0.0;
      int peak = lo, trough = lo;
      for (int i = lo; i <= hi; ++i) {
        sum += at(y, i);
        if (i != lo && i != hi) inner += at(x, i) * at(y, i) * ((gap(i - 1, i) + gap(i, i + 1)) * 0.5);
        if (at(y, i) > at(y, peak)) peak = i;
        if (at(y, i) < at(y, trough)) trough = i;
      }
      // A one-point range: the distance to the next point, or to the previous at the last.
      const double loWidth = lo != hi ? gap(lo, lo + 1) : lo + 1 < n ? gap(lo, lo + 1) : lo > 0 ? gap(lo - 1, lo) : 0.0;
      double weighted = inner + at(x, lo) * at(y, lo) * loWidth;
      if (hi != lo) weighted += at(x, hi) * at(y, hi) * gap(hi - 1, hi);
      EXPECT_TRUE(same(k ? r.sum2 : r.sum1, sum)) << k;
      EXPECT_TRUE(same(k ? r.weighted2 : r.weighted1, weighted)) << k;
      EXPECT_TRUE(same(k ? r.peak2Y : r.peak1Y, at(y, peak))) << k;
      EXPECT_TRUE(same(k ? r.peak2X : r.peak1X, at(x, peak))) << k;
      if (k == 0) {
        EXPECT_EQ(r.peak1Index, peak);
        EXPECT_EQ(r.trough1Index, trough);
      }
    }
    if (HasFailure()) break;
  }
}

TEST(TwoRanges, ProcessedRangesWeightInTheViewsUnit) {
  tagSOVMES_RANGE_RESULT plain{}, ev{}, wavenumber{}, shift{}, other{};
  ASSERT_EQ(AnalyzeProcessedRanges(kX.data(), kY.data(), 6, 0, 2, 3, 5, AXISUNIT_WAVELENGTH, 50, 0, &plain), 1);
  ASSERT_EQ(AnalyzeProcessedRanges(kX.data(), kY.data(), 6, 0, 2, 3, 5, AXISUNIT_ELECTRONVOLT, 50, 0, &ev), 1);
  ASSERT_EQ(AnalyzeProcessedRanges(kX.data(), kY.data(), 6, 0, 2, 3, 5, AXISUNIT_WAVENUMBER, 50, 0, &wavenumber), 1);
  ASSERT_EQ(AnalyzeProcessedRanges(kX.data(), kY.data(), 6, 0, 2, 3, 5, AXISUNIT_RAMANSHIFT, 50, 380, &shift), 1);
  ASSERT_EQ(AnalyzeProcessedRanges(kX.data(), kY.data(), 6, 0, 2, 3, 5, 6, 50, 380, &other), 1);
  EXPECT_EQ(plain.weighted1, other.weighted1);
  Values e = kX;
  ConvertToElectronVolt(e.data(), 6);
  EXPECT_DOUBLE_EQ(ev.x1, 1240.0 / 400);
  const double w0 = std::fabs(e[1] - e[0]), w1 = (std::fabs(e[1] - e[0]) + std::fabs(e[2] - e[1])) * 0.5,
               w2 = std::fabs(e[2] - e[1]);
  EXPECT_DOUBLE_EQ(ev.weighted1, e[0] * 1 * w0 + e[1] * 3 * w1 + e[2] * 5 * w2);
  EXPECT_DOUBLE_EQ(wavenumber.x4, 1e7 / 412);
  EXPECT_DOUBLE_EQ(shift.x4, 1e7 / 380 - 1e7 / 412);
  EXPECT_EQ(ev.sum1, plain.sum1);
}

}  // namespace
