// The measurement run over the test host: what the host is asked, the statuses, the
// refusals, the photon counting and the spectra and ratios taken from files and units.
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Runs measurements on windows and controls against a test host that records what it is asked to
// start and stop. Each test starts, stops or refuses a run, or calls a calculation directly, then
// checks the recorded items, the module's statuses, the control's state fields and the blocks in
// the data pool. Statuses held by one run block the next start, so a test that starts again after
// a successful run clears them first. The later tests need no run: they fill pool groups or
// acquisition arrays by hand and check the exact numbers that come out.
class FrameworkRun : public CoreFixture {};

TEST_F(FrameworkRun, SingleMeasurementAsksTheHostWithStatusesInPlace) {
  std::vector<HWND> keys = openWithWindows(2);
  CSovMesControl* c = control(keys[1]);
  c->SetSecondUnit(1);  // data on unit 2, reference on unit 1
  // The event answers 0 for a started run and -1 for a refusal, while StartMeasurement answers 1
  // and 0 for the same outcomes.
  ASSERT_EQ(app.DoEventAction(100, APLEV_MEASURE, nullptr, static_cast<int>(keys[1]), 0), 0);
  EXPECT_EQ(host.startCode, OPMCMD_TYPE_SNAP);
  // One status per unit is already held when the host is asked, so a notice that the device sends
  // at once finds its unit; ProcessMeasureFrame ignores a unit without a status.
  EXPECT_EQ(statusesAtStart, 2);
  ASSERT_EQ(host.startItems.size(), 2u);
  EXPECT_EQ(host.startItems[0].hWnd, keys[1]);
  EXPECT_EQ(host.startItems[0].unit, 2);
  EXPECT_EQ(host.startItems[0].role, kRoleData);
  EXPECT_EQ(host.startItems[1].unit, 1);
  EXPECT_EQ(host.startItems[1].role, kRoleReference);
  EXPECT_EQ(host.startItems[1].group, c->nGroup);
  tagSOVMES_DEVICE_STATUS s{};
  ASSERT_TRUE(app.Module()->GetStatus(1, &s));
  EXPECT_EQ(s.nPartner, 2);
  // No frame has arrived: -1 is below every frame number, so frame 0 passes the repeat check in
  // ProcessMeasureFrame, which then stores 1.
  EXPECT_EQ(s.nFrame, -1);
  EXPECT_EQ(s.nFrameCount, 3);
  EXPECT_EQ(s.wState, kStateStarted);
  EXPECT_EQ(c->wMeasureState, kTypeSingle);
  EXPECT_EQ(c->nCurrentFrame, -1);
  EXPECT_EQ(app.DoEventAction(100, APLEV_LOAD_STATE, nullptr, static_cast<int>(keys[1]), 0), -1);
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(c->nGroup, &info);
  EXPECT_EQ(info.wPoints, 8);
  // PrepareGroupInfo writes the count it is given into the group, so the sample blocks match the
  // status's frame count of 3.
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_NE(app.Window(keys[1])->Log().find("autoname;"), std::string::npos);
  // A second start while statuses are held touches nothing.
  host.startItems.clear();
  // This start is for the other window, keys[0], so a run held by keys[1] blocks it too.
  EXPECT_EQ(app.StartMeasurement(0, keys[0], kKindsAll, kTypeSingle), 0);
  EXPECT_TRUE(host.startItems.empty());
  // A window that measures is not destroyed.
  EXPECT_EQ(app.DestroyUI(100, keys[1], nullptr), 0);
  EXPECT_NE(app.Window(keys[1]), nullptr);
}

