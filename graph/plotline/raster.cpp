#include "raster.h"

#include <QImage>
#include <QPoint>
#include <QPainter>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "graph/kit/scale.h"

namespace orvex::plotline {

using graphkit::toPixel;
using graphkit::transform;

namespace {

int hCode(const RECT& q, PixelPoint p) { return p.x < q.left ? 1 : (p.x > q.right ? -1 : 0); }
int vCode(const RECT& q, PixelPoint p) { return p.y < q.top ? 1 : (p.y > q.bottom ? -1 : 0); }

// round(v) of the clipping rule; a slope of 0 moves nothing along the other axis.
int roundShift(double v) { return std::isfinite(v) ? toPixel(v) : 0; }

// Moves an end that lies outside q (the right and bottom edges counting as outside) onto
// the line's crossing with the edges: first horizontally, then vertically.
void clipEnd(const RECT& q, PixelPoint& p, double m, bool previous) {
  if (p.x < q.left) {
    p.y += roundShift((q.left - p.x) * m);
    p.x = q.left;
  } else if (p.x >= q.right) {
    p.y -= roundShift((p.x - q.right) * m);
    p.x = q.right;
  }
  if (p.y < q.top) {
    if (m != 0.0) p.x += roundShift((q.top - p.y) / m);
    p.y = q.top;
  } else if (p.y >= q.bottom) {
    if (previous) {
      if (m != 0.0) p.x -= roundShift((p.y - q.bottom + 1) / m);
      p.y = q.bottom - 1;
    } else {
      if (m != 0.0) p.x -= roundShift((p.y - q.bottom) / m);
      p.y = q.bottom;
    }
  }
}

void clipEnds(const RECT& q, PixelPoint& a, PixelPoint& b, bool clipA, bool clipB) {
  if (a.x == b.x) {
    a.x = b.x = std::clamp(a.x, q.left, q.right);
    a.y = std::clamp(a.y, q.top, q.bottom);
    b.y = std::clamp(b.y, q.top, q.bottom);
    return;
  }
  double m = static_cast<double>(b.y - a.y) / static_cast<double>(b.x - a.x);
  if (clipA) clipEnd(q, a, m, true);
  if (clipB) clipEnd(q, b, m, false);
}

}  // namespace

namespace {

// The pixel column of an X value and the pixel row of a Y value; each is monotonic in its
// value, so the lowest and highest values of a column give its lowest and highest rows.
inline int pixelX(const SeriesMapping& m, double x) {
  double tx = m.typeX == GRPMOD_SCALE_LINEAR ? x : transform(m.typeX, x < 1.0 ? 1.0 : x);
  double dx = (tx - m.ox) * m.sx;
  if (m.descending) dx = -dx;
  return toPixel(m.reverseX ? m.q.right - dx : m.q.left + dx);
}

inline int pixelY(const SeriesMapping& m, double y) {
  double ty = m.typeY == GRPMOD_SCALE_LINEAR ? y : transform(m.typeY, y < 1.0 ? 1.0 : y);
  double dy = (ty - m.oy) * m.sy;
  return toPixel(m.reverseY ? m.q.top + dy : m.q.bottom - dy);
}

}  // namespace

bool mapPoint(const SeriesMapping& m, double x, double y, PixelPoint* out) {
  if (std::isnan(x) || std::isnan(y)) return false;
  out->x = pixelX(m, x);
  out->y = pixelY(m, y);
  return true;
}

void clipSegment(const RECT& q, PixelPoint prev, PixelPoint cur, SegmentSink& sink) {
  int ha = hCode(q, prev), hb = hCode(q, cur), va = vCode(q, prev), vb = vCode(q, cur);
  if (ha * hb > 0 || va * vb > 0) return;  // both beyond one edge
  bool inA = ha == 0 && va == 0, inB = hb == 0 && vb == 0;
  if (!(inA && inB)) clipEnds(q, prev, cur, !inA, !inB);
  sink.segment(prev, cur);
}

namespace {

// Widens low and high with y[from .. to) up to the first NaN, whose index it returns (to
// when there is none). Two interleaved runs keep the processor busy.
int runExtremes(const double* y, int from, int to, double* low, double* high) {
  double lo0 = *low, hi0 = *high, lo1 = lo0, hi1 = hi0;
  int k = from;
  for (; k + 2 <= to; k += 2) {
    const double v0 = y[k], v1 = y[k + 1];
    if (v0 != v0 || v1 != v1) break;
    lo0 = v0 < lo0 ? v0 : lo0;
    hi0 = v0 > hi0 ? v0 : hi0;
    lo1 = v1 < lo1 ? v1 : lo1;
    hi1 = v1 > hi1 ? v1 : hi1;
  }
  for (; k < to && y[k] == y[k]; ++k) {
    lo0 = y[k] < lo0 ? y[k] : lo0;
    hi0 = y[k] > hi0 ? y[k] : hi0;
  }
  *low = std::min(lo0, lo1);
  *high = std::max(hi0, hi1);
  return k;
}

// The polyline with the column of a value given by columnOf; run(from, px, &low, &high)
// returns the first index from "from" on whose x value is NaN or not on column px, or whose
// y value is NaN, and widens low and high with the y values before it.
template <typename ColumnOf, typename Run>
void drawPolylineWith(const SeriesMapping& m, const double* x, const double* y, int n, bool decimate,
                      SegmentSink& sink, ColumnOf columnOf, Run run) {
  bool havePrev = false;
  PixelPoint prev{0, 0};
  auto feed = [&](PixelPoint p) {
    if (havePrev) clipSegment(m.q, prev, p, sink);
    prev = p;
    havePrev = true;
  };
  for (int i = 0; i < n;) {
    const double xv = x[i], yv = y[i];
    if (xv != xv || yv != yv) {  // NaN: a gap in the line
      havePrev = false;
      ++i;
      continue;
    }
    const int px = columnOf(xv);
    if (!decimate) {
      feed({px, pixelY(m, yv)});
      ++i;
      continue;
    }
    // The run of points on this column (up to a NaN) draws the same pixels as one vertical
    // line from its lowest to its highest row, entered from the previous column at its
    // first point and left at its last.
    double low = yv, high = yv;
    const int end = run(i + 1, px, &low, &high);
    feed({px, pixelY(m, yv)});
    if (end - i > 1) {
      clipSegment(m.q, {px, pixelY(m, low)}, {px, pixelY(m, high)}, sink);
      prev = {px, pixelY(m, y[end - 1])};
    }
    i = end;
  }
}

}  // namespace

void drawPolyline(const SeriesMapping& m, const double* x, const double* y, int n, bool decimate,
                  SegmentSink& sink) {
  auto runOf = [x, y, n](auto columnOf) {
    return [x, y, n, columnOf](int from, int px, double* low, double* high) {
      int end = from;
      while (end < n && x[end] == x[end] && columnOf(x[end]) == px) ++end;
      return runExtremes(y, from, end, low, high);
    };
  };
  if (m.typeX != GRPMOD_SCALE_LINEAR) {
    auto columnOf = [&m](double v) { return pixelX(m, v); };
    drawPolylineWith(m, x, y, n, decimate, sink, columnOf, runOf(columnOf));
    return;
  }
  // A linear X axis maps by one multiplication and one addition.
  double s = m.descending ? -m.sx : m.sx;
  double b = m.reverseX ? -s : s;
  double a = (m.reverseX ? m.q.right : m.q.left) - b * m.ox;
  auto columnOf = [a, b](double v) { return toPixel(a + b * v); };
  auto slowRun = runOf(columnOf);
  // Inside the pixel limits toPixel(t) is px exactly when t + 0.5 lies in [px, px + 1), and
  // a value beyond them (or NaN) is never there: one comparison pair per point, made for
  // four points at a time together with the NaN test and the extremes of their y values.
  auto run = [x, y, n, a, b, slowRun](int from, int px, double* low, double* high) {
    if (px <= -graphkit::kPixelLimit + 2 || px >= graphkit::kPixelLimit - 2) return slowRun(from, px, low, high);
    const double lo = px, hi = px + 1.0;
    double l = *low, h = *high;
    int k = from;
#ifdef __SSE2__
    if (k + 4 <= n) {
      const __m128d A = _mm_set1_pd(a), B = _mm_set1_pd(b), half = _mm_set1_pd(0.5);
      const __m128d L = _mm_set1_pd(lo), H = _mm_set1_pd(hi);
      __m128d l0 = _mm_set1_pd(l), l1 = l0, h0 = _mm_set1_pd(h), h1 = h0;
      for (; k + 4 <= n; k += 4) {
        const __m128d w0 = _mm_add_pd(_mm_add_pd(A, _mm_mul_pd(B, _mm_loadu_pd(x + k))), half);
        const __m128d w1 = _mm_add_pd(_mm_add_pd(A, _mm_mul_pd(B, _mm_loadu_pd(x + k + 2))), half);
        const __m128d y0 = _mm_loadu_pd(y + k), y1 = _mm_loadu_pd(y + k + 2);
        const __m128d in0 = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(w0, L), _mm_cmplt_pd(w0, H)), _mm_cmpeq_pd(y0, y0));
        const __m128d in1 = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(w1, L), _mm_cmplt_pd(w1, H)), _mm_cmpeq_pd(y1, y1));
        if (_mm_movemask_pd(_mm_and_pd(in0, in1)) != 3) break;  // the rest one at a time
        l0 = _mm_min_pd(l0, y0), l1 = _mm_min_pd(l1, y1);
        h0 = _mm_max_pd(h0, y0), h1 = _mm_max_pd(h1, y1);
      }
      // No NaN came in: the order of the values changes nothing but the sign of a zero,
      // which maps to the same pixel.
      double ls[2], hs[2];
      _mm_storeu_pd(ls, _mm_min_pd(l0, l1));
      _mm_storeu_pd(hs, _mm_max_pd(h0, h1));
      l = std::min(ls[0], ls[1]);
      h = std::max(hs[0], hs[1]);
    }
