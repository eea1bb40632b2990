// Random, unevenly spaced spectra against brute-force references: nearest index, range
// extremes and area, smoothing and bin means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/judge.h"
#include "framework/numeric/spectrum.h"

namespace {

using namespace orvex::framework;
using Values = std::vector<double>;

constexpr int kRounds = 200;

// The seed is fixed and every test makes its own Random, so a failing round fails again on the
// next run and does not depend on which tests ran before.
struct Random {
  std::mt19937 engine{20261217};
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(engine); }
  int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(engine); }

  // Ascending x from `from` with gaps between 0.05 and maxGap, now and then a wide one.
  Values axis(int n, double from, double maxGap) {
    Values x{from};
    while (static_cast<int>(x.size()) < n)
      x.push_back(x.back() + (integer(0, 20) == 0 ? uniform(maxGap, 4 * maxGap) : uniform(0.05, maxGap)));
    return x;
  }
  Values values(int n, double a, double b) {
    Values y(n);
    for (double& v : y) v = uniform(a, b);
    // Repeated values test the first-of-equals rules.
    if (n > 4) y[integer(0, n - 1)] = y[integer(0, n - 1)];
    return y;
  }
};

TEST(CrossCheck, NearestIndex) {
  Random r;
  for (int round = 0; round < kRounds; ++round) {
    const int n = r.integer(2, 300);
    const Values x = r.axis(n, r.uniform(-50, 500), 3);
    // The accepted range reaches one gap past either end: for x starting 10, 12 the lower limit is
    // 8. Beyond the limits the answer is -1 and found is 0.
    const double lo = 2 * x[0] - x[1], hi = 2 * x[n - 1] - x[n - 2];
    for (int k = 0; k < 20; ++k) {
      const double value = k == 0 ? x[r.integer(0, n - 1)] : r.uniform(lo - 5, hi + 5);
      int want = -1;
      if (value >= lo && value <= hi) {
        want = 0;
        for (int i = 1; i < n; ++i)
          if (std::fabs(x[i] - value) < std::fabs(x[want] - value)) want = i;
      }
      double found;
      ASSERT_EQ(FindNearestIndex(n, x.data(), value, &found), want) << "round " << round << " value " << value;
      EXPECT_EQ(found, want < 0 ? 0.0 : x[want]);
    }
  }
}

TEST(CrossCheck, RangeExtremesAndArea) {
  Random r;
  for (int round = 0; round < kRounds; ++round) {
    const int n = r.integer(3, 400);
    const Values x = r.axis(n, 300, 2), y = r.values(n, -100, 1000);
    const int index1 = r.integer(-1, n + 2), index2 = r.integer(-1, n + 2);
    tagSOVMES_RANGE_ANALYSIS a{};
    a.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;
    const BOOL ok = AnalyzeRange(x.data(), y.data(), n, index1, index2, 50, &a);
    if ((index1 <= 0 && index2 <= 0) || (index1 >= n - 1 && index2 >= n - 1)) {
      EXPECT_EQ(ok, 0);
      continue;
    }
    ASSERT_EQ(ok, 1);
    // A negative index1 means the first point but a negative index2 the last, so 4 and -1 with n =
    // 10 cover 4 to 9. With index1 past the end and index2 -1 both become n - 1, and the range is
    // that single point.
    const int i1 = std::clamp(index1, 0, n - 1), i2 = index2 < 0 ? n - 1 : std::min(index2, n - 1);
    const auto first = y.begin() + std::min(i1, i2), last = y.begin() + std::max(i1, i2) + 1;
    const int peak = static_cast<int>(std::max_element(first, last) - y.begin());
    const int trough = static_cast<int>(std::min_element(first, last) - y.begin());
    double area = 0;
    for (auto it = first; it != last; ++it) area += *it;
    SCOPED_TRACE(testing::Message() << "round " << round);
    EXPECT_EQ(a.x1, x[i1]);
    EXPECT_EQ(a.x2, x[i2]);
    EXPECT_EQ(a.peakIndex, peak);
    EXPECT_EQ(a.peakX, x[peak]);
    EXPECT_EQ(a.troughIndex, trough);
    EXPECT_EQ(a.troughY, y[trough]);
    // Values of both signs can cancel to a sum near zero, so the added 1000 keeps the tolerance
    // from dropping below 1e-6.
    EXPECT_NEAR(a.area, area, 1e-9 * (std::fabs(area) + 1000));
    EXPECT_EQ(a.maxIndex, std::max_element(y.begin(), y.end()) - y.begin());
    EXPECT_EQ(a.minIndex, std::min_element(y.begin(), y.end()) - y.begin());
    // The half-height crossings lie on either side of the peak when both were found.
    if (a.peakWidth > 0) {
      EXPECT_LE(a.peakLeft, x[peak] + 1e-9);
      EXPECT_GE(a.peakRight, x[peak] - 1e-9);
    }
  }
}

