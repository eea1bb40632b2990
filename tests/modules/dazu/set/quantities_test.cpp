// The DAZU quantities of a data set against the test's own computation: luminance,
// current and power efficiency, both EQE methods on both colour tables, the window
// integral, the angular evaluation (normalisation, display curves, peak and width, the
// total-flux coefficients) and the absorption correction applied once per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colour_tables.h"
#include "dazu_frames_fake.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using colour::CChromixSettingParam;
namespace c = orvex::colour;

// The bound is absolute where EXPECT_NEAR compares two values directly, and relative where the
// difference goes through rel() first.
constexpr double kTol = 1e-12;

// Symmetric relative difference. The floor of 1e-300 makes two zeros compare as 0 instead of 0/0;
// a zero against any ordinary value gives 1.
double rel(double a, double b) { return std::fabs(a - b) / std::max(1e-300, std::max(std::fabs(a), std::fabs(b))); }

// settings and frames stand before data, so they are destroyed after the object that is bound to
// their addresses. Changes to frames are seen without a new Bind; the luminance coefficients
// change only with one.
struct Quantities : ::testing::Test {
  CChromixSettingParam settings;
  FakeFrames frames;
  CDazuData data;

  void SetUp() override {
    settings.ModelNo = 0;
    settings.ColorTableNew = 1;
    // LmCoeff and CdCoeff differ so that a result tells which one was used: a Y of 40 gives 80
    // with the first and 120 with the second.
    settings.LmCoeff = 2.0;
    settings.CdCoeff = 3.0;
    data.Bind(&settings, &frames);
  }
  // One point i: current (mA), voltage (V), density from the area.
  void point(int i, double mA, double volts) {
    CDazuData::Put(data.S(c::kSeriesCurrent), i, mA);
    CDazuData::Put(data.S(c::kSeriesVoltage), i, volts);
    // The density is fixed when the point is stored, so a test that needs another area must set
    // m_dAreaCm2 first. 1.5 mA on 0.04 cm2 gives 37.5 mA/cm2.
    CDazuData::Put(data.S(c::kSeriesCurrentDensity), i, mA / data.m_dAreaCm2);
  }
};

TEST_F(Quantities, LuminanceAndCurrentEfficiency) {
  frames.x = Axis(350, 850, 1);
  frames.samples = {Gaussian(frames.x, 555, 20, 1), Gaussian(frames.x, 555, 20, 2)};
  frames.luminanceY = {40.0, -5.0};
  point(0, 10, 3);
  point(1, 20, 4);
  data.m_nMode = 0;
  EXPECT_NEAR(data.CalcLuminanceAt(0), 40.0 * 3.0, kTol);  // k = CdCoeff in mode 0, ModelNo 0
  EXPECT_EQ(data.CalcLuminanceAt(1), 0.0);                 // a negative Y counts as 0
  EXPECT_EQ(data.CalcLuminanceAt(2), 0.0);                 // beyond the series
  data.m_nMode = 1;
  EXPECT_NEAR(data.CalcLuminanceAt(0), 40.0 * 2.0, kTol);  // LmCoeff in mode 1
  settings.ColorTableNew = 0;
  // The factor of the colour table enters the coefficient in Bind, so the switch to table 0 needs
  // a new one: 2 x 5 = 10.
  data.Bind(&settings, &frames);
  EXPECT_NEAR(data.CalcLuminanceAt(0), 40.0 * 10.0, kTol);  // the 5-nm table carries a factor 5
  // CalcCurrentEff at the point counter: L / (J x 10).
  data.m_nPoint = 0;
  // 1 mA/cm2 is 10 A/m2, hence the 10 in the divisor: 100 / (5 x 10) = 2.
  data.S(c::kSeriesCurrentDensity)[0] = 5.0;
  EXPECT_DOUBLE_EQ(data.CalcCurrentEff(100), 2.0);
  // A density of 0 must give an efficiency of 0, not a division by zero.
  data.S(c::kSeriesCurrentDensity)[0] = 0.0;
  EXPECT_EQ(data.CalcCurrentEff(100), 0.0);
  // The point counter now lies beyond the stored densities, which must also read as 0.
  data.m_nPoint = 7;
  EXPECT_EQ(data.CalcCurrentEff(100), 0.0);
  data.m_nMode = 0;
  settings.ColorTableNew = 1;
  data.Bind(&settings, &frames);
  // Point 1 has a current, but its Y of -5 counts as luminance 0, so the efficiency is 0 as well.
  EXPECT_NEAR(data.CalcCurrentEffAt(1), 0.0, kTol);
  EXPECT_NEAR(data.CalcCurrentEffAt(0), 0.0, kTol);  // J 0 at point 0 now
  data.S(c::kSeriesCurrentDensity)[0] = 10.0;
  EXPECT_NEAR(data.CalcCurrentEffAt(0), 120.0 / 100.0, kTol);
}

