// The waterfall's own polygon fill against the painter's aliased winding fill: the same
// pixels for the slice shapes it takes, and nothing drawn for the shapes it leaves.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph_test_support.h"
#include "polygon_fill.h"

namespace {

using orvex::plotstack::PolygonFill;

struct Random {
  uint32_t seed;
  int next(int lo, int hi) {  // lo .. hi
    seed = seed * 1664525u + 1013904223u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }
};

// A picture of noise, so that every pixel the fill leaves is seen.
QImage noisePicture(int w, int h, uint32_t seed) {
  QImage image(w, h, QImage::Format_RGB32);
  Random r{seed};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(r.next(0, 200), r.next(0, 200), r.next(0, 200)));
  return image;
}

QImage painterFill(const QImage& base, const std::vector<QPoint>& polygon, QPoint origin, QRgb colour) {
  QImage image = base.copy();
  QPainter p(&image);
  p.translate(-origin);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(colour));
  p.drawPolygon(polygon.data(), static_cast<int>(polygon.size()), Qt::WindingFill);
  return image;
}

// A slice's outline: the base line's start, the curve left to right (runs on one column, gaps
// between columns, steep and level steps), the base line's end.
std::vector<QPoint> sliceOutline(Random& r, int w, int h, QPoint origin, int style) {
  std::vector<QPoint> pts;
  const int base = style == 3 ? r.next(h, h + 40) : r.next(h / 2, h - 1);
  int x = r.next(0, w / 4), y = r.next(0, base);
  const int points = r.next(4, 300);
  for (int i = 0; i < points; ++i) {
    pts.push_back(QPoint(x, y) + origin);
    switch (style) {
      case 0: y = r.next(0, base); break;                            // noise over the height
      case 1: y = std::clamp(y + r.next(-3, 3), 0, base); break;     // gentle
      case 2: y = r.next(-60, base + 10); break;                     // beyond the top and below the base
      default: y = r.next(-30, h + 30); break;                       // base below the picture
    }
    const int step = r.next(0, 9);
    x = std::min(w - 1, x + (step < 4 ? 0 : step < 8 ? 1 : r.next(2, 12)));
  }
  pts.insert(pts.begin(), QPoint(pts.front().x(), base + origin.y()));
  pts.push_back(QPoint(pts.back().x(), base + origin.y()));
  return pts;
}

TEST(PolygonFill, SlicesFillThePaintersPixels) {
  graphtest::app();
  PolygonFill fill;
  Random r{11};
  int drawn = 0;
  for (int k = 0; k < 1200; ++k) {
    const int w = r.next(20, 260), h = r.next(12, 200);
    const QPoint origin(r.next(-50, 50), r.next(-50, 50));
    const std::vector<QPoint> pts = sliceOutline(r, w, h, origin, k % 4);
    if (pts.size() < 6) continue;
    const QRgb colour = k % 2 ? qRgb(255, 255, 255) : qRgb(10, 200, 90);
    const QImage base = noisePicture(w, h, static_cast<uint32_t>(k));
    QImage ours = base.copy();
    ASSERT_TRUE(fill.fill(ours, pts.data(), static_cast<int>(pts.size()), origin, colour)) << k;
    ASSERT_TRUE(ours == painterFill(base, pts, origin, colour)) << "polygon " << k;
    ++drawn;
  }
  EXPECT_GT(drawn, 1000);
}

// Steps of every slope from one column to the next and over a gap, where the edge meets
// pixel centres exactly.
TEST(PolygonFill, EdgesThroughPixelCentres) {
  graphtest::app();
  PolygonFill fill;
  for (int gap = 1; gap <= 4; ++gap)
    for (int rise = -41; rise <= 41; ++rise) {
      std::vector<QPoint> pts{{2, 60}, {2, 50}, {5, 50}, {5 + gap, 50 + rise}, {9 + gap, 50 + rise}, {9 + gap, 60}};
      const QImage base = noisePicture(24, 100, 3);
      QImage ours = base.copy();
      ASSERT_TRUE(fill.fill(ours, pts.data(), 6, QPoint(0, 0), qRgb(255, 255, 255)));
      ASSERT_TRUE(ours == painterFill(base, pts, QPoint(0, 0), qRgb(255, 255, 255))) << gap << " " << rise;
    }
}

TEST(PolygonFill, LeavesOtherShapesToThePainter) {
  graphtest::app();
  PolygonFill fill;
  const QImage base = noisePicture(50, 40, 7);
  const struct {
    const char* name;
    std::vector<QPoint> pts;
    QRgb colour;
  } cases[] = {
      {"x turns back", {{2, 30}, {2, 10}, {8, 12}, {6, 5}, {12, 9}, {12, 30}}, qRgb(255, 255, 255)},
      {"closing edge not level", {{2, 30}, {2, 10}, {8, 12}, {10, 5}, {12, 9}, {12, 20}}, qRgb(255, 255, 255)},
      {"left of the picture", {{-1, 30}, {-1, 10}, {8, 12}, {10, 5}, {12, 9}, {12, 30}}, qRgb(255, 255, 255)},
      {"right of the picture", {{2, 30}, {2, 10}, {8, 12}, {10, 5}, {50, 9}, {50, 30}}, qRgb(255, 255, 255)},
      {"far above", {{2, 30}, {2, -20000}, {8, 12}, {10, 5}, {12, 9}, {12, 30}}, qRgb(255, 255, 255)},
      {"a rectangle's point count", {{2, 30}, {2, 10}, {12, 10}, {12, 30}, {2, 30}}, qRgb(255, 255, 255)},
      {"see-through colour", {{2, 30}, {2, 10}, {8, 12}, {10, 5}, {12, 9}, {12, 30}}, qRgba(255, 255, 255, 128)},
  };
  for (const auto& c : cases) {
    QImage ours = base.copy();
    EXPECT_FALSE(fill.fill(ours, c.pts.data(), static_cast<int>(c.pts.size()), QPoint(0, 0), c.colour)) << c.name;
    EXPECT_TRUE(ours == base) << c.name;
  }
  // Wholly below the picture: nothing to fill, as the painter fills nothing.
  std::vector<QPoint> below{{2, 90}, {2, 45}, {8, 48}, {10, 41}, {12, 49}, {12, 90}};
  QImage ours = base.copy();
  EXPECT_TRUE(fill.fill(ours, below.data(), 6, QPoint(0, 0), qRgb(255, 255, 255)));
  EXPECT_TRUE(ours == base);
  EXPECT_TRUE(ours == painterFill(base, below, QPoint(0, 0), qRgb(255, 255, 255)));
}

}  // namespace
