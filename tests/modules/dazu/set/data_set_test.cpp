// The data set's construction values, the reading units and their scaling, and the file
// members a snapshot gives and a load takes back.
#include <gtest/gtest.h>

#include <cmath>

#include "dazu_frames_fake.h"
#include "modules/dazu/set/source_memory.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
namespace c = orvex::colour;

TEST(DazuDataSet, ConstructionValues) {
  CDazuData d;
  EXPECT_EQ(d.m_nMode, -1);
  EXPECT_EQ(d.m_dAreaCm2, 1.0);
  EXPECT_EQ(d.m_dCoefLuminance, 1.0);
  EXPECT_EQ(d.m_dCoefEnergy, 1.0);
  EXPECT_EQ(d.m_dCoefPhoton, 1.0);
  // The angle results start at -1 rather than 0, because 0 is a possible angle.
  for (double v : {d.m_dPeakAngle, d.m_dHalfWidth, d.m_dPeakAngleCurs1, d.m_dHalfWidthCurs1, d.m_dPeakAngleArea,
                   d.m_dHalfWidthArea})
    EXPECT_EQ(v, -1.0);
  EXPECT_EQ(d.m_dMeasureScale, 1.0);
  EXPECT_EQ(d.m_nObserver, 2);
  EXPECT_EQ(d.m_dStandardCoeff, 1.0);
  EXPECT_EQ(d.m_bInitPending, 1);
  for (int v : {d.m_nSourceMode, d.m_nStepUnit, d.m_nStepMethod, d.m_nMonitorUnit, d.m_nStartUnit, d.m_nEndUnit,
                d.m_nRotationUnit, d.m_nManualVoltageUnit, d.m_nManualCurrentUnit})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(d.m_nCondition, 0);
  // The readings start as eighteen texts "0", not as empty strings.
  EXPECT_EQ(d.m_aReading, std::vector<std::string>(18, "0"));
  for (const auto& s : d.set.series) EXPECT_TRUE(s.empty());
  for (const auto& s : d.extra) EXPECT_TRUE(s.empty());
  // The flags are summed, so a failure here tells that one of them is set but not which.
  EXPECT_EQ(d.m_bOutputOn + d.m_bSourceOpen + d.m_bMonitoring + d.m_bMeasuring + d.m_bStop + d.m_bClosed, 0);
}

TEST(DazuDataSet, UnitLabels) {
  // The condition changes the label of two codes here: 3 turns from W to W/sr under condition 1,
  // and 4 from lm to cd under condition 2. Code 20 is known but has an empty label, which is
  // different from 21 and -1, where there is no value at all.
  const struct {
    int code, condition;
    const char* text;
  } cases[] = {{0, 0, "V"},    {17, 0, "V"},    {1, 0, "A"},    {18, 0, "A"},   {2, 0, "W"},    {3, 0, "W"},
               {3, 1, "W/sr"}, {4, 0, "lm"},    {4, 2, "cd"},   {5, 0, "VA"},   {6, 0, "var"},  {7, 0, "PF"},
               {8, 0, "deg"},  {9, 0, "VHz"},   {10, 0, "AHz"}, {11, 0, "Wh"},  {12, 0, "Wh+"}, {13, 0, "Wh-"},
               {14, 0, "Ah"},  {15, 0, "Ah+"},  {16, 0, "Ah-"}, {19, 0, "TIME"}, {20, 0, ""}};
  for (const auto& k : cases) {
    auto t = UnitLabelText(k.code, k.condition);
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(t.has_value()) << k.code;
    EXPECT_EQ(*t, k.text) << k.code;
  }
  EXPECT_FALSE(UnitLabelText(21, 0).has_value());
  EXPECT_FALSE(UnitLabelText(-1, 0).has_value());
}

TEST(DazuDataSet, FormatWithUnitAndPrefixes) {
  // Kind 0 is volts, 1 amperes, 2 watts. The smallest prefix depends on the kind: 3e-13 becomes
  // 0.3 pW, but as a current it stops at uA and shows 3e-7. The largest is M, so 1e9 W reads 1000
  // MW. Negative values are scaled down to mV, while -2000 stays in V.
  const struct {
    double in;
    int kind;
    double out;
    const char* unit;
  } cases[] = {{0, 0, 0, "V"},          {999.9, 0, 999.9, "V"},   {1000, 0, 1, "kV"},     {-0.5, 0, -500, "mV"},
               {3e-13, 2, 0.3, "pW"},   {3e-13, 1, 3e-7, "uA"},   {2e6, 1, 2, "MA"},      {5e-4, 1, 500, "uA"},
               {0.002, 2, 2, "mW"},     {1e9, 2, 1000, "MW"},     {-2000, 0, -2000, "V"}, {1.5, 1, 1.5, "A"}};
  for (const auto& k : cases) {
    // FormatWithUnit rewrites its argument with the scaled number and returns only the unit, so it
    // needs a copy that can be changed.
    double v = k.in;
    EXPECT_EQ(FormatWithUnit(v, k.kind), k.unit) << k.in;
    // The tolerance is relative to the expected value; for 0 it is 0 and the match must be exact.
    EXPECT_NEAR(v, k.out, std::fabs(k.out) * 1e-12) << k.in;
  }
  double v = 1.5;
  // The codes follow the order of the unit lists below: 0 is micro, 1 is milli and 2 leaves the
  // value as it is.
  ScaleByUnitPrefix(v, 2);
  EXPECT_EQ(v, 1.5);
  ScaleByUnitPrefix(v, 0);
  EXPECT_DOUBLE_EQ(v, 1.5e-6);
  v = 3;
  ScaleByUnitPrefix(v, 1);
  EXPECT_DOUBLE_EQ(v, 3e-3);
  EXPECT_EQ(UnitComboEntries(0), (std::vector<std::string>{"uA", "mA", "A"}));
  EXPECT_EQ(UnitComboEntries(1), (std::vector<std::string>{"uV", "mV", "V"}));
}

