// Series mapping, the clipped polyline and the column decimation, without a window.
#include "raster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace pl = orvex::plotline;

namespace {

struct Recorder : pl::SegmentSink {
  std::vector<std::array<int, 4>> segs;
  void segment(pl::PixelPoint a, pl::PixelPoint b) override { segs.push_back({a.x, a.y, b.x, b.y}); }
};

const RECT kQ{10, 10, 110, 110};

TEST(ClipSegment, ClassificationTable) {
  struct Case {
    pl::PixelPoint a, b;
    std::vector<std::array<int, 4>> drawn;
  } cases[] = {
      {{20, 20}, {60, 60}, {{20, 20, 60, 60}}},        // both inside
      {{0, 20}, {0, 80}, {}},                          // both left of the plot
      {{20, 0}, {90, 5}, {}},                          // both above
      {{50, 50}, {50, -500}, {{50, 50, 50, 10}}},      // same column: clamped
      {{50, 900}, {50, 50}, {{50, 110, 50, 50}}},
      {{50, 50}, {200, 50}, {{50, 50, 110, 50}}},      // leaves through the right edge
      {{0, 60}, {20, 60}, {{10, 60, 20, 60}}},         // enters through the left edge
      {{0, 0}, {120, 120}, {{10, 10, 110, 110}}},      // crosses the whole plot
      {{0, 60}, {60, 200}, {{10, 83, 21, 110}}},       // enters left, leaves through the bottom
  };
  for (const Case& c : cases) {
    Recorder r;
    pl::clipSegment(kQ, c.a, c.b, r);
    EXPECT_EQ(r.segs, c.drawn) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(ClipSegment, HorizontalLineOnTheBottomEdgeStaysFinite) {
  // A slope of 0 once divided by zero here; the segment must stay on the edge row.
  Recorder r;
  pl::clipSegment(kQ, {0, 110}, {50, 110}, r);
  ASSERT_EQ(r.segs.size(), 1u);
  EXPECT_EQ(r.segs[0], (std::array<int, 4>{10, 109, 50, 110}));
}

pl::SeriesMapping mapping(int w, int h, double xMin, double xMax, double yMin, double yMax) {
  pl::SeriesMapping m;
  m.q = RECT{1, 0, w - 1, h};
  m.sx = (m.q.right - m.q.left) / (xMax - xMin);
  m.sy = (m.q.bottom - m.q.top) / (yMax - yMin);
  m.ox = xMin;
  m.oy = yMin;
  return m;
}

TEST(DrawPolyline, MapsClipsAndBreaksAtNaN) {
  pl::SeriesMapping m = mapping(101, 100, 0, 10, 0, 10);
  double x[] = {0, 5, 10}, y[] = {0, 10, 0};
  Recorder r;
  pl::drawPolyline(m, x, y, 3, true, r);
  EXPECT_EQ(r.segs, (std::vector<std::array<int, 4>>{{1, 100, 51, 0}, {51, 0, 100, 100}}));

  m.descending = true;  // a descending series starts at the left with its largest X
  m.ox = 10;
  double xd[] = {10, 0};
  double yd[] = {5, 5};
  Recorder d;
  pl::drawPolyline(m, xd, yd, 2, true, d);
  EXPECT_EQ(d.segs, (std::vector<std::array<int, 4>>{{1, 50, 100, 50}}));

  m = mapping(101, 100, 0, 10, 0, 10);
  double xn[] = {0, 1, 2, 3}, yn[] = {1, NAN, 1, INFINITY};
  Recorder n;
  pl::drawPolyline(m, xn, yn, 4, true, n);
  // The NaN leaves a gap; the infinite value runs to the top edge.
  EXPECT_EQ(n.segs, (std::vector<std::array<int, 4>>{{21, 90, 21, 0}}));
}

TEST(DrawPolyline, DecimationDrawsTheSamePixels) {
  const int w = 1920, h = 1080, n = 1000000;
  std::vector<double> x(n), y(n);
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0.0, 1.0);
  double v = 0;
  for (int i = 0; i < n; ++i) {
    x[i] = i;
    v += step(rng);
    y[i] = v;
  }
  y[n / 2] = 1e9;  // a spike far outside the plot
  y[n / 3] = -1e9;
  auto [lo, hi] = std::minmax_element(y.begin() + n / 2 + 1, y.end());
  pl::SeriesMapping m = mapping(w, h, 0, n - 1, *lo, *hi);
  QImage plain(w, h, QImage::Format_RGB32), fast(w, h, QImage::Format_RGB32);
  plain.fill(Qt::white);
  fast.fill(Qt::white);
  pl::ImageLineSink a(plain, 0xFF7F0000), b(fast, 0xFF7F0000);
  pl::drawPolyline(m, x.data(), y.data(), n, false, a);
  pl::drawPolyline(m, x.data(), y.data(), n, true, b);
  EXPECT_TRUE(plain == fast);
  int drawn = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; xx += 7) drawn += plain.pixel(xx, yy) != 0xFFFFFFFF;
  EXPECT_GT(drawn, 1000);
}

}  // namespace
