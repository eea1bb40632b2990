// Start-up and measurements with the real device module in its debug mode (simulated
// detector units).
#include <filesystem>
#include <mutex>

#include "host/binding.h"
#include "framework/tables/columndata.h"
#include "host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// An install tree with the device module in debug mode (units at SCSI ids 0 and 2) and
// the test module; the device module's message boxes are recorded.
class DetcoreHost : public ::testing::Test {
 protected:
  // Prepares the files and builds the app, but leaves InitInstance to the tests, so that one of
  // them can put a manual clock in place before anything starts. The message handler answers OK at
  // once, as no one is there to close a box.
  void SetUp() override {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      // The list is appended under the lock, so boxes raised from several threads at once cannot
      // damage it.
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    tree.addTestModules();
    // The ini below names Detcore.dll while the file is laid down as libDetcore.so; the start
    // relies on the host finding the one by the other.
    std::filesystem::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nTest Module=TestModule.dll\r\n[Main]\r\nMonitorStart=FALSE\r\n");
    // The condition's copy of the device module's ini is put in place before the open.
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/libTestModule.ini", "");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
  }
  // The app is closed and destroyed before the handler is taken away, so boxes raised while
  // closing are still recorded and fail the check at the end. One test has already called CloseAll
  // by then, so a second call has to be harmless.
  void TearDown() override {
    app->CloseAll();
    app.reset();
    platform::setMessageBoxHandler(nullptr);
    // The streamed text is evaluated only when the check fails, so boxes[0] is never read from an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }

  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
};

TEST_F(DetcoreHost, StartUpListsTheSimulatedChannelsAndOpensTheStartModule) {
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;

  const host::ToolList& devices = app->settings().devices;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].nChannel, 1);
  EXPECT_EQ(devices[1].nChannel, 2);
  // Bits 0 and 2 set together give 1 + 4 = 5.
  EXPECT_EQ(devices[0].nHandle, 5);  // units at SCSI ids 0 and 2
  // The two channels come from one ini entry and one library, so the bar shows a single device and
  // only one device ini is listed.
  EXPECT_EQ(ui.selectBarDevices, (std::vector<std::string>{"Detector"}));
  EXPECT_NE(devices[0].hPanel, 0u);
  EXPECT_EQ(app->deviceIniPaths().size(), 1u);

  HINSTANCE m = app->settings().modules[0].hModule;
  EXPECT_EQ(moduleInt(m, "units"), 2);
  EXPECT_EQ(moduleText(m, "windows"), "1:1;2:2;");
  EXPECT_GT(moduleInt(m, "points"), 0);
  std::string properties;
  EXPECT_TRUE(app->PropertiesText(properties));
  EXPECT_FALSE(properties.empty());
  app->CloseAll();
  EXPECT_TRUE(app->settings().devices.empty());
}

