/*
 * Chooses the ticks of linear and logarithmic axes, formats their labels and draws the frame, axes
 * and titles of a graph. The scale calculation hands out first tick, last tick and step through
 * pointers, while the drawing reads them from the members, so they must be in place before an axis
 * is drawn. On a logarithmic axis a negative step is a code, -1 for whole decades and -0.5 for the
 * 1-5-10 sequence, which NextTick decodes for both the decimals and the drawing. Range, plot
 * rectangle and character sizes are shared by the mapping and the labels.
 */
#include "grp.h"

#include <algorithm>
#include <cmath>

#include "graph/kit/control_kit.h"
#include "platform/cnumber.h"

namespace orvex::dazu {

using graphkit::truncToInt;

namespace {

// More ticks than any axis can carry; ends a walk whatever its step.
constexpr int kMaxTicks = 100000;

// A value of 0 or less lands where 1 does and does not give an infinity.
double log10OrZero(double v) { return v > 0 ? std::log10(v) : 0.0; }

QString cText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Walks the tick sequence from first while a tick is at most limit; stops when a step
// does not move the tick.
template <class Fn>
void forEachTick(double first, double limit, double step, Fn fn) {
  double t = first;
  for (int n = 0; n < kMaxTicks && t <= limit; ++n) {
    fn(t);
    const double next = CGrp::NextTick(t, step);
    // At large values a step can vanish in rounding: 1e20 + 1 is still 1e20. NaN ends the walk
    // here too.
    if (!(next > t)) break;
    t = next;
  }
}

}  // namespace

CGrp::CGrp() = default;
CGrp::~CGrp() = default;

BOOL CGrp::SetAttribute(int value) {
  attribute = value;
  return 1;
}
void CGrp::SetRangeLabels(BOOL on) { rangeLabels = on; }
void CGrp::SetDecimals(int x, int y) {
  xDecimals = x;
  yDecimals = y;
}
void CGrp::SetXEndDecimals(int d) { xEndDecimals = d; }
void CGrp::SetYEndDecimals(int d) { yEndDecimals = d; }

// The three pointers must be valid here, as they are read back for the decimals; CalcScale itself
// accepts null.
int CGrp::CalcXScale(double min, double max, double* first, double* last, double* step) {
  CalcScale(min, max, first, last, step, xLog);
  xDecimals = CalcDecimals(*first, *last, *step, xLog);
  return xDecimals;
}

int CGrp::CalcYScale(double min, double max, double* first, double* last, double* step) {
  CalcScale(min, max, first, last, step, yLog);
  yDecimals = CalcDecimals(*first, *last, *step, yLog);
  return yDecimals;
}

void CGrp::CalcScale(double a, double b, double* first, double* last, double* step, BOOL logarithmic) {
  double f = 0, l = 0, s = 0;
  auto linear = [&] {
    // A range this narrow gets a fixed tiny step and not one derived from it, which would be near
    // or at 0.
    if (std::fabs(b - a) < 1e-10) {
      s = 1e-10;
      f = a;
      l = a + 1e-10;
      return;
    }
    // Aims at four steps and keeps the ticks inside the range: 0.3 to 9.7 gives 9.4 / 4 = 2.35,
    // rounded to 2.5, so first is 2.5 and last 7.5.
    s = NiceStep(std::min(a, b), std::max(a, b), 4);
    if (!(s > 0) || !std::isfinite(s)) {  // a range beyond the doubles: no ticks
      s = 0;
      f = l = 0;
      return;
    }
    f = std::ceil(a / s) * s;
    l = f + std::floor((b - f) / s) * s;
  };
  if (!logarithmic) {
    linear();
  } else if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) {
    // No logarithm for the range: an empty decade sequence.
    s = -1;
    f = 1;
    l = 0;
  } else {
    const double la = std::floor(std::log10(a)), lb = std::floor(std::log10(b));
    const double d = std::fabs(lb - la);
    // Three or more decades apart gives whole decades: 3 to 50000 has first 10 and last 10000.
    if (d > 2) {
      s = -1;
      f = std::pow(10.0, std::ceil(std::log10(a)));
      l = std::pow(10.0, lb);
    } else if (d > 1) {
      // Two decades apart adds the fives: 3 to 700 has first 5 and last 500, with the ticks 5, 10,
      // 50, 100 and 500.
      s = -0.5;
      f = 5 * std::pow(10.0, la) > a ? 5 * std::pow(10.0, la) : std::pow(10.0, std::ceil(std::log10(a)));
      l = 5 * std::pow(10.0, lb) < b ? 5 * std::pow(10.0, lb) : std::pow(10.0, lb);
    } else {
      // The same or neighbouring decades hold too few such ticks, so a logarithmic axis takes
      // linear steps here, with a positive step.
      linear();
    }
  }
  if (first) *first = f;
  if (last) *last = l;
  if (step) *step = s;
}

