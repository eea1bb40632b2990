// The graph base: tick sequences, label decimals and texts, mapping, the axis drawers.
#include "grp.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "recorder.h"

namespace {

using orvex::dazu::CGrp;
using orvex::dazu::Dc;

// A title set from null reads back as an empty string, not as a null pointer. The -1 in the end
// decimals differs from every real count of decimals, 0 included.
TEST(GrpState, ConstructedValues) {
  CGrp g;
  EXPECT_EQ(g.xDecimals, 0);
  EXPECT_EQ(g.xEndDecimals, -1);
  EXPECT_EQ(g.yEndDecimals, -1);
  EXPECT_EQ(g.attribute, 0x8000);
  EXPECT_EQ(g.rangeLabels, 0);
  EXPECT_EQ(g.SetAttribute(7), 1);
  EXPECT_EQ(g.attribute, 7);
  g.SetXTitle(nullptr);
  EXPECT_STREQ(g.GetXTitle(), "");
  g.SetYTitle("Intensity");
  EXPECT_STREQ(g.GetYTitle(), "Intensity");
}

// One range with the ticks wanted from it. A negative step belongs to a logarithmic axis: -1
// stands for one tick per decade, -0.5 for ticks at 1 and 5 of each decade. A first above last, as
// in 1 and 0, means no ticks.
struct ScaleCase {
  double min, max;
  BOOL log;
  double first, last, step;
  int decimals;
};

// A linear step leaves the last tick on or below the maximum: 0 to 7 takes step 2 and ends at 6.
// The step has a floor of 1e-10, so a range of 1e-11 at 5 ends its ticks above its own maximum. A
// short logarithmic range such as 2 to 30 falls back to a positive, linear step.
TEST(GrpScale, TickSequencesAndDecimals) {
  const ScaleCase cases[] = {
      {0, 100, 0, 0, 100, 25, 0},
      {0, 1, 0, 0, 1, 0.25, 2},
      {0, 7, 0, 0, 6, 2, 0},
      {5, 5 + 1e-11, 0, 5, 5 + 1e-10, 1e-10, 3},
      {1, 1000, 1, 1, 1000, -1, 0},
      {1, 500, 1, 5, 100, -0.5, 0},
      {2, 30, 1, 5, 30, 5, 0},
      {0, 10, 1, 1, 0, -1, 0},  // no logarithm: no ticks
      {-5, 10, 1, 1, 0, -1, 0},
      {-DBL_MAX, DBL_MAX, 0, 0, 0, 0, 0},             // a range beyond the doubles
      {1e10, 1e10 + 1e-11, 0, 1e10, 1e10, 1e-10, 0},  // a step too small to move the tick
      {0.31, 0.32, 0, 0.31, 0.32, 0.0025, 3},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.log ? " log" : ""));
    // The -7 is a value no case expects, so an output that CalcScale leaves unwritten fails the
    // check, also for the ranges without ticks.
    double f = -7, l = -7, s = -7;
    CGrp::CalcScale(c.min, c.max, &f, &l, &s, c.log);
    EXPECT_DOUBLE_EQ(f, c.first);
    EXPECT_DOUBLE_EQ(l, c.last);
    EXPECT_DOUBLE_EQ(s, c.step);
    EXPECT_EQ(CGrp::CalcDecimals(f, l, s, c.log), c.decimals);
  }
}

// The decimals are both returned and kept in the graph for the axis drawer. CalcYScale takes no
// log argument but reads yLog, so the flag has to be set before the call; the step of -0.5 shows
// that it was used.
TEST(GrpScale, AxisScaleStoresDecimals) {
  CGrp g;
  EXPECT_EQ(g.CalcXScale(0, 1, &g.xFirst, &g.xLast, &g.xStep), 2);
  EXPECT_EQ(g.xDecimals, 2);
  g.yLog = 1;
  EXPECT_EQ(g.CalcYScale(1, 500, &g.yFirst, &g.yLast, &g.yStep), 0);
  EXPECT_DOUBLE_EQ(g.yStep, -0.5);
}

