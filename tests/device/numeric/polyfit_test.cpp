// The polynomial fit against GSL's least-squares solution (SVD of the design matrix,
// which never forms the normal equations).
#include <gsl/gsl_multifit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/numeric/numeric.h"

namespace {

std::vector<double> referenceFit(const std::vector<double>& x, const std::vector<double>& y, int degree) {
  const size_t n = x.size(), p = degree + 1;
  gsl_matrix* X = gsl_matrix_alloc(n, p);
  gsl_vector* Y = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(p);
  gsl_matrix* cov = gsl_matrix_alloc(p, p);
  for (size_t i = 0; i < n; ++i) {
    double power = 1.0;
    for (size_t j = 0; j < p; ++j, power *= x[i]) gsl_matrix_set(X, i, j, power);
    gsl_vector_set(Y, i, y[i]);
  }
  gsl_multifit_linear_workspace* work = gsl_multifit_linear_alloc(n, p);
  double chisq = 0;
  gsl_multifit_linear(X, Y, c, cov, &chisq, work);
  std::vector<double> out(p);
  for (size_t j = 0; j < p; ++j) out[j] = gsl_vector_get(c, j);
  gsl_multifit_linear_free(work);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(Y);
  gsl_matrix_free(X);
  return out;
}

// Points of a known polynomial plus a small, deterministic disturbance, so that the fit
// is a real least-squares problem.
void samples(int degree, double from, double to, int count, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (int i = 0; i < count; ++i) {
    double v = from + (to - from) * i / (count - 1);
    double value = 0, power = 1;
    for (int k = 0; k <= degree; ++k, power *= v) value += (k % 2 ? -0.5 : 1.0) * (k + 1) * power;
    x.push_back(v);
    y.push_back(value + 0.01 * std::sin(7.0 * i));
  }
}

// The normal equations square the condition of the problem, so the agreement with the
// SVD solution loosens with the degree. Relative tolerances on each coefficient (scaled by
// the largest reference coefficient), per degree, for x in [-2, 2]:
const double kTolerance[] = {1e-13, 1e-13, 1e-13, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-9, 1e-8};

TEST(PolynomialFit, AgreesWithTheSvdSolutionForEveryDegree) {
  for (int degree = 0; degree <= kMaxPolyDegree; ++degree) {
    SCOPED_TRACE(degree);
    std::vector<double> x, y;
    samples(degree, -2.0, 2.0, 41, x, y);
    tagPOLYFITDATA fit{static_cast<uint16_t>(x.size()), x.data(), y.data(), static_cast<uint16_t>(degree), {}};
    ASSERT_EQ(FitPolynomial(&fit), 1);
    std::vector<double> ref = referenceFit(x, y, degree);
    double scale = 0;
    for (double c : ref) scale = std::max(scale, std::fabs(c));
    for (int k = 0; k <= degree; ++k) EXPECT_NEAR(fit.coefficients[k], ref[k], kTolerance[degree] * scale) << k;
  }
}

// A wavelength calibration: channel numbers 0 .. 1023 to nm, degree 3. The columns of
// powers differ by nine orders of magnitude, so the tolerance is looser than above:
// 1e-6 relative per coefficient.
TEST(PolynomialFit, ChannelToWavelengthCalibration) {
  std::vector<double> x, y;
  for (int ch = 0; ch < 1024; ch += 31) {
    x.push_back(ch);
    y.push_back(350.0 + 0.42 * ch - 2.1e-5 * ch * ch + 3.3e-9 * ch * ch * ch + 0.003 * std::cos(ch));
  }
  tagPOLYFITDATA fit{static_cast<uint16_t>(x.size()), x.data(), y.data(), 3, {}};
  ASSERT_EQ(FitPolynomial(&fit), 1);
  std::vector<double> ref = referenceFit(x, y, 3);
  for (int k = 0; k <= 3; ++k) EXPECT_NEAR(fit.coefficients[k], ref[k], 1e-6 * std::fabs(ref[k])) << k;
}

TEST(PolynomialFit, ExactLineThroughThreePoints) {
  double x[] = {0, 1, 2}, y[] = {1, 3, 5};
  tagPOLYFITDATA fit{3, x, y, 1, {}};
  ASSERT_EQ(FitPolynomial(&fit), 1);
  EXPECT_NEAR(fit.coefficients[0], 1.0, 1e-12);
  EXPECT_NEAR(fit.coefficients[1], 2.0, 1e-12);
}

TEST(PolynomialFit, BadInputAndSingularSystemsFailWithoutWriting) {
  double x[] = {0, 1, 2, 3}, y[] = {1, 3, 5, 7};
  double same[] = {2, 2, 2, 2};
  double tiny[] = {0, 1e-4, 2e-4, 3e-4};
  double huge[] = {0, 1e200, 2e200, 3e200};
  struct Case {
    const char* name;
    bool recordNull;
    double* xs;
    double* ys;
    uint16_t count, degree;
  } cases[] = {
      {"null record", true, x, y, 4, 1},
      {"null x", false, nullptr, y, 4, 1},
      {"null y", false, x, nullptr, 4, 1},
      {"degree 10", false, x, y, 4, 10},
      {"degree 65535", false, x, y, 4, 65535},
      {"no points", false, x, y, 0, 0},
      {"fewer points than coefficients", false, x, y, 2, 2},
      {"all x equal", false, same, y, 4, 1},
      {"pivot below 0.00001", false, tiny, y, 4, 1},
      {"powers overflow", false, huge, y, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagPOLYFITDATA fit{c.count, c.xs, c.ys, c.degree, {}};
    for (double& v : fit.coefficients) v = 42.0;
    EXPECT_EQ(FitPolynomial(c.recordNull ? nullptr : &fit), 0);
    for (double v : fit.coefficients) EXPECT_EQ(v, 42.0);
  }
}

}  // namespace
