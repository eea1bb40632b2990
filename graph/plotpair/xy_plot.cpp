/*
 * Holds the entries, texts and layout of one graph and paints them, either straight into a print
 * painter or through a cached picture for the screen. draw decides whether the cache still fits
 * and leaves the painting to drawScene, which first lays out the rectangles from the font metrics
 * and then gathers the value ranges. Ticks, locus and markers are all mapped through scaleMin and
 * scaleMax, so those two steps must come before them. The diagrams form two families: one plots
 * single points over the locus, the other plots pairs of entries, a square in the box and a circle
 * in the plot.
 */
#include "xy_plot.h"

#include "graph/kit/scale.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <cfloat>
#include <cmath>

#include "graph/kit/control_kit.h"
#include "graph/kit/locus.h"
#include "platform/cnumber.h"

namespace orvex::plotpair {

namespace kit = orvex::graphkit;
using kit::Locus;
using kit::LocusBox;
using kit::locusFor;

bool isLightnessFamily(int diagram) { return diagram == kStyleLxy || diagram == kStyleLuv; }

// Only the low 16 bits count, so 0x10004 is read as 4. A code can be valid in one diagram and not
// in another: 4 is horizontal in types 1 and 3, while 0 gives None in type 2, whose horizontal
// axis has code 6.
Axis axisFromCode(int diagram, int code) {
  switch (code & 0xFFFF) {
    case kAxisX:
      return diagram == kStyleXy ? Axis::Horizontal : Axis::None;
    case kAxisY:
      return diagram == kStyleXy ? Axis::Vertical : Axis::None;
    case kAxisL:
      return isLightnessFamily(diagram) ? Axis::Lightness : Axis::None;
    case kAxisU:
      return diagram == kStyleUv || diagram == kStyleLuv ? Axis::Horizontal : Axis::None;
    case kAxisV:
      return diagram == kStyleUv || diagram == kStyleLuv ? Axis::Vertical : Axis::None;
    case kAxisLx:
      return diagram == kStyleLxy ? Axis::Horizontal : Axis::None;
    case kAxisLy:
      return diagram == kStyleLxy ? Axis::Vertical : Axis::None;
    default:
      return Axis::None;
  }
}

void XYGraphPlot::reset() {
  entries_.clear();
  diagram_ = kStyleXy;
  observer_ = kObserver2;
  ticks_[0] = ticks_[1] = ticks_[2] = 5;
  showGrid_ = showLabels_ = showScales_ = true;
  vLabel_.clear();
  title_.clear();
  hLabel_.clear();
  lLabel_.clear();
  hUnit_.clear();
  vUnit_.clear();
  lUnit_.clear();
  plot_ = box_ = RECT{};
  const QPalette pal = QGuiApplication::palette();
  plotBrush_ = pal.color(QPalette::Base);
  frameColour_ = pal.color(QPalette::WindowText);
  screenFont_ = kit::screenFont();
  cache_ = QImage();
  cacheRect_ = RECT{-1, -1, -1, -1};
  dirty_ = true;
}

int XYGraphPlot::nextFreeId() const {
  return kit::smallestFreeId(entries_, [](const Entry& e) { return e.id; });
}

int XYGraphPlot::add(int kind, double h, double v) {
  Entry e;
  e.kind = kind;
  e.id = nextFreeId();
  e.h = h;
  e.v = v;
  entries_.push_back(e);
  return e.id;
}

int XYGraphPlot::addPoint(double h, double v) {
  if (diagram_ != kStyleXy && diagram_ != kStyleUv) return -1;
  int id = add(0, h, v);
  mark();
  return id;
}

int XYGraphPlot::addLightnessPair(double l, double h, double v) {
  if (!isLightnessFamily(diagram_)) return -1;
  // The lightness entry goes in first because its id is the one returned; deleteEntry and
  // setEntryPen look for the point at id + 1. The lightness is stored in v, so the box uses the
  // same vertical mapping as the plot.
  int id = add(1, 0.0, l);
  add(0, h, v);
  mark();
  return id;
}

void XYGraphPlot::deleteEntry(int id) {
  bool pair = isLightnessFamily(diagram_);
  // In the lightness family id must be the one addLightnessPair returned: with pairs 0,1 and 2,3,
  // passing 2 removes one pair, but passing 1 would remove 1 and 2 and split both.
  entries_.remove_if([&](const Entry& e) { return e.id == id || (pair && e.id == id + 1); });
  mark();
}

void XYGraphPlot::deleteAll() {
  entries_.clear();
  mark();
}

bool XYGraphPlot::setEntryPen(int id, int penStyle, int width, COLORREF colour) {
  auto setOne = [&](int which) {
    for (Entry& e : entries_)
      if (e.id == which) {
        e.pen = kit::penFromStyle(penStyle, width, colour);
        return true;
      }
    return false;
  };
  if (!setOne(id)) return false;
  return isLightnessFamily(diagram_) ? setOne(id + 1) : true;
}

void XYGraphPlot::setAllVisible(bool show) {
  for (Entry& e : entries_) e.visible = show;
  mark();
}

bool XYGraphPlot::setDiagram(int diagram, int observer) {
  int t = diagram & 0xFFFF;
  bool known = t >= kStyleXy && t <= kStyleLuv;
  // This check comes before any assignment, so a refused switch leaves the observer alone too.
  // Going from 0 to 1 is allowed, 0 to 2 is not, since that family works on pairs. An unknown
  // diagram is ignored, yet the observer is still taken and the result is true.
  if (known && isLightnessFamily(t) != isLightnessFamily(diagram_)) return false;
  if (known) diagram_ = t;
  int o = observer & 0xFFFF;
  if (o == kObserver2 || o == kObserver10) observer_ = o;
  return true;
}

// Sets the type without the family check of setDiagram, so it belongs before the first entry is
// added.
void XYGraphPlot::setInitialDiagram(int diagram) {
  int t = diagram & 0xFFFF;
  if (t >= kStyleXy && t <= kStyleLuv) diagram_ = t;
}

bool XYGraphPlot::setLabel(int code, const QString& t) {
  switch (axisFromCode(diagram_, code)) {
    case Axis::Horizontal:
      hLabel_ = t;
      return true;
    case Axis::Vertical:
      vLabel_ = t;
      return true;
    case Axis::Lightness:
      lLabel_ = t;
      return true;
    default:
      return false;
  }
}

bool XYGraphPlot::setUnit(int code, const QString& t) {
  switch (axisFromCode(diagram_, code)) {
    case Axis::Horizontal:
      hUnit_ = t;
      return true;
    case Axis::Vertical:
      vUnit_ = t;
      return true;
    case Axis::Lightness:
      lUnit_ = t;
      return true;
    default:
      return false;
  }
}

void XYGraphPlot::calcPlotRect(const RECT& rect, int h, int w) {
  RECT r{rect.left + 10, rect.top + 10, rect.right - 2, rect.bottom - 2};
  const RECT start = r;
  box_ = r;
  if (showLabels_) {
    if (!title_.isEmpty()) r.top += 2 * h;
    if (!vLabel_.isEmpty()) r.top += h;
  }
  if (showScales_) r.bottom -= 3 * h / 2;
  if (showLabels_) {
    if (!hLabel_.isEmpty()) r.bottom -= h;
    if (!hUnit_.isEmpty()) r.bottom -= h;
  }
  bool lightness = isLightnessFamily(diagram_);
  // The left margin holds the vertical tick texts. 29 is the 11 before the box plus the 18 between
  // box and plot, so W below is the width left for the two together.
  r.left += (lightness ? 29 : 11) * w;
  plot_ = r;
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0 || r.left >= r.right || r.top > r.bottom) return;
  int W = r.right - r.left, H = r.bottom - r.top;
  if (!lightness) {
    // The plot becomes a square on the shorter side, keeping its top left corner. With rect
    // 0,0,400,300, h 16, w 7, scales on and no texts, the room runs from 87,10 to 398,274, which
    // is 311 by 264, and right moves to 87 + 264 = 351.
    if (W > H)
      r.right = r.left + H;
    else
      r.bottom = r.top + W;
    box_ = RECT{};
  } else {
    // Splits the width 1 to 8 between box and plot: a W of 450 gives S = 400 and a box 50 wide. If
    // the height is the tighter limit, the plot's side is H and the box is H / 8 wide.
    int S = 8 * W / 9;
    box_.left = start.left + 11 * w;
    if (S > H) {
      box_.right = box_.left + H / 8;
      r.left = box_.right + 18 * w;
      r.right = r.left + H;
    } else {
      box_.right = box_.left + (W - S);
      r.left = box_.right + 18 * w;
      r.right = r.left + S;
      r.bottom = r.top + S;
    }
    box_.top = r.top;
    box_.bottom = r.bottom;
  }
  plot_ = r;
}

