// The colour-result record, CalcColorData's steps and refusals, the standard illuminants
// and the binning of measured spectra onto the colour grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "reference_data.h"

namespace {

using namespace orvex::colour;
using namespace colourtest;

// Pins the byte layout of tagCOLOR_RESULT, then drives CalcColorData through that one record:
// request() sets the measurement type and observer, a test raises want flags, and the call writes
// its results into the same struct. A return of 1 means the record was evaluated, 0 that the input
// was refused. Expected values are literals, the results of a second call, or those of the
// lower-level functions called directly. SetUse1nmColorData holds its setting between calls, so
// the test that raises it must set it back to 0. The last tests cover the illuminant lookup and
// the binning onto grids of 95 or 471 points.
#define AT(field, offset) static_assert(offsetof(tagCOLOR_RESULT, field) == offset, #field)
AT(measType, 0);
AT(observer, 2);
AT(dayLightType, 4);
AT(X, 8);
AT(Y, 16);
AT(Z, 24);
// The want flags are 4-byte integers, yet x begins 8 bytes further on: the gap keeps the doubles
// on 8-byte boundaries.
AT(wantXy, 32);
AT(x, 40);
AT(y, 48);
AT(wantUv, 56);
AT(u, 64);
AT(v, 72);
AT(wantUvPrime, 80);
AT(uPrime, 88);
AT(vPrime, 96);
AT(wantDominant, 104);
AT(dominantWavelength, 112);
AT(purity, 120);
AT(wantDistTemp, 128);
AT(distTemp, 136);
AT(cct, 144);
AT(wantCri, 152);
AT(Ra, 160);
// R is an array of 15 doubles: 168 + 15 * 8 = 288, exactly where wantLab starts.
AT(R, 168);
AT(wantLab, 288);
AT(L, 296);
AT(a, 304);
AT(b, 312);
AT(uStar, 320);
AT(vStar, 328);
AT(wantDiff, 336);
AT(dEab, 344);
AT(dEuv, 352);
AT(wantCct, 360);
AT(cctDuv, 368);
AT(wantDuv, 376);
AT(duv, 384);
AT(photonSum, 392);
AT(intensitySum, 400);
#undef AT
// The last double starts at 400 and ends at 408, so there is no padding at the tail.
static_assert(sizeof(tagCOLOR_RESULT) == 408);

TEST(ColourResult, GoldenRecord) {
  // Every field holds its own offset: + 1 for integers, + 0.25 for doubles.
  tagCOLOR_RESULT r{};
// The cast goes to the field's own type, so observer at offset 2 becomes 3, while X at offset 8
// becomes 8.25. Two swapped fields would therefore change the bytes, and since a quarter is exact
// in binary the doubles have one fixed bit pattern.
#define I(f) r.f = decltype(r.f)(offsetof(tagCOLOR_RESULT, f) + 1)
#define D(f) r.f = offsetof(tagCOLOR_RESULT, f) + 0.25
  I(measType), I(observer), I(dayLightType), D(X), D(Y), D(Z), I(wantXy), D(x), D(y), I(wantUv);
  D(u), D(v), I(wantUvPrime), D(uPrime), D(vPrime), I(wantDominant), D(dominantWavelength);
  D(purity), I(wantDistTemp), D(distTemp), D(cct), I(wantCri), D(Ra), I(wantLab), D(L), D(a);
  D(b), D(uStar), D(vStar), I(wantDiff), D(dEab), D(dEuv), I(wantCct), D(cctDuv), I(wantDuv);
  D(duv), D(photonSum), D(intensitySum);
#undef I
#undef D
  // R is filled element by element from the offset of its start; R[14] gets 168 + 112 + 0.25 =
  // 280.25.
  for (int i = 0; i < 15; ++i) r.R[i] = offsetof(tagCOLOR_RESULT, R) + 8 * i + 0.25;
  std::ifstream in(ORVEX_GOLDEN_DIR "/colour_result.bin", std::ios::binary);
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as an empty string and stops here, before memcmp could read past its end.
  // The comparison below also takes in the padding between the fields.
  ASSERT_EQ(golden.size(), sizeof r);
  EXPECT_EQ(std::memcmp(golden.data(), &r, sizeof r), 0);
}

// Starts from a zeroed record, so no step is requested until the test raises its flag. In these
// tests type 1 goes with light sources and type 2 with objects that have a ratio and an
// illuminant.
tagCOLOR_RESULT request(int measType, int observer) {
  tagCOLOR_RESULT r{};
  r.measType = int16_t(measType);
  r.observer = uint16_t(observer);
  r.dayLightType = 1;
  return r;
}

ColourSpectrum illuminant(int type) {
  ColourSpectrum s;
  // A function that returns a value cannot use ASSERT_TRUE, so a failed lookup is recorded and the
  // test goes on with whatever s holds.
  EXPECT_TRUE(GetStandardIlluminant(&s, type));
  return s;
}

// A table that is present but has no columns selects the built-in isotemperature lines. That
// differs from passing a null table, which switches the cct and duv steps off.
const tagISOTEMP_TABLE kBuiltIn{nullptr, nullptr, nullptr, 0};

struct Source {
  int type, observer;
  double x, y;
};

class LightSourceRecords : public testing::TestWithParam<Source> {};

TEST_P(LightSourceRecords, ChromaticityOfTheStandardIlluminants) {
  const Source& s = GetParam();
  const ColourSpectrum spd = illuminant(s.type);
  tagCOLOR_RESULT r = request(1, s.observer);
  r.wantXy = 1;
  ASSERT_EQ(CalcColorData(&spd, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                          nullptr),
            1);
  // The tolerance is five units of the fifth decimal: 0.31272 accepts 0.31267 to 0.31277.
  EXPECT_NEAR(r.x, s.x, 5e-5);
  EXPECT_NEAR(r.y, s.y, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cie15, LightSourceRecords,
    testing::Values(Source{0, 2, 0.44757, 0.40745}, Source{0, 10, 0.45117, 0.40594},
                    Source{1, 2, 0.34842, 0.35161}, Source{1, 10, 0.34980, 0.35270},
                    Source{2, 2, 0.31006, 0.31616}, Source{2, 10, 0.31039, 0.31905},
                    Source{3, 2, 0.34567, 0.35850}, Source{3, 10, 0.34773, 0.35952},
                    Source{4, 2, 0.33242, 0.34743}, Source{4, 10, 0.33411, 0.34877},
                    Source{5, 2, 0.31272, 0.32903}, Source{5, 10, 0.31382, 0.33100},
                    Source{6, 2, 0.29902, 0.31485}, Source{6, 10, 0.29968, 0.31740}));

TEST(LightSourceTemperatures, CctAndDuvOfTheStandardIlluminants) {
  struct Case {
    int type;
    double cct, cctTolerance, duv, duvTolerance;
  };
  // Illuminant A lies on the Planckian locus, hence a duv of 0; the daylight illuminants lie about
  // 0.003 off it.
  const Case cases[] = {{0, 2856, 2, 0, 5e-5},
                        {3, 5003, 5, 0.0033, 2e-4},
                        {5, 6504, 5, 0.0032, 1e-4},
                        {6, 7504, 5, 0.0030, 2e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ColourSpectrum spd = illuminant(c.type);
    tagCOLOR_RESULT r = request(1, 2);
    r.wantCct = r.wantDuv = 1;
    ASSERT_EQ(CalcColorData(&spd, nullptr, nullptr, nullptr, nullptr, &kBuiltIn, &r, nullptr,
                            nullptr, nullptr),
              1);
    EXPECT_NEAR(r.cct, c.cct, c.cctTolerance);
    EXPECT_EQ(r.cctDuv, r.cct);
    EXPECT_NEAR(r.duv, c.duv, c.duvTolerance);
    // The flag survives because a table was given; without one the call clears it.
    EXPECT_EQ(r.wantCct, 1);
  }
  // Distribution temperature of a Planckian radiator.
  const ColourSpectrum p = planck5(2856);
  tagCOLOR_RESULT r = request(1, 2);
  // This one flag fills both distTemp and cct, without a table and without wantCct.
  r.wantDistTemp = 1;
  ASSERT_EQ(CalcColorData(&p, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_NEAR(r.distTemp, 2856, 1);
  EXPECT_NEAR(r.cct, 2856, 1);
}

TEST(CalcColorData, RefusedInputsLeaveTheRecord) {
  const ColourSpectrum s96(96, 1.0), s95(95, 1.0), s472(472, 1.0);
  struct Case {
    const char* name;
    const ColourSpectrum *sample5, *reference5, *sample1;
  };
  // Each case is one point too long in a single argument: the 5-nm spectra may have at most 95
  // values and the 1-nm sample at most 471. Spectra that are too short are not refused but give
  // zeros.
  const Case cases[] = {{"sample5 96", &s96, nullptr, nullptr},
                        {"reference5 96", &s95, &s96, nullptr},
                        {"sample1 472", &s95, nullptr, &s472}};
  for (const Case& c : cases) {
    tagCOLOR_RESULT r = request(1, 2);
    r.wantXy = r.wantCri = 1;
    // A nonzero X together with raised flags makes it visible if a refused call clears results or
    // requests before it returns.
    r.X = 42;
    const tagCOLOR_RESULT before = r;
    EXPECT_EQ(CalcColorData(c.sample5, c.reference5, nullptr, nullptr, nullptr, nullptr, &r,
                            c.sample1, nullptr, nullptr),
              0)
        << c.name;
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << c.name;
  }
  EXPECT_EQ(CalcColorData(&s95, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
            0);
  // Longer ratio, illuminant and standard spectra contribute their first 95 values.
  tagCOLOR_RESULT r = request(2, 2);
  r.wantXy = 1;
  EXPECT_EQ(CalcColorData(&s95, nullptr, &s96, &s96, &s96, nullptr, &r, nullptr, nullptr, nullptr), 1);
  // A ratio of 1 at every wavelength gives back the illuminant itself, whose Y is scaled to 100.
  EXPECT_NEAR(r.Y, 100, 1e-9);
}

TEST(CalcColorData, OnlyTheRequestedStepsRun) {
  const ColourSpectrum d65 = illuminant(5);
  tagCOLOR_RESULT r = request(1, 2);
  r.wantXy = 1;
  // Values set beforehand show which fields the call leaves alone; a field that starts at 0 could
  // not tell untouched from cleared.
  r.photonSum = 3, r.intensitySum = 4, r.duv = 5;
  ASSERT_EQ(CalcColorData(&d65, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_GT(r.X, 0);
  EXPECT_GT(r.x, 0);
  // u is filled although only wantXy was raised, whereas uPrime in the list below stays 0.
  EXPECT_GT(r.u, 0);
  for (double v : {r.uPrime, r.vPrime, r.dominantWavelength, r.purity, r.distTemp, r.cct, r.Ra,
                   r.L, r.a, r.b, r.uStar, r.vStar, r.dEab, r.dEuv, r.cctDuv})
    EXPECT_EQ(v, 0);
  for (double v : r.R) EXPECT_EQ(v, 0);
  EXPECT_EQ(r.photonSum, 3);
  EXPECT_EQ(r.intensitySum, 4);
  EXPECT_EQ(r.duv, 5);  // only the duv step writes it
}

TEST(CalcColorData, NegativeSumsAreStoredAsZero) {
  // A negative flat spectrum makes all three sums negative. The stored X, Y and Z are cut to 0,
  // but the signs cancel in x = X / (X + Y + Z), so the chromaticity has to equal that of the
  // positive flat spectrum.
  const ColourSpectrum dark(95, -1.0);
  tagCOLOR_RESULT r = request(1, 2);
  r.wantXy = 1;
  ASSERT_EQ(CalcColorData(&dark, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, 0);
  EXPECT_EQ(r.Z, 0);
  const ColourSpectrum light(95, 1.0);
  tagCOLOR_RESULT w = request(1, 2);
  w.wantXy = 1;
  CalcColorData(&light, nullptr, nullptr, nullptr, nullptr, nullptr, &w, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(r.x, w.x);  // ratios of the unclamped sums
  EXPECT_DOUBLE_EQ(r.v, w.v);
}

TEST(CalcColorData, EmptyAndShortSpectraGiveZeros) {
  const ColourSpectrum s94(94, 1.0);
  // The cast gives both list elements the same pointer type, without which the braced list has no
  // deducible type.
  for (const ColourSpectrum* s : {static_cast<const ColourSpectrum*>(nullptr), &s94}) {
    tagCOLOR_RESULT r = request(1, 2);
    r.wantXy = r.wantDominant = r.wantCri = r.wantLab = r.wantDistTemp = 1;
    ASSERT_EQ(CalcColorData(s, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                            nullptr),
              1);
    // One sum can stand for three checks because negative values are never stored in these fields.
    EXPECT_EQ(r.X + r.Y + r.Z, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.Ra, 0);
  }
}

TEST(CalcColorData, DifferenceNeedsARatio) {
  const ColourSpectrum d65 = illuminant(5), a = illuminant(0), white(95, 1.0);
  // Without a ratio: no difference, and L*a*b* of the object colour step.
  tagCOLOR_RESULT r = request(2, 2);
  r.wantLab = r.wantDiff = 1;
  ASSERT_EQ(CalcColorData(&d65, &d65, nullptr, &d65, &d65, nullptr, &r, nullptr, nullptr, nullptr), 1);
  // The call clears the flag to tell the caller that the difference was not computed.
  EXPECT_EQ(r.wantDiff, 0);
  EXPECT_EQ(r.dEab, 0);
  EXPECT_EQ(r.dEuv, 0);
  EXPECT_EQ(r.L, 0);  // the object step had no ratio either
  // With a ratio: the five fields hold the differences of sample/reference against
  // illuminant/standard white.
  ColourSpectrum half(95);
  // Half the power of the reference at each wavelength gives the first pair a real lightness
  // difference, and illuminant A against D65 gives the second pair a colour difference, so neither
  // set of values is trivial.
  for (int k = 0; k < 95; ++k) half[k] = 0.5 * d65[k];
  r = request(2, 2);
  r.wantLab = r.wantDiff = 1;
  ASSERT_EQ(CalcColorData(&half, &d65, &white, &a, &d65, nullptr, &r, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(r.wantDiff, 1);
  double xs[3], xr[3], xi[3], xw[3], first[5], second[5], diff[7];
  // Repeats the calculation from its parts. The leading 0 is the index of the 2-degree observer,
  // which the record calls 2.
  CalcTristimulusLight(0, half.data(), 95, xs, nullptr, 0, 0);
  CalcTristimulusLight(0, d65.data(), 95, xr, nullptr, 0, 0);
  CalcTristimulusLight(0, a.data(), 95, xi, nullptr, 0, 0);
  CalcTristimulusLight(0, d65.data(), 95, xw, nullptr, 0, 0);
  CalcLabLuv(xs, xr, first);
  CalcLabLuv(xi, xw, second);
  CalcColorDifference(first, second, diff);
  // diff holds dEab and dEuv first, then the five differences that take the places of L, a, b,
  // uStar and vStar in the record.
  EXPECT_DOUBLE_EQ(r.dEab, diff[0]);
  EXPECT_DOUBLE_EQ(r.dEuv, diff[1]);
  EXPECT_DOUBLE_EQ(r.L, diff[2]);
  EXPECT_DOUBLE_EQ(r.vStar, diff[6]);
  // Object colour L*a*b*: a perfect white under its illuminant.
  r = request(2, 2);
  r.wantLab = 1;
  ASSERT_EQ(CalcColorData(&d65, nullptr, &white, &d65, nullptr, nullptr, &r, nullptr, nullptr, nullptr), 1);
  EXPECT_NEAR(r.L, 100, 1e-9);
  EXPECT_NEAR(r.a, 0, 1e-9);
  EXPECT_NEAR(r.uStar, 0, 1e-9);
  EXPECT_NEAR(r.Y, 100, 1e-9);
}

TEST(CalcColorData, CctAndDuvNeedATable) {
  const ColourSpectrum a = illuminant(0);
  tagCOLOR_RESULT r = request(1, 2);
  r.wantCct = r.wantDuv = r.wantDistTemp = 1;
  r.duv = 9;
  ASSERT_EQ(CalcColorData(&a, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr), 1);
  // Without a table the cct request is withdrawn and duv keeps the caller's 9; cct itself still
  // arrives through the distribution temperature step.
  EXPECT_EQ(r.wantCct, 0);
  EXPECT_EQ(r.duv, 9);
  EXPECT_EQ(r.cctDuv, 0);
  EXPECT_NEAR(r.cct, 2856, 2);
  EXPECT_GT(r.distTemp, 2800);
  // A table shorter than 65 entries is not read: the built-in columns stand in.
  const double three[3] = {1, 2, 3};
  const tagISOTEMP_TABLE shortTable{three, three, three, 3};
  tagCOLOR_RESULT s = request(1, 2), b = request(1, 2);
  s.wantDuv = b.wantDuv = 1;
  CalcColorData(&a, nullptr, nullptr, nullptr, nullptr, &shortTable, &s, nullptr, nullptr, nullptr);
  CalcColorData(&a, nullptr, nullptr, nullptr, nullptr, &kBuiltIn, &b, nullptr, nullptr, nullptr);
  EXPECT_EQ(s.duv, b.duv);
  EXPECT_EQ(s.cctDuv, 0);  // the temperature step did not run
}

TEST(CalcColorData, OneNanometreFlag) {
  const ColourSpectrum s5(95, 1.0), s1(471, 1.0), s470(470, 1.0);
  struct Case {
    int flag;
    const ColourSpectrum* s1;
    double factor;  // Y against the 5-nm sum
  };
  // A flat spectrum shows which grid was summed: the sums are not scaled by the step, so five
  // times as many points give about five times Y. With the flag at 0 the 1-nm sample is ignored;
  // with the flag at 1 a short or null one gives 0 and the 5-nm sample does not step in.
  const Case cases[] = {{0, &s1, 1.0}, {1, &s1, 5.0}, {1, &s470, 0.0}, {1, nullptr, 0.0}};
  tagCOLOR_RESULT base = request(1, 10);
  ASSERT_EQ(CalcColorData(&s5, nullptr, nullptr, nullptr, nullptr, nullptr, &base, nullptr, nullptr, nullptr), 1);
  for (const Case& c : cases) {
    SetUse1nmColorData(c.flag);
    tagCOLOR_RESULT r = request(1, 10);
    r.wantCct = 1;
    r.wantDistTemp = 1;
    ASSERT_EQ(CalcColorData(&s5, nullptr, nullptr, nullptr, nullptr, nullptr, &r, c.s1, nullptr, nullptr), 1);
    EXPECT_NEAR(r.Y, c.factor * base.Y, 0.01 * base.Y) << c.flag;
    // The temperatures are always taken on the 5-nm grid.
    tagCOLOR_RESULT t5 = request(1, 10);
    t5.wantDistTemp = 1;
    // The comparison value is taken with the switch off; the next round sets it again from its own
    // case.
    SetUse1nmColorData(0);
    CalcColorData(&s5, nullptr, nullptr, nullptr, nullptr, nullptr, &t5, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.cct, t5.cct);
  }
  SetUse1nmColorData(0);
}

TEST(CalcColorData, RenderingThroughTheRecord) {
  const ColourSpectrum f7 = onGrid5(readIt8(colord("illuminant/CIE-F7.sp")));
  tagCOLOR_RESULT r = request(1, 2);
  r.wantCri = 1;
  ASSERT_EQ(CalcColorData(&f7, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr), 1);
  EXPECT_NEAR(r.Ra, 90, 1);
  double direct[16];
  CalcColorRendering(0, 1, f7.data(), 95, direct, nullptr, 0);
  // The direct call returns Ra at index 0 and the special indices at 1 to 15, so R[14] of the
  // record is direct[15].
  EXPECT_EQ(r.Ra, direct[0]);
  EXPECT_EQ(r.R[14], direct[15]);
  // dayLightType other than 1: the same lamp (6500 K) has the same reference.
  r.dayLightType = 2;
  CalcColorData(&f7, nullptr, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr);
  EXPECT_EQ(r.Ra, direct[0]);
}

TEST(StandardIlluminant, GridAndTypes) {
  ColourSpectrum s;
  ASSERT_TRUE(GetStandardIlluminant(&s, 5));
  ASSERT_EQ(s.size(), 95u);
  // Index k stands for 360 + 5k nm, so these are 360 to 375 nm and 785, 810 and 830 nm, all
  // outside the 380 to 780 nm of the illuminant table.
  for (int k : {0, 1, 2, 3, 85, 90, 94}) EXPECT_EQ(s[k], 0) << k;
  EXPECT_EQ(s[40], 100);
  EXPECT_EQ(s[4], 49.98);
  // The last value is the smallest int, written as a difference because 2147483648 does not fit an
  // int.
  for (int type : {-1, 7, -2147483647 - 1}) {
    ColourSpectrum e{1.5};
    EXPECT_FALSE(GetStandardIlluminant(&e, type)) << type;
    EXPECT_EQ(e.size(), 1u);
  }
  EXPECT_FALSE(GetStandardIlluminant(nullptr, 0));
}

TEST(ColourGrid, SpectraFrom380To780AreBinnedWithZerosOutside) {
  struct Case {
    double first, last, step;
    int points;
    bool ok;
  };
  // The input has to reach both 380 and 780 nm, and the point count has to be 95 or 471. Starting
  // at 381 or ending at 779 is enough for a refusal, which leaves the output vector as it was.
  const Case cases[] = {{380, 780, 1, 95, true},    {350, 850, 1, 95, true},
                        {380, 780, 1, 471, true}, {381, 780, 1, 95, false},
                        {380, 779, 1, 95, false},   {380, 780, 1, 94, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " " << c.points);
    std::vector<double> x, y;
    for (double nm = c.first; nm <= c.last + 1e-9; nm += c.step) {
      x.push_back(nm);
      // With the value equal to the wavelength, the mean of a full bin is its centre: 383 to 387
      // average to 385.
      y.push_back(nm);
    }
    ColourSpectrum out{7};
    ASSERT_EQ(RebinColourSpectrum(y.data(), x.data(), int(x.size()), c.points, &out), c.ok);
    if (!c.ok) {
      EXPECT_EQ(out.size(), 1u);
      continue;
    }
    ASSERT_EQ(out.size(), size_t(c.points));
    const double step = c.points == 95 ? 5 : 1;
    for (int k = 0; k < c.points; ++k) {
      const double nm = 360 + step * k;
      // Bins wholly outside the data must be 0 and bins wholly inside must equal their centre.
      // Bins cut by an end of the data fall through both branches, and two of them are checked by
      // number below.
      if (nm < c.first - step / 2 || nm > c.last + step / 2) {
        EXPECT_EQ(out[k], 0) << nm;
      } else if (k > 0 && nm - step / 2 > c.first && nm + step / 2 < c.last) {
        EXPECT_NEAR(out[k], nm, 1e-9) << nm;
      }
    }
    if (c.first == 380 && c.points == 95) {
      EXPECT_NEAR(out[4], 381, 1e-9);  // 380, 381, 382
    }
    if (c.first == 350) {
      // The first bin is centred on 360 nm but holds the six samples 357 to 362, whose mean is
      // 359.5.
      EXPECT_NEAR(out[0], 359.5, 1e-9);  // 357 to 362
    }
  }
  EXPECT_NE(ColourRangeMessage(false).find("380 nm to 780 nm"), std::string::npos);
  EXPECT_NE(ColourRangeMessage(true).find("380 nm"), std::string::npos);
  EXPECT_NE(ColourRangeMessage(true), ColourRangeMessage(false));
}

}  // namespace