// Rounds the span over n to the nearest of 0.1, 0.2, 0.25, 0.5 and 1 times a power of ten. For 0
// to 7 with n = 5, 1.4 is 0.14 x 10 and gives 1. Without max above min the result is not a
// positive finite step, which callers have to test.
double NiceStep(double min, double max, int n) {
  const double s = (max - min) / n;
  const double e = std::ceil(std::log10(s));
  const double v = s * std::pow(10.0, -e);
  static const double candidates[] = {0.1, 0.2, 0.25, 0.5, 1.0};
  double best = candidates[0];
  for (double c : candidates)
    if (std::fabs(v - c) < std::fabs(v - best)) best = c;
  return best * std::pow(10.0, e);
}

double CGrp::NextTick(double t, double step) {
  if (step == -1) return 10 * t;
  // A tick with mantissa 5 is doubled and others are multiplied by 5, giving 1, 5, 10, 50. The
  // sequence must start on a 1 or a 5 of some decade.
  if (step == -0.5) return t / std::pow(10.0, std::floor(std::log10(t))) == 5 ? 2 * t : 5 * t;
  return t + step;
}

// Finds the decimals at which neighbouring ticks print differently and, on a linear axis, their
// printed values differ by exactly the step. Ticks 0, 2.5 and 5 need one decimal, as "0" and "2"
// are not 2.5 apart. The count carries over from pair to pair.
int CGrp::CalcDecimals(double first, double last, double step, BOOL logarithmic) {
  // On a linear axis the thousandth of a step admits a last tick that rounding has put just above
  // last.
  const double limit = last + step / 1000;
  int decimals = 0;
  double cur = first;
  double next = NextTick(first, step);
  for (int n = 0; n < kMaxTicks && next <= limit && next > cur; ++n) {
    for (;;) {
      const std::string a = platform::strformatC("%.*f", decimals, cur);
      const std::string b = platform::strformatC("%.*f", decimals, next);
      bool settled = a != b;
      if (settled && !logarithmic) settled = platform::toDoubleC(b.c_str()) - platform::toDoubleC(a.c_str()) == step;
      if (settled) break;
      ++decimals;
      const size_t w = platform::strformatC("%.0f", cur).size();
      // w is the length of the whole-number text, a minus sign included. Where more decimals do
      // not settle the pair quickly, long numbers get few: 1000 gets none and 100 gets one.
      if (w > 3) {
        decimals = 0;
        break;
      }
      if (w > 2) {
        decimals = 1;
        break;
      }
      if (decimals > 3) {
        decimals = 3;
        break;
      }
    }
    // Both move on together, so next stays one tick ahead of cur.
    cur = NextTick(cur, step);
    next = NextTick(next, step);
  }
  return decimals;
}

// Values from 10000 up and nonzero ones below 0.1 take the exponent form: 12500 becomes "1.25e4"
// and 0.05 becomes "0.5e-1". The sign does not affect the choice.
QString CGrp::ValueText(double v, int decimals) {
  const double a = std::fabs(v);
  if (a >= 10000 || (a > 0 && a < 0.1)) {
    // An infinity cannot be split into mantissa and exponent.
    if (!std::isfinite(v)) return cformat("%.0f", v);
    const int e = truncToInt(std::log10(a));
    const double m = v / std::pow(10.0, e);
    // A mantissa below 1 keeps at least one decimal, as without it 0.5 could not be shown.
    const int least = (m > -1 && m < 1) ? 1 : 0;
    // The fewest decimals, up to 3, that give the mantissa exactly.
    for (int d = least; d <= 3; ++d) {
      const double scale = std::pow(10.0, d);
      if (std::fabs(std::round(m * scale) / scale - m) <= 1e-9) return cformat("%.*fe%d", d, m, e);
    }
    return cformat("%.*fe%d", least, m, e);
  }
  // The text is cut to five characters, not rounded again: 123.456 with three decimals shows
  // "123.4". The clamp keeps a negative or huge count out of the format.
  return cformat("%.*f", std::clamp(decimals, 0, 17), v).left(5);
}

