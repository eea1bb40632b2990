// The delta-lambda grid and re-binning on hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/numeric/deltalambda.h"

namespace {

using namespace orvex::framework;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DeltaLambdaGrid, SnapsInwardToWholeSteps) {
  struct Case {
    double start, end, step;
    double newStart, newEnd;
    int count;
  } cases[] = {
      {400.2, 700.9, 0.5, 400.5, 700.5, 601},
      {400.0, 700.0, 1.0, 400.0, 700.0, 301},
      {-3.7, 2.2, 1.0, -3.0, 2.0, 6},
      {-5.5, -2.5, 1.0, -5.0, -3.0, 3},
      {0.2, 0.3, 1.0, 1.0, 0.0, 0},  // no whole step inside
      {10.0, 5.0, 1.0, 10.0, 5.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " step " << c.step);
    double s = c.start, e = c.end;
    EXPECT_EQ(GetDeltaLambdaGrid(&s, &e, c.step), c.count);
    EXPECT_DOUBLE_EQ(s, c.newStart);
    EXPECT_DOUBLE_EQ(e, c.newEnd);
  }
}

TEST(DeltaLambdaGrid, BadInputGivesNoPointsAndLeavesTheEndsAlone) {
  struct Case {
    const char* name;
    double start, end, step;
    bool startNull, endNull;
  } cases[] = {
      {"zero step", 400, 700, 0, false, false},      {"negative step", 400, 700, -1, false, false},
      {"NaN step", 400, 700, kNaN, false, false},    {"infinite step", 400, 700, INFINITY, false, false},
      {"NaN start", kNaN, 700, 1, false, false},     {"index beyond int", 1e300, 2e300, 1e-10, false, false},
      {"null start", 400, 700, 1, true, false},      {"null end", 400, 700, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double s = c.start, e = c.end;
    EXPECT_EQ(GetDeltaLambdaGrid(c.startNull ? nullptr : &s, c.endNull ? nullptr : &e, c.step), 0);
    EXPECT_TRUE(s == c.start || (std::isnan(s) && std::isnan(c.start)));
    EXPECT_EQ(e, c.end);
  }
}

struct Resample {
  std::vector<double> x, y;
  double step;
  int capacity;
  std::vector<double> expectY;  // the first grid-count values of the output
  double expectStart;
  BOOL result;
};

void run(const Resample& c) {
  std::vector<double> x = c.x, y = c.y;
  std::vector<double> outX(c.capacity, kNaN), outY(c.capacity, kNaN);
  tagRESAMPLEDATA data{static_cast<uint16_t>(x.size()), x.data(), y.data(),
                       static_cast<uint16_t>(c.capacity), outX.data(), outY.data()};
  ASSERT_EQ(ResampleDeltaLambda(&data, c.step), c.result);
  for (size_t j = 0; j < c.expectY.size(); ++j) EXPECT_DOUBLE_EQ(outY[j], c.expectY[j]) << "bin " << j;
  for (size_t j = c.expectY.size(); j < outY.size(); ++j) EXPECT_TRUE(std::isnan(outY[j])) << "beyond " << j;
  for (int k = 0; k < c.capacity; ++k) EXPECT_DOUBLE_EQ(outX[k], c.expectStart + c.step * k) << "axis " << k;
}

std::vector<double> range(int count, double from = 0, double by = 1) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(from + by * i);
  return v;
}

TEST(DeltaLambdaRebin, AveragesEachBin) {
  // Ten pixels, step 2: each bin holds two points; a point on an upper edge (x 1, 3, ...)
  // belongs to the lower bin.
  run({range(10), range(10), 2.0, 5, {0.5, 2.5, 4.5, 6.5, 8.5}, 0.0, 1});
  // The first bin also takes the last point at or below its lower edge (0.4 below 0.5).
  run({{0.4, 0.8, 1.2, 1.6, 2.0, 2.4}, {0.4, 0.8, 1.2, 1.6, 2.0, 2.4}, 1.0, 2, {0.8, 2.0}, 1.0, 1});
  // Points above the last bin's upper edge (x 11 beyond 10) are left out.
  run({range(12), range(12), 4.0, 3, {1.0, 4.5, 8.5}, 0.0, 1});
  // A larger capacity: the axis runs on over all of it, the values stop at the grid.
  run({range(10), range(10), 2.0, 7, {0.5, 2.5, 4.5, 6.5, 8.5}, 0.0, 1});
}

TEST(DeltaLambdaRebin, LastBinAveragingToZeroIsAValidResult) {
  run({range(6), {1, 1, 2, 2, -3, 3}, 2.0, 3, {1.0, 2.0, 0.0}, 0.0, 1});
  run({range(6), {0, 0, 0, 0, 0, 0}, 2.0, 3, {0.0, 0.0, 0.0}, 0.0, 1});
}

