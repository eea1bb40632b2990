// Strobix in an install tree with the host, the device module's simulated detector (SCSI 0
// and 2, units 1 and 2) and Delaydev on a simulated DG535 (a gpibsim bus installed in this
// process at address 15): a procedure with Data and Emission on unit 1, Reference and Dark
// on unit 2, 5 delays 0 to 40 ns and time zero 1 µs, run by the host's Measure on the
// module's window.
// - The open sends the current delay and the gate width; the run sends, per index and item,
//   channel A at entry + time zero ("%.12lf"); 5 frames with blocks 10, 12, 15 and 16, and
//   block 11 the procedure's formula (D - R) / (E - K) over them, computed apart.
// - Stop at index 2: idle, the frames measured kept, no later delay sent; a next run works.
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "orvex/datapool.h"
#include "orvex/gpib.h"
#include "platform/clock.h"
#ifdef DETLINK_LIBRARY
#include "platform/detemu/detemu.h"
#endif
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// The factory Strobix.ini with line "key=..." set to value (the first such line).
void setKey(std::string& ini, const std::string& key, const std::string& value) {
  const std::string at = "\n" + key + "=";
  const size_t p = ini.find(at);
  ASSERT_NE(p, std::string::npos) << key;
  const size_t end = ini.find_first_of("\r\n", p + at.size());
  ini.replace(p + at.size(), end - p - at.size(), value);
}

// The manual clock, with a hold: once armed, the first pause of a worker thread at which
// the condition holds waits (at most 20 s) until the test releases it.
class HoldingClock : public platform::ManualClock {
 public:
  void sleepMs(uint32_t ms) override {
    if (armed_.load() && !platform::isUiThread() && when_()) {
      std::unique_lock<std::mutex> g(lock_);
      held_ = true;
      released_.wait_for(g, std::chrono::seconds(20), [&] { return !armed_.load(); });
    }
    ManualClock::sleepMs(ms);
  }
  void arm(std::function<bool()> when) {
    when_ = std::move(when);
    armed_ = true;
  }
  bool held() {
    std::lock_guard<std::mutex> g(lock_);
    return held_;
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(lock_);
      armed_ = false;
    }
    released_.notify_all();
  }

 private:
  std::function<bool()> when_;
  std::atomic<bool> armed_{false};
  std::mutex lock_;
  std::condition_variable released_;
  bool held_ = false;
};

class FlashHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    bus.attach(15, dg);
    tree.addModuleOnSimulatedDetector(DETCORE_LIBRARY, ORVEX_BIN, ORVEX_BIN, "Strobix", "Flash");
    if (emulated()) return;
    finishSetUp("");
  }
  // The rest of the set-up: Delaydev and the graph stack beside the module, the procedure
  // (with the shutter lines given), the host started and the module's window found.
  void finishSetUp(const std::string& shutters) {
    for (const char* lib : {"libDelaydev.so", "libPlotstack.so"})
      std::filesystem::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    std::string ini = InstallTree::read(STROBIX_FACTORY_INI);
    setKey(ini, "Info3_UnitID", "2");
    setKey(ini, "Info3_MeasFlag", "TRUE");
    setKey(ini, "Info4_UnitID", "1");
    setKey(ini, "Info4_MeasFlag", "TRUE");
    setKey(ini, "Info5_UnitID", "2");
    setKey(ini, "Info5_MeasFlag", "TRUE");
    // Operands D, R, 0, E, K, 0; operators -, +, -, +, /: (D - R) / (E - K).
    const int operands[6] = {1, 2, 0, 3, 4, 0}, operators[5] = {1, 0, 1, 0, 3};
    for (int i = 0; i < 6; ++i) setKey(ini, "Func" + std::to_string(i + 1) + "_Index", std::to_string(operands[i]));
    for (int i = 0; i < 5; ++i) setKey(ini, "Ope" + std::to_string(i + 1) + "_Index", std::to_string(operators[i]));
    setKey(ini, "Delay_TimeZero", "1e-06");
    if (!shutters.empty()) {
      setKey(ini, "UseShutter", "TRUE");
      ini.replace(ini.find("Delay_CurrentDelayIndex="), 0, shutters);
    }
    tree.write("FactoryDefault/Strobix.ini", ini);
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QMainWindow*>(w))
        if (HWND k = platform::windowHandleOf(w); k && groupOf(static_cast<int>(k)) > 0) key = static_cast<int>(k);
    ASSERT_GT(key, 0);
  }
  void TearDown() override {
    if (app) {
      clock.release();
      if (app->IsMeasuring()) {
        event(APLEV_STOP, 0);
        waitIdle();
      }
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
  }
  virtual bool emulated() const { return false; }
  int groupOf(int k) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, k, 0); }
  int event(uint16_t code, int p1) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, nullptr, p1, 0); }
  static bool waitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }
  bool waitIdle() {
    const bool idle = waitFor([&] { return !app->IsMeasuring(); });
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    return idle;
  }
  // The delays of channel A (DT 2,1,...) sent to the DG535 so far.
  std::vector<std::string> delaysSent() {
    std::vector<std::string> out;
    for (const std::string& s : bus.sent(15))
      if (s.rfind("DT 2,1,", 0) == 0) out.push_back(s);
    return out;
  }
  const double* block(int group, int frame, int kind) {
    return static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kind));
  }

  HoldingClock clock;
  platform::ScopedClock scoped{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  std::vector<std::string> boxes;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  int key = 0;
};

