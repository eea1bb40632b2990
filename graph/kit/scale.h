// Axis arithmetic of a 2-D plot: scale transforms, axis ends, tick steps, tick values and
// texts, the plot rectangle and the clamped conversion of pixel positions to integers.
// Everything here is computed without a window.
#pragma once

#include <cfloat>
#include <string>

#include "orvex/grpmod.h"

namespace orvex::graphkit {

// The unset value of a range: maximum DBL_MIN, minimum DBL_MAX.
constexpr double kUnsetMax = DBL_MIN;
constexpr double kUnsetMin = DBL_MAX;

// Pixel positions are clamped to this range before they become integers, so that huge,
// infinite or NaN values never overflow (NaN becomes the lower bound).
constexpr double kPixelLimit = 1.0e7;
inline double clampForPixel(double v) {
  if (!(v >= -kPixelLimit)) return -kPixelLimit;  // also NaN
  if (v > kPixelLimit) return kPixelLimit;
  return v;
}
// floor(v + 0.5) of the clamped value.
inline int toPixel(double v) {
  double t = clampForPixel(v) + 0.5;
  int i = static_cast<int>(t);  // truncation, then down to the floor for negative values
  return i > t ? i - 1 : i;
}

bool isLogType(int type);
// T of a scale type (linear v, log10, ln, log2) and its inverse.
double transform(int type, double v);
double inverse(int type, double t);
// The base of a logarithmic type (10, e, 2); 10 for linear.
double logBase(int type);

struct AxisEnds {
  double lo = 0.0;
  double hi = 0.0;
};

// The ends of an axis drawn from lo..hi (data extents when automatic, else the fixed
// range): no margin on X, 5 % on an automatic Y, ends below 1.0 raised to 1.0 on a
// logarithmic axis, and a degenerate range widened by 5 % of its value.
AxisEnds axisEnds(bool isX, bool automatic, int type, double lo, double hi);

// The tick step for n intervals: > 0 a linear step; -1 one tick per power of the base;
// -0.5 ticks at base^j and 5·base^j. NaN when the range has no finite step.
double calcTickStep(double lo, double hi, int n, int type);
// The index of the first logarithmic tick not below lo.
double firstLogTick(int type, double step, double lo);
// The value of tick index k.
double tickValue(int type, double step, double k);
// The text of a tick value for the step.
std::string tickText(double step, double value);

// What the plot rectangle depends on besides the drawing rectangle.
struct LayoutTexts {
  bool showLabels = false;
  bool hasTitle = false;
  bool hasYLabelOrThird = false;  // Y label or third label not empty
  bool hasYUnit = false;
  bool hasXLabelOrUnit = false;  // X label or X unit not empty
};
// The plot rectangle within r for a font of height h and average width w.
RECT calcPlotRect(const RECT& r, const LayoutTexts& t, int h, int w);
// An inverted plot rectangle (top below bottom or left right of right) shows only the frame.
inline bool isInverted(const RECT& p) { return p.top > p.bottom || p.left > p.right; }
// Nothing is drawn into an empty one.
inline bool isEmptyRect(const RECT& p) { return p.left >= p.right || p.top >= p.bottom; }

}  // namespace orvex::graphkit
