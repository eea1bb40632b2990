// Delay times: time tables (golden files), the controller over Delaydev on the simulated
// DG535 (what it sends, refusals, time zero from the generator) and the plug-in binding.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/flash/core/delay_time.h"
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "support/temp_folder.h"

namespace orvex::flash {
namespace {

TEST(FlashTimeTable, GoldenFiles) {
  struct Case {
    const char* file;
    BOOL ok;
    int unit;
    std::vector<double> list;
  };
  const Case cases[] = {
      {"timetable_ns_crlf.txt", 1, 1, {0, 5, 10, 50.5}},
      {"timetable_us.txt", 1, 2, {1, 2.5}},
      {"timetable_unit_only.txt", 1, 0, {}},
      {"timetable_unknown_unit.txt", 0, -7, {-7}},  // refused: outputs untouched
      {"timetable_non_numbers.txt", 1, 3, {0, 3, 0, 7}},
      {"timetable_not_finite.txt", 1, 1, {}},
      {"no_such_table.txt", 0, -7, {-7}},
  };
  for (const Case& c : cases) {
    std::vector<double> list{-7};
    int unit = -7;
    std::string why;
    EXPECT_EQ(ReadTimeTable(std::string(FLASH_GOLDEN_DIR) + c.file, list, unit, &why), c.ok) << c.file;
    EXPECT_EQ(unit, c.unit) << c.file;
    EXPECT_EQ(list, c.list) << c.file;
    if (!c.ok) EXPECT_FALSE(why.empty()) << c.file;
  }
  // More values than a 16-bit count: an empty list.
  std::string big = "ns\n";
  for (int i = 0; i < 65536; ++i) big += "1\n";
  std::vector<double> list{1};
  int unit = 0;
  EXPECT_EQ(ParseTimeTable(big, list, unit), 1);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ParseTimeTable("", list, unit), 0);
}

struct DelayFixture : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  test::TempFolder host;
  std::string bin = platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind));
  CFlashSettingParam settings;
  CDelayTimeCtrl ctrl;

  void SetUp() override {
    bus.attach(15, dg);
    platform::setHostProgramFolder(host.path());
    CFlashProcedure p;
    p.SetDefaults();
    p.delay.dStart = 0;
    p.delay.dEnd = 20;
    p.delay.dStep = 5;
    p.delay.nStartUnit = p.delay.nEndUnit = p.delay.nStepUnit = 1;
    p.delay.dTimeZero = 1e-6;
    p.delay.dGateWidth = 2;
    p.delay.nGateWidthUnit = 2;
    settings.AddProcedure(&p);
    ctrl.PlugIn().SetLibrary(bin);
    ctrl.PlugIn().SetOpenRecord(3, 42);
  }
  void TearDown() override {
    ctrl.Detach();
    platform::setHostProgramFolder("");
  }
  std::vector<std::string> sentDelays() {
    std::vector<std::string> out;
    for (const std::string& s : bus.sent(15))
      if (s.rfind("DT", 0) == 0) out.push_back(s);
    return out;
  }
};

TEST_F(DelayFixture, AttachOpensTheGeneratorAndSendsTheCurrentDelayAndGateWidth) {
  ASSERT_EQ(ctrl.Attach(&settings), 1);
  ASSERT_EQ(ctrl.IsGeneratorOpen(), 1) << ctrl.PlugIn().LoadError();
  // The open record: its size, the module's instance and the host's window (Delaydev
  // refuses a record without one).
  EXPECT_EQ(ctrl.PlugIn().OpenRecord().size, static_cast<int>(sizeof(tagDEVOPENINFO)));
  EXPECT_EQ(ctrl.GetCount(), 5);
  gpibsim::Dg535::State s = dg->state();
  EXPECT_NEAR(s.delay[2], 1e-6, 1e-15);      // A: entry 0 + time zero
  EXPECT_NEAR(s.delay[3], 2e-6, 1e-15);      // B: the gate width, no time zero
  bus.clearLog();
  // Entry 5 ns with time zero 1 µs: 1.005e-6 s on channel A.
  ASSERT_EQ(ctrl.SetDelayIndex(1), 1);
  EXPECT_NEAR(dg->state().delay[2], 1.005e-6, 1e-15);
  EXPECT_EQ(ctrl.GetDelayIndex(), 1);
  std::vector<std::string> dt = sentDelays();
  ASSERT_FALSE(dt.empty());
  EXPECT_NE(dt.back().find("0.000001005000"), std::string::npos) << dt.back();
  EXPECT_EQ(ctrl.GetDelayText(4), "20.000 ns");
  EXPECT_DOUBLE_EQ(ctrl.GetDelay(4, 0, 0), 20.0);
  EXPECT_NEAR(ctrl.GetDelay(4, 1, 1), 1.02e-6, 1e-18);
  EXPECT_EQ(ctrl.GetDelay(5, 1, 1), 0.0);
  EXPECT_EQ(ctrl.SetDelayIndex(5), 0);
  // After Disconnect the handle is 0.
  ctrl.Detach();
  EXPECT_EQ(ctrl.PlugIn().Handle(), 0);
  EXPECT_EQ(ctrl.IsGeneratorOpen(), 0);
}

