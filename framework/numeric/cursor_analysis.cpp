#include "framework/numeric/cursor_analysis.h"

#include <algorithm>
#include <cmath>

#include "framework/numeric/spectrum.h"

namespace orvex::framework {

namespace {

// x on the line through (xa, ya) and (xb, yb) at the level; ya and yb differ.
double levelPoint(double xa, double ya, double xb, double yb, double level) {
  return xa + (level - ya) * (xb - xa) / (yb - ya);
}

bool notAbove(double v, double level) { return v <= level + kLevelTolerance; }
bool below(double v, double level) { return v < level - kLevelTolerance; }

// Walking right from index `from` (at least 1): the x where the values first come down to
// the level; the last x when they never do.
double rightLevelCrossing(const double* x, const double* y, int n, int from, double level) {
  for (int i = from; i < n; ++i) {
    if (!notAbove(y[i], level)) continue;
    if (below(y[i], level) && std::fabs(y[i] - y[i - 1]) > kLevelTolerance)
      return levelPoint(x[i - 1], y[i - 1], x[i], y[i], level);
    return x[i];
  }
  return x[n - 1];
}

// Walking left from index `from`: the x where the values first come down to the level; 0
// when they never do.
double leftLevelCrossing(const double* x, const double* y, int n, int from, double level) {
  for (int i = from; i >= 0; --i) {
    if (!notAbove(y[i], level)) continue;
    if (below(y[i], level) && i + 1 < n && std::fabs(y[i] - y[i + 1]) > kLevelTolerance)
      return levelPoint(x[i], y[i], x[i + 1], y[i + 1], level);
    return x[i];
  }
  return 0.0;
}

// The half-height crossings around the extreme at index e into the record (width, left,
// right): Beyond(a, b) tells whether a lies beyond b as seen from the extreme (below for a
// peak, above for a trough).
template <typename Beyond>
void crossingsAround(const double* x, const double* y, int n, int e, tagSOVMES_PEAK_WIDTH* record, Beyond beyond) {
  const double half = 0.5 * y[e];
  bool leftFound = false, rightFound = false;
  for (int i = e; i >= 0 && !leftFound; --i) {
    if (beyond(y[i], half)) {
      record->left = i + 1 < n ? InterpolateCrossing(x[i], y[i], x[i + 1], y[i + 1], half) : x[i];
      leftFound = true;
    } else if (y[i] == half) {
      record->left = x[i];
      leftFound = true;
    }
  }
  for (int i = e + 1; i < n && !rightFound; ++i) {
    if (beyond(y[i], half)) {
      record->right = InterpolateCrossing(x[i], y[i], x[i - 1], y[i - 1], half);
      rightFound = true;
    } else if (y[i] == half) {
      record->right = x[i];
      rightFound = true;
    }
  }
  record->width = leftFound && rightFound ? std::fabs(record->right - record->left) : 0.0;
}

// AnalyzePeak and AnalyzeTrough: the first extreme of the range and the sum of its values,
// then the crossings around it.
template <typename Beyond>
BOOL analyzeWidth(const double* x, int nx, const double* y, int ny, int index1, int index2,
                  tagSOVMES_PEAK_WIDTH* record, Beyond beyond) {
  if (!record) return 0;
  *record = {};
  if (!x || !y || nx <= 0 || nx != ny) return 0;
  const int n = nx;
  const int lo = std::max(0, std::min(index1, index2));
  const int hi = std::min(n - 1, std::max(index1, index2));
  if (lo > hi) return 0;
  int e = lo;
  double area = 0.0;
  for (int i = lo; i <= hi; ++i) {
    if (beyond(y[e], y[i])) e = i;
    area += y[i];
  }
  record->area = area;
  crossingsAround(x, y, n, e, record, beyond);
  return 1;
}

// The first minimum and maximum of y[from .. to) into the running extremes.
inline void extremes(const double* y, int from, int to, int& minIndex, double& minValue, int& maxIndex,
                     double& maxValue) {
  for (int i = from; i < to; ++i) {
    const double v = y[i];
    if (v < minValue) {
      minValue = v;
      minIndex = i;
    }
    if (v > maxValue) {
      maxValue = v;
      maxIndex = i;
    }
  }
}

constexpr auto lowerThan = [](double a, double b) { return a < b; };
constexpr auto higherThan = [](double a, double b) { return a > b; };

}  // namespace

double InterpolateCrossing(double x1, double y1, double x2, double y2, double level) {
  if (x1 == x2) return 0.0;
  const double s = (y1 - y2) / (x1 - x2);
  if (s == 0.0) return 0.0;
  return (level - (y1 - x1 * s)) / s;
}

BOOL AnalyzePeak(const double* x, int nx, const double* y, int ny, int index1, int index2,
                 tagSOVMES_PEAK_WIDTH* record) {
  return analyzeWidth(x, nx, y, ny, index1, index2, record, lowerThan);
}

BOOL AnalyzeTrough(const double* x, int nx, const double* y, int ny, int index1, int index2,
                   tagSOVMES_PEAK_WIDTH* record) {
  return analyzeWidth(x, nx, y, ny, index1, index2, record, higherThan);
}

BOOL AnalyzeRange(const double* x, const double* y, int n, int index1, int index2, double percent,
                  tagSOVMES_RANGE_ANALYSIS* result) {
  if (n <= 0 || !y || !result) return 0;
  const uint16_t flags = result->flags;
  *result = {};
  result->flags = flags;
  if (!x || (index1 <= 0 && index2 <= 0) || (index1 >= n - 1 && index2 >= n - 1)) return 0;
  if (index1 < 0) index1 = 0;
  if (index2 < 0) index2 = n - 1;
  index1 = std::clamp(index1, 0, n - 1);
  index2 = std::clamp(index2, 0, n - 1);
  const int lo = std::min(index1, index2), hi = std::max(index1, index2);
  result->x1 = x[index1];
  result->y1 = y[index1];
  result->x2 = x[index2];
  result->y2 = y[index2];

  // One pass: the whole spectrum's extremes before, inside and after the range, the
  // range's own extremes and sum inside it.
  int minIndex = 0, maxIndex = 0, peak = lo, trough = lo;
  double minValue = y[0], maxValue = y[0], peakValue = y[lo], troughValue = y[lo], area = 0.0;
  extremes(y, 1, lo, minIndex, minValue, maxIndex, maxValue);
  for (int i = lo; i <= hi; ++i) {
    const double v = y[i];
    if (v > peakValue) {
      peakValue = v;
      peak = i;
    }
    if (v < troughValue) {
      troughValue = v;
      trough = i;
    }
    area += v;
  }
  if (troughValue < minValue) {
    minValue = troughValue;
    minIndex = trough;
  }
  if (peakValue > maxValue) {
    maxValue = peakValue;
    maxIndex = peak;
  }
  extremes(y, hi + 1, n, minIndex, minValue, maxIndex, maxValue);
  result->area = area;
  result->minIndex = minIndex;
  result->maxIndex = maxIndex;
  result->minX = x[minIndex];
  result->minY = minValue;
  result->maxX = x[maxIndex];
  result->maxY = maxValue;
  result->peakIndex = peak;
  result->peakX = x[peak];
  result->peakY = peakValue;
  result->troughIndex = trough;
  result->troughX = x[trough];
  result->troughY = troughValue;

  tagSOVMES_PEAK_WIDTH width{};
  if (flags & ANALYZE_PEAKWIDTH) {
    crossingsAround(x, y, n, peak, &width, lowerThan);
    result->peakWidth = width.width;
    result->peakHalfWidth = width.width / 2.0;
    result->peakLeft = width.left;
    result->peakRight = width.right;
  }
  if (flags & ANALYZE_TROUGHWIDTH) {
    width = {};
    crossingsAround(x, y, n, trough, &width, higherThan);
    result->troughWidth = width.width;
    result->troughHalfWidth = width.width / 2.0;
    result->troughLeft = width.left;
    result->troughRight = width.right;
  }
  if (flags & ANALYZE_LEVEL) {
    percent = std::min(percent, 100.0);
    const double level = percent * y[peak] * 0.01;
    result->levelPercent = percent;
    result->levelLeftX = leftLevelCrossing(x, y, n, peak, level);
    result->levelRightX = rightLevelCrossing(x, y, n, peak + 1, level);
    result->levelLeftY = level;
    result->levelRightY = level;
  }
  return 1;
}

namespace {

// The width of an end point of the range lo .. hi of n points (see tagSOVMES_RANGE_RESULT):
// the distance to its one neighbour inside the range; a one-point range takes the distance
// to the next point, or to the previous one at the spectrum's last point (0 for n = 1).
inline double endWidth(const double* x, int n, int lo, int i) {
  if (i == lo) {
    if (i + 1 < n) return std::fabs(x[i + 1] - x[i]);
    return i > 0 ? std::fabs(x[i] - x[i - 1]) : 0.0;
  }
  return std::fabs(x[i] - x[i - 1]);
}

// What one range gathers: the plain sum, the weighted sum of its inner points (its ends are
// added after the walk with their width inside the range), the first highest and the first
// lowest point.
struct RangeSums {
  int lo = 0, hi = 0;
  double sum = 0.0, inner = 0.0;
  int peak = 0, trough = 0;
  double peakValue = 0.0, troughValue = 0.0;
  void start(int a, int b, const double* y) {
    lo = a;
    hi = b;
    peak = trough = a;
    peakValue = troughValue = y[a];
  }
  inline void extremes(int i, double v) {
    if (v > peakValue) {
      peakValue = v;
      peak = i;
    }
    if (v < troughValue) {
      troughValue = v;
      trough = i;
    }
  }
  double weighted(const double* x, const double* y, int n) const {
    double w = inner + x[lo] * y[lo] * endWidth(x, n, lo, lo);
    if (hi != lo) w += x[hi] * y[hi] * endWidth(x, n, lo, hi);
    return w;
  }
};

// The first point of from .. to - 1 whose value equals value (a number the run holds).
inline int firstEqual(const double* y, int from, int to, double value) {
  int i = from;
  for (; i + 4 <= to; i += 4)
    if ((y[i] == value) | (y[i + 1] == value) | (y[i + 2] == value) | (y[i + 3] == value)) break;
  for (; i < to; ++i)
    if (y[i] == value) return i;
  return to - 1;
}

// One walk over the spectrum: its extremes (a strictly higher or lower point replaces the
// one kept, from point 0), its photon-weighted sum, and both ranges' sums and extremes.
// Every sum is taken in the order of the points.
struct Walk {
  const double* x;
  const double* y;
  int n;
  int minIndex = 0, maxIndex = 0;
  double minValue, maxValue, all = 0.0;
  RangeSums r[2];
  Walk(const double* xs, const double* ys, int count) : x(xs), y(ys), n(count), minValue(ys[0]), maxValue(ys[0]) {}
  inline double width(int i) const {
    if (n == 1) return 0.0;
    if (i == 0) return std::fabs(x[1] - x[0]);
    if (i == n - 1) return std::fabs(x[n - 1] - x[n - 2]);
    return (std::fabs(x[i] - x[i - 1]) + std::fabs(x[i + 1] - x[i])) * 0.5;
  }
  inline void spectrum(int i, double v) {
    if (v > maxValue) {
      maxValue = v;
      maxIndex = i;
    }
    if (v < minValue) {
      minValue = v;
      minIndex = i;
    }
  }
  // Any point: an end of the spectrum or of a range.
  void point(int i) {
    const double v = y[i], xy = x[i] * v, w = width(i);
    spectrum(i, v);
    all += xy * w;
    for (RangeSums& s : r) {
      if (i < s.lo || i > s.hi) continue;
      s.sum += v;
      if (i != s.lo && i != s.hi) s.inner += xy * w;
      s.extremes(i, v);
    }
  }
  // Points from .. to - 1, none an end, each inside range 1 exactly when In1 (2: In2).
  template <bool In1, bool In2>
  void run(int from, int to) {
    if constexpr (In1 || In2) {
      // Inside a range the spectrum's extremes need not be followed point by point: every
      // point of the range up to here has been walked, so the range's extremes (first
      // strictly higher or lower, like the spectrum's) are merged into the spectrum's after
      // the run, a tie keeping the spectrum's earlier point. A range that starts on a NaN
      // never moves its extremes, so its points are followed one by one.
      const bool numbers = (!In1 || r[0].peakValue == r[0].peakValue) && (!In2 || r[1].peakValue == r[1].peakValue);
      if (numbers) {
        walkRun<In1, In2, false>(from, to);
        if constexpr (In1) mergeExtremes(r[0]);
        if constexpr (In2) mergeExtremes(r[1]);
        return;
      }
    }
    walkRun<In1, In2, true>(from, to);
  }
  template <bool In1, bool In2, bool Track>
  void walkRun(int from, int to) {
    // Kept in locals: the stores of the members could alias the values read. The loop
    // follows the extremes' values alone; their first points are looked up after it.
    const double* const xs = x;
    const double* const ys = y;
    double all = this->all, sum0 = r[0].sum, inner0 = r[0].inner, sum1 = r[1].sum, inner1 = r[1].inner;
    double high = maxValue, low = minValue, high0 = r[0].peakValue, low0 = r[0].troughValue, high1 = r[1].peakValue,
           low1 = r[1].troughValue;
    double left = std::fabs(xs[from] - xs[from - 1]);
    for (int i = from; i < to; ++i) {
      const double right = std::fabs(xs[i + 1] - xs[i]);
      const double v = ys[i], xy = xs[i] * v, width = (left + right) * 0.5;
      left = right;
      if constexpr (Track) {
        high = v > high ? v : high;
        low = v < low ? v : low;
      }
      all += xy * width;
      if constexpr (In1) {
        sum0 += v;
        inner0 += xy * width;
        high0 = v > high0 ? v : high0;
        low0 = v < low0 ? v : low0;
      }
      if constexpr (In2) {
        sum1 += v;
        inner1 += xy * width;
        high1 = v > high1 ? v : high1;
        low1 = v < low1 ? v : low1;
      }
    }
    this->all = all;
    if constexpr (Track) {
      moveTo(from, to, high, maxValue, maxIndex);
      moveTo(from, to, low, minValue, minIndex);
    }
    if constexpr (In1) {
      r[0].sum = sum0;
      r[0].inner = inner0;
      moveTo(from, to, high0, r[0].peakValue, r[0].peak);
      moveTo(from, to, low0, r[0].troughValue, r[0].trough);
    }
    if constexpr (In2) {
      r[1].sum = sum1;
      r[1].inner = inner1;
      moveTo(from, to, high1, r[1].peakValue, r[1].peak);
      moveTo(from, to, low1, r[1].troughValue, r[1].trough);
    }
  }
  // An extreme that a run moved to value: its point is the run's first point of that value
  // (a strictly higher or lower point replaces the one kept, so later equal points do not).
  void moveTo(int from, int to, double value, double& kept, int& index) const {
    if (value == kept || value != value) return;
    index = firstEqual(y, from, to, value);
    kept = y[index];
  }
  void mergeExtremes(const RangeSums& s) {
    if (s.peakValue > maxValue) {
      maxValue = s.peakValue;
      maxIndex = s.peak;
    }
    if (s.troughValue < minValue) {
      minValue = s.troughValue;
      minIndex = s.trough;
    }
  }
  void walk() {
    int cuts[12] = {0, 1, n - 1, n, r[0].lo, r[0].lo + 1, r[0].hi, r[0].hi + 1, r[1].lo, r[1].lo + 1, r[1].hi, r[1].hi + 1};
    for (int& c : cuts) c = std::clamp(c, 0, n);
    std::sort(cuts, cuts + 12);
    const int count = static_cast<int>(std::unique(cuts, cuts + 12) - cuts);
    for (int k = 0; k + 1 < count; ++k) {
      const int from = cuts[k], to = cuts[k + 1];
      if (to - from == 1) {
        point(from);
        continue;
      }
      const bool in1 = from > r[0].lo && from < r[0].hi, in2 = from > r[1].lo && from < r[1].hi;
      if (in1 && in2) run<true, true>(from, to);
      else if (in1) run<true, false>(from, to);
      else if (in2) run<false, true>(from, to);
      else run<false, false>(from, to);
    }
  }
};

void storeWidth(const double* x, const double* y, int n, int extreme, bool peak, double* out4) {
  tagSOVMES_PEAK_WIDTH w{};
  if (peak) crossingsAround(x, y, n, extreme, &w, lowerThan);
  else crossingsAround(x, y, n, extreme, &w, higherThan);
  out4[0] = w.width;
  out4[1] = w.width * 0.5;
  out4[2] = w.left;
  out4[3] = w.right;
}

}  // namespace

BOOL AnalyzeTwoRanges(const double* x, const double* y, int n, int index1, int index2, int index3, int index4,
                      double percent, tagSOVMES_RANGE_RESULT* result) {
  if (!result) return 0;
  const uint16_t flags = result->flags;
  *result = {};
  if (n < 1 || !x || !y) return 0;
  const int idx[4] = {index1, index2, index3, index4};
  if (std::none_of(idx, idx + 4, [](int i) { return i > 0; }) ||
      std::none_of(idx, idx + 4, [n](int i) { return i < n - 1; }))
    return 0;
  if (index1 < 0) index1 = 0;
  if (index2 < 0) index2 = n - 1;
  index1 = std::clamp(index1, 0, n - 1);
  index2 = std::clamp(index2, 0, n - 1);
  index3 = std::clamp(index3, 0, n - 1);
  index4 = std::clamp(index4, 0, n - 1);
  const int a1 = std::min(index1, index2), b1 = std::max(index1, index2);
  const int a2 = std::min(index3, index4), b2 = std::max(index3, index4);

  Walk walk(x, y, n);
  walk.r[0].start(a1, b1, y);
  walk.r[1].start(a2, b2, y);
  walk.walk();
  const RangeSums& r1 = walk.r[0];
  const RangeSums& r2 = walk.r[1];
  const int minIndex = walk.minIndex, maxIndex = walk.maxIndex;
  const double all = walk.all;

  result->x1 = x[index1];
  result->y1 = y[index1];
  result->x2 = x[index2];
  result->y2 = y[index2];
  result->x3 = x[index3];
  result->y3 = y[index3];
  result->x4 = x[index4];
  result->y4 = y[index4];
  result->sum1 = r1.sum;
  result->sum2 = r2.sum;
  result->weighted1 = r1.weighted(x, y, n);
  result->weighted2 = r2.weighted(x, y, n);
  result->weightedAll = all;
  result->minIndex = minIndex;
  result->maxIndex = maxIndex;
  result->minX = x[minIndex];
  result->minY = y[minIndex];
  result->maxX = x[maxIndex];
  result->maxY = y[maxIndex];
  result->peak1Index = r1.peak;
  result->peak1X = x[r1.peak];
  result->peak1Y = y[r1.peak];
  result->peak2X = x[r2.peak];
  result->peak2Y = y[r2.peak];
  result->trough1Index = r1.trough;
  result->trough1X = x[r1.trough];
  result->trough1Y = y[r1.trough];
  if (flags & ANALYZE_PEAKWIDTH) {
    storeWidth(x, y, n, r1.peak, true, &result->peak1Width);
    storeWidth(x, y, n, r2.peak, true, &result->peak2Width);
  }
  if (flags & ANALYZE_TROUGHWIDTH) storeWidth(x, y, n, r1.trough, false, &result->trough1Width);
  if (flags & ANALYZE_LEVEL) {
    percent = std::min(percent, 100.0);
    const double h = percent * 0.01 * result->peak1Y;
    const int p = r1.peak;
    double left = 0.0, right = x[n - 1];
    for (int i = p; i >= 0; --i) {
      if (!notAbove(y[i], h)) continue;
      left = x[i];
      if (below(y[i], h) && i + 1 < n && std::fabs(y[i + 1] - y[i]) > kLevelTolerance)
        left = x[i] + (x[i + 1] - x[i]) * (h - y[i]) / (y[i + 1] - y[i]);
      break;
    }
    for (int k = p + 1; k < n; ++k) {
      if (!notAbove(y[k], h)) continue;
      right = x[k];
      if (below(y[k], h) && std::fabs(y[k - 1] - y[k]) > kLevelTolerance)
        right = x[k] + (x[k - 1] - x[k]) * (h - y[k]) / (y[k - 1] - y[k]);
      break;
    }
    result->levelPercent = percent;
    result->levelLeftX = left;
    result->levelLeftY = h;
    result->levelRightX = right;
    result->levelRightY = h;
  }
  result->flags = flags;
  return 1;
}

tagSOVMES_RANGE_ANALYSIS FirstRangeAnalysis(const tagSOVMES_RANGE_RESULT& r) {
  tagSOVMES_RANGE_ANALYSIS a{};
  a.flags = r.flags;
  a.x1 = r.x1;
  a.y1 = r.y1;
  a.x2 = r.x2;
  a.y2 = r.y2;
  a.area = r.sum1;
  a.minIndex = r.minIndex;
  a.maxIndex = r.maxIndex;
  a.minX = r.minX;
  a.minY = r.minY;
  a.maxX = r.maxX;
  a.maxY = r.maxY;
  a.peakIndex = r.peak1Index;
  a.peakX = r.peak1X;
  a.peakY = r.peak1Y;
  a.troughIndex = r.trough1Index;
  a.troughX = r.trough1X;
  a.troughY = r.trough1Y;
  a.peakWidth = r.peak1Width;
  a.peakHalfWidth = r.peak1HalfWidth;
  a.peakLeft = r.peak1Left;
  a.peakRight = r.peak1Right;
  a.troughWidth = r.trough1Width;
  a.troughHalfWidth = r.trough1HalfWidth;
  a.troughLeft = r.trough1Left;
  a.troughRight = r.trough1Right;
  a.levelPercent = r.levelPercent;
  a.levelLeftX = r.levelLeftX;
  a.levelLeftY = r.levelLeftY;
  a.levelRightX = r.levelRightX;
  a.levelRightY = r.levelRightY;
  return a;
}

BOOL AnalyzeProcessedRanges(const double* x, const double* y, int n, int index1, int index2, int index3,
                            int index4, int xUnit, double percent, double excitation,
                            tagSOVMES_RANGE_RESULT* result) {
  if (!x || n < 1 || (xUnit != AXISUNIT_ELECTRONVOLT && xUnit != AXISUNIT_WAVENUMBER && xUnit != AXISUNIT_RAMANSHIFT))
    return AnalyzeTwoRanges(x, y, n, index1, index2, index3, index4, percent, result);
  std::vector<double> converted(x, x + n);
  if (xUnit == AXISUNIT_ELECTRONVOLT)
    ConvertToElectronVolt(converted.data(), n);
  else
    ConvertToWavenumber(converted.data(), n, xUnit == AXISUNIT_RAMANSHIFT ? excitation : 0.0);
  return AnalyzeTwoRanges(converted.data(), y, n, index1, index2, index3, index4, percent, result);
}

BOOL AnalyzeTimeProfile(const double* x, const double* y, int n, int index, BOOL levelMode, double percent,
                        int extra1, int extra2, tagSOVMES_TIME_ANALYSIS* result) {
  if (!result) return 0;
  *result = {};
  if (!x || !y || n <= 0 || index < 0 || index > n - 1) return 0;
  int maxIndex = 0;
  for (int i = 1; i < n; ++i)
    if (y[i] > y[maxIndex]) maxIndex = i;
  result->index = index;
  result->maxIndex = maxIndex;
  result->x = x[index];
  result->y = y[index];
  result->maxX = x[maxIndex];
  result->maxY = y[maxIndex];
  if (levelMode) {
    const double level = y[maxIndex] * std::min(percent, 100.0) * 0.01;
    result->value[0] = x[maxIndex];
    result->value[1] = y[maxIndex];
    result->value[2] = rightLevelCrossing(x, y, n, maxIndex + 1, level);
    result->value[3] = level;
  } else {
    const int extras[2] = {extra1, extra2};
    for (int k = 0; k < 2; ++k) {
      if (extras[k] < 0 || extras[k] >= n) continue;
      result->value[2 * k] = x[extras[k]];
      result->value[2 * k + 1] = y[extras[k]];
    }
  }
  return 1;
}

BOOL FindExtremes(const std::vector<double>& x, const std::vector<double>& y, std::vector<int>& out, int maxCount,
                  int index1, int index2, double threshold, bool peaks) {
  int lo = std::min(index1, index2), hi = std::max(index1, index2);
  out.clear();
  const int n = static_cast<int>(y.size());
  if (lo == hi) {
    // An index outside the points (a cursor the graph has not placed) finds nothing.
    if (lo >= 0 && lo < n && (peaks ? threshold <= y[static_cast<size_t>(lo)] : threshold >= y[static_cast<size_t>(lo)]))
      out.push_back(lo);
    return 1;
  }
  if (x.empty() || n < 3) return 0;
  lo = std::clamp(lo, 0, n - 1);
  hi = std::clamp(hi, lo, n - 1);
  maxCount = std::min(maxCount, hi - lo);
  auto at = [&](int j) { return y[static_cast<size_t>(j)]; };
  auto rises = [&](int j) { return at(j + 1) - at(j) > 0; };
  std::vector<int> candidates;
  if (lo < hi && (peaks ? !rises(lo) : rises(lo))) candidates.push_back(lo);
  for (int i = lo + 1; i < hi; ++i) {
    const bool in = rises(i - 1), outStep = rises(i);
    if (peaks ? (in && !outStep) : (!in && outStep)) candidates.push_back(i);
  }
  if (hi > lo && (peaks ? rises(hi - 1) : !rises(hi - 1))) candidates.push_back(hi);
  for (int pass = 0; pass < maxCount; ++pass) {
    int best = -1;
    for (size_t c = 0; c < candidates.size(); ++c) {
      const double value = at(candidates[c]);
      if (peaks ? value < threshold : value > threshold) continue;
      if (best < 0 || (peaks ? value > at(candidates[static_cast<size_t>(best)]) : value < at(candidates[static_cast<size_t>(best)])))
        best = static_cast<int>(c);
    }
    if (best < 0) continue;
    out.push_back(candidates[static_cast<size_t>(best)]);
    candidates.erase(candidates.begin() + best);
  }
  return 1;
}

}  // namespace orvex::framework
