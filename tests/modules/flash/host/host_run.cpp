// Strobix in an install tree with the host, the device module's simulated detector (SCSI 0
// and 2, units 1 and 2) and Delaydev on a simulated DG535 (a gpibsim bus installed in this
// process at address 15): a procedure with Data and Emission on unit 1, Reference and Dark
// on unit 2, 5 delays 0 to 40 ns and time zero 1 µs, run by the host's Measure on the
// module's window.
// - The open sends the current delay and the gate width; the run sends, per index and item,
//   channel A at entry + time zero ("%.12lf"); 5 frames with blocks 10, 12, 15 and 16, and
//   block 11 the procedure's formula (D - R) / (E - K) over them, computed apart.
// - Stop at index 2: idle, the frames measured kept, no later delay sent; a next run works.
// On the SCSI emulator: each port byte written; the Delay/Shutter window over a run and its
// Time0 Scan; the operator's spectrum judgement (NG, NG, OK; Stop with it open); auto-saved
// ".GTE" files reopened; two runs compared, saved as ".cmp" and reloaded.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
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
#include "platform/dialogs/file_dialog.h"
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
  // Keys of the procedure replaced (key, value) before it is written.
  void finishSetUp(const std::string& shutters, const std::vector<std::pair<std::string, std::string>>& keys = {}) {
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
    for (const auto& [k, v] : keys) {
      if (ini.find("\n" + k + "=") != std::string::npos) {
        setKey(ini, k, v);
        continue;
      }
      // A key the factory file lacks: into [Main] or into the procedure.
      const char* anchor = k == "SaveDirectory" ? "Judgement=" : "Delay_CurrentDelayIndex=";
      ini.replace(ini.find(anchor), 0, k + "=" + v + "\r\n");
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

  // The values of group item 9 (one per frame).
  std::vector<double> frameTimes(int group) {
    tagGROUPINFO info{};
    Datapool_GetGroupInformation(group, &info);
    auto* t = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES));
    return t ? std::vector<double>(t, t + info.wSampleCount) : std::vector<double>();
  }
  std::vector<double> blockCopy(int group, int frame, int kind) {
    tagGROUPINFO info{};
    Datapool_GetGroupInformation(group, &info);
    const double* b = block(group, frame, kind);
    return b ? std::vector<double>(b, b + info.wPoints) : std::vector<double>();
  }
  // The module's windows (keys of main windows with a group), oldest first.
  std::vector<int> windowKeys() {
    std::vector<int> out;
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QMainWindow*>(w))
        if (HWND k = platform::windowHandleOf(w); k && groupOf(static_cast<int>(k)) > 0) out.push_back(static_cast<int>(k));
    std::sort(out.begin(), out.end());
    return out;
  }
  template <typename T = QWidget>
  static T* control(QWidget* root, int id) {
    if (!root) return nullptr;
    if (T* w = root->findChild<T*>(QString::number(id))) return w;
    for (T* w : root->findChildren<T*>())  // a bar's buttons carry their id as a property
      if (w->property("controlId").toInt() == id) return w;
    return nullptr;
  }
  // The visible top-level window of that title.
  static QWidget* shown(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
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
  // Item 9: the list in its unit (ns), without time zero.
  EXPECT_EQ(frameTimes(group), (std::vector<double>{0, 10, 20, 30, 40}));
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
    startEmulated(
        "Info2_MeasShutter1=FALSE\r\nInfo2_MeasShutter2=TRUE\r\n"
        "Info5_MeasShutter1=FALSE\r\nInfo5_MeasShutter2=FALSE\r\n");
  }
  // The emulator with both units, the device module over it, then the host (the host saving
  // in the module's own format when asked: the file type after its two).
  void startEmulated(const std::string& shutters, const std::vector<std::pair<std::string, std::string>>& keys = {},
                     bool moduleFormat = false) {
    emu = std::make_unique<detemu::Session>(1);
    emu->addUnit({.adapter = 0, .target = 0});
    emu->addUnit({.adapter = 0, .target = 2});
    FlashHost::SetUp();
    std::filesystem::copy_file(DETLINK_LIBRARY, tree.file("libDetlink.so"));
    std::filesystem::copy_file(ASPI_MANAGER_LIBRARY, tree.file("libwnaspi32.so"));
    tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nSovUsb=FALSE\r\nShutterSleep=0\r\n");
    if (moduleFormat) {
      std::string host = InstallTree::read(tree.file("FactoryDefault/Orvex.ini"));
      host.replace(host.find("FileType=1"), 10, "FileType=2");
      tree.write("FactoryDefault/Orvex.ini", host);
    }
    finishSetUp(shutters, keys);
  }
  void TearDown() override {
    FlashHost::TearDown();
    emu.reset();
  }
  bool emulated() const override { return true; }
  // The port bytes written (target, byte), oldest first: parameter B commands that set the port.
  std::vector<std::pair<int, int>> portWrites() const {
    std::vector<std::pair<int, int>> out;
    for (const detemu::Command& c : emu->log())
      if (c.cdb.size() >= 2 && c.cdb[0] == 0x05 && c.cdb[1] != 0 && c.dataOut.size() == 15 && (c.dataOut[0] & 0x40))
        out.emplace_back(c.target, c.dataOut[8]);
    return out;
  }
  std::unique_ptr<detemu::Session> emu;
};

