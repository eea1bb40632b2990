// The delta-lambda axis on hand-computed cases (the grid and the re-binning are the
// framework's and tested with it).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "device/numeric/numeric.h"

namespace {

// Checks MakeDeltaLambdaAxis on inputs small enough to work out by hand: one test compares a
// filled axis value by value, the other walks a table of rejected calls. Output buffers start as
// NaN, so a skipped element fails the comparison and a stray write shows up as a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DeltaLambdaAxis, FillsTheWholeCapacityFromTheSnappedStart) {
  std::vector<double> x = {400.2, 500.0, 700.9};
  // 601 points just cover the range, since 400.5 + 0.5 * 600 = 700.5; with 610 the axis runs on
  // past the last x, to 705.0.
  for (int capacity : {601, 610}) {
    std::vector<double> out(capacity, kNaN);
    ASSERT_EQ(MakeDeltaLambdaAxis(out.data(), capacity, x.data(), 3, 0.5), 1);
    for (int k = 0; k < capacity; ++k) EXPECT_DOUBLE_EQ(out[k], 400.5 + 0.5 * k);
  }
}

TEST(DeltaLambdaAxis, BadInputGivesZeroAndWritesNothing) {
  std::vector<double> x = {400.2, 700.9}, out(601, kNaN);
  struct Case {
    const char* name;
    bool outNull, xNull;
    int capacity, n;
    double step;
  } cases[] = {
      {"capacity below the grid", false, false, 600, 2, 0.5}, {"negative capacity", false, false, -1, 2, 0.5},
      {"null output", true, false, 601, 2, 0.5},             {"null x", false, true, 601, 2, 0.5},
      {"no x", false, false, 601, 0, 0.5},                   {"zero step", false, false, 601, 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeDeltaLambdaAxis(c.outNull ? nullptr : out.data(), c.capacity, c.xNull ? nullptr : x.data(), c.n,
                                  c.step),
              0);
    for (double v : out) ASSERT_TRUE(std::isnan(v));
  }
}

}  // namespace