QString CGrp::axisText(double v, int& decimals, int endDecimals, bool rangeEnd) const {
  const double a = std::fabs(v);
  const bool exponent = a >= 10000 || (a > 0 && a < 0.1);
  // decimals is the axis's own member, so the change lasts: once 0 is labelled "0.0", later labels
  // such as 5 become "5.0" as well.
  if (!exponent && v > -1 && v < 1 && decimals == 0) decimals = 1;
  return ValueText(v, rangeEnd ? std::max(decimals, endDecimals) : decimals);
}

namespace {

// start + span x (v - lo) / (hi - lo), on a logarithmic axis with log10 of v, lo and hi
// (values of 0 or less counting as 0).
double mapAlong(double v, double lo, double hi, BOOL logarithmic, int start, int span) {
  if (logarithmic) {
    v = log10OrZero(v);
    lo = log10OrZero(lo);
    hi = log10OrZero(hi);
  }
  return start + span * (v - lo) / (hi - lo);
}

}  // namespace

int CGrp::XToPixel(double x) {
  // An empty range would divide by zero in the mapping.
  if (xMax - xMin == 0) return 0;
  return truncToInt(mapAlong(x, xMin, xMax, xLog, plot.left, plot.right - plot.left));
}

int CGrp::YToPixel(double y) {
  if (yMax - yMin == 0) return 0;
  // The negative span makes larger values go up from the bottom edge.
  return truncToInt(mapAlong(y, yMin, yMax, yLog, plot.bottom, -(plot.bottom - plot.top)));
}

// The plot must not have zero width, which is the divisor. The cast keeps fractions of a pixel's
// worth of x.
double CGrp::PixelToX(int px) {
  return xMin + (xMax - xMin) * (px - plot.left) / static_cast<double>(plot.right - plot.left);
}

void CGrp::DrawFrame(Dc& dc) {
  QPainter& p = dc.p;
  const QPen pen = p.pen();
  // Without a frame pen of its own the frame takes the painter's current pen.
  if (hasFramePen) p.setPen(framePen);
  drawOutline(p, plot);
  p.setPen(pen);
}

namespace {

QPen dottedPen() {
  QPen pen(windowTextColor(), 1, Qt::DotLine);
  pen.setCosmetic(true);
  return pen;
}

// The step that ends a tick walk: the step on a linear axis (none when 0 or less), the
// smaller of the step code and the first tick on a logarithmic one.
bool tickLimit(BOOL logarithmic, double first, double last, double step, double* limit) {
  double s = step;
  if (logarithmic) {
    // Keeps the slack small against ticks below 1: a first tick of 0.001 with code -1 gives
    // 0.000001 and not 0.001.
    s = std::min(std::fabs(step), first);
  } else if (!(step > 0)) {
    return false;
  }
  *limit = last + std::fabs(s) / 1000;
  return true;
}

}  // namespace