TEST_F(FlashHostEmulated, MeasureOnEmulatedUnitsLeavesEachUnitItsLastItemsPortByte) {
  bus.clearLog();
  emu->clearLog();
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
  // Each write: per index Dark (unit 2, both closed), Reference (unit 2, both open),
  // Emission (unit 1, both open), Data (unit 1, Xe only).
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < 5; ++i)
    for (auto [target, open] : {std::pair{2, 0x00}, std::pair{2, 0x60}, std::pair{0, 0x60}, std::pair{0, 0x40}})
      expected.emplace_back(target, static_cast<uint8_t>(~open) & 0x60);
  std::vector<std::pair<int, int>> written;
  for (auto [target, byte] : portWrites()) written.emplace_back(target, byte & 0x60);
  EXPECT_EQ(written, expected);
}

// The Delay/Shutter window over a run on the emulated units: opened by the Delay button, a
// line right while idle sends the next entry; during the run its editing is off and it shows
// the step's delay; after the run Time0 Scan takes the peak frame's delay (computed here from
// the stored Data blocks) plus the run's time zero, and sends the delay and the gate width.
TEST_F(FlashHostEmulated, TheDelayWindowFollowsTheRunAndTime0ScanTakesThePeak) {
  QWidget* frame = platform::windowWidget(static_cast<HWND>(key));
  auto* delayButton = control<QPushButton>(frame, 2113);
  ASSERT_NE(delayButton, nullptr);
  delayButton->click();
  QCoreApplication::processEvents();
  QWidget* d = shown("Delay / Shutter");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(delayButton->isChecked());
  bus.clearLog();
  control<QScrollBar>(d, 3583)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{"DT 2,1,+0.000001010000"}));
  EXPECT_EQ(control<QLabel>(d, 3608)->text().toStdString(), "10.000 ns");

  bus.clearLog();
  clock.arm([&] { return delaysSent().size() >= 10; });
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitFor([&] { return clock.held() || !app->IsMeasuring(); }));
  ASSERT_TRUE(clock.held());
  QCoreApplication::processEvents();
  EXPECT_EQ(control<QLabel>(d, 3608)->text().toStdString(), "20.000 ns");
  EXPECT_EQ(control<QScrollBar>(d, 3583)->value(), 2);
  for (int id : {3582, 3583, 3584, 3593, 3598, 3599}) EXPECT_FALSE(control(d, id)->isEnabled()) << id;
  clock.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(delaysSent().size(), 20u) << [&] {
    std::string all;
    for (const std::string& l : bus.sent(15)) all += l + "\n";
    return all;
  }();
  EXPECT_EQ(control<QLabel>(d, 3608)->text().toStdString(), "40.000 ns");
  for (int id : {3582, 3583, 3584, 3593, 3598, 3599}) EXPECT_TRUE(control(d, id)->isEnabled()) << id;

  // The emulated units give every frame the same counts: frame 3 is raised at one pixel.
  const int group = groupOf(key);
  tagGROUPINFO info{};
  ASSERT_EQ(Datapool_GetGroupInformation(group, &info), 1);
  ASSERT_EQ(info.wSampleCount, 5);
  const_cast<double*>(block(group, 3, BLOCKKIND_SAMPLE))[info.wPoints / 2] += 5000.0;
  int peak = -1;
  double best = 0;
  for (int f = 0; f < 5; ++f) {
    const double* y = block(group, f, BLOCKKIND_SAMPLE);
    const double m = *std::max_element(y, y + info.wPoints);
    if (peak < 0 || m > best) best = m, peak = f;
  }
  ASSERT_EQ(peak, 3);
  const double timeZero = frameTimes(group)[static_cast<size_t>(peak)] * 1e-9 + 1e-6;
  bus.clearLog();
  control<QPushButton>(d, 3592)->click();
  char expected[64];
  std::snprintf(expected, sizeof expected, "DT 2,1,+%.12lf", 40e-9 + timeZero);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{expected}));
  const std::vector<std::string> sent = bus.sent(15);
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& l) { return l.rfind("DT 3,", 0) == 0; }));
  // The close box: the button comes up.
  d->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(delayButton->isChecked());
}

