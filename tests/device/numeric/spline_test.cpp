// Both spline methods against GSL's natural cubic spline.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "device/numeric/numeric.h"

namespace {

// Checks two ways of computing a cubic spline against GSL on a shared group of knot sets,
// comparing them at points on and between the knots. ComputeSplineCoefficients has to run first,
// because EvaluateSpline takes its coefficients, while InterpolateBySpline goes from source to
// target in one call. The first way is held close to rounding error, the second to a bound set by
// its iteration. Their return codes are opposite: success is 0 for ComputeSplineCoefficients and 1
// for InterpolateBySpline.
struct Curve {
  std::string name;
  std::vector<double> x, y;
};

// Knot sets of different spacing and shape: uniform, uneven, few knots, a step, a
// detector-like spectrum with counts in the thousands.
std::vector<Curve> curves() {
  std::vector<Curve> out;
  auto make = [&](const std::string& name, std::vector<double> x, const std::function<double(double)>& f) {
    Curve c{name, x, {}};
    for (double v : x) c.y.push_back(f(v));
    out.push_back(c);
  };
  std::vector<double> uniform, uneven, pixels;
  for (int i = 0; i < 21; ++i) uniform.push_back(0.5 * i);
  // The sine term changes by at most about 0.45 from one i to the next, so the knots stay strictly
  // increasing, as GSL requires.
  for (int i = 0; i < 15; ++i) uneven.push_back(i + 0.3 * std::sin(1.7 * i) + 0.02 * i * i);
  for (int i = 0; i < 128; ++i) pixels.push_back(400.0 + 2.3 * i);
  make("three knots", {1.0, 2.0, 4.0}, [](double v) { return v * v; });
  make("sine uniform", uniform, [](double v) { return std::sin(v); });
  make("exp uneven", uneven, [](double v) { return std::exp(0.2 * v); });
  make("step", uniform, [](double v) { return v < 5.0 ? 0.0 : 1.0; });
  make("spectrum", pixels, [](double v) {
    return 1500.0 + 30000.0 * std::exp(-std::pow((v - 560.0) / 25.0, 2)) + 8000.0 * std::sin(v / 17.0);
  });
  return out;
}

struct GslSpline {
  explicit GslSpline(const Curve& c) : curve(c) {
    // GSL's default handler aborts the process on an error. With it off, an evaluation outside the
    // knots returns NaN and only the comparison fails. The setting is global and stays off for
    // later tests.
    gsl_set_error_handler_off();
    interp = gsl_interp_alloc(gsl_interp_cspline, c.x.size());
    gsl_interp_init(interp, c.x.data(), c.y.data(), c.x.size());
    accel = gsl_interp_accel_alloc();
  }
  ~GslSpline() {
    gsl_interp_accel_free(accel);
    gsl_interp_free(interp);
  }
  double value(double at) const { return gsl_interp_eval(interp, curve.x.data(), curve.y.data(), at, accel); }
  double deriv(double at) const {
    return gsl_interp_eval_deriv(interp, curve.x.data(), curve.y.data(), at, accel);
  }
  double deriv2(double at) const {
    return gsl_interp_eval_deriv2(interp, curve.x.data(), curve.y.data(), at, accel);
  }
  // Only a reference: the Curve must outlive this object and keep its x and y unchanged, because
  // every evaluation hands both arrays to GSL again.
  const Curve& curve;
  gsl_interp* interp;
  gsl_interp_accel* accel;
};

double scaleOf(const Curve& c) {
  // Starting at 1.0 keeps the tolerances from shrinking towards zero for small data: the step
  // curve gives 1.0, the three-knot parabola 16.0.
  double s = 1.0;
  for (double v : c.y) s = std::max(s, std::fabs(v));
  return s;
}

// Points between and on the knots, four per interval.
std::vector<double> probes(const Curve& c) {
  std::vector<double> at;
  // q = 0 is the knot itself, so knot i lands at index 4 * i, and the last knot, appended after
  // the loop, at 4 * (n - 1). The resampling test relies on this layout to find the knots again.
  for (size_t i = 0; i + 1 < c.x.size(); ++i)
    for (int q = 0; q < 4; ++q) at.push_back(c.x[i] + (c.x[i + 1] - c.x[i]) * q / 4.0);
  at.push_back(c.x.back());
  return at;
}

TEST(NaturalSpline, MatchesGslInsideAndExtrapolatesTheEndPieces) {
  for (const Curve& c : curves()) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.x.size());
    // Starting from -1.0 means the exact zeros expected at both ends must have been written by the
    // call.
    std::vector<double> coef(n, -1.0);
    ASSERT_EQ(ComputeSplineCoefficients(c.x.data(), c.y.data(), coef.data(), n), 0);
    GslSpline ref(c);
    const double tol = 1e-10 * scaleOf(c);
    for (int i = 0; i < n; ++i) {
      // A coefficient is the second derivative divided by 6. For the knots 1, 2, 4 with y = 1, 4,
      // 16 the slopes are 3 and 6, so the middle coefficient is (6 - 3) / (2 * (1 + 2)) = 0.5 and
      // the second derivative there is 3.
      EXPECT_NEAR(6.0 * coef[i], ref.deriv2(c.x[i]), 1e-8 * scaleOf(c)) << "knot " << i;
      EXPECT_NEAR(EvaluateSpline(c.x[i], c.x.data(), c.y.data(), coef.data(), n), c.y[i], 1e-13 * scaleOf(c));
    }
    // A natural spline has no curvature at its ends, and these two are compared exactly because
    // they are set, not solved for.
    EXPECT_EQ(coef.front(), 0.0);
    EXPECT_EQ(coef.back(), 0.0);
    for (double at : probes(c))
      EXPECT_NEAR(EvaluateSpline(at, c.x.data(), c.y.data(), coef.data(), n), ref.value(at), tol) << at;