TEST(CrossCheck, Smoothing) {
  Random r;
  for (int round = 0; round < kRounds; ++round) {
    const int n = r.integer(2, 300), width = r.integer(2, std::min(n, 25));
    const Values y = r.values(n, -1000, 1000);
    Values got = y;
    ASSERT_EQ(SmoothMovingAverage(got.data(), n, width), 1);
    // An even width reaches one sample further right than left: width 4 gives c = 1 and the window
    // k - 1 to k + 2.
    const int c = (width - 1) / 2;
    for (int k = 0; k < n; ++k) {
      // Near the ends the window is shifted inward, not shortened: with n = 10 and width 4 the
      // centre stays within 1 to 7, so points 0 and 1 both average samples 0 to 3.
      const int centre = std::clamp(k, c, c + n - width);
      double sum = 0;
      for (int i = centre - c; i < centre - c + width; ++i) sum += y[i];
      ASSERT_NEAR(got[k], sum / width, 1e-9) << "round " << round << " point " << k;
    }
  }
}

// The brute-force bins: bin j holds the samples from `first` on with x in
// (edge(j) - step, edge(j)] (bin 0 also every earlier one from first); a bin without
// samples takes the next sample's value; the last bin needs a sample beyond it unless
// closeLast. Answers how many bins are complete.
int referenceBins(const Values& x, const Values& y, int first, double edge0, double step, int bins, bool closeLast,
                  Values& out) {
  out.assign(bins, std::numeric_limits<double>::quiet_NaN());
  const int n = static_cast<int>(x.size());
  for (int j = 0; j < bins; ++j) {
    const double upper = edge0 + step * j, lower = edge0 + step * (j - 1);
    double sum = 0;
    int count = 0, after = -1;
    for (int i = first; i < n; ++i) {
      if (x[i] <= upper && (j == 0 || x[i] > lower)) {
        sum += y[i];
        ++count;
      } else if (x[i] > upper && after < 0) {
        after = i;
      }
    }
    // With closeLast, the bin holding the last sample still counts. The one after it has neither
    // samples nor a later one to borrow from, so the count of complete bins ends there and the
    // rest of out stays NaN.
    if (after < 0 && !(closeLast && count > 0)) return j;
    out[j] = count > 0 ? sum / count : y[after];
  }
  return bins;
}

TEST(CrossCheck, DeltaLambdaBinMeans) {
  Random r;
  for (int round = 0; round < kRounds; ++round) {
    const int n = r.integer(2, 400);
    const Values x = r.axis(n, r.uniform(300, 400), 2), y = r.values(n, 0, 1000);
    const double step = r.uniform(0.1, 5);
    double start = x[0], end = x[n - 1];
    const int bins = GetDeltaLambdaGrid(&start, &end, step);
    if (bins < 1) continue;
    // Bin 0 also takes one sample from below its lower edge. For samples 0.4, 0.8, 1.2 and step 1
    // the grid starts at 1, the lower edge is 0.5, and first stays on 0.4.
    int first = 0;
    while (first + 1 < n && x[first + 1] <= start - step / 2) ++first;
    Values want;
    const int complete = referenceBins(x, y, first, start + step / 2, step, bins, true, want);
    Values outY(bins), xs = x, ys = y;
    // The counts fit 16 bits: at most 400 points with gaps up to 8 span 3192, which at the
    // smallest step of 0.1 makes no more than 31921 bins.
    tagRESAMPLEDATA data{static_cast<uint16_t>(n), xs.data(), ys.data(), static_cast<uint16_t>(bins), nullptr,
                         outY.data()};
    // The call is expected to answer 1 only when the whole grid is filled; the bins completed
    // before the samples ran out are compared either way.
    ASSERT_EQ(ResampleDeltaLambda(&data, step), complete == bins) << "round " << round;
    for (int j = 0; j < complete; ++j) ASSERT_NEAR(outY[j], want[j], 1e-9) << "round " << round << " bin " << j;
  }
}

TEST(CrossCheck, ColourGridBinMeans) {
  Random r;
  for (int round = 0; round < kRounds; ++round) {
    Values axis{r.uniform(330, 359.5)};
    const double gap = r.uniform(0.2, 6);
    while (axis.back() < 840) axis.push_back(axis.back() + r.uniform(0.05, gap));
    const int n = static_cast<int>(axis.size());
    const Values y = r.values(n, 0, 1000);
    int first = 0;
    while (first + 1 < n && axis[first + 1] <= 359.5) ++first;
    Values want, out(kBins1nm);
    // Bin 0 ends at 360.5 and is 1 wide, so bin j is centred on 360 + j. Here the end of the data
    // closes no bin: the last one needs a sample beyond its upper edge.
    const int complete = referenceBins(axis, y, first, 360.5, 1.0, kBins1nm, false, want);
    ASSERT_EQ(RebinSpectrum1nm(out.data(), y.data(), axis.data(), n), complete == kBins1nm) << "round " << round;
    for (int j = 0; j < complete; ++j) ASSERT_NEAR(out[j], want[j], 1e-9) << "round " << round << " bin " << j;
  }
}

}  // namespace
