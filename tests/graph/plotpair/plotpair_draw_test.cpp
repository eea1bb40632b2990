// Drawing of the diagrams: layout, ranges, tick values, the cached picture and golden
// pictures of the screen form.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

#include "graph_test_support.h"
#include "orvex/plotpair.h"
#include "xy_plot.h"

namespace {

using namespace orvex::plotpair;

// Checks how an XYGraphPlot lays out and paints a diagram, by drawing it into an off-screen image
// and reading back what the draw recorded. A test sets up a plot, paints it through render and
// then asks for the texts by role, the limits of an axis or the plot rectangle. These belong to
// the last picture built, so they are read after painting. The golden tests at the end compare
// whole pictures with stored ones, one of them through the module's entry points.
std::vector<std::string> textsOf(const XYGraphPlot& plot, DrawnText::Role role) {
  std::vector<std::string> out;
  for (const DrawnText& t : plot.drawnTexts())
    if (t.role == role) out.push_back(t.text.toStdString());
  return out;
}

// The application object has to exist before a painter draws text, so it is requested first. The
// gray fill lets a test tell painted white from ground the plot left alone.
QImage render(XYGraphPlot& plot, int width, int height, bool printing = false) {
  graphtest::app();
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter p(&image);
  EXPECT_EQ(plot.draw(p, RECT{0, 0, width, height}, printing), 1);
  return image;
}

using Strings = std::vector<std::string>;

TEST(PlotpairDraw, EmptyTwoDegreeDiagramTicks) {
  XYGraphPlot plot;
  render(plot, 300, 300);
  // The limits leave a twentieth of the span free at each end: 0.00386 to 0.73342 spans 0.72956,
  // so 0.036478 is added on both sides, giving -0.032618 and 0.769898.
  EXPECT_NEAR(plot.scaleMin(Axis::Horizontal), -0.032618, 1e-9);
  EXPECT_NEAR(plot.scaleMax(Axis::Horizontal), 0.769898, 1e-9);
  EXPECT_NEAR(plot.scaleMin(Axis::Vertical), -0.036482, 1e-9);
  EXPECT_NEAR(plot.scaleMax(Axis::Vertical), 0.875242, 1e-9);
  // Ticks are the multiples of 0.2 within the limits. 0.8 lies beyond 0.769898 but below 0.875242,
  // so the vertical axis alone gets it.
  EXPECT_EQ(textsOf(plot, DrawnText::HTick), (Strings{"0.000", "0.200", "0.400", "0.600"}));
  EXPECT_EQ(textsOf(plot, DrawnText::VTick), (Strings{"0.000", "0.200", "0.400", "0.600", "0.800"}));
  RECT r = plot.plotRect();
  EXPECT_EQ(r.right - r.left, r.bottom - r.top);  // square
}

TEST(PlotpairDraw, TickStepAndTexts) {
  struct {
    double min, max, step;
  } const steps[] = {{-0.032618, 0.769898, 0.2}, {47.5, 52.5, 1.0}, {0, 10, 2.0}, {0, 1000, 200}, {0, 7e6, 1e6}};
  // The spans divided by 5 are about 0.16, 1, 2, 200 and 1.4e6. The first goes up to the round
  // step 0.2, the last down to 1e6.
  for (const auto& s : steps) EXPECT_DOUBLE_EQ(XYGraphPlot::calcTickStep(s.min, s.max, 5), s.step) << s.max;
  // Equal limits have no span to divide, which is answered with a step of 0.
  EXPECT_EQ(XYGraphPlot::calcTickStep(1, 1, 5), 0.0);
  EXPECT_EQ(XYGraphPlot::tickText(0.4, 0.2).toStdString(), "0.400");
  EXPECT_EQ(XYGraphPlot::tickText(600, 200).toStdString(), "600");
  EXPECT_EQ(XYGraphPlot::tickText(2e6, 1e6).toStdString(), "2.00e+06");
  EXPECT_EQ(XYGraphPlot::tickText(0.0002, 0.0001).toStdString(), "2.00e-04");
}

TEST(PlotpairDraw, LightnessRangesAndTicks) {
  XYGraphPlot plot;
  plot.setInitialDiagram(kStyleLuv);
  ASSERT_EQ(plot.addLightnessPair(50, 2, -1), 0);
  render(plot, 400, 300);
  // The pair (2, -1) must give limits of 2.2 on both axes, although its second coordinate is only
  // -1: the larger magnitude, 2, plus a tenth sets a range centred on zero.
  EXPECT_NEAR(plot.scaleMin(Axis::Horizontal), -2.2, 1e-12);
  EXPECT_NEAR(plot.scaleMax(Axis::Vertical), 2.2, 1e-12);
  // A single lightness has no span to take a margin from; the expected margin is 2.5 on each side,
  // a twentieth of 50.
  EXPECT_NEAR(plot.scaleMin(Axis::Lightness), 47.5, 1e-12);
  EXPECT_NEAR(plot.scaleMax(Axis::Lightness), 52.5, 1e-12);
  EXPECT_EQ(textsOf(plot, DrawnText::LTick), (Strings{"48.000", "49.000", "50.000", "51.000", "52.000"}));
  RECT p = plot.plotRect(), b = plot.boxRect();
  EXPECT_EQ(p.right - p.left, p.bottom - p.top);
  EXPECT_EQ(b.top, p.top);
  EXPECT_EQ(b.bottom, p.bottom);
  EXPECT_LT(b.right, p.left);
}

TEST(PlotpairDraw, EmptyLightnessDiagramHasNoScales) {
  XYGraphPlot plot;
  // Unlike the empty xy diagram, whose box supplies ranges, this style has nothing to scale until
  // a pair is added.
  plot.setInitialDiagram(kStyleLxy);
  render(plot, 400, 300);
  EXPECT_TRUE(textsOf(plot, DrawnText::HTick).empty());
  EXPECT_TRUE(textsOf(plot, DrawnText::VTick).empty());
  EXPECT_TRUE(textsOf(plot, DrawnText::LTick).empty());
}

TEST(PlotpairDraw, PointsOutsideTheBoxWidenTheRanges) {
  XYGraphPlot plot;
  plot.addPoint(0.8, 0.9);
  render(plot, 300, 300);
  EXPECT_GT(plot.scaleMax(Axis::Horizontal), 0.8);
  EXPECT_GT(plot.scaleMax(Axis::Vertical), 0.9);
  // 0.00386 is the left edge of the diagram's box, so the range grows to hold the point without
  // giving up the box.
  EXPECT_LT(plot.scaleMin(Axis::Horizontal), 0.00386);
}

TEST(PlotpairDraw, HiddenScalesFreeTheRowBelowThePlot) {
  XYGraphPlot plot;
  render(plot, 300, 400);  // taller than wide: the square is set by the width
  const int withScales = plot.plotRect().bottom;
  plot.setShowScales(false);
  plot.setTitle("T");
  plot.setLabel(kAxisY, "y");
  // The size stays 300 by 400, so without this mark the next render would reuse the cached picture
  // and its old texts.
  plot.mark();
  render(plot, 300, 400);
  EXPECT_TRUE(textsOf(plot, DrawnText::HTick).empty());
  EXPECT_EQ(textsOf(plot, DrawnText::Title), Strings{"T"});
  EXPECT_GT(plot.plotRect().bottom, withScales);  // the top moved down by three rows
}

TEST(PlotpairDraw, CachedPictureShowsUnmarkedChangesOnlyAfterAMark) {
  XYGraphPlot plot;
  render(plot, 300, 300);
  plot.setTitle("Sample");  // stored without marking
  render(plot, 300, 300);
  EXPECT_TRUE(textsOf(plot, DrawnText::Title).empty());
  render(plot, 301, 300);  // a new size draws anew
  EXPECT_EQ(textsOf(plot, DrawnText::Title), Strings{"Sample"});
}

TEST(PlotpairDraw, NonFinitePointsAreNotDrawn) {
  XYGraphPlot nan;
  nan.addPoint(std::nan(""), 0.3);
  render(nan, 300, 300);
  EXPECT_EQ(textsOf(nan, DrawnText::HTick).size(), 4u);  // the box still sets the ranges
  XYGraphPlot inf;
  inf.addPoint(HUGE_VAL, 0.3);
  render(inf, 300, 300);
  EXPECT_TRUE(textsOf(inf, DrawnText::HTick).empty());  // an endless range gets no ticks
}

TEST(PlotpairDraw, EntriesAddedAfterHidingAreShown) {
  XYGraphPlot plot;
  plot.addPoint(0.3, 0.3);
  // Hiding changes the entries present at the time; it is not a mode that later entries inherit.
  plot.setAllVisible(false);
  plot.addPoint(0.4, 0.4);
  std::vector<bool> visible;
  for (const Entry& e : plot.entries()) visible.push_back(e.visible);
  EXPECT_EQ(visible, (std::vector<bool>{false, true}));
}

TEST(PlotpairDraw, PrintingScalesFontAndMarkers) {
  int h = 0, w = 0;
  XYGraphPlot::printFontSize(RECT{0, 0, 2000, 1500}, &h, &w);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(w, 15);
  XYGraphPlot plot;
  plot.addPoint(0.3127, 0.3290);
  QImage page = render(plot, 600, 600, true);
  EXPECT_FALSE(plot.marked());
  // Printing draws in place: the white plot area covers the page's gray.
  const RECT r = plot.plotRect();
  EXPECT_EQ(page.pixel(r.left + 5, r.top + 5) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_GT(plot.plotRect().left, 11 * 6);  // the print font is wider than the screen font
  EXPECT_EQ(textsOf(plot, DrawnText::HTick).size(), 4u);
}

TEST(PlotpairDraw, TinyAreasPaint) {
  // Each size gets a fresh plot, so no cached picture can answer for it. Even the empty rectangle
  // must return 1.
  for (int size : {0, 1, 5, 12, 30}) {
    XYGraphPlot plot;
    plot.setInitialDiagram(kStyleLuv);
    plot.addLightnessPair(10, 0.1, 0.1);
    graphtest::app();
    QImage image(40, 40, QImage::Format_RGB32);
    QPainter p(&image);
    EXPECT_EQ(plot.draw(p, RECT{0, 0, size, size}, false), 1);
  }
}

// Golden pictures of the screen form.
TEST(PlotpairGolden, EmptyTwoDegreeXyDiagram) {
  graphtest::Parent parent(340, 340);
  graphtest::Module m("Plotpair.dll");
  RECT r{0, 0, 320, 320};
  HWND g = m.fn<PFN_GRPMOD_CreateGraph>("GRPMOD_CreateGraph")(parent.hwnd(), &r, 1, GRPMOD_XYSTYLE_XY);
  ASSERT_NE(g, 0u);
  // At 320 by 320 the comparison lets 307 of the 102400 pixels differ.
  graphtest::expectGolden(graphtest::screenPicture(g), ORVEX_GOLDEN_DIR, "xy_2deg_empty");
  m.fn<PFN_GRPMOD_DestroyGraph>("GRPMOD_DestroyGraph")(g);
}

TEST(PlotpairGolden, UvDiagramWithMarkedPoints) {
  XYGraphPlot plot;
  ASSERT_TRUE(plot.setDiagram(kStyleUv, kObserver10));
  plot.setTitle("u'v' 10 deg");
  plot.setLabel(kAxisU, "u'");
  plot.setLabel(kAxisV, "v'");
  plot.addPoint(0.1978, 0.4683);  // D65
  plot.addPoint(0.4507, 0.5229);
  // The returned id ties the red pen to this point; the other two keep the default.
  int red = plot.addPoint(0.30, 0.30);
  ASSERT_TRUE(plot.setEntryPen(red, GRPMOD_PS_SOLID, 2, RGB(255, 0, 0)));
  graphtest::expectGolden(render(plot, 320, 320), ORVEX_GOLDEN_DIR, "uv_10deg_points");
}

TEST(PlotpairGolden, LightnessDiagram) {
  XYGraphPlot plot;
  plot.setInitialDiagram(kStyleLxy);
  plot.setTitle("Lightness");
  plot.setLabel(kAxisL, "L*");
  plot.setLabel(kAxisLx, "a*");
  plot.setLabel(kAxisLy, "b*");
  plot.addLightnessPair(50, 2, -1);
  plot.addLightnessPair(62, -1.2, 0.8);
  plot.addLightnessPair(41, 0.5, 1.6);
  graphtest::expectGolden(render(plot, 400, 300), ORVEX_GOLDEN_DIR, "lightness");
}

}  // namespace
