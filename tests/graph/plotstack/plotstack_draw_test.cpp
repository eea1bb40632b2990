// The waterfall's ticks, layout, ranges and slice order, on the plot itself.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "graph_test_support.h"
#include "stack_plot.h"

namespace {

using namespace orvex::plotstack;
using Strings = std::vector<std::string>;

Strings textsOf(const StackPlot& plot, DrawnText::Role role) {
  Strings out;
  for (const DrawnText& t : plot.drawnTexts())
    if (t.role == role) out.push_back(t.text.toStdString());
  return out;
}

bool shows(const StackPlot& plot, DrawnText::Role role) { return !textsOf(plot, role).empty(); }

QImage render(StackPlot& plot, int width, int height) {
  graphtest::app();
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QPainter p(&image);
  plot.draw(p, RECT{0, 0, width, height}, false);
  return image;
}

TEST(PlotstackTicks, CalcTicksTable) {
  struct {
    double a, b;
    double start, step;
    int count;
  } const rows[] = {
      {-10, 10, -5, 5, 8},       // first tick above the minimum, not at it
      {0, 1, 0, 0.2, 10},        //
      {0, 10, 0, 2, 10},         // quotient 5 beats 10 (2 against 4 from N = 6)
      {400, 1100, 400, 100, 7},  // a > 0: the first multiple not below a
      {405, 1100, 500, 100, 6},
      {-7, -3, -7, 1, 8},  // b < 0: a itself when it is a multiple; a tie takes the larger step
      {-7.3, -3, -7, 1, 8},
      {0, 2, 0, 0.5, 8},         // a tie takes the larger step
      {0, 0.25, 0, 0.05, 5},     // smaller candidates: 0.05 (quotient 5) beats 0.025 (10)
      {0, 0.004, 0, 0.0005, 4},  // a tie among smaller candidates takes the smaller step
      {2, 2, 2, 2, -1},          // empty range
      {-3, -5, -3, 5, -1},
      {1e9, 1e9 + 1, 1e9, 1e9 + 1, 10},  // the step vanishes against the values
  };
  for (const auto& r : rows) {
    const Ticks t = StackPlot::calcTicks(r.a, r.b);
    EXPECT_DOUBLE_EQ(t.start, r.start) << r.a << ".." << r.b;
    EXPECT_DOUBLE_EQ(t.step, r.step) << r.a << ".." << r.b;
    EXPECT_EQ(t.count, r.count) << r.a << ".." << r.b;
  }
  // Ranges that never end do not hold up the drawing.
  EXPECT_EQ(StackPlot::calcTicks(0, HUGE_VAL).count, -1);
}

TEST(PlotstackTicks, LabelTexts) {
  EXPECT_EQ(StackPlot::labelText(2.5).toStdString(), "2.5");
  EXPECT_EQ(StackPlot::labelText(3).toStdString(), "3");
  EXPECT_EQ(StackPlot::labelText(-5).toStdString(), "-5");
  EXPECT_EQ(StackPlot::labelText(0.0005).toStdString(), "0.0005");
  EXPECT_EQ(StackPlot::labelText(1000).toStdString(), "1000");
}

TEST(PlotstackDraw, SlicesKeepDepthOrderAndEqualDepthsTheirOrderOfAddition) {
  StackPlot plot;
  double x[1] = {0}, y[1] = {0};
  plot.addSlice(x, y, 1, 2.0);
  plot.addSlice(x, y, 1, 1.0);
  plot.addSlice(x, y, 1, 2.0);
  plot.addSlice(x, y, 1, 0.5);
  std::vector<int> ids;
  for (const Slice& s : plot.slices()) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(plot.depthMin(), 0.5);
  EXPECT_EQ(plot.depthMax(), 2.0);
}

TEST(PlotstackDraw, EmptyGraphHasNoTicks) {
  StackPlot plot;
  plot.setUnit(GRPMOD_AXIS_X, "nm");
  plot.setTitle("Empty");
  render(plot, 480, 360);
  EXPECT_FALSE(shows(plot, DrawnText::XLabel));
  EXPECT_FALSE(shows(plot, DrawnText::YLabel));
  EXPECT_FALSE(shows(plot, DrawnText::DepthLabel));
  EXPECT_EQ(textsOf(plot, DrawnText::XUnit), Strings{"nm"});
  EXPECT_EQ(textsOf(plot, DrawnText::GraphTitle), Strings{"Empty"});
}

TEST(PlotstackDraw, OneSliceAndAFlatCurve) {
  StackPlot plot;
  double x[3] = {0, 5, 10}, y[3] = {4, 4, 4};
  plot.addSlice(x, y, 3, 7.5);
  render(plot, 480, 360);
  EXPECT_EQ(textsOf(plot, DrawnText::DepthLabel), Strings{"7.5"});                  // one tick at the front corner
  EXPECT_EQ(textsOf(plot, DrawnText::YLabel), (Strings{"3", "3.5", "4", "4.5"}));   // 3 .. 5, not 5 itself
  EXPECT_EQ(textsOf(plot, DrawnText::XLabel), (Strings{"0", "2", "4", "6", "8"}));  // stops before 10
}

TEST(PlotstackDraw, DepthTicksReachTheMaximumAndEmptySlicesCountAsZero) {
  StackPlot plot;
  double x[2] = {5, 10}, y[2] = {2, 3};
  plot.addSlice(x, y, 2, 0);
  plot.addSlice(nullptr, nullptr, 0, 10);  // never drawn; widens depth and brings in 0
  render(plot, 480, 360);
  EXPECT_EQ(textsOf(plot, DrawnText::DepthLabel), (Strings{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(textsOf(plot, DrawnText::XLabel).front(), "0");
  EXPECT_EQ(textsOf(plot, DrawnText::YLabel).front(), "0");
}

TEST(PlotstackDraw, HiddenSlicesStayHiddenAndNewOnesShow) {
  StackPlot plot;
  double x[2] = {0, 1}, y[2] = {0, 1};
  plot.addSlice(x, y, 2, 0);
  plot.setShowSlices(false);
  plot.addSlice(x, y, 2, 1);
  std::vector<bool> shown;
  for (const Slice& s : plot.slices()) shown.push_back(s.shown);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST(PlotstackDraw, CodesOfLabelsAndUnits) {
  StackPlot plot;
  double x[2] = {0, 1}, y[2] = {0, 1};
  plot.addSlice(x, y, 2, 0);
  plot.setUnit(3, "nm");  // code 3 is the X unit too
  plot.setUnit(-1, "bad");
  plot.setUnit(4, "bad");
  plot.setLabel(3, "bad");
  plot.setLabel(GRPMOD_AXIS_Z, "Time");
  render(plot, 480, 360);
  EXPECT_EQ(textsOf(plot, DrawnText::XUnit), Strings{"nm"});
  EXPECT_FALSE(shows(plot, DrawnText::YUnit));
  EXPECT_FALSE(shows(plot, DrawnText::XTitle));
  EXPECT_EQ(textsOf(plot, DrawnText::DepthTitle), Strings{"Time"});
  plot.setShowLabels(false);
  plot.setShowScales(false);
  render(plot, 480, 360);
  EXPECT_TRUE(plot.drawnTexts().empty());
  plot.clear();  // empties texts, keeps the visibility
  plot.setTitle("T");
  render(plot, 480, 360);
  EXPECT_TRUE(plot.drawnTexts().empty());
}

// A window too narrow or too low for the margins drops the texts on that side.
TEST(PlotstackDraw, NarrowAndLowWindowsDropTexts) {
  using R = DrawnText::Role;
  const R sides[] = {R::YUnit, R::DepthUnit, R::YTitle, R::DepthTitle, R::YLabel, R::DepthLabel};
  const R above[] = {R::XUnit, R::GraphTitle, R::XTitle, R::XLabel};
  struct {
    int width, height;
    bool noSides, noAbove;
  } const rows[] = {{480, 360, false, false}, {120, 360, true, false}, {480, 60, false, true}, {120, 60, true, true}};
  double x[3] = {0, 1, 2}, y[3] = {0, 2, 1};
  for (const auto& r : rows) {
    StackPlot plot;
    plot.addSlice(x, y, 3, 0);
    plot.addSlice(x, y, 3, 1);
    plot.setTitle("Title");
    for (int code : {0, 1, 2}) {
      plot.setLabel(code, "Label");
      plot.setUnit(code, "Unit");
    }
    render(plot, r.width, r.height);
    EXPECT_EQ(plot.noRoomSides(), r.noSides) << r.width << "x" << r.height;
    EXPECT_EQ(plot.noRoomAbove(), r.noAbove) << r.width << "x" << r.height;
    for (R role : sides) EXPECT_EQ(shows(plot, role), !r.noSides) << r.width << "x" << r.height << " role " << role;
    for (R role : above) EXPECT_EQ(shows(plot, role), !r.noAbove) << r.width << "x" << r.height << " role " << role;
    if (r.noSides) {
      EXPECT_EQ(plot.frame().left, 3);
      EXPECT_EQ(plot.frame().right, r.width - 6);
    }
    if (r.noAbove) {
      EXPECT_EQ(plot.frame().top, 3);
    }
  }
}

TEST(PlotstackDraw, NearerSlicesHideTheOnesBehind) {
  StackPlot plot;
  double x[2] = {0, 1}, low[2] = {0, 0}, high[2] = {10, 10};
  plot.addSlice(x, low, 2, 1);   // behind, a flat line at the bottom of its slice
  plot.addSlice(x, high, 2, 0);  // in front, filled up to the top of the front face
  QImage image = render(plot, 480, 360);
  const RECT f = plot.front();
  // Inside the front face, below the front curve, every pixel is background.
  for (int px = f.left + 5; px < f.right - 5; px += 7)
    for (int py = f.top + 5; py < f.bottom - 5; py += 7) ASSERT_EQ(image.pixel(px, py) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(PlotstackDraw, PrintingDrawsInPlace) {
  StackPlot plot;
  double x[2] = {0, 1}, y[2] = {0, 1};
  plot.addSlice(x, y, 2, 0);
  graphtest::app();
  QImage page(1000, 800, QImage::Format_RGB32);
  page.fill(Qt::gray);
  QPainter p(&page);
  plot.draw(p, RECT{100, 100, 900, 700}, true);
  p.end();
  EXPECT_EQ(page.pixel(50, 50), QColor(Qt::gray).rgb());  // outside the rectangle: untouched
  EXPECT_EQ(page.pixel(120, 120) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(textsOf(plot, DrawnText::XLabel).size(), 5u);
}

// Pixels of exactly one colour.
int pixelsOf(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
  return n;
}

// The curves are drawn with the slice pen: its colour, its width and its style; the null pen
// draws no curve. Black stays for the frame, the ticks and the texts alone.
TEST(PlotstackDraw, CurvesUseTheSlicePen) {
  double x[64], y[2][64];
  for (int i = 0; i < 64; ++i) {
    x[i] = i;
    y[0][i] = std::sin(0.2 * i) * 10;
    y[1][i] = std::cos(0.15 * i) * 8;
  }
  auto picture = [&](bool setPen, int style, int width, COLORREF colour) {
    StackPlot plot;
    plot.addSlice(x, y[0], 64, 0);
    if (setPen) plot.setSlicePen(style, width, colour);
    plot.addSlice(x, y[1], 64, 1);  // a later slice takes the pen as it is then
    return render(plot, 480, 360);
  };
  const QRgb red = qRgb(255, 0, 0);
  const QImage plain = picture(false, 0, 0, 0);
  const int black = pixelsOf(plain, qRgb(0, 0, 0));
  const int thin = pixelsOf(picture(true, GRPMOD_PS_SOLID, 0, RGB(255, 0, 0)), red);
  ASSERT_GT(thin, 200);
  // The curves leave black: what stays black is the frame, the ticks and the texts.
  EXPECT_EQ(pixelsOf(picture(true, GRPMOD_PS_SOLID, 0, RGB(255, 0, 0)), qRgb(0, 0, 0)), black - thin);
  EXPECT_EQ(pixelsOf(picture(true, GRPMOD_PS_SOLID, 1, RGB(255, 0, 0)), red), thin);  // width 1 is one pixel too
  EXPECT_GT(pixelsOf(picture(true, GRPMOD_PS_SOLID, 3, RGB(255, 0, 0)), red), 2 * thin);
  const int dashed = pixelsOf(picture(true, GRPMOD_PS_DASH, 0, RGB(255, 0, 0)), red);
  const int dotted = pixelsOf(picture(true, GRPMOD_PS_DOT, 0, RGB(255, 0, 0)), red);
  EXPECT_GT(dashed, thin / 3);
  EXPECT_LT(dashed, thin * 9 / 10);
  EXPECT_GT(dotted, thin / 4);
  EXPECT_LT(dotted, thin * 3 / 4);
  EXPECT_EQ(pixelsOf(picture(true, GRPMOD_PS_DASH, 0, RGB(0, 0, 255)), qRgb(0, 0, 255)), dashed);  // the colour's order
  const QImage none = picture(true, GRPMOD_PS_NULL, 3, RGB(255, 0, 0));
  EXPECT_EQ(pixelsOf(none, red), 0);
  EXPECT_EQ(pixelsOf(none, qRgb(0, 0, 0)), black - thin);
  // The default pen is the black one-pixel line.
  EXPECT_TRUE(picture(true, GRPMOD_PS_SOLID, 0, RGB(0, 0, 0)) == plain);
}

// Curves drawn with only the points that change each pixel column give the same picture as
// with every point: dense and sparse curves, noise that turns within a column, NaN and
// infinite values, flat and vertical runs, a curve beyond the frame, and printing.
TEST(PlotstackDraw, ColumnReductionDrawsTheSamePixels) {
  struct Case {
    const char* name;
    int slices, points, width, height;
    std::function<double(int s, int i)> y;
    double xStep = 0.4;
  };
  uint32_t seed = 5;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0 - 0.5;
  };
  const Case cases[] = {
      {"dense peaks", 60, 2048, 800, 600, [](int s, int i) { return 1000 * std::exp(-std::pow((i - 500.0 - s) / 75, 2)) + 100; }},
      {"noise", 4, 1024, 320, 240, [&](int, int) { return noise() * 1000; }},
      {"sparse", 12, 40, 800, 600, [](int s, int i) { return std::sin(0.3 * i + s) * 50; }},
      {"gaps and infinities", 20, 1500, 500, 400,
       [&](int s, int i) { return i % 97 == 3 ? NAN : (i % 211 == 5 ? HUGE_VAL : noise() * 10 + s); }},
      {"flat and steps", 25, 3000, 700, 500, [](int s, int i) { return (i / 300) % 2 ? 5.0 : 5.0 + s % 3; }},
      {"one column", 10, 500, 400, 300, [&](int, int) { return noise(); }, 1e-9},
      {"tiny window", 40, 2048, 120, 90, [&](int s, int i) { return noise() + i * 0.01 + s; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x(static_cast<size_t>(c.points));
    for (int i = 0; i < c.points; ++i) x[i] = 200.0 + c.xStep * i;
    std::vector<std::vector<double>> y(static_cast<size_t>(c.slices), std::vector<double>(static_cast<size_t>(c.points)));
    for (int s = 0; s < c.slices; ++s)
      for (int i = 0; i < c.points; ++i) y[s][i] = c.y(s, i);
    StackPlot plot;
    for (int s = 0; s < c.slices; ++s) plot.addSlice(x.data(), y[s].data(), c.points, 0.1 * s);
    const QImage reduced = render(plot, c.width, c.height);
    plot.setColumnReduction(false);
    const QImage full = render(plot, c.width, c.height);
    ASSERT_TRUE(reduced == full);
    // Every slice pen: dashes, wide lines and the null pen, on the smaller cases (a wide pen
    // draws slowly).
    const struct {
      int style, width;
    } pens[] = {{GRPMOD_PS_SOLID, 1}, {GRPMOD_PS_DASH, 0}, {GRPMOD_PS_DOT, 2}, {GRPMOD_PS_SOLID, 3}, {GRPMOD_PS_NULL, 0}};
    for (const auto& pen : pens) {
      if (c.slices * c.points > 30000) break;
      SCOPED_TRACE(::testing::Message() << "pen " << pen.style << " width " << pen.width);
      plot.setSlicePen(pen.style, pen.width, RGB(0, 96, 192));
      plot.setColumnReduction(true);
      const QImage penReduced = render(plot, c.width, c.height);
      plot.setColumnReduction(false);
      ASSERT_TRUE(penReduced == render(plot, c.width, c.height));
    }
    plot.setSlicePen(GRPMOD_PS_SOLID, 0, RGB(0, 0, 0));
    for (bool reduce : {true, false}) {  // printing draws straight into the painter
      plot.setColumnReduction(reduce);
      QImage page(c.width + 20, c.height + 20, QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter p(&page);
      plot.draw(p, RECT{10, 10, c.width + 10, c.height + 10}, true);
      p.end();
      static QImage first;
      if (reduce) first = page;
      else ASSERT_TRUE(first == page);
    }
  }
}

}  // namespace
