// Pictures: golden images of typical plots, printing into an image and into a PDF.
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "graph_fixture.h"
#include "plot.h"

namespace {

using orvex::test::GraphTest;

// Pixels may differ by this much per channel (font rasterisation) and this share of pixels
// may differ more.
constexpr int kChannelTolerance = 48;
constexpr double kPixelShare = 0.004;

void expectMatchesGolden(const QImage& image, const char* name) {
  QString path = QString(GOLDEN_DIR) + name + ".png";
  if (std::getenv("ORVEX_UPDATE_GOLDEN")) image.save(path);
  QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(golden.size(), image.size());
  int off = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb a = image.pixel(x, y), b = golden.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > kChannelTolerance || std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance ||
          std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance)
        ++off;
    }
  EXPECT_LE(off, static_cast<int>(kPixelShare * image.width() * image.height())) << name;
  if (off) image.save(QString("/tmp/") + name + "-actual.png");
}

class Pictures : public GraphTest {
 protected:
  void fill() {
    for (int i = 0; i < 301; ++i) {
      x[i] = 400 + i * 2;
      double t = (x[i] - 650) / 40;
      a[i] = 1000 * std::exp(-t * t) + 100;
      b[i] = 600 * std::exp(-(x[i] - 500) * (x[i] - 500) / 800.0) + 50 + i;
      c[i] = 20 + 0.5 * i;
    }
  }
  double x[301], a[301], b[301], c[301];
};

TEST_F(Pictures, OneSeriesWithLabels) {
  fill();
  HWND g = makeGraph();
  GRPMOD_AddGraph(g, x, a, 301);
  GRPMOD_SetTitle(g, "Spectrum");
  GRPMOD_SetLabel(g, 0, "Wavelength");
  GRPMOD_SetUnit(g, 0, "nm");
  GRPMOD_SetLabel(g, 1, "Intensity");
  GRPMOD_SetUnit(g, 1, "counts");
  GRPMOD_SetShowLabels(g, 1);
  expectMatchesGolden(render(g), "one_series");
}

TEST_F(Pictures, SeveralSeriesWithStyles) {
  fill();
  HWND g = makeGraph();
  GRPMOD_AddGraph(g, x, a, 301);
  int s1 = GRPMOD_AddGraph(g, x, b, 301);
  int s2 = GRPMOD_AddGraph(g, x, c, 301);
  GRPMOD_SetGraphStyle(g, s1, GRPMOD_PS_SOLID, 2, RGB(0, 0, 200));
  GRPMOD_SetGraphStyle(g, s2, GRPMOD_PS_DASH, 1, RGB(0, 140, 0));
  expectMatchesGolden(render(g), "several_series");
}

TEST_F(Pictures, TheTopTickLabelIsDrawnWhole) {
  fill();
  HWND g = makeGraph();
  GRPMOD_AddGraph(g, x, c, 301);
  GRPMOD_SetFixedScale(g, 1, 0, 600);  // a tick label ("600") at the plot's top
  GRPMOD_SetAutoScale(g, 1, 0);
  QImage image = render(g);
  // The left margin, where the Y labels stand: its first row holds no ink (the label is not
  // cut at the window's top), and some row below does.
  auto inkRow = [&](int y) {
    for (int px = 0; px < 60; ++px)
      if (qGray(image.pixel(px, y)) < 128) return true;
    return false;
  };
  int first = 0;
  while (first < 30 && !inkRow(first)) ++first;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 30);
  if (std::getenv("ORVEX_SHOT_DIR")) image.save(QString(std::getenv("ORVEX_SHOT_DIR")) + "/top_label.png");
}

TEST_F(Pictures, LogScaleAndReversedX) {
  fill();
  HWND g = makeGraph();
  GRPMOD_AddGraph(g, x, a, 301);
  GRPMOD_SetScaleType(g, 1, GRPMOD_SCALE_LOG10);
  GRPMOD_ReverseScale(g, 0, 1);
  expectMatchesGolden(render(g), "log_reversed");
}