TEST_F(FrameworkRun, RefusalsStartNothing) {
  struct Case {
    const char* what;
    uint16_t kinds, type;
    int second;
    bool deviceRefuses;
  } cases[] = {{"reference without a reference unit", kKindsReference, kTypeSingle, 0, false},
               {"type 3", kKindsAll, 3, 0, false},
               {"the device starts nothing", kKindsAll, kTypeSingle, 0, true},
               {"the device starts nothing, live", kKindsAll, kTypeLive, 0, true}};
  app.canReference = 0;  // the windows keep their reference unit 0
  std::vector<HWND> keys = openWithWindows(1);
  // All cases share one window, so each refusal has to leave its state and kinds at 0 for the next
  // case to begin clean.
  for (const Case& c : cases) {
    host.refuseStarts = c.deviceRefuses;
    control(keys[0])->SetSecondUnit(c.second);
    EXPECT_EQ(app.StartMeasurement(0, keys[0], c.kinds, c.type), 0) << c.what;
    EXPECT_EQ(app.Module()->GetStatusCount(), 0) << c.what;
    EXPECT_EQ(control(keys[0])->wMeasureState, 0) << c.what;
    EXPECT_EQ(control(keys[0])->wMeasureKinds, 0) << c.what;
    // OnMeasureStart sets idle to 0, so 1 means that the window was either never told of a start
    // or was also told of the end.
    EXPECT_EQ(app.Window(keys[0])->idle, 1) << c.what;
  }
  // The command events say "not started" for a refusal.
  host.refuseStarts = true;
  EXPECT_EQ(app.DoEventAction(100, APLEV_MEASURE, nullptr, static_cast<int>(keys[0]), 0), -1);
  EXPECT_EQ(app.DoEventAction(100, APLEV_MONITOR, nullptr, static_cast<int>(keys[0]), 0), -1);
  EXPECT_EQ(app.DoEventAction(100, APLEV_REFERENCE, nullptr, static_cast<int>(keys[0]), 0), -1);
}

TEST_F(FrameworkRun, SameUnitForDataAndReferenceRunsOnce) {
  std::vector<HWND> keys = openWithWindows(2);
  ASSERT_EQ(control(keys[0])->GetSecondUnit(), 1);  // the module takes the reference on the data unit
  ASSERT_EQ(app.StartMeasurement(0, keys[0], kKindsAll, kTypeSingle), 1);
  // Data and reference would both name unit 1; the unit is asked for once, in the data role, and
  // the stop below names it once as well.
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].role, kRoleData);
  ASSERT_EQ(app.StopMeasurement(0, keys[0]), 1);
  ASSERT_EQ(host.stopItems.size(), 1u);
  EXPECT_EQ(host.stopItems[0].unit, 1);
}

TEST_F(FrameworkRun, StopNamesOnlyRunningUnits) {
  std::vector<HWND> keys = openWithWindows(2);
  EXPECT_EQ(app.StopMeasurement(0, 0), 0);  // nothing runs
  ASSERT_EQ(app.StartMeasurement(0, keys[1], kKindsAll, kTypeLive), 1);
  EXPECT_EQ(host.startCode, OPMCMD_TYPE_LIVE);
  // A stop for all windows (the host's key 0) reaches the one running window only.
  ASSERT_EQ(app.DoEventAction(100, APLEV_STOP, nullptr, 0, 0), 0);
  ASSERT_EQ(host.stopItems.size(), 1u);
  EXPECT_EQ(host.stopItems[0].unit, 2);
  EXPECT_EQ(host.stopItems[0].hWnd, keys[1]);
}

TEST_F(FrameworkRun, AllControlsStopAtTheFirstWithoutUnits) {
  std::vector<HWND> keys = openWithWindows(2);
  HWND empty = app.CreateUI(100, 0, 0);
  (void)empty;
  // Key 0 starts all windows in turn. The two with units give one item each, and reaching the
  // third, which has none, ends the walk without undoing them.
  ASSERT_EQ(app.StartMeasurement(0, 0, kKindsAll, kTypeSingle), 1);
  EXPECT_EQ(host.startItems.size(), 2u);
  // Without this the held statuses alone would refuse the second start, and the 0 below would say
  // nothing about the window without units.
  app.Module()->ClearStatus();
  // With the unit-less window first, nothing starts.
  app.FindControl(0, keys[0])->SetFirstUnit(0);
  app.FindControl(0, keys[0])->SetSecondUnit(0);
  host.startItems.clear();
  EXPECT_EQ(app.StartMeasurement(0, 0, kKindsAll, kTypeSingle), 0);
  EXPECT_TRUE(host.startItems.empty());
}

