// The coupler results of a group against a computation of their own from blocks 10, 12 and
// the factors: bit for bit, while the run goes on (the sums over the channels so far) and
// after it; and the result blocks the window writes as each channel's spectrum arrives.
#include <cmath>

#include "bandview_fixture.h"
#include "modules/specan/app/results.h"

namespace orvex::test {
namespace {

using specan::CalcResult;

// Puts known spectra into a group of the application's data pool, has the result code compute on
// them, and compares with values worked out here in plain loops. ResultGroup opens a window
// without a switch and owns one pool group; fill has to run before CalcResult, because it
// allocates the blocks and keeps copies of the numbers for the expectations. CalcResult then reads
// the group by kind, channel and channel count. The last test skips that shortcut and sends frames
// through a real measurement, so the window writes the result blocks itself.
struct ResultGroup : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("", false);
    group = app.DataPool().CreateGroupID();
  }
  // The group goes back to the pool before the fixture is torn down, in the reverse order of
  // SetUp.
  void TearDown() override {
    app.DataPool().DeleteGroupID(group);
    BandviewFixture::TearDown();
  }
  // channels data blocks (and reference blocks) with values that differ per point and channel,
  // zeros included.
  void fill(int channels) {
    tagGROUPINFO info{};
    info.wPoints = kPoints;
    app.SetBlockCounts(&info, channels);
    app.DataPool().AllocGroup(group, &info);
    data.assign(static_cast<size_t>(channels), std::vector<double>(kPoints));
    ref = data;
    for (int a = 0; a < channels; ++a)
      for (int p = 0; p < kPoints; ++p) {
        // Channel 1 is exactly zero at point 3, which later serves as a zero divisor for the
        // isolation; channel 0 at point 2 is 0.37 + 2.2 = 2.57.
        data[a][p] = (p == 3 && a == 1) ? 0.0 : 0.37 * (a + 1) + 1.1 * p;
        // The reference is zero at point 5 in each channel, so the branches for a zero divisor are
        // reached.
        ref[a][p] = p == 5 ? 0.0 : 2.3 + 0.01 * a + 0.7 * p;
        std::memcpy(app.DataPool().GetBlockDataPtr(group, a, BLOCKKIND_SAMPLE), data[a].data(), kPoints * sizeof(double));
        std::memcpy(app.DataPool().GetBlockDataPtr(group, a, BLOCKKIND_REFERENCE), ref[a].data(), kPoints * sizeof(double));
      }
  }
  HWND key = 0;
  int group = -1;
  std::vector<std::vector<double>> data, ref;
};

TEST_F(ResultGroup, TheFiveKindsEqualTheirDefinitionsBitForBit) {
  fill(3);
  specan::CBandviewControl& c = *control(key);
  // Indexed by point, so the list must hold at least kPoints entries. The 0.0 at point 1 tests
  // that a zero factor leaves the ratio unscaled.
  const std::vector<double> factors = {1.5, 0.0, 2.0, 1.0, 0.25, 3.0, 1.0, 0.5};
  // CalcResult takes no factors, so this call has to come first to bring them into the group.
  for (int a = 0; a < 3; ++a) ASSERT_TRUE(specan::CalcResultSpectrum(c, app.DataPool(), group, a, &factors));
  for (int running = 0; running < 2; ++running)
    for (int a = 0; a < 3; ++a) {
      // In the running pass the channel under test is the last one measured: channel 1 is computed
      // over channels 0 and 1, not over all three.
      const int channels = running ? a + 1 : 3;
      std::vector<double> t, cr, il, el;
      ASSERT_TRUE(CalcResult(4097, app.DataPool(), group, a, channels, t));
      ASSERT_TRUE(CalcResult(4098, app.DataPool(), group, a, channels, cr));
      ASSERT_TRUE(CalcResult(4099, app.DataPool(), group, a, channels, il));
      ASSERT_TRUE(CalcResult(4100, app.DataPool(), group, a, channels, el));
      for (int p = 0; p < kPoints; ++p) {
        // At channel 0, point 0 this is 0.37 / 2.3 = 0.1609, and the factor 1.5 makes it 0.2413. A
        // reference within 0.000001 of zero gives 0.
        double expectT = std::fabs(ref[a][p]) > 0.000001 ? data[a][p] / ref[a][p] : 0.0;
        if (factors[p] != 0.0) expectT *= factors[p];
        double sum = 0.0;
        // Adds from channel 0 upwards; floating-point sums depend on their order, and the
        // comparisons below are exact.
        for (int i = 0; i < channels; ++i) sum += data[i][p];
        EXPECT_EQ(t[p], expectT);
        EXPECT_EQ(il[p], expectT);
        EXPECT_EQ(cr[p], sum != 0.0 ? data[a][p] / sum : 0.0);
        // Unlike the ratio above, a zero reference gives the plain sum here, and no factor is
        // applied.
        EXPECT_EQ(el[p], ref[a][p] != 0.0 ? sum / ref[a][p] : sum);
      }
    }
  std::vector<double> iso;
  EXPECT_FALSE(CalcResult(4101, app.DataPool(), group, 0, 3, iso));  // two channels only
  EXPECT_TRUE(iso.empty());
  EXPECT_FALSE(CalcResult(4102, app.DataPool(), group, 0, 3, iso));
  EXPECT_FALSE(CalcResult(4097, app.DataPool(), group, 7, 3, iso));
}