TEST_F(Pictures, CursorsAndMarks) {
  fill();
  HWND g = makeGraph();
  int s = GRPMOD_AddGraph(g, x, a, 301);
  GRPMOD_SetFixedScale(g, 1, 0, 1400);  // room for the peak's label
  GRPMOD_SetAutoScale(g, 1, 0);
  paint(g);
  GRPMOD_AddCursor(g, s, GRPMOD_AXIS_X, 600);
  int c2 = GRPMOD_AddCursor(g, -1, GRPMOD_AXIS_Y, 640);
  GRPMOD_SetCursorStyle(g, c2, GRPMOD_PS_SOLID, 1, RGB(0, 0, 0));
  int peak = GRPMOD_AddMark(g, GRPMOD_MARK_ABOVE, 650, 1100);
  GRPMOD_SetMarkLabel(g, peak, "650.0");
  int trough = GRPMOD_AddMark(g, GRPMOD_MARK_BELOW, 900, 300);
  GRPMOD_SetMarkLabel(g, trough, "trough");
  QImage img = render(g);
  expectMatchesGolden(img, "cursors_marks");

  // The triangle above the peak ends one row above it and points down at it.
  const auto& plot = ctrl(g)->plot();
  const RECT p = plot.plotRect();
  int px = p.left + static_cast<int>(std::floor(250.0 / 600 * (p.right - p.left) + 0.5));
  double lo, hi;
  GRPMOD_GetFixedScale(g, 1, &lo, &hi);
  int py = p.bottom - static_cast<int>(std::floor((1100 - lo) / (hi - lo) * (p.bottom - p.top) + 0.5));
  EXPECT_EQ(img.pixel(px, py - 2), qRgb(0, 0, 255));
  EXPECT_NE(img.pixel(px, py - 6), qRgb(255, 255, 255));
  EXPECT_NE(img.pixel(px, py + 2), qRgb(0, 0, 255));
}

TEST_F(Pictures, EmptyGraphShowsFrameWithoutTicks) {
  HWND g = makeGraph(0, 0, 200, 150);
  QImage img = render(g);
  const RECT p = ctrl(g)->plot().plotRect();
  EXPECT_EQ(img.pixel(p.left, (p.top + p.bottom) / 2), qRgb(0, 0, 0));  // the frame
  int dark = 0;  // no tick texts below the plot
  for (int y = p.bottom + 2; y < 150; ++y)
    for (int x = 0; x < 200; ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_EQ(dark, 0);
}

TEST_F(Pictures, PrintingIntoAnImageAndAPdf) {
  fill();
  HWND g = makeGraph();
  int s = GRPMOD_AddGraph(g, x, a, 301);
  paint(g);
  int cur = GRPMOD_AddCursor(g, s, 0, 700);
  const RECT screen = ctrl(g)->plot().plotRect();
  const int col = ctrl(g)->plot().cursor(cur)->drawnPixel;

  int h, w;
  orvex::plotline::GraphPlot::printFontSize(RECT{0, 0, 2000, 1500}, &h, &w);
  EXPECT_EQ(h, 60);
  EXPECT_EQ(w, 30);

  QImage page(1000, 800, QImage::Format_RGB32);
  page.fill(QColor(200, 200, 200));
  {
    QPainter painter(&page);
    EXPECT_EQ(GRPMOD_PrintGraph(g, reinterpret_cast<GRPMOD_DC>(&painter), 100, 100, 900, 700), 1);
  }
  EXPECT_EQ(page.pixel(50, 50), qRgb(200, 200, 200));   // outside the rectangle: untouched
  EXPECT_EQ(page.pixel(500, 150), qRgb(255, 255, 255));  // the plot area is white
  int red = 0, curve = 0;
  for (int yy = 100; yy < 700; ++yy)
    for (int xx = 100; xx < 900; ++xx) {
      red += page.pixel(xx, yy) == qRgb(255, 0, 0);
      curve += page.pixel(xx, yy) == qRgb(127, 0, 0);
    }
  EXPECT_GT(red, 300);   // the cursor in its own colour
  EXPECT_GT(curve, 300);
  page.save("/tmp/plotline-print.png");

  // Printing leaves the window's layout alone: the cursor is still hit where it is shown.
  const RECT after = ctrl(g)->plot().plotRect();
  EXPECT_EQ(after.left, screen.left);
  EXPECT_EQ(after.bottom, screen.bottom);
  EXPECT_EQ(GRPMOD_GetOnCursor(g, col, (screen.top + screen.bottom) / 2), cur);

  QTemporaryDir dir;
  QString pdf = dir.filePath("graph.pdf");
  {
    QPdfWriter writer(pdf);
    writer.setResolution(300);
    QPainter painter(&writer);
    EXPECT_EQ(GRPMOD_PrintGraph(g, reinterpret_cast<GRPMOD_DC>(&painter), 0, 0, 2000, 1500), 1);
  }
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5) == "%PDF-");
  EXPECT_GT(f.size(), 2000);
  EXPECT_EQ(GRPMOD_PrintGraph(g, 0, 0, 0, 10, 10), 1);  // no painter: nothing drawn
  EXPECT_EQ(GRPMOD_PrintGraph(0, 0, 0, 0, 10, 10), 0);
}

