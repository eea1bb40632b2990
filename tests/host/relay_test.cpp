// Measurements through the host: the start and stop codes, the device call-backs relayed
// to the measure module that started the run, the group information at the end, the
// auto-save of a finished group and the message call-back's reports.
#include <QCoreApplication>
#include <thread>

#include "framework/tables/columndata.h"
#include "host/strings.h"
#include "host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.addStandardSetup();
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    module = app->settings().modules[0].hModule;
    device = app->settings().devices[0].hModule;
    setModuleText(module, "events", "");
    for (const char* key : {"frameAnswer", "stepAnswer", "judgeAnswer", "autoSaveAnswer"}) setModuleInt(module, key, 0);
    setModuleText(module, "autoSave", "");
    setDevice("frames", 3);
    setDevice("refuseStart", 0);
  }
  void TearDown() override {
    if (!app) return;
    if (app->IsMeasuring()) stop({1, 2});
    join();
    app->CloseAll();
  }
  void setDevice(const char* what, int v) { probe<void (*)(const char*, int)>(device, "TestDevice_SetStat")(what, v); }
  void join() { probe<void (*)()>(device, "TestDevice_Join")(); }

  // A group of points doubles with frames blocks of the kind of a role.
  int group(int frames, int role = SOVMES_ROLE_SAMPLE) {
    int g = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    info.wPoints = 16;
    (role == SOVMES_ROLE_DARK ? info.wDarkCount : info.wSampleCount) = static_cast<uint16_t>(frames);
    EXPECT_EQ(Datapool_AllocGroup(g, &info), 1);
    return g;
  }
  static std::vector<tagSOVMES_MEASURE_ITEM> items(std::initializer_list<std::pair<int, int>> channelGroups,
                                                   uint16_t role = SOVMES_ROLE_SAMPLE) {
    std::vector<tagSOVMES_MEASURE_ITEM> out;
    for (auto [channel, g] : channelGroups) out.push_back({0, channel, g, role, 1});
    return out;
  }
  // A running entry of the test module, listed by hand (no device reports its end).
  host::tagDEVICEIDTABLE entry(int channel, uint16_t command) const {
    host::tagDEVICEIDTABLE e;
    e.hModule = module;
    e.nModule = APLMOD_MODULE_NUMBER;
    e.nChannel = channel;
    e.wCommand = command;
    return e;
  }
  int command(uint16_t code, std::vector<tagSOVMES_MEASURE_ITEM>& list) {
    return app->HostCommand(module, APLMOD_MODULE_NUMBER, code, list.data(), static_cast<int>(list.size()), 0);
  }
  int stop(std::vector<int> channels) {
    std::vector<tagSOVMES_MEASURE_ITEM> list;
    for (int c : channels) list.push_back({0, c, 0, 1, 1});
    return command(OPMCMD_TYPE_ABORT, list);
  }
  bool waitIdle() { return platform::pumpUntil([&] { return !app->IsMeasuring(); }, 60000); }
  std::string events() { return moduleText(module, "events"); }
  bool waitForEvent(const std::string& text) {
    return platform::pumpUntil([&] { return events().find(text) != std::string::npos; }, 60000);
  }

  platform::ManualClock clock;
  platform::ScopedClock scoped{clock};
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE module = 0, device = 0;
};

TEST_F(Relay, SingleRunOfThreeFramesRelaysEveryStepAndCompletesTheGroup) {
  int g = group(3);
  auto list = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  // Start, three frame notices, the closing notice with the count, the end's last frame
  // and the end, each with the channel.
  EXPECT_EQ(events(), "258:1:0;256:1:0;256:1:1;256:1:2;256:1:3;256:1:2;257:1:3;");
  EXPECT_EQ(deviceStat(device, "lastType"), SOVAPI_MEAS_SNAP);
  EXPECT_EQ(deviceStat(device, "lastExtra"), g);

  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(g, &info), 1);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(info.wDarkCount, 0);  // a zero count stays zero
  // The device's correction word 0xB: dark, sensitivity, wavelength.
  EXPECT_EQ(info.bDark, 1);
  EXPECT_EQ(info.bSensitivity, 1);
  EXPECT_EQ(info.bDeltaLambda, 0);
  EXPECT_EQ(info.bWavelength, 1);
  // The device wrote straight into the data pool.
  auto* x = static_cast<const double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS));
  auto* y = static_cast<const double*>(Datapool_GetBlockDataPtr(g, 2, BLOCKKIND_SAMPLE));
  ASSERT_TRUE(x && y);
  EXPECT_EQ(x[15], 550.0);
  EXPECT_EQ(y[3], 1023.0);
  EXPECT_GE(ui.idleCount, 1);  // the measurement bar went idle
}

