// The chromaticity diagram: layout, ranges, locus, quadrilateral, marks and ids, grid.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <cmath>

#include "graph/kit/locus.h"
#include "line_graph.h"
#include "recorder.h"

namespace {

using orvex::dazu::CGraphMark;
using orvex::dazu::ChromaGridLabel;
using orvex::dazu::CLineGraph;
using orvex::dazu::NiceStep;

// Draws the graph into a recording paint device, so tests can check the lines, texts and ellipses
// without comparing pixels.
struct Diagram {
  // Every test that uses this helper relies on kind 7 being the chromaticity diagram.
  Diagram() { g.SetKind(7); }
  dazutest::RecordEngine& draw(RECT r = {0, 0, 800, 600}, bool printing = false) {
    // Each call replaces the device, so a reference returned by an earlier draw() is no longer
    // valid after the next one.
    device = std::make_unique<dazutest::Recorder>();
    QPainter p(device.get());
    g.Draw(p, r, printing);
    return device->rec();
  }
  // Leaves out the axis titles and keeps the grid numbers in drawing order, the x axis first and
  // then the y axis.
  QStringList labels() const {
    QStringList out;
    for (const auto& t : device->rec().texts)
      if (t.text != "x" && t.text != "y") out << t.text;
    return out;
  }
  CLineGraph g;
  std::unique_ptr<dazutest::Recorder> device;
};

TEST(ChromaLayout, SquarePlotOf800By600) {
  Diagram d;
  d.draw();
  // Text height depends on the installed font, so it is measured here and not written as a
  // constant.
  const int h = QFontMetrics(orvex::dazu::plainFont(d.g.PanelCharHeight())).height();
  // Of the 600 pixels of height, 30 go to margins and four text heights to labels. The width
  // equals that height, which keeps the plot square, and the right edge stays 70 pixels from the
  // border.
  EXPECT_EQ(d.g.plot.bottom - d.g.plot.top, 570 - 4 * h);
  EXPECT_EQ(d.g.plot.right - d.g.plot.left, 570 - 4 * h);
  EXPECT_EQ(d.g.plot.right, 730);
  EXPECT_EQ(d.g.plot.top, 20 + 2 * h);
  // Printing: margins 300, 0, 300, 200.
  d.draw({0, 0, 2000, 1500}, true);
  // Measured again after the printing draw, because the panel's character height may have changed
  // with the larger area.
  const int hp = QFontMetrics(orvex::dazu::plainFont(d.g.PanelCharHeight())).height();
  EXPECT_EQ(d.g.plot.right, 1700);
  EXPECT_EQ(d.g.plot.bottom - d.g.plot.top, 1300 - 4 * hp);
}

// Checks the default ranges, the closed locus curve and the order in which the quadrilateral's
// corners are joined.
TEST(ChromaDraw, LocusAndQuadrilateral) {
  Diagram d;
  const double qx[] = {0.30, 0.34, 0.30, 0.34}, qy[] = {0.30, 0.30, 0.34, 0.34};
  d.g.SetRangeQuad(1, qx, qy);
  auto& rec = d.draw();
  EXPECT_DOUBLE_EQ(d.g.xMin, -0.032618);
  EXPECT_DOUBLE_EQ(d.g.yMax, 0.875242);
  ASSERT_EQ(rec.polylines.size(), 2u);
  const QPolygonF& locus = rec.polylines[0].points;
  ASSERT_EQ(locus.size(), 62);
  EXPECT_EQ(locus.front(), locus.back());
  EXPECT_EQ(rec.polylines[0].colour, QColor(0, 0, 0));
  const RECT& r = d.g.plot;
  const auto& p0 = orvex::graphkit::kLocusXy2[0];
  // 0.802516 is the width of the default x range, 0.769898 + 0.032618. Adding 0.5 before floor
  // rounds to the nearest pixel.
  EXPECT_EQ(locus[0].x(), r.left + std::floor((p0.h + 0.032618) * (r.right - r.left) / 0.802516 + 0.5));
  // Corners given 0, 1, 2, 3 run 0, 1, 3, 2: a square, not a bow tie.
  const QPolygonF& quad = rec.polylines[1].points;
  EXPECT_EQ(rec.polylines[1].colour, QColor(255, 0, 0));
  // Four corners plus the first one again, which closes the outline.
  ASSERT_EQ(quad.size(), 5);
  EXPECT_EQ(quad[1].y(), quad[0].y());
  EXPECT_EQ(quad[2].x(), quad[1].x());
  EXPECT_EQ(quad[3].y(), quad[2].y());
  // Pixel rows count downwards, so the corner with the larger chromaticity y has the smaller pixel
  // y.
  EXPECT_LT(quad[2].y(), quad[1].y());
  // With the flag at 0 the corner arrays are not needed and may be null.
  d.g.SetRangeQuad(0, nullptr, nullptr);
  EXPECT_EQ(d.draw().polylines.size(), 1u);
}

TEST(ChromaGrid, LabelsOfDefaultAndZoomedRanges) {
  Diagram d;
  d.draw();
  EXPECT_EQ(d.labels(), QStringList({"0.00", "0.20", "0.40", "0.60", "0.00", "0.20", "0.40", "0.60", "0.80"}));
  // The bounds come as x low, y low, x high, y high. Each axis spans 0.01, so the step is 0.002,
  // with six labels and three decimals.
  d.g.SetChromaRange(1, 1, 0.31, 0.33, 0.32, 0.34);
  d.draw();
  EXPECT_EQ(d.labels(), QStringList({"0.310", "0.312", "0.314", "0.316", "0.318", "0.320", "0.330", "0.332", "0.334",
                                     "0.336", "0.338", "0.340"}));
}

// The number of decimals follows the step as well as the value: 0.3125 needs four at a step of
// 0.0025, a step of 10 needs none, and very small or very large values switch to exponent form.
TEST(ChromaGrid, LabelTexts) {
  const struct {
    double value, step;
    const char* text;
  } cases[] = {{0.2, 0.2, "0.20"}, {0.312, 0.002, "0.312"}, {0.3125, 0.0025, "0.3125"}, {0.0002, 0.0002, "2.00e-04"},
               {50, 10, "50"},     {2e6, 1e6, "2.00e+06"},  {0.5, 0.5, "0.50"},         {0.025, 0.025, "0.025"}};
  for (const auto& c : cases) EXPECT_EQ(ChromaGridLabel(c.value, c.step).toStdString(), c.text);
}

TEST(ChromaGrid, LinesNearTheEdgesLeftOut) {
  // x 0 to 1: step 0.2, lines at 0.2 .. 0.8 only (0 and 1 lie on the frame), all six labels.
  Diagram d;
  d.g.SetChromaRange(1, 1, 0, 0, 1, 1);
  auto& rec = d.draw();
  int dotted = 0;
  // The comparison adds 1 for each dotted line; four inner lines in each direction make 8.
  for (const auto& l : rec.lines) dotted += l.style == Qt::DotLine;
  EXPECT_EQ(dotted, 8);
  EXPECT_EQ(d.labels().size(), 12);
}

// Equal, reversed, NaN, infinite and enormous bounds must all finish drawing. The label limit
// guards against a grid loop that runs away.
TEST(ChromaGrid, UnusableRangesGetNoGrid) {
  const double cases[][4] = {
      {0.3, 0.3, 0.3, 0.3}, {0.5, 0.5, 0.1, 0.1}, {NAN, 0, 1, 1}, {0, 0, INFINITY, 1}, {0, -1e300, 1, 1e300}};
  for (const auto& c : cases) {
    Diagram d;
    d.g.SetChromaRange(1, 1, c[0], c[1], c[2], c[3]);
    auto& rec = d.draw();
    EXPECT_LT(d.labels().size(), 30);
    // Written as a negated "greater than" so that NaN counts as unusable too; "less than or equal"
    // would be false for it.
    if (!(c[2] > c[0])) {
      EXPECT_TRUE(rec.polylines.empty());
    }
  }
}

// The span is divided by the wanted count and raised to a round step: 1.2 / 5 = 0.24 becomes 0.25,
// and 40 / 5 = 8 becomes 10.
TEST(ChromaNiceStep, Steps) {
  EXPECT_DOUBLE_EQ(NiceStep(0, 1, 5), 0.2);
  EXPECT_DOUBLE_EQ(NiceStep(0, 1.2, 5), 0.25);
  EXPECT_DOUBLE_EQ(NiceStep(0, 40, 5), 10);
  EXPECT_DOUBLE_EQ(NiceStep(0.31, 0.32, 5), 0.002);
  EXPECT_FALSE(NiceStep(1, 1, 5) > 0);  // an empty range has no step
}

TEST(ChromaMarks, UnsetValuesAndReset) {
  CGraphMark m;
  EXPECT_EQ(m.GetId(), -1);
  EXPECT_EQ(m.IsVisible(), 0);
  // This is DBL_MIN, the smallest positive normal double, used here as the mark of a coordinate
  // not yet set.
  EXPECT_EQ(m.x(), 2.2250738585072014e-308);
  EXPECT_EQ(m.pen().color(), QColor(0, 128, 0));
  dazutest::Recorder device;
  QPainter p(&device);
  orvex::dazu::Dc dc(p, false);
  m.SetVisible(1);
  m.Set(0.3, 0.3);
  // Visibility and a position are not enough: Draw returns 0 until both axes have a range.
  EXPECT_EQ(m.Draw(dc, {0, 0, 100, 100}), 0);  // ranges unset
  m.SetRange(0, 1, 0);
  m.SetRange(1, 1, 0);
  EXPECT_EQ(m.Draw(dc, {0, 0, 100, 100}), 1);
  m.Set(1.2, 0.3);
  EXPECT_EQ(m.Draw(dc, {0, 0, 100, 100}), 0);
  m.Set(NAN, 0.3);
  EXPECT_EQ(m.Draw(dc, {0, 0, 100, 100}), 0);
  m.Reset();
  EXPECT_EQ(m.IsVisible(), 0);
  EXPECT_EQ(m.GetId(), -1);
}

// The third argument of SetMark is a position and the return value is an id. The two agree only
// until a mark is replaced.
TEST(ChromaMarks, IdsAndPositions) {
  CLineGraph g;
  EXPECT_EQ(g.FirstFreeMarkId(), 0);
  EXPECT_EQ(g.SetHeadMark(0.3, 0.3), 0);
  EXPECT_TRUE(g.MarkAt(0)->IsVisible());
  EXPECT_EQ(g.SetMark(0.4, 0.4, 1), 1);  // appended
  EXPECT_EQ(g.MarkCount(), 2);
  EXPECT_EQ(g.SetMark(0.5, 0.5, 4), 4);  // two above the count: nothing
  EXPECT_EQ(g.MarkCount(), 2);
  // Ids 0 and 1 are in use, so the replacement gets 2. That releases id 0, which is why it is the
  // first free one afterwards.
  EXPECT_EQ(g.SetMark(0.1, 0.1, 0), 2);  // a new id for the mark at position 0
  EXPECT_EQ(g.MarkAt(0)->x(), 0.1);
  EXPECT_EQ(g.FirstFreeMarkId(), 0);
  const double x5[] = {0.1, 0.2, 0.3, 0.4, 0.5}, y5[] = {0.1, 0.2, 0.3, 0.4, 0.5};
  CLineGraph h;
  EXPECT_EQ(h.SetMarks(x5, y5, 0), 0);
  EXPECT_EQ(h.SetMarks(x5, y5, 5), 4);
  EXPECT_EQ(h.MarkCount(), 5);
  const double x3[] = {0.6, 0.6, 0.6};
  // Only the sign is checked, since replacing marks gives them new ids. The two marks past the
  // third keep their place.
  EXPECT_GE(h.SetMarks(x3, x3, 3), 0);
  EXPECT_EQ(h.MarkCount(), 5);
  EXPECT_EQ(h.MarkAt(3)->x(), 0.4);  // beyond the count: old position, still shown
  EXPECT_TRUE(h.MarkAt(4)->IsVisible());
}

// Four marks are stored throughout; the series count decides how many are drawn, and the range
// check then drops those outside.
TEST(ChromaMarks, DrawnUpToTheSeriesCountInSeriesColours) {
  Diagram d;
  const double xs[] = {0.3, 0.35, 0.4, 0.8}, ys[] = {0.3, 0.35, 0.4, 0.3};
  d.g.SetMarks(xs, ys, 4);
  const COLORREF two[] = {RGB(10, 20, 30), RGB(40, 50, 60)};
  d.g.SetSeriesColors(two);
  d.g.SetSeriesCount(2);
  auto& rec = d.draw();
  ASSERT_EQ(rec.ellipses.size(), 2u);
  EXPECT_EQ(rec.ellipses[0].pen, QColor(10, 20, 30));
  EXPECT_EQ(rec.ellipses[1].pen, QColor(40, 50, 60));
  EXPECT_EQ(rec.ellipses[0].box.width(), 8);
  d.g.SetSeriesCount(4);
  auto& all = d.draw();
  EXPECT_EQ(all.ellipses.size(), 3u);  // 0.8 lies beyond 0.769898
  // Only two series colours were given, so the third mark uses its own default.
  EXPECT_EQ(all.ellipses[2].pen, QColor(128, 128, 0));
  auto& printed = d.draw({0, 0, 2000, 1500}, true);
  // In print the mark grows with the plot: width / 45 is halved in integers and doubled again,
  // which keeps the box an even number of pixels.
  EXPECT_EQ(printed.ellipses[0].box.width(), 2 * ((d.g.plot.right - d.g.plot.left) / 45 / 2));
}

}  // namespace