void CGrp::DrawXAxis(Dc& dc) {
  QPainter& p = dc.p;
  const QPen old = p.pen();
  p.setPen(dottedPen());
  const int cw = charWidth;
  int minRight = plot.left, maxLeft = plot.right;
  // The end labels come before the ticks, because they fix the space that tick labels must keep
  // clear of.
  if (rangeLabels) {
    const QString lo = axisText(xMin, xDecimals, xEndDecimals, true);
    const int len = sjisLength(lo);
    drawText(dc, plot.left - len * cw / 2, plot.bottom, lo);
    minRight = plot.left + len * cw / 2;
    const QString hi = axisText(xMax, xDecimals, xEndDecimals, true);
    // The label of the maximum reaches one character past the plot: "10.0" at a width of 8 starts
    // 24 pixels before the right edge and ends 8 after it.
    maxLeft = plot.right - (sjisLength(hi) - 1) * cw;
    if (XToPixel(xMax) != -1) drawText(dc, maxLeft, plot.bottom, hi);
  }
  double limit = 0;
  if (tickLimit(xLog, xFirst, xLast, xStep, &limit)) {
    forEachTick(xFirst, limit, xStep, [&](double t) {
      const int mapped = XToPixel(t);
      if (mapped == -1) return;
      const int px = clampPixel(mapped);
      const QString text = axisText(t, xDecimals, xEndDecimals, false);
      // No line at the range ends, where the frame already runs.
      if (t != xMin && t != xMax) p.drawLine(px, plot.top, px, plot.bottom);
      const int len = sjisLength(text);
      const int l = px - len * cw / 2, r = px + len * cw / 2;
      // A label that would touch an end label is left out, while its grid line stays.
      if (!rangeLabels || (l > minRight && r < maxLeft)) drawText(dc, l, plot.bottom, text);
    });
  }
  p.setPen(old);
}

void CGrp::DrawYAxis(Dc& dc) {
  QPainter& p = dc.p;
  const QPen old = p.pen();
  p.setPen(dottedPen());
  const int cw = charWidth, ch = charHeight;
  // Pixels grow downwards, so minTop is the upper edge of the minimum's label and maxBottom the
  // lower edge of the maximum's. A tick label must fit between them.
  int minTop = plot.bottom, maxBottom = plot.top;
  if (rangeLabels) {
    const QString lo = axisText(yMin, yDecimals, yEndDecimals, true);
    drawText(dc, plot.left - sjisLength(lo) * cw, plot.bottom - ch, lo);
    minTop = plot.bottom - ch;
    const QString hi = axisText(yMax, yDecimals, yEndDecimals, true);
    drawText(dc, plot.left - sjisLength(hi) * cw, plot.top, hi);
    maxBottom = plot.top + ch;
  }
  double limit = 0;
  if (tickLimit(yLog, yFirst, yLast, yStep, &limit)) {
    forEachTick(yFirst, limit, yStep, [&](double t) {
      const int mapped = YToPixel(t);
      if (mapped == -1) return;
      const int py = clampPixel(mapped);
      const QString text = axisText(t, yDecimals, yEndDecimals, false);
      if (t != yMin && t != yMax) p.drawLine(plot.left, py, plot.right, py);
      // Centres the label's height on the grid line.
      const int top = py - ch / 2, bottom = py + ch / 2;
      if (!rangeLabels || (bottom < minTop && top > maxBottom))
        drawText(dc, plot.left - sjisLength(text) * cw, top, text);
    });
  }
  p.setPen(old);
}

// Puts the caption right-aligned just under the tick labels and the axis title centred half a
// character height lower. A null caption draws nothing.
void CGrp::DrawXTitle(Dc& dc, const char* caption) {
  const QString text = cText(caption);
  drawText(dc, plot.right - sjisLength(text) * charWidth, plot.bottom + charHeight, text);
  if (!xTitle.isEmpty())
    drawText(dc, plot.left + (plot.right - plot.left) / 2 - sjisLength(xTitle) * charWidth / 2,
             plot.bottom + truncToInt(1.5 * charHeight), xTitle);
}

void CGrp::SetXTitle(const char* text) { xTitle = cText(text); }
// The pointer leads into a buffer of this object and holds until the next call or the object's
// end. SetXTitle alone does not change the bytes already handed out.
const char* CGrp::GetXTitle() {
  xTitleBytes_ = xTitle.toUtf8();
  return xTitleBytes_.constData();
}
void CGrp::SetYTitle(const char* text) { yTitle = cText(text); }
// Uses a buffer separate from the x title's, so both pointers can be held at once.
const char* CGrp::GetYTitle() {
  yTitleBytes_ = yTitle.toUtf8();
  return yTitleBytes_.constData();
}

BOOL CGrp::CreateGraphFont(QFont* font, int width, int height) {
  if (!font) return 0;
  *font = gothicFont(width, height);
  return 1;
}

}  // namespace orvex::dazu