#endif
    for (; k < n; ++k) {
      const double w = (a + b * x[k]) + 0.5;
      if (!(w >= lo && w < hi)) break;
      const double v = y[k];
      if (v != v) break;
      l = v < l ? v : l;
      h = v > h ? v : h;
    }
    *low = l;
    *high = h;
    return k;
  };
  drawPolylineWith(m, x, y, n, decimate, sink, columnOf, run);
}

ImageLineSink::ImageLineSink(QImage& image, uint32_t argb)
    : bits_(image.bits()), stride_(image.bytesPerLine()), w_(image.width()), h_(image.height()), colour_(argb) {}

void ImageLineSink::segment(PixelPoint a, PixelPoint b) {
  int x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  bool inside = x0 >= 0 && x0 < w_ && y0 >= 0 && y0 < h_ && x1 >= 0 && x1 < w_ && y1 >= 0 && y1 < h_;
  if (!inside) {
    // Liang-Barsky against the image, then the rounded ends.
    double t0 = 0.0, t1 = 1.0;
    double dx = x1 - x0, dy = y1 - y0;
    auto edge = [&](double p, double q) {
      if (p == 0.0) return q >= 0.0;
      double r = q / p;
      if (p < 0.0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
      return true;
    };
    if (!edge(-dx, x0) || !edge(dx, w_ - 1 - x0) || !edge(-dy, y0) || !edge(dy, h_ - 1 - y0)) return;
    int nx0 = toPixel(x0 + t0 * dx), ny0 = toPixel(y0 + t0 * dy);
    int nx1 = toPixel(x0 + t1 * dx), ny1 = toPixel(y0 + t1 * dy);
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
  }
  if (x0 == x1) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) plot(x0, y);
    return;
  }
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

PainterLineSink::PainterLineSink(std::vector<QPoint>& points, std::vector<int>& runs) : points_(points), runs_(runs) {
  points_.clear();
  runs_.clear();
}

void PainterLineSink::segment(PixelPoint a, PixelPoint b) {
  if (points_.empty() || points_.back() != QPoint(a.x, a.y)) {
    runs_.push_back(static_cast<int>(points_.size()));
    points_.emplace_back(a.x, a.y);
  }
  points_.emplace_back(b.x, b.y);
}

void PainterLineSink::flush(QPainter& p) {
  for (size_t r = 0; r < runs_.size(); ++r) {
    int begin = runs_[r];
    int end = r + 1 < runs_.size() ? runs_[r + 1] : static_cast<int>(points_.size());
    p.drawPolyline(points_.data() + begin, end - begin);
  }
  points_.clear();
  runs_.clear();
}

}  // namespace orvex::plotline