void XYGraphPlot::recalcRange() {
  // Reversed extremes let the first value replace both ends. A NaN coordinate changes nothing, as
  // std::max and std::min keep their first argument when the comparison fails.
  hMax_ = vMax_ = lMax_ = -DBL_MAX;
  hMin_ = vMin_ = lMin_ = DBL_MAX;
  // Hidden entries count as well, so hiding them does not move the scales.
  for (const Entry& e : entries_) {
    if (e.kind == 0) {
      hMax_ = std::max(hMax_, e.h);
      hMin_ = std::min(hMin_, e.h);
      vMax_ = std::max(vMax_, e.v);
      vMin_ = std::min(vMin_, e.v);
    } else {
      lMax_ = std::max(lMax_, e.v);
      lMin_ = std::min(lMin_, e.v);
    }
  }
  if (!isLightnessFamily(diagram_)) {
    const LocusBox b = locusFor(diagram_, observer_).box;
    hMax_ = std::max(hMax_, b.hMax);
    hMin_ = std::min(hMin_, b.hMin);
    vMax_ = std::max(vMax_, b.vMax);
    vMin_ = std::min(vMin_, b.vMin);
  } else {
    // Both axes get one range centred on zero: h from -20 to 35 and v from -10 to 50 become -50 to
    // 50 each. Starting from DBL_MIN keeps the range from being empty when all values are 0.
    double m = DBL_MIN;
    for (double v : {hMax_, hMin_, vMax_, vMin_}) m = std::max(m, std::fabs(v));
    hMax_ = vMax_ = m;
    hMin_ = vMin_ = -m;
  }
}

