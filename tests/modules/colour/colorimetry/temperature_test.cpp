// Planckian radiator, daylight, colour temperatures, duv and the dominant wavelength.
#include <gtest/gtest.h>

#include <cmath>

#include "colour_tables.h"
#include "reference_data.h"

namespace {

using namespace orvex::colour;
using namespace colourtest;
namespace t = orvex::colour::tables;

TEST(Daylight, OneHundredAt560AndZeroOutsideTheRange) {
  for (double kelvin : {4000.0, 5000.0, 6504.0, 7000.0, 7001.0, 12000.0, 25000.0})
    EXPECT_NEAR(CalcDaylightSpd(560, kelvin), 100, 1e-9) << kelvin;
  EXPECT_EQ(CalcDaylightSpd(560, 3999), 0);
  EXPECT_EQ(CalcDaylightSpd(560, 25001), 0);
  // Rows: below 302.5 nm row 0, from 827.5 nm row 106, else the nearest, halves upward.
  const double s = CalcDaylightSpd(300, 6500);
  EXPECT_EQ(CalcDaylightSpd(302.4, 6500), s);
  EXPECT_EQ(CalcDaylightSpd(557.5, 6500), CalcDaylightSpd(560, 6500));
  EXPECT_NE(CalcDaylightSpd(557.4, 6500), CalcDaylightSpd(560, 6500));
  EXPECT_EQ(CalcDaylightSpd(900, 6500), CalcDaylightSpd(830, 6500));
  // D65 from the components matches the CIE table to its rounding (M1, M2 not rounded here).
  const double t65 = 6500 * 1.4388 / 1.4380;
  for (int j = 0; j < kGrid81; j += 8)
    EXPECT_NEAR(CalcDaylightSpd(380 + 5 * j, t65), t::kStandardIlluminants[j][5], 0.1) << j;
}

TEST(ColourTemperature, SearchOverTheIsotemperatureLines) {
  double kelvin = 0;
  // Beyond line 0 (bluer than any finite temperature) and beyond line 64.
  EXPECT_EQ(CalcCctFromUv(0, 0.17, 0.26, &kelvin), kCctClamped);
  EXPECT_EQ(kelvin, 100000);
  EXPECT_EQ(CalcCctFromUv(0, 0.40, 0.36, &kelvin), kCctClamped);
  EXPECT_EQ(kelvin, 1562.5);
  // A point on line 32 answers at the first probe.
  const double u = t::kIsoU[0][32] + 0.003 * t::kIsoT[0][32], v = t::kIsoV[0][32] + 0.003;
  EXPECT_EQ(CalcCctFromUv(0, u, v, &kelvin), 0);
  EXPECT_EQ(kelvin, 3125);
  EXPECT_EQ(IsoLineTemperature(64), 1562.5);
  EXPECT_GT(IsoLineOffset(0, 20, t::kIsoU[0][30], t::kIsoV[0][30]), 0);
}

TEST(ColourTemperature, DistributionTemperatureOfPlanckianRadiators) {
  for (double kelvin : {2000.0, 2856.0, 3500.0}) {
    double d = 0;
    CalcDistributionTemperature(planck5(kelvin).data(), &d);
    EXPECT_NEAR(d, kelvin, kelvin == 2856.0 ? 1.0 : 0.01 * kelvin);
  }
  double d = -1;
  const std::vector<double> flat(95, 0.0);
  CalcDistributionTemperature(flat.data(), &d);  // both values taken as 1
  EXPECT_TRUE(std::isfinite(d));
}

TEST(Duv, SignedDistanceFromThePlanckianLocus) {
  // A point on the locus has duv 0; a point on an isotemperature line at distance d from
  // the locus has duv d, positive above the locus and negative below.
  for (int observer : {2, 10}) {
    const int o = observer == 10 ? 1 : 0;
    for (int line : {5, 30, 60}) {
      const double tl = t::kIsoT[o][line], n = std::sqrt(1 + tl * tl);
      for (double d : {0.0, 0.01, -0.01, 0.003}) {
        const double u = t::kIsoU[o][line] + d * tl / n, v = t::kIsoV[o][line] + d / n;
        double duv = 1;
        ASSERT_TRUE(CalcCctDuv(u, v, &duv, observer, nullptr, nullptr, nullptr));
        EXPECT_NEAR(duv, d, 2e-5) << observer << " line " << line << " d " << d;
      }
    }
  }
  double duv = 5;
  EXPECT_FALSE(CalcCctDuv(0.2, 0.3, &duv, 4, nullptr, nullptr, nullptr));
  // Stopping at line 1 (beyond line 0): no output.
  EXPECT_FALSE(CalcCctDuv(0.17, 0.26, &duv, 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(duv, 5);
  // Caller's columns replace the built-in ones: the locus moved up puts the point below it.
  double shifted[65];
  for (int i = 0; i < 65; ++i) shifted[i] = t::kIsoV[0][i] + 0.002;
  ASSERT_TRUE(CalcCctDuv(t::kIsoU[0][30], t::kIsoV[0][30], &duv, 2, nullptr, shifted, nullptr));
  EXPECT_LT(duv, -0.0015);
  EXPECT_GT(duv, -0.0021);
}

TEST(HueAngle, Quadrants) {
  struct Case {
    double dx, dy, radians;
  };
  const Case cases[] = {{1, 1, 0.785398163},  {-1, 1, 3.141592654 - 0.785398163},
                        {-1, -1, 3.141592654 + 0.785398163}, {1, -1, 6.283185308 - 0.785398163},
                        {1, 0, 0},            {0, 0, 0},
                        {-1, 0, 3.141592654}, {0, 1, 1.570796327},
                        {0, -1, 4.712388981}};
  for (const Case& c : cases) {
    double a[2];
    CalcHueAngle(c.dx, c.dy, a);
    EXPECT_NEAR(a[1], c.radians, 1e-9) << c.dx << " " << c.dy;
    EXPECT_NEAR(a[0], c.radians * 360 / 6.283185308, 1e-7);
  }
}

class DominantWavelength : public testing::TestWithParam<int> {};

const double kWhite[2] = {1.0 / 3.0, 1.0 / 3.0};

TEST_P(DominantWavelength, LocusPointsAndPointsTowardsThem) {
  const int row = GetParam();
  for (int i = 0; i < kLocusPoints - 1; ++i) {
    for (double f : {1.0, 0.25, 0.5}) {
      const auto& p = t::kLocus[row][i];
      const double colour[2] = {kWhite[0] + f * (p.x - kWhite[0]), kWhite[1] + f * (p.y - kWhite[1])};
      double out[4] = {-1, -1, -1, -1};
      CalcDominantWavelength(row, colour, kWhite, out);
      EXPECT_NEAR(out[0], 380 + i, 0.02) << row << " " << 380 + i << " at " << f;
      EXPECT_NEAR(out[3], 100 * f, 0.05) << row << " " << 380 + i << " at " << f;
    }
  }
}

// The point where the ray from the white away from the colour meets the locus, by segments.
double backwardWavelength(int row, const double colour[2], double* purity) {
  const double dx = kWhite[0] - colour[0], dy = kWhite[1] - colour[1];
  for (int i = 1; i < kLocusPoints; ++i) {
    const auto &a = t::kLocus[row][i - 1], &b = t::kLocus[row][i];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double den = dx * ey - dy * ex;
    if (den == 0) continue;
    const double s = ((a.x - kWhite[0]) * ey - (a.y - kWhite[1]) * ex) / den;
    const double f = ((a.x - kWhite[0]) * dy - (a.y - kWhite[1]) * dx) / den;
    if (s > 0 && f >= 0 && f <= 1) {
      // Purity against the purple line along the colour's own direction.
      const auto &p0 = t::kLocus[row][0], &p1 = t::kLocus[row][kLocusPoints - 1];
      const double qx = p1.x - p0.x, qy = p1.y - p0.y;
      const double d2 = -dx * qy + dy * qx;
      const double r = ((p0.x - kWhite[0]) * qy - (p0.y - kWhite[1]) * qx) / d2;
      *purity = 100 / r;
      return 380 + (i - 1) + f;
    }
  }
  return 0;
}

TEST_P(DominantWavelength, PurplesGiveTheComplementaryWavelength) {
  const int row = GetParam();
  const auto &p0 = t::kLocus[row][0], &p1 = t::kLocus[row][kLocusPoints - 1];
  for (double along : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    for (double f : {0.4, 0.8}) {
      const double edge[2] = {p0.x + along * (p1.x - p0.x), p0.y + along * (p1.y - p0.y)};
      const double colour[2] = {kWhite[0] + f * (edge[0] - kWhite[0]),
                                kWhite[1] + f * (edge[1] - kWhite[1])};
      double purity = 0;
      const double expected = backwardWavelength(row, colour, &purity);
      double out[4] = {};
      CalcDominantWavelength(row, colour, kWhite, out);
      EXPECT_GT(out[0], 485);
      EXPECT_LT(out[0], 570);
      EXPECT_NEAR(out[0], expected, 0.02) << along << " " << f;
      EXPECT_NEAR(out[3], 100 * f, 1e-6);
      EXPECT_NEAR(purity, 100 * f, 1e-6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Observers, DominantWavelength, testing::Values(0, 1));

TEST(DominantWavelengthEdges, WhiteVerticalAnd380And700) {
  double out[4] = {};
  CalcDominantWavelength(0, kWhite, kWhite, out);
  EXPECT_EQ(out[3], 0);
  // Straight above the white: the vertical line meets the locus near 555 nm.
  const double above[2] = {1.0 / 3.0, 0.5};
  CalcDominantWavelength(0, above, kWhite, out);
  EXPECT_NEAR(out[3], 50.6, 0.1);
  EXPECT_NEAR(out[1], 1.0 / 3.0, 1e-12);
  EXPECT_GT(out[0], 550);
  EXPECT_LT(out[0], 560);
  // Straight below: the vertical line meets the purple line.
  const double below[2] = {1.0 / 3.0, 0.2};
  CalcDominantWavelength(0, below, kWhite, out);
  EXPECT_NEAR(out[1], 1.0 / 3.0, 1e-12);
  // In the 380-nm direction: 380 nm, not an extrapolation past the wrap.
  const auto& violet = t::kLocus[0][0];
  for (double f : {1.0, 0.5}) {
    const double c[2] = {kWhite[0] + f * (violet.x - kWhite[0]), kWhite[1] + f * (violet.y - kWhite[1])};
    CalcDominantWavelength(0, c, kWhite, out);
    EXPECT_NEAR(out[0], 380, 1e-9) << f;
    EXPECT_NEAR(out[3], 100 * f, 1e-6) << f;
  }
  // 700 nm coincides with 699 nm after rounding: the first of them, 699 nm.
  const double red[2] = {t::kLocus[0][320].x, t::kLocus[0][320].y};
  CalcDominantWavelength(0, red, kWhite, out);
  EXPECT_NEAR(out[0], 699, 1e-9);
  EXPECT_NEAR(out[3], 100, 1e-6);
}

TEST(LocusIntersection, VerticalColourLine) {
  // A = 0: the intersection of x = white x with the segment's line.
  const double colour[2] = {1.0 / 3.0, 0.5};
  double out[4] = {};
  CalcLocusIntersection(176, 0, colour, kWhite, out);
  const auto &a = t::kLocus[0][175], &b = t::kLocus[0][176];
  const double m = (b.y - a.y) / (b.x - a.x);
  EXPECT_NEAR(out[2], a.y + m * (1.0 / 3.0 - a.x), 1e-12);
}

}  // namespace
