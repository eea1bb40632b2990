// Kind 7 of the line graph: the chromaticity diagram with its locus, the allowed range,
// the marks and a dotted grid.
#include <algorithm>
#include <cmath>

#include "graph/kit/control_kit.h"
#include "graph/kit/locus.h"
#include "line_graph.h"

namespace orvex::dazu {

using graphkit::colorFromRef;
using graphkit::truncToInt;

namespace {

// The diagram is laid out square, so these ranges put 0.802516 in x and 0.90786 in y on the same
// pixel length.
constexpr double kDefaultXMin = -0.032618, kDefaultXMax = 0.769898;
constexpr double kDefaultYMin = -0.032618, kDefaultYMax = 0.875242;
// More grid lines than any diagram carries.
constexpr int kMaxGridLines = 1000;

// A range the diagram can map: finite ends, the maximum above the minimum.
bool mappable(double min, double max) { return std::isfinite(min) && std::isfinite(max) && max > min; }

QPen markPen(COLORREF colour) { return graphkit::penFromStyle(0, 1, colour); }

}  // namespace

CGraphMark::CGraphMark() { Reset(); }

// The unset values are markers that Draw compares exactly: high for the point and the maxima, low
// for the minima. After a Reset a mark needs Set, SetRange for both axes and SetVisible before it
// shows.
void CGraphMark::Reset() {
  visible_ = 0;
  id_ = -1;
  pen_ = markPen(RGB(0, 128, 0));
  x_ = y_ = xMax_ = yMax_ = kMarkUnsetHigh;
  xMin_ = yMin_ = kMarkUnsetLow;
}

void CGraphMark::Set(double x, double y) {
  x_ = x;
  y_ = y;
}

void CGraphMark::SetPen(int penStyle, int width, COLORREF colour) {
  pen_ = graphkit::penFromStyle(penStyle, width, colour);
}

// Takes the maximum before the minimum. Axis 0 is x and 1 is y; another number changes nothing.
void CGraphMark::SetRange(int axis, double maximum, double minimum) {
  if (axis == 0) {
    xMax_ = maximum;
    xMin_ = minimum;
  } else if (axis == 1) {
    yMax_ = maximum;
    yMin_ = minimum;
  }
}

// Returns 1 when the mark was painted, and 0 when it is hidden, not fully set or out of range.
int CGraphMark::Draw(Dc& dc, const RECT& r) {
  if (xMax_ == kMarkUnsetHigh || yMax_ == kMarkUnsetHigh || xMin_ == kMarkUnsetLow || yMin_ == kMarkUnsetLow ||
      x_ == kMarkUnsetHigh || y_ == kMarkUnsetHigh)
    return 0;
  // Written as negated tests so that a NaN coordinate is refused too. A point exactly on a range
  // end is kept.
  if (!(x_ >= xMin_ && x_ <= xMax_) || !(y_ >= yMin_ && y_ <= yMax_)) return 0;
  if (!mappable(xMin_, xMax_) || !mappable(yMin_, yMax_)) return 0;
  // Rounds half up from the left edge: x = 0.25 in 0..1, with left 100 and width 200, gives 100 +
  // 50 = 150. The y below is taken off the bottom, as pixels grow downwards.
  const int px = pixelOf(r.left + std::floor((x_ - xMin_) * (r.right - r.left) / (xMax_ - xMin_) + 0.5));
  const int py = pixelOf(r.bottom - std::floor((y_ - yMin_) * (r.bottom - r.top) / (yMax_ - yMin_) + 0.5));
  if (px < r.left || px > r.right || py < r.top || py > r.bottom) return 0;
  DrawAt(dc, px, py, r);
  return visible_ ? 1 : 0;
}

// Paints with the mark's own pen and then puts the painter's pen and brush back, so the order of
// the marks does not affect later drawing.
void CGraphMark::DrawAt(Dc& dc, int px, int py, const RECT& r) {
  if (!visible_) return;
  QPainter& p = dc.p;
  const QPen pen = p.pen();
  const QBrush brush = p.brush();
  p.setPen(pen_);
  p.setBrush(Qt::NoBrush);
  // Half the diameter: 4 pixels on screen. In print it follows the plot, so a width of 900 gives
  // 20 / 2 = 10.
  const int d = (dc.printing ? (r.right - r.left) / 45 : 8) / 2;
  p.drawEllipse(QRect(px - d, py - d, 2 * d, 2 * d));
  p.setPen(pen);
  p.setBrush(brush);
}

// Stores the values without using them; drawChroma takes them up through applyChromaRange at the
// next drawing.
void CLineGraph::SetChromaRange(BOOL fixX, BOOL fixY, double xMin_, double yMin_, double xMax_, double yMax_) {
  fixChromaX_ = fixX;
  fixChromaY_ = fixY;
  userXMin_ = xMin_;
  userYMin_ = yMin_;
  userXMax_ = xMax_;
  userYMax_ = yMax_;
}

void CLineGraph::SetRangeQuad(BOOL show, const double x[4], const double y[4]) {
  showQuad_ = show;
  // The flag is already stored here, while the corners stay as they were when show is off or an
  // array is null.
  if (!show || !x || !y) return;
  // Swaps the last two corners, so that corners given row by row run round the outline. (0,0),
  // (1,0), (0,1), (1,1) is stored as (0,0), (1,0), (1,1), (0,1); unswapped, the sides would cross.
  static const int kStored[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    quadX_[i] = x[kStored[i]];
    quadY_[i] = y[kStored[i]];
  }
}

int CLineGraph::FirstFreeMarkId() const {
  // An empty slot reports -1, the id of a mark not yet set.
  return graphkit::smallestFreeId(marks_, [](const std::unique_ptr<CGraphMark>& m) { return m ? m->GetId() : -1; });
}

int CLineGraph::SetHeadMark(double x, double y) {
  // The list always starts with the head mark (ResetGraph puts it there, nothing removes it).
  const int id = FirstFreeMarkId();
  head_->SetId(id);
  head_->Set(x, y);
  head_->SetVisible(1);
  return id;
}

// A position past the end appends one mark, whatever the distance. Callers must therefore pass at
// most the present count, or the mark would not land at that position.
CGraphMark* CLineGraph::markForSet(int position) {
  if (position < MarkCount()) return marks_[static_cast<size_t>(position)].get();
  marks_.push_back(std::make_unique<CGraphMark>());
  return marks_.back().get();
}

int CLineGraph::SetMark(double x, double y, int n) {
  // A refused position comes back unchanged and no mark is touched. With 3 marks, n = 3 appends a
  // fourth and n = 4 is refused.
  if (n < 0 || n > MarkCount()) return n;
  // Searched before the mark is given its new id, so the id it still holds counts as taken.
  const int id = FirstFreeMarkId();
  CGraphMark* m = markForSet(n);
  m->SetId(id);
  m->Set(x, y);
  m->SetVisible(1);
  return id;
}

// Sets the marks from position 0 on, appending where the list is too short; marks past count keep
// their state. Returns the id of the last mark set, or 0 when there was none.
int CLineGraph::SetMarks(const double* x, const double* y, int count) {
  int id = 0;
  if (!x || !y) return 0;
  for (int i = 0; i < count; ++i) {
    id = FirstFreeMarkId();
    CGraphMark* m = markForSet(i);
    m->SetId(id);
    m->Set(x[i], y[i]);
    m->SetVisible(1);
  }
  return id;
}

void CLineGraph::layoutChroma(Dc& dc) {
  dc.p.setBackgroundMode(Qt::TransparentMode);
  const int h = dc.p.fontMetrics().height();
  RECT r = dc.printing ? makeRect(outer_.left + 300, outer_.top + 0, outer_.right - 300, outer_.bottom - 200)
                       : makeRect(outer_.left + 70, outer_.top + 20, outer_.right - 70, outer_.bottom - 10);
  chromaYName_ = QStringLiteral("y");
  chromaXName_ = QStringLiteral("x");
  // Two text heights stay free above and below the plot for the axis names and the x labels: the y
  // name starts 1.5 heights above it.
  r.top += 2 * h;
  r.bottom -= 2 * h;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width > 0 && height > 0) {
    // Makes the plot square with the shorter side. An area of 600 by 400 keeps its right edge and
    // moves the left one to right - 400; a tall area keeps its top.
    if (height < width)
      r.left = r.right - height;
    else
      r.bottom = r.top + width;
  }
  plot = r;
}