// Plain texts are cut to five characters, not rounded: -0.125 with 3 decimals becomes "-0.12", and
// 1234.5 becomes "1234." with its point left at the end. Texts with an exponent may be longer, as
// "0.75e-1" is.
TEST(GrpText, ValueTexts) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {12345, 0, "1e4"},     {0.05, 0, "0.5e-1"},   {0.01, 0, "1e-2"},     {-0.125, 3, "-0.12"},
      {1234.5, 1, "1234."},  {25000, 0, "2.5e4"},   {75000, 0, "7.5e4"},   {12500, 0, "1.25e4"},
      {0.025, 3, "0.25e-1"}, {0.075, 3, "0.75e-1"}, {-25000, 0, "-2.5e4"}, {1e300, 0, "1e300"},
      {0, 1, "0.0"},         {0.5, 2, "0.50"},      {100, 0, "100"},       {NAN, 2, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(CGrp::ValueText(c.v, c.decimals).toStdString(), c.text) << c.v;
}

// With x from 0 to 100 over 400 pixels, 25 lands on 100 + 0.25 * 400 = 200. Values outside the
// range are not clamped, so -50 gives -100. Pixel y grows downward, which puts the maximum on the
// top edge, 50.
TEST(GrpMapping, PixelsOfValues) {
  CGrp g;
  g.plot = {100, 50, 500, 450};
  g.xMin = g.xMax = 3;
  EXPECT_EQ(g.XToPixel(1e9), 0);  // zero range
  g.xMin = 0;
  g.xMax = 100;
  g.yMin = -1;
  g.yMax = 1;
  EXPECT_EQ(g.XToPixel(25), 200);
  EXPECT_EQ(g.XToPixel(-50), -100);
  EXPECT_EQ(g.YToPixel(0), 250);
  EXPECT_EQ(g.YToPixel(1), 50);
  EXPECT_DOUBLE_EQ(g.PixelToX(300), 50);
  // C++ leaves the conversion of NaN to an integer undefined, so the mapping must yield a fixed
  // value that the drawers can recognise.
  EXPECT_EQ(g.XToPixel(NAN), INT32_MIN);
  g.xLog = 1;
  g.xMin = 1;
  g.xMax = 1000;
  // Ten is one of three decades: 100 + 400 / 3 = 233. Going back, PixelToX(233) would give about
  // 333 and not 10, so the two methods are inverse only on a linear axis.
  EXPECT_EQ(g.XToPixel(10), 233);
  EXPECT_EQ(g.XToPixel(0), 100);             // log of 0 or less counts as 0
  EXPECT_DOUBLE_EQ(g.PixelToX(300), 500.5);  // linear also on a logarithmic axis
}

// A base with a plot, a cell and ticks computed, drawn on a recorder.
struct AxisBench {
  // Range and log flag are set first, then the ticks are computed, and only then is the axis
  // drawn, because the drawer walks from xFirst to xLast by xStep. The painter is local to the
  // constructor, so painting has ended before a test reads the recorder.
  explicit AxisBench(double min, double max, BOOL log = 0, BOOL rangeLabels = 0) {
    g.plot = {100, 50, 700, 450};
    g.charWidth = 8;
    g.charHeight = 16;
    g.xMin = min;
    g.xMax = max;
    g.xLog = log;
    g.rangeLabels = rangeLabels;
    g.CalcXScale(min, max, &g.xFirst, &g.xLast, &g.xStep);
    QPainter p(&device);
    Dc dc(p, false);
    g.DrawXAxis(dc);
  }
  QStringList labels() const { return device.rec().textList(); }
  CGrp g;
  dazutest::Recorder device;
};

