#include "polygon_fill.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace orvex::plotstack {

namespace {

constexpr int64_t kOne = 65536;   // 1.0 in 16.16
constexpr int64_t kHalf = 32768;  // the sampling's half pixel
constexpr int kRowReach = 16384;  // rows farther out are left to the painter

}  // namespace

bool PolygonFill::fill(QImage& image, const QPoint* points, int n, QPoint origin, QRgb colour) {
  if (!points || n < 6 || qAlpha(colour) != 255) return false;
  const QImage::Format format = image.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return false;
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0) return false;
  int minY = points[0].y() - origin.y(), maxY = minY, lastX = 0;
  for (int i = 0; i < n; ++i) {
    const int x = points[i].x() - origin.x(), y = points[i].y() - origin.y();
    if (x < 0 || x >= w || (i > 0 && x < lastX) || y < -kRowReach || y > h + kRowReach) return false;
    lastX = x;
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  if (points[n - 1].y() != points[0].y()) return false;
  // The rows whose centres lie inside the polygon's height, within the image.
  const int top = std::max(0, minY), bottom = std::min(h - 1, maxY - 1);
  if (top > bottom) return true;

  // The edges in the order of the outline; each crosses the rows from its upper end's row to
  // the row above its lower end, at x + 0.5 sampled at the row centre (the painter keeps the
  // half pixel in the crossing and takes its integer part).
  edges_.clear();
  edges_.reserve(static_cast<size_t>(n));
  for (int i = 0; i + 1 < n; ++i) {  // the closing edge is level: it crosses no row
    int ax = points[i].x() - origin.x(), ay = points[i].y() - origin.y();
    int bx = points[i + 1].x() - origin.x(), by = points[i + 1].y() - origin.y();
    int winding = 1;
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
      winding = -1;
    }
    const int rowTop = std::max(top, ay), rowBottom = std::min(bottom, by - 1);
    if (rowTop > rowBottom) continue;
    const int64_t start = kHalf + int64_t(ax) * kOne;
    if (ax == bx) {
      edges_.push_back({start, 0, rowTop, rowBottom, winding});
      continue;
    }
    // The slope as the painter works it out: in 26.6 units, as a double, truncated to 16.16.
    const double slope = double(int64_t(bx - ax) * 64) / double(int64_t(by - ay) * 64);
    const int64_t slopeFP = static_cast<int64_t>(slope * 65536.);
    const int64_t offset = int64_t(rowTop) * kOne + kHalf - int64_t(ay) * kOne;
    edges_.push_back({start + ((slopeFP * offset) >> 16), slopeFP, rowTop, rowBottom, winding});
  }

  // The crossings of each row, in the order of the outline: its points run left to right, so
  // they come sorted (a row found otherwise is sorted before it is filled).
  const int rows = bottom - top + 1;
  // Edges active on each row, from their changes row by row, then each row's first crossing.
  rowStart_.assign(static_cast<size_t>(rows) + 1, 0);
  for (const Edge& e : edges_) {
    ++rowStart_[static_cast<size_t>(e.top - top)];
    --rowStart_[static_cast<size_t>(e.bottom - top + 1)];
  }
  int active = 0, at = 0;
  for (int r = 0; r <= rows; ++r) {
    active += rowStart_[static_cast<size_t>(r)];
    rowStart_[static_cast<size_t>(r)] = at;
    at += active;
  }
  crossings_.resize(static_cast<size_t>(at));
  rowCursor_.assign(rowStart_.begin(), rowStart_.end() - 1);
  for (const Edge& e : edges_) {
    int64_t x = e.x;
    int* cursor = rowCursor_.data() + (e.top - top);
    for (int r = e.top; r <= e.bottom; ++r, ++cursor) {
      crossings_[static_cast<size_t>((*cursor)++)] = {static_cast<int>(x >> 16), e.winding};
      x += e.slope;
    }
  }

  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const uint32_t value = colour;
  for (int r = 0; r < rows; ++r) {
    Crossing* first = crossings_.data() + rowStart_[static_cast<size_t>(r)];
    Crossing* last = crossings_.data() + rowStart_[static_cast<size_t>(r) + 1];
    if (!std::is_sorted(first, last, [](const Crossing& a, const Crossing& b) { return a.x < b.x; }))
      std::stable_sort(first, last, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    auto* line = reinterpret_cast<uint32_t*>(bits + static_cast<qsizetype>(top + r) * stride);
    int x = 0, winding = 0;
    for (const Crossing* c = first; c != last; ++c) {
      const int to = std::clamp(c->x, 0, w);
      if (winding != 0 && to > x) std::fill(line + x, line + to, value);
      x = to;
      winding += c->winding;
    }
  }
  return true;
}

}  // namespace orvex::plotstack