// One delay (a frame per run), the Data step's spectrum judged by the operator (the judge
// fails on any spectrum: the peak between the cursors above 70000; the emulated units have
// no wavelength calibration, their x values are all 0, so both cursors at 0 take the first
// pixel), auto-save into a folder.
class FlashHostOneDelay : public FlashHostEmulated {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tree.file("saved"));
    std::vector<std::pair<std::string, std::string>> keys = {
        {"Delay_End", "0"}, {"AutoSave", "TRUE"}, {"SaveDirectory", tree.file("saved")}};
    if (judged())
      for (auto kv : std::initializer_list<std::pair<const char*, const char*>>{
               {"Info2_JudgeFlag", "TRUE"}, {"Info2_AutoJudge", "1"}, {"Info2_JudgeType", "0"},
               {"Info2_Cursor1", "0"}, {"Info2_Cursor2", "0"}, {"Info2_Operator1", "2"}, {"Info2_Value1", "70000"}})
        keys.emplace_back(kv.first, kv.second);
    startEmulated("", keys, true);
  }
  virtual bool judged() const { return false; }
  // The judgement dialog shown, if any.
  static QDialog* judgement() { return qobject_cast<QDialog*>(shown("Spectrum Judgement")); }
};

class FlashHostJudged : public FlashHostOneDelay {
 protected:
  bool judged() const override { return true; }
};

// NG, NG, OK: the Data step is acquired three times, the dialog each time showing the peak
// count the emulated unit gives; the run ends idle. Then Stop with the dialog open: it
// closes, nothing more is acquired, the run ends.
TEST_F(FlashHostJudged, TheOperatorJudgesNgNgOkAndStopClosesTheDialog) {
  const int before = emu->state(0).acquired;
  ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
  std::vector<std::string> values;
  ASSERT_TRUE(waitFor([&] {
    if (QDialog* j = judgement(); j && static_cast<int>(values.size()) < 3) {
      values.push_back(control<QLabel>(j, 3621)->text().toStdString());
      control<QPushButton>(j, values.size() < 3 ? 2 : 1)->click();
    }
    return !app->IsMeasuring();
  }));
  waitIdle();
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  ASSERT_EQ(values.size(), 3u);
  // The first pixel's count as the unit gives it with its shutter open.
  detemu::UnitState one = emu->state(0);
  const std::vector<double> x = [&] {
    const int g = groupOf(key);
    tagGROUPINFO info{};
    Datapool_GetGroupInformation(g, &info);
    auto* p = static_cast<const double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS));
    return p ? std::vector<double>(p, p + info.wPoints) : std::vector<double>();
  }();
  ASSERT_FALSE(x.empty());
  detemu::UnitState open = one;
  open.shutter = 1;
  ASSERT_EQ(x.front(), 0.0);
  const int peak = detemu::Session::pixelValue(open, 0, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%.3lf", static_cast<double>(peak));
  for (const std::string& v : values) EXPECT_EQ(v, text);
  // Unit 1 starts two acquisitions per step (the first exposure dropped): Emission's two,
  // Data's two and one more for each NG.
  EXPECT_EQ(one.acquired - before, 6);
  EXPECT_EQ(judgement(), nullptr);

  ASSERT_EQ(event(APLEV_MEASURE, key), 0);
  ASSERT_TRUE(waitFor([&] { return judgement() != nullptr || !app->IsMeasuring(); }));
  ASSERT_NE(judgement(), nullptr);
  emu->clearLog();
  event(APLEV_STOP, key);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(judgement(), nullptr);
  // After the stop no frame is read out (the acquisition is only ended).
  for (const detemu::Command& c : emu->log()) EXPECT_TRUE(c.cdb[0] != 0x0C && c.cdb[0] != 0x26) << int(c.cdb[0]);
}