// A whole screen paint with the column decimation and with every point drawn gives the same
// image, and so do the extents it takes from the arrays: series of every size, NaN gaps and
// infinite values, log and reversed axes, a fixed range that clips, thick and dashed pens.
TEST_F(Pictures, DecimatedPaintsAreThePlainPolyline) {
  struct Case {
    const char* name;
    int n;
    int scaleX = GRPMOD_SCALE_LINEAR, scaleY = GRPMOD_SCALE_LINEAR;
    bool reverseX = false, reverseY = false, clip = false, descending = false, styled = false;
  };
  const Case cases[] = {
      {"small", 50},
      {"million", 1000000},
      {"gaps", 200000},
      {"log axes", 300000, GRPMOD_SCALE_LOG10, GRPMOD_SCALE_LN},
      {"reversed", 250000, GRPMOD_SCALE_LINEAR, GRPMOD_SCALE_LOG2, true, true},
      {"clipped", 400000, GRPMOD_SCALE_LINEAR, GRPMOD_SCALE_LINEAR, false, false, true},
      {"descending", 120000, GRPMOD_SCALE_LINEAR, GRPMOD_SCALE_LINEAR, false, false, false, true},
      {"styled", 120000, GRPMOD_SCALE_LINEAR, GRPMOD_SCALE_LINEAR, false, false, false, false, true},
  };
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x(static_cast<size_t>(c.n)), y(x.size()), z(x.size());
    double v = 100;
    for (int i = 0; i < c.n; ++i) {
      x[i] = c.descending ? 2000.0 - i * 1.5 : 1.0 + i * 1.5;
      v += step(rng);
      y[i] = std::fabs(v) + 1;
      z[i] = i % 5000 == 7 ? 0.0 : -0.0;  // zeros of both signs give the extents their sign by order
    }
    if (c.n > 1000) {
      for (int i = c.n / 7; i < c.n / 7 + 300; ++i) y[i] = NAN;  // a gap
      for (int i = 5; i < c.n; i += 9973) y[i] = NAN;               // lone gaps inside columns
      y[c.n / 3] = HUGE_VAL;
      x[c.n / 2] = NAN;
      y[c.n / 5] = 1e12;  // a spike far outside a fixed range
    }
    auto paint = [&](bool decimate, double* yMin, double* yMax) {
      orvex::plotline::GraphPlot plot;
      plot.setDecimation(decimate);
      int s = plot.addSeries(x.data(), y.data(), c.n);
      plot.addSeries(x.data(), z.data(), c.n);
      if (c.styled) plot.setSeriesStyle(s, GRPMOD_PS_DASH, 2, RGB(0, 0, 200));
      plot.setScaleType(0, c.scaleX);
      plot.setScaleType(1, c.scaleY);
      plot.reverse(0, c.reverseX);
      plot.reverse(1, c.reverseY);
      if (c.clip) {
        plot.setAutoScale(1, false);
        plot.setFixedScale(1, 50, 120);
      }
      QImage image(1280, 720, QImage::Format_RGB32);
      plot.drawScreen(image);
      plot.getFixedScale(1, yMin, yMax);
      return image;
    };
    double lo[2], hi[2];
    const QImage fast = paint(true, &lo[0], &hi[0]);
    const QImage plain = paint(false, &lo[1], &hi[1]);
    EXPECT_TRUE(fast == plain);
    EXPECT_EQ(lo[0], lo[1]);
    EXPECT_EQ(hi[0], hi[1]);
  }
}

// The extents a paint takes from a series: the largest and smallest finite values, a zero
// keeping the sign of its first occurrence, as one plain pass finds them.
TEST_F(Pictures, SeriesExtentsAreThoseOfOnePlainPass) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 3000);
    std::vector<double> x(static_cast<size_t>(n)), y(x.size());
    for (int i = 0; i < n; ++i) {
      x[i] = i;
      switch (rng() % 8) {
        case 0: y[i] = NAN; break;
        case 1: y[i] = (rng() % 2 ? 1 : -1) * HUGE_VAL; break;
        case 2: y[i] = rng() % 2 ? 0.0 : -0.0; break;
        default: y[i] = trial % 3 == 0 ? -std::fabs(std::normal_distribution<double>(0, 1)(rng)) : std::normal_distribution<double>(0, 5)(rng);
      }
    }
    orvex::plotline::Series s;
    s.x = x.data();
    s.y = y.data();
    s.n = n;
    s.recalcExtents();
    bool any = false;
    double hi = 0, lo = 0;
    for (double v : y) {
      if (!std::isfinite(v)) continue;
      if (!any) hi = lo = v, any = true;
      else if (v > hi) hi = v;
      else if (v < lo) lo = v;
    }
    if (!any) continue;
    EXPECT_EQ(std::signbit(s.yMax), std::signbit(hi)) << trial;
    EXPECT_EQ(s.yMax, hi) << trial;
    EXPECT_EQ(std::signbit(s.yMin), std::signbit(lo)) << trial;
    EXPECT_EQ(s.yMin, lo) << trial;
  }
}

}  // namespace