TEST_F(FrameworkRun, BothUnitsFromFilesEndAtOnce) {
  host.addTable("/d/data.txp", {500, 501, 502, 503, 504}, {{10, 20, 30, 40, 50}});
  host.addTable("/d/ref.txp", {500, 501, 502, 503, 504}, {{1, 2, 3, 4, 5}});
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesControl* c = control(keys[0]);
  // Unit -1 takes the spectrum from the file named in MeasUnit instead of from a device.
  c->SetFirstUnit(-1);
  c->SetSecondUnit(-1);
  c->MeasUnit()->strFirstFile = "/d/data.txp";
  c->MeasUnit()->strSecondFile = "/d/ref.txp";
  // Calls recorded while the windows were opened are dropped, so the search below covers the start
  // alone.
  host.clearCalls();
  // The answer is 0 as for a refusal, because no unit is left running; the filled group below is
  // what tells the two apart.
  EXPECT_EQ(app.StartMeasurement(0, keys[0], kKindsAll, kTypeSingle), 0);
  EXPECT_EQ(host.calls().find("401"), std::string::npos);
  EXPECT_EQ(c->wMeasureState, 0);
  EXPECT_EQ(app.Window(keys[0])->idle, 1);
  tagGROUPINFO info{};
  app.DataPool().GetGroupInformation(c->nGroup, &info);
  ASSERT_EQ(info.wPoints, 5);
  const double* x = app.DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x[4], 504.0);
  EXPECT_EQ(info.wSampleCount, 1);
  const double* y = app.DataPool().GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_SAMPLE);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y[1], 20.0);
  const double* r = app.DataPool().GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_REFERENCE);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[4], 5.0);
}

TEST_F(FrameworkRun, CountPhotonsAddsFrameByFrame) {
  std::vector<HWND> keys = openWithWindows(1);
  int group = control(keys[0])->nGroup;
  tagGROUPINFO info{};
  // The reference count stays 0, which is why counting on the reference side fails further down.
  info.wPoints = 4;
  info.wSampleCount = 3;
  auto& pool = app.DataPool();
  ASSERT_TRUE(pool.AllocGroup(group, &info));
  // With the threshold 1000, a value counts as 1 from exactly 1000.0 upwards; 999.9 and NAN count
  // as 0.
  double frames[3][4] = {{999.9, 1000.0, 5000.0, 0.0}, {1000.0, 0.0, 2000.0, NAN}, {0, 0, 0, 0}};
  for (auto& f : frames) pool.SetBlockData(group, -1, f, sizeof f, BLOCKKIND_SAMPLE);
  ASSERT_TRUE(app.CountPhotons(group, 0, FALSE, 1000.0));
  // Frame 1 alone gives {1, 0, 1, 0}; added to the counts already in block 0, {0, 1, 1, 0}, it
  // becomes {1, 1, 2, 0}. The frames therefore have to be counted in ascending order.
  ASSERT_TRUE(app.CountPhotons(group, 1, FALSE, 1000.0));
  const double* b0 = pool.GetBlockDataPtr(group, 0, BLOCKKIND_SAMPLE);
  const double* b1 = pool.GetBlockDataPtr(group, 1, BLOCKKIND_SAMPLE);
  EXPECT_EQ(std::vector<double>(b0, b0 + 4), (std::vector<double>{0, 1, 1, 0}));
  EXPECT_EQ(std::vector<double>(b1, b1 + 4), (std::vector<double>{1, 1, 2, 0}));
  EXPECT_FALSE(app.CountPhotons(group, 3, FALSE, 1000.0));  // no such block
  EXPECT_FALSE(app.CountPhotons(group, 0, TRUE, 1000.0));   // no reference blocks
  EXPECT_FALSE(app.CountPhotons(99999, 0, FALSE, 1000.0));
}

