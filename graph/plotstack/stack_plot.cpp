#include "stack_plot.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/cnumber.h"

namespace orvex::plotstack {

namespace kit = orvex::graphkit;
using kit::HAlign;
using kit::VAlign;

namespace {

// Truncation toward zero into the int range.
int trunc(double v) { return kit::truncToInt(v); }

double limitPixel(double v) {
  if (!(v >= -32768.0)) return -32768.0;  // also NaN
  return v > 32767.0 ? 32767.0 : v;
}

// The candidate step c x 10^e with c from 0.1, 0.2, 0.25, 0.5: candidate 0 is 0.1, 4 is
// 1, -1 is 0.05.
double candidate(int k) {
  static const double table[] = {0.1, 0.2, 0.25, 0.5};
  const int e = k >= 0 ? k / 4 : -((-k + 3) / 4);
  return std::pow(10.0, e) * table[k - 4 * e];
}

// Reduces a curve's points to what draws its pixels, column by column.
//
// The filled edge: on one pixel column the steps between a run of points are vertical
// edges on the column's left border, and steps that go back over rows cancel in the winding
// count; so the edge from the first point of the run to its last fills the same pixels.
//
// The stroke: a point that lies strictly between its neighbours on one column, going the
// same way, is dropped (one stroke from the point before to the point after draws the same
// pixels), and so is a point repeated inside the line (a step of no length draws nothing and
// leaves the painter's line state as it was). A repeat at the line's start or end stays (the
// first and the last step carry the line's caps), and so do the points where the line turns:
// the painter's joins between steps depend on them.
//
// The fill's points go to fill from index 1 on (index 0 is left for the start of the base
// line), the stroke's to line; returns the two counts.
struct Reduced {
  int fill = 0, line = 0;
};

Reduced reduceColumns(const QPoint* pts, int count, QPoint* fill, QPoint* line) {
  Reduced n;
  ++fill;  // room for the base line's start
  for (int i = 0; i < count; ++i) {
    const QPoint p = pts[i];
    const bool after = i > 0 && pts[i - 1].x() == p.x();             // not the run's first point
    const bool before = i + 1 < count && pts[i + 1].x() == p.x();    // not its last
    if (!after || (!before && fill[n.fill - 1] != p)) fill[n.fill++] = p;
    if (n.line >= 2) {
      const QPoint a = line[n.line - 2], b = line[n.line - 1];
      if (b == p && i + 1 < count) continue;  // a step of no length, not the last one
      if (a.x() == b.x() && b.x() == p.x() && ((a.y() < b.y() && b.y() < p.y()) || (a.y() > b.y() && b.y() > p.y())))
        --n.line;  // b lies on the way from a to p
    }
    line[n.line++] = p;
  }
  return n;
}

}  // namespace

StackPlot::StackPlot() : screenFont_(kit::screenFont()) { deleteAll(); }

int StackPlot::addSlice(const double* x, const double* y, int n, double depth) {
  if (n > 0 && (x == nullptr || y == nullptr)) return -1;
  Slice s;
  s.id = kit::smallestFreeId(slices_, [](const Slice& o) { return o.id; });
  s.x = x;
  s.y = y;
  s.count = std::max(n, 0);
  s.depth = depth;
  s.penStyle = penStyle_;
  s.penWidth = penWidth_;
  s.penColour = penColour_;
  depthMin_ = std::min(depthMin_, depth);
  depthMax_ = std::max(depthMax_, depth);
  auto at = std::find_if(slices_.begin(), slices_.end(), [&](const Slice& o) { return o.depth > depth; });
  slices_.insert(at, s);
  return s.id;
}

void StackPlot::deleteAll() {
  slices_.clear();
  depthMax_ = -DBL_MAX;
  depthMin_ = DBL_MAX;
}

void StackPlot::clear() {
  deleteAll();
  for (QString& u : units_) u.clear();
  for (QString& t : titles_) t.clear();
}

void StackPlot::setShowSlices(bool show) {
  for (Slice& s : slices_) s.shown = show;
}

void StackPlot::setShowScales(bool show) {
  for (int i = 0; i < 3; ++i) scaleShown_[i] = unitShown_[i] = show;
}

void StackPlot::setShowLabels(bool show) {
  for (bool& t : titleShown_) t = show;
}

void StackPlot::setLabel(int code, const QString& t) {
  switch (code & 0xFFFF) {
    case GRPMOD_AXIS_X:
      titles_[3] = t;
      break;
    case GRPMOD_AXIS_Y:
      titles_[0] = t;
      break;
    case GRPMOD_AXIS_Z:
      titles_[2] = t;
      break;
    default:
      break;
  }
}

void StackPlot::setUnit(int code, const QString& t) {
  switch (code & 0xFFFF) {
    case GRPMOD_AXIS_X:
    case 3:
      units_[2] = t;
      break;
    case GRPMOD_AXIS_Y:
      units_[0] = t;
      break;
    case GRPMOD_AXIS_Z:
      units_[1] = t;
      break;
    default:
      break;
  }
}

void StackPlot::setSlicePen(int penStyle, int width, COLORREF colour) {
  penStyle_ = penStyle;
  penWidth_ = width;
  penColour_ = colour;
  for (Slice& s : slices_) {
    s.penStyle = penStyle;
    s.penWidth = width;
    s.penColour = colour;
  }
}

Ticks StackPlot::calcTicks(double a, double b, int n) {
  const double R = b - a;
  if (a >= b || !std::isfinite(R)) return {a, std::max({1.0, std::fabs(a), std::fabs(b)}), -1};
  const double N = n + 1;
  double step;
  int count;
  if (R / 0.1 >= N) {
    int k = 0;
    while (R / candidate(k + 1) >= N) ++k;  // k: the last candidate with quotient >= N
    const double lo = candidate(k), hi = candidate(k + 1);
    step = std::fabs(R / lo - N) < std::fabs(R / hi - N) ? lo : hi;
    count = trunc(R / lo);
  } else {
    int k = -1;
    while (R / candidate(k) < N) --k;  // k: the first candidate with quotient >= N
    const double small = candidate(k), large = candidate(k + 1);
    step = std::fabs(R / large - N) < std::fabs(R / small - N) ? large : small;
    count = trunc(R / large);
  }
  double start = 0.0;
  int ea = 0, es = 0;
  std::frexp(a, &ea);
  std::frexp(step, &es);
  if (a <= 0 && 0 <= b) {
    if (a < -step)
      while (start - step > a) start -= step;
  } else if (ea - es > 20) {
    return {a, std::max({1.0, std::fabs(a), std::fabs(b)}), count};
  } else if (a > 0) {
    while (start + 1000 * step < a) start += 1000 * step;
    while (start < a) start += step;
  } else {
    while (start - 1000 * step > a) start -= 1000 * step;
    while (start > a) start -= step;
    if (start != a) start += step;
  }
  return {start, step, count};
}

QString StackPlot::labelText(double value) {
  std::string s = orvex::platform::strformatC("%lf", value);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return QString::fromStdString(s);
}

void StackPlot::draw(QPainter& painter, const RECT& rect, bool printing) {
  if (drawing_) return;
  drawing_ = true;
  painter.save();
  if (printing) {
    bitmapRect_ = rect;
    drawScene(painter, rect, true);
  } else {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w > 0 && h > 0) {
      const bool same = bitmapRect_.left == rect.left && bitmapRect_.top == rect.top &&
                        bitmapRect_.right == rect.right && bitmapRect_.bottom == rect.bottom;
      if (!same || bitmap_.isNull()) {
        bitmap_ = QImage(w, h, QImage::Format_RGB32);
        bitmapRect_ = rect;
      }
      if (!bitmap_.isNull()) {
        QPainter mp(&bitmap_);
        mp.translate(-rect.left, -rect.top);
        target_ = &bitmap_;
        targetOrigin_ = QPoint(rect.left, rect.top);
        drawScene(mp, rect, false);
        target_ = nullptr;
        mp.end();
        painter.drawImage(QPoint(0, 0), bitmap_);
      }
    }
  }
  painter.restore();
  drawing_ = false;
}