// The host counts a run as measuring until the module has handled its end: a start or a
// query in between finds the system busy, not idle before the module's end step.
TEST_F(Relay, TheRunEndsForTheHostOnlyAfterTheModulesEndStep) {
  setModuleInt(module, "holdEnd", 1);
  int g = group(3);
  auto list = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitForEvent("257:1:3;"));
  EXPECT_TRUE(app->running().Channels().empty());
  EXPECT_TRUE(app->IsMeasuring());
  EXPECT_EQ(ui.idleCount, 0);
  setModuleInt(module, "holdEnd", 0);
  ASSERT_TRUE(waitIdle());
  join();
  EXPECT_TRUE(platform::pumpUntil([&] { return ui.idleCount >= 1; }, 60000));
}

// A single run that delivers no frame leaves its group without blocks, and a save of it is
// refused with its message instead of writing columns of zeros.
TEST_F(Relay, ARunWithoutFramesLeavesNothingToSave) {
  setDevice("frames", 0);
  int g = group(3);
  auto list = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(g, &info), 1);
  EXPECT_EQ(info.wSampleCount, 0);
  const std::string path = tree.file("empty.txp");
  EXPECT_EQ(app->SaveToFileCommand(path.c_str(), g, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "There is no measured spectrum to save: the measurement delivered no frame.");
}

TEST_F(Relay, StartsAreRefusedWhileAnythingRunsAndLeaveNoEntries) {
  int g = group(1);
  auto live = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_LIVE, live), 0);
  ASSERT_TRUE(waitForEvent("256:1:0"));
  auto snap = items({{2, group(3)}});
  EXPECT_EQ(command(OPMCMD_TYPE_SNAP, snap), -1);
  EXPECT_EQ(app->running().Channels(), std::vector<int>{1});
  // A stop during the live run ends it at the next frame.
  EXPECT_EQ(stop({1}), 0);
  EXPECT_FALSE(app->IsMeasuring());
  join();
  EXPECT_NE(events().find("257:1:0;"), std::string::npos);
  EXPECT_EQ(deviceStat(device, "lastType"), SOVAPI_MEAS_LIVE);

  // Refused starts: no items, an unknown channel, a start the device module did not make.
  std::vector<tagSOVMES_MEASURE_ITEM> none;
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_TYPE_SNAP, nullptr, 1, 0), -1);
  EXPECT_EQ(command(OPMCMD_TYPE_SNAP, none), -1);
  auto unknown = items({{1, g}, {9, g}});
  EXPECT_EQ(command(OPMCMD_TYPE_SNAP, unknown), -1);
  EXPECT_FALSE(app->IsMeasuring());
  setDevice("refuseStart", 1);
  EXPECT_EQ(command(OPMCMD_TYPE_SNAP, snap), -1);
  EXPECT_FALSE(app->IsMeasuring());
  setDevice("refuseStart", 0);
  // After the live run a single run starts.
  EXPECT_EQ(command(OPMCMD_TYPE_SNAP, snap), 0);
  EXPECT_TRUE(waitIdle());
}

