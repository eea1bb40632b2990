/*
 * Holds the curves, cursors and marks of one 2-D graph and draws them. drawScreen rereads the data
 * range, lays out the plot rectangle, draws frame, scales and curves into the image and then
 * places the overlay; print takes a similar path on a painter and puts the screen's layout back.
 * Cursors and marks carry their own copy of the axis ends and of their pixels, which hit tests,
 * drags and drawOverlay use between two drawings. Series keep pointers to the caller's arrays, so
 * these must outlive the series and the cursors bound to it.
 */
#include "plot.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cfloat>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "graph/kit/control_kit.h"
#include "raster.h"

namespace orvex::plotline {

// The axis arithmetic of the graph kit.
using graphkit::AxisEnds;
using graphkit::axisEnds;
using graphkit::calcPlotRect;
using graphkit::calcTickStep;
using graphkit::firstLogTick;
using graphkit::inverse;
using graphkit::isEmptyRect;
using graphkit::isInverted;
using graphkit::isLogType;
using graphkit::LayoutTexts;
using graphkit::tickText;
using graphkit::tickValue;
using graphkit::toPixel;
using graphkit::transform;

namespace {

constexpr COLORREF kWindowColour = RGB(255, 255, 255);  // the window background
constexpr int kTickIntervals = 4;

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Ids of deleted items are given out again: with 0 and 2 in use the next id is 1.
template <typename T>
int smallestFreeId(const std::vector<T>& items) {
  return orvex::graphkit::smallestFreeId(items, [](const T& e) { return e.id; });
}

// The result points into the vector, so adding or removing an item makes it invalid. An unknown id
// gives null.
template <typename T>
T* findById(std::vector<T>& items, int id) {
  // Ids are unique, and items added one after another carry their position as id: that
  // position is looked at first.
  if (id >= 0 && static_cast<size_t>(id) < items.size() && items[static_cast<size_t>(id)].id == id)
    return &items[static_cast<size_t>(id)];
  // After a deletion ids and positions no longer agree, so the rest is searched one by one.
  for (T& e : items)
    if (e.id == id) return &e;
  return nullptr;
}

// Draws a text with its top-left corner at (x, y).
void textOut(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& s) {
  // QPainter places text by its baseline, which lies one ascent below the top of the line.
  p.drawText(x, y + fm.ascent(), s);
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The corners are put in order first, so the frame of an inverted plot rectangle can be drawn too.
QRect toQRect(const RECT& r) {
  return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
               QSize(std::abs(r.right - r.left), std::abs(r.bottom - r.top)));
}

// The index of the value closest to v. n must be at least 1, since values[0] is read without a
// test. The values need no order, and on a tie the earlier one wins: 1.5 among 1 and 2 gives index
// 0.
int nearestIndex(const double* values, int n, double v) {
  int best = 0;
  double bestDist = std::fabs(values[0] - v);
  for (int i = 1; i < n; ++i) {
    double d = std::fabs(values[i] - v);
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

}  // namespace

// A width of 1 or less becomes Qt's width 0, a pen that stays one pixel wide under any painter
// transform. Flat caps keep a wide line from running past its end points.
QPen makePen(int style, int width, COLORREF colour) {
  QPen pen = graphkit::penFromStyle(style, width, colour);
  pen.setWidth(width <= 1 ? 0 : width);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// ---- series ----

namespace {

// The largest and smallest finite values of y, each its first occurrence among equal values;
// false when there is none. Several interleaved runs (two values at a time where the
// processor has SSE2) keep the processor busy; where they end on a zero, whose sign only the
// order of the values can tell, one plain pass decides.
// The largest and smallest finite values of y[0 .. n), -inf and +inf when there is none.
void rawExtremes(const double* y, int n, double* largest, double* smallest) {
  auto finite = [](double v) { return std::fabs(v) <= DBL_MAX; };  // false for NaN too
  double hi[4] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL}, lo[4] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  int i = 0;
#ifdef __SSE2__
  {
    // -0.0 has just its sign bit set, so andnot with it gives the absolute value. Comparing that
    // with DBL_MAX fails for infinities and for NaN.
    const __m128d limit = _mm_set1_pd(DBL_MAX), sign = _mm_set1_pd(-0.0);
    const __m128d minusInf = _mm_set1_pd(-HUGE_VAL), plusInf = _mm_set1_pd(HUGE_VAL);
    __m128d h0 = minusInf, h1 = minusInf, l0 = plusInf, l1 = plusInf;
    for (; i + 4 <= n; i += 4) {
      const __m128d a = _mm_loadu_pd(y + i), b = _mm_loadu_pd(y + i + 2);
      // Non-finite values become -inf for the largest and +inf for the smallest.
      const __m128d fa = _mm_cmple_pd(_mm_andnot_pd(sign, a), limit), fb = _mm_cmple_pd(_mm_andnot_pd(sign, b), limit);
      h0 = _mm_max_pd(h0, _mm_or_pd(_mm_and_pd(fa, a), _mm_andnot_pd(fa, minusInf)));
      h1 = _mm_max_pd(h1, _mm_or_pd(_mm_and_pd(fb, b), _mm_andnot_pd(fb, minusInf)));
      l0 = _mm_min_pd(l0, _mm_or_pd(_mm_and_pd(fa, a), _mm_andnot_pd(fa, plusInf)));
      l1 = _mm_min_pd(l1, _mm_or_pd(_mm_and_pd(fb, b), _mm_andnot_pd(fb, plusInf)));
    }
    _mm_storeu_pd(hi, h0);
    _mm_storeu_pd(hi + 2, h1);
    _mm_storeu_pd(lo, l0);
    _mm_storeu_pd(lo + 2, l1);
  }
#endif
  // The same four runs in plain code. After the SSE2 loop fewer than four values are left, so this
  // loop then does nothing.
  for (; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const double v = y[i + k];
      const bool f = finite(v);
      hi[k] = f && v > hi[k] ? v : hi[k];
      lo[k] = f && v < lo[k] ? v : lo[k];
    }
  }
  // The last one to three values join run 0, which is merged with the others below.
  for (; i < n; ++i) {
    const double v = y[i];
    const bool f = finite(v);
    hi[0] = f && v > hi[0] ? v : hi[0];
    lo[0] = f && v < lo[0] ? v : lo[0];
  }
  *largest = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
  *smallest = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
}

bool finiteExtremes(const double* y, int n, double* largest, double* smallest) {
  auto finite = [](double v) { return std::fabs(v) <= DBL_MAX; };  // false for NaN too
  double h = -HUGE_VAL, l = HUGE_VAL;
  rawExtremes(y, n, &h, &l);
  if (h == -HUGE_VAL) return false;  // no finite value (a finite one is never below -DBL_MAX)
  // 0.0 and -0.0 compare equal, so either sign gets here. The strict comparisons below keep the
  // first zero met: for -0.0, 0.0 both results are -0.0.
  if (h == 0.0 || l == 0.0) {
    h = -HUGE_VAL, l = HUGE_VAL;
    for (int i = 0; i < n; ++i) {
      const double v = y[i];
      if (!finite(v)) continue;
      if (v > h) h = v;
      if (v < l) l = v;
    }
  }
  *largest = h;
  *smallest = l;
  return true;
}

}  // namespace

void Series::recalcExtents() {
  if (!x || !y || n < 1) return;
  // The X extents come from the two end points alone, which relies on x running in one direction.
  // Equal ends, as with a single point, count as ascending.
  ascending = x[0] <= x[n - 1];
  xMax = std::max(x[0], x[n - 1]);
  xMin = std::min(x[0], x[n - 1]);
  // Y stays unset when it holds no finite value; single NaN or infinite points are passed over.
  yMax = kUnsetMax;
  yMin = kUnsetMin;
  double largest = 0, smallest = 0;
  if (finiteExtremes(y, n, &largest, &smallest)) {
    yMax = largest;
    yMin = smallest;
  }
}

// ---- cursors ----

double Cursor::snap(double v) const { return isBound() ? bound[nearestIndex(bound, boundCount, v)] : v; }

// The pixel of v within r. With an axis of 0 to 10 over pixels 100 to 300, 2.5 gives 150, or 250
// when reversed.
int Cursor::valueToPixel(double v, const RECT& r) const {
  if (axis == 0) {
    // A value off the axis lands one pixel outside the rectangle, where lineDrawable refuses it:
    // the line disappears instead of sticking to the edge. In the example above 11 gives 301.
    if (v < axisMin) return reversed ? r.right + 1 : r.left - 1;
    if (v > axisMax) return reversed ? r.left - 1 : r.right + 1;
    int o = toPixel((v - axisMin) * (r.right - r.left) / (axisMax - axisMin));
    return reversed ? r.right - o : r.left + o;
  }
  if (v < axisMin) return reversed ? r.top - 1 : r.bottom + 1;
  if (v > axisMax) return reversed ? r.bottom + 1 : r.top - 1;
  int o = toPixel((v - axisMin) * (r.bottom - r.top) / (axisMax - axisMin));
  return reversed ? r.top + o : r.bottom - o;
}

// The way back from valueToPixel. A pixel outside r gives a value one beyond the axis end, which
// valueToPixel again puts outside, unless snap pulls a bound cursor to a data value in between.
double Cursor::pixelToValue(int x, int y, const RECT& r) const {
  double range = axisMax - axisMin;
  if (axis == 0) {
    if (x < r.left) return reversed ? axisMax + 1 : axisMin - 1;
    if (x > r.right) return reversed ? axisMin - 1 : axisMax + 1;
    double o = reversed ? r.right - x : x - r.left;
    return o * range / (r.right - r.left) + axisMin;
  }
  if (y < r.top) return reversed ? axisMin - 1 : axisMax + 1;
  if (y > r.bottom) return reversed ? axisMax + 1 : axisMin - 1;
  double o = reversed ? y - r.top : r.bottom - y;
  return o * range / (r.bottom - r.top) + axisMin;
}

// A cursor is hit on its line or one pixel to either side, and only within the span. Hidden
// cursors cannot be grabbed.
bool Cursor::hitTest(int x, int y) const {
  if (!visible) return false;
  if (axis == 0) return std::abs(x - pixel) < 2 && span.top <= y && y <= span.bottom;
  return std::abs(y - pixel) < 2 && span.left <= x && x <= span.right;
}

// The limits are strict, so a cursor exactly at an axis end, where it would lie on the frame, is
// not drawn.
bool Cursor::lineDrawable(int p) const {
  return axis == 0 ? span.left < p && p < span.right : span.top < p && p < span.bottom;
}

// The pixels to repaint for a line at p. The margin is one pixel more than the pen width, 4 for a
// pen of 3; with less, parts of a moved line could stay on the window.
QRect Cursor::lineRect(int p) const {
  int w = std::max(penWidth, 1) + 1;
  if (axis == 0) return QRect(QPoint(p - w, span.top - w), QPoint(p + w, span.bottom + w));
  return QRect(QPoint(span.left - w, p - w), QPoint(span.right + w, p + w));
}

// ---- marks ----

bool Marker::pixelOf(const RECT& p, int* px, int* py) const {
  if (xMax == kUnsetMax || xMin == kUnsetMin || yMax == kUnsetMax || yMin == kUnsetMin) return false;
  if (x == kUnsetMax || y == kUnsetMax) return false;
  // Written as a negated test so that a NaN coordinate is refused as well.
  if (!(x >= xMin && x <= xMax && y >= yMin && y <= yMax)) return false;
  // Distances are proportional after the transform: on a log10 axis from 1 to 100 over 200 pixels,
  // the value 10 lies at 100.
  int ox = toPixel((transform(typeX, x) - transform(typeX, xMin)) * (p.right - p.left) /
                   (transform(typeX, xMax) - transform(typeX, xMin)));
  int oy = toPixel((transform(typeY, y) - transform(typeY, yMin)) * (p.bottom - p.top) /
                   (transform(typeY, yMax) - transform(typeY, yMin)));
  *px = reverseX ? p.right - ox : p.left + ox;
  *py = reverseY ? p.top + oy : p.bottom - oy;
  // toPixel turns a NaN or infinite quotient into a pixel about ten million away, which this test
  // rejects.
  return *px >= p.left && *px <= p.right && *py >= p.top && *py <= p.bottom;
}

// ---- plot ----

GraphPlot::GraphPlot() { reset(); }

QFont GraphPlot::screenFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(11);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

// Text grows with the shorter side: 3000 by 2000 pixels give a width of 40 and a height of 80.
// Below 50 pixels both are 0, which print has to allow for.
void GraphPlot::printFontSize(const RECT& r, int* height, int* width) {
  int m = std::min(std::abs(r.right - r.left), std::abs(r.bottom - r.top));
  *width = m / 50;
  *height = 2 * (m / 50);
}

void GraphPlot::reset() {
  series_.clear();
  cursors_.clear();
  marks_.clear();
  automatic_[0] = automatic_[1] = true;
  ascending_ = true;
  for (int a = 0; a < 2; ++a) {
    dataMax_[a] = fixedMax_[a] = kUnsetMax;
    dataMin_[a] = fixedMin_[a] = kUnsetMin;
    scaleType_[a] = GRPMOD_SCALE_LINEAR;
    reverse_[a] = false;
  }
  showScales_ = true;
  showGrid_ = true;
  showLabels_ = false;
  yLabel_.clear(), title_.clear(), thirdLabel_.clear(), xLabel_.clear();
  xUnit_.clear(), yUnit_.clear();
  plotRect_ = RECT{};
  background_ = graphkit::colorFromRef(kWindowColour);
  font_ = screenFont();
}

// t must not be null, since it is assigned to a string. Other values of which change nothing.
void GraphPlot::setLabel(int which, const char* t) {
  if (which == 0) xLabel_ = t;
  if (which == 1) yLabel_ = t;
  if (which == 2) thirdLabel_ = t;
}

void GraphPlot::setUnit(int axis, const char* t) {
  if (axis == 0) xUnit_ = t;
  if (axis == 1) yUnit_ = t;
}

// The ends may come in either order. zoomToRect relies on this, because on a flipped axis the left
// pixel holds the larger value.
void GraphPlot::setFixedScale(int axis, double a, double b) {
  fixedMax_[axis] = a > b ? a : b;
  fixedMin_[axis] = a > b ? b : a;
}

// Scales, curves, cursors, marks and zooms all take their axis ends from here, so they agree on
// margins and raised ends.
GraphPlot::Range GraphPlot::axisRange(int axis) const {
  bool automatic = automatic_[axis];
  double lo = automatic ? dataMin_[axis] : fixedMin_[axis];
  double hi = automatic ? dataMax_[axis] : fixedMax_[axis];
  // Tested on the raw ends, because the margin that axisEnds adds could turn an unset mark into an
  // ordinary number.
  bool set = lo != kUnsetMin && hi != kUnsetMax;
  AxisEnds e = axisEnds(axis == 0, automatic, scaleType_[axis], lo, hi);
  return {e.lo, e.hi, set && std::isfinite(e.lo) && std::isfinite(e.hi)};
}

// Gives the ends as the axis is drawn, margin included, also for an automatic axis. Both outputs
// are written even when the result is false.
bool GraphPlot::getFixedScale(int axis, double* minimum, double* maximum) const {
  Range r = axisRange(axis);
  if (minimum) *minimum = r.lo;
  if (maximum) *maximum = r.hi;
  return r.valid;
}

bool GraphPlot::setScaleType(int axis, int type) {
  if (type < GRPMOD_SCALE_LINEAR || type > GRPMOD_SCALE_LOG2) return false;
  scaleType_[axis] = type;
  return true;
}

void GraphPlot::reverse(int axis, bool reversed) {
  reverse_[axis] = reversed;
  recalcDataRange();
}

void GraphPlot::setShowGraphs(bool v) {
  for (Series& s : series_) s.visible = v;
}

// Each extent that is unset or exceeded by the series takes the series' value.
void GraphPlot::widenExtents(const Series& s) {
  if (dataMax_[0] == kUnsetMax || dataMax_[0] < s.xMax) dataMax_[0] = s.xMax;
  if (dataMin_[0] == kUnsetMin || dataMin_[0] > s.xMin) dataMin_[0] = s.xMin;
  if (dataMax_[1] == kUnsetMax || dataMax_[1] < s.yMax) dataMax_[1] = s.yMax;
  if (dataMin_[1] == kUnsetMin || dataMin_[1] > s.yMin) dataMin_[1] = s.yMin;
}

// Reads the caller's arrays again, so values changed in place take effect at the next drawScreen.
void GraphPlot::recalcDataRange() {
  for (int a = 0; a < 2; ++a) {
    dataMax_[a] = kUnsetMax;
    dataMin_[a] = kUnsetMin;
  }
  size_t ascendingCount = 0;
  for (Series& s : series_) {
    s.recalcExtents();
    widenExtents(s);
    if (s.ascending) ++ascendingCount;
  }
  ascending_ = !series_.empty() && ascendingCount == series_.size();
}

// Returns the id of the new series or -1. An x of 1, 2, 1.5 is refused because its last step runs
// against the first; equal neighbours are accepted. The points are not copied.
int GraphPlot::addSeries(const double* x, const double* y, int n) {
  if (!x || !y || n < 1) return -1;
  if (n > 1) {
    double d = x[1] - x[0];
    for (int i = 1; i < n; ++i)
      if ((x[i] - x[i - 1]) * d < 0) return -1;
  }
  bool up = x[0] <= x[n - 1];
  // The first series sets the direction of X, and a later one running the other way is refused,
  // since the plot has one direction for its X axis. Equal end values fit both directions.
  if (series_.empty()) {
    ascending_ = up;
  } else if ((ascending_ && x[n - 1] < x[0]) || (!ascending_ && x[0] < x[n - 1])) {
    return -1;
  }
  Series s;
  s.x = x;
  s.y = y;
  s.n = n;
  s.id = smallestFreeId(series_);
  s.recalcExtents();
  widenExtents(s);
  series_.push_back(s);
  return s.id;
}

void GraphPlot::deleteSeries(int id) {
  auto it = std::find_if(series_.begin(), series_.end(), [id](const Series& s) { return s.id == id; });
  if (it == series_.end()) return;
  // Bound cursors hold a pointer into the arrays of the series, which the caller may free once it
  // is deleted, so they go with it. Unbound cursors stay.
  std::erase_if(cursors_, [id](const Cursor& c) { return c.isBound() && c.seriesId == id; });
  series_.erase(it);
  recalcDataRange();
}

void GraphPlot::deleteAllSeries() {
  std::erase_if(cursors_, [](const Cursor& c) { return c.isBound(); });
  series_.clear();
}

void GraphPlot::setSeriesStyle(int id, int penStyle, int width, COLORREF colour) {
  if (Series* s = findSeries(id)) {
    s->penStyle = penStyle;
    s->penWidth = width;
    s->colour = colour;
  }
}

Series* GraphPlot::findSeries(int id) { return findById(series_, id); }
Cursor* GraphPlot::findCursor(int id) { return findById(cursors_, id); }
Marker* GraphPlot::findMark(int id) { return findById(marks_, id); }
const Cursor* GraphPlot::cursor(int id) const { return const_cast<GraphPlot*>(this)->findCursor(id); }

// ---- cursors of the plot ----

void GraphPlot::setCursorAxis(Cursor& c) const {
  Range r = axisRange(c.axis);
  c.axisMin = r.lo;
  c.axisMax = r.hi;
  c.reversed = c.axis == 0 ? flipX() : reverse_[1];
}

// An axis of 0 makes a vertical line, 1 a horizontal one. With an unknown seriesId the cursor is
// still added, but unbound, and moves freely.
int GraphPlot::addCursor(int seriesId, int axis, double position, bool placeNow, QRegion* dirty) {
  Cursor c;
  c.id = smallestFreeId(cursors_);
  c.axis = axis;
  c.span = plotRect_;
  setCursorAxis(c);
  if (seriesId != -1) {
    if (Series* s = findSeries(seriesId)) {
      c.seriesId = seriesId;
      // The cursor snaps to the coordinates of its own axis: the x values for a vertical line, the
      // y values for a horizontal one.
      c.bound = axis == 0 ? s->x : s->y;
      c.boundCount = s->n;
    }
  }
  cursors_.push_back(c);
  if (placeNow) setCursorPosition(c.id, position, dirty);
  return c.id;
}

// Draws a cursor at its new pixel at once: the old line and the new one are repainted.
void GraphPlot::placeCursor(Cursor& c, QRegion* dirty) {
  if (!c.visible) return;
  if (c.pixel == -1 || isEmptyRect(c.span)) c.pixel = c.valueToPixel(c.position, c.span);
  // A drag that stays at the same data point ends here, without a repaint.
  if (c.pixel == c.drawnPixel) return;
  if (dirty) {
    if (c.lineDrawable(c.drawnPixel)) *dirty += c.lineRect(c.drawnPixel);
    if (c.lineDrawable(c.pixel)) *dirty += c.lineRect(c.pixel);
  }
  // drawCursorLine draws at drawnPixel. It changes last, because the lines above still need the
  // old place.
  c.drawnPixel = c.pixel;
}

// The value is snapped before its pixel is taken, so line and reported position agree: bound to
// 400, 410 and 420, a v of 413 puts the cursor at 410.
void GraphPlot::setCursorPosition(int id, double v, QRegion* dirty) {
  Cursor* c = findCursor(id);
  if (!c) return;
  c->position = c->snap(v);
  c->pixel = c->valueToPixel(c->position, c->span);
  placeCursor(*c, dirty);
}

// The index is turned into its value and not stored. cursorIndex searches for that value again and
// reports the first among equal ones.
void GraphPlot::setCursorIndex(int id, int index, QRegion* dirty) {
  Cursor* c = findCursor(id);
  if (!c || !c->isBound() || index < 0 || index >= c->boundCount) return;
  setCursorPosition(id, c->bound[index], dirty);
}

// Goes from pixel to value, snaps and returns to a pixel, so a bound cursor jumps from point to
// point instead of following the mouse. Of x and y only the coordinate along the cursor's axis
// counts.
void GraphPlot::dragCursor(int id, int x, int y, QRegion* dirty) {
  Cursor* c = findCursor(id);
  if (!c) return;
  c->position = c->snap(c->pixelToValue(x, y, c->span));
  c->pixel = c->valueToPixel(c->position, c->span);
  placeCursor(*c, dirty);
}

bool GraphPlot::deleteCursor(int id) {
  if (cursors_.empty()) return false;
  auto it = std::find_if(cursors_.begin(), cursors_.end(), [id](const Cursor& c) { return c.id == id; });
  if (it != cursors_.end()) cursors_.erase(it);
  return true;
}

void GraphPlot::setShowCursors(bool v) {
  for (Cursor& c : cursors_) c.visible = v;
}

void GraphPlot::setCursorStyle(int id, int penStyle, int width, COLORREF colour) {
  if (Cursor* c = findCursor(id)) {
    c->penStyle = penStyle;
    c->penWidth = width;
    c->colour = colour;
  }
}

// Where lines overlap, the cursor added first is taken. -1 means none, which cursor() turns into
// null.
int GraphPlot::cursorAt(int x, int y) const {
  for (const Cursor& c : cursors_)
    if (c.hitTest(x, y)) return c.id;
  return -1;
}

// An unknown id and a cursor that was never placed both give 0.0.
double GraphPlot::cursorPosition(int id) const {
  const Cursor* c = cursor(id);
  return c && c->position != kUnsetMax ? c->position : 0.0;
}

// Gives -1 for an unbound cursor, one never placed, and one whose series is hidden.
int GraphPlot::cursorIndex(int id) const {
  const Cursor* c = cursor(id);
  if (!c || !c->isBound() || c->position == kUnsetMax) return -1;
  auto it = std::find_if(series_.begin(), series_.end(), [c](const Series& s) { return s.id == c->seriesId; });
  if (it == series_.end() || !it->visible) return -1;
  const double* values = c->axis == 0 ? it->x : it->y;
  if (!values || it->n < 1) return -1;
  return nearestIndex(values, it->n, c->position);
}

// ---- marks of the plot ----

int GraphPlot::addMark(int side, double x, double y) {
  Marker m;
  m.id = smallestFreeId(marks_);
  m.side = side & 0xFFFF;
  m.x = x;
  m.y = y;
  marks_.push_back(m);
  return m.id;
}

// The label's box: below the triangle of a mark below the point, above the triangle of a
// mark above it, kept within the plot's width; other sides put it one text height below
// the top of the window.
QRect GraphPlot::labelRect(const Marker& m, int px, int py) const {
  QFontMetrics fm(font_);
  QSize sz = fm.size(Qt::TextSingleLine, text(m.label));
  int left = px;
  if (left + sz.width() > plotRect_.right) left = plotRect_.right - sz.width();
  // Comes after the shift to the left, so a label wider than the plot begins at the left edge and
  // runs over the right one.
  if (left < plotRect_.left) left = plotRect_.left;
  // The triangles of drawMark reach 7 pixels from the point, so 8 keeps the label clear of them.
  int top = m.side == GRPMOD_MARK_BELOW ? py + 8 : (m.side == GRPMOD_MARK_ABOVE ? py - 8 - sz.height() : sz.height());
  return QRect(left, top, sz.width(), sz.height());
}

// The pixels to repaint for a mark: its triangle on whichever side it points, and the label with
// one pixel around it.
QRect GraphPlot::markRect(const Marker& m, int px, int py) const {
  QRect r(QPoint(px - 8, py - 8), QPoint(px + 8, py + 8));
  if (!m.label.empty()) r |= labelRect(m, px, py).adjusted(-1, -1, 1, 1);
  return r;
}

// Returns 1 when the mark is shown at its new place, 0 when that lies outside the plot, and -1 for
// an unknown id.
int GraphPlot::moveMark(int id, double x, double y, QRegion* dirty) {
  Marker* m = findMark(id);
  if (!m) return -1;
  m->x = x;
  m->y = y;
  // The old place must be added before drawnX and drawnY are overwritten, or the old triangle
  // would stay on the window.
  if (m->drawnX != -1 && dirty) *dirty += markRect(*m, m->drawnX, m->drawnY);
  int px, py;
  if (!m->pixelOf(plotRect_, &px, &py)) {
    m->drawnX = m->drawnY = -1;
    return 0;
  }
  m->drawnX = px;
  m->drawnY = py;
  if (dirty) *dirty += markRect(*m, px, py);
  return 1;
}

void GraphPlot::deleteMark(int id) {
  auto it = std::find_if(marks_.begin(), marks_.end(), [id](const Marker& m) { return m.id == id; });
  if (it != marks_.end()) marks_.erase(it);
}

bool GraphPlot::setMarkLabel(int id, const char* t) {
  Marker* m = findMark(id);
  if (!t || !m) return false;
  m->label = t;
  return true;
}

// ---- zoom ----

bool GraphPlot::zoomToRect(const RECT& b) {
  const RECT& p = plotRect_;
  if (b.left < p.left || b.top < p.top || b.right > p.right || b.bottom > p.bottom) return false;
  Range rx = axisRange(0), ry = axisRange(1);
  if (!rx.valid || !ry.valid || p.right == p.left || p.bottom == p.top) return false;
  int tx = scaleType_[0], ty = scaleType_[1];
  // Undoes the mapping of the axis in transformed units: halfway along a log10 axis from 1 to 100
  // lies 10, not 50.5.
  auto valueX = [&](int x) {
    double o = flipX() ? p.right - x : x - p.left;
    return inverse(tx, transform(tx, rx.lo) + o * (transform(tx, rx.hi) - transform(tx, rx.lo)) / (p.right - p.left));
  };
  auto valueY = [&](int y) {
    double o = reverse_[1] ? y - p.top : p.bottom - y;
    return inverse(ty, transform(ty, ry.lo) + o * (transform(ty, ry.hi) - transform(ty, ry.lo)) / (p.bottom - p.top));
  };
  // rx and ry were read before this, so the conversions below still use the old ranges while the
  // new ones are being set.
  automatic_[0] = automatic_[1] = false;
  setFixedScale(0, valueX(b.left), valueX(b.right));
  setFixedScale(1, valueY(b.bottom), valueY(b.top));
  return true;
}

// ---- drawing ----

void GraphPlot::drawScreen(QImage& image) {
  // Must come first: the scales drawn by drawBody and the curves both depend on this range.
  recalcDataRange();
  font_ = screenFont();
  {
    // This painter has to end before drawSeries, which writes to the image directly or opens a
    // painter of its own on it; Qt allows one painter at a time on an image.
    QPainter p(&image);
    p.setFont(font_);
    drawBody(p, RECT{0, 0, image.width(), image.height()}, false, &image);
  }
  if (!isInverted(plotRect_)) drawSeries(nullptr, &image);
  // Comes last, as it needs the new plot rectangle and the X direction that drawSeries settles.
  placeOverlay();
}

void GraphPlot::print(QPainter& p, const RECT& r) {
  // The screen's layout (plot rectangle, cursor and mark places) stays as it is, so that
  // hit tests, drags and zooms after printing keep working on the window.
  RECT savedRect = plotRect_;
  std::vector<Cursor> savedCursors = cursors_;
  std::vector<Marker> savedMarks = marks_;
  QFont savedFont = font_;

  p.save();
  p.setClipping(false);
  int h, w;
  printFontSize(r, &h, &w);
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  f.setPixelSize(std::max(1, h * 85 / 100));
  int natural = QFontMetrics(f, p.device()).averageCharWidth();
  // Stretches the font to the wanted average width: a natural width of 10 and a w of 12 give 120
  // %. The limits are those that QFont accepts.
  if (natural > 0 && w > 0) f.setStretch(std::clamp(100 * w / natural, 1, 4000));
  font_ = f;
  p.setFont(f);
  drawBody(p, r, true, nullptr);
  if (!isInverted(plotRect_)) drawSeries(&p, nullptr);
  placeOverlay();
  // Drawn in plain colours, without the XOR that the window uses over its cached picture.
  for (const Cursor& c : cursors_) drawCursorLine(p, c, false);
  for (const Marker& m : marks_) drawMark(p, m, false);
  p.restore();

  plotRect_ = savedRect;
  cursors_ = std::move(savedCursors);
  marks_ = std::move(savedMarks);
  font_ = savedFont;
}

void GraphPlot::drawBody(QPainter& p, const RECT& r, bool printing, QImage* image) {
  // Measured for the device being painted, since a printer's resolution differs from the screen's.
  QFontMetrics fm(p.font(), p.device());
  int h = fm.height(), w = fm.averageCharWidth();
  LayoutTexts t;
  t.showLabels = showLabels_;
  t.hasTitle = !title_.empty();
  t.hasYLabelOrThird = !yLabel_.empty() || !thirdLabel_.empty();
  t.hasYUnit = !yUnit_.empty();
  t.hasXLabelOrUnit = !xLabel_.empty() || !xUnit_.empty();
  // Everything drawn from here on, and later the curves, cursors and marks, is placed by this
  // rectangle.
  plotRect_ = calcPlotRect(r, t, h, w);

  QRect all = toQRect(r);
  if (image && all == image->rect()) {
    image->fill(Qt::white);
  } else {
    p.fillRect(all, Qt::white);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  // A print leaves out the plot's background colour and stays white.
  QColor plotFill = printing ? QColor(Qt::white) : background_;
  if (plotFill != QColor(Qt::white)) p.fillRect(toQRect(plotRect_), plotFill);
  QPen frame(Qt::black, 2);
  frame.setJoinStyle(Qt::MiterJoin);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(toQRect(plotRect_));
  if (isInverted(plotRect_)) return;
  if (showLabels_) drawLabels(p, h, w, fm.maxWidth());
  drawScales(p, h, w);
}

// Texts at the right are not measured but allowed one and a half average widths per character:
// with w = 6, a third label of 8 characters starts 72 pixels left of the plot's right edge.
void GraphPlot::drawLabels(QPainter& p, int h, int w, int maxW) {
  QFontMetrics fm(p.font(), p.device());
  p.setPen(Qt::black);
  const RECT& P = plotRect_;
  auto len = [](const std::string& s) { return static_cast<int>(text(s).size()); };
  auto out = [&](const std::string& s, int x, int y) {
    if (!s.empty()) textOut(p, fm, x, y, text(s));
  };
  out(yLabel_, P.left + maxW, P.top - 3 * h / 2);
  out(title_, P.left + (P.right - P.left) / 2 - (len(title_) * w) / 2, P.top - 2 * h);
  out(thirdLabel_, P.right - 3 * len(thirdLabel_) * w / 2, P.top - 3 * h / 2);
  out(yUnit_, P.left - 3 * len(yUnit_) * w / 2, P.top - 3 * h / 2);
  // The label stands left of the unit, with room for one more character between them.
  out(xLabel_, P.right - 3 * (len(xUnit_) + len(xLabel_) + 1) * w / 2, P.bottom + 5 * h / 4);
  out(xUnit_, P.right - 3 * len(xUnit_) * w / 2, P.bottom + 5 * h / 4);
}

void GraphPlot::drawScales(QPainter& p, int h, int w) {
  if (series_.empty()) return;
  drawAxisScale(p, 0, h, w);
  drawAxisScale(p, 1, h, w);
}

// Walks along the ticks by an index k, drawing a grid line and a text at each. It draws nothing
// when the range is invalid or has no usable step.
void GraphPlot::drawAxisScale(QPainter& p, int axis, int h, int w) {
  Range r = axisRange(axis);
  if (!r.valid) return;
  const RECT& P = plotRect_;
  int type = scaleType_[axis];
  double step = calcTickStep(r.lo, r.hi, kTickIntervals, type);
  // For the natural and binary logarithm 5·base^j lies beyond base^(j+1): those axes
  // get one tick per power where the common logarithm gets two.
  if (step == -0.5 && type != GRPMOD_SCALE_LOG10) step = -1.0;
  if (!std::isfinite(step) || step == 0.0) return;
  // On a linear axis k counts steps: from 3 to 17 the step is 2.5 and k starts at 2, the tick at
  // 5. On a logarithmic one it is the exponent.
  double k = step > 0 ? std::ceil(r.lo / step) : firstLogTick(type, step, r.lo);
  double tLo = transform(type, r.lo), den = transform(type, r.hi) - tLo;
  if (!std::isfinite(k) || !std::isfinite(den) || den == 0.0) return;
  const bool isX = axis == 0;
  const double length = isX ? P.right - P.left : P.bottom - P.top;
  const bool flip = isX ? flipX() : reverse_[1];
  // Multiplied by this sign, pixel distances grow with the value, so the tests in the loop serve
  // all directions. On an upright Y axis it is -1, because pixels count downwards.
  const int up = isX ? (flip ? -1 : 1) : (flip ? 1 : -1);  // pixel direction of growing values
  const double lowEnd = isX ? (flip ? P.right : P.left) : (flip ? P.top : P.bottom);
  const double highEnd = isX ? (flip ? P.left : P.right) : (flip ? P.bottom : P.top);
  const double kStep = step > 0 ? 1.0 : std::fabs(step);

  QFontMetrics fm(p.font(), p.device());
  QPen grid(Qt::black, 0, Qt::DotLine);
  double prev = NAN;
  // The bound stops the loop should a very small step ask for a huge number of ticks.
  for (int guard = 0; guard < 10000; ++guard, k += kStep) {
    // Each value is computed from its index, so rounding errors do not add up along the axis.
    double v = tickValue(type, step, k);
    double off = (transform(type, v) - tLo) * length / den;
    // Descending X data mirror the axis, and reverse_ mirrors it once more, so both together give
    // the plain direction.
    if (isX && !ascending_) off = length - off;
    double px = isX ? (reverse_[0] ? P.right - off : P.left + off) : (reverse_[1] ? P.top + off : P.bottom - off);
    if (!std::isfinite(px)) break;
    if ((px - highEnd) * up > 0) break;             // beyond the upper end
    if (!std::isnan(prev) && (px - prev) * up <= 0) break;  // no progress: step too small
    prev = px;
    // Skipped rather than ended, since later ticks can still fall within the plot.
    if ((px - lowEnd) * up < 0) continue;  // below the lower end
    int pix = toPixel(px);
    if (showGrid_) {
      double a = isX ? P.left : P.top, b = isX ? P.right : P.bottom;
      // Grid lines within 4 pixels of the frame are left out, as they would run into it.
      if (px - a > 4 && b - px > 4) {
        p.setPen(grid);
        if (isX) p.drawLine(pix, P.top, pix, P.bottom);
        else p.drawLine(P.left, pix, P.right, pix);
      }
    }
    if (showScales_) {
      QString s = QString::fromStdString(tickText(step, v));
      p.setPen(Qt::black);
      if (isX) {
        int left = pix - fm.horizontalAdvance(s) / 2;
        // At the right edge the text is moved to end at the frame, judged by its average width,
        // instead of being centred on the tick.
        if (pix >= P.right) left = P.right - static_cast<int>(s.size()) * w;
        textOut(p, fm, left, P.bottom + h / 3, s);
      } else {
        textOut(p, fm, P.left - (static_cast<int>(s.size()) + 2) * w, pix - h / 2, s);
      }
    }
  }
}

// The screen passes an image and printing a painter; the other one is null. Curves come after the
// grid and so lie over it.
void GraphPlot::drawSeries(QPainter* painter, QImage* image) {
  const RECT& P = plotRect_;
  if (series_.empty() || isEmptyRect(P)) return;
  const Series& lastSeries = series_.back();
  if (lastSeries.x && lastSeries.n >= 1) ascending_ = lastSeries.x[0] <= lastSeries.x[lastSeries.n - 1];
  Range rx = axisRange(0), ry = axisRange(1);
  if (!rx.valid || !ry.valid) return;
  const int tx = scaleType_[0], ty = scaleType_[1];
  auto displayEnd = [](int type, double v) { return isLogType(type) && v < 1.0 ? 1.0 : v; };
  double xMin = displayEnd(tx, rx.lo), xMax = displayEnd(tx, rx.hi);
  double yMin = displayEnd(ty, ry.lo), yMax = displayEnd(ty, ry.hi);
  if (!(xMax > xMin) || !(yMax > yMin)) return;

  SeriesMapping m;
  // One pixel is taken off at the left and right, so that the curve keeps off the frame there.
  m.q = RECT{P.left + 1, P.top, P.right - 1, P.bottom};
  m.typeX = tx;
  m.typeY = ty;
  // Pixels per unit of the transformed value: a log10 axis from 1 to 100 over 200 pixels gives 100
  // for each power of ten.
  m.sx = (m.q.right - m.q.left) / (transform(tx, xMax) - transform(tx, xMin));
  m.sy = (m.q.bottom - m.q.top) / (transform(ty, yMax) - transform(ty, yMin));
  if (m.sx == 0.0 || m.sy == 0.0 || !std::isfinite(m.sx) || !std::isfinite(m.sy)) return;
  m.oy = transform(ty, yMin);
  m.reverseX = reverse_[0];
  m.reverseY = reverse_[1];

  for (const Series& s : series_) {
    if (!s.visible || !s.x || !s.y || s.n < 1) continue;
    m.descending = !s.ascending;
    // A curve is measured from the end where its data begin, the largest x for a descending
    // series.
    m.ox = transform(tx, s.ascending ? xMin : xMax);
    bool thin = (s.penStyle == GRPMOD_PS_SOLID || s.penStyle == 6) && s.penWidth <= 1;
    // Thin curves on the screen are written into the image directly, and decimate_ applies just to
    // them. Wide, dashed and printed ones go through a painter.
    if (image && thin) {
      QColor c = graphkit::colorFromRef(s.colour);
      ImageLineSink sink(*image, c.rgba());
      drawPolyline(m, s.x, s.y, s.n, decimate_, sink);
      continue;
    }
    // Dashes run on along the whole length of the curve and wide pens join its segments, so
    // a curve drawn with the painter keeps every point.
    PainterLineSink sink(polyPoints_, polyRuns_);
    drawPolyline(m, s.x, s.y, s.n, false, sink);
    if (image) {
      // Opened for this curve alone and closed before the next one, which may write to the image
      // directly.
      QPainter p(image);
      p.setPen(makePen(s.penStyle, s.penWidth, s.colour));
      sink.flush(p);
    } else if (painter) {
      painter->setPen(makePen(s.penStyle, s.penWidth, s.colour));
      sink.flush(*painter);
    }
  }
}

// Gives cursors and marks the axis ends, directions and plot rectangle of the drawing just made.
// Without it they would keep the places of an earlier layout after a resize or zoom.
void GraphPlot::placeOverlay() {
  const RECT& P = plotRect_;
  for (Cursor& c : cursors_) {
    setCursorAxis(c);
    // A hidden cursor gets the new axis ends but keeps its old span and pixel.
    if (!c.visible) continue;
    if (c.pixel == -1 || c.pixel == c.drawnPixel || isEmptyRect(c.span) || !sameRect(c.span, P))
      c.pixel = c.valueToPixel(c.position, P);
    c.span = P;
    c.drawnPixel = c.pixel;
  }
  Range rx = axisRange(0), ry = axisRange(1);
  for (Marker& m : marks_) {
    // An invalid range is passed on as unset, which makes pixelOf fail and hides the mark.
    m.xMin = rx.valid ? rx.lo : kUnsetMin;
    m.xMax = rx.valid ? rx.hi : kUnsetMax;
    m.yMin = ry.valid ? ry.lo : kUnsetMin;
    m.yMax = ry.valid ? ry.hi : kUnsetMax;
    m.typeX = scaleType_[0];
    m.typeY = scaleType_[1];
    m.reverseX = flipX();
    m.reverseY = reverse_[1];
    int px, py;
    if (m.pixelOf(P, &px, &py)) {
      m.drawnX = px;
      m.drawnY = py;
    } else {
      m.drawnX = m.drawnY = -1;
    }
  }
}

COLORREF GraphPlot::backgroundRef() const {
  return RGB(background_.red(), background_.green(), background_.blue());
}

void GraphPlot::drawCursorLine(QPainter& p, const Cursor& c, bool xorMode) const {
  if (!c.visible || !c.lineDrawable(c.drawnPixel)) return;
  COLORREF bg = backgroundRef();
  // XOR with the background beforehand makes the line show its own colour there: red on white is
  // drawn as cyan, which XOR turns back into red. Over curves and grid lines the colour differs.
  p.setPen(makePen(c.penStyle, c.penWidth, xorMode ? (c.colour ^ bg) : c.colour));
  int d = c.drawnPixel;
  if (c.axis == 0) p.drawLine(d, c.span.top, d, c.span.bottom);
  else p.drawLine(c.span.left, d, c.span.right, d);
}

void GraphPlot::drawMark(QPainter& p, const Marker& m, bool xorMode) const {
  if (m.drawnX == -1) return;
  int x = m.drawnX, y = m.drawnY;
  QPolygon tri;
  switch (m.side) {
    case GRPMOD_MARK_RIGHT: tri << QPoint(x + 1, y) << QPoint(x + 7, y + 6) << QPoint(x + 7, y - 6); break;
    case GRPMOD_MARK_BELOW: tri << QPoint(x, y + 1) << QPoint(x - 6, y + 7) << QPoint(x + 6, y + 7); break;
    case GRPMOD_MARK_LEFT: tri << QPoint(x - 1, y) << QPoint(x - 7, y - 6) << QPoint(x - 7, y + 6); break;
    case GRPMOD_MARK_ABOVE: tri << QPoint(x, y - 1) << QPoint(x + 6, y - 7) << QPoint(x - 6, y - 7); break;
    default: break;
  }
  const COLORREF blue = RGB(0, 0, 255);
  if (!tri.isEmpty()) {
    COLORREF bg = backgroundRef();
    // One filled primitive, so that XOR touches every pixel once.
    p.setPen(Qt::NoPen);
    p.setBrush(graphkit::colorFromRef(xorMode ? (blue ^ bg) : blue));
    p.drawPolygon(tri);
    p.setBrush(Qt::NoBrush);
  }
  if (m.label.empty()) return;
  QRect label = labelRect(m, x, y);
  QFontMetrics fm(font_, p.device());
  QPainter::CompositionMode mode = p.compositionMode();
  // The label is plain black text, not XORed. The caller's mode is put back afterwards for the
  // marks still to come.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setPen(Qt::black);
  p.setFont(font_);
  textOut(p, fm, label.left(), label.top(), text(m.label));
  p.setCompositionMode(mode);
}

// Needs the cached picture freshly painted below it: a second XOR on the same pixels would erase
// the cursors and triangles instead of drawing them.
void GraphPlot::drawOverlay(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  for (const Cursor& c : cursors_) drawCursorLine(p, c, true);
  for (const Marker& m : marks_) drawMark(p, m, true);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace orvex::plotline
