// The line graph: ranges and results of SetData, colours, drawing of the axis kinds,
// legend and titles.
#include "line_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cfloat>
#include <cmath>
#include <vector>

#include "recorder.h"

namespace {

using orvex::dazu::CLineGraph;

// One data set with its settings and the ranges wanted. The cases are filled by position, so a new
// field in the middle would shift all the values after it. A fixed of 0 leaves both axes
// automatic, and fixMin and fixMax are then ignored.
struct RangeCase {
  const char* name;
  std::vector<double> x, y;
  BOOL logX, logY;
  int fixed;  // 1 x, 2 y
  double fixMin, fixMax;
  int result;
  double xMin, xMax, yMin, yMax;
};

TEST(LineGraphData, RangesAndResults) {
  const RangeCase cases[] = {
      {"x all 5", {5, 5}, {1, 2}, 0, 0, 0, 0, 0, 0, 4.75, 5.25, 0.95, 2.1},
      {"x all -5", {-5, -5}, {1, 2}, 0, 0, 0, 0, 0, 0, -5.25, -4.75, 0.95, 2.1},
      {"x all 0", {0, 0}, {1, 2}, 0, 0, 0, 0, 0, 0, -10, 10, 0.95, 2.1},
      {"y 2 to 8", {1, 2}, {2, 8}, 0, 0, 0, 0, 0, 0, 1, 2, 1.9, 8.4},
      {"y -8 to -2", {1, 2}, {-8, -2}, 0, 0, 0, 0, 0, 0, 1, 2, -8.4, -1.9},
      {"y all 0", {1, 2}, {0, 0}, 0, 0, 0, 0, 0, 0, 1, 2, -10, 10},
      {"log y all 3", {1, 2}, {3, 3}, 0, 1, 0, 0, 0, 0, 1, 2, 2.85, 3.15},
      {"log y 0 and 5", {1, 2}, {0, 5}, 0, 1, 0, 0, 0, 0, 1, 2, 4.75, 5.25},
      {"log x all 30", {30, 30}, {1, 2}, 1, 0, 0, 0, 0, 0, 10, 100, 0.95, 2.1},
      {"log x all 10", {10, 10}, {1, 2}, 1, 0, 0, 0, 0, 0, 10, 100, 0.95, 2.1},
      {"log x nothing above 0", {-1, 0}, {1, 2}, 1, 0, 0, 0, 0, 2, 1, 10, 0, 0},
      {"log y nothing above 0", {1, 2}, {-1, 0}, 0, 1, 0, 0, 0, 3, 1, 2, 1, 10},
      {"fixed x kept", {1, 2}, {1, 2}, 0, 0, 1, 0, 50, 0, 0, 50, 0.95, 2.1},
      {"fixed x equal", {1, 2}, {1, 2}, 0, 0, 1, 4, 4, 0, 3.8, 4.2, 0.95, 2.1},
      {"fixed x zero", {1, 2}, {1, 2}, 0, 0, 1, 0, 0, 0, -10, 10, 0.95, 2.1},
      {"fixed log x min 0", {-2, 0.5, 3}, {1, 2, 3}, 1, 0, 1, 0, 100, 0, 0.5, 100, 0.95, 3.15},
      {"fixed log y min 0", {1, 2}, {0.2, 4}, 0, 1, 2, 0, 10, 0, 1, 2, 0.2, 10},
      {"fixed y equal", {1, 2}, {1, 2}, 0, 0, 2, -2, -2, 0, 1, 2, -2.1, -1.9},
      {"NaN and huge", {1, NAN, 1e300}, {NAN, 1e300, 2}, 0, 0, 0, 0, 0, 0, 1, 1e300, 1.9, 1.05e300},
      {"only NaN", {NAN, NAN}, {NAN, NAN}, 0, 0, 0, 0, 0, 0, -10, 10, -10, 10},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLineGraph g;
    g.SetLogX(c.logX);
    g.SetLogY(c.logY);
    // A fixed range is kept as given unless it is unusable. Equal ends are spread like equal data,
    // and on a logarithmic axis a minimum of 0 gives way to the smallest positive value, such as
    // 0.5 from -2, 0.5 and 3.
    if (c.fixed == 1) g.SetFixedXRange(c.fixMin, c.fixMax);
    if (c.fixed == 2) g.SetFixedYRange(c.fixMin, c.fixMax);
    const double* series[] = {c.y.data()};
    const int n = static_cast<int>(c.x.size());
    EXPECT_EQ(g.SetData(c.x.data(), series, n, n, 1, 0, nullptr), c.result);
    EXPECT_DOUBLE_EQ(g.xMin, c.xMin);
    EXPECT_DOUBLE_EQ(g.xMax, c.xMax);
    // With result 2 the x axis has no value above 0, and the y columns of that case are only
    // fillers. Result 3 concerns y alone: x is already set, and y falls back to 1 to 10.
    if (c.result != 2) {
      EXPECT_DOUBLE_EQ(g.yMin, c.yMin);
      EXPECT_DOUBLE_EQ(g.yMax, c.yMax);
    }
  }
}

// Null data returns 1, yet the ranges held from before are still made usable. Equal ends spread by
// 5 percent, 1 to 3 stays, and a minimum of 0 is replaced even when the maximum is above it: 0 to
// 3 becomes -10 to 10, or 1 to 10 on logarithmic axes.
TEST(LineGraphData, MissingDataRepairsTheHeldRanges) {
  const struct {
    BOOL log;
    double min, max, wantMin, wantMax;
  } cases[] = {{0, 5, 5, 4.75, 5.25}, {0, 0, 0, -10, 10}, {1, 0, 7, 1, 10}, {0, 0, 3, -10, 10}, {0, 1, 3, 1, 3}};
  for (const auto& c : cases) {
    CLineGraph g;
    g.SetLogX(c.log);
    g.SetLogY(c.log);
    g.xMin = g.yMin = c.min;
    g.xMax = g.yMax = c.max;
    EXPECT_EQ(g.SetData(nullptr, nullptr, 0, 0, 0, 0, nullptr), 1);
    EXPECT_DOUBLE_EQ(g.xMin, c.wantMin);
    EXPECT_DOUBLE_EQ(g.xMax, c.wantMax);
    EXPECT_DOUBLE_EQ(g.yMin, c.wantMin);
    EXPECT_DOUBLE_EQ(g.yMax, c.wantMax);
  }
}

// The ranges are set x first, so a null first series stops the call halfway: x is new while y
// keeps its earlier values. The valid second series does not help.
TEST(LineGraphData, NullFirstSeriesWithAutomaticY) {
  CLineGraph g;
  const double x[] = {1, 3};
  const double b[] = {4, 5};
  const double* series[] = {nullptr, b};
  g.yMin = 7;
  g.yMax = 9;
  EXPECT_EQ(g.SetData(x, series, 2, 2, 2, 0, nullptr), -1);
  EXPECT_DOUBLE_EQ(g.xMin, 1);  // the x range is already set
  EXPECT_DOUBLE_EQ(g.xMax, 3);
  EXPECT_DOUBLE_EQ(g.yMin, 7);
}

// A new graph already has ranges that are not empty, and one mark, which exists but is hidden.
// SetTitle reports a null text with 0.
TEST(LineGraphData, ConstructedState) {
  CLineGraph g;
  EXPECT_EQ(g.GetKind(), 0);
  EXPECT_DOUBLE_EQ(g.xMin, 0.00386);
  EXPECT_DOUBLE_EQ(g.xMax, 0.73342);
  EXPECT_DOUBLE_EQ(g.yMin, 0.00496);
  EXPECT_DOUBLE_EQ(g.yMax, 0.8338);
  EXPECT_EQ(g.MarkCount(), 1);
  EXPECT_FALSE(g.MarkAt(0)->IsVisible());
  EXPECT_EQ(g.SetTitle(nullptr, 1), 0);
  EXPECT_EQ(g.SetTitle("T", 0), 1);
}

// The caller's colours apply to series 0 and 1 only. After that the table repeats every ten
// series, so 12 equals 2, while 10 and 11 show the table's own first two entries and not the
// caller's.
TEST(LineGraphColours, CallerTwoThenTheTable) {
  CLineGraph g;
  const COLORREF two[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  g.SetSeriesColors(two);
  const struct {
    int series;
    COLORREF colour;
  } cases[] = {{0, RGB(1, 2, 3)},    {1, RGB(4, 5, 6)},    {2, RGB(128, 128, 0)}, {12, RGB(128, 128, 0)},
               {10, RGB(0, 0, 255)}, {11, RGB(0, 255, 0)}, {3, RGB(255, 0, 255)}, {9, RGB(128, 0, 0)}};
  for (const auto& c : cases) EXPECT_EQ(g.SeriesColor(c.series), c.colour) << c.series;
}

// A graph of kind with two series of 50 points, drawn into a recorder.
struct Drawn {
  // The x values run from -3 to 46, so with logX the first four have no logarithm. The flag is set
  // before SetData, which computes the range from it. The series pointers refer to the arrays of
  // this same object.
  Drawn(int kind, bool printing = false, BOOL logX = 0) {
    for (int i = 0; i < 50; ++i) {
      x[i] = i - 3;
      a[i] = std::sin(i / 7.0) + 2;
      b[i] = i * 0.05;
    }
    g.SetLogX(logX);
    const COLORREF two[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
    g.SetData(x, series, 50, 50, 2, kind, two);
    QPainter p(&device);
    g.Draw(p, {0, 0, 1000, 600}, printing);
  }
  double x[50], a[50], b[50];
  const double* series[2] = {a, b};
  CLineGraph g;
  dazutest::Recorder device;
};

TEST(LineGraphDraw, LayoutOfAnAxisPanel) {
  Drawn d(0);
  EXPECT_EQ(d.g.PanelCharWidth(), 20);
  EXPECT_EQ(d.g.charWidth, 20);
  EXPECT_EQ(d.g.charHeight, 40);
  // The margins are counted in cells of 20 by 40: 9 widths on the left, 2 heights above, 3 widths
  // on the right (1000 - 60) and 3.5 heights below (600 - 140).
  EXPECT_EQ(d.g.plot.left, 180);
  EXPECT_EQ(d.g.plot.top, 80);
  EXPECT_EQ(d.g.plot.right, 940);
  EXPECT_EQ(d.g.plot.bottom, 460);
  EXPECT_EQ(d.device.rec().ellipses.size(), 100u);  // dots of kinds 0 to 6
  EXPECT_TRUE(d.device.rec().polylines.empty());
  Drawn printed(0, true);
  // Printing narrows the panel's own character width to 18, but the base keeps its cell of 20, so
  // the two must not be used for one another.
  EXPECT_EQ(printed.g.PanelCharWidth(), 18);
  EXPECT_EQ(printed.g.charWidth, 20);
  EXPECT_NEAR(printed.device.rec().ellipses[0].box.width(), 2 * 8, 1);  // radius 1000 / 118.8
}

// Kinds 2 and 9 join all points of a series in one polyline and do not draw segments one by one.
// The order of the polylines is that of the series, and so is the order of the colours.
TEST(LineGraphDraw, LinesAreOnePolylinePerSeries) {
  for (int kind : {2, 9}) {
    Drawn d(kind);
    const auto& polylines = d.device.rec().polylines;
    ASSERT_EQ(polylines.size(), 2u) << kind;
    EXPECT_EQ(polylines[0].points.size(), 50);
    EXPECT_EQ(polylines[0].colour, QColor(255, 0, 0));
    EXPECT_EQ(polylines[1].colour, QColor(0, 0, 255));
  }
  Drawn spectrum(9);
  EXPECT_EQ(spectrum.g.plot.left, 0);  // kind 9 plots over the whole rectangle
  EXPECT_EQ(spectrum.g.plot.bottom, 600);
}

// Points without a logarithm are moved to the pixel of 1 and not dropped, so the polyline keeps
// all its points and index 3 is still x = 0.
TEST(LineGraphDraw, LogXPointsAtOrBelowZeroAtOne) {
  Drawn d(2, false, 1);
  const auto& line = d.device.rec().polylines[0].points;
  const int at1 = d.g.XToPixel(1);
  EXPECT_EQ(line[0].x(), at1);  // x = -3
  EXPECT_EQ(line[3].x(), at1);  // x = 0
}

// The counts of x and y are separate: 3 and 6 here. Walking the longer one would read past the end
// of x.
TEST(LineGraphDraw, PointsWalkTheShorterCount) {
  CLineGraph g;
  const double x[] = {1, 2, 3};
  const double y[] = {1, 2, 3, 4, 5, 6};
  const double* series[] = {y};
  g.SetData(x, series, 3, 6, 1, 9, nullptr);
  dazutest::Recorder device;
  QPainter p(&device);
  g.Draw(p, {0, 0, 400, 300});
  ASSERT_EQ(device.rec().polylines.size(), 1u);
  EXPECT_EQ(device.rec().polylines[0].points.size(), 3);
}

// The same painter serves all five kinds, so a pen, font or clip left behind by one would show at
// once. The clip rectangle is reported in logical coordinates, so a leftover shift or scale would
// change it as well.
TEST(LineGraphDraw, PainterStateRestored) {
  orvex::test::qtApp();
  QImage image(400, 300, QImage::Format_RGB32);
  QPainter p(&image);
  const QPen pen(QColor(1, 2, 3), 5);
  QFont font;
  font.setPixelSize(33);
  p.setPen(pen);
  p.setFont(font);
  p.setClipRect(QRect(10, 10, 50, 50));
  for (int kind : {0, 2, 7, 8, 11}) {
    CLineGraph g;
    double x[] = {1, 2}, y[] = {1, 2};
    const double* series[] = {y};
    g.SetData(x, series, 2, 2, 1, kind, nullptr);
    g.Draw(p, {0, 0, 400, 300});
    EXPECT_EQ(p.pen(), pen) << kind;
    EXPECT_EQ(p.font().pixelSize(), 33);
    EXPECT_EQ(p.clipBoundingRect(), QRectF(10, 10, 50, 50));
  }
}

// Without SetData nothing repairs the range, so Draw meets xMin equal to xMax and has to return
// before its first rectangle or text.
TEST(LineGraphDraw, EmptyXRangeDrawsNothing) {
  CLineGraph g;
  g.xMin = g.xMax = 0;
  dazutest::Recorder device;
  QPainter p(&device);
  g.Draw(p, {0, 0, 400, 300});
  EXPECT_TRUE(device.rec().rects.empty());
  EXPECT_TRUE(device.rec().texts.empty());
}

// Runs 8 kinds, linear and logarithmic, with 6 range settings on 4 rectangles, 384 combinations in
// all. It checks no picture, only that every call returns.
TEST(LineGraphDraw, HostileValuesAndRectanglesEnd) {
  const double bad[] = {NAN, 1e300, -1e300, INFINITY, 0, DBL_MIN};
  const double* series[] = {bad, bad};
  const RECT rects[] = {{0, 0, 0, 0}, {100, 100, 50, 50}, {0, 0, 3, 2}, {0, 0, 1920, 1080}};
  const double fixedRanges[][2] = {{0, 0}, {10, 0}, {5, 5}, {-1e300, 1e300}, {NAN, 1}};
  for (int kind : {0, 2, 7, 8, 9, 10, 11, 42})
    for (BOOL log : {0, 1})
      for (int fixed = -1; fixed < 5; ++fixed)
        for (const RECT& r : rects) {
          CLineGraph g;
          g.SetLogX(log);
          g.SetLogY(log);
          if (fixed >= 0) {
            g.SetFixedXRange(fixedRanges[fixed][0], fixedRanges[fixed][1]);
            // The pair is given in reverse, so each setting that orders one axis turns the other
            // around: 10 to 0 on x comes with 0 to 10 on y.
            g.SetFixedYRange(fixedRanges[fixed][1], fixedRanges[fixed][0]);
            g.SetChromaRange(1, 1, fixedRanges[fixed][0], fixedRanges[fixed][1], fixedRanges[fixed][1],
                             fixedRanges[fixed][0]);
          }
          const double legend[] = {1, 2, 3};
          g.SetLegendValues(legend, 3);
          // Results from 2 up mean that a logarithmic axis found no value above 0, so that
          // combination is not drawn.
          if (g.SetData(bad, series, 6, 6, 2, kind, nullptr) >= 2) continue;
          QImage image(200, 150, QImage::Format_RGB32);
          QPainter p(&image);
          g.Draw(p, r);
        }
  SUCCEED();
}

// The legend shows at most 10 rows, so 12 values lose two, and a single value draws no legend at
// all. The unit index picks the bracketed text. The values are multiples of 1.5, so every drawn
// legend contains "0.00" and "1.50".
TEST(LineGraphLegend, RowsAndUnits) {
  const struct {
    int count;
    int unit;
    int rows;
    const char* unitText;
  } cases[] = {{12, 0, 10, "[mA/cm2]"}, {1, 0, 0, nullptr}, {3, 1, 3, "[V]"}, {2, 2, 2, "[s]"}, {4, 3, 4, "[degree]"}};
  for (const auto& c : cases) {
    std::vector<double> values;
    for (int i = 0; i < c.count; ++i) values.push_back(i * 1.5);
    CLineGraph g;
    double x[] = {1, 2};
    double y[] = {1, 2};
    const double* series[] = {y};
    g.SetLegendValues(values.data(), c.count);
    g.SetLegendUnit(c.unit);
    g.SetData(x, series, 2, 2, 1, 2, nullptr);
    dazutest::Recorder device;
    {
      QPainter p(&device);
      g.Draw(p, {0, 0, 1000, 800});
    }
    EXPECT_EQ(g.LegendRowsDrawn(), c.rows) << c.count;
    if (c.unitText) {
      const auto* unit = device.rec().find(c.unitText);
      ASSERT_NE(unit, nullptr) << c.unitText;
      EXPECT_NE(device.rec().find("0.00"), nullptr);
      EXPECT_NE(device.rec().find(c.count > 1 ? "1.50" : "0.00"), nullptr);
    }
  }
}

int japaneseAngle(int id) { return id == 2299 ? 2299 : id; }

// Without a hook, unit 3 reads "[degree]" for this English graph. With the hook installed, the
// text comes from the resource id it returns.
TEST(LineGraphLegend, AngleUnitThroughTheTextHook) {
  EXPECT_EQ(orvex::dazu::GraphResourceText(2299).toStdString(), "°");
  orvex::dazu::SetSelectColResourceHook(japaneseAngle);
  CLineGraph g;  // an English UI, but the hook decides
  double x[] = {1, 2}, y[] = {1, 2}, legend[] = {0, 45};
  const double* series[] = {y};
  g.SetLegendValues(legend, 2);
  g.SetLegendUnit(3);
  g.SetData(x, series, 2, 2, 1, 2, nullptr);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(p, {0, 0, 1000, 800});
  }
  // The hook is shared by the whole process. Left in place, it would change the "[degree]" that
  // the test of the legend units expects, depending on the order of the tests.
  orvex::dazu::SetSelectColResourceHook(nullptr);
  EXPECT_NE(device.rec().find("[°]"), nullptr);
}

// With the second argument 1, a title is split so that its "x" and "y" take the colours of the
// first two series. The pieces are recorded as separate texts, so a search for the whole title
// must find nothing.
TEST(LineGraphTitles, TwoColourTitleAndYTitle) {
  CLineGraph g;
  double x[] = {1, 2}, y[] = {1, 2};
  const double* series[] = {y, y};
  const COLORREF two[] = {RGB(255, 0, 0), RGB(0, 0, 255)};
  g.SetTitle("CIE x,y chart", 1);
  g.SetYTitle("Values x y");
  g.SetData(x, series, 2, 2, 2, 0, two);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(p, {0, 0, 1000, 600});
  }
  const auto& rec = device.rec();
  ASSERT_NE(rec.find("CIE"), nullptr);  // "CIE " less its last character
  const auto* xs = rec.find("x");
  const auto* ys = rec.find("y");
  ASSERT_NE(xs, nullptr);
  ASSERT_NE(ys, nullptr);
  EXPECT_EQ(xs->colour, QColor(255, 0, 0));
  EXPECT_EQ(ys->colour, QColor(0, 0, 255));
  EXPECT_EQ(rec.find("CIE x,y chart"), nullptr);  // the rest after "x" is not drawn
  ASSERT_NE(rec.find("Values"), nullptr);         // y title, turned
  EXPECT_EQ(rec.find("Values")->degrees, 90);
  CLineGraph whole;
  // The split needs an "x" in the text. Without one the title is drawn in one piece, although the
  // colour option is on.
  whole.SetTitle("Luminance", 1);  // no "x": drawn whole
  whole.SetData(x, series, 2, 2, 2, 0, two);
  dazutest::Recorder device2;
  {
    QPainter p(&device2);
    whole.Draw(p, {0, 0, 1000, 600});
  }
  EXPECT_NE(device2.rec().find("Luminance"), nullptr);
}

TEST(LineGraphTitles, YTitleWidthUsesTheLabelText) {
  // Ticks 0 to 25000 by 5000: the estimate measures "0.0" and "2.5e4", the labels' own texts.
  CLineGraph g;
  double x[] = {1, 2}, y[] = {0, 25000};
  const double* series[] = {y};
  // The range is fixed because an automatic one would add its margin and end at 26250, not at
  // 25000.
  g.SetFixedYRange(0, 25000);
  g.SetYTitle("Y");
  g.SetData(x, series, 2, 2, 1, 0, nullptr);
  dazutest::Recorder device;
  {
    QPainter p(&device);
    g.Draw(p, {0, 0, 1000, 600});
  }
  EXPECT_NE(device.rec().find("2.5e4"), nullptr);
  const auto* title = device.rec().find("Y");
  ASSERT_NE(title, nullptr);
  // x = plot left 180 - 1.5 ch (60) - 5 cw (100); the turned text's baseline lies an ascent
  // to the right.
  const QFontMetrics fm(title->font);
  // The 5 character widths are the length of "2.5e4", at 20 pixels each, so the title is expected
  // at 20. Measuring a longer text, such as "25000.0", would push it further left.
  EXPECT_NEAR(title->at.x() - fm.ascent(), 180 - 60 - 100, 1.5);
}

}  // namespace