TEST_F(DetcoreHost, SingleLiveAndStopRelayedFromTheSimulatedDetector) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  ASSERT_TRUE(app->InitInstance());
  HINSTANCE m = app->settings().modules[0].hModule;
  // Whatever the start logged is dropped, so the log can be checked from its very first event.
  setModuleText(m, "events", "");
  auto host = [&](uint16_t code, void* data, int p1, int p2) {
    return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  };
  const int points = host(OPMCMD_PARAM_CHANNEL, nullptr, 1, 0);
  ASSERT_GT(points, 0);
  host(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  // Points and frames are narrowed to 16 bits, so neither may exceed 65535.
  auto group = [&](int frames) {
    int g = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = static_cast<uint16_t>(frames);
    EXPECT_EQ(Datapool_AllocGroup(g, &info), 1);
    return g;
  };
  auto idle = [&] { return platform::pumpUntil([&] { return !app->IsMeasuring(); }, 600000); };

  // A single run of three frames, auto-saved as ".txp" at its end.
  int g = group(3);
  std::string path = tree.file("single.txp");
  setModuleText(m, "autoSave", path);
  setModuleInt(m, "autoSaveGroup", g);
  setModuleInt(m, "autoSaveMask", 1);
  tagSOVMES_MEASURE_ITEM item{0, 1, g, SOVMES_ROLE_SAMPLE, 1};
  ASSERT_EQ(host(OPMCMD_TYPE_SNAP, &item, 1, 0), 0);
  ASSERT_TRUE(idle());
  // The end of the measurement does not yet mean that the module has saved; its answer is waited
  // for separately.
  ASSERT_TRUE(platform::pumpUntil([&] { return moduleInt(m, "autoSaveAnswer") != 0; }, 600000));
  std::string log = moduleText(m, "events");
  EXPECT_EQ(log.rfind("258:1:0;", 0), 0u) << log;
  size_t frame0 = log.find("256:1:0;"), frame1 = log.find("256:1:1;"), frame2 = log.find("256:1:2;");
  // A missing event gives npos, the largest value, so the rising order together with a found
  // frame2 proves that all three frames were logged.
  EXPECT_TRUE(frame0 < frame1 && frame1 < frame2 && frame2 != std::string::npos) << log;
  // Each entry here is eight characters long, so this compares exactly the last one: the end event
  // carrying the count of 3 frames.
  EXPECT_EQ(log.substr(log.size() - 8), "257:1:3;") << log;
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(g, &info), 1);
  EXPECT_EQ(info.wSampleCount, 3);
  const host::tagTOOL_PARAM& d = app->settings().devices[0];
  // The group's flags are compared with the device's own correction word and not with fixed
  // values. A word of 9, for instance, would mean dark and wavelength set (1 + 8) and the other
  // two clear.
  int word = host::dev::Parameter(d.hModule, d.nHandle, SOVAPI_PARAM_CORRECTION, 1, nullptr, 0, 1);
  EXPECT_EQ(info.bDark, (word & 1) ? 1 : 0);
  EXPECT_EQ(info.bSensitivity, (word & 2) ? 1 : 0);
  EXPECT_EQ(info.bDeltaLambda, (word & 4) ? 1 : 0);
  EXPECT_EQ(info.bWavelength, (word & 8) ? 1 : 0);
  EXPECT_EQ(moduleInt(m, "autoSaveAnswer"), 1);
  framework::CColumnData table;
  ASSERT_TRUE(table.LoadFile(path.c_str())) << table.ErrorText();
  // The x values are not counted as a column, so three columns are the three frames and Column(2)
  // is the last one, block 2 of the group.
  ASSERT_EQ(table.ColumnCount(), 3);
  auto* last = static_cast<const double*>(Datapool_GetBlockDataPtr(g, 2, BLOCKKIND_SAMPLE));
  ASSERT_TRUE(last);
  for (int i = 0; i < points; ++i) EXPECT_DOUBLE_EQ(table.Column(2)[static_cast<size_t>(i)], last[i]) << i;
  // With the path emptied, the end of the live run has no file to write to.
  setModuleText(m, "autoSave", "");

  // A live run: a further start is refused, the stop ends it at the next frame.
  setModuleText(m, "events", "");
  int liveGroup = group(1);
  tagSOVMES_MEASURE_ITEM live{0, 1, liveGroup, SOVMES_ROLE_SAMPLE, 2};
  ASSERT_EQ(host(OPMCMD_TYPE_LIVE, &live, 1, 0), 0);
  // A frame must have arrived first, so that the refusal and the stop below meet a run that is
  // really going.
  ASSERT_TRUE(platform::pumpUntil([&] { return moduleText(m, "events").find("256:1:0;") != std::string::npos; },
                                  600000));
  // The refused start is for the other channel: one run blocks the whole program and not just its
  // own channel.
  tagSOVMES_MEASURE_ITEM other{0, 2, group(3), SOVMES_ROLE_SAMPLE, 1};
  EXPECT_EQ(host(OPMCMD_TYPE_SNAP, &other, 1, 0), -1);
  EXPECT_EQ(host(OPMCMD_TYPE_ABORT, &live, 1, 0), 0);
  // Checked without pumping any messages in between, so the run must be over by the time the abort
  // command returns.
  EXPECT_FALSE(app->IsMeasuring());
  log = moduleText(m, "events");
  EXPECT_EQ(log.substr(log.size() - 8), "257:1:0;") << log;
  // The refused start is told only by its -1, without a message to the user.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
}

}  // namespace
}  // namespace orvex::test