void StackPlot::text(QPainter& p, int x, int y, const QString& t, DrawnText::Role role, HAlign h, VAlign v,
                     double degrees) {
  if (t.isEmpty()) return;
  if (degrees != 0)
    kit::drawTurnedText(p, x, y, degrees, t, h, v);
  else
    kit::drawTextAt(p, x, y, t, h, v);
  texts_.push_back({role, t});
}

void StackPlot::layout(const RECT& rect) {
  QFontMetrics fm(font_);
  cellW_ = fm.horizontalAdvance(QStringLiteral("M"));
  cellH_ = fm.height();
  RECT f{rect.left + 10 * cellW_, rect.top + 2 * cellH_, rect.right - 10 * cellW_, rect.bottom - 4 * cellH_};
  noRoomSides_ = rect.right - rect.left < 30 * cellW_;
  noRoomAbove_ = rect.bottom - rect.top < 9 * cellH_;
  if (noRoomSides_) {
    f.left = rect.left + 3;
    f.right = rect.right - 6;
  }
  if (noRoomAbove_) {
    f.top = rect.top + 3;
    f.bottom = rect.bottom - cellH_;
  }
  frame_ = f;
  front_ = f;
  front_.top = trunc(f.top + (f.bottom - f.top) * 0.3);
  front_.right = trunc(f.right - (f.right - f.left) * 0.3);
}