TEST_F(FrameworkRun, UnitRatioNormalisesOrLeavesTheOutput) {
  std::vector<HWND> keys = openWithWindows(2);
  CSovMesControl* c = control(keys[0]);
  // The 7 is a marker: a refused calculation must leave the vector as it was, both in size and
  // value.
  std::vector<double> out{7};
  for (ModuleHost::Unit& u : host.units) u.points = 3;
  // Unit 2 over unit 1 gives 1/2 = 0.5 and 4/4 = 1; the middle point has a zero divisor and yields
  // 0 instead of infinity.
  host.units[0].acquisition = {2, 0, 4};
  host.units[1].acquisition = {1, 5, 4};
  ASSERT_TRUE(c->CalcUnitRatio(1, 2, out));
  EXPECT_EQ(out, (std::vector<double>{0.5, 0.0, 1.0}));
  out = {7};
  host.units[1].acquisition = {0, 5, 0};  // B / A is zero wherever A is not
  EXPECT_FALSE(c->CalcUnitRatio(1, 2, out));
  EXPECT_EQ(out, std::vector<double>{7});
  host.units[1].points = 4;
  EXPECT_FALSE(c->CalcUnitRatio(1, 2, out));
  host.units[1].points = 3;
  EXPECT_FALSE(c->CalcUnitRatio(1, 1, out));
  EXPECT_FALSE(c->CalcUnitRatio(-1, 2, out));
  host.units[0].acquisition.clear();  // the device's read fails
  EXPECT_FALSE(c->CalcUnitRatio(1, 2, out));
  EXPECT_EQ(out, std::vector<double>{7});
}

TEST_F(FrameworkRun, UnitFileFillsEveryFrame) {
  // A table of one kind with its frame time, as the host writes one: mask 2 loads it as kind 12.
  host.addTable("/d/ref.txp", {500, 501, 502, 503}, {{1, 2, 3, 4}}, {0.0});
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesControl* c = control(keys[0]);
  c->MeasUnit()->strSecondFile = "/d/ref.txp";
  tagGROUPINFO info{};
  info.wPoints = 4;
  info.wReferenceCount = 3;
  ASSERT_TRUE(app.DataPool().AllocGroup(c->nGroup, &info));
  // Side 2 is the second unit, so the values go to the reference blocks. The table holds one row,
  // which is repeated in all three frames; side 3 is refused below.
  ASSERT_TRUE(c->LoadUnitFile(&app.DataPool(), c->nGroup, 2));
  EXPECT_EQ(app.DataPool().GetBlockCount(c->nGroup, BLOCKKIND_REFERENCE), 3);
  const double* third = app.DataPool().GetBlockDataPtr(c->nGroup, 2, BLOCKKIND_REFERENCE);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third[3], 4.0);
  EXPECT_FALSE(c->LoadUnitFile(&app.DataPool(), c->nGroup, 3));
  info.wPoints = 5;
  app.DataPool().AllocGroup(c->nGroup, &info);
  EXPECT_FALSE(c->LoadUnitFile(&app.DataPool(), c->nGroup, 2));  // points differ
  int groups = 0;
  // Only an existing group answers 0 or more here, so the sum counts the groups with ids 1 to 199.
  // The load between the two counts is one that fails, 4 points against 5, so the refusal path has
  // to free its temporary group too.
  for (int id = 1; id < 200; ++id) groups += app.DataPool().GetBlockMaxCount(id) >= 0 ? 1 : 0;
  int before = groups;
  c->LoadUnitFile(&app.DataPool(), c->nGroup, 2);
  groups = 0;
  for (int id = 1; id < 200; ++id) groups += app.DataPool().GetBlockMaxCount(id) >= 0 ? 1 : 0;
  EXPECT_EQ(groups, before);  // the temporary group is gone
}

}  // namespace
}  // namespace orvex::test
