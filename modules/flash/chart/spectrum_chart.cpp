/*
 * Lays out and paints a line chart and turns the widget's mouse events into window messages. A
 * drawing computes the plot rectangle from the font size, then paints the background, ticks and
 * labels, then the series; axes and lines both take their ranges from AutoRange, so they agree.
 * Setters mark the chart dirty, and Draw uses that flag and the last size to choose how to paint.
 * The series arrays belong to the caller and must outlive the drawing without shrinking below the
 * accepted count.
 */
#include "modules/flash/chart/spectrum_chart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cnumber.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {

constexpr double kLadder[4] = {1.0, 2.0, 2.5, 5.0};
constexpr int kMaxTicks = 1000;

// Converting a double that int cannot hold is undefined in C++, so far-off points are limited to
// the 16-bit range before the cast.
int clampPixel(double v) {
  if (!(v > -32768.0)) return -32768;  // also NaN
  if (v > 32767.0) return 32767;
  return static_cast<int>(v);
}

bool finitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

// Negative indices round toward the lower decade so that the slot stays within 0 to 3: index -1
// gives decade -1 and slot 3, a step of 0.5; index 7 gives decade 1 and slot 3, a step of 50.
double ChartLadderStep(int index) {
  // Index 0 is 1 × 10^0; every four indices one decade.
  const int decade = index >= 0 ? index / 4 : -((-index + 3) / 4);
  const int slot = index - decade * 4;
  return kLadder[slot] * std::pow(10.0, decade);
}

void ChartTickStep(double a, double b, int n, double* first, double* step) {
  double t0 = a, s = std::max({std::fabs(a), std::fabs(b), 1.0});
  // An empty or reversed range skips the search; ChartTicks then finds the first tick not below b
  // and returns none.
  if (a < b && std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a)) {
    const double target = n + 1;
    const double span = b - a;
    auto count = [&](int i) { return span / ChartLadderStep(i); };
    // From 0.1 × the decade of the span, walk toward the interval count of the target.
    int i = 4 * (static_cast<int>(std::floor(std::log10(span))) - 1);
    if (count(i) > target) {
      while (count(i + 1) > target) ++i;
      // i too small a step, i + 1 at or past the target: the larger step on a tie.
      i = std::fabs(count(i) - target) < std::fabs(count(i + 1) - target) ? i : i + 1;
    } else if (count(i) < target) {
      while (count(i - 1) < target) --i;
      // i too large a step, i - 1 at or past the target: the smaller step on a tie.
      i = std::fabs(count(i) - target) < std::fabs(count(i - 1) - target) ? i : i - 1;
    }
    s = ChartLadderStep(i);
    int ea = 0, es = 0;
    std::frexp(a, &ea);
    std::frexp(s, &es);
    const bool containsZero = a <= 0 && b >= 0;
    // frexp gives binary exponents, so a gap of 21 or more means the start lies over a million
    // steps from zero. The step is then made at least as large as either end's magnitude, which
    // leaves ChartTicks a single tick, at the start itself.
    if (!containsZero && ea - es >= 21) {
      t0 = a;
      s = std::max({std::fabs(a), std::fabs(b), 1.0});
    } else {
      t0 = std::ceil(a / s) * s;
    }
  }
  if (first) *first = t0;
  if (step) *step = s;
}

std::vector<double> ChartTicks(double a, double b, int n) {
  double t0 = 0, s = 0;
  ChartTickStep(a, b, n, &t0, &s);
  std::vector<double> out;
  if (s == 0 || !std::isfinite(s) || !(t0 < b)) return out;
  // Each tick is computed from the first one, so rounding errors do not add up. The upper end gets
  // no tick: 400 to 700 stops at 650.
  for (int k = 0; k < kMaxTicks; ++k) {
    const double v = t0 + k * s;
    if (!(v < b)) break;
    out.push_back(v);
  }
  return out;
}