static void extentOf(Axis a, double hMin, double hMax, double vMin, double vMax, double lMin, double lMax, double* lo,
                     double* hi) {
  switch (a) {
    case Axis::Horizontal:
      *lo = hMin, *hi = hMax;
      break;
    case Axis::Vertical:
      *lo = vMin, *hi = vMax;
      break;
    default:
      *lo = lMin, *hi = lMax;
      break;
  }
}

double XYGraphPlot::scaleMax(Axis a) const {
  double lo, hi;
  extentOf(a, hMin_, hMax_, vMin_, vMax_, lMin_, lMax_, &lo, &hi);
  // A single value has no span to take 5% of, so the margin comes from the value itself: 50 gives
  // 52.5 here and 47.5 in scaleMin. With a span, 0 to 0.8 becomes -0.04 to 0.84.
  if (hi == lo) return hi == 0.0 ? 0.05 : 1.05 * hi;
  return hi + 0.05 * (hi - lo);
}

double XYGraphPlot::scaleMin(Axis a) const {
  double lo, hi;
  extentOf(a, hMin_, hMax_, vMin_, vMax_, lMin_, lMax_, &lo, &hi);
  if (hi == lo) return lo == 0.0 ? -0.05 : 0.95 * lo;
  return lo - 0.05 * (hi - lo);
}

// The linear tick rules are those of the 2-D plot; an empty or reversed range has no step.
double XYGraphPlot::calcTickStep(double min, double max, int count) {
  // Written as a negation so that a NaN bound is refused too.
  if (!(max > min)) return 0.0;
  double step = orvex::graphkit::calcTickStep(min, max, count, GRPMOD_SCALE_LINEAR);
  return step > 0 ? step : 0.0;
}

QString XYGraphPlot::tickText(double value, double step) {
  return QString::fromStdString(orvex::graphkit::tickText(step, value));
}

void XYGraphPlot::printFontSize(const RECT& rect, int* height, int* width) {
  int s = std::min(rect.right - rect.left, rect.bottom - rect.top) / 100;
  *height = 2 * s;
  *width = s;
}

int XYGraphPlot::draw(QPainter& painter, const RECT& rect, bool printing) {
  if (printing) {
    int fh, fw;
    printFontSize(rect, &fh, &fw);
    painter.save();
    painter.setFont(kit::sizedFont(screenFont_, fh, fw, true));
    drawScene(painter, rect, true);
    painter.restore();
    dirty_ = false;
    return 1;
  }
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 1;  // nothing to show
  bool same = cacheRect_.left == rect.left && cacheRect_.top == rect.top && cacheRect_.right == rect.right &&
              cacheRect_.bottom == rect.bottom;
  // Any one of these calls for a new picture: none yet, another rectangle, or a marked change. A
  // move without a change of size counts too, since the position is compared.
  if (cache_.isNull() || !same || dirty_) {
    cache_ = QImage(width, height, QImage::Format_RGB32);
    if (cache_.isNull()) {
      cacheRect_ = RECT{-1, -1, -1, -1};
      return 0;
    }
    cacheRect_ = rect;
    QPainter mp(&cache_);
    mp.translate(-rect.left, -rect.top);
    mp.setFont(screenFont_);
    drawScene(mp, rect, false);
  }
  painter.drawImage(QPoint(rect.left, rect.top), cache_);
  dirty_ = false;
  return 1;
}