// The power efficiency is coefficient x luminance x pi over the electrical power per area. The
// mode picks the coefficient: m_dPowerEffCoef in mode 0, m_dCoefLuminance in mode 2; mode 1 gives
// 0.
TEST_F(Quantities, PowerEfficiencies) {
  frames.x = Axis(350, 850, 1);
  frames.samples = {Gaussian(frames.x, 555, 20, 1)};
  frames.luminanceY = {50.0};
  data.m_dAreaCm2 = 0.04;
  point(0, 2.0, 5.0);
  // Power density in W/m2: 2 mA x 5 V is 10 mW, 0.04 cm2 is 4e-6 m2, so p is 2500. With
  // coefficient 0.7 and luminance 100 the expected value is 0.028 x pi.
  const double p = 2.0 * 5.0 / (0.04 * 1e-4) / 1000.0;
  data.m_nMode = 0;
  data.m_dPowerEffCoef = 0.0;
  EXPECT_EQ(data.CalcPowerEff(100, 0), 0.0);  // coefficient 0 in edit 3863
  data.m_dPowerEffCoef = 0.7;
  EXPECT_NEAR(rel(data.CalcPowerEff(100, 0), 0.7 * 100 / p * kPi), 0, kTol);
  data.m_nMode = 2;
  data.m_dCoefLuminance = 1.3;
  EXPECT_NEAR(rel(data.CalcPowerEff(100, 0), 1.3 * 100 / p * kPi), 0, kTol);
  data.m_nMode = 1;
  EXPECT_EQ(data.CalcPowerEff(100, 0), 0.0);
  EXPECT_EQ(data.CalcPowerEff(100, 1), 0.0);
  data.m_nMode = 0;
  // This variant takes the luminance from the frame, 50 x CdCoeff 3 = 150, and its coefficient
  // from the argument, so the 0.7 set above must not enter.
  EXPECT_NEAR(rel(data.CalcPowerEffAt(0, 0.5), 50.0 * 3.0 * 0.5 / p * kPi), 0, kTol);
  data.m_nPoint = 0;
  // The way back from lm/W to cd/A needs only the voltage of the current point: 5 V x 4 / pi.
  EXPECT_NEAR(rel(data.CalcCurrentEffFromPowerEff(4.0), 5.0 * 4.0 / kPi), 0, kTol);
  // Without an area there is no power density; both functions must return 0 rather than divide by
  // it.
  data.m_dAreaCm2 = 0;
  EXPECT_EQ(data.CalcPowerEff(100, 0), 0.0);
  EXPECT_EQ(data.CalcPowerEffAt(0, 1.0), 0.0);
}

// EQE as the test computes it, method 1 on a 1-nm axis of whole wavelengths (each bin one
// sample) and method 2 with V(lambda) interpolated in the table.
double eqeMethod1(const CChromixSettingParam& s, const std::vector<double>& x, const std::vector<double>& y, double mA,
                  double c, double area, double cd, double lm) {
  double sum = 0;
  for (size_t j = 0; j + 1 < x.size(); ++j)  // the last bin stays open and is dropped
    if (x[j] >= s.StartWLWatt && x[j] <= s.EndWLWatt) sum += 1e-9 * y[j] * x[j];
  // Model 0 starts from a luminance, so pi and the area in m2 turn it into a flux and the angular
  // coefficient c applies. The other model uses the lm coefficient alone, without c or area. The
  // 1e-9 in the sum turns nm into m.
  double nph = s.ModelNo == 0 ? c * s.WattCoeff * sum * cd * kPi * area * 1e-4 / (kPlanck * kEfficacy * kLight)
                              : s.WattCoeff * sum * lm / (kPlanck * kEfficacy * kLight);
  // The division takes out the factor 5 that the coefficients bound with the 5-nm table carry.
  if (s.ColorTableNew == 0) nph /= 5;
  // Photons per second over electrons per second, in percent; mA must not be 0.
  return nph / (mA / 1000 / kCharge) * 100;
}