TEST_F(Relay, TwoItemsOfOneChannelListOneEntryButPassBothIds) {
  int g = group(3);
  setDevice("frames", 1);
  auto list = items({{1, g}, {1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  EXPECT_EQ(deviceStat(device, "lastCount"), 2);
  EXPECT_LE(app->running().Channels().size(), 1u);
  ASSERT_TRUE(waitIdle());
}

TEST_F(Relay, AModuleRefusingAFrameStopsTheChannelAtItsNextRequest) {
  setModuleInt(module, "frameAnswer", -1);
  int g = group(3);
  auto list = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  // The refused frame 0 is the only one: the abort flag answers the next request, and
  // the closing notice of a stopped channel reaches no module.
  EXPECT_EQ(events(), "258:1:0;256:1:0;256:1:0;257:1:1;");
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(g, &info);
  EXPECT_EQ(info.wSampleCount, 1);
}

TEST_F(Relay, TwoChannelsIntoOneGroupWriteTheInformationOnceAtTheLastEnd) {
  int g = group(3);
  auto list = items({{1, g}, {2, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  std::string log = events();
  EXPECT_NE(log.find("257:1:3;"), std::string::npos);
  EXPECT_NE(log.find("257:2:3;"), std::string::npos);
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(g, &info);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(info.bWavelength, 1);
}

TEST_F(Relay, SynchronisedRunRelaysStepsByListPosition) {
  int g1 = group(2, SOVMES_ROLE_DARK), g2 = group(2, SOVMES_ROLE_DARK);
  setDevice("frames", 2);
  auto list = items({{1, g1}, {2, g2}}, SOVMES_ROLE_DARK);
  ASSERT_EQ(command(OPMCMD_TYPE_SEQUENCE, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  EXPECT_EQ(events(),
            "259:1:0;260:1:0;261:1:0;260:2:1;261:2:1;260:1:65536;261:1:65536;260:2:65537;261:2:65537;262:1:2;");
  EXPECT_EQ(deviceStat(device, "lastType"), SOVAPI_MEAS_SEQUENCE);
  auto* y = static_cast<const double*>(Datapool_GetBlockDataPtr(g2, 1, BLOCKKIND_DARK));
  ASSERT_TRUE(y);
  EXPECT_EQ(y[0], 2010.0);
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(g1, &info);
  EXPECT_EQ(info.wDarkCount, 2);
}

TEST_F(Relay, StopWaitIsBoundedAndNamesTheChannelThatDidNotStop) {
  // A channel no device reports the end of: listed by hand.
  ASSERT_TRUE(app->running().start({entry(2, OPMCMD_TYPE_LIVE)}, false));
  uint64_t before = clock.nowMs();
  EXPECT_EQ(stop({2}), 0);
  EXPECT_GE(clock.nowMs() - before, host::kStopWaitMs);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "The measurement did not stop.\nChannel: 2");
  EXPECT_TRUE(app->running().FindRunning(2)->bAbort);
  // The device module was told at once, not only at the channel's next frame.
  HINSTANCE device = app->settings().devices[0].hModule;
  EXPECT_EQ(deviceStat(device, "stop:2"), 1);
  app->running().RemoveAllRunning();

  // A channel that is not running: one 100 ms pump.
  before = clock.nowMs();
  EXPECT_EQ(stop({1}), 0);
  EXPECT_EQ(clock.nowMs() - before, 100u);
  EXPECT_EQ(deviceStat(device, "stop:1"), 0);  // nothing to stop
}

TEST_F(Relay, AutoSaveAtTheEndWritesATableThatLoadsBack) {
  int g = group(3);
  std::string path = tree.file("auto.txp");
  setModuleText(module, "autoSave", path);
  setModuleInt(module, "autoSaveGroup", g);
  setModuleInt(module, "autoSaveMask", 1);  // the sample frames
  auto list = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_SNAP, list), 0);
  ASSERT_TRUE(waitIdle());
  join();
  EXPECT_EQ(moduleInt(module, "autoSaveAnswer"), 1);
  int back = Datapool_CreateGroupID();
  ASSERT_TRUE(app->LoadGroupFile(path.c_str(), back, 1, nullptr)) << app->lastFileError();
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(back, &info);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(info.wPoints, 16);
  for (int f = 0; f < 3; ++f) {
    auto* a = static_cast<const double*>(Datapool_GetBlockDataPtr(g, f, BLOCKKIND_SAMPLE));
    auto* b = static_cast<const double*>(Datapool_GetBlockDataPtr(back, f, BLOCKKIND_SAMPLE));
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], b[i]) << f << "," << i;
  }
  auto* times = static_cast<const double*>(Datapool_GetGroupDataPtr(back, GROUPITEM_BLOCKVALUES));
  ASSERT_TRUE(times);
  EXPECT_EQ(times[2], 1.0);
}

TEST_F(Relay, ModalBoxOfAWorkerIsShownByTheUserInterfaceThread) {
  ui.answer = host::IDYES;
  int answer = 0;
  bool onUi = false;
  std::thread worker([&] { answer = app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_EVENT_ENDPOINT, nullptr, 4, 0); });
  // The worker's box waits until this thread pumps.
  ASSERT_TRUE(platform::pumpUntil([&] { return !ui.messages.empty(); }, 60000));
  onUi = platform::isUiThread();
  worker.join();
  EXPECT_TRUE(onUi);
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(ui.messages.back().text, "Measurement conditions were fulfilled.\r\nDo you want to abort this operation?");
  ui.answer = host::IDNO;
  EXPECT_EQ(app->EndPoint(4), 0);

  // The end-point message goes to a thread of its own, one at a time.
  EXPECT_EQ(app->EndPoint(2), 1);
  EXPECT_EQ(app->EndPoint(3), 1);
  ASSERT_EQ(ui.threadMessages.size(), 1u);
  EXPECT_EQ(ui.threadMessages[0].text, "Measurement conditions were fulfilled.");
  EXPECT_EQ(app->EndPoint(5), 0);
}

TEST_F(Relay, DataEventsWithoutRunningEntryTouchNothing) {
  tagRAWFRAME raw{};
  double* io = reinterpret_cast<double*>(&raw);
  struct Case {
    int event, index;
    void* io;
    int answer;
  } cases[] = {
      {DEVDATA_START, 0, nullptr, 3}, {DEVDATA_FRAME, 0, &io, 3},     {DEVDATA_END, 3, nullptr, 3},
      {DEVDATA_XAXIS, 0, &io, 3},     {DEVDATA_SYNC_STEP, 0, nullptr, 3}, {DEVDATA_SYNC_FRAME, 0, &io, 0},
      {DEVDATA_SYNC_END, 2, nullptr, 3}, {DEVDATA_JUDGE, 0, &raw, 2}, {DEVDATA_JUDGE, 0, nullptr, 3},
      {99, 0, nullptr, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(app->OnDeviceData(c.event, 1, c.index, c.io), c.answer) << c.event;
  EXPECT_EQ(events(), "");
  EXPECT_EQ(ui.idleCount, 0);
}

// What the devices' reports leave for the user-interface thread (the saturation window, an
// error box) is dropped when the host has gone before its turn comes: a report on its way
// as the host exits.
TEST_F(Relay, CallsQueuedForTheUserInterfaceDoNotOutliveTheHost) {
  app->CloseAll();
  app->OnDeviceMessage(DEVMSG_SATURATION, nullptr, 1, 1);
  app->OnDeviceMessage(DEVMSG_PROGRESS, const_cast<char*>("Measurement failed"), DEVMSG_PROGRESS_FAILED, 1);
  app.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(ui.saturated.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.threadMessages.empty());
}

TEST_F(Relay, JudgementOfARawFrameGoesToTheModuleWithACopy) {
  ASSERT_TRUE(app->running().start({entry(1, OPMCMD_TYPE_SEQUENCE)}, true));
  tagRAWFRAME raw{nullptr, nullptr, 7};
  EXPECT_EQ(app->OnDeviceData(DEVDATA_JUDGE, 0, 0, &raw), 0);
  EXPECT_EQ(moduleInt(module, "judgeCount"), 7);
  setModuleInt(module, "judgeAnswer", -1);
  EXPECT_EQ(app->OnDeviceData(DEVDATA_JUDGE, 0, 0, &raw), 2);
  EXPECT_EQ(app->OnDeviceData(DEVDATA_JUDGE, 0, 1, &raw), 2);  // no entry at position 1
  app->running().RemoveAllRunning();
}

TEST_F(Relay, MessageCallBackReportsAndStoredValues) {
  auto report = [&](int msg, const char* text, int on, int unit) {
    app->OnDeviceMessage(msg, const_cast<char*>(text), on, unit);
    platform::pumpFor(1);  // the windows change on the user-interface thread
  };
  report(DEVMSG_SATURATION, nullptr, 1, 0);
  report(DEVMSG_SATURATION, nullptr, 1, 0);
  report(DEVMSG_SATURATION, nullptr, 1, 2);
  EXPECT_EQ(ui.saturated, (std::vector<int>{0, 2}));
  report(DEVMSG_SATURATION, nullptr, 0, 0);
  app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_EVENT_SATURATION, nullptr, 0, 2);
  platform::pumpFor(1);
  EXPECT_TRUE(ui.saturated.empty());

  // The end of the run closes the window of units still reported saturated.
  ASSERT_TRUE(app->running().start({entry(1, OPMCMD_TYPE_SNAP)}, true));
  report(DEVMSG_SATURATION, nullptr, 1, 2);
  EXPECT_EQ(ui.saturated, std::vector<int>{2});
  app->OnDeviceData(DEVDATA_END, 1, 1, nullptr);
  platform::pumpFor(1);
  EXPECT_TRUE(ui.saturated.empty());

  report(DEVMSG_AUTOEXPOSURE, "120", 1, 0);
  report(DEVMSG_AUTOEXPOSURE, "240", 1, 0);  // a listed unit keeps its first text
  EXPECT_EQ(ui.exposureHeading, "Adjusting Exposure Time now.");
  EXPECT_EQ(ui.exposureLines, std::vector<std::string>{"ExposureTime: 120 ms"});
  report(DEVMSG_AUTOEXPOSURE, nullptr, 0, 0);
  report(DEVMSG_PROGRESS, "3s / 9s", 1, 0);
  EXPECT_EQ(ui.exposureHeading, "Adjust Hight Quality Mode");
  EXPECT_EQ(ui.exposureLines, std::vector<std::string>{"Progress Time: 3s / 9s"});
  // A text without its terminator is read to the buffer's end only.
  char unterminated[DEVMSG_TEXT_SIZE + 8];
  std::memset(unterminated, '7', sizeof unterminated);
  report(DEVMSG_PROGRESS, unterminated, 1, 1);
  EXPECT_EQ(ui.exposureLines.back().size(), std::string("Progress Time: ").size() + DEVMSG_TEXT_SIZE);
  // A failed run is an error box with the device module's text, not a progress line.
  const size_t lines = ui.exposureLines.size(), boxes = ui.messages.size();
  report(DEVMSG_PROGRESS, "Measurement failed (status 4).\nChannel: 2", DEVMSG_PROGRESS_FAILED, 1);
  EXPECT_EQ(ui.exposureLines.size(), lines);
  ASSERT_EQ(ui.messages.size(), boxes + 1);
  EXPECT_EQ(ui.messages.back().text, "Measurement failed (status 4).\nChannel: 2");

  app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_MEASURE_MENU, nullptr, 300, 0);
  app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_ABSORPTION, nullptr, -1, 0);
  app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_MEASURE_DISTANCE, const_cast<char*>("12.5"), 0, 0);
  char menu[DEVMSG_TEXT_SIZE] = {}, absorption[DEVMSG_TEXT_SIZE] = {};
  char distance[DEVMSG_DISTANCE_SIZE];
  std::memset(distance, 'x', sizeof distance);
  app->OnDeviceMessage(DEVMSG_MEASUREMENU, menu, 0, 0);
  app->OnDeviceMessage(DEVMSG_ABSORPTION, absorption, 0, 0);
  app->OnDeviceMessage(DEVMSG_DISTANCE, distance, 0, 0);
  EXPECT_EQ(static_cast<uint8_t>(menu[0]), 44);
  EXPECT_EQ(static_cast<uint8_t>(absorption[0]), 0xFF);
  EXPECT_STREQ(distance, "12.500000");
  EXPECT_EQ(distance[254], '\0');
  EXPECT_EQ(distance[255], 'x');  // 255 bytes are written
}

