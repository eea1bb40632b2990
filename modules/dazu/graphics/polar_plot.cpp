/*
 * Collects series of value and angle pairs and paints them as a polar diagram with rings, spokes,
 * a radius axis, a title, a legend and result lines. The setters only store state; Draw works out
 * the geometry from the rectangle on each call. The order inside Draw matters: computeSizes sets
 * the character height, unit and dot size, then drawGrid sets the centre and radius, which the
 * later steps and PointOf read. Those members keep their values after Draw, so the accessors
 * describe the last drawing. Series are numbered from 1 in AddSeries and AddPoints but from 0 in
 * the legend entries.
 */
#include "polar_plot.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "graph/kit/control_kit.h"

namespace orvex::dazu {

using graphkit::truncToInt;

namespace {

constexpr double kPi = 3.14159265358979323846;

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QPen solidPen(const QColor& colour, int width) {
  QPen pen(colour, width, Qt::SolidLine);
  pen.setCosmetic(width <= 1);
  return pen;
}

// The point at a distance from the centre along a direction in degrees (counter-clockwise
// from the right).
QPointF along(int cx, int cy, double distance, double degrees) {
  const double t = degrees * kPi / 180;
  return QPointF(cx + distance * std::cos(t), cy - distance * std::sin(t));
}

}  // namespace

void CPolarPlotData::AddPoint(double value, double angle) {
  values_.push_back(value);
  angles_.push_back(angle);
}

void CPolarPlotData::SetColor(int colour) {
  // A negative colour is ignored, so the series keeps the one it had, which is 0 for a new series.
  if (colour >= 0) colour_ = static_cast<COLORREF>(colour);
}

CPolarPlotGrp::CPolarPlotGrp(int polarPlot360, bool japaneseUi) : japanese_(japaneseUi) {
  horizontal_ = plainFont(14, 500);
  vertical_ = plainFont(14, 500);
  SetMode(polarPlot360 == 1 ? 1 : 0);
}

CPolarPlotGrp::~CPolarPlotGrp() { ClearSeries(); }

int CPolarPlotGrp::SetMode(int mode) {
  if (mode != 0 && mode != 1) return 0;
  mode_ = mode;
  span_ = mode == 1 ? 360 : 180;
  return 1;
}

int CPolarPlotGrp::SetFullScale(double fullScale) {
  // Written as a negated comparison so that NaN is refused too. PointOf divides by the full scale,
  // so it must stay positive and finite; a refused value leaves the old one in place.
  if (!(fullScale > 0) || !std::isfinite(fullScale)) return 0;
  fullScale_ = fullScale;
  return 1;
}

int CPolarPlotGrp::AddSeries(int colour) {
  try {
    auto s = std::make_unique<CPolarPlotData>();
    s->SetColor(colour);
    series_.push_back(std::move(s));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return seriesCount();
}

int CPolarPlotGrp::AddPoints(int series, const double* values, const double* angles, int count) {
  if (series < 1 || series > seriesCount() || !series_[static_cast<size_t>(series - 1)]) return 0;
  // A count of zero or less passes even with null arrays, adds nothing and returns 1.
  if (count > 0 && (!values || !angles)) return 0;
  CPolarPlotData& s = *series_[static_cast<size_t>(series - 1)];
  for (int i = 0; i < count; ++i) s.AddPoint(values[i], angles[i]);
  return 1;
}

int CPolarPlotGrp::AddPoints(int series, const std::vector<double>& values, const std::vector<double>& angles) {
  if (angles.size() < values.size()) return 0;
  return AddPoints(series, values.data(), angles.data(), static_cast<int>(values.size()));
}

int CPolarPlotGrp::ClearSeries() {
  while (!series_.empty()) series_.pop_back();
  return 1;
}

void CPolarPlotGrp::SetTitle(const char* text) { title_ = fromUtf8(text); }

void CPolarPlotGrp::SetLegendName(const char* text, int index) {
  if (index >= 0 && index < 10) legendNames_[index] = fromUtf8(text);
}

int CPolarPlotGrp::SetLegendSkipFirst(int skip) { return legendSkipFirst_ = skip; }

void CPolarPlotGrp::SetViewingAngle(const char* name, double fullWidth, const char* unit) {
  viewingName_ = fromUtf8(name);
  viewingAngle_ = fullWidth;
  unitText_ = fromUtf8(unit);
}

void CPolarPlotGrp::SetTilt(const char* name, double value) {
  tiltName_ = fromUtf8(name);
  tilt_ = value;
}

// The stored angle is the full width and the text shows half of it: 120 gives ±60.0 in the
// Japanese form. The value -1 stands for no result and leaves just the name and a colon.
QString CPolarPlotGrp::ViewingAngleLine() const {
  // Named locals, because cformat gets bare pointers into these arrays and they must stay valid
  // through the call.
  const QByteArray name = viewingName_.toUtf8(), unit = unitText_.toUtf8();
  if (viewingAngle_ == -1) return cformat("%s:", name.constData());
  return japanese_ ? cformat("%s: ±%.1f %s", name.constData(), viewingAngle_ / 2, unit.constData())
                   : cformat("%s: %.1f %s", name.constData(), viewingAngle_ / 2, unit.constData());
}

QString CPolarPlotGrp::TiltLine() const {
  const QByteArray name = tiltName_.toUtf8(), unit = unitText_.toUtf8();
  if (tilt_ == -1) return cformat("%s:", name.constData());
  return cformat("%s: %.1f %s", name.constData(), tilt_, unit.constData());
}

// Full scale falls on the outermost ring, at 10/11 of the radius, inside the boundary circle. With
// a full scale of 1.0, a value of 0.5 lies 5/11 of the radius from the centre. Subtracting the
// origin of -90 turns angle 0 into 90 degrees, straight up, and angle 90 into 180, the left.
QPointF CPolarPlotGrp::PointOf(double value, double angle) const {
  const double rho = value * (ringCount_ * radius_ / (ringCount_ + 1)) / fullScale_;
  return along(cx_, cy_, rho, angle - angleOrigin_);
}

// The sizes follow the longer side: 800 pixels on screen give 17 for ch_ and unit_ and 3 for dot_.
void CPolarPlotGrp::computeSizes(const RECT& r, bool printing) {
  const int m = std::max(r.right - r.left, r.bottom - r.top);
  ch_ = unit_ = m / (printing ? 40 : 47);
  dot_ = m / (printing ? 238 : 205);
}

int CPolarPlotGrp::Draw(QPainter* painter, const RECT& r, const int* switches, bool printing) {
  { std::lock_guard<std::mutex> hold(lock_); }
  if (!painter || r.right <= r.left || r.bottom <= r.top) return 0;
  const PolarSwitches sw = switches ? PolarSwitches{switches[0], switches[1], switches[2]} : PolarSwitches{};
  QPainter& p = *painter;
  p.save();
  Dc dc(p, printing);
  computeSizes(r, dc.printing);
  horizontal_ = plainFont(ch_, 500);
  vertical_ = plainFont(ch_, 500);
  p.setFont(horizontal_);
  p.setBrush(background_);
  p.setBackgroundMode(Qt::TransparentMode);
  // Labels need a character height of at least 9 on screen, which is a longer side of 423, or 51
  // in print. Below that the spoke and axis numbers are left out and the unit shrinks to a third,
  // while ch_ keeps its size.
  labelsOn_ = ch_ > (dc.printing ? 50 : 8) ? 1 : 0;
  if (!labelsOn_) unit_ /= 3;
  legend_.clear();
  spokeLabels_.clear();
  p.setClipRect(qrect(r));
  p.fillRect(qrect(r), background_);
  drawGrid(dc, r, sw);
  drawRadiusAxis(dc, r);
  drawTitle(dc, r);
  drawSeries(dc);
  p.setClipping(false);
  drawLegend(dc, r);
  if (mode_ == 0) drawResultLines(dc, r, sw);
  p.restore();
  return 1;
}

void CPolarPlotGrp::drawGrid(Dc& dc, const RECT& r, const PolarSwitches& sw) {
  QPainter& p = dc.p;
  dc.textColor = gridColour_;
  p.setBrush(Qt::NoBrush);
  const int w = r.right - r.left, h = r.bottom - r.top, cu = unit_;
  cy_ = r.bottom - 2 * cu;
  // Puts the centre a sixteenth of the width right of the middle, which leaves room for the radius
  // axis on the left: at 800 wide it sits 450 from the left edge.
  cx_ = r.left + w / 8 + (r.right - w / 8 - r.left) / 2;
  const int f = mode_ == 0 ? 2 : 1;
  // A half circle is twice as wide as high, so the width limits it when below twice the height. At
  // 800 by 600 in half mode the radius starts as 640 / 2 = 320, and taking off two character
  // heights of 17 leaves 286.
  if (w < f * h) {
    radius_ = truncToInt(0.8 * w) / 2.0;
  } else {
    const int d = truncToInt(0.8 * h);
    radius_ = mode_ == 0 ? d : d / 2;
  }
  radius_ -= 2 * ch_;
  // The full circle lifts the centre by a radius so that its lower half ends where the half circle
  // has its base.
  if (mode_ == 1) cy_ -= truncToInt(radius_);
  if (!(radius_ > 0)) return;  // no room for the boundary: no grid
  auto circle = [&](double rad) {
    const QRectF box(cx_ - rad, cy_ - rad, 2 * rad, 2 * rad);
    if (mode_ == 0)
      p.drawPie(box, 0, 180 * 16);
    else
      p.drawEllipse(box);
  };
  p.setPen(solidPen(gridColour_, 2));
  circle(radius_);
  p.setPen(solidPen(gridColour_, 1));
  for (int k = ringCount_; k >= 1; --k) circle(radius_ * k / (ringCount_ + 1));
  // In the half circle s = 0 points right with the label -90, and s = 180 points left with 90. The
  // full circle starts at the bottom: s = 180 points up with the label 0. Its -180 at s = 0 is
  // held back by the label test below, because s = 360 writes 180 in the same place.
  const double start = mode_ == 0 ? 0 : angleOrigin_;
  for (double s = 0; s <= span_; s += spokeStep_) {
    const double theta = s + start;
    if (static_cast<int>(s) % static_cast<int>(labelInterval_) != 0) {
      p.drawLine(along(cx_, cy_, radius_, theta), along(cx_, cy_, radius_ - 5, theta));
      continue;
    }
    // The spoke at 360 repeats the one at 0; its label (180 in the full circle) is written.
    if (s < 360 - spokeStep_) p.drawLine(QPointF(cx_, cy_), along(cx_, cy_, radius_, theta));
    const double value = angleOrigin_ + s + start;
    if (labelsOn_ && value > -175) {
      const QString text = cformat("%.0f", value);
      const QPointF at = along(cx_, cy_, radius_ + cu, theta) + QPointF(0, cu / 2);
      const QPen pen = p.pen();
      p.setPen(dc.textColor);
      p.drawText(QPointF(at.x() - p.fontMetrics().horizontalAdvance(text) / 2.0, at.y()), text);
      p.setPen(pen);
      spokeLabels_ << text;
    }
  }
  if (mode_ == 0 && sw.lambertian == 1) {
    QPen dotted(referenceColour_, 1, Qt::DotLine);
    dotted.setCosmetic(true);
    p.setPen(dotted);
    // The circle passes through the centre and has full scale as its diameter, so its distance
    // from the centre follows the cosine of the angle: full scale at 0 degrees, half of it at 60.
    const double d = ringCount_ * radius_ / (ringCount_ + 1);
    p.drawEllipse(QRectF(cx_ - d / 2, cy_ - d, d, d));
  }
  dc.textColor = textColour_;
}

void CPolarPlotGrp::drawRadiusAxis(Dc& dc, const RECT& r) {
  QPainter& p = dc.p;
  const int cu = unit_, ch = ch_;
  p.setPen(solidPen(axisColour_, 2));
  dc.textColor = axisColour_;
  const int x = truncToInt(cx_ - radius_ - 3 * ch);
  const int t = truncToInt(mode_ == 0 ? r.bottom - cu - radius_ - cu : r.bottom - cu - 2 * radius_ - cu);
  p.drawLine(x, r.bottom - cu, x, t - 1);
  p.setFont(vertical_);
  const int titleY = mode_ == 0 ? truncToInt(cy_ - radius_ / 2 + cu) : cy_ + cu;
  drawText(dc, std::max(x - 4 * ch, r.left + ch / 2), titleY, QStringLiteral("I (θ)"), 90);
  p.setFont(horizontal_);
  const int passes = mode_ == 1 ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int direction = pass == 0 ? -1 : 1;
    int remaining = std::max(cy_ - t, 0);
    int at = cy_;
    for (int j = 0; j <= 11; ++j) {
      if (j % 2 == 0) {
        p.drawLine(x - cu / 2, at, x + cu / 2, at);
        if (labelsOn_) drawTextRight(dc, x - cu / 2, at - cu / 2, cformat("%.1f", j * fullScale_ / ringCount_));
      } else {
        p.drawLine(x - cu / 2, at, x, at);
      }
      if (j < 11) {
        // Dividing the pixels left by the steps left spreads the rounding, so the last tick lands
        // exactly on the end. For 290 pixels the first seven steps are 26 and the last four 27.
        // Tick 10 carries the full scale, level with the outermost ring.
        const int move = remaining / (11 - j);
        remaining -= move;
        at += direction * move;
      }
    }
  }
  dc.textColor = textColour_;
}

void CPolarPlotGrp::drawTitle(Dc& dc, const RECT& r) {
  if (title_.isEmpty()) return;
  const int y = std::max(truncToInt(cy_ - radius_ - 2.5 * ch_), static_cast<int>(r.top));
  // Clamping to the top edge can push the title towards the plot; with less than a character
  // height left above the plot it is dropped.
  if (y > cy_ - radius_ - ch_) return;
  dc.textColor = textColour_;
  drawText(dc, truncToInt(cx_ - radius_ - ch_), y, title_);
}

void CPolarPlotGrp::drawSeries(Dc& dc) {
  QPainter& p = dc.p;
  for (const auto& s : series_) {
    if (!s || s->values().size() != s->angles().size()) continue;
    const QColor colour = graphkit::colorFromRef(s->color());
    p.setPen(solidPen(colour, 1));
    p.setBrush(colour);
    QPolygonF line;
    for (size_t i = 0; i < s->values().size(); ++i) {
      const QPointF at = PointOf(s->values()[i], s->angles()[i]);
      // Points that are not finite are left out, so the line joins their neighbours; points far
      // outside are pulled to the pixel limit.
      if (!std::isfinite(at.x()) || !std::isfinite(at.y())) continue;
      line << QPointF(std::clamp<double>(at.x(), -kPixelLimit, kPixelLimit),
                      std::clamp<double>(at.y(), -kPixelLimit, kPixelLimit));
    }
    p.drawPolyline(line);
    drawDots(p, line, dot_);
  }
  p.setBrush(Qt::NoBrush);
}

void CPolarPlotGrp::drawLegend(Dc& dc, const RECT& r) {
  QPainter& p = dc.p;
  const int cu = unit_, ch = ch_;
  const size_t first = legendSkipFirst_ == 1 ? 1 : 0;
  int x = r.left + 5 * cu;
  int y = truncToInt(cy_ - radius_ - 4.5 * ch);
  int inRow = 0;
  for (size_t k = first; k < series_.size(); ++k) {
    // Names count from the first entry shown: with the first series skipped, slot 0 names the
    // series at index 1.
    const size_t name = k - first;
    if (name >= 10) break;  // ten name slots: no entry beyond the tenth
    const CPolarPlotData* s = series_[k].get();
    if (!s) continue;
    const QColor colour = graphkit::colorFromRef(s->color());
    dc.textColor = colour;
    drawText(dc, x, y, legendNames_[name]);
    legend_.push_back({static_cast<int>(k), QPoint(x, y)});
    x += p.fontMetrics().horizontalAdvance(legendNames_[name]) + cu / 2;
    p.setPen(solidPen(colour, 1));
    p.drawLine(x, y + ch / 2, x + cu, y + ch / 2);
    x += cu + cu;
    // Three entries fill a row; further rows stack upwards, away from the plot, by 26 pixels at a
    // character height of 17.
    if (++inRow == 3) {
      inRow = 0;
      x = r.left + 5 * cu;
      y -= 2 * ch - ch / 2;
    }
  }
  dc.textColor = textColour_;
}

void CPolarPlotGrp::drawResultLines(Dc& dc, const RECT& r, const PolarSwitches& sw) {
  QPainter& p = dc.p;
  const QFont previous = p.font();
  QFont small = previous;
  small.setPixelSize(15);
  p.setFont(small);
  dc.textColor = textColour_;
  const int x = r.right - 10 * ch_;
  const int y = truncToInt(cy_ - radius_ - 2.5 * ch_);
  if (sw.viewingAngle == 1) drawText(dc, x, y, ViewingAngleLine());
  if (sw.tilt == 1) drawText(dc, x, y + ch_ + 1, TiltLine());
  p.setFont(previous);
}

}  // namespace orvex::dazu