// Linear interpolation in the table. Both tables run from 360 to 830 nm: 471 rows of 1 nm or 95
// rows of 5 nm. At 362 nm the coarse one gives row 0 plus 2/5 of the step to row 1.
double ybarAt(bool fine, double x) {
  const double step = fine ? 1 : 5;
  const int rows = fine ? 471 : 95;
  // r can be negative or too large here; it indexes the table only after the range check below.
  const int r = static_cast<int>(std::floor((x - 360) / step));
  if (x < 360 || x > 830) return 0;
  auto y = [&](int k) { return fine ? double(c::tables::kCmf1nm[0][k].y) : c::tables::kCmf5nm[0][k].y; };
  // At exactly 830 nm r is the last row, and interpolating would read one row past the table.
  if (r >= rows - 1) return y(rows - 1);
  return y(r) + (y(r + 1) - y(r)) * (x - (360 + step * r)) / step;
}

// Here the spectrum supplies only the shape: iph and vs both grow in proportion to y, so its
// height cancels and the level comes from value. The window must hold at least one sample and
// overlap the table, or the divisions by n and vs fail.
double eqeMethod2(const CChromixSettingParam& s, const std::vector<double>& x, const std::vector<double>& y, double mA,
                  double j, double value, double c, double area) {
  // For the other model value is a flux, turned into the luminance of a Lambertian emitter of that
  // area: 250 / (4e-6 x pi) is about 1.99e7.
  const double g = s.ModelNo == 0 ? value : value / (area * kPi * 1e-4);
  double vs = 0, wsum = 0, iph = 0;
  int n = 0;
  for (size_t k = 0; k < x.size(); ++k)
    if (x[k] >= s.StartWL && x[k] <= s.EndWL) {
      vs += ybarAt(s.ColorTableNew != 0, x[k]) * y[k];
      wsum += BinWidth(x, k);
      ++n;
    }
  // Each sample is weighted by its bin width over the mean width in the window, so a bin of mean
  // width weighs 1 and an uneven axis is allowed for.
  const double wm = wsum / n;
  for (size_t k = 0; k < x.size(); ++k)
    if (x[k] >= s.StartWL && x[k] <= s.EndWL) iph += 1e-9 * y[k] * x[k] * BinWidth(x, k) / wm;
  (void)mA;
  return 100 * c * iph * kCharge * kPi * g / (10 * j * kPlanck * kEfficacy * kLight * vs);
}

