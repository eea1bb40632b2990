// The framework's test module in an install tree with the host and the device module on
// its simulated detector: open, measurements relayed through the host, refusals, stops
// and the auto-save of a window's own frame.
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <filesystem>
#include <mutex>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

class FrameworkHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    tree.addModuleOnSimulatedDetector(DETCORE_LIBRARY, ORVEX_BIN, FW_MODULE_DIR, "TestFwModule", "Framework Module");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    key1 = fw("key1");
    key2 = fw("key2");
  }
  void TearDown() override {
    app->CloseAll();
    // The host posts its idle notice to itself; it must arrive while the host exists.
    QCoreApplication::sendPostedEvents();
    app.reset();
    platform::setMessageBoxHandler(nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  int fw(const char* name) {
    auto fn = probe<int (*)(const char*)>(m, "TestFw_Int");
    return fn ? fn(name) : -99999;
  }
  void set(const char* name, int value) {
    if (auto fn = probe<void (*)(const char*, int)>(m, "TestFw_Set")) fn(name, value);
  }
  std::string events() {
    auto fn = probe<int (*)(const char*, char*, int)>(m, "TestFw_Text");
    std::string text(fn("events", nullptr, 0) + 1, '\0');
    text.resize(static_cast<size_t>(fn("events", text.data(), static_cast<int>(text.size()))));
    return text;
  }
  void clearEvents() { probe<void (*)()>(m, "TestFw_ClearEvents")(); }
  int event(uint16_t code, int p1, void* data = nullptr, int p2 = 0) {
    return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  int hostCall(uint16_t code, void* data, int p1, int p2) {
    return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  // Pumps until nothing runs in the host or the module and every window is idle.
  // Pumps until done() or 60 s of real time have passed: the test's clock only moves with the
  // pauses asked for, so a bound on it would expire early on a busy machine.
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }
  ::testing::AssertionResult settled() {
    if (waitFor([&] { return !app->IsMeasuring() && fw("statuses") == 0 && fw("measuring") == 0 && fw("idle") == 2; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "host measuring " << app->IsMeasuring() << ", statuses " << fw("statuses")
                                         << ", measuring windows " << fw("measuring") << ", idle " << fw("idle")
                                         << ", events " << events();
  }

  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  int key1 = 0, key2 = 0;
};

TEST_F(FrameworkHost, OpensAndMeasuresThroughTheHost) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  ASSERT_NE(key1, 0);
  ASSERT_NE(key2, 0);
  EXPECT_EQ(fw("controls"), 2);
  for (uint16_t q : {APLEV_CAN_MEASURE, APLEV_CAN_MONITOR, APLEV_CAN_REFERENCE, APLEV_CAN_SETUP, APLEV_CAN_COMPARISON})
    EXPECT_EQ(event(q, 0), 1) << q;
  for (uint16_t q : {APLEV_CAN_KIND4, APLEV_CAN_KIND8, APLEV_CAN_DARK, APLEV_CAN_TABLE}) EXPECT_EQ(event(q, 0), 0) << q;
  EXPECT_GE(event(APLEV_WINDOW_CHECK, key1), 1);
  char name[260] = {};
  EXPECT_GT(event(APLEV_GET_FILE_NAME, 260, name, key1), 0);

  // A single measurement of three frames on unit 1.
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  clearEvents();
  ASSERT_EQ(event(APLEV_MEASURE, key1), 0);
  ASSERT_TRUE(settled());
  // Frames 0 to 2, the device's closing notice with the count, the host's repeat of the
  // last frame, the end: all on the device's worker thread.
  EXPECT_EQ(events(), "258:1:0w;256:1:0w;256:1:1w;256:1:2w;256:1:3w;256:1:2w;257:1:3w;");
  int group = event(APLEV_WINDOW_CHECK, key1);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  EXPECT_EQ(info.wSampleCount, 3);
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 3);
  const host::tagTOOL_PARAM& d = app->settings().devices[0];
  int word = host::dev::Parameter(d.hModule, d.nHandle, SOVAPI_PARAM_CORRECTION, 1, nullptr, 0, 1);
  EXPECT_EQ(info.bDark, (word & 1) ? 1 : 0);
  EXPECT_EQ(info.bWavelength, (word & 8) ? 1 : 0);
  EXPECT_EQ(event(APLEV_LOAD_STATE, key1), 2);
  EXPECT_GE(fw("endMessages"), 1);
  char text[16384] = {};
  EXPECT_GT(event(APLEV_GET_INFORMATION, sizeof text, text, key1), 0);  // the unit's parameter text

  // Monitor, then stop: the host waits until the run has ended.
  clearEvents();
  ASSERT_EQ(event(APLEV_MONITOR, key1), 0);
  ASSERT_TRUE(waitFor([&] { return events().find("256:1:0w;") != std::string::npos; }));
  EXPECT_EQ(fw("statuses"), 1);
  ASSERT_EQ(event(APLEV_STOP, key1), 0);
  EXPECT_FALSE(app->IsMeasuring());
  ASSERT_TRUE(settled());
  std::string log = events();
  EXPECT_EQ(log.substr(log.size() - 9), "257:1:0w;") << log;
}

TEST_F(FrameworkHost, RefusalsLeaveEverythingIdle) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  // The host runs something else: the module's start is refused, nothing stays behind.
  int points = hostCall(OPMCMD_PARAM_CHANNEL, nullptr, 2, 0);
  int other = Datapool_CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  info.wSampleCount = 1;
  Datapool_AllocGroup(other, &info);
  tagSOVMES_MEASURE_ITEM live{0, 2, other, SOVMES_ROLE_SAMPLE, 2};
  ASSERT_EQ(hostCall(OPMCMD_TYPE_LIVE, &live, 1, 0), 0);
  EXPECT_EQ(event(APLEV_MEASURE, key1), -1);
  EXPECT_EQ(fw("statuses"), 0);
  EXPECT_EQ(fw("measuring"), 0);
  EXPECT_EQ(fw("idle"), 2);
  // No new window while a measurement runs.
  size_t windows = ui.windowMenu.size();
  EXPECT_FALSE(app->OpenModuleWindow(nullptr));
  EXPECT_EQ(ui.windowMenu.size(), windows);
  ASSERT_FALSE(ui.messages.empty());
  hostCall(OPMCMD_TYPE_ABORT, &live, 1, 0);
  ASSERT_TRUE(settled());
  // A reference of a window without a reference unit, and a second start while running.
  set("second1", 0);
  EXPECT_EQ(event(APLEV_REFERENCE, key1), -1);
  ASSERT_EQ(event(APLEV_MONITOR, key2), 0);
  EXPECT_EQ(event(APLEV_MEASURE, key1), -1);
  // The host's stop for all windows reaches the one that runs.
  ASSERT_EQ(event(APLEV_STOP, 0), 0);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(app->OpenModuleWindow(nullptr));
}

TEST_F(FrameworkHost, DataAndReferenceOnTwoUnitsAutoSaveTheirOwnFrame) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 2, 3);
  set("second2", 1);  // window 2: data on unit 2, reference on unit 1
  set("autoSave", 1);
  hostCall(OPMCMD_UIEVENT_FOCUS, nullptr, key1, 1);  // the other window has the focus
  clearEvents();
  ASSERT_EQ(event(APLEV_MEASURE, key2), 0);
  ASSERT_TRUE(settled());
  ASSERT_TRUE(waitFor([&] { return fw("autoSaves") == 1; }));
  std::string log = events();
  EXPECT_NE(log.find("257:2:3w;"), std::string::npos) << log;
  EXPECT_NE(log.find("257:1:3w;"), std::string::npos) << log;
  // Window 2 shows data and reference, so the host writes the kinds of one frame: that of
  // the window that owns the group.
  EXPECT_NE(log.find("1281:" + std::to_string(key2) + ":0w;"), std::string::npos) << log;
  EXPECT_EQ(log.find("1281:" + std::to_string(key1)), std::string::npos) << log;
  int group = event(APLEV_WINDOW_CHECK, key2);
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 3);
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_REFERENCE), 3);
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
}

}  // namespace
}  // namespace orvex::test
