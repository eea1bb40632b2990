// The colour rendering index against the published indices of the CIE fluorescent lamps
// and against sources that equal their own reference.
#include <gtest/gtest.h>

#include <cmath>

#include "reference_data.h"

namespace {

using namespace orvex::colour;
using namespace colourtest;

// Feeds 95-point spectra to CalcColorRendering and checks the 16 values it writes, Ra first and
// then the special indices. Measured lamps are compared with published figures, while Planckian
// and daylight spectra must score nearly 100 because they match the reference chosen for them. The
// reference choice and the refusals are tested separately.
struct Lamp {
  const char* file;
  double ra, cct;
};

class FluorescentLamps : public testing::TestWithParam<Lamp> {};

TEST_P(FluorescentLamps, RaAndCct) {
  const Lamp& lamp = GetParam();
  const ColourSpectrum s = onGrid5(readIt8(colord(std::string("illuminant/") + lamp.file)));
  double r[16];
  ASSERT_TRUE(CalcColorRendering(0, 1, s.data(), 95, r, nullptr, 0));
  EXPECT_NEAR(r[0], lamp.ra, 1.0);
  double kelvin = 0;
  // Here 0 means success, unlike the true of the rendering call.
  EXPECT_EQ(CalcCctFromSpectrum(0, s.data(), 95, &kelvin, nullptr, 0), 0);
  EXPECT_NEAR(kelvin, lamp.cct, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Cie, FluorescentLamps,
    testing::Values(Lamp{"CIE-F1.sp", 76, 6430}, Lamp{"CIE-F2.sp", 64, 4230},
                    Lamp{"CIE-F3.sp", 57, 3450}, Lamp{"CIE-F4.sp", 51, 2940},
                    Lamp{"CIE-F5.sp", 72, 6350}, Lamp{"CIE-F6.sp", 59, 4150},
                    Lamp{"CIE-F7.sp", 90, 6500}, Lamp{"CIE-F8.sp", 95, 5000},
                    Lamp{"CIE-F9.sp", 90, 4150}, Lamp{"CIE-F10.sp", 81, 5000},
                    Lamp{"CIE-F11.sp", 83, 4000}, Lamp{"CIE-F12.sp", 83, 3000}),
    [](const testing::TestParamInfo<Lamp>& i) {
      // Cuts the "CIE-" in front and the ".sp" behind, as test names may not contain dashes or
      // dots: the 10 characters of CIE-F10.sp leave substr(4, 3), F10.
      std::string n = i.param.file;
      return n.substr(4, n.size() - 7);
    });

TEST(ColourRendering, SourcesEqualToTheirReference) {
  struct Case {
    const char* name;
    ColourSpectrum s;
  };
  const Case cases[] = {{"Planck 2856 K", planck5(2856)},
                        {"Planck 3000 K", planck5(3000)},
                        {"daylight 6500 K", visible5([](double nm) { return CalcDaylightSpd(nm, 6500); })}};
  for (const Case& c : cases) {
    // Both rules must agree here, as 2856 and 3000 K are Planckian and 6500 K is daylight under
    // either.
    for (int rule : {0, 1}) {
      double r[16];
      ASSERT_TRUE(CalcColorRendering(0, rule, c.s.data(), 95, r, nullptr, 0)) << c.name;
      for (int i = 0; i < 16; ++i) EXPECT_GE(r[i], 99.95) << c.name << " index " << i;
    }
  }
}

TEST(ColourRendering, ReferenceByTemperatureAndRule) {
  struct Case {
    double kelvin;
    int planckBelow5000;
    bool daylight;
  };
  // Rule 0 has changed to daylight by 4800 K, rule 1 still uses Planck there and changes by 5000
  // K, which itself counts as daylight.
  const Case cases[] = {{4599, 0, false}, {4599, 1, false}, {4800, 0, true},
                        {4800, 1, false}, {5000, 0, true},  {5000, 1, true}};
  for (const Case& c : cases) {
    double ref[95];
    ColourRenderingReference(c.kelvin, c.planckBelow5000, ref);
    const ColourSpectrum expected =
        c.daylight ? visible5([&](double nm) { return CalcDaylightSpd(nm, c.kelvin); }) : planck5(c.kelvin);
    for (int k = 0; k < 95; ++k)
      EXPECT_DOUBLE_EQ(ref[k], expected[k]) << c.kelvin << " " << c.planckBelow5000 << " " << k;
  }
}

TEST(ColourRendering, RefusalsLeaveAllIndicesZero) {
  const ColourSpectrum flat(95, 1.0);
  ColourSpectrum outside(95, 0.0);
  outside[0] = outside[90] = 1;  // power only at 360 and 810 nm
  // A deep blue source whose colour temperature is beyond 25000 K or clamped.
  const ColourSpectrum blue = visible5([](double nm) { return nm < 460 ? 1.0 : 0.0; });
  struct Case {
    const char* name;
    const double* s;
    int n;
  };
  const Case cases[] = {{"null", nullptr, 95}, {"94 points", flat.data(), 94},
                        {"no visible power", outside.data(), 95}, {"blue", blue.data(), 95}};
  for (const Case& c : cases) {
    double r[16];
    // Prefilled with 7, so the zeros expected below must have been written by the refused call.
    for (double& v : r) v = 7;
    EXPECT_FALSE(CalcColorRendering(0, 1, c.s, c.n, r, nullptr, 0)) << c.name;
    for (double v : r) EXPECT_EQ(v, 0) << c.name;
  }
  EXPECT_FALSE(CalcColorRendering(0, 1, flat.data(), 95, nullptr, nullptr, 0));
}

}  // namespace