// The two axes are chosen separately, so a fixed x range can go with the default y range.
void CLineGraph::applyChromaRange() {
  xMax = fixChromaX_ ? userXMax_ : kDefaultXMax;
  xMin = fixChromaX_ ? userXMin_ : kDefaultXMin;
  yMax = fixChromaY_ ? userYMax_ : kDefaultYMax;
  yMin = fixChromaY_ ? userYMin_ : kDefaultYMin;
}

// Needs the layout and range of the current drawing, with maxima above minima, as the spans are
// divisors. Points far off the plot are clamped by pixelOf.
QPoint CLineGraph::chromaPoint(double x, double y) const {
  return QPoint(pixelOf(plot.left + std::floor((x - xMin) * (plot.right - plot.left) / (xMax - xMin) + 0.5)),
                pixelOf(plot.bottom - std::floor((y - yMin) * (plot.bottom - plot.top) / (yMax - yMin) + 0.5)));
}

void CLineGraph::drawChroma(Dc& dc) {
  QPainter& p = dc.p;
  // Comes first, as the clip and the mapping below use the plot it sets.
  layoutChroma(dc);
  p.setClipRect(qrect(plot));
  applyChromaRange();
  // A range that cannot be mapped leaves out the curves and marks, but the frame and names below
  // are still drawn.
  if (mappable(xMin, xMax) && mappable(yMin, yMax)) {
    drawSpectralLocus(dc);
    if (showQuad_) drawRangeQuad(dc);
    drawMarks(dc);
  }
  // Widens the clip again, since the names and grid labels lie outside the plot and would be cut
  // off.
  p.setClipRect(qrect(outer_));
  drawChromaFrame(dc);
}