TEST_F(FlashHost, MeasureRunsTheProcedureOverFiveDelaysOnTwoUnits) {
  // The open: the current delay (entry 0 + time zero) on channel A and the gate width.
  const std::vector<std::string> atOpen = delaysSent();
  ASSERT_FALSE(atOpen.empty());
  EXPECT_NE(atOpen.back().find("0.000001000000"), std::string::npos) << atOpen.back();
  EXPECT_GT(dg->state().delay[3], 0.0);
  bus.clearLog();

  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  const int group = groupOf(key);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wSampleCount, 5);
  const int n = info.wPoints;
  ASSERT_GT(n, 0);
  // Per index, one delay per item (4 items): entry + time zero.
  const std::vector<std::string> sent = delaysSent();
  ASSERT_EQ(sent.size(), 20u) << [&] {
    std::string all;
    for (const std::string& l : bus.sent(15)) all += l + "\n";
    return all;
  }();
  for (int i = 0; i < 5; ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.12lf", 1e-6 + i * 10e-9);
    for (int k = 0; k < 4; ++k)
      EXPECT_NE(sent[static_cast<size_t>(4 * i + k)].find(expected), std::string::npos) << i << ":" << k;
  }
  for (int f = 0; f < 5; ++f) {
    const double *d = block(group, f, BLOCKKIND_SAMPLE), *r = block(group, f, BLOCKKIND_REFERENCE),
                 *e = block(group, f, BLOCKKIND_EMISSION), *k = block(group, f, BLOCKKIND_DARK),
                 *t = block(group, f, BLOCKKIND_RESULT);
    ASSERT_TRUE(d && r && e && k && t) << f;
    EXPECT_TRUE(std::any_of(d, d + n, [](double v) { return v != 0.0; })) << f;
    for (int i = 0; i < n; ++i) {
      const double num = d[i] - r[i], den = e[i] - k[i];
      ASSERT_EQ(t[i], den == 0.0 ? 0.0 : num / den) << f << ":" << i;
    }
  }
  // The next run works as well.
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, key), 0);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(delaysSent().size(), 20u);
}

// Stop once index 2 has begun (its first delay sent): the run ends, the frames measured stay,
// no delay of a later index is sent; the next run measures all five indices again.
TEST_F(FlashHost, StopAtIndexTwoEndsTheRunAndTheNextRunWorks) {
  bus.clearLog();
  clock.arm([&] { return delaysSent().size() >= 9; });
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitFor([&] { return clock.held() || !app->IsMeasuring(); }));
  ASSERT_TRUE(clock.held());
  event(APLEV_STOP, key);
  clock.release();
  ASSERT_TRUE(waitIdle());
  const std::vector<std::string> sent = delaysSent();
  EXPECT_EQ(sent.size(), 9u);
  char third[64];
  std::snprintf(third, sizeof third, "%.12lf", 1e-6 + 2 * 10e-9);
  EXPECT_NE(sent.back().find(third), std::string::npos) << sent.back();
  const int group = groupOf(key);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  // The group keeps its five frames (the items share it, so the host leaves its counts);
  // indices 0 and 1 were measured.
  ASSERT_EQ(info.wSampleCount, 5);
  for (int f = 0; f < 2; ++f) {
    const double* d = block(group, f, BLOCKKIND_SAMPLE);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(std::any_of(d, d + info.wPoints, [](double v) { return v != 0.0; })) << f;
  }
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(delaysSent().size(), 20u);
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  EXPECT_EQ(info.wSampleCount, 5);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

#ifdef DETLINK_LIBRARY
// The same procedure with shutters on two units of the SCSI emulator (platform/detemu: the
// device module over Detlink and the ASPI manager, units at adapter 0, targets 0 and 2):
// Data opens Xe (shutter 2) only, Dark closes both, Reference and Emission open both.
// Each unit is left with the port byte of the last item it measured: one's complement of
// the shutter bits under mask 0x60 (unit 1: Data, ~0x40; unit 2: Reference, ~0x60; both
// unlike the byte a unit starts with, 0xC0), bit 0
// the device module's own.
class FlashHostEmulated : public FlashHost {
 protected:
  void SetUp() override {
    emu = std::make_unique<detemu::Session>(1);
    emu->addUnit({.adapter = 0, .target = 0});
    emu->addUnit({.adapter = 0, .target = 2});
    FlashHost::SetUp();
    std::filesystem::copy_file(DETLINK_LIBRARY, tree.file("libDetlink.so"));
    std::filesystem::copy_file(ASPI_MANAGER_LIBRARY, tree.file("libwnaspi32.so"));
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nSovUsb=FALSE\r\nShutterSleep=0\r\n");
    finishSetUp(
        "Info2_MeasShutter1=FALSE\r\nInfo2_MeasShutter2=TRUE\r\n"
        "Info5_MeasShutter1=FALSE\r\nInfo5_MeasShutter2=FALSE\r\n");
  }
  void TearDown() override {
    FlashHost::TearDown();
    emu.reset();
  }
  bool emulated() const override { return true; }
  std::unique_ptr<detemu::Session> emu;
};

TEST_F(FlashHostEmulated, MeasureOnEmulatedUnitsLeavesEachUnitItsLastItemsPortByte) {
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(delaysSent().size(), 20u);
  const int group = groupOf(key);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wSampleCount, 5);
  const detemu::UnitState one = emu->state(0), two = emu->state(1);
  EXPECT_EQ(one.ioPortData & 0x60, static_cast<uint8_t>(~0x40) & 0x60) << int(one.ioPortData);
  EXPECT_EQ(two.ioPortData & 0x60, static_cast<uint8_t>(~0x60) & 0x60) << int(two.ioPortData);
  // Both units measured on the emulator: 5 indices of two items each.
  EXPECT_GE(one.acquired, 10);
  EXPECT_GE(two.acquired, 10);
  EXPECT_EQ(one.ioPortValue & 0x60, 0x60);
  EXPECT_EQ(two.ioPortValue & 0x60, 0x60);
}
#endif

}  // namespace
}  // namespace orvex::test
