// The flash control (units of the four entries, the result of a row, the peak delay), the
// shutter byte, the numeric edit's character rule and the resource-id map.
#include <gtest/gtest.h>

#include "framework/core/sovbaseapp.h"
#include "framework/numeric/spectrum.h"
#include "framework/window/viewdata_link.h"
#include "framework/window/time_view.h"
#include "modules/flash/core/control.h"
#include "modules/flash/core/dialogs.h"
#include "modules/flash/core/flash_strings.h"
#include "modules/flash/core/module.h"
#include "support/data_pool.h"

namespace orvex::flash {
namespace {

TEST(FlashControl, EntriesAndResult) {
  CFlashControl c;
  CFlashProcedure p;
  p.SetDefaults();
  p.steps[1].bMeasFlag = 0;
  p.steps[2].bMeasFlag = 0;
  p.steps[3].nUnit = 2;
  p.steps[4].nUnit = 1;
  ASSERT_EQ(c.CopySteps(&p), 1);
  EXPECT_EQ(c.CopySteps(nullptr), 0);
  EXPECT_EQ(c.GetDataUnit(), -1);
  EXPECT_EQ(c.GetReferenceUnit(), -1);
  EXPECT_EQ(c.GetEmissionUnit(), 2);
  EXPECT_EQ(c.GetFirstMeasuredUnit(), 2);  // Emission when Data and Reference are off
  EXPECT_EQ(c.GetFirstUnit(), -1);
  EXPECT_EQ(c.GetEntry(3)->strName, "Dark");
  EXPECT_EQ(c.GetEntry(4), nullptr);
  // The row's result: the formula, times a factor that is not 0.
  CFlashSettingParam s;
  s.AddProcedure(&p);
  c.SetSettings(&s);
  tagFLASH_ROW_RECORD row{};
  const double values[6] = {10, 2, 1, 8, 1, 1};
  std::copy(values, values + 6, row.dValues);
  EXPECT_EQ(c.CalcResult(&row, 9), 0);
  EXPECT_NEAR(row.dResult, 7.0 / 6.0, 1e-12);
  row.dFactor = 2;
  EXPECT_EQ(c.CalcResult(&row, 9), 0);
  EXPECT_NEAR(row.dResult, 14.0 / 6.0, 1e-12);
  EXPECT_EQ(c.CalcResult(&row, 5), -1);
  // Time codes of the list unit.
  const int codes[6] = {24, 23, 22, 21, 12, 12};
  for (int u = 0; u < 6; ++u) EXPECT_EQ(DelayUnitTimeCode(u), codes[u]);
  c.nListUnit = 1;
  EXPECT_EQ(c.GetTimeUnitCode(), 23);
}

// The units of the flash views: the time axis in the list unit, OD or 1Base by the
// procedure's function, kind 4 starting from the module's procedure without a copy.
TEST(FlashControl, AxisUnits) {
  CFlashSettingParam module;
  CFlashProcedure p;
  p.SetDefaults();
  p.nFunctionType = 1;
  module.AddProcedure(&p);
  struct Case {
    bool copy;
    int copyFunction;
    int listUnit;
    int startY4, y4, timeX, zOf3D;
  };
  const Case cases[] = {
      {false, 0, 1, 8, 8, 23, 23},   // no copy: the module's function 1 → OD; ns → 23
      {true, 0, 0, 11, 11, 24, 24},  // a copy without function: 1Base; ps → 24
      {true, 2, 3, 11, 8, 21, 21},   // a copy with function 2: starts 1Base, reports OD
      {false, 0, 7, 8, 8, 12, 12},   // another list unit: seconds
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.listUnit);
    CFlashControl c;
    c.nNumber = 901;
    c.SetModuleSettings(&module);
    if (t.copy) {
      CFlashSettingParam s;
      CFlashProcedure q;
      q.SetDefaults();
      q.nFunctionType = t.copyFunction;
      s.AddProcedure(&q);
      c.SetSettings(&s);
    }
    c.nListUnit = t.listUnit;
    for (uint16_t kind : {uint16_t(1), uint16_t(4), uint16_t(0x100), uint16_t(0x200)})
      ASSERT_EQ(framework::CreateViewData(&c, kind), kind);
    EXPECT_EQ(framework::FindViewData(&c, 4)->param.nUnitTypeY, t.startY4);
    EXPECT_EQ(framework::FindViewData(&c, 0x100)->param.nUnitTypeX, 12);
    EXPECT_EQ(framework::FindViewData(&c, 0x200)->param.nUnitTypeZ, 12);
    int x = 0, y = 0, z = 0;
    std::string nx, ny, nz;
    ASSERT_EQ(framework::GetAxisInfo(&c, 4, &x, &y, &z, &nx, &ny, &nz), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, t.y4);
    EXPECT_EQ(ny, t.y4 == 8 ? "OD" : "1Base");
    ASSERT_EQ(framework::GetAxisInfo(&c, 0x101, &x, &y, &z, &nx, &ny, &nz), 1);
    EXPECT_EQ(x, t.timeX);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(nx, framework::GetUnitLabel(static_cast<UINT>(t.timeX)));
    ASSERT_EQ(framework::GetAxisInfo(&c, 0x201, &x, &y, &z, &nx, &ny, &nz), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, t.zOf3D);
    ASSERT_EQ(framework::GetAxisInfo(&c, 1, &x, &y, &z, &nx, &ny, &nz), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 6);
    framework::ReleaseViewData(&c);
  }
}

// A time profile's y unit by the quantity it plots: the wavelength quantities (peak and
// trough wavelength, both FWHM, wavelength at [1] and [2]) take the spectrum's x unit (nm),
// the others the intensity; x is the delay list's unit.
TEST(FlashControl, TimeProfileUnitsByQuantity) {
  CFlashControl c;
  c.nNumber = 902;
  c.nListUnit = 1;
  ASSERT_EQ(framework::CreateViewData(&c, 1), 1);
  ASSERT_EQ(framework::CreateViewData(&c, 0x100), 0x100);
  for (int q = 0; q < framework::kAnalysisTypeCount; ++q) {
    framework::FindViewData(&c, 1)->nSelected = q;
    int x = 0, y = 0, z = 0;
    ASSERT_EQ(framework::GetAxisInfo(&c, 0x101, &x, &y, &z, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(x, 23) << framework::AnalysisTypeText(q);
    const bool wavelength = q == 4 || q == 5 || (q >= 8 && q <= 11);
    EXPECT_EQ(y, wavelength ? 3 : 6) << framework::AnalysisTypeText(q);
  }
  framework::ReleaseViewData(&c);
}

TEST(FlashControl, Helpers) {
  const double v[] = {1, 5, 3, 5};
  double max = 0;
  int index = -1;
  EXPECT_EQ(MaxWithIndex(v, 4, &max, &index), 1);
  EXPECT_EQ(max, 5);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(MaxWithIndex(v, 0, &max, &index), 0);
  std::string text = "a\tbb\tc\nrest", out;
  EXPECT_EQ(SplitFirstToken(text, '\t', out), 1);
  EXPECT_EQ(out, "a");
  EXPECT_EQ(SplitFirstToken(text, '\t', out), 1);
  EXPECT_EQ(out, "bb");
  EXPECT_EQ(SplitFirstToken(text, '\t', out), 1);
  EXPECT_EQ(out, "c");
  EXPECT_EQ(text, "rest");
  EXPECT_EQ(SplitFirstToken(text, '\t', out), 1);
  EXPECT_EQ(out, "rest");
  EXPECT_EQ(SplitFirstToken(text, '\t', out), 0);
  // Shutter states 1 and 0 send 0xDF.
  EXPECT_EQ(ShutterByte(1, 0), 0xDF);
  EXPECT_EQ(ShutterByte(0, 1), 0xBF);
  EXPECT_EQ(ShutterByte(1, 1), 0x9F);
  EXPECT_EQ(ShutterByte(0, 0), 0xFF);
}

TEST(FlashControl, PeakDelayTakesTheFirstOfEqualMaxima) {
  auto& pool = test::LoadedDataPool();
  const int group = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = 4;
  info.wSampleCount = 9;
  ASSERT_TRUE(pool.AllocGroup(group, &info));
  double* times = pool.GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES);
  ASSERT_NE(times, nullptr);
  for (int i = 0; i < 9; ++i) {
    times[i] = 10.0 * i;
    double* b = pool.GetBlockDataPtr(group, i, BLOCKKIND_SAMPLE);
    for (int k = 0; k < 4; ++k) b[k] = (i == 3 || i == 7) ? 50.0 : i;
  }
  CFlashControl c;
  c.nListUnit = 1;
  c.SetTimeOffset(1e-6);
  double seconds = 0;
  int frame = -1;
  ASSERT_EQ(c.FindPeakDelay(&pool, group, BLOCKKIND_SAMPLE, &seconds, &frame), 1);
  EXPECT_EQ(frame, 3);
  EXPECT_NEAR(seconds, 30e-9 + 1e-6, 1e-18);
  EXPECT_EQ(c.FindPeakDelay(&pool, group + 1000, BLOCKKIND_SAMPLE, &seconds, &frame), 0);
  pool.DeleteGroupID(group);
}

TEST(FlashNumEdit, CharacterRule) {
  struct Case {
    const char* text;
    int start, end;
    char c;
    bool noMinus, point, accepted;
  };
  const Case cases[] = {
      {"12", 0, 0, '-', false, true, true},   // -12
      {"12", 1, 1, '-', false, true, false},
      {"-1", 0, 2, '-', false, true, true},   // the whole text selected
      {"1.5", 3, 3, '.', false, true, false},
      {"1.5", 1, 2, '.', false, true, true},  // the point is selected
      {"", 0, 0, '-', true, true, false},     // no minus: always refused
      {"", 0, 0, '.', false, false, false},
      {"", 0, 0, '7', false, true, true},
      {"3", 1, 1, 'a', false, true, false},
      {"3", 1, 1, '\b', false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptNumChar(c.text, c.start, c.end, c.c, c.noMinus, c.point), c.accepted) << c.text << " " << c.c;
}

TEST(FlashStrings, ResourceMap) {
  framework::SetJapaneseLanguage(1);
  EXPECT_EQ(SelectFlashResourceID(1313), 1312);
  EXPECT_EQ(SelectFlashResourceID(20114), 20103);
  EXPECT_EQ(SelectFlashResourceID(2102), 2101);  // the framework's pairs
  framework::SetJapaneseLanguage(0);
  EXPECT_EQ(SelectFlashResourceID(1312), 1313);
  EXPECT_EQ(SelectFlashResourceID(2113), 2114);
  EXPECT_EQ(SelectFlashResourceID(4242), 4242);
  EXPECT_EQ(LoadFlashString(2113), "Delay");
  EXPECT_EQ(LoadFlashString(30117), "The delay generator did not accept the delay %s.");
  EXPECT_EQ(LoadFlashString(20102), "Calibration Data ( *.txp )|*.txp||");
}

}  // namespace
}  // namespace orvex::flash