// Twelve combinations of peak wavelength, model and table, each with both methods. The centres lie
// where V(lambda) is low, near its maximum and low again, so a wrong weighting can't hide behind
// the green peak.
TEST_F(Quantities, EqeBothMethodsAndTables) {
  for (double centre : {450.0, 555.0, 650.0}) {
    for (int model : {0, 1}) {
      for (int table : {0, 1}) {
        settings.ModelNo = model;
        settings.ColorTableNew = table;
        settings.WattCoeff = 3.5e-3;
        settings.StartWLWatt = 380;
        settings.EndWLWatt = 780;
        settings.StartWL = 380;
        settings.EndWL = 780;
        // Bind follows the change of table because the expected value below uses m_dCdCoeff and
        // m_dLmCoeff as data holds them.
        data.Bind(&settings, &frames);
        data.m_dAreaCm2 = 0.04;
        frames.x = Axis(300, 900, 1);
        frames.samples = {Gaussian(frames.x, centre, 15, 1000)};
        data.ClearSeries();
        point(0, 1.5, 4);
        settings.CalcExternalQE = 0;
        // Method 1 gets its level from the spectrum and the coefficients, so the luminance
        // argument can be 0; method 2 below needs a real one, 250.
        const double m1 = data.CalcEQE(0, 0, 0.8);
        EXPECT_NEAR(rel(m1, eqeMethod1(settings, frames.x, frames.samples[0], 1.5, 0.8, 0.04, data.m_dCdCoeff,
                                       data.m_dLmCoeff)),
                    0, kTol)
            << centre << " " << model << " " << table;
        settings.CalcExternalQE = 1;
        // An uneven axis for method 2 (bin widths and interpolation matter).
        frames.x = Axis(300.3, 899.9, 0.7);
        frames.samples = {Gaussian(frames.x, centre, 15, 1000)};
        const double m2 = data.CalcEQE(250, 0, 0.8);
        EXPECT_NEAR(rel(m2, eqeMethod2(settings, frames.x, frames.samples[0], 1.5, 1.5 / 0.04, 250, 0.8, 0.04)), 0,
                    kTol)
            << centre << " " << model << " " << table;
      }
    }
  }
  // Method 1 with ColorTableNew 0 is one fifth of the same with ColorTableNew 1.
  settings.CalcExternalQE = 0;
  settings.ModelNo = 0;
  frames.x = Axis(300, 900, 1);
  frames.samples = {Gaussian(frames.x, 555, 15, 1000)};
  settings.ColorTableNew = 1;
  data.Bind(&settings, &frames);
  // There must be no Bind between this call and the next: only the division by 5 may differ, and a
  // new Bind would bring the table's factor into the coefficients.
  const double fine = data.CalcEQE(0, 0, 1);
  settings.ColorTableNew = 0;
  const double coarse = data.CalcEQE(0, 0, 1);  // the coefficients bound stay as they were
  EXPECT_NEAR(rel(coarse * 5, fine), 0, kTol);
  // No current, no spectrum: 0.
  EXPECT_EQ(data.CalcEQE(0, 3, 1), 0.0);
  // No electrons to divide by: the result must be 0, not infinite.
  data.S(c::kSeriesCurrent)[0] = 0;
  EXPECT_EQ(data.CalcEQE(0, 0, 1), 0.0);
}

// The integral averages the samples within each 1-nm bin around a whole wavelength and adds up the
// bins, here 301 of them from 400 to 700 nm.
TEST_F(Quantities, WindowIntegralInOneNanometreBins) {
  frames.x = Axis(300, 900, 1);
  frames.samples = {Gaussian(frames.x, 500, 30, 10), Gaussian(frames.x, 600, 30, 10)};
  settings.StartWLWatt = 400;
  settings.EndWLWatt = 700;
  const auto& y = frames.samples[1];  // the last frame
  double expected = (y[99] + y[100]) / 2;  // bin 0: 399 (the last at or below 399.5) and 400
  // Bins 1 to 300 hold one sample each, 401 to 700 nm; index 100 of the axis is 400 nm.
  for (int k = 1; k <= 300; ++k) expected += y[static_cast<size_t>(100 + k)];
  EXPECT_NEAR(rel(data.IntegrateWattWindow(), expected), 0, kTol);
  // A window wider than the spectrum is narrowed to it in the settings.
  settings.StartWLWatt = 200;
  settings.EndWLWatt = 1000;
  // Called for its side effect: the calculation writes the narrowed window back into the settings,
  // so later calls start from 300 to 900 and not from the values entered.
  data.IntegrateWattWindow();
  EXPECT_EQ(settings.StartWLWatt, 300);
  EXPECT_EQ(settings.EndWLWatt, 900);
  frames.samples.clear();
  EXPECT_EQ(data.IntegrateWattWindow(), 0.0);
}

// An angular scan: angles from first by step, luminance per angle.
void scan(CDazuData& d, double first, double step, int n, const std::function<double(double)>& value) {
  // Clearing first keeps the tail of a longer earlier scan out of this one. It also drops currents
  // and voltages, so point() has to come after scan().
  d.ClearSeries();
  d.m_dStartInput = first;
  d.m_dStepInput = step;
  d.m_dEndInput = first + step * (n - 1);
  d.m_nSweepPoints = n;
  for (int i = 0; i < n; ++i) {
    const double a = first + step * i;
    CDazuData::Put(d.S(c::kSeriesAngle), i, a);
    CDazuData::Put(d.S(c::kSeriesLuminance), i, value(a));
  }
  // The counter stands one past the last index, as after a finished run of n points.
  d.m_nPoint = n;
}