void StackPlot::axisLines(QPainter& p) {
  p.setPen(QPen(Qt::black, 0));
  p.drawLine(front_.left, front_.bottom, front_.right + 1, front_.bottom);
  p.drawLine(front_.left, front_.bottom, front_.left, front_.top - 1);
  p.drawLine(front_.right + 1, front_.bottom, frame_.right + 1, frame_.top + front_.bottom - front_.top - 1);
}

QFont StackPlot::labelFont(int count) const {
  const int available = front_.bottom - front_.top;
  if (available > 0 && count > 0) {
    const int h = available / count;
    if (h <= fontHeight_) return kit::sizedFont(font_, h, h / 2, false);
  }
  return font_;
}

void StackPlot::depthScale(QPainter& p) {
  longestDepthLabel_ = 0;
  const Ticks t = calcTicks(depthMin_, depthMax_);
  const bool empty = !(depthMax_ - depthMin_ > 0);
  const QFont font = labelFont(t.count <= 0 || empty ? 5 : t.count);
  for (double v = t.start, i = 0; v <= depthMax_ && i < 10000; v += t.step, ++i) {
    const double d = v - depthMin_;
    const int px = trunc(front_.right + d * shiftRight_), py = trunc(front_.bottom - d * shiftUp_);
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(px, py, px + cellH_ / 2, py);
    if (!noRoomSides_) {
      const QString label = labelText(v);
      p.setFont(font);
      text(p, px + cellH_ / 2, py, label, DrawnText::DepthLabel, HAlign::Left, VAlign::Top);
      p.setFont(font_);
      longestDepthLabel_ = std::max(longestDepthLabel_, static_cast<int>(label.size()));
    }
  }
}

void StackPlot::depthTitle(QPainter& p) {
  const double DX = frame_.right - front_.right, H = frame_.bottom - frame_.top;
  const double L = std::sqrt((0.3 * H) * (0.3 * H) + DX * DX);
  const double angle = L > 0 ? std::asin(0.3 * H / L) : 0.0;
  int x = front_.right + trunc(DX / 2) + cellW_ * (longestDepthLabel_ + 1) + 6;
  int y = trunc(frame_.bottom - H * 0.3 * 0.5);
  const int degrees = trunc(angle * 57.27272727272727);
  const int half = QFontMetrics(font_).horizontalAdvance(titles_[2]) / 2;
  if (half > trunc(L / 2)) {
    const double along = half - L / 2;
    x += trunc(along * std::cos(angle));
    y -= trunc(along * std::sin(angle));
  }
  text(p, x + cellH_, y + cellH_, titles_[2], DrawnText::DepthTitle, HAlign::Center, VAlign::Top, degrees);
}

void StackPlot::ranges(double* xMin, double* xMax, double* yMin, double* yMax) const {
  *xMax = *yMax = -DBL_MAX;
  *xMin = *yMin = DBL_MAX;
  const double* seenX = nullptr;
  int seenCount = 0;
  for (const Slice& s : slices_) {
    if (s.count == 0) {
      *xMax = std::max(*xMax, 0.0), *xMin = std::min(*xMin, 0.0);
      *yMax = std::max(*yMax, 0.0), *yMin = std::min(*yMin, 0.0);
      continue;
    }
    // Slices that share their x values (the usual case) have them looked at once: the
    // extremes of values already seen change nothing.
    if (s.x != seenX || s.count > seenCount) {
      for (int i = 0; i < s.count; ++i) *xMax = std::max(*xMax, s.x[i]), *xMin = std::min(*xMin, s.x[i]);
      seenX = s.x;
      seenCount = s.count;
    }
    for (int i = 0; i < s.count; ++i) *yMax = std::max(*yMax, s.y[i]), *yMin = std::min(*yMin, s.y[i]);
  }
  if (*xMax == *xMin) *xMax += 1, *xMin -= 1;
  if (*yMax == *yMin) *yMax += 1, *yMin -= 1;
}