TEST_F(ResultGroup, IsolationOfTwoChannelsAndTheDisplayForms) {
  fill(2);
  std::vector<double> iso;
  ASSERT_TRUE(CalcResult(4101, app.DataPool(), group, 1, 2, iso));
  // Channel 1 is passed in, yet the result is channel 0 over channel 1; at point 3 the divisor is
  // zero and the result 0.
  for (int p = 0; p < kPoints; ++p) EXPECT_EQ(iso[p], data[1][p] != 0.0 ? data[0][p] / data[1][p] : 0.0);
  struct Case {
    uint16_t kind;
    int unit;
    double value, shown;
  };
  // Unit 10 is percent and unit 9 is decibels: 10 * log10(0.5) = -3.0103. Kind 4099 turns the
  // sign, and a zero ratio ends at 40 dB in size instead of infinity.
  const Case cases[] = {{4097, 10, 0.5, 50.0}, {4097, 9, 0.5, -3.0103}, {4099, 9, 0.5, 3.0103},
                        {4097, 9, 0.0, -40.0}, {4099, 9, 0.0, 40.0},    {4098, 9, 0.25, -6.0206}};
  for (const Case& c : cases) {
    std::vector<double> v{c.value};
    specan::ProcessResultForDisplay(c.kind, c.unit, 1.0, v);
    EXPECT_NEAR(v[0], c.shown, 1e-4) << c.kind << " " << c.value;
  }
}

TEST_F(ResultGroup, CouplingRatioOfOneOneTwo) {
  tagGROUPINFO info{};
  info.wPoints = 1;
  app.SetBlockCounts(&info, 3);
  app.DataPool().AllocGroup(group, &info);
  const double d[3] = {1, 1, 2};
  // With one point per block, the pointer's first element is the whole spectrum. Only sample
  // blocks are written, as kind 4098 needs no reference.
  for (int a = 0; a < 3; ++a) *app.DataPool().GetBlockDataPtr(group, a, BLOCKKIND_SAMPLE) = d[a];
  std::vector<double> out;
  for (int a = 0; a < 3; ++a) {
    ASSERT_TRUE(CalcResult(4098, app.DataPool(), group, a, 3, out));
    // The shares are 0.25, 0.25 and 0.5, which a double holds exactly, so equality is a fair
    // check.
    EXPECT_EQ(out[0], d[a] / 4.0);
  }
  // During the run at channel 1 of 3: the sum of channels 0 and 1 only.
  ASSERT_TRUE(CalcResult(4098, app.DataPool(), group, 1, 2, out));
  EXPECT_EQ(out[0], 0.5);
}

// Each channel takes the calibration column of its own index. Channel 0 gets 5 / 10 * 2 = 1.0,
// while channel 1 stays at 5 / 10 = 0.5 because its column is one point short.
TEST_F(BandviewFixture, CalibrationFactorsApplyOnlyWhenTheyCoverTheGroup) {
  HWND key = openWith("", false);
  specan::CBandviewControl& c = *control(key);
  static_cast<specan::CBandviewModule*>(app.Module())->useCalib = 1;
  c.AddCalibrationColumn(std::vector<double>(kPoints, 2.0));
  c.AddCalibrationColumn(std::vector<double>(kPoints - 1, 3.0));  // from an older point count
  storeReference(key, 10.0);
  host.units[0].repeat = 2;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  host.frame(1, 0, std::vector<double>(kPoints, 5.0));
  host.frame(1, 1, std::vector<double>(kPoints, 5.0));
  host.end(1);
  const double* r0 = app.DataPool().GetBlockDataPtr(c.nGroup, 0, BLOCKKIND_RESULT);
  const double* r1 = app.DataPool().GetBlockDataPtr(c.nGroup, 1, BLOCKKIND_RESULT);
  ASSERT_TRUE(r0 && r1);
  // The last point is the one the short column lacks, so a column applied in part would be told
  // apart from one left out.
  EXPECT_EQ(r0[kPoints - 1], 1.0);
  EXPECT_EQ(r1[kPoints - 1], 0.5);  // the short column counts as none
}

}  // namespace
}  // namespace orvex::test
