// Splines, the polynomial fit and the delta-lambda axis.
#include "device/numeric/numeric.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <limits>
#include <new>
#include <vector>

int ComputeSplineCoefficients(const double* x, const double* y, double* c, int n) {
  if (n < 3 || !x || !y || !c) return 1;
  try {
    std::vector<double> h(n - 1), slope(n - 1);
    for (int i = 0; i < n - 1; ++i) {
      h[i] = x[i + 1] - x[i];
      if (h[i] == 0.0) return 1;
      slope[i] = (y[i + 1] - y[i]) / h[i];
    }
    // Tridiagonal system for the inner knots 1 .. n-2: sub-diagonal h[i-1], diagonal
    // 2 (h[i-1] + h[i]), super-diagonal h[i]. diag and rhs are reduced in place.
    std::vector<double> diag(n, 0.0), rhs(n, 0.0), result(n, 0.0);
    for (int i = 1; i <= n - 2; ++i) {
      diag[i] = 2.0 * (h[i - 1] + h[i]);
      rhs[i] = slope[i] - slope[i - 1];
      if (i > 1) {
        double factor = h[i - 1] / diag[i - 1];
        diag[i] -= factor * h[i - 1];
        rhs[i] -= factor * rhs[i - 1];
      }
      if (diag[i] == 0.0) return 1;
    }
    for (int i = n - 2; i >= 1; --i) result[i] = (rhs[i] - h[i] * result[i + 1]) / diag[i];
    std::copy(result.begin(), result.end(), c);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

double EvaluateSpline(double at, const double* x, const double* y, const double* c, int n) {
  if (!x || !y || !c || n < 1) return std::numeric_limits<double>::quiet_NaN();
  if (n == 1) return y[0];
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (at > x[mid])
      lo = mid + 1;
    else
      hi = mid;
  }
  int k = lo == 0 ? 0 : lo - 1;
  double d = at - x[k];
  double h = x[k + 1] - x[k];
  return y[k] + d * ((y[k + 1] - y[k]) / h - h * (2.0 * c[k] + c[k + 1])) + 3.0 * c[k] * d * d +
         (c[k + 1] - c[k]) * d * d * d / h;
}

namespace {

// Over-relaxation factor of the spline's second-derivative system (optimal for a Jacobi
// spectral radius of 1/2).
const double kRelaxation = 8.0 - 4.0 * std::sqrt(3.0);
// Sweeps after which a relaxation that has not reached its tolerance is given up. A
// solvable case needs far fewer (each sweep shrinks the error about fourteenfold); only
// values so large that rounding stays above the tolerance get here.
constexpr int kMaxSweeps = 1000;

}  // namespace

BOOL InterpolateBySpline(const tagXYARRAY* source, tagXYARRAY* target) {
  if (!source || !target || !source->x || !source->y || !target->x || !target->y) return 0;
  const int n = source->count;
  const int targets = target->count;
  if (n < 3 || targets < 1) return 0;
  const double* x = source->x;
  const double* y = source->y;
  if (target->x[0] < x[0] || target->x[targets - 1] > x[n - 1]) return 0;
  for (int i = 0; i + 1 < n; ++i)
    if (!(x[i + 1] > x[i])) return 0;

  try {
    std::vector<double> a(n, 0.0), m(n, 0.0), r(n, 0.0);
    for (int i = 1; i <= n - 2; ++i) {
      double span = x[i + 1] - x[i - 1];
      a[i] = 0.5 * (x[i] - x[i - 1]) / span;
      double l = ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) / span;
      m[i] = 2.0 * l;
      r[i] = 3.0 * l;
    }
    m[0] = m[n - 1] = 0.0;

    for (int sweep = 0;; ++sweep) {
      if (sweep == kMaxSweeps) return 0;
      double largest = 0.0;
      bool finite = true;
      for (int j = 1; j <= n - 2; ++j) {
        double f = kRelaxation * (r[j] - ((0.5 - a[j]) * m[j + 1] + a[j] * m[j - 1] + m[j]));
        m[j] += f;
        finite = finite && std::isfinite(f);
        largest = std::max(largest, std::fabs(f));
      }
      if (!finite) return 0;
      if (largest < 1.0) break;
    }

    for (int j = 0; j <= n - 2; ++j) r[j] = (m[j + 1] - m[j]) / (x[j + 1] - x[j]);

    for (int t = 0; t < targets; ++t) {
      double at = target->x[t];
      // The first knot from 1 upward that is not below at; the last one for a target
      // beyond the range (extrapolating the last piece).
      int k = static_cast<int>(std::lower_bound(x + 1, x + n, at) - x);
      k = std::min(k, n - 1);
      double d = at - x[k - 1];
      target->y[t] = y[k - 1] + d * (y[k] - y[k - 1]) / (x[k] - x[k - 1]) +
                     d * (at - x[k]) * (d * r[k - 1] + 2.0 * m[k - 1] + m[k]) / 6.0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

BOOL FitPolynomial(tagPOLYFITDATA* data) {
  if (!data || !data->x || !data->y || data->degree > kMaxPolyDegree) return 0;
  const int size = data->degree + 1;
  double A[kMaxPolyDegree + 1][kMaxPolyDegree + 1] = {};
  double b[kMaxPolyDegree + 1] = {};
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < size; ++c) {
      double sum = 0.0;
      for (int p = 0; p < data->count; ++p) sum += std::pow(data->x[p], r + c);
      A[r][c] = sum;
    }
    double sum = 0.0;
    for (int p = 0; p < data->count; ++p) sum += std::pow(data->x[p], r) * data->y[p];
    b[r] = sum;
  }

  for (int i = 0; i < size; ++i) {
    int pivotRow = i;
    for (int row = i + 1; row < size; ++row)
      if (std::fabs(A[row][i]) >= std::fabs(A[pivotRow][i])) pivotRow = row;
    // Also rejects a NaN pivot.
    if (!(std::fabs(A[pivotRow][i]) >= 0.00001)) return 0;
    if (pivotRow != i) {
      std::swap(A[pivotRow], A[i]);
      std::swap(b[pivotRow], b[i]);
    }
    double pivot = A[i][i];
    for (int c = i; c < size; ++c) A[i][c] /= pivot;
    b[i] /= pivot;
    for (int k = i + 1; k < size; ++k) {
      double factor = A[k][i];
      for (int c = i; c < size; ++c) A[k][c] = factor * A[i][c] - A[k][c];
      b[k] = factor * b[i] - b[k];
    }
  }

  double coefficients[kMaxPolyDegree + 1] = {};
  for (int l = size - 1; l >= 0; --l) {
    double value = b[l];
    for (int m = l + 1; m < size; ++m) value -= A[l][m] * coefficients[m];
    if (!std::isfinite(value)) return 0;
    coefficients[l] = value;
  }
  std::copy(coefficients, coefficients + size, data->coefficients);
  return 1;
}

BOOL MakeDeltaLambdaAxis(double* out, int capacity, const double* x, int n, double step) {
  if (!out || !x || n < 1) return 0;
  double start = x[0], end = x[n - 1];
  int count = GetDeltaLambdaGrid(&start, &end, step);
  if (count < 1 || count > capacity) return 0;
  for (int k = 0; k < capacity; ++k) out[k] = start + step * k;
  return 1;
}