TEST_F(DelayFixture, ARefusedDelayChangesNothing) {
  ASSERT_EQ(ctrl.Attach(&settings), 1);
  ASSERT_EQ(ctrl.SetDelayIndex(2), 1);
  gpibsim::Fault f;
  f.kind = gpibsim::FaultKind::Timeout;
  bus.addFault(15, f);
  EXPECT_EQ(ctrl.SetDelayIndex(3), 0);
  EXPECT_EQ(ctrl.GetDelayIndex(), 2);
  EXPECT_EQ(ctrl.SetGateWidth(9, 1), 0);
  double w = 0;
  int u = 0;
  ctrl.GetGateWidth(&w, &u);
  EXPECT_EQ(w, 2.0);
  EXPECT_EQ(u, 2);
  ctrl.SetDelayChannel(2);
  int channel = -1;
  ctrl.GetDelayChannel(&channel);
  EXPECT_EQ(channel, 0);
  // Set Time0 after a failed read: nothing changes.
  double start = 0, end = 0;
  EXPECT_EQ(ctrl.SetTimeZeroFromGenerator(), 0);
  ctrl.GetStart(&start);
  ctrl.GetEnd(&end);
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(end, 20.0);
  EXPECT_EQ(ctrl.GetTimeZero(), 1e-6);
  bus.clearFaults(15);
  // Set Time0 read from the generator: time zero becomes A's delay, start and end go down
  // by the current entry (10 ns).
  EXPECT_EQ(ctrl.SetTimeZeroFromGenerator(), 1);
  EXPECT_NEAR(ctrl.GetTimeZero(), 1.01e-6, 1e-15);
  ctrl.GetStart(&start);
  ctrl.GetEnd(&end);
  EXPECT_EQ(start, -10.0);
  EXPECT_EQ(end, 10.0);
}

TEST_F(DelayFixture, WithoutTheLibraryEveryDelayFails) {
  ctrl.PlugIn().SetLibrary(host.path() + "/", "delaydev.dll");
  ASSERT_EQ(ctrl.Attach(&settings), 1);
  EXPECT_EQ(ctrl.IsGeneratorOpen(), 0);
  EXPECT_FALSE(ctrl.PlugIn().LoadError().empty());
  EXPECT_EQ(ctrl.GetCount(), 5);
  EXPECT_EQ(ctrl.SetDelayIndex(0), 0);
  // The list unit is the Delay dialog's then.
  int unit = -1;
  ctrl.ResetManualDelay();
  ctrl.GetListUnit(&unit);
  EXPECT_EQ(unit, 4);
  ctrl.Detach();
  EXPECT_EQ(ctrl.PlugIn().IsOpen(), 0);
}

TEST_F(DelayFixture, ListSettingsAndTables) {
  ASSERT_EQ(ctrl.Attach(&settings), 1);
  ctrl.SetStep(0);
  EXPECT_EQ(ctrl.GetCount(), 0);
  ctrl.SetStep(10);
  EXPECT_EQ(ctrl.GetCount(), 3);
  EXPECT_EQ(ctrl.GetDelayIndex(), 0);
  ctrl.SetUnit(2);
  int unit = -1;
  ctrl.GetListUnit(&unit);
  EXPECT_EQ(unit, 2);
  EXPECT_NEAR(dg->state().delay[2], 1e-6, 1e-15);
  ctrl.SetTimeTableFile(std::string(FLASH_GOLDEN_DIR) + "timetable_ns_crlf.txt");
  ctrl.SetUseTimeTable(1);
  EXPECT_EQ(ctrl.List(), (std::vector<double>{0, 5, 10, 50.5}));
  ctrl.GetListUnit(&unit);
  EXPECT_EQ(unit, 1);
  // A table that cannot be read leaves the list.
  ctrl.SetTimeTableFile(std::string(FLASH_GOLDEN_DIR) + "timetable_unknown_unit.txt");
  EXPECT_EQ(ctrl.List(), (std::vector<double>{0, 5, 10, 50.5}));
  EXPECT_EQ(ctrl.SetSelect(3), 1);
  EXPECT_EQ(ctrl.BuildList(), 0);
  EXPECT_EQ(ctrl.GetDelayIndex(), -1);
  EXPECT_EQ(ctrl.GetTimeZero(), -1.0);
}

}  // namespace
}  // namespace orvex::flash