static void frameRect(QPainter& p, const RECT& r, const QColor& frame, const QColor& fill) {
  p.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), fill);
  p.setPen(QPen(frame, 2));
  p.setBrush(Qt::NoBrush);
  // The right and bottom of a RECT lie one past the last pixel, while drawRect's outline reaches
  // left + width, so one is taken off.
  p.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
}

void XYGraphPlot::text(QPainter& p, int x, int y, const QString& t, DrawnText::Role role) {
  if (t.isEmpty()) return;
  kit::drawTextAt(p, x, y, t);
  texts_.push_back({role, t});
}

void XYGraphPlot::drawScene(QPainter& p, const RECT& rect, bool printing) {
  texts_.clear();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  QFontMetrics fm(p.font());
  const int h = fm.height(), w = fm.averageCharWidth();
  fontH_ = h;
  fontW_ = w;
  calcPlotRect(rect, h, w);
  recalcRange();
  const bool lightness = isLightnessFamily(diagram_);
  const QColor fill = printing ? QColor(Qt::white) : plotBrush_;

  p.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), Qt::white);
  frameRect(p, plot_, frameColour_, fill);
  p.setPen(frameColour_);
  if (showLabels_) {
    const RECT& r = plot_;
    text(p, r.left, r.top - 3 * h / 2, vLabel_, DrawnText::VLabel);
    text(p, r.left + (r.right - r.left) / 2 - title_.size() * w / 2, r.top - 2 * h, title_, DrawnText::Title);
    // The label drops one text row when a unit shares its corner: with h 16 its y is 20 pixels
    // below the plot without a unit and 36 with one.
    text(p, r.right - 3 * hLabel_.size() * w / 2, r.bottom + (hUnit_.isEmpty() ? 5 * h / 4 : 9 * h / 4), hLabel_,
         DrawnText::HLabel);
    text(p, r.right - 3 * hUnit_.size() * w / 2, r.bottom + 5 * h / 4, hUnit_, DrawnText::HUnit);
    text(p, r.left - 3 * vUnit_.size() * w / 2, r.top - 3 * h / 2, vUnit_, DrawnText::VUnit);
  }
  // Without entries the lightness family has no real range: recalcRange leaves it at plus and
  // minus DBL_MAX, whose span overflows.
  if (!lightness || !entries_.empty()) {
    drawAxisTicks(p, Axis::Horizontal, plot_, true, DrawnText::HTick);
    drawAxisTicks(p, Axis::Vertical, plot_, true, DrawnText::VTick);
  }
  if (lightness) {
    frameRect(p, box_, frameColour_, fill);
    p.setPen(frameColour_);
    if (showLabels_) {
      text(p, box_.left, box_.top - 3 * h / 2, lLabel_, DrawnText::LLabel);
      text(p, box_.left - 3 * lUnit_.size() * w / 2, box_.top - 3 * h / 2, lUnit_, DrawnText::LUnit);
    }
    if (!entries_.empty()) {
      p.setPen(QPen(Qt::black, 1));
      int cx = box_.left + (box_.right - box_.left) / 2;
      p.drawLine(cx, box_.top, cx, box_.bottom);
      drawAxisTicks(p, Axis::Lightness, box_, false, DrawnText::LTick);
    }
  } else {
    drawLocus(p);
  }
  const int radius = printing ? 16 : 4;
  const double hMin = scaleMin(Axis::Horizontal), hMax = scaleMax(Axis::Horizontal);
  const double vMin = scaleMin(Axis::Vertical), vMax = scaleMax(Axis::Vertical);
  for (const Entry& e : entries_)
    if (e.kind == 0) drawEntry(p, e, plot_, hMin, hMax, vMin, vMax, radius);
  if (lightness) {
    const double lMin = scaleMin(Axis::Lightness), lMax = scaleMax(Axis::Lightness);
    // Lightness entries have h 0.0, which the range -1 to 1 puts in the middle of the box, on the
    // line drawn there: offset 25 in a box 50 wide.
    for (const Entry& e : entries_)
      if (e.kind == 1) drawEntry(p, e, box_, -1.0, 1.0, lMin, lMax, radius);
  }
}