void StackPlot::xyScales(QPainter& p, double xMin, double xMax, double yMin, double yMax) {
  const int L = cellH_ / 4;
  const QPen tickPen(Qt::black, 0);
  if (scaleShown_[0]) {
    const Ticks t = calcTicks(yMin, yMax);
    const double range = std::fabs(yMax - yMin);
    const double f = range > 0 ? (front_.bottom - front_.top) / range : 0.0;
    const QFont font = labelFont(t.count);
    for (double v = t.start, i = 0; t.step != 0 && v < yMax && i < 10000; v += t.step, ++i) {
      const int y = trunc(front_.bottom - (v - yMin) * f);
      p.setPen(tickPen);
      p.drawLine(front_.left - L, y, front_.left, y);
      if (!noRoomSides_) {
        p.setFont(font);
        text(p, front_.left - 2 * L, y + L, labelText(v), DrawnText::YLabel, HAlign::Right, VAlign::Bottom);
        p.setFont(font_);
      }
    }
  }
  if (scaleShown_[2]) {
    const Ticks t = calcTicks(xMin, xMax);
    const double range = std::fabs(xMax - xMin);
    const double f = range > 0 ? (front_.right - front_.left) / range : 0.0;
    for (double v = t.start, i = 0; t.step != 0 && v < xMax && i < 10000; v += t.step, ++i) {
      const int x = trunc(front_.left + (v - xMin) * f);
      p.setPen(tickPen);
      p.drawLine(x, front_.bottom, x, front_.bottom + L);
      if (!noRoomAbove_)
        text(p, x, front_.bottom + L + cellH_, labelText(v), DrawnText::XLabel, HAlign::Center, VAlign::Top);
    }
  }
}

void StackPlot::unitsAndTitles(QPainter& p, const RECT& rect) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 0));
  if (unitShown_[0] && !noRoomSides_)
    text(p, rect.left + 2, front_.top - cellH_ + 2, units_[0], DrawnText::YUnit, HAlign::Left, VAlign::Top);
  if (unitShown_[2] && !noRoomAbove_)
    text(p, front_.right - 2, rect.bottom - 2, units_[2], DrawnText::XUnit, HAlign::Right, VAlign::Bottom);
  if (unitShown_[1] && !noRoomSides_) {
    const int width = QFontMetrics(font_).horizontalAdvance(units_[1]);
    text(p, frame_.right + cellW_ + width - 2, trunc(frame_.top + (frame_.bottom - frame_.top) * 0.7 - cellH_ - 3) + 2,
         units_[1], DrawnText::DepthUnit, HAlign::Right, VAlign::Top);
  }
  if (titleShown_[0] && !noRoomSides_)
    text(p, rect.left + 2, front_.top + (front_.bottom - front_.top) / 2, titles_[0], DrawnText::YTitle, HAlign::Center,
         VAlign::Top, 90);
  if (titleShown_[1] && !noRoomAbove_)
    text(p, rect.left + (rect.right - rect.left) / 2, rect.top + 2, titles_[1], DrawnText::GraphTitle, HAlign::Center,
         VAlign::Top);
  if (titleShown_[3] && !noRoomAbove_)
    text(p, frame_.left + (front_.right - frame_.left) / 2, rect.bottom - 2, titles_[3], DrawnText::XTitle,
         HAlign::Center, VAlign::Bottom);
}