TEST_F(Relay, MenuChoicesLoadAndExitAreRefusedWhileMeasuring) {
  int g = group(1);
  auto live = items({{1, g}});
  ASSERT_EQ(command(OPMCMD_TYPE_LIVE, live), 0);
  size_t before = ui.messages.size();
  EXPECT_FALSE(app->SelectDevice(0));
  EXPECT_FALSE(app->SelectModule(0, 0));
  ui.loadAnswer = host::IDOK;
  app->OnLoadCondition();
  EXPECT_FALSE(app->ExitSequence());
  ASSERT_EQ(ui.messages.size(), before + 4);
  for (size_t i = before; i < ui.messages.size(); ++i)
    EXPECT_EQ(ui.messages[i].text, "Measurement is in progress.\nOperation is canceled.");
  EXPECT_EQ(app->settings().modules.size(), 1u);  // nothing was closed
  EXPECT_EQ(stop({1}), 0);
  EXPECT_FALSE(app->IsMeasuring());
}

TEST_F(Relay, CodesOfTheWindowAndDarkMeasurement) {
  ui.windowMenu = {1, 2};
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_UIEVENT_DESTROYWND, nullptr, 1, 0), 0);
  EXPECT_EQ(ui.windowMenu, std::vector<int>{2});
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_UIEVENT_DARKMES, nullptr, 2, 5), 1);
  EXPECT_EQ(deviceStat(device, "lastType"), SOVAPI_MEAS_DARK);
  EXPECT_EQ(deviceStat(device, "lastExtra"), 5);
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_ACQUIRE_IODATA, nullptr, 9, 0), 0);  // no entry
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_PRINT, nullptr, 0, 0), 0);

  // The synchronous acquisition: prepared for the channel's points and the frames, one
  // snap, the frames copied; no device entry answers 0 and touches nothing.
  std::vector<double> frames(2 * 16, -1.0);
  int snaps = deviceStat(device, "sovSnap");
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_ACQUIRE_MEASUREMENT, frames.data(), 2, 1), 0);
  EXPECT_EQ(deviceStat(device, "recordPoints"), 16);
  EXPECT_EQ(deviceStat(device, "recordFrames"), 2);
  EXPECT_EQ(deviceStat(device, "sovSnap"), snaps + 1);
  EXPECT_EQ(frames[0], 7.0);
  frames[0] = -1.0;
  EXPECT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_ACQUIRE_MEASUREMENT, frames.data(), 2, 9), 0);
  EXPECT_EQ(frames[0], -1.0);
}

}  // namespace
}  // namespace orvex::test
