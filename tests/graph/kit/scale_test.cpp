// Axis ends, tick steps, tick texts and the plot layout, computed without a window.
#include "graph/kit/scale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pl = orvex::graphkit;

namespace {

TEST(TickStep, WorkedExamples) {
  struct Case {
    double lo, hi;
    int type;
    double step;
  } cases[] = {
      {400, 1100, GRPMOD_SCALE_LINEAR, 200},  // raw 175, norm 0.175 -> 0.2
      {0, 10, GRPMOD_SCALE_LINEAR, 2.5},      // raw 2.5, norm 0.25
      {9.5, 20.5, GRPMOD_SCALE_LINEAR, 2.5},  // raw 2.75, norm 0.275 -> 0.25
      {0, 100, GRPMOD_SCALE_LINEAR, 25},
      {0, 4, GRPMOD_SCALE_LINEAR, 1},         // raw exactly a power of ten
      {0, 0.0034, GRPMOD_SCALE_LINEAR, 0.001},  // raw 0.00085, norm 0.85 -> 1.0
      {1, 1000, GRPMOD_SCALE_LOG10, -1},      // three decades: one tick per power
      {3, 500, GRPMOD_SCALE_LOG10, -0.5},     // two decades crossed
      {2, 50, GRPMOD_SCALE_LOG10, 10},        // one decade: linear rule (raw 12, norm 0.12 -> 0.1)
      {1, 64, GRPMOD_SCALE_LOG2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " type " << c.type);
    EXPECT_DOUBLE_EQ(pl::calcTickStep(c.lo, c.hi, 4, c.type), c.step);
  }
  // No finite step: the tick loop draws nothing instead of spinning.
  EXPECT_TRUE(std::isnan(pl::calcTickStep(5, 5, 4, GRPMOD_SCALE_LINEAR)));
  EXPECT_TRUE(std::isnan(pl::calcTickStep(0, NAN, 4, GRPMOD_SCALE_LINEAR)));
  EXPECT_TRUE(std::isnan(pl::calcTickStep(-INFINITY, INFINITY, 4, GRPMOD_SCALE_LINEAR)));
}

TEST(TickValues, FirstTickAndValues) {
  EXPECT_DOUBLE_EQ(pl::tickValue(GRPMOD_SCALE_LINEAR, 200, 2), 400);
  EXPECT_DOUBLE_EQ(pl::firstLogTick(GRPMOD_SCALE_LOG10, -1, 3), 1);    // 10
  EXPECT_DOUBLE_EQ(pl::firstLogTick(GRPMOD_SCALE_LOG10, -0.5, 3), 0.5);  // 5
  EXPECT_DOUBLE_EQ(pl::firstLogTick(GRPMOD_SCALE_LOG10, -0.5, 7), 1);    // 10
  EXPECT_DOUBLE_EQ(pl::firstLogTick(GRPMOD_SCALE_LOG10, -0.5, 100), 2);  // a whole power
  EXPECT_DOUBLE_EQ(pl::tickValue(GRPMOD_SCALE_LOG10, -0.5, 0.5), 5);
  EXPECT_DOUBLE_EQ(pl::tickValue(GRPMOD_SCALE_LOG10, -0.5, 2), 100);
  EXPECT_DOUBLE_EQ(pl::tickValue(GRPMOD_SCALE_LOG2, -1, 3), 8);
}

TEST(TickText, FormatFollowsTheStep) {
  struct Case {
    double step, value;
    const char* text;
  } cases[] = {
      {2.5, 12.5, "12.500"},   {25, 50, "50"},           {25, 75, "75"},
      {200, 1000, "1000"},     {0.001, 0.004, "0.004"},  {1e-4, 2e-4, "2.00e-04"},
      {1e6, 3e6, "3.00e+06"},  {-1, 100, "1.00e+02"},   {-0.5, 5, "5.00e+00"},
      {10, -20, "-20"},        {2.5, -2.5, "-2.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(pl::tickText(c.step, c.value), c.text) << c.step << " " << c.value;
}

TEST(AxisEnds, WorkedExamples) {
  struct Case {
    bool isX, automatic;
    int type;
    double lo, hi, endLo, endHi;
  } cases[] = {
      {false, true, GRPMOD_SCALE_LINEAR, 10, 20, 9.5, 20.5},  // 5 % margin on an automatic Y
      {true, true, GRPMOD_SCALE_LINEAR, 400, 1100, 400, 1100},  // none on X
      {true, true, GRPMOD_SCALE_LINEAR, 5, 5, 4.75, 5.25},      // equal X values
      {true, true, GRPMOD_SCALE_LINEAR, 0, 0, -0.05, 0.05},
      {true, true, GRPMOD_SCALE_LINEAR, -4, -4, -4.2, -3.8},
      {false, false, GRPMOD_SCALE_LINEAR, 1, 5, 1, 5},          // fixed Y: no margin
      {false, false, GRPMOD_SCALE_LINEAR, 2, 2, 1.9, 2.1},
      {false, true, GRPMOD_SCALE_LOG10, 0.5, 50, 1.0, std::pow(10.0, std::log10(50) * 1.05)},
      {false, true, GRPMOD_SCALE_LOG10, 1, 1000, 1.0, std::pow(10.0, 3.15)},
      {true, false, GRPMOD_SCALE_LOG10, -5, 100, 1.0, 100},    // no logarithm below 0
      {false, true, GRPMOD_SCALE_LOG10, 0.5, 0.8, 1.0, 1.05},  // all below 1.0: widened from 1.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << (c.isX ? " X" : " Y"));
    pl::AxisEnds e = pl::axisEnds(c.isX, c.automatic, c.type, c.lo, c.hi);
    EXPECT_NEAR(e.lo, c.endLo, 1e-9);
    EXPECT_NEAR(e.hi, c.endHi, 1e-9);
  }
}

TEST(PlotRect, LayoutRows) {
  RECT r{0, 0, 400, 300};
  const int h = 12, w = 6;
  struct Case {
    pl::LayoutTexts t;
    RECT expected;
  } cases[] = {
      {{}, {74, 6, 392, 276}},  // tick rows only: room above for the upper half of the top tick label
      {{true, false, false, false, false}, {74, 12, 392, 276}},  // labels shown: one row
      {{true, true, true, false, true}, {74, 36, 392, 264}},     // title, Y label, X label
      {{false, true, true, true, true}, {74, 12, 392, 276}},     // hidden labels: the Y unit keeps its row
  };
  for (const Case& c : cases) {
    RECT p = pl::calcPlotRect(r, c.t, h, w);
    EXPECT_EQ(p.left, c.expected.left);
    EXPECT_EQ(p.top, c.expected.top);
    EXPECT_EQ(p.right, c.expected.right);
    EXPECT_EQ(p.bottom, c.expected.bottom);
  }
  // A graph 60 pixels high still has a drawable plot; a tiny one is inverted.
  EXPECT_FALSE(pl::isInverted(pl::calcPlotRect(RECT{0, 0, 400, 60}, {}, h, w)));
  EXPECT_TRUE(pl::isInverted(pl::calcPlotRect(RECT{0, 0, 400, 40}, {true, true, true, true, true}, h, w)));
}

TEST(PixelConversion, ClampedBeforeIntegers) {
  EXPECT_EQ(pl::toPixel(12.5), 13);
  EXPECT_EQ(pl::toPixel(-12.5), -12);
  EXPECT_EQ(pl::toPixel(1e300), static_cast<int>(pl::kPixelLimit));
  EXPECT_EQ(pl::toPixel(-INFINITY), static_cast<int>(-pl::kPixelLimit));
  EXPECT_EQ(pl::toPixel(NAN), static_cast<int>(-pl::kPixelLimit));
}

}  // namespace