    // Outside the knots: the cubic of the end piece, continued (Taylor series at the end knot).
    auto continued = [&](int knot, int other, double d) {
      // At the upper end the other knot lies to the left, so h is negative; the difference of
      // second derivatives changes sign with it and the third derivative comes out right at both
      // ends.
      double h = c.x[other] - c.x[knot];
      double third = (ref.deriv2(c.x[other]) - ref.deriv2(c.x[knot])) / h;
      return c.y[knot] + d * ref.deriv(c.x[knot]) + d * d * ref.deriv2(c.x[knot]) / 2 + d * d * d * third / 6;
    };
    // GSL does not evaluate outside the knots, so the expected values come from its derivatives at
    // the end knot.
    double below = c.x[0] - 0.7, above = c.x[n - 1] + 0.7;
    EXPECT_NEAR(EvaluateSpline(below, c.x.data(), c.y.data(), coef.data(), n), continued(0, 1, -0.7),
                1e-8 * scaleOf(c));
    EXPECT_NEAR(EvaluateSpline(above, c.x.data(), c.y.data(), coef.data(), n), continued(n - 1, n - 2, 0.7),
                1e-8 * scaleOf(c));
  }
}

TEST(NaturalSpline, BadInputFailsWithoutWriting) {
  const double x[] = {0, 1, 2, 3}, y[] = {1, 2, 0, 5};
  const double repeated[] = {0, 1, 1, 3};
  // Three knots whose only pivot 2 (h0 + h1) is 0.
  const double folded[] = {0, 1, 0};
  struct Case {
    const char* name;
    const double* x;
    const double* y;
    bool outNull;
    int n;
  } cases[] = {
      {"two knots", x, y, false, 2},   {"no knots", x, y, false, 0},     {"negative count", x, y, false, -4},
      {"repeated x", repeated, y, false, 4}, {"zero pivot", folded, y, false, 3}, {"null x", nullptr, y, false, 4},
      {"null y", x, nullptr, false, 4}, {"null out", x, y, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> coef(4, 42.0);
    EXPECT_EQ(ComputeSplineCoefficients(c.x, c.y, c.outNull ? nullptr : coef.data(), c.n), 1);
    EXPECT_EQ(coef, std::vector<double>(4, 42.0));
  }
}

TEST(NaturalSpline, EvaluationOfDegenerateKnotSets) {
  // Zero coefficients leave only the linear part: at 3.5, halfway from 2 to 5, the value is
  // halfway from 1 to 7.
  const double x[] = {2.0, 5.0}, y[] = {1.0, 7.0}, c[] = {0.0, 0.0};
  EXPECT_DOUBLE_EQ(EvaluateSpline(3.5, x, y, c, 2), 4.0);  // two knots: the straight line
  // A single knot gives a constant: 9.0 is far from x[0] = 2.0 and the result is still y[0].
  EXPECT_DOUBLE_EQ(EvaluateSpline(9.0, x, y, c, 1), 1.0);
  // The function returns only the value, so NaN is how it reports an empty knot set or a null
  // array.
  EXPECT_TRUE(std::isnan(EvaluateSpline(3.0, x, y, c, 0)));
  EXPECT_TRUE(std::isnan(EvaluateSpline(3.0, nullptr, y, c, 2)));
  EXPECT_TRUE(std::isnan(EvaluateSpline(3.0, x, y, nullptr, 2)));
}

// The relaxation stops once no sweep moves a second derivative by 1.0 or more. Each sweep
// shrinks the error about fourteenfold, so about 0.1 is left in the second derivatives, and
// a value between knots moves by at most h^2 / 8 per unit: the resampled values must lie
// within 0.02 h_max^2 of the exact spline (absolute, whatever the scale of y).
TEST(SplineResampling, MatchesGslWithinTheRelaxationTolerance) {
  for (const Curve& c : curves()) {
    SCOPED_TRACE(c.name);
    GslSpline ref(c);
    // The source record takes pointers to writable data, so the call gets copies and c stays as
    // the reference for the check that y is unchanged.
    std::vector<double> sx = c.x, sy = c.y;
    std::vector<double> at = probes(c);
    // NaN fails every EXPECT_NEAR, so a target the call skips cannot pass.
    std::vector<double> out(at.size(), std::nan(""));
    tagXYARRAY source{static_cast<uint16_t>(sx.size()), sx.data(), sy.data()};
    // Counts are 16 bits wide; the largest set has 128 knots and so 127 * 4 + 1 = 509 targets.
    tagXYARRAY target{static_cast<uint16_t>(at.size()), at.data(), out.data()};
    ASSERT_EQ(InterpolateBySpline(&source, &target), 1);
    double hmax = 0;
    for (size_t i = 0; i + 1 < c.x.size(); ++i) hmax = std::max(hmax, c.x[i + 1] - c.x[i]);
    // For the uniform knots, 0.5 apart, the bound is 0.02 * 0.25 = 0.005; for the spectrum, 2.3
    // apart, it is about 0.106.
    for (size_t t = 0; t < at.size(); ++t) EXPECT_NEAR(out[t], ref.value(at[t]), 0.02 * hmax * hmax) << at[t];
    // Knots keep their values.
    for (size_t t = 0; t < at.size(); t += 4) EXPECT_NEAR(out[t], c.y[t / 4], 1e-9 * scaleOf(c));
    EXPECT_EQ(source.x, sx.data());
    EXPECT_EQ(sy, c.y);
  }
}

TEST(SplineResampling, TargetsInAnyOrderUseTheirOwnInterval) {
  // Index 1 is the uniform sine set, so this depends on the order of the make calls in curves().
  Curve c = curves()[1];
  GslSpline ref(c);
  // The targets jump back and forth, so a search that only moves forward from the previous
  // interval would fail. Both end knots are included because the range is closed.
  std::vector<double> at = {c.x.front(), 7.3, 0.2, 9.9, 4.4, c.x.back()};
  std::vector<double> out(at.size());
  tagXYARRAY source{static_cast<uint16_t>(c.x.size()), c.x.data(), c.y.data()};
  tagXYARRAY target{static_cast<uint16_t>(at.size()), at.data(), out.data()};
  ASSERT_EQ(InterpolateBySpline(&source, &target), 1);
  // 0.25 is the square of this set's knot spacing, 0.5.
  for (size_t t = 0; t < at.size(); ++t) EXPECT_NEAR(out[t], ref.value(at[t]), 0.02 * 0.25) << at[t];
}

TEST(SplineResampling, BadInputGivesZero) {
  std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 1, 4, 9, 16};
  std::vector<double> tx = {0.5, 2.5}, ty = {0, 0};
  std::vector<double> repeated = {0, 1, 1, 3, 4}, descending = {4, 3, 2, 1, 0};
  std::vector<double> nanY = {0, 1, std::nan(""), 9, 16};
  // Values so large that rounding keeps every sweep's change above 1.0.
  std::vector<double> wideX(50), huge(50);
  for (int i = 0; i < 50; ++i) {
    wideX[i] = i;
    // Neighbouring doubles near 1e25 are about 2e9 apart, so a change caused by rounding alone is
    // far larger than 1.0.
    huge[i] = 1e25 * std::sin(1.3 * i * i);
  }
  // Each pair has one target inside the source range 0 to 4 and one just outside it; a single bad
  // target is enough to reject the call.
  std::vector<double> below = {-0.1, 2.0}, beyond = {1.0, 4.1};
  struct Case {
    const char* name;
    bool sourceNull, targetNull;
    double* sx;
    double* sy;
    uint16_t sn;
    double* txp;
    double* typ;
    uint16_t tn;
  } cases[] = {
      {"null source", true, false, x.data(), y.data(), 5, tx.data(), ty.data(), 2},
      {"null target", false, true, x.data(), y.data(), 5, tx.data(), ty.data(), 2},
      {"null source x", false, false, nullptr, y.data(), 5, tx.data(), ty.data(), 2},
      {"null source y", false, false, x.data(), nullptr, 5, tx.data(), ty.data(), 2},
      {"null target x", false, false, x.data(), y.data(), 5, nullptr, ty.data(), 2},
      {"null target y", false, false, x.data(), y.data(), 5, tx.data(), nullptr, 2},
      {"two source points", false, false, x.data(), y.data(), 2, tx.data(), ty.data(), 1},
      {"empty target", false, false, x.data(), y.data(), 5, tx.data(), ty.data(), 0},
      {"target below source", false, false, x.data(), y.data(), 5, below.data(), ty.data(), 2},
      {"target beyond source", false, false, x.data(), y.data(), 5, beyond.data(), ty.data(), 2},
      {"repeated source x", false, false, repeated.data(), y.data(), 5, tx.data(), ty.data(), 2},
      {"descending source x", false, false, descending.data(), y.data(), 5, tx.data(), ty.data(), 2},
      {"not-a-number y", false, false, x.data(), nanY.data(), 5, tx.data(), ty.data(), 2},
      {"values beyond the relaxation's tolerance", false, false, wideX.data(), huge.data(), 50, tx.data(), ty.data(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagXYARRAY source{c.sn, c.sx, c.sy};
    tagXYARRAY target{c.tn, c.txp, c.typ};
    EXPECT_EQ(InterpolateBySpline(c.sourceNull ? nullptr : &source, c.targetNull ? nullptr : &target), 0);
  }
}

}  // namespace