// Two runs of one frame sent to the comparison and auto-saved: the ".cmp" holds both runs'
// Data to 6 decimals and reads back to the same file; "Sample0001.GTE" reopened in a new
// window holds the first run's blocks and its next run sends the same delay; a damaged copy
// opens no window.
TEST_F(FlashHostOneDelay, AutoSavedRunsReopenAndTwoRunsCompareThroughACmpFile) {
  QWidget* frame = platform::windowWidget(static_cast<HWND>(key));
  QPushButton* send = nullptr;
  for (QPushButton* b : frame->findChildren<QPushButton*>())
    if (b->text() == "Send to Comparison analysis") send = b;
  ASSERT_NE(send, nullptr);
  send->setChecked(true);
  ASSERT_EQ(event(APLEV_OPEN_COMPARISON, key), 0);
  const int group = groupOf(key);
  std::vector<std::vector<double>> runs;
  std::vector<std::string> firstDelays;
  for (int r = 0; r < 2; ++r) {
    bus.clearLog();
    ASSERT_EQ(event(APLEV_MEASURE, key), 0) << (boxes.empty() ? "" : boxes[0]);
    ASSERT_TRUE(waitIdle());
    if (r == 0) firstDelays = delaysSent();
    runs.push_back(blockCopy(group, 0, BLOCKKIND_SAMPLE));
    ASSERT_FALSE(runs.back().empty());
  }
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  ASSERT_EQ(firstDelays.size(), 4u);

  // The comparison saved through its dialog, loaded, saved again: the same bytes.
  std::string answer = tree.file("two.cmp");
  platform::setFileDialogHandler([&](const platform::FileDialogRequest&) { return std::optional<std::string>(answer); });
  ASSERT_EQ(event(APLEV_SAVE_COMPARISON, key), 0);
  const std::string cmp = InstallTree::read(answer);
  std::vector<std::vector<std::string>> rows;
  for (size_t at = 0; at < cmp.size();) {
    size_t end = cmp.find('\n', at);
    if (end == std::string::npos) end = cmp.size();
    std::string line = cmp.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    for (size_t f = 0;;) {
      const size_t tab = line.find('\t', f);
      fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
      if (tab == std::string::npos) break;
      f = tab + 1;
    }
    rows.push_back(fields);
    at = end + 1;
  }
  size_t head = 0;
  while (head < rows.size() && !(rows[head].size() > 3 && rows[head][2] == "Data-1")) ++head;
  ASSERT_LT(head, rows.size()) << cmp.substr(0, 400);
  EXPECT_EQ(rows[head][3], "Data-2");
  const size_t points = runs[0].size();
  ASSERT_GE(rows.size(), head + 1 + points);
  for (size_t j = 0; j < points; ++j)
    for (int e = 0; e < 2; ++e)
      ASSERT_NEAR(std::stod(rows[head + 1 + j][static_cast<size_t>(2 + e)]), runs[static_cast<size_t>(e)][j], 5e-7) << j;
  ASSERT_EQ(event(APLEV_LOAD_COMPARISON, key), 0);
  answer = tree.file("again.cmp");
  ASSERT_EQ(event(APLEV_SAVE_COMPARISON, key), 0);
  platform::setFileDialogHandler({});
  EXPECT_EQ(InstallTree::read(answer), cmp);

  // The auto-saved files, reopened.
  // One file per run, numbered on ("Sample0001.GTE" on; opening the comparison window
  // may advance the module's file number once as well).
  std::vector<std::string> saved;
  for (const auto& e : std::filesystem::directory_iterator(tree.file("saved"))) saved.push_back(e.path().string());
  std::sort(saved.begin(), saved.end());
  ASSERT_EQ(saved.size(), 2u);
  const std::string first = saved[0];
  for (const std::string& f : saved) {
    const std::string name = std::filesystem::path(f).filename().string();
    EXPECT_TRUE(name.rfind("Sample000", 0) == 0 && name.size() == 14 && name.substr(10) == ".GTE") << name;
  }
  const std::string bytes = InstallTree::read(first);
  EXPECT_EQ(bytes.substr(0, 8), "GTE 0110");
  const std::vector<int> before = windowKeys();
  tree.write("bad.GTE", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(app->OpenModuleWindow(tree.file("bad.GTE").c_str()));
  EXPECT_EQ(windowKeys(), before);
  boxes.clear();
  ASSERT_TRUE(app->OpenModuleWindow(first.c_str()));
  std::vector<int> after = windowKeys();
  ASSERT_EQ(after.size(), before.size() + 1);
  const int reopened = after.back() != key ? after.back() : after.front();
  const int again = groupOf(reopened);
  ASSERT_NE(again, group);
  EXPECT_EQ(blockCopy(again, 0, BLOCKKIND_SAMPLE), runs[0]);
  EXPECT_EQ(frameTimes(again), frameTimes(group));
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, reopened), 0) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(delaysSent(), firstDelays);
}
#endif

}  // namespace
}  // namespace orvex::test