TEST(DeltaLambdaRebin, StepFinerThanThePixelsKeepsValuesAtTheirWavelengths) {
  // Grid 0, 0.5, .., 3: each point lands on its own grid point; a grid point without
  // a point takes the value of the next one.
  run({range(4), {10, 20, 30, 40}, 0.5, 7, {10, 20, 20, 30, 30, 40, 40}, 0.0, 1});
  // Uneven pixels and a gap wider than several steps.
  run({{100.0, 100.9, 104.1, 104.6}, {1, 2, 3, 4}, 1.0, 5, {1, 2, 3, 3, 3}, 100.0, 1});
  // (x 104.6 lies above the last bin's upper edge 104.5.)
}

TEST(DeltaLambdaRebin, BadInputGivesZero) {
  std::vector<double> x = range(10), y = range(10), out(5);
  std::vector<double> between = {1.0, 2.0};  // no multiple of 5 in between
  struct Case {
    const char* name;
    bool recordNull;
    double* xs;
    double* ys;
    double* outY;
    uint16_t count, capacity;
    double step;
  } cases[] = {
      {"null record", true, x.data(), y.data(), out.data(), 10, 5, 2.0},
      {"null input x", false, nullptr, y.data(), out.data(), 10, 5, 2.0},
      {"null input y", false, x.data(), nullptr, out.data(), 10, 5, 2.0},
      {"null output y", false, x.data(), y.data(), nullptr, 10, 5, 2.0},
      {"no input", false, x.data(), y.data(), out.data(), 0, 5, 2.0},
      {"capacity below the grid", false, x.data(), y.data(), out.data(), 10, 4, 2.0},
      {"zero step", false, x.data(), y.data(), out.data(), 10, 5, 0.0},
      {"negative step", false, x.data(), y.data(), out.data(), 10, 5, -2.0},
      {"no grid point inside", false, between.data(), y.data(), out.data(), 2, 5, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagRESAMPLEDATA data{c.count, c.xs, c.ys, c.capacity, nullptr, c.outY};
    EXPECT_EQ(ResampleDeltaLambda(c.recordNull ? nullptr : &data, c.step), 0);
  }
}

TEST(DeltaLambdaGrid, WorkedExamples) {
  double s = 401.3, e = 699.9;
  EXPECT_EQ(GetDeltaLambdaGrid(&s, &e, 5.0), 59);
  EXPECT_DOUBLE_EQ(s, 405.0);
  EXPECT_DOUBLE_EQ(e, 695.0);
  s = -2.5, e = 3.0;
  EXPECT_EQ(GetDeltaLambdaGrid(&s, &e, 1.0), 6);
  EXPECT_DOUBLE_EQ(s, -2.0);
}

TEST(DeltaLambdaRebin, ElevenPixelsOntoThreeBins) {
  // Grid 400, 405, 410: bin 0 holds 400 .. 402, bin 1 403 .. 407 and bin 2 408 .. 410,
  // closed after the last sample.
  const std::vector<double> y = {3, 5, 7, 1, 2, 3, 4, 5, 8, 9, 13};
  run({range(11, 400), y, 5.0, 3, {5.0, 3.0, 10.0}, 400.0, 1});
}

TEST(DeltaLambdaVectors, OutputsTakeTheGridCount) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    double step;
    BOOL answer;
    std::vector<double> wantX, wantY;
  } cases[] = {
      {"eleven pixels", range(11, 400), range(11, 400), 5.0, 1, {400, 405, 410}, {401, 405, 409}},
      {"shorter y takes part up to its end", range(11, 400), range(6, 400), 5.0, 1, {400, 405}, {401, 404}},
      {"descending axis", {410, 405, 400}, {1, 2, 3}, 5.0, 0, {}, {}},
      {"one point on the grid", {400}, {7}, 5.0, 1, {400}, {7}},
      {"one point between grid points", {401}, {7}, 5.0, 0, {}, {}},
      {"no points", {}, {}, 5.0, 0, {}, {}},
      {"zero step", range(11, 400), range(11, 400), 0.0, 0, {}, {}},
      {"negative step", range(11, 400), range(11, 400), -1.0, 0, {}, {}},
      {"grid beyond 16 bits", {0, 1}, {1, 1}, 1e-5, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> newX(4, kNaN), newY(4, kNaN);
    EXPECT_EQ(Rebin(c.x, c.y, newX, newY, c.step), c.answer);
    ASSERT_EQ(newX.size(), c.wantX.size());
    ASSERT_EQ(newY.size(), c.wantY.size());
    for (size_t k = 0; k < newX.size(); ++k) {
      EXPECT_DOUBLE_EQ(newX[k], c.wantX[k]);
      EXPECT_DOUBLE_EQ(newY[k], c.wantY[k]);
    }
  }
}

}  // namespace
