// The host fixture of the Lumivolt host runs: an install tree with the host, the device
// module's simulated detector (debug mode, units at SCSI ids 0 and 2, the runnable tree's
// wavelength file of 300 to 900 nm), the module built with probes, the GPIB library and the
// stage driver beside it, and the test's simulated bus: a GS610 at 2 whose reading is a
// function of its level, a WT210 at 1 and a Q812 stage controller at "DEV7".
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "modules/dazu/lumivolt/lumivolt_tree.h"
#include "modules/colour/app/dazu_sets.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test::lumivolt {

namespace fs = std::filesystem;
using colour::CDazuDataSet;

constexpr const char* kStageNotice = "Please make sure that the stage is at the 0 degree position.";

// The GS610's reading (V) at a current level (A).
inline double deviceVoltage(double level, bool voltageSource) { return voltageSource ? level / 100.0 : 2.0 + 100.0 * level; }

class LumivoltHost : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    bus.attach(7, q);
    gs->setReadingFunction([this](double level, bool voltageSource) {
      holdAt(level);
      // A reading takes real time, as the instrument's does (the monitor loop's pauses take
      // none on this clock).
      if (readingMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(readingMs));
      return deviceVoltage(level, voltageSource);
    });
  }
  // The GS610's reading at a level of at least from (A) holds the step that takes it
  // (on the device's worker) until released, at most 10 s.
  void armHold(double from) {
    std::lock_guard<std::mutex> g(holdLock);
    holdFrom = from;
    held = released = false;
  }
  void holdAt(double level) {
    std::unique_lock<std::mutex> g(holdLock);
    if (held || level < holdFrom - 1e-12) return;
    held = true;
    holdChanged.notify_all();
    holdChanged.wait_for(g, std::chrono::seconds(10), [&] { return released; });
  }
  bool isHeld() {
    std::lock_guard<std::mutex> g(holdLock);
    return held;
  }
  void release() {
    std::lock_guard<std::mutex> g(holdLock);
    released = true;
    holdChanged.notify_all();
  }
  void TearDown() override {
    if (app) {
      platform::pumpFor(300);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setMessageBoxHandler(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(unexpected().empty()) << unexpected()[0];
  }
  // model: the DAZU model (0 luminous and angular, with the stage; 1 EQE, without); ini:
  // more of the module's settings.
  void start(int model = 0, const std::string& ini = "") {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    InstallLumivoltTree(tree,
                        "[Main]\r\nLanguage=ENGLISH\r\nAutoSave=TRUE\r\nColorMeasType=1\r\n"
                        "[DAZUDlg]\r\nModelNo=" + std::to_string(model) +
                            "\r\n" + sourceMeter + "StageDevName=DEV7\r\n"
                            "PowerMeterNo=1\r\n[PowerMeter]\r\nMeasureOnOff=TRUE\r\n" + ini);
    if (!hostIniMore.empty()) std::ofstream(tree.file("FactoryDefault/Orvex.ini"), std::ios::app) << hostIniMore;
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    std::set<int> found;
    for (QWidget* w : QApplication::allWidgets())
      if (HWND key = platform::windowHandleOf(w); key && groupOf(static_cast<int>(key)) > 0)
        found.insert(static_cast<int>(key));
    keys.assign(found.begin(), found.end());
    ASSERT_EQ(keys.size(), 2u);
  }
  // The boxes other than the dialogs' stage notices.
  std::vector<std::string> unexpected() const {
    std::vector<std::string> out;
    for (const std::string& b : boxes)
      if (b.find(kStageNotice) == std::string::npos) out.push_back(b);
    return out;
  }
  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int event(uint16_t code, int key, void* data = nullptr) {
    return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, code, data, key, 0);
  }
  int probe(int index, const char* name) { return test::probe<int (*)(int, const char*)>(m, "LumivoltProbe_Int")(index, name); }
  // A current sweep from start to end mA, Linear by step mA (method 0) or Log in step
  // points (method 1).
  bool prepareSweep(int index, double start, double end, double step, int mode = 0, int method = 0) {
    auto fn = test::probe<int (*)(int, int, int, double, double, double)>(m, "LumivoltProbe_PrepareSweep");
    return fn(index, mode, method, start, end, step) == 1;
  }
  bool set(int index, const char* name, double value) {
    return test::probe<int (*)(int, const char*, double)>(m, "LumivoltProbe_Set")(index, name, value) == 1;
  }
  int result(int index, const char* name) { return test::probe<int (*)(int, const char*)>(m, "LumivoltProbe_Result")(index, name); }
  // What graph g (0-3) of the set's result window was given: which 0 its x, 1 and up its
  // curves; empty for none.
  std::vector<double> graph(int index, int g, int which) {
    auto fn = test::probe<int (*)(int, int, int, double*, int)>(m, "LumivoltProbe_Graph");
    const int n = fn(index, g, which, nullptr, 0);
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) fn(index, g, which, out.data(), n);
    return out;
  }
  int graphCurves(int index, int g) { return test::probe<int (*)(int, int)>(m, "LumivoltProbe_GraphCurves")(index, g); }
  // An angular scan of the set from start to end degrees by step at level mA.
  bool prepareScan(int index, double start, double end, double step, double mA) {
    return set(index, "mode", 2) && set(index, "sourceMode", 0) && set(index, "startInput", start) &&
           set(index, "endInput", end) && set(index, "stepInput", step) && set(index, "stepCount", mA) &&
           set(index, "rotationUnit", 1);
  }
  // The Q812's stage position (axis 1).
  double stagePosition() const { return q->axis(1).position; }
  void clearBoxes() {
    std::lock_guard<std::mutex> guard(lock);
    boxes.clear();
  }
  int boxCount(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int>(std::count(boxes.begin(), boxes.end(), text));
  }
  // The text of a control of the set's window's data bar, after a select button (0 none)
  // and a position (0 as it is); "?" without the bar or control.
  std::string barText(int index, int id, int select = 0, int position = 0) {
    char text[64] = "";
    auto fn = test::probe<int (*)(int, int, int, int, char*, int)>(m, "LumivoltProbe_DataBar");
    return fn(index, select, position, id, text, sizeof text) == 1 ? std::string(text) : std::string("?");
  }
  bool click(int index, int id) { return test::probe<int (*)(int, int)>(m, "LumivoltProbe_Click")(index, id) == 1; }
  bool setText(int index, int id, const char* text) {
    return test::probe<int (*)(int, int, const char*)>(m, "LumivoltProbe_SetText")(index, id, text) == 1;
  }
  // The set held at 5 mA on 0.04 cm2 by a current source in the luminous mode.
  bool prepareMonitor(int index) {
    readingMs = 5;
    return set(index, "mode", 0) && set(index, "sourceMode", 0) && set(index, "monitorInput", 5) &&
           set(index, "monitorUnit", 1) && set(index, "areaCm2", 0.04);
  }
  // Monitoring or the output loop ended: the set's worker gone, the controls idle.
  bool loopEnded(int index) {
    return probe(index, "monitoring") == 0 && probe(index, "outputLoop") == 0 && probe(index, "workerRunning") == 0 &&
           !app->IsMeasuring();
  }
  CDazuDataSet dataSet(int index) {
    auto fn = test::probe<const CDazuDataSet* (*)(int)>(m, "LumivoltProbe_DataSet");
    const CDazuDataSet* s = fn(index);
    return s ? *s : CDazuDataSet{};
  }
  bool frameQuantities(int index, int frame, double* out) {
    return test::probe<int (*)(int, int, double*)>(m, "LumivoltProbe_FrameQuantities")(index, frame, out) == 1;
  }
  // Point i of the set against the set's own evaluation of frame i (the group's block i,
  // distinct per frame) and the test's computation from it: chromaticity, luminance (mode
  // 0) or luminous value (mode 1), the EQE, the current efficiency of the luminous model,
  // and the radiant flux's ratio to the frame's window integral (ratios collects it).
  void expectPointOfItsFrame(const CDazuDataSet& set, int i, int mode, std::vector<double>& ratios, int index = 0) {
    SCOPED_TRACE(i);
    const size_t k = static_cast<size_t>(i);
    auto at = [&](colour::DazuSeries code) {
      const std::vector<double>& v = set.series[static_cast<size_t>(code)];
      return k < v.size() ? v[k] : NAN;
    };
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); };
    double own[5] = {};
    ASSERT_TRUE(frameQuantities(index, i, own));
    EXPECT_EQ(at(colour::kSeriesChromaX), own[3]);
    EXPECT_EQ(at(colour::kSeriesChromaY), own[4]);
    const double L = own[0];
    EXPECT_TRUE(near(at(mode == 0 ? colour::kSeriesLuminance : colour::kSeriesLuminous), L)) << L;
    if (mode == 0) {
      const double j = at(colour::kSeriesCurrentDensity);
      EXPECT_TRUE(near(at(colour::kSeriesCurrentEfficiency), j == 0 ? 0.0 : L / (j * 10.0)));
    }
    EXPECT_TRUE(near(at(colour::kSeriesEqe), own[2])) << at(colour::kSeriesEqe) << " " << own[2];
    ASSERT_GT(own[1], 0.0);
    ratios.push_back(at(colour::kSeriesRadiantFlux) / own[1]);
    EXPECT_GT(ratios.back(), 0.0);
    EXPECT_TRUE(near(ratios.back(), ratios.front())) << ratios.back() << " " << ratios.front();
    for (const auto& values : set.series)
      for (double v : values) EXPECT_TRUE(std::isfinite(v));
  }
  static bool waitFor(const std::function<bool()>& done, int seconds = 60) { return pumpUntilDone(done, seconds); }
  bool idle(int index) { return probe(index, "measuring") == 0 && !app->IsMeasuring(); }
  // The current levels (A) applied and the output's switching (-2 on, -1 off) in order.
  std::vector<double> levelsAndOutput() const {
    std::vector<double> out;
    for (std::string t : bus.sent(2)) {
      while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
      const std::string level = ":SOURce:CURRent:LEVel ";
      if (t.compare(0, level.size(), level) == 0) out.push_back(platform::parseDoubleC(t.c_str() + level.size()));
      else if (t == ":OUTPut OFF") out.push_back(-1);
      else if (t == ":OUTPut ON") out.push_back(-2);
    }
    return out;
  }
  // The levels and switching on the bus since its log was cleared are expected's.
  void expectLevels(const std::vector<double>& expected, double tolerance = 1e-12) const {
    const std::vector<double> got = levelsAndOutput();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], tolerance) << k;
  }
  // A monitor run's switching at 5 mA (levels in A, -2 ON, -1 OFF): the level first, then
  // ON once, OFF last and once, and no other level.
  static void expectMonitorSwitching(const std::vector<double>& got) {
    ASSERT_GE(got.size(), 3u);
    EXPECT_NEAR(got[0], 5e-3, 1e-12);
    EXPECT_EQ(got[1], -2);
    EXPECT_EQ(got.back(), -1);
    EXPECT_EQ(std::count(got.begin(), got.end(), -2.0), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), -1.0), 1);
    for (double v : got) {
      if (v >= 0) {
        EXPECT_NEAR(v, 5e-3, 1e-12);
      }
    }
  }
  int points(int group) {
    tagGROUPINFO info{};
    return Datapool_GetGroupInformation(group, &info) == 1 ? info.wPoints : -1;
  }
  std::vector<double> block(int group, int frame, int kind) {
    const int n = points(group);
    auto* b = static_cast<const double*>(Datapool_GetBlockDataPtr(group, frame, kind));
    return b && n > 0 ? std::vector<double>(b, b + n) : std::vector<double>();
  }
  std::vector<std::string> files(const char* extension) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tree.path()))
      if (e.is_regular_file() && platform::equalsNoCase(e.path().extension().string(), extension))
        out.push_back(e.path().string());
    return out;
  }

  // Pauses take no time: the instruments' and the detector's.
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  std::mutex holdLock;
  std::condition_variable holdChanged;
  double holdFrom = 1e9;
  bool held = false, released = false;
  std::atomic<int> readingMs{0};
  // The module's source meter keys (the GS610 on the bus) and more of the host's settings.
  std::string sourceMeter = "SourceMeterType=1\r\nSourceMeterPort=1\r\n";
  std::string hostIniMore;
  std::vector<std::string> boxes;
  mutable std::mutex lock;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

}  // namespace orvex::test::lumivolt
