// Densimod in an install tree with the host and the device module's simulated detector
// (SCSI 0 and 2): one window per channel, data and reference on each window's own unit. A
// data run before any reference run shows the message and starts nothing; after a
// reference run every data frame's block 12 is the stored reference and blocks 11, 13 and
// 14 are D / R, 1 - D / R and the clamped log10 (R / D) of blocks 10 and 12, bit for bit; a
// monitor run ends on Stop.
#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

class BasicHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    std::filesystem::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(ORVEX_BIN, "libDensimod.so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so", "libPlotstack.so"})
      std::filesystem::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nAbsorbance=Densimod.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/Densimod.ini", "[Main]\r\nLanguage=ENGLISH\r\n");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    // The module's windows: registered main windows whose group the module names.
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QMainWindow*>(w))
        if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
          keys.push_back(static_cast<int>(key));
    std::sort(keys.begin(), keys.end());
  }
  void TearDown() override {
    platform::pumpFor(300);  // the last unit's end event
    app->CloseAll();
    QCoreApplication::sendPostedEvents();
    app.reset();
    platform::setMessageBoxHandler(nullptr);
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int p1) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, p1, 0); }
  int hostCall(uint16_t code, void* data, int p1, int p2) { return app->HostCommand(m, APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }

  std::vector<std::string> boxes;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

TEST_F(BasicHost, ReferenceFirstThenDataFramesUseTheStoredReference) {
  ASSERT_EQ(keys.size(), 2u);
  const int key = keys[0];
  const int group = groupOf(key);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  // No reference yet: the message, nothing started.
  EXPECT_EQ(event(APLEV_MEASURE, key), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please get a reference data first.");
  EXPECT_FALSE(app->IsMeasuring());
  boxes.clear();
  ASSERT_EQ(event(APLEV_REFERENCE, key), 0);
  ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring(); }));
  // The host leaves its running list before the unit's end event reaches the module.
  platform::pumpFor(500);
  const int points = Datapool_GetBlockCount(group, BLOCKKIND_REFERENCE) > 0 ? 1 : 0;
  ASSERT_EQ(points, 1);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  const int n = info.wPoints;
  ASSERT_GT(n, 0);
  const double* r0 = static_cast<const double*>(Datapool_GetBlockDataPtr(group, 0, BLOCKKIND_REFERENCE));
  ASSERT_NE(r0, nullptr);
  const std::vector<double> stored(r0, r0 + n);
  hostCall(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring(); }));
  platform::pumpFor(500);
  ASSERT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 3);
  for (int k = 0; k < 3; ++k) {
    auto block = [&](int kind) { return static_cast<const double*>(Datapool_GetBlockDataPtr(group, k, kind)); };
    const double *d = block(10), *r = block(12), *t = block(11), *a = block(13), *o = block(14);
    ASSERT_TRUE(d && r && t && a && o) << k;
    EXPECT_EQ(std::vector<double>(r, r + n), stored) << k;
    for (int i = 0; i < n; ++i) {
      const bool rOk = std::fabs(r[i]) > 1e-6, dOk = std::fabs(d[i]) > 1e-6;
      ASSERT_EQ(t[i], rOk ? d[i] / r[i] : 0.0) << k << ":" << i;
      ASSERT_EQ(a[i], rOk ? 1.0 - d[i] / r[i] : 0.0) << k << ":" << i;
      const double q = dOk ? r[i] / d[i] : 0.0;
      ASSERT_EQ(o[i], q > 0.0 ? std::min(100.0, std::log10(q)) : 0.0) << k << ":" << i;
    }
  }
  // A monitor run ends on Stop.
  ASSERT_EQ(event(APLEV_MONITOR, key), 0);
  ASSERT_TRUE(waitFor([&] { return app->IsMeasuring(); }));
  platform::pumpFor(300);
  event(APLEV_STOP, key);
  ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring(); }));
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
}  // namespace orvex::test