TEST(DazuDataSet, SeriesIndexOutsideReadsZeroWritesNothing) {
  std::vector<double> s{1, 2};
  EXPECT_EQ(CDazuData::At(s, 5), 0.0);
  EXPECT_EQ(CDazuData::At(s, -1), 0.0);
  // Index 5 would leave a gap after two values, so nothing is written and the series does not
  // grow.
  CDazuData::Put(s, 5, 9);
  CDazuData::Put(s, -1, 9);
  EXPECT_EQ(s, (std::vector<double>{1, 2}));
  // An index equal to the size appends, which is how a series grows point by point: {1, 2} becomes
  // {1, 2, 3}. The next call overwrites an existing entry.
  CDazuData::Put(s, 2, 3);
  CDazuData::Put(s, 0, 0);
  EXPECT_EQ(s, (std::vector<double>{0, 2, 3}));
}

TEST(DazuDataSet, SnapshotAndLoadKeepTheMembers) {
  CDazuData d;
  d.m_nSourceMode = 1;
  d.m_nStepMethod = 2;
  d.m_nChromaSystem = 1;
  d.m_nCondition = 3;
  d.m_bUseCorrection = 1;
  d.m_nPoint = 2;
  d.m_nMode = 2;
  d.m_dAreaCm2 = 0.25;
  d.m_dHalfWidth = 70;
  d.m_dPeakAngle = 45;
  d.m_sTemperature = "25C";
  d.m_bMeasuring = 1;
  d.S(c::kSeriesLuminance) = {1, 2};
  d.X(kDistCurs1) = {0.5};
  const CDazuDataSet s = d.Snapshot();
  EXPECT_EQ(s.voltageSource, 1);
  EXPECT_EQ(s.logSpacing, 2);
  EXPECT_EQ(s.reducedItems, 1);
  // The condition 3 set above reaches the file only as a flag of 1, so the number itself cannot be
  // read from this member.
  EXPECT_EQ(s.luminousIntensity, 1);
  EXPECT_EQ(s.alternativeSeries, 1);
  EXPECT_EQ(s.measuredPoints, 2);
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.deviceArea, 0.25);
  // The half width goes into slot 0 and the peak angle into slot 1; different numbers are used so
  // that a swap would show.
  EXPECT_EQ(s.viewAngleTilt[0], 70);
  EXPECT_EQ(s.viewAngleTilt[1], 45);
  EXPECT_EQ(s.temperature, "25C");
  EXPECT_EQ(s.measuring, 1);
  EXPECT_EQ(s.series[c::kSeriesLuminance], (std::vector<double>{1, 2}));
  EXPECT_EQ(s.distributionCursor1, (std::vector<double>{0.5}));

  CDazuData back;
  // The target is newly constructed, so the matches below come from the load and not from values
  // it already had.
  back.Load(s);
  // A measurement that was running when the snapshot was taken does not count as running after a
  // load, though the snapshot records it as 1.
  EXPECT_EQ(back.m_bMeasuring, 0);
  CDazuDataSet again = back.Snapshot();
  again.measuring = 1;
  EXPECT_EQ(again.series, s.series);
  EXPECT_EQ(again.viewAngleTilt, s.viewAngleTilt);
  EXPECT_EQ(again.voltageSource, s.voltageSource);
  EXPECT_EQ(again.logSpacing, s.logSpacing);
  EXPECT_EQ(again.reducedItems, s.reducedItems);
  EXPECT_EQ(again.luminousIntensity, s.luminousIntensity);
  EXPECT_EQ(again.deviceArea, s.deviceArea);
  EXPECT_EQ(again.temperature, s.temperature);
}


