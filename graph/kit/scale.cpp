/*
 * Works out where an axis begins and ends, which values get ticks, how those read and how much
 * room the texts leave for the plot. Logarithmic axes are handled in exponents: transform gives
 * the exponent of a value and inverse the value of an exponent. calcTickStep puts the tick pattern
 * into the sign of its result, so firstLogTick, tickValue and tickText must be given that same
 * step.
 */
#include "graph/kit/scale.h"

#include <algorithm>
#include <cmath>

#include "platform/cnumber.h"

namespace orvex::graphkit {

bool isLogType(int type) {
  return type == GRPMOD_SCALE_LOG10 || type == GRPMOD_SCALE_LN || type == GRPMOD_SCALE_LOG2;
}

double transform(int type, double v) {
  switch (type) {
    case GRPMOD_SCALE_LOG10: return std::log10(v);
    case GRPMOD_SCALE_LN: return std::log(v);
    case GRPMOD_SCALE_LOG2: return std::log10(v) / std::log10(2.0);
    default: return v;
  }
}

double inverse(int type, double t) {
  switch (type) {
    case GRPMOD_SCALE_LOG10: return std::pow(10.0, t);
    case GRPMOD_SCALE_LN: return std::exp(t);
    case GRPMOD_SCALE_LOG2: return std::pow(2.0, t);
    default: return t;
  }
}

double logBase(int type) {
  switch (type) {
    case GRPMOD_SCALE_LN: return std::exp(1.0);
    case GRPMOD_SCALE_LOG2: return 2.0;
    default: return 10.0;
  }
}

AxisEnds axisEnds(bool isX, bool automatic, int type, double lo, double hi) {
  const bool log = isLogType(type);
  AxisEnds e{lo, hi};
  bool degenerate = lo == hi;
  if (!isX && automatic) {
    if (log) {
      // The margin is 5 % of the span from 1.0 upwards, the part a logarithmic axis shows. For 0.1
      // to 100 on log10 the span is 2, so hi becomes 10^2.1, about 126, and lo ends at 1.0.
      double a = hi > 1.0 ? hi : 1.0;
      double b = lo > 1.0 ? lo : 1.0;
      double s = transform(type, a) - transform(type, b);
      e.hi = inverse(type, transform(type, hi) + 0.05 * s);
      e.lo = inverse(type, transform(type, lo) - 0.05 * s);
      degenerate = degenerate || a == b;
    } else {
      e.lo = lo - 0.05 * (hi - lo);
      e.hi = hi + 0.05 * (hi - lo);
      // A margin too small to change an end in double precision counts as no range.
      degenerate = degenerate || e.lo == lo || e.hi == hi;
    }
  }
  // An end below 1.0 (or computed from a value that has no logarithm) becomes 1.0.
  auto raise = [&] {
    if (!log) return;
    if (!(e.lo >= 1.0)) e.lo = 1.0;
    if (!(e.hi >= 1.0)) e.hi = 1.0;
  };
  raise();
  if (degenerate) {
    if (e.hi == 0.0 && e.lo == 0.0) {
      e.hi = 0.05;
      e.lo = -0.05;
    } else {
      e.hi = e.hi + 0.05 * std::fabs(e.hi);
      e.lo = e.lo - 0.05 * std::fabs(e.lo);
    }
    raise();
  }
  return e;
}

double calcTickStep(double lo, double hi, int n, int type) {
  double range = hi - lo;
  double raw = std::fabs(range / n);
  if (!std::isfinite(raw) || !(raw > 0.0)) return NAN;
  if (isLogType(type)) {
    // Whole powers between the ends: 1 to 1000 gives 3 and one tick per power, 1 to 100 gives 2
    // and ticks at 1, 5, 10, 50, 100. Shorter ranges get a linear step.
    double d = std::fabs(std::floor(transform(type, hi)) - std::floor(transform(type, lo)));
    if (d > 2) return -1.0;
    if (d > 1) return -0.5;
  }
  // For 0 to 10 in 4 intervals raw is 2.5, scale 10 and norm 0.25, so the step is 2.5. On a tie
  // the smaller candidate stays.
  double e = std::ceil(std::log10(raw));
  double scale = std::pow(10.0, e);
  double norm = raw / scale;
  static const double kCandidates[] = {0.1, 0.2, 0.25, 0.5, 1.0};
  double best = kCandidates[0];
  for (double c : kCandidates) {
    if (std::fabs(c - norm) < std::fabs(best - norm)) best = c;
  }
  return best * scale;
}

double firstLogTick(int type, double step, double lo) {
  double l = transform(type, lo);
  if (std::fabs(step) == 1.0) return std::ceil(l);
  if (l == std::floor(l)) return l;
  // Index j + 0.5 stands for 5·base^j: on log10 a lo of 3 starts at 0.5, the tick 5, and a lo of 7
  // at 1, the tick 10.
  if (lo < 5.0 * std::pow(logBase(type), std::floor(l))) return std::ceil(l) - 0.5;
  return std::ceil(l);
}

double tickValue(int type, double step, double k) {
  if (step > 0) return k * step;
  double base = logBase(type);
  double j = std::floor(k);
  if (k == j) return std::pow(base, k);
  return 5.0 * std::pow(base, j);
}

std::string tickText(double step, double value) {
  double d = std::log10(step);
  if (!(step > 0) || d < -3 || d >= 6) return platform::strformatC("%.2e", value);
  if (d >= 1) return platform::strformatC("%.0f", std::floor(value + 0.5));
  return platform::strformatC("%.3f", value);
}

RECT calcPlotRect(const RECT& r, const LayoutTexts& t, int h, int w) {
  RECT p{r.left + 8, r.top + 0, r.right - 8, r.bottom - 0};
  if (t.showLabels) {
    p.top += h;
    if (t.hasTitle) p.top += h;
  }
  if ((t.showLabels && t.hasYLabelOrThird) || t.hasYUnit) p.top += h;
  // The highest Y tick label stands half its height above the plot's top: room for all of it.
  p.top = std::max(p.top, r.top + (h + 1) / 2);
  p.bottom -= 2 * h;
  if (t.showLabels && t.hasXLabelOrUnit) p.bottom -= h;
  // Room for a Y tick label of nine characters and the gap of two widths that drawAxisScale leaves
  // beside it.
  p.left += 11 * w;
  return p;
}

}  // namespace orvex::graphkit
