// Cursor analysis: the range analysis, the half-height widths, the level wavelengths and
// the time profile on hand-computed spectra. The arrays are exactly as long as their
// point count, so that a read past either end shows under the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/numeric/cursor_analysis.h"

namespace {

using namespace orvex::framework;
using Values = std::vector<double>;

constexpr uint16_t kAll = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;

Values range(int count, double from = 0, double by = 1) {
  Values v;
  for (int i = 0; i < count; ++i) v.push_back(from + by * i);
  return v;
}

tagSOVMES_RANGE_ANALYSIS analyse(const Values& x, const Values& y, int index1, int index2, double percent,
                                 uint16_t flags, BOOL expect = 1) {
  tagSOVMES_RANGE_ANALYSIS r{};
  r.flags = flags;
  EXPECT_EQ(AnalyzeRange(x.data(), y.data(), static_cast<int>(y.size()), index1, index2, percent, &r), expect);
  EXPECT_EQ(r.flags, flags);
  return r;
}

TEST(RangeAnalysis, CursorsKeepTheirOrderAndTheRangeIsOrdered) {
  Values x = range(100, 300, 2), y = range(100, 1, 1);
  auto r = analyse(x, y, 10, 5, 50, 0);
  EXPECT_EQ(r.x1, x[10]);
  EXPECT_EQ(r.y1, y[10]);
  EXPECT_EQ(r.x2, x[5]);
  EXPECT_EQ(r.y2, y[5]);
  EXPECT_EQ(r.area, 6 + 7 + 8 + 9 + 10 + 11);
  EXPECT_EQ(r.peakIndex, 10);
  EXPECT_EQ(r.troughIndex, 5);
  EXPECT_EQ(r.minIndex, 0);
  EXPECT_EQ(r.maxIndex, 99);
  EXPECT_EQ(r.maxY, 100);
  EXPECT_EQ(r.peakWidth, 0);  // not asked
  EXPECT_EQ(r.levelPercent, 0);

  // index1 -1 is the first point, index2 -1 the last.
  r = analyse(x, y, -1, 20, 50, 0);
  EXPECT_EQ(r.x1, x[0]);
  EXPECT_EQ(r.area, 21 * 22 / 2);
  r = analyse(x, y, 95, -1, 50, 0);
  EXPECT_EQ(r.x2, x[99]);
  EXPECT_EQ(r.peakIndex, 99);
  r = analyse(x, y, 200, 3, 50, 0);  // clamped to the last point
  EXPECT_EQ(r.x1, x[99]);
}

TEST(RangeAnalysis, RefusedRanges) {
  Values x = range(10), y = range(10);
  struct Case {
    const char* name;
    int index1, index2;
  } cases[] = {{"both -1", -1, -1}, {"both 0", 0, 0}, {"0 and -5", 0, -5}, {"both last", 9, 9}, {"both beyond", 12, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagSOVMES_RANGE_ANALYSIS r;
    r.flags = kAll;
    r.area = 123;
    EXPECT_EQ(AnalyzeRange(x.data(), y.data(), 10, c.index1, c.index2, 50, &r), 0);
    EXPECT_EQ(r.flags, kAll);
    EXPECT_EQ(r.area, 0);  // cleared
  }
  // Without values or points the result is left as it was.
  tagSOVMES_RANGE_ANALYSIS r{};
  r.area = 123;
  EXPECT_EQ(AnalyzeRange(x.data(), nullptr, 10, 1, 5, 50, &r), 0);
  EXPECT_EQ(AnalyzeRange(x.data(), y.data(), 0, 1, 5, 50, &r), 0);
  EXPECT_EQ(r.area, 123);
  EXPECT_EQ(AnalyzeRange(nullptr, y.data(), 10, 1, 5, 50, &r), 0);
  EXPECT_EQ(r.area, 0);
  EXPECT_EQ(AnalyzeRange(x.data(), y.data(), 10, 1, 5, 50, nullptr), 0);
}

TEST(RangeAnalysis, AreaIsThePlainSumWhateverTheSpacing) {
  auto r = analyse({1, 2, 50}, {1, 2, 3}, 0, 2, 50, 0);
  EXPECT_EQ(r.area, 6);
}

TEST(HalfHeightWidth, PeaksAndTroughs) {
  struct Case {
    const char* name;
    Values x, y;
    bool trough;
    double left, right, width;
  } cases[] = {
      {"peak of 100 between 40s", {498, 499, 500, 501, 502}, {0, 40, 100, 40, 0}, false, 499 + 10.0 / 60,
       501 - 10.0 / 60, 2 - 20.0 / 60},
      {"point at half height", {1, 2, 3, 4, 5}, {0, 50, 100, 50, 0}, false, 2, 4, 2},
      {"first of equal maxima", {1, 2, 3, 4, 5}, {0, 100, 100, 0, 0}, false, 1.5, 3.5, 2},
      {"trough", {1, 2, 3, 4, 5}, {-10, -10, -40, -10, -10}, true, 2 + 1.0 / 3, 4 - 1.0 / 3, 2 - 2.0 / 3},
      {"no fall on the right: width 0", {1, 2, 3, 4}, {0, 50, 100, 90}, false, 2, 0, 0},
      {"no fall on the left: width 0", {1, 2, 3, 4}, {90, 95, 100, 20}, false, 0, 3 + 50.0 / 80, 0},
      // An extreme on the last point already past its half level has no neighbour on
      // the right: its own x.
      {"negative peak at the last point", {1, 2, 3, 4}, {-10, -8, -6, -4}, false, 4, 0, 0},
      {"positive trough at the last point", {1, 2, 3, 4}, {10, 8, 6, 4}, true, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.y.size());
    tagSOVMES_PEAK_WIDTH w;
    auto analyseWidth = c.trough ? AnalyzeTrough : AnalyzePeak;
    ASSERT_EQ(analyseWidth(c.x.data(), n, c.y.data(), n, 0, n - 1, &w), 1);
    EXPECT_NEAR(w.left, c.left, 1e-12);
    EXPECT_NEAR(w.right, c.right, 1e-12);
    EXPECT_NEAR(w.width, c.width, 1e-12);
    double area = 0;
    for (double v : c.y) area += v;
    EXPECT_EQ(w.area, area);

    // The range analysis stores the same, with half the width.
    auto r = analyse(c.x, c.y, 0, n - 1, 50, kAll);
    EXPECT_EQ(c.trough ? r.troughWidth : r.peakWidth, w.width);
    EXPECT_EQ(c.trough ? r.troughHalfWidth : r.peakHalfWidth, w.width / 2);
    EXPECT_EQ(c.trough ? r.troughLeft : r.peakLeft, w.left);
    EXPECT_EQ(c.trough ? r.troughRight : r.peakRight, w.right);
  }
}

TEST(HalfHeightWidth, BadArgumentsClearTheRecord) {
  Values x = range(4), y = range(4);
  struct Case {
    const char* name;
    const double *x, *y;
    int nx, ny, index1, index2;
  } cases[] = {
      {"null x", nullptr, y.data(), 4, 4, 0, 3}, {"null y", x.data(), nullptr, 4, 4, 0, 3},
      {"no points", x.data(), y.data(), 0, 0, 0, 3}, {"unequal counts", x.data(), y.data(), 4, 3, 0, 3},
      {"range before the data", x.data(), y.data(), 4, 4, -5, -2}, {"range after it", x.data(), y.data(), 4, 4, 6, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagSOVMES_PEAK_WIDTH w{1, 2, 3, 4};
    EXPECT_EQ(AnalyzePeak(c.x, c.nx, c.y, c.ny, c.index1, c.index2, &w), 0);
    EXPECT_EQ(w.width + w.left + w.right + w.area, 0);
  }
  EXPECT_EQ(AnalyzeTrough(x.data(), 4, y.data(), 4, 0, 3, nullptr), 0);
}

TEST(HalfHeightWidth, InterpolatedCrossing) {
  EXPECT_DOUBLE_EQ(InterpolateCrossing(499, 40, 500, 100, 50), 499 + 10.0 / 60);
  EXPECT_DOUBLE_EQ(InterpolateCrossing(501, 40, 500, 100, 50), 501 - 10.0 / 60);
  EXPECT_EQ(InterpolateCrossing(500, 40, 500, 100, 50), 0);  // vertical
  EXPECT_EQ(InterpolateCrossing(499, 40, 500, 40, 50), 0);   // flat
}

TEST(LevelWavelengths, WalkFromTheRangeMaximum) {
  struct Case {
    const char* name;
    Values y;
    double percent;
    double storedPercent, level, left, right;
  } cases[] = {
      {"crossings interpolated", {0, 20, 100, 60, 0}, 50, 50, 50, 1 + 30.0 / 80, 3 + 10.0 / 60},
      {"points on the level", {0, 50, 100, 50, 0}, 50, 50, 50, 1, 3},
      {"percent 150 is 100: the maximum itself", {0, 20, 100, 60, 0}, 150, 100, 100, 2, 2},
      {"never falls right: the last x", {0, 20, 100, 90, 80}, 50, 50, 50, 1 + 30.0 / 80, 4},
      {"never falls left: 0", {80, 90, 100, 60, 0}, 50, 50, 50, 0, 3 + 10.0 / 60},
      {"within the tolerance of the level: its own x", {0, 50.0000005, 100, 49.9999995, 0}, 50, 50, 50, 1, 3},
      // A negative maximum on the last point lies below its level without a right neighbour.
      {"negative maximum at the last point", {-10, -8, -6, -4}, 50, 50, -2, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.y.size());
    auto r = analyse(range(n), c.y, 0, n - 1, c.percent, ANALYZE_LEVEL);
    EXPECT_EQ(r.levelPercent, c.storedPercent);
    EXPECT_NEAR(r.levelLeftY, c.level, 1e-9);
    EXPECT_EQ(r.levelRightY, r.levelLeftY);
    EXPECT_NEAR(r.levelLeftX, c.left, 1e-9);
    EXPECT_NEAR(r.levelRightX, c.right, 1e-9);
    EXPECT_EQ(r.peakWidth, 0);  // not asked
  }
}

TEST(TimeProfile, ValuesAtTheIndexTheMaximumAndTheExtras) {
  Values t = {0, 1, 2, 3, 4}, v = {1, 5, 10, 6, 2};
  struct Case {
    const char* name;
    int index, extra1, extra2;
    BOOL level;
    double percent;
    double value[4];
  } cases[] = {
      {"extras", 0, 1, 4, 0, 0, {1, 5, 4, 2}},
      {"extras outside the profile give 0", 0, -1, 5, 0, 0, {0, 0, 0, 0}},
      {"level crossing interpolated", 1, 0, 0, 1, 40, {2, 10, 3 + 2.0 / 4, 4}},
      {"level 150 % is the maximum", 1, 0, 0, 1, 150, {2, 10, 2, 10}},
      {"level never reached: the last x", 1, 0, 0, 1, 10, {2, 10, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagSOVMES_TIME_ANALYSIS r;
    ASSERT_EQ(AnalyzeTimeProfile(t.data(), v.data(), 5, c.index, c.level, c.percent, c.extra1, c.extra2, &r), 1);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.maxIndex, 2);
    EXPECT_EQ(r.x, t[c.index]);
    EXPECT_EQ(r.y, v[c.index]);
    EXPECT_EQ(r.maxX, 2);
    EXPECT_EQ(r.maxY, 10);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.value[k], c.value[k], 1e-12) << k;
  }
  // The maximum on the last point: the crossing is the last x.
  Values rising = {1, 2, 3};
  tagSOVMES_TIME_ANALYSIS r;
  ASSERT_EQ(AnalyzeTimeProfile(t.data(), rising.data(), 3, 0, 1, 50, 0, 0, &r), 1);
  EXPECT_EQ(r.value[2], 2);

  for (int index : {-1, 5}) {
    r.maxY = 7;
    EXPECT_EQ(AnalyzeTimeProfile(t.data(), v.data(), 5, index, 0, 0, 0, 0, &r), 0);
    EXPECT_EQ(r.maxY, 0);
  }
  EXPECT_EQ(AnalyzeTimeProfile(nullptr, v.data(), 5, 0, 0, 0, 0, 0, &r), 0);
  EXPECT_EQ(AnalyzeTimeProfile(t.data(), v.data(), 0, 0, 0, 0, 0, 0, &r), 0);
  EXPECT_EQ(AnalyzeTimeProfile(t.data(), v.data(), 5, 0, 0, 0, 0, 0, nullptr), 0);
}

// The search of the turning points between two cursors that the comparison's curves and
// the views' line 0 share.
TEST(ExtremeSearch, PeaksByHeightTroughsByDepth) {
  const Values x = range(5), y = {1, 3, 2, 5, 4};
  std::vector<int> out{42};
  EXPECT_EQ(FindExtremes(x, y, out, 2, 0, 4, 0.0, true), 1);
  EXPECT_EQ(out, (std::vector<int>{3, 1}));  // the step into 4 falls: 4 is no peak
  EXPECT_EQ(FindExtremes(x, y, out, 9, 4, 0, 1e9, false), 1);
  EXPECT_EQ(out, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(FindExtremes(x, y, out, 2, 0, 4, 4.0, true), 1);
  EXPECT_EQ(out, (std::vector<int>{3}));
  // Equal indices: the point itself when it reaches the threshold; nothing off the points.
  EXPECT_EQ(FindExtremes(x, y, out, 2, 3, 3, 5.0, true), 1);
  EXPECT_EQ(out, (std::vector<int>{3}));
  EXPECT_EQ(FindExtremes(x, y, out, 2, 3, 3, 4.0, false), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(FindExtremes(x, y, out, 2, -1, -1, 0.0, true), 1);
  EXPECT_TRUE(out.empty());
  // Without x values, or with fewer than three points, a range finds nothing.
  out = {42};
  EXPECT_EQ(FindExtremes({}, y, out, 2, 0, 4, 0.0, true), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(FindExtremes({0, 1}, {1, 2}, out, 2, 0, 1, 0.0, false), 0);
}

// Troughs are the peaks of the mirrored curve, for every range, count and threshold (a flat
// step counts as falling for both, so plateaus are left out of the mirror).
TEST(ExtremeSearch, TroughsMirrorPeaks) {
  const Values curves[] = {{0, 4, 1, 7, 2, 9, 3, 3.5, 8, 6, 0.5, 5}, {9, 1, 8, 2, 7, 3, 6, 4, 5}, {1, 2, 3, 4, 5}};
  for (const Values& y : curves) {
    Values mirrored;
    for (double v : y) mirrored.push_back(-v);
    const Values x = range(static_cast<int>(y.size()));
    const int n = static_cast<int>(y.size());
    for (int i1 = -2; i1 <= n + 1; ++i1)
      for (int i2 = -2; i2 <= n + 1; ++i2)
        for (int count : {0, 1, 3, 20})
          for (double threshold : {-1.0, 3.0, 6.5}) {
            std::vector<int> peaks, troughs;
            EXPECT_EQ(FindExtremes(x, y, peaks, count, i1, i2, threshold, true),
                      FindExtremes(x, mirrored, troughs, count, i1, i2, -threshold, false));
            EXPECT_EQ(peaks, troughs) << i1 << ".." << i2 << " count " << count << " threshold " << threshold;
            EXPECT_LE(static_cast<int>(peaks.size()), std::max(count, i1 == i2 ? 1 : 0));
          }
  }
}

}  // namespace