void CLineGraph::drawSpectralLocus(Dc& dc) {
  QPolygon line;
  for (const auto& pt : graphkit::kLocusXy2) line << chromaPoint(pt.h, pt.v);
  // A polyline does not close itself; repeating the first point joins the two ends of the locus
  // with a straight line.
  line << line.front();
  // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
  dc.p.setPen(QPen(Qt::black, 0));
  dc.p.drawPolyline(line);
}

void CLineGraph::drawRangeQuad(Dc& dc) {
  QPolygon line;
  for (int i = 0; i < 4; ++i) line << chromaPoint(quadX_[i], quadY_[i]);
  line << line.front();
  QPen red(QColor(255, 0, 0), 1);
  red.setCosmetic(true);
  dc.p.setPen(red);
  dc.p.drawPolyline(line);
}

void CLineGraph::drawMarks(Dc& dc) {
  int i = 0;
  for (auto& m : marks_) {
    if (!m) continue;
    // i counts the marks that exist, not the list slots. Marks from seriesCount_ on stay in the
    // list undrawn.
    if (i < seriesCount_) {
      m->SetPen(0, 1, SeriesColor(i));
      // Handed over at each drawing, before Draw, because the range may have changed since the
      // last one and Draw refuses a mark without one.
      m->SetRange(0, xMax, xMin);
      m->SetRange(1, yMax, yMin);
      m->Draw(dc, plot);
    }
    ++i;
  }
}

void CLineGraph::drawChromaFrame(Dc& dc) {
  QPainter& p = dc.p;
  const QPen pen = p.pen();
  p.setPen(framePen);
  drawOutline(p, plot);
  p.setPen(pen);
  const QFontMetrics fm = p.fontMetrics();
  const int h = fm.height(), w = fm.averageCharWidth();
  drawText(dc, plot.left, plot.top - truncToInt(1.5 * h), chromaYName_);
  // Allows 1.5 average character widths per byte: "x" at a width of 8 starts 12 pixels before the
  // right edge.
  drawText(dc, plot.right - sjisLength(chromaXName_) * w * 3 / 2, plot.bottom + 5 * h / 4, chromaXName_);
  drawChromaGrid(dc);
}