void StackPlot::drawSlices(QPainter& p, double xMin, double xMax, double yMin, double yMax) {
  const double sx = xMax - xMin != 0 ? (front_.right - front_.left) / (xMax - xMin) : 0.0;
  const double sy = yMax - yMin != 0 ? (front_.bottom - front_.top) / (yMax - yMin) : 0.0;
  const double ox = front_.left - sx * xMin, oy = front_.bottom + sy * yMin;
  const QColor background = p.background().color();
  // Each curve is drawn with its slice's pen; slices mostly share one, made once.
  QPen curvePen;
  bool stroke = true, reduceStroke = true;
  int penStyle = -1, penWidth = -1;
  COLORREF penColour = 0;
  const double* columnsOf = nullptr;
  for (auto it = slices_.rbegin(); it != slices_.rend(); ++it) {
    const Slice& s = *it;
    if (!s.shown || s.count < 1) continue;
    if (s.penStyle != penStyle || s.penWidth != penWidth || s.penColour != penColour) {
      penStyle = s.penStyle, penWidth = s.penWidth, penColour = s.penColour;
      curvePen = kit::penFromStyle(penStyle, penWidth, penColour);
      stroke = curvePen.style() != Qt::NoPen;
      // The stroke's reduction draws the same pixels only with a solid line one pixel wide:
      // a dash pattern runs on along every step, and a wide pen joins and caps them.
      reduceStroke = curvePen.style() == Qt::SolidLine && penWidth <= 1;
    }
    const double d = s.depth - depthMin_;
    const double dx = d * shiftRight_, dy = d * shiftUp_;
    points_.resize(s.count);
    polygon_.resize(s.count + 2);
    QPoint* pts = reduce_ ? points_.data() : polygon_.data() + 1;
    // The columns of x values that several slices share are worked out once a paint.
    if (s.x != columnsOf || s.count > static_cast<int>(columns_.size())) {
      columns_.resize(static_cast<size_t>(s.count));
      for (int i = 0; i < s.count; ++i) columns_[i] = trunc(limitPixel(s.x[i] * sx + ox));
      columnsOf = s.x;
    }
    const int* column = columns_.data();
    for (int i = 0; i < s.count; ++i)
      pts[i] = QPoint(trunc(column[i] + dx), trunc(trunc(limitPixel(oy - s.y[i] * sy)) - dy));
    const int baseline = trunc(trunc(limitPixel(oy - yMin * sy)) - dy);
    const QPoint* line = pts;
    int fillCount = s.count, lineCount = s.count;
    if (reduce_) {
      line_.resize(s.count);
      const Reduced n = reduceColumns(pts, s.count, polygon_.data(), line_.data());
      fillCount = n.fill;
      if (reduceStroke) {
        lineCount = n.line;
        line = line_.data();
      }
    }
    QPoint* fill = polygon_.data();
    fill[0] = QPoint(pts[0].x(), baseline);
    fill[fillCount + 1] = QPoint(pts[s.count - 1].x(), baseline);
    // On screen the reduced fill goes straight into the picture (the painter draws nothing
    // there at the time: its clip is the whole picture and it keeps no pending work).
    if (!reduce_ || !target_ || !fill_.fill(*target_, fill, fillCount + 2, targetOrigin_, background.rgba())) {
      p.setPen(Qt::NoPen);
      p.setBrush(background);
      p.drawPolygon(fill, fillCount + 2, Qt::WindingFill);
    }
    if (stroke) {
      p.setPen(curvePen);
      p.drawPolyline(line, lineCount);
    }
  }
  p.setBrush(Qt::NoBrush);
}

void StackPlot::drawScene(QPainter& p, const RECT& rect, bool printing) {
  texts_.clear();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBackground(Qt::white);
  if (printing) {
    const int s = std::min(rect.right - rect.left, rect.bottom - rect.top);
    const int w = (s / 2) / 50;
    fontHeight_ = 2 * w;
    font_ = fontHeight_ > 0 ? kit::sizedFont(screenFont_, fontHeight_, w, true) : screenFont_;
    if (fontHeight_ <= 0) fontHeight_ = 12;
  } else {
    font_ = screenFont_;
    fontHeight_ = 12;
  }
  p.setFont(font_);
  layout(rect);

  p.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), Qt::white);
  axisLines(p);
  const bool hasDepth = !slices_.empty() && depthMax_ - depthMin_ != 0;
  shiftRight_ = hasDepth ? (frame_.right - front_.right) / (depthMax_ - depthMin_) : 0.0;
  shiftUp_ = hasDepth ? (frame_.bottom - frame_.top) * 0.3 / (depthMax_ - depthMin_) : 0.0;
  if (scaleShown_[1]) depthScale(p);
  if (titleShown_[2] && !noRoomSides_) depthTitle(p);
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  if (!slices_.empty()) {
    ranges(&xMin, &xMax, &yMin, &yMax);
    xyScales(p, xMin, xMax, yMin, yMax);
  }
  unitsAndTitles(p, rect);
  if (!slices_.empty()) {
    p.save();
    p.setClipRect(QRect(rect.left, rect.top - 1, rect.right - rect.left + 1, rect.bottom - rect.top + 1));
    drawSlices(p, xMin, xMax, yMin, yMax);
    p.restore();
  }
  axisLines(p);
}

}  // namespace orvex::plotstack