// A tick at 0 brings at least one decimal to the plain labels, hence "25.0" for a step of 25.
// Labels in exponent form are unaffected, and 10000 to 20000 has no zero tick at all.
TEST(GrpAxis, XTickLabels) {
  const struct {
    double min, max;
    BOOL log;
    QStringList labels;
  } cases[] = {
      {0, 100, 0, {"0.0", "25.0", "50.0", "75.0", "100.0"}},
      {0, 100000, 0, {"0.0", "2.5e4", "5e4", "7.5e4", "1e5"}},
      {0, 0.1, 0, {"0.000", "0.25e-1", "0.5e-1", "0.75e-1", "0.100"}},
      {10000, 20000, 0, {"1e4", "1.25e4", "1.5e4", "1.75e4", "2e4"}},
      {1, 1000, 1, {"1", "10", "100", "1000"}},
      {1, 500, 1, {"5", "10", "50", "100"}},
      {0, 10, 1, {}},
  };
  for (const auto& c : cases) {
    AxisBench b(c.min, c.max, c.log);
    EXPECT_EQ(b.labels(), c.labels) << c.min << ".." << c.max;
  }
}

// Drawing changes the graph: the tick at 0 lifts xDecimals from 0 to 1, and the value stays until
// CalcXScale runs again.
TEST(GrpAxis, ZeroTickRaisesDecimalsUntilTheNextScale) {
  AxisBench b(0, 100);
  EXPECT_EQ(b.g.xDecimals, 1);
  b.g.CalcXScale(0, 100, &b.g.xFirst, &b.g.xLast, &b.g.xStep);
  EXPECT_EQ(b.g.xDecimals, 0);
}

TEST(GrpAxis, GridLinesSkipTheRangeEnds) {
  AxisBench b(0, 100);
  const auto& lines = b.device.rec().lines;
  ASSERT_EQ(lines.size(), 3u);  // 25, 50, 75; 0 and 100 are the frame
  // The plot is 600 pixels wide, so 25 lies at 100 + 0.25 * 600 = 250, and the line spans the full
  // plot height.
  EXPECT_EQ(lines[0].line, QLineF(250, 50, 250, 450));
  EXPECT_EQ(lines[0].style, Qt::DotLine);
}

TEST(GrpAxis, RangeLabelsHideCollidingTicks) {
  // 0 to 101: range ends "0.0" and "101.0"; the labels of ticks 0 and 100 would overlap them.
  AxisBench b(0, 101, 0, 1);
  // The range ends are drawn before the ticks, so they lead the list. Tick 100 maps to 694, only 6
  // pixels from the range end at 700, and loses its label.
  EXPECT_EQ(b.labels(), QStringList({"0.0", "101.0", "25.0", "50.0", "75.0"}));
  EXPECT_EQ(b.device.rec().lines.size(), 4u);  // 100 keeps its grid line
  AxisBench off(0, 101, 0, 0);
  EXPECT_EQ(off.labels(), QStringList({"0.0", "25.0", "50.0", "75.0", "100.0"}));
}

TEST(GrpAxis, PixelMinusOneIsNotDrawable) {
  // A plot ending at x = -1: the maximum maps to -1, so neither its range label nor its
  // tick is drawn.
  CGrp g;
  // The width is 400, so 100 maps to -401 + 400 = -1. Other negative pixels are drawn: 75 maps to
  // -101 and keeps its label.
  g.plot = {-401, 50, -1, 450};
  g.charWidth = 8;
  g.charHeight = 16;
  g.xMin = 0;
  g.xMax = 100;
  g.rangeLabels = 1;
  g.CalcXScale(0, 100, &g.xFirst, &g.xLast, &g.xStep);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    Dc dc(p, false);
    g.DrawXAxis(dc);
  }
  EXPECT_EQ(device.rec().textList(), QStringList({"0.0", "25.0", "50.0", "75.0"}));
}