std::string ChartTickLabel(double v) {
  // Six decimals are written and then cut back: 0.250000 becomes 0.25, and 400.000000 becomes 400.
  std::string text = platform::strformatC("%lf", v);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

CSpectrumChart::CSpectrumChart() : background(240, 240, 240) {
  font_.setPixelSize(12);
  font_.setWeight(QFont::Normal);
}

int CSpectrumChart::AddSeries(const std::vector<double>* x, const std::vector<double>* y, int count) {
  int id = 0;
  while (Series(id)) ++id;
  auto s = std::make_unique<CSpectrumSeries>();
  s->id = id;
  s->x = x;
  s->y = y;
  // The count is limited to what both arrays hold: lengths 5 and 4 with a count of 10 give 4, and
  // a null array gives 0.
  const int available = x && y ? static_cast<int>(std::min(x->size(), y->size())) : 0;
  s->count = count < 0 || count > available ? available : count;
  for (int i = 0; i < s->count; ++i) {
    const double px = (*x)[static_cast<size_t>(i)], py = (*y)[static_cast<size_t>(i)];
    if (!finitePoint(px, py)) continue;
    if (!s->hasPoints) {
      s->minX = s->maxX = px;
      s->minY = s->maxY = py;
      s->hasPoints = true;
    }
    s->minX = std::min(s->minX, px);
    s->maxX = std::max(s->maxX, px);
    s->minY = std::min(s->minY, py);
    s->maxY = std::max(s->maxY, py);
  }
  series_.push_back(std::move(s));
  dirty_ = true;
  return id;
}

const CSpectrumSeries* CSpectrumChart::Series(int id) const {
  for (const auto& s : series_)
    if (s->id == id) return s.get();
  return nullptr;
}

BOOL CSpectrumChart::SetSeriesStyle(int id, int penStyle, QColor colour) {
  for (auto& s : series_)
    if (s->id == id) {
      s->penStyle = penStyle;
      s->colour = colour;
      dirty_ = true;
      return 1;
    }
  return 0;
}

void CSpectrumChart::SetFixedRangeFlags(int value, int direction) {
  int* flags = direction == 0 ? fixedX_ : fixedY_;
  flags[0] = flags[1] = value;
  dirty_ = true;
}

void CSpectrumChart::SetCornerText(const std::string& text, int corner) {
  if (corner >= 0 && corner < 4) cornerTexts[corner] = text;
  dirty_ = true;
}

void CSpectrumChart::SetGridStyle(int axis, int style) {
  if (axis == 0) gridStyleY = style;
  if (axis == 3) gridStyleX = style;
  dirty_ = true;
}

void CSpectrumChart::ShowCornerTexts(BOOL topLeft, BOOL topRight, BOOL bottomRight) {
  cornerShown[0] = topLeft;
  cornerShown[1] = topRight;
  cornerShown[2] = bottomRight;
  dirty_ = true;
}

void CSpectrumChart::AutoRange(int direction, double* min, double* max) const {
  bool any = false;
  double lo = 0, hi = 0;
  for (const auto& s : series_) {
    if (!s->visible || !s->hasPoints) continue;
    const double a = direction == 0 ? s->minX : s->minY, b = direction == 0 ? s->maxX : s->maxY;
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
  }
  // Equal ends would leave no extent to scale by. A single point at 5 gets 4 to 6, and a chart
  // without points -1 to 1.
  if (lo == hi) {
    lo -= 1;
    hi += 1;
  }
  *min = lo;
  *max = hi;
}

void CSpectrumChart::layout(QPainter& p, const QRect& client) {
  p.setBackgroundMode(Qt::TransparentMode);
  p.setFont(font_);
  const QFontMetrics m(font_);
  cw_ = std::max(1, m.horizontalAdvance('M'));
  ch_ = std::max(1, m.height());
  int left = client.left() + marginLeft * cw_, right = client.right() + 1 - marginRight * cw_;
  int top = client.top() + marginTop * ch_, bottom = client.bottom() + 1 - marginBottom * ch_;
  // With the default margins and a character width of 10, a 400-pixel client gets a plot from 100
  // to 300. At 290 pixels, below 30 widths, the side margins shrink to 3 pixels and the plot runs
  // from 3 to 287.
  if (client.width() - 30 * cw_ < 0) {
    left = client.left() + 3;
    right = client.right() + 1 - 3;
  }
  if (client.height() - 8 * ch_ < 0) {
    top = client.top() + 3;
    bottom = client.bottom() + 1 - 3;
  }
  // The plot as the drawing uses it: left, top, right and bottom edges (exclusive).
  plot_ = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

namespace {
QPen gridPen(int style) {
  if (style == 0) return QPen(QColor(128, 128, 128), 0, Qt::DotLine);
  if (style == 1) return QPen(QColor(128, 128, 128), 0, Qt::DashLine);
  return QPen(QColor(0, 0, 0), 0, Qt::SolidLine);
}
}  // namespace

void CSpectrumChart::drawAxes(QPainter& p, const QRect& client) {
  p.fillRect(client, Qt::white);
  const int left = plot_.left(), top = plot_.top(), right = plot_.right() + 1, bottom = plot_.bottom() + 1;
  p.fillRect(QRect(left, top, right - left + 1, bottom - top + 1), background);
  if (!series_.empty()) {
    const int n = ch_ / 3;
    for (int axis : {1, 0}) {  // y, then x
      double lo = 0, hi = 0;
      AutoRange(axis == 1 ? 1 : 0, &lo, &hi);
      const int style = axis == 1 ? gridStyleY : gridStyleX;
      p.setPen(gridPen(style));
      const double extent = axis == 1 ? bottom - top : right - left;
      // AutoRange widens equal ends by 1, but at values such as 1e20 that is lost in a double's
      // rounding, so the extent can still be zero here.
      const double scale = hi - lo != 0 ? extent / (hi - lo) : 0.0;
      for (double v : ChartTicks(lo, hi)) {
        const std::string label = ChartTickLabel(v);
        const QString text = QString::fromStdString(label);
        if (axis == 1) {
          const int y = clampPixel(bottom - (v - lo) * scale);
          p.setPen(gridPen(style));
          if (style == 2) p.drawLine(left - n, y, left + n, y);
          else p.drawLine(left, y, right + 1, y);
          p.setPen(Qt::black);
          // The oversized rectangle only anchors the text: its right edge lies 2n left of the axis
          // and its bottom n below the tick.
          p.drawText(QRect(left - 2 * n - 2000, y + n - 2000, 2000, 2000), Qt::AlignRight | Qt::AlignBottom, text);
        } else {
          const int x = clampPixel(left + (v - lo) * scale);
          p.setPen(gridPen(style));
          if (style == 2) p.drawLine(x, bottom - n, x, bottom + n);
          else p.drawLine(x, top, x, bottom + 1);
          p.setPen(Qt::black);
          p.drawText(QRect(x - 1000, bottom + n, 2000, 2000), Qt::AlignHCenter | Qt::AlignTop, text);
        }
      }
    }
  }
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(left, top, right - left, bottom - top));
  p.setPen(Qt::black);
  const QRect inner = client.adjusted(2, 2, -2, -2);
  if (cornerShown[0]) p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(cornerTexts[0]));
  // The flag index is not the text index: flag 1 shows text 2, and flag 2 shows text 3.
  if (cornerShown[1]) p.drawText(inner, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(cornerTexts[2]));
  if (cornerShown[2]) p.drawText(inner, Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(cornerTexts[3]));
}

