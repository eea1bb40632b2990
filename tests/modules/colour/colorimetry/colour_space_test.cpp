// Tristimulus sums, chromaticities, L*a*b*, L*u*v* and colour differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colour_tables.h"
#include "reference_data.h"

namespace {

using namespace orvex::colour;

TEST(Tristimulus, CountsOtherThanTheGridAreRefused) {
  struct Case {
    int n5, n1, use1nm;
    bool ok, cleared;  // answer, and whether the caller's triple was cleared
  };
  const Case cases[] = {{95, 0, 0, true, true},    {94, 0, 0, false, false},
                        {96, 0, 0, false, false},  {95, 471, 1, true, true},
                        {95, 470, 1, false, true}, {95, 0, 1, false, true},
                        {94, 471, 1, false, false}};
  const std::vector<double> s5(96, 1.0), s1(471, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n5 << " " << c.n1 << " " << c.use1nm);
    double xyz[3] = {7, 7, 7};
    EXPECT_EQ(CalcTristimulusLight(0, s5.data(), c.n5, xyz, s1.data(), c.n1, c.use1nm), c.ok);
    if (c.ok) {
      EXPECT_GT(xyz[1], 0);
    } else {
      EXPECT_EQ(xyz[0], c.cleared ? 0 : 7);
    }
  }
  double xyz[3] = {7, 7, 7};
  EXPECT_FALSE(CalcTristimulusLight(0, nullptr, 95, xyz, nullptr, 0, 0));
  EXPECT_EQ(xyz[0], 7);
  EXPECT_FALSE(CalcTristimulusObject(0, s5.data(), 95, s5.data(), 94, xyz));
  EXPECT_FALSE(CalcTristimulusObject(0, nullptr, 95, s5.data(), 95, xyz));
  EXPECT_FALSE(CalcTristimulusSample81(0, s5.data(), 96, s5.data(), xyz));
}

TEST(Tristimulus, SumsScalesAndWhites) {
  // An equal-energy spectrum sums the colour-matching functions themselves.
  const std::vector<double> ones(471, 1.0);
  double xyz[3];
  ASSERT_TRUE(CalcTristimulusLight(0, ones.data(), 95, xyz, nullptr, 0, 0));
  double y = 0;
  for (const auto& r : orvex::colour::tables::kCmf5nm[0]) y += r.y;
  EXPECT_DOUBLE_EQ(xyz[1], y);
  // The 1-nm sums are about five times the 5-nm sums (no step factor).
  double xyz1[3];
  ASSERT_TRUE(CalcTristimulusLight(1, ones.data(), 95, xyz1, ones.data(), 471, 1));
  ASSERT_TRUE(CalcTristimulusLight(1, ones.data(), 95, xyz, nullptr, 0, 0));
  EXPECT_NEAR(xyz1[1] / xyz[1], 5.0, 0.01);
  // Normalised: Y is 100; Y of 0 leaves the values as they are.
  ASSERT_TRUE(CalcTristimulusNormalized(0, ones.data(), 95, xyz, nullptr, 0, 0));
  EXPECT_DOUBLE_EQ(xyz[1], 100);
  const std::vector<double> zeros(95, 0.0);
  ASSERT_TRUE(CalcTristimulusNormalized(0, zeros.data(), 95, xyz, nullptr, 0, 0));
  EXPECT_EQ(xyz[1], 0);
  // Object colours: a perfect white has Y 100; an all-zero illuminant gives 0.
  ASSERT_TRUE(CalcTristimulusObject(0, ones.data(), 95, ones.data(), 95, xyz));
  EXPECT_DOUBLE_EQ(xyz[1], 100);
  ASSERT_TRUE(CalcTristimulusObject(0, zeros.data(), 95, ones.data(), 95, xyz));
  EXPECT_EQ(xyz[0] + xyz[1] + xyz[2], 0);
  ASSERT_TRUE(CalcTristimulusSample81(0, ones.data(), 95, ones.data(), xyz));
  EXPECT_DOUBLE_EQ(xyz[1], 100);
}

TEST(Chromaticity, DenominatorsOfZeroCountAsOne) {
  const double zero[3] = {0, 0, 0};
  double xy[2] = {9, 9}, uv[2] = {9, 9};
  CalcChromaticityXy(zero, xy);
  CalcChromaticityUv(0, zero, uv);
  EXPECT_EQ(xy[0], 0);
  EXPECT_EQ(xy[1], 0);
  EXPECT_EQ(uv[0], 0);
  EXPECT_EQ(uv[1], 0);
  const double d65[3] = {95.047, 100, 108.883};
  CalcChromaticityXy(d65, xy);
  EXPECT_NEAR(xy[0], 0.31273, 1e-5);
  CalcChromaticityUv(0, d65, uv);
  double up[2];
  CalcChromaticityUv(1, d65, up);
  EXPECT_DOUBLE_EQ(up[0], uv[0]);
  EXPECT_DOUBLE_EQ(up[1], 1.5 * uv[1]);
}

TEST(LabLuv, KnownColoursAndBranches) {
  struct Case {
    const char* name;
    double colour[3], white[3];
    double lab[5];
    double tolerance;
  };
  const double yr = 0.008856;
  const double lin = 7.787 * yr + 16.0 / 116.0;
  const Case cases[] = {
      {"sRGB red", {41.24564, 21.26729, 1.93339}, {95.047, 100, 108.883},
       {53.2408, 80.0925, 67.2032, 175.0151, 37.7564}, 2e-3},
      {"white itself", {95.047, 100, 108.883}, {95.047, 100, 108.883}, {100, 0, 0, 0, 0}, 1e-9},
      // yr exactly at the knee takes the linear branches.
      {"knee", {yr * 100, yr * 100, yr * 100}, {100, 100, 100}, {903.29 * yr, 0, 0, 0, 0}, 1e-12},
      // A white of 0 counts as 100 for L*a*b*, but its u', v' are 0.
      {"zero white",
       {50, 50, 50},
       {0, 0, 0},
       {116 * std::cbrt(0.5) - 16, 0, 0, 13 * (116 * std::cbrt(0.5) - 16) * 4 / 19.0,
        13 * (116 * std::cbrt(0.5) - 16) * 9 / 19.0},
       1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double lab[5];
    CalcLabLuv(c.colour, c.white, lab);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(lab[i], c.lab[i], c.tolerance) << i;
  }
  // The linear branch of f: a* of a colour at the knee in x only.
  double lab[5];
  const double colour[3] = {yr * 100, 100, 100}, white[3] = {100, 100, 100};
  CalcLabLuv(colour, white, lab);
  EXPECT_NEAR(lab[1], 500 * (lin - 1), 1e-12);
}

TEST(ColourDifference, ComponentsAndDistances) {
  const double a[5] = {50, 10, -20, 30, 4}, b[5] = {47, 6, -8, 26, 1};
  double d[7];
  CalcColorDifference(a, b, d);
  EXPECT_DOUBLE_EQ(d[2], 3);
  EXPECT_DOUBLE_EQ(d[3], 4);
  EXPECT_DOUBLE_EQ(d[4], -12);
  EXPECT_DOUBLE_EQ(d[5], 4);
  EXPECT_DOUBLE_EQ(d[6], 3);
  EXPECT_DOUBLE_EQ(d[0], 13);
  EXPECT_DOUBLE_EQ(d[1], std::sqrt(34.0));
}

}  // namespace