// A luminance that is the same at every angle is a Lambertian emitter. Each coefficient relates
// the measured sphere integral to the Lambertian one, so all three must be 1.
TEST_F(Quantities, ConstantLuminanceGivesCoefficientsOne) {
  settings.StartWL = 380;
  settings.EndWL = 780;
  frames.x = Axis(300, 900, 1);
  scan(data, -90, 5, 37, [](double) { return 42.0; });
  // The same spectrum at every angle, so that the energy and photon coefficients reduce to the
  // same ratio as the luminance.
  frames.samples.assign(37, Gaussian(frames.x, 555, 20, 7));
  ASSERT_EQ(data.CalcAngularFlux(), 1);
  EXPECT_NEAR(data.m_dCoefLuminance, 1.0, kTol);
  EXPECT_NEAR(data.m_dCoefEnergy, 1.0, kTol);
  EXPECT_NEAR(data.m_dCoefPhoton, 1.0, kTol);
  // Each distribution point is |cos| of its angle (related to the 0-degree value).
  for (int i = 0; i < 37; ++i)
    EXPECT_NEAR(data.S(c::kSeriesDistribution)[static_cast<size_t>(i)], std::fabs(std::cos((-90 + 5 * i) * kPi / 180)), kTol);
  // The evaluation applies to model 0 here; with model 1 it reports 0.
  settings.ModelNo = 1;
  EXPECT_EQ(data.CalcAngularFlux(), 0);
}

// The distribution is relative to the 0-degree value, which a scan from a negative angle reaches
// late. Until then each call returns 0 and stores nothing; the call at angle 0 catches up on all
// the points before it.
TEST_F(Quantities, NegativeAnglesWaitForTheZeroPoint) {
  scan(data, -80, 10, 17, [](double a) { return 100 - std::fabs(a); });
  auto& disp = data.X(kDistLumDisp);
  auto& dist = data.S(c::kSeriesDistribution);
  // The reference value and its done flag live with the caller and must be carried from call to
  // call.
  CDazuData::DistRef ref;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(data.NormalizeDistribution(&ref.value, &ref.done, disp, dist, data.S(c::kSeriesLuminance), i), 0.0);
    EXPECT_TRUE(dist.empty()) << i;
  }
  // Index 8 is the 0-degree point (-80 + 8 x 10), so this one call returns the sum over all nine
  // points.
  const double sum = data.NormalizeDistribution(&ref.value, &ref.done, disp, dist, data.S(c::kSeriesLuminance), 8);
  ASSERT_EQ(dist.size(), 9u);
  EXPECT_EQ(ref.value, 100.0);
  EXPECT_EQ(ref.done, 1);
  double expected = 0;
  for (int k = 0; k <= 8; ++k) {
    const double a = (-80 + 10 * k) * kPi / 180;
    // At k = 2 the angle is -60 degrees: 0.5 x 40 = 20, stored as 20 / 100 = 0.2.
    const double e = std::fabs(std::cos(a)) * (100 - std::fabs(-80 + 10 * k));
    EXPECT_NEAR(dist[static_cast<size_t>(k)], e / 100, kTol);
    // Each point is weighted by the solid angle of its ring, 2 pi x |sin| x the step in radians.
    expected += e * 2 * kPi / 100 * std::fabs(std::sin(a)) * (10 * kPi / 180);
  }
  EXPECT_NEAR(sum, expected, kTol);
}