void CSpectrumChart::drawSeries(QPainter& p) {
  const int left = plot_.left(), top = plot_.top(), right = plot_.right() + 1, bottom = plot_.bottom() + 1;
  p.setClipRect(QRect(left, top, right - left + 1, bottom - top + 1));
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  AutoRange(0, &x0, &x1);
  AutoRange(1, &y0, &y1);
  for (auto& s : series_) {
    s->rangeMinX = x0;
    s->rangeMaxX = x1;
    s->rangeMinY = y0;
    s->rangeMaxY = y1;
    if (!s->visible || s->count < 1) continue;
    s->scaleX = x1 - x0 != 0 ? (right - left) / (x1 - x0) : 0.0;
    s->scaleY = y1 - y0 != 0 ? (bottom - top) / (y1 - y0) : 0.0;
    s->offsetX = left;
    s->offsetY = bottom;
    const Qt::PenStyle style = s->penStyle == kPenDash ? Qt::DashLine : s->penStyle == kPenDot ? Qt::DotLine : Qt::SolidLine;
    p.setPen(QPen(s->colour, 0, style));
    std::vector<QPoint> points;
    points.reserve(static_cast<size_t>(s->count));
    for (int i = 0; i < s->count; ++i) {
      const double px = (*s->x)[static_cast<size_t>(i)], py = (*s->y)[static_cast<size_t>(i)];
      if (!finitePoint(px, py)) continue;
      // Pixel rows grow downward, so y is measured up from the bottom: with a range of 0 to 100
      // and edges at 24 and 264 the scale is 2.4, and a value of 50 lands on row 144.
      points.emplace_back(clampPixel(left + (px - x0) * s->scaleX), clampPixel(bottom - (py - y0) * s->scaleY));
    }
    if (points.size() > 1) p.drawPolyline(points.data(), static_cast<int>(points.size()));
    else if (points.size() == 1) p.drawPoint(points[0]);
  }
  p.setClipping(false);
}