TEST(GrpAxis, YLabelsRightAlignedWithRangeLabels) {
  CGrp g;
  g.plot = {100, 50, 700, 450};
  g.charWidth = 8;
  g.charHeight = 16;
  g.yMin = 0;
  g.yMax = 1;
  g.rangeLabels = 1;
  g.CalcYScale(0, 1, &g.yFirst, &g.yLast, &g.yStep);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    Dc dc(p, false);
    g.DrawYAxis(dc);
  }
  const auto& rec = device.rec();
  EXPECT_EQ(rec.textList(), QStringList({"0.00", "1.00", "0.25", "0.50", "0.75"}));
  // "0.25" sits in (left - 4 cw, py - ch / 2): py of 0.25 is 350.
  EXPECT_NEAR(rec.find("0.25")->at.x(), 100 - 4 * 8, 0.5);
  EXPECT_EQ(rec.lines.size(), 3u);
}

// At 1e10 a step of 1e-10 no longer changes a double, so a walk that relies only on reaching the
// last tick would never end. The limit of 700 leaves room for 1e-300 to 1e300, which has 601
// powers of ten.
TEST(GrpAxis, EveryWalkEnds) {
  const struct {
    double min, max;
    BOOL log;
  } cases[] = {{0, 1e-300, 0},         {1e10, 1e10 + 1e-11, 0}, {-1e300, 1e300, 0}, {NAN, 1, 0}, {0, 0, 1},
               {-DBL_MAX, DBL_MAX, 0}, {1e-300, 1e300, 1},      {5, 5, 0},          {100, 1, 0}, {INFINITY, 1, 1}};
  for (const auto& c : cases) {
    AxisBench b(c.min, c.max, c.log, 1);
    EXPECT_LT(b.labels().size(), 700) << c.min << ".." << c.max;
  }
}

TEST(GrpTitle, XTitleAndCaption) {
  CGrp g;
  g.plot = {100, 50, 700, 450};
  g.charWidth = 8;
  g.charHeight = 16;
  g.SetXTitle("Current");
  dazutest::Recorder device;
  {
    QPainter p(&device);
    Dc dc(p, false);
    g.DrawXTitle(dc, "mA");
  }
  const auto& rec = device.rec();
  ASSERT_EQ(rec.texts.size(), 2u);
  // The recorder holds baselines while the layout counts from the top of the text. The ascent is
  // taken from the caption, whose top is one cell below the plot, and then removed from the
  // title's position.
  const int ascentCaption = static_cast<int>(rec.texts[0].at.y()) - (450 + 16);
  EXPECT_NEAR(rec.texts[0].at.x(), 700 - 2 * 8, 0.5);
  // The title is centred by cells: the middle of the plot, 400, less half of 7 characters of 8
  // pixels gives 372.
  EXPECT_NEAR(rec.texts[1].at.x(), 100 + 300 - 7 * 8 / 2, 0.5);
  EXPECT_NEAR(rec.texts[1].at.y() - ascentCaption, 450 + 24, 0.5);
}

// The length counts bytes of the code page and not QChars: three kanji are 3 QChars but 6 bytes,
// while half-width katakana take one byte each.
TEST(GrpText, LengthsInJapaneseCodePageBytes) {
  EXPECT_EQ(orvex::dazu::sjisLength("abc"), 3);
  EXPECT_EQ(orvex::dazu::sjisLength(QString::fromUtf8("測定日")), 6);
  EXPECT_EQ(orvex::dazu::sjisLength(QString::fromUtf8("ｱｲ1")), 3);  // half-width katakana
  EXPECT_EQ(orvex::dazu::sjisLength(QString::fromUtf8("±°")), 4);
}

TEST(GrpFont, GraphFontHasTheCell) {
  // Qt needs its application object before fonts are used.
  orvex::test::qtApp();
  QFont f;
  EXPECT_EQ(CGrp::CreateGraphFont(&f, 8, 16), 1);
  EXPECT_EQ(f.pixelSize(), 16);
  EXPECT_TRUE(f.fixedPitch());
  EXPECT_EQ(CGrp::CreateGraphFont(nullptr, 8, 16), 0);
}

}  // namespace