TEST_F(Quantities, DisplayCurvesPeakAndWidth) {
  // Start 0 with 5 points: 9 displayed, mirrored.
  scan(data, 0, 10, 5, [](double a) { return a; });
  // Set directly, so that the curves are tested apart from the normalisation. Only the 0-degree
  // value appears once after mirroring: 2 x 5 - 1 = 9.
  data.S(c::kSeriesDistribution) = {1, 0.9, 0.7, 0.4, 0.1};
  data.BuildAngleCurves();
  EXPECT_EQ(data.X(kAngleDisp), (std::vector<double>{-40, -30, -20, -10, 0, 10, 20, 30, 40}));
  EXPECT_EQ(data.X(kDistLumDisp), (std::vector<double>{0.1, 0.4, 0.7, 0.9, 1, 0.9, 0.7, 0.4, 0.1}));

  // A cosine distribution from -90 to 90: width 120 about a peak at 0.
  scan(data, -90, 5, 37, [](double a) { return std::cos(a * kPi / 180); });
  // The values are already a cosine; normalising them would multiply by the cosine a second time.
  // They fall to half at -60 and 60 degrees.
  data.S(c::kSeriesDistribution) = data.S(c::kSeriesLuminance);
  data.BuildAngleCurves();
  EXPECT_NEAR(data.m_dPeakAngle, 0.0, kTol);
  EXPECT_NEAR(data.m_dHalfWidth, 120.0, 1e-6);  // pi as 3.141592654

  // A tilted emitter crossing half its maximum at 10 and 80 degrees: 70.
  scan(data, -90, 5, 37, [](double a) { return a < 0 ? 0.0 : 1 - 0.5 * std::fabs(a - 45) / 35; });
  // The peak of 1 at 45 falls to 0.5 at 35 degrees to either side, so the width must be measured
  // between the crossings and not as twice one distance from 0.
  data.S(c::kSeriesDistribution) = data.S(c::kSeriesLuminance);
  data.BuildAngleCurves();
  EXPECT_NEAR(data.m_dPeakAngle, 45.0, kTol);
  EXPECT_NEAR(data.m_dHalfWidth, 70.0, 1e-9);

  // Never below half on one side: the width stays.
  CDazuData fresh;
  fresh.X(kAngleDisp) = {-10, 0, 10};
  double peak = -1, width = -1;
  // The left side crosses half the maximum but the right one ends at 0.9. The peak is still
  // written, while the width keeps the value it was passed in with.
  fresh.FindPeakAndWidth({0.1, 1, 0.9}, &peak, &width);
  EXPECT_EQ(peak, 0);
  EXPECT_EQ(width, -1.0);
}