void CSpectrumChart::drawTo(QPainter& p, const QRect& client) {
  layout(p, client);
  drawAxes(p, client);
  drawSeries(p);
}

// The first paint at a size goes straight to the device and leaves the new pixmap undrawn, the
// second draws the chart into the pixmap, and later ones copy it until the chart is marked dirty
// again.
void CSpectrumChart::Draw(QPainter& painter, const QRect& client) {
  painter.save();
  if (haveLast_ && client == lastClient_ && !pixmap_.isNull()) {
    if (dirty_) {
      QPainter off(&pixmap_);
      drawTo(off, client);
      dirty_ = false;
      ++offscreenDrawings;
    } else {
      ++copiedPaints;
    }
    painter.drawPixmap(0, 0, pixmap_);
  } else {
    drawTo(painter, client);
    pixmap_ = QPixmap(client.size());
    lastClient_ = client;
    haveLast_ = true;
    dirty_ = true;  // the next paint fills the new pixmap
    ++directDrawings;
  }
  painter.restore();
}

CSpectrumChartWnd::CSpectrumChartWnd(QWidget* parent) : QWidget(parent) {
  // Qt then does not clear the widget before a paint, so every drawing has to cover it all;
  // drawAxes does so by filling the client area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

int CSpectrumChartWnd::AddSeries(const std::vector<double>* x, const std::vector<double>* y, int count) {
  const int id = chart_.AddSeries(x, y, count);
  update();
  return id;
}

void CSpectrumChartWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  chart_.Draw(p, rect());
}

void CSpectrumChartWnd::notify(UINT message, QMouseEvent* e) {
  if (!notify_) return;
  WPARAM keys = 0;
  const Qt::MouseButtons b = e->buttons() | (message == kChartLButtonUp ? Qt::NoButton : e->button());
  if (b & Qt::LeftButton) keys |= kChartKeyLButton;
  if (b & Qt::RightButton) keys |= kChartKeyRButton;
  if (b & Qt::MiddleButton) keys |= kChartKeyMButton;
  if (e->modifiers() & Qt::ShiftModifier) keys |= kChartKeyShift;
  if (e->modifiers() & Qt::ControlModifier) keys |= kChartKeyControl;
  const QPoint screen = e->globalPosition().toPoint();
  // Screen y goes into the upper and x into the lower 16 bits: x 300 and y 200 give 0x00C8012C.
  // The 16-bit casts keep a negative coordinate, possible with several monitors, from spilling
  // into the other half.
  const LPARAM position = static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(screen.y())) << 16) |
                                              static_cast<uint16_t>(screen.x()));
  platform::sendMessage(notify_, message, keys, position);
}

void CSpectrumChartWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  if (!captured_) {
    captured_ = true;
    notify(kChartLButtonDown, e);
  }
  QWidget::mousePressEvent(e);
}

void CSpectrumChartWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !captured_) return QWidget::mouseReleaseEvent(e);
  captured_ = false;
  notify(kChartLButtonUp, e);
}

void CSpectrumChartWnd::mouseMoveEvent(QMouseEvent* e) {
  if (rect().contains(e->position().toPoint())) {
    setCursor(Qt::ArrowCursor);
    notify(kChartMouseMove, e);
  } else if (captured_) {
    // Leaving the widget with the button held ends the capture, so a release outside is not
    // reported as a button-up.
    captured_ = false;
  }
}

void CSpectrumChartWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt's base implementation calls mousePressEvent, so a left double click also sends a
  // button-down message and sets captured_ for the release that follows.
  notify(kChartLButtonDblClk, e);
  QWidget::mouseDoubleClickEvent(e);
}

}  // namespace orvex::flash
