// Spectrum processing: the axis-unit table, y processing, x conversion, the colour-grid
// re-binning and the field splitter, on hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/numeric/spectrum.h"

namespace {

using namespace orvex::framework;
using Values = std::vector<double>;

// Fills output arrays before a call: a NaN left over fails every comparison, so a value that was
// never written cannot pass unnoticed.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectValues(const Values& got, const Values& want, double tolerance = 1e-12) {
  // The sizes must agree before the loop indexes both arrays. A failed ASSERT leaves only this
  // helper; the calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "at " << i;
}

Values range(int count, double from, double by) {
  Values v;
  // Each value is computed from its index, so rounding does not add up along the range. The
  // colour-grid cases depend on exact ends, such as 357.5 + 5 x 95 = 832.5.
  for (int i = 0; i < count; ++i) v.push_back(from + by * i);
  return v;
}

TEST(AxisUnits, AShorterTableEndsAtItsLastEntry) {
  // The PL/EL build's table: 25 entries.
  SetUnitTableSize(25);
  EXPECT_STREQ(GetUnitLabel(0), "");
  EXPECT_STREQ(GetUnitSymbol(0), "");
  EXPECT_STREQ(GetUnitSymbol(24), "ps");
  // With 25 entries the valid codes are 0 .. 24, so 25 is the first to give null. The -1 below
  // turns into the largest UINT and is refused by the same upper bound.
  EXPECT_EQ(GetUnitSymbol(25), nullptr);
  EXPECT_EQ(GetUnitLabel(static_cast<UINT>(-1)), nullptr);
  SetUnitTableSize(AXISUNIT_LAST + 1);
  EXPECT_STREQ(GetUnitSymbol(46), "W/sr");
}

