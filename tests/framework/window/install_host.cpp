// Two channel windows of the measurement-window test module in an install tree with the
// host and the device module's simulated detector: ten frames of a single measurement on
// each channel, drawn by the windows the host's view holds.
#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// Starts a complete host on a temporary install tree, so that the window test module is loaded and
// driven the way the host does it. SetUp takes the module's handle from the host's settings, and
// the helpers for probes, events and host commands depend on that handle. The test starts a
// measurement by event, pumps messages until host and module are idle, and compares the text the
// window drew with the blocks in the data pool.
class WindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answering OK at once keeps a box from blocking the run. The handler captures this fixture,
    // so TearDown takes it out again.
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    tree.addModuleOnSimulatedDetector(DETCORE_LIBRARY, ORVEX_BIN, WIN_MODULE_DIR, "TestWinModule", "Window Module");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
  }
  void TearDown() override {
    app->CloseAll();
    // Events posted while closing are delivered here, while the application object still exists.
    QCoreApplication::sendPostedEvents();
    app.reset();
    platform::setMessageBoxHandler(nullptr);
    // The message is built only when the check fails, so boxes[0] is never read from an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
  }
  int probe(const char* name) {
    auto fn = orvex::test::probe<int (*)(const char*)>(m, "TestWin_Int");
    // A missing export gives -99999, which fails the tests for 0, for 2 and for a positive key
    // alike.
    return fn ? fn(name) : -99999;
  }
  std::string text(const char* name) {
    auto fn = orvex::test::probe<int (*)(const char*, char*, int)>(m, "TestWin_Text");
    char buffer[128] = {};
    if (fn) fn(name, buffer, sizeof buffer);
    return buffer;
  }
  int event(uint16_t code, int p1) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, p1, 0); }
  int hostCall(uint16_t code, void* data, int p1, int p2) {
    return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  static bool waitFor(const std::function<bool()>& done) {
    // The deadline uses steady_clock because the test swaps the platform's clock for a manual one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }

  std::vector<std::string> boxes;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
};

TEST_F(WindowHost, TwoChannelWindowsDrawTenFramesEach) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  const int key1 = probe("key1"), key2 = probe("key2");
  ASSERT_GT(key1, 0);
  ASSERT_GT(key2, 0);
  EXPECT_EQ(probe("views1"), 2);
  for (int unit : {1, 2}) hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, unit, 10);
  const int keys[2] = {key1, key2};
  for (int w = 0; w < 2; ++w) {
    ASSERT_EQ(event(APLEV_MEASURE, keys[w]), 0) << w;
    ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring() && probe("statuses") == 0 && probe("measuring") == 0; }))
        << w;
    const std::string k = std::to_string(w + 1);
    EXPECT_EQ(text(("bar" + k).c_str()), "10 / 10") << w;
    EXPECT_GE(probe(("handled" + k).c_str()), 1) << w;
    // The window shows the group's last frame (frames that arrive while it draws are
    // skipped; the end redraws).
    int group = host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, keys[w], 0);
    ASSERT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 10);
    // Blocks count from 0, so the last of ten frames is block 9.
    const double* last = static_cast<const double*>(Datapool_GetBlockDataPtr(group, 9, BLOCKKIND_SAMPLE));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(text(("line" + k).c_str()), std::to_string(last[0])) << w;
  }
}

}  // namespace
}  // namespace orvex::test