void CLineGraph::drawChromaGrid(Dc& dc) {
  if (xMin == kMarkUnsetHigh || xMax == kMarkUnsetLow) return;
  QPainter& p = dc.p;
  const QPen pen = p.pen();
  p.setPen(secondPen);
  // A grid position a rounding error outside the frame still counts as inside.
  constexpr double kSlack = 1e-6;
  // Draws the grid of one axis from the first multiple of the step at or above min. The default x
  // range gives a step of 0.2 and the values 0, 0.2, 0.4 and 0.6; 0.8 falls outside and ends the
  // walk. lo and hi are the pixel ends, lower number first, on both axes.
  auto walk = [&](double min, double max, double lo, double hi, auto position, auto draw) {
    if (!mappable(min, max)) return;
    const double step = NiceStep(min, max, 5);
    if (!(step > 0) || !std::isfinite(step)) return;
    double k = std::ceil(min / step);
    for (int n = 0; n < kMaxGridLines; ++n, k += 1) {
      // Multiplied afresh for each line, so rounding errors do not add up along the axis.
      double value = k * step;
      if (value == 0) value = 0;  // no "-0.00"
      const double at = position(value);
      // The negated form also ends the walk on a NaN position.
      if (!(at >= lo - kSlack && at <= hi + kSlack)) break;
      const int pixel = pixelOf(at);
      // The last argument allows a line when it is more than 8 pixels from both ends, clear of the
      // frame. The label is drawn either way.
      draw(value, step, at, pixel, at - lo > 8 && hi - at > 8);
    }
  };
  walk(
      xMin, xMax, plot.left, plot.right,
      [&](double v) { return plot.left + (v - xMin) * (plot.right - plot.left) / (xMax - xMin); },
      [&](double value, double step, double, int px, bool line) {
        if (line) p.drawLine(px, plot.top, px, plot.bottom);
        drawTickLabel(dc, value, step, px, -1, true);
      });
  if (yMin == kMarkUnsetHigh || yMax == kMarkUnsetLow) {
    p.setPen(pen);
    return;
  }
  walk(
      yMin, yMax, plot.top, plot.bottom,
      [&](double v) { return plot.bottom - (v - yMin) * (plot.bottom - plot.top) / (yMax - yMin); },
      [&](double value, double step, double, int py, bool line) {
        if (line) p.drawLine(plot.left, py, plot.right, py);
        drawTickLabel(dc, value, step, -1, py, false);
      });
  p.setPen(pen);
}

// The step, not the value, picks the format, so the labels of one axis match. Step 0.25 gives two
// decimals, 0.025 gives three because 2.5 is not whole, and 20 gives whole numbers.
QString ChromaGridLabel(double value, double step) {
  const double d = std::log10(step);
  if (d < -3 || d >= 6) return cformat("%.2e", value);
  if (d < 1) {
    int decimals = 2;
    while (decimals < 6 &&
           std::fabs(std::round(step * std::pow(10.0, decimals)) - step * std::pow(10.0, decimals)) > 1e-6)
      ++decimals;
    return cformat("%.*f", decimals, value);
  }
  return cformat("%d", truncToInt(std::floor(value + 0.5)));
}

// Takes one pixel position, px or py by the axis, with -1 for the one not used. An x label is
// centred on its line, except at the right edge, where it ends at the edge.
void CLineGraph::drawTickLabel(Dc& dc, double value, double step, int px, int py, bool xAxis) {
  const QString text = ChromaGridLabel(value, step);
  const QFontMetrics fm = dc.p.fontMetrics();
  const int w = fm.averageCharWidth(), h = fm.height();
  const int len = sjisLength(text);
  if (xAxis) {
    if (px == -1) return;
    const int t = len * w;
    drawText(dc, px >= plot.right ? plot.right - t : px - t / 2, plot.bottom, text);
  } else {
    if (py == -1) return;
    // Leaves a gap of two character widths: "0.20" at a width of 8 starts 48 pixels left of the
    // plot.
    drawText(dc, plot.left - (len + 2) * w, py - h / 2, text);
  }
}

}  // namespace orvex::dazu