TEST(AxisUnits, LabelsAndSymbolsByCode) {
  // An empty string and null mean different things: code 47 is in the table but has no text, while
  // a code beyond the table gives null.
  struct Case {
    UINT code;
    const char *label, *symbol;
  } cases[] = {
      {0, "", ""},           {1, "Channel", "Ch."},
      {2, "Electron Volt.", "eV"},
      {5, "Wavenumber(Shift)", "cm-1"},
      {6, "Intensity", "Counts"},
      {11, "1Base", "1Base"},
      {18, "L", ""},         {24, "Time", "ps"},
      {29, "Chromaticity Coordinates x and y", ""},
      {42, "Angle", "degree"},
      {46, "Radiant Intensity", "W/sr"},
      {47, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(GetUnitLabel(c.code), c.label);
    EXPECT_STREQ(GetUnitSymbol(c.code), c.symbol);
  }
  // Every code of the table must give a usable pointer for both texts, so that callers need a null
  // check only for codes out of range.
  for (UINT code = 0; code <= 47; ++code) EXPECT_TRUE(GetUnitLabel(code) && GetUnitSymbol(code)) << code;
  for (UINT code : {48u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetUnitLabel(code), nullptr);
    EXPECT_EQ(GetUnitSymbol(code), nullptr);
  }
}

TEST(YProcessing, WorkedExamples) {
  struct Case {
    const char* name;
    // The functions work in place, so each case keeps its input here and is run on a copy.
    Values y;
    // The lambdas bind the extra arguments, which lets functions with different parameters share
    // one table.
    std::function<BOOL(double*, int)> apply;
    // With an answer of 0 the expected values equal the input: arguments are checked before
    // anything is written.
    BOOL answer;
    // Smoothing 1 .. 5 with width 3 gives the means 2, 3, 4 at the inner points, and the ends
    // repeat the nearest mean. The difference is a value minus the next one, 1 - 4 = -3, and the
    // last place repeats the one before it. A second pass over -3, -5, -7, -7 gives 2, 2, 0, 0.
    // Decibels are 10 x log10, so 100 gives 20, with a floor at -40.
    Values want;
  } cases[] = {
      {"decibel floors 0 and negatives", {0, -5, 100, 0.0001}, [](double* y, int n) { return ToDecibel(y, n); },
       1, {-40, -40, 20, -40}},
      {"smoothing width 3", {1, 2, 3, 4, 5}, [](double* y, int n) { return SmoothMovingAverage(y, n, 3); }, 1,
       {2, 2, 3, 4, 4}},
      {"smoothing width 4 centres at 1", {1, 2, 3, 4, 5}, [](double* y, int n) { return SmoothMovingAverage(y, n, 4); },
       1, {2.5, 2.5, 3.5, 3.5, 3.5}},
      {"smoothing the whole width", {1, 2, 6}, [](double* y, int n) { return SmoothMovingAverage(y, n, 3); }, 1,
       {3, 3, 3}},
      {"smoothing width 1", {1, 2, 3}, [](double* y, int n) { return SmoothMovingAverage(y, n, 1); }, 0, {1, 2, 3}},
      {"smoothing wider than the data", {1, 2, 3}, [](double* y, int n) { return SmoothMovingAverage(y, n, 4); }, 0,
       {1, 2, 3}},
      {"difference once", {1, 4, 9, 16}, [](double* y, int n) { return Differentiate(y, n, 1); }, 1,
       {-3, -5, -7, -7}},
      {"difference twice", {1, 4, 9, 16}, [](double* y, int n) { return Differentiate(y, n, 2); }, 1, {2, 2, 0, 0}},
      {"difference of one value", {7}, [](double* y, int n) { return Differentiate(y, n, 1); }, 0, {7}},
      {"difference more times than values", {1, 2}, [](double* y, int n) { return Differentiate(y, n, 3); }, 0,
       {1, 2}},
      {"difference zero times", {1, 2}, [](double* y, int n) { return Differentiate(y, n, 0); }, 0, {1, 2}},
      {"normalise at a point", {1, 2, 4}, [](double* y, int n) { return NormalizeAt(y, n, 1, 10); }, 1, {5, 10, 20}},
      {"normalise at a zero", {1, 0, 4}, [](double* y, int n) { return NormalizeAt(y, n, 1, 10); }, 1, {0, 0, 0}},
      {"normalise outside", {1, 2}, [](double* y, int n) { return NormalizeAt(y, n, 2, 10); }, 0, {1, 2}},
      {"normalise below 0", {1, 2}, [](double* y, int n) { return NormalizeAt(y, n, -1, 10); }, 0, {1, 2}},
      {"scale", {1, -2}, [](double* y, int n) { return ScaleValues(y, n, 1.5); }, 1, {1.5, -3}},
      {"scale nothing", {}, [](double* y, int n) { return ScaleValues(y, n, 2); }, 1, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values y = c.y;
    // For the empty case data() may be null, so ScaleValues has to answer 1 for a count of 0
    // whatever the pointer is.
    EXPECT_EQ(c.apply(y.data(), static_cast<int>(y.size())), c.answer);
    expectValues(y, c.want);
  }
}

TEST(YProcessing, ProcessingChainAnswersOneWhateverItsSteps) {
  struct Case {
    const char* name;
    int unit;
    BOOL smooth;
    int width;
    BOOL derive;
    int times;
    double factor;
    // The second case shows the order of the steps: 1, 10, 100, 1000 become 0, 10, 20, 30 dB,
    // smoothing makes them 10, 10, 20, 20, and the difference gives 0, -10, 0, 0. In the first
    // case unit 10 multiplies by 100 before the factor 0.5 applies.
    Values want;
  } cases[] = {
      {"percent and factor", 10, 0, 0, 0, 0, 0.5, {50, 100, 150, 200}},
      {"decibel, smoothing 3, difference", 9, 1, 3, 1, 1, 1.0, {0, -10, 0, 0}},
      {"failing smoothing and difference still answer 1", 6, 1, 9, 1, 9, 1.0, {1, 2, 3, 4}},
      {"other units leave the values", 3, 0, 0, 0, 0, 1.0, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values y = c.unit == 9 ? Values{1, 10, 100, 1000} : Values{1, 2, 3, 4};
    // A width of 9 and 9 differences are both refused for four values, yet the chain still answers
    // 1, so its answer does not tell whether each step took place.
    EXPECT_EQ(ProcessYValues(y.data(), 4, c.unit, c.smooth, c.width, c.derive, c.times, c.factor), 1);
    expectValues(y, c.want);
  }
  Values y{1, 2};
  // Only a missing or empty array makes the chain answer 0.
  EXPECT_EQ(ProcessYValues(nullptr, 2, 9, 0, 0, 0, 0, 1.0), 0);
  EXPECT_EQ(ProcessYValues(y.data(), 0, 9, 0, 0, 0, 0, 1.0), 0);
}

TEST(YProcessing, NullOrEmptyArraysAnswerZero) {
  double one = 1.0;
  EXPECT_EQ(ToDecibel(nullptr, 3), 0);
  EXPECT_EQ(ToDecibel(&one, 0), 0);
  EXPECT_EQ(SmoothMovingAverage(nullptr, 3, 3), 0);
  EXPECT_EQ(Differentiate(nullptr, 3, 1), 0);
  EXPECT_EQ(NormalizeAt(nullptr, 3, 0, 1), 0);
  EXPECT_EQ(ScaleValues(nullptr, 3, 2), 0);
  // A negative count is refused before the array is touched, which the unchanged value below
  // confirms.
  EXPECT_EQ(ScaleValues(&one, -1, 2), 0);
  EXPECT_EQ(one, 1.0);
}

TEST(ClosestSample, FirstOfEqualDistancesInAnyOrder) {
  // The values are unsorted and 3 appears twice, so the search has to visit them all. For 2.0 the
  // values 1, 3 and 3 are equally near and the first, index 1, wins.
  const Values v = {5, 1, 9, 3, 7, 3};
  struct Case {
    double value;
    int index;
  } cases[] = {{2.0, 1}, {3.1, 3}, {100, 2}, {-4, 1}, {6.0, 0}, {8.0, 2}};
  // Unlike FindNearestIndex there is no limit on the distance: 100 still finds the 9 at index 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    int index = -1;
    double found = kNaN;
    ASSERT_EQ(FindClosestSample(v.data(), 6, c.value, &index, &found), 1);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(found, v[c.index]);
  }
  int index = -1;
  // Both outputs are optional, and the search still answers 1 without them.
  EXPECT_EQ(FindClosestSample(v.data(), 6, 2.0, nullptr, nullptr), 1);
  EXPECT_EQ(FindClosestSample(nullptr, 6, 2.0, &index, nullptr), 0);
  EXPECT_EQ(FindClosestSample(v.data(), 0, 2.0, &index, nullptr), 0);
  // The two refused calls must leave the caller's index as it was.
  EXPECT_EQ(index, -1);
}

TEST(XConversion, UnitsOneToFive) {
  // Unit 1 replaces each value by its index, 2 gives 1240 / x, 3 keeps the wavelength, and 4 gives
  // 1e7 / x. Unit 5 subtracts that from the same term for the excitation: at 400 nm excitation,
  // 800 nm becomes 25000 - 12500 = 12500. Units 0 and 6 are refused and change nothing.
  struct Case {
    UINT unit;
    double excitation;
    BOOL answer;
    Values want;
  } cases[] = {
      {1, 0, 1, {0, 1, 2}},
      {2, 0, 1, {1240.0 / 400, 2, 1240.0 / 800}},
      {3, 0, 1, {400, 620, 800}},
      {4, 0, 1, {25000, 1e7 / 620, 12500}},
      {5, 400, 1, {0, 25000 - 1e7 / 620, 12500}},
      {6, 0, 0, {400, 620, 800}},
      {0, 0, 0, {400, 620, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    Values x = {400, 620, 800};
    EXPECT_EQ(ConvertXUnit(x.data(), 3, c.unit, c.excitation), c.answer);
    // The tolerance is wider than the default because neighbouring doubles near 25000 are already
    // about 3.6e-12 apart, more than 1e-12.
    expectValues(x, c.want, 1e-9);
  }
  Values x = {400, 620};
  EXPECT_EQ(ConvertXUnit(x.data(), 0, 3, 0), 0);
  EXPECT_EQ(ConvertXUnit(nullptr, 2, 3, 0), 0);
}

TEST(XConversion, ZeroWavelengths) {
  // The wavenumber stops at the first zero with the values before it converted; the
  // electron volt keeps a zero.
  Values x = {500, 0, 250};
  // An answer of 0 does not mean the array is unchanged here: 500 has become 20000, while the 250
  // behind the zero is still a wavelength.
  EXPECT_EQ(ConvertToWavenumber(x.data(), 3, 0), 0);
  expectValues(x, {20000, 0, 250});
  x = {500, 0, 250};
  EXPECT_EQ(ConvertToElectronVolt(x.data(), 3), 1);
  // The zero is passed over instead of divided by, and the values on both sides of it are
  // converted.
  expectValues(x, {2.48, 0, 4.96});
  double one = 620;
  EXPECT_EQ(WavelengthToElectronVolt(&one), 1);
  EXPECT_EQ(one, 2.0);
  EXPECT_EQ(WavelengthToElectronVolt(nullptr), 0);
}

// y = x, so that every bin mean is the mean wavelength of the samples in it.
struct ColourRebin {
  const char* name;
  Values x;
  BOOL answer;
};

TEST(ColourGrid, FiveNanometres) {
  Values x = range(501, 350, 1), out(kBins5nm, kNaN);
  ASSERT_EQ(RebinSpectrum5nm(out.data(), x.data(), x.data(), 501), 1);
  // The walk starts at 357 nm, the last sample not above 357.5: bin 0 holds 357 .. 362.
  EXPECT_DOUBLE_EQ(out[0], (357 + 358 + 359 + 360 + 361 + 362) / 6.0);
  // From bin 1 on, each bin holds five samples; bin 1 has 363 .. 367, with a mean of 365. Bin 0
  // alone has a sixth sample, 357, which pulls its mean down to 359.5.
  for (int i = 1; i < kBins5nm; ++i) EXPECT_DOUBLE_EQ(out[i], 360 + 5 * i) << i;

  // The samples must start no higher than 357.5 and go beyond 832.5. A bin is closed by the first
  // sample past its upper edge, so data ending exactly at 832.5 never closes the last one. The
  // second case ends at 357.5 + 4.98 x 95 = 830.6, the fourth at 357.5 + 5 x 96 = 837.5.
  const ColourRebin cases[] = {
      {"starts above 357.5", range(100, 357.6, 5), 0},
      {"ends below 832.5", range(96, 357.5, 4.98), 0},
      {"ends at 832.5: the last bin stays open", range(96, 357.5, 5), 0},
      {"ends beyond 832.5", range(97, 357.5, 5), 1},
  };
  for (const ColourRebin& c : cases) {
    SCOPED_TRACE(c.name);
    Values o(kBins5nm);
    EXPECT_EQ(RebinSpectrum5nm(o.data(), c.x.data(), c.x.data(), static_cast<int>(c.x.size())), c.answer);
  }
  EXPECT_EQ(RebinSpectrum5nm(nullptr, x.data(), x.data(), 501), 0);
  EXPECT_EQ(RebinSpectrum5nm(out.data(), x.data(), nullptr, 501), 0);
  EXPECT_EQ(RebinSpectrum5nm(out.data(), x.data(), x.data(), 0), 0);
}

TEST(ColourGrid, SamplesCoarserThanTheBinsLandAtTheirWavelengths) {
  // 1.5-nm pixels onto the 1-nm grid: every bin value lies within a pixel of its
  // wavelength, and a bin without a sample takes the value of the next one.
  Values x = range(320, 359.0, 1.5), out(kBins1nm, kNaN);
  ASSERT_EQ(RebinSpectrum1nm(out.data(), x.data(), x.data(), static_cast<int>(x.size())), 1);
  for (int i = 0; i < kBins1nm; ++i) EXPECT_NEAR(out[i], 360 + i, 1.5) << i;
  EXPECT_DOUBLE_EQ(out[0], 359.75);  // 359 and 360.5
  // Bin 1 ends at 361.5, and the samples around it are 360.5, already used by bin 0, and 362. With
  // nothing to average it takes 362, the sample that bin 2 then averages as its own.
  EXPECT_DOUBLE_EQ(out[1], 362.0);   // empty: the next sample
  EXPECT_DOUBLE_EQ(out[2], 362.0);

  // Gaps of 20 nm on the 5-nm grid.
  Values coarse = range(26, 350, 20), out5(kBins5nm, kNaN);
  ASSERT_EQ(RebinSpectrum5nm(out5.data(), coarse.data(), coarse.data(), 26), 1);
  // With samples at 350, 370, 390 and so on, most bins are empty and take the next sample, which
  // lies less than one gap away.
  for (int i = 0; i < kBins5nm; ++i) EXPECT_NEAR(out5[i], 360 + 5 * i, 20) << i;
}

TEST(ColourGrid, FromTheFirstSample) {
  // The answer is the number of bins closed. In the first case 401.8 and 402.2 sit in a bin that
  // no later sample closes, so they are left out and the answer is 2. A single sample closes no
  // bin and gives 0.
  struct Case {
    const char* name;
    Values x;
    int answer;
    Values want;  // bin values (y = x)
  } cases[] = {
      {"half-nm pixels", {400.2, 400.6, 401.0, 401.4, 401.8, 402.2}, 2, {400.2, (400.6 + 401.0 + 401.4) / 3}},
      {"sparse samples close at most n bins", {400.0, 410.0, 420.0}, 3, {400.0, 410.0, 410.0}},
      {"one sample", {400.0}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.x.size());
    // The gap from 400 to 410 spans more bins than there are samples, so the function must stop at
    // n bins or it would write past this array.
    Values out(n, kNaN);  // exactly n values
    ASSERT_EQ(RebinSpectrum1nmFromStart(out.data(), c.x.data(), c.x.data(), n), c.answer);
    // Drops the places beyond the answer, which may still hold NaN and are not part of the result.
    out.resize(c.answer);
    expectValues(out, c.want);
  }
  double one = 1;
  EXPECT_EQ(RebinSpectrum1nmFromStart(nullptr, &one, &one, 1), 0);
  EXPECT_EQ(RebinSpectrum1nmFromStart(&one, &one, &one, 0), 0);
}

TEST(Fields, CutFieldByField) {
  // A field ends at the separator or at a line feed, whichever comes first: "first\nsecond,third"
  // gives "first" and leaves the comma for the next call. Without either, the whole line is the
  // field and the rest is empty.
  struct Case {
    std::string line;
    char separator;
    BOOL answer;
    std::string field, rest;
  } cases[] = {
      {"400.5,12.25", ',', 1, "400.5", "12.25"},
      {",12.25", ',', 1, "", "12.25"},
      {"only", ',', 1, "only", ""},
      {"first\nsecond,third", ',', 1, "first", "second,third"},
      {"a\tb", '\t', 1, "a", "b"},
      {"", ',', 0, "unchanged", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The line is shortened in place to what follows the field, so repeated calls walk through it.
    // An empty line answers 0 and leaves the field alone, which ends such a loop.
    std::string line = c.line, field = "unchanged";
    EXPECT_EQ(CutField(line, c.separator, field), c.answer);
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(line, c.rest);
  }
}

}  // namespace