void XYGraphPlot::drawAxisTicks(QPainter& p, Axis axis, const RECT& r, bool grid, DrawnText::Role role) {
  const double min = scaleMin(axis), max = scaleMax(axis);
  const double step = calcTickStep(min, max, ticks_[static_cast<int>(axis)]);
  if (!(step > 0)) return;
  // Ticks are whole multiples of the step: a min of -0.04 with a step of 0.2 starts at index 0.
  const double first = std::ceil(min / step);
  if (!std::isfinite(first) || std::fabs(first) > 1e15) return;
  const bool horizontal = axis == Axis::Horizontal;
  const bool zeroSolid = isLightnessFamily(diagram_);
  const QPen gridPen(frameColour_, 0, Qt::DotLine);
  long long k = static_cast<long long>(first);
  for (int i = 0; i < 10000; ++i, ++k) {
    // Multiplying instead of adding up the step keeps rounding errors from growing, and makes the
    // zero tick exactly 0.0, which the pen choice below compares with.
    const double value = static_cast<double>(k) * step;
    double pos;
    if (horizontal) {
      pos = r.left + (value - min) * (r.right - r.left) / (max - min);
      if (i == 0 && pos < r.left) return;
      if (pos > r.right) break;
    } else {
      pos = r.bottom - (value - min) * (r.bottom - r.top) / (max - min);
      if (i == 0 && pos > r.bottom) return;
      if (pos < r.top) break;
    }
    const int pixel = kit::truncToInt(std::floor(pos + 0.5));
    if (grid && showGrid_) {
      p.setPen(zeroSolid && value == 0.0 ? QPen(Qt::black, 1) : gridPen);
      // Grid lines within 8 pixels of the frame are left out; their tick texts are not.
      if (horizontal && pos - r.left > 8 && r.right - pos > 8) p.drawLine(pixel, r.top, pixel, r.bottom);
      if (!horizontal && pos - r.top > 8 && r.bottom - pos > 8) p.drawLine(r.left, pixel, r.right, pixel);
    }
    if (showScales_) {
      const QString t = tickText(value, step);
      const int n = t.size();
      p.setPen(frameColour_);
      if (horizontal)
        text(p, pixel >= r.right ? r.right - n * fontW_ : pixel - n * fontW_ / 2, r.bottom, t, role);
      else
        text(p, r.left - (n + 2) * fontW_, pixel - fontH_ / 2, t, role);
    }
  }
}

static int toPixel(int low, int high, double v, double min, double max) {
  // Gives the offset from the low edge, rounded to the nearest pixel: with edges 87 and 351 and a
  // range of -0.04 to 0.84, 0.4 gives 0.44 * 264 / 0.88 = 132. For y the callers subtract it from
  // the bottom.
  return kit::truncToInt(std::floor((v - min) * (high - low) / (max - min) + 0.5));
}

void XYGraphPlot::drawLocus(QPainter& p) {
  const Locus locus = locusFor(diagram_, observer_);
  const double hMin = scaleMin(Axis::Horizontal), hMax = scaleMax(Axis::Horizontal);
  const double vMin = scaleMin(Axis::Vertical), vMax = scaleMax(Axis::Vertical);
  QPolygon line;
  line.reserve(static_cast<int>(locus.count) + 1);
  for (size_t i = 0; i < locus.count; ++i)
    line << QPoint(plot_.left + toPixel(plot_.left, plot_.right, locus.points[i].h, hMin, hMax),
                   plot_.bottom - toPixel(plot_.top, plot_.bottom, locus.points[i].v, vMin, vMax));
  // Repeats the first point to close the outline with a straight segment; the locus must have at
  // least one point.
  line << line.front();
  p.setPen(QPen(Qt::black, 1));
  p.drawPolyline(line);
}

void XYGraphPlot::drawEntry(QPainter& p, const Entry& e, const RECT& r, double hMin, double hMax, double vMin,
                            double vMax, int radius) {
  if (!e.visible) return;
  if (!(e.h >= hMin && e.h <= hMax && e.v >= vMin && e.v <= vMax)) return;  // NaN lies outside too
  const int x = r.left + toPixel(r.left, r.right, e.h, hMin, hMax);
  const int y = r.bottom - toPixel(r.top, r.bottom, e.v, vMin, vMax);
  // When the layout found no room and the rectangle is reversed, no pixel passes this test.
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return;
  p.setPen(e.pen);
  p.setBrush(Qt::NoBrush);
  const QRect marker(x - radius, y - radius, 2 * radius, 2 * radius);
  if (e.kind == 0)
    p.drawEllipse(marker);
  else
    p.drawRect(marker);
}

}  // namespace orvex::plotpair
