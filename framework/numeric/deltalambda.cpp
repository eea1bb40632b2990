/*
 * Averages unevenly spaced samples onto a regular grid whose points are whole multiples of a step.
 * Rebin sizes its vectors from GetDeltaLambdaGrid and passes them to ResampleDeltaLambda, which
 * computes the same grid again, picks the starting sample with LastSampleNotAbove and leaves the
 * averaging to FillBins. The x values must ascend, because both the starting search and the walk
 * over the bins only move forward.
 */
#include "framework/numeric/deltalambda.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvex::framework {

namespace {

// The whole number of steps in value, when it fits an int.
bool gridIndex(double value, double step, double& index) {
  index = std::trunc(value / step);
  return std::isfinite(index) && index >= INT_MIN && index <= INT_MAX;
}

}  // namespace

int LastSampleNotAbove(const double* x, int n, double limit) {
  int i = 0;
  while (i + 1 < n && x[i + 1] <= limit) ++i;
  return i;
}

int FillBins(const double* x, const double* y, int n, int first, double firstEdge, double step, int bins,
             double* out, bool closeLast) {
  int j = 0, k = 0;
  double sum = 0.0;
  for (int i = first; i < n && j < bins; ++i) {
    // With edges 1.5, 2.5, 3.5, 4.5, x = 1, 2, 4 and y = 10, 20, 40, sample 4 closes bin 1 with 20
    // and the empty bin 2 with its own 40, then joins bin 3.
    while (j < bins && firstEdge + step * j < x[i]) {
      out[j++] = k > 0 ? sum / k : y[i];
      k = 0;
      sum = 0.0;
    }
    if (j == bins) break;
    sum += y[i];
    ++k;
  }
  if (closeLast && k > 0 && j < bins) out[j++] = sum / k;
  return j;
}

int GetDeltaLambdaGrid(double* start, double* end, double step) {
  if (!start || !end || !(step > 0.0) || !std::isfinite(step)) return 0;
  double c, e;
  if (!gridIndex(*start, step, c) || !gridIndex(*end, step, e)) return 0;
  // Truncation goes toward zero, so a positive start can land below itself: with step 2, 401 gives
  // index 200, then 201, and start becomes 402. For -401 the index -200 already gives -400.
  if (step * c < *start) c += 1.0;
  if (step * e > *end) e -= 1.0;
  *start = step * c;
  *end = step * e;
  // Counted in double, since two int indices can lie further apart than INT_MAX.
  double count = e - c + 1.0;
  return count > 0.0 ? static_cast<int>(std::min(count, static_cast<double>(INT_MAX))) : 0;
}

BOOL ResampleDeltaLambda(tagRESAMPLEDATA* data, double step) {
  if (!data || !data->inX || !data->inY || !data->outY || data->inCount < 1) return 0;
  const double* x = data->inX;
  const int count = data->inCount;
  double start = x[0], end = x[count - 1];
  const int n = GetDeltaLambdaGrid(&start, &end, step);
  if (n < 1 || data->outCapacity < n) return 0;
  const double half = step / 2.0;
  // The first bin also takes the last point at or below its lower edge.
  const int first = LastSampleNotAbove(x, count, start - half);
  // start + half is the upper edge of bin 0, which centres each bin on its grid point.
  const int written = FillBins(x, data->inY, count, first, start + half, step, n, data->outY, true);
  if (data->outX)
    for (int p = 0; p < data->outCapacity; ++p) data->outX[p] = start + step * p;
  return written == n;
}

BOOL Rebin(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
           std::vector<double>& newY, double step) {
  const int n = static_cast<int>(std::min({x.size(), y.size(), static_cast<size_t>(kMaxResamplePoints)}));
  int points = 0;
  if (n >= 1) {
    double start = x[0], end = x[n - 1];
    points = GetDeltaLambdaGrid(&start, &end, step);
    if (points > kMaxResamplePoints) points = 0;
  }
  newX.assign(points, 0.0);
  newY.assign(points, 0.0);
  if (points < 1) return 0;
  // Both counts are at most 65535 here, so the casts to 16 bits lose nothing. ResampleDeltaLambda
  // only reads inX and inY, which is what permits the const_cast.
  tagRESAMPLEDATA data{static_cast<uint16_t>(n), const_cast<double*>(x.data()), const_cast<double*>(y.data()),
                       static_cast<uint16_t>(points), newX.data(), newY.data()};
  return ResampleDeltaLambda(&data, step);
}

}  // namespace orvex::framework