TEST_F(Quantities, CursorValuesAreThoseOfTheFrameItself) {
  scan(data, 0, 10, 3, [](double) { return 1.0; });
  frames.cursors = {{0, {10, 100}}, {1, {20, 200}}, {2, {30, 300}}};
  for (int i = 0; i < 3; ++i) data.UpdatePointValues(i);
  EXPECT_EQ(data.X(kCurs1Value), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(data.X(kAreaValue), (std::vector<double>{100, 200, 300}));
  // The point at 20 degrees: cos 20 x 30 over the 0-degree value 10, about 2.82.
  EXPECT_NEAR(data.X(kDistCurs1)[2], std::cos(20 * kPi / 180) * 30 / 10, kTol);
  frames.cursors.clear();
  data.UpdatePointValues(3);  // no view: nothing
  EXPECT_EQ(data.X(kCurs1Value).size(), 3u);
}

// The correction is written back into the stored frame, so a repeat would divide again: 8 must
// become 4 on the first read and stay there through all ten.
TEST_F(Quantities, CorrectionDividesEachFrameOnce) {
  frames.x = Axis(350, 850, 1);
  frames.samples = {std::vector<double>(frames.x.size(), 8.0)};
  frames.luminanceY = {1};
  point(0, 1, 1);
  data.m_aCorrection.assign(frames.x.size(), 2.0);
  // A factor of 0 must give a sample of 0, not an infinite one.
  data.m_aCorrection[3] = 0;
  data.m_bUseCorrection = 1;
  for (int k = 0; k < 10; ++k) data.CalcLuminanceAt(0);
  EXPECT_EQ(frames.writes, 1);
  EXPECT_EQ(frames.samples[0][0], 4.0);
  EXPECT_EQ(frames.samples[0][3], 0.0);
  EXPECT_EQ(data.X(kCorrSpectrum)[0], 4.0);
  tagCOLOR_RESULT r{};
  data.PrepareColourRequest(&r);
  ASSERT_TRUE(data.CalcFrameColor(&r, 0));
  double photon = 0, count = 0;
  // The sums are taken over the corrected samples; equality is exact because both sides add the
  // same numbers.
  WindowSums(frames.x, frames.samples[0], 360, 830, &photon, &count);
  EXPECT_EQ(r.photonSum, photon);
  EXPECT_EQ(r.intensitySum, count);
  // Forgets which frames were divided. The fake still holds the corrected 4, so the next read
  // divides it to 2.
  data.ResetCorrections();
  data.CalcLuminanceAt(0);
  EXPECT_EQ(frames.samples[0][0], 2.0);  // a new run corrects its frames again
}

TEST_F(Quantities, UncalibratedValueAndZeroAngle) {
  // -1 stands for no value: there is no luminous series yet.
  EXPECT_EQ(data.GetUncalibratedValue(), -1.0);
  data.S(c::kSeriesLuminous) = {12.0};
  EXPECT_EQ(data.GetUncalibratedValue(), -1.0);  // not monitoring
  data.m_bMonitoring = 1;
  data.m_dStandardCoeff = 2;
  settings.StandardCoeff2 = 3;
  // 12 / (2 x 3) = 2, from m_dStandardCoeff and StandardCoeff2.
  EXPECT_DOUBLE_EQ(data.GetUncalibratedValue(), 2.0);
  settings.CalDialog = 1;
  settings.WattCoeff2 = 0.5;
  // With CalDialog set WattCoeff2 enters too: 12 / (2 x 3 x 0.5) = 4.
  EXPECT_DOUBLE_EQ(data.GetUncalibratedValue(), 4.0);

  frames.x = Axis(300, 900, 1);
  frames.samples.assign(3, Gaussian(frames.x, 555, 20, 10));
  frames.luminanceY = {5, 6, 7};
  scan(data, -10, 10, 3, [](double) { return 1.0; });
  for (int i = 0; i < 3; ++i) point(i, 1 + i, 2);
  data.S(c::kSeriesLuminous) = {1, 2, 3};
  settings.CalcExternalQE = 0;
  settings.WattCoeff = 1;
  data.m_dCoefEnergy = 0.5;
  settings.LtcExtQ = 1;
  data.CalcZeroAngleValues();
  // Angles -10, 0, 10 put the zero angle at index 1, with luminous value 2 and m_dCoefEnergy 0.5.
  // The result goes to index 0 of the series, not to index 1.
  EXPECT_NEAR(rel(data.S(c::kSeriesEqe)[0], data.CalcEQE(2, 1, 0.5)), 0, kTol);
  EXPECT_NEAR(rel(data.S(c::kSeriesCurrentEfficiency)[0], data.CalcCurrentEffAt(1)), 0, kTol);
}

TEST_F(Quantities, CoefficientEditsRecomputeEveryPoint) {
  frames.x = Axis(300, 900, 1);
  frames.samples.assign(4, Gaussian(frames.x, 555, 20, 10));
  frames.luminanceY = {5, 6, 7, 8};
  settings.CalcExternalQE = 0;
  settings.WattCoeff = 1;
  data.m_nMode = 0;
  for (int i = 0; i < 4; ++i) point(i, 1 + i, 2);
  data.S(c::kSeriesLuminous) = {1, 2, 3, 4};
  // The counter tells how many points an edit has to recompute.
  data.m_nPoint = 4;
  data.ApplyEqeCoefficient(0.25);
  ASSERT_EQ(data.S(c::kSeriesEqe).size(), 4u);
  // The luminance argument can be 0 because method 1 doesn't use it.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data.S(c::kSeriesEqe)[static_cast<size_t>(i)], data.CalcEQE(0, i, 0.25));
  data.ApplyPowerEffCoefficient(0.0);
  for (double v : data.S(c::kSeriesCoeffPowerEfficiency)) EXPECT_EQ(v, 0.0);
  data.m_bClosed = 1;
  // Once the data is closed an edit must be ignored: the coefficient stays 0.25.
  data.ApplyEqeCoefficient(9);
  EXPECT_EQ(data.m_dEqeCoef, 0.25);
}


// The combined read must match the separate functions bit for bit, hence EXPECT_EQ without a
// tolerance.
TEST_F(Quantities, OneReadOfAFrameGivesTheSameQuantities) {
  frames.x = Axis(300.3, 899.9, 0.7);
  frames.samples = {Gaussian(frames.x, 600, 25, 100), Gaussian(frames.x, 520, 25, 100)};
  frames.luminanceY = {7, 9};
  settings.WattCoeff = 2e-3;
  point(0, 2, 3);
  point(1, 3, 4);
  for (int method : {0, 1, 2, 3}) {
    // The four passes pair both EQE methods with both ways of handing out a frame: 0 and 1 lend
    // it, 2 and 3 copy it.
    settings.CalcExternalQE = method % 2;
    frames.lend = method < 2;  // borrowed, then copied
    tagCOLOR_RESULT r{};
    data.PrepareColourRequest(&r);
    CDazuData::FrameQuantities q;
    ASSERT_TRUE(data.CalcFrameQuantities(1, 50, 0.7, &r, &q));
    EXPECT_EQ(q.luminance, data.CalcLuminanceAt(1));
    EXPECT_EQ(q.integral, data.IntegrateWattWindow());  // frame 1 is the last
    EXPECT_EQ(q.eqe, data.CalcEQE(50, 1, 0.7));
    // There is no frame 2. q still holds the values of frame 1 and must be cleared, not left
    // stale.
    EXPECT_FALSE(data.CalcFrameQuantities(2, 50, 0.7, &r, &q));
    EXPECT_EQ(q.luminance + q.integral + q.eqe, 0.0);
  }
}

// The monitor's one read of the latest frame gives what the separate reads give: luminance
// of the latest frame, the EQE of point 0's frame, the last frame's integral; corrected
// once when the correction is in use; nothing but 0 without a frame.
TEST_F(Quantities, LatestFrameQuantitiesAreThoseOfTheSeparateReads) {
  const struct {
    int frames, latest;
    bool correction;
  } cases[] = {{1, -1, false}, {1, -1, true}, {2, -1, false}, {2, -1, true}, {2, 0, false}};
  for (const auto& k : cases) {
    // Gives each case its own number in a failure message, for example 20 - 100 + 1 = -79 for two
    // frames, latest -1, corrected.
    SCOPED_TRACE(k.frames * 10 + k.latest * 100 + k.correction);
    frames.x = Axis(300.3, 899.9, 0.7);
    frames.samples = {Gaussian(frames.x, 600, 25, 100), Gaussian(frames.x, 520, 25, 100)};
    frames.samples.resize(static_cast<size_t>(k.frames));
    frames.luminanceY = {7, 9};
    frames.latest = k.latest;
    frames.writes = 0;
    settings.WattCoeff = 2e-3;
    point(0, 2, 3);
    // Every case puts new frames at the same indices; without the reset they would count as
    // already corrected.
    data.ResetCorrections();
    data.m_bUseCorrection = k.correction;
    data.m_aCorrection.assign(k.correction ? frames.x.size() : 0, 2.0);
    tagCOLOR_RESULT r{};
    data.PrepareColourRequest(&r);
    CDazuData::FrameQuantities q;
    ASSERT_EQ(data.CalcLatestFrameQuantities(0, true, &r, &q), 2);
    EXPECT_EQ(frames.writes, k.correction ? 1 : 0);
    // A second request, so that the results of the combined read in r stay available for the
    // comparison.
    tagCOLOR_RESULT separate{};
    data.PrepareColourRequest(&separate);
    double luminance = 0;
    ASSERT_TRUE(data.CalcLuminance(&luminance, &separate));
    EXPECT_EQ(q.luminance, luminance);
    EXPECT_EQ(r.Y, separate.Y);
    EXPECT_EQ(r.photonSum, separate.photonSum);
    EXPECT_EQ(q.eqe, data.CalcEQE(luminance, 0, 1.0));
    EXPECT_EQ(q.integral, data.IntegrateWattWindow());
    // Keeps the equality above from passing on two zeros.
    EXPECT_GT(q.integral, 0.0);
    EXPECT_EQ(frames.writes, k.correction ? 1 : 0);  // divided once
  }
  frames.samples.clear();
  frames.latest = -1;
  tagCOLOR_RESULT r{};
  CDazuData::FrameQuantities q;
  // Without a frame the return value is 0 and all three quantities are cleared.
  EXPECT_EQ(data.CalcLatestFrameQuantities(0, true, &r, &q), 0);
  EXPECT_EQ(q.luminance + q.integral + q.eqe, 0.0);
}

}  // namespace
}  // namespace orvex::test