// The settings memory per mode: rules of selecting a kind, leaving a control and storing all.
TEST(DazuSourceMemory, SelectLeaveAndStore) {
  // The arrays are indexed by mode, and DAZUSource holds the kind stored for each. Mode 0 gets a
  // different value in nearly every member, so a mix-up between controls shows.
  colour::CChromixSettingParam s;
  s.DAZUSource = {0, 1, 0, 0};
  s.StartIv[0] = 1.5;
  s.EndIv[0] = 9;
  s.StartUnit[0] = 1;
  s.EndUnit[0] = 2;
  s.StepInterval[0] = 0.5;
  s.StepUnit[0] = 1;
  s.StepMethod[0] = 1;
  s.LogNum0 = 12;
  s.IvMonitor[0] = 3;
  s.MonitorUnit[0] = 2;
  s.LogNum2 = 7.25;
  s.RotationIvUnit = 2;
  s.StartIv[2] = -80;
  CDazuData d;
  d.m_nMode = 0;
  // During start-up nothing is loaded.
  SelectSourceKind(d, s, 0);
  // The kind is taken over even while start-up is pending; only the stored values are held back.
  EXPECT_EQ(d.m_nSourceMode, 0);
  EXPECT_EQ(d.m_dStartInput, 0);
  // With the flag cleared, the same call now loads, because kind 0 is the one stored for mode 0.
  d.m_bInitPending = 0;
  SelectSourceKind(d, s, 0);
  EXPECT_EQ(d.m_dStartInput, 1.5);
  EXPECT_EQ(d.m_dEndInput, 9);
  EXPECT_EQ(d.m_nStartUnit, 1);
  EXPECT_EQ(d.m_nEndUnit, 2);
  EXPECT_EQ(d.m_dStepInput, 0.5);
  EXPECT_EQ(d.m_nStepUnit, 1);
  EXPECT_EQ(d.m_nStepMethod, 1);
  EXPECT_EQ(d.m_sLogStep, "12");
  EXPECT_EQ(d.m_dMonitorInput, 3);
  EXPECT_EQ(d.m_nMonitorUnit, 2);
  // The other kind clears every value and unit.
  SelectSourceKind(d, s, 1);
  EXPECT_EQ(d.m_nSourceMode, 1);
  for (double v : {d.m_dStartInput, d.m_dEndInput, d.m_dStepInput, d.m_dMonitorInput}) EXPECT_EQ(v, 0);
  for (int v : {d.m_nStartUnit, d.m_nEndUnit, d.m_nStepUnit, d.m_nMonitorUnit, d.m_nStepMethod}) EXPECT_EQ(v, 0);
  EXPECT_EQ(d.m_sLogStep, "0");
  // Leaving the start level with the other kind stores nothing ...
  d.m_dStartInput = 4;
  // The control holds 4, but the selected kind is 1 while mode 0 still has kind 0 stored, so 1.5
  // must survive.
  StoreSweepControl(d, s, kCtlStartLevel);
  EXPECT_EQ(s.StartIv[0], 1.5);
  // ... until all is stored: the new kind becomes the mode's and takes the controls.
  d.m_dEndInput = 8;
  d.m_nEndUnit = 1;
  d.m_dStepCount = 20;
  // Besides the values this writes kind 1 into DAZUSource[0]. From then on the selected and the
  // stored kind agree, and the single store of 5 below goes through.
  StoreSweepToSettings(d, s);
  EXPECT_EQ(s.DAZUSource[0], 1);
  EXPECT_EQ(s.StartIv[0], 4);
  EXPECT_EQ(s.EndIv[0], 8);
  EXPECT_EQ(s.EndUnit[0], 1);
  // The number of points is taken from m_dStepCount; the text m_sLogStep still holds "0" from the
  // change of kind.
  EXPECT_EQ(s.LogNum0, 20);
  EXPECT_EQ(s.MeasureMenu, 0);
  d.m_dStartInput = 5;
  StoreSweepControl(d, s, kCtlStartLevel);
  EXPECT_EQ(s.StartIv[0], 5);
  // Angular mode: points as a double, start/end/step units and the method 0; the end unit
  // of mode 2 and the end level of mode 3 are never stored.
  d.m_nMode = 2;
  // Kind 0 is what DAZUSource holds for mode 2, so the stored values load instead of being
  // cleared.
  SelectSourceKind(d, s, 0);
  EXPECT_EQ(d.m_sLogStep, "7.25");
  EXPECT_EQ(d.m_dStepCount, 7.25);
  EXPECT_EQ(d.m_nRotationUnit, 2);
  EXPECT_EQ(d.m_dStartInput, -80);
  d.m_nEndUnit = 2;
  StoreSweepControl(d, s, kCtlEndUnit);
  d.m_dStepCount = 3.5;
  StoreSweepControl(d, s, kCtlPoints);
  // The fraction must survive, so the angular count may not pass through an int on its way to the
  // settings.
  EXPECT_EQ(s.LogNum2, 3.5);
  d.m_nMode = 3;
  d.m_dEndInput = 77;
  StoreSweepControl(d, s, kCtlEndLevel);
  // The array has three entries, so mode 3 has no slot of its own and a store by mode would run
  // past the end. The 8 is the one stored for mode 0 earlier.
  EXPECT_EQ(s.EndIv, (std::array<double, 3>{5 == 5 ? 8.0 : 0.0, 0, 0}));
}

}  // namespace
}  // namespace orvex::test
