// The standard-LED dialogs of the first window's set through the host: Lumivolt on the device
// module's simulated detector (debug mode) with the test's simulated GS610 and WT210, the set
// monitoring in LED mode while its "Cal" button (3686) runs the dialog modally. The live value
// follows the frames the set processes and equals the test's own computation from the frame
// it was taken from; Set scales the set's luminous value from the next frame on and Cancel
// gives the stored coefficient back; Save appends the history line to the standard's file
// and the module writes LedType, StandardCoeff (or StandardCoeff2) and StandardCoeffName to
// its ini when it closes.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "framework/numeric/deltalambda.h"
#include "host/binding.h"
#include "host/host_fixture.h"
#include "modules/colour/colorimetry/colour_tables.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

// Pauses take no time, except the rest after each frame the set processes while it monitors
// and the monitor cycle's (100 ms, of which 10 ms are slept): the frames come at a pace the
// interface thread keeps up with, and the set's state holds still between two of them.
class PacedClock : public platform::ManualClock {
 public:
  void sleepMs(uint32_t ms) override {
    if (ms == 100) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::ManualClock::sleepMs(ms);
  }
};

// The standards' folder: A certifies 100 and has three lines, B has a history.
constexpr const char* kStandardA = "100\r\nLamp A\r\nCertified 2011\r\n";
constexpr const char* kStandardB = "250\r\nLamp B\r\nCertified 2010\r\n2010/01/02 03:04 coef = 2.500\r\n";

// The "Standard" live value by its definition: the spectrum on the whole nanometres from
// the first to the last it spans, normalised at the grid point nearest 555 nm (the first on
// a tie, grid point 0 to start with), weighted with the 1931 y-bar interpolated in its 5-nm
// table over 360 to 830 nm, scaled so that the weighted sum gives v / 683.
double OwnStandardValue(const std::vector<double>& x, const std::vector<double>& y, double v) {
  std::vector<double> gx, gy;
  framework::Rebin(x, y, gx, gy, 1.0);
  const double g0 = std::ceil(x.front()), g1 = std::floor(x.back());
  EXPECT_EQ(gx.size(), static_cast<size_t>(g1 - g0 + 1));
  if (gx.empty()) return NAN;
  EXPECT_EQ(gx.front(), g0);
  EXPECT_EQ(gx.back(), g1);
  auto inRange = [](double w) { return w >= 360 && w <= 830; };
  size_t ref = 0;
  for (size_t k = 0; k < gx.size(); ++k)
    if (inRange(gx[k]) && std::fabs(gx[k] - 555) < std::fabs(gx[ref] - 555)) ref = k;
  if (gy[ref] == 0) return 0;
  const auto& t = colour::tables::kCmf5nm[0];
  double s = 0, n = 0;
  for (size_t k = 0; k < gx.size(); ++k) {
    if (!inRange(gx[k])) continue;
    const int b = std::min(static_cast<int>((gx[k] - 360) / 5), 93);
    const double ybar = t[b].y + (t[b + 1].y - t[b].y) * (gx[k] - (360.0 + 5 * b)) / 5;
    s += ybar * gy[k] / gy[ref];
    n += gy[k] / gy[ref];
  }
  return s == 0 ? 0 : v / (683 * s) * n;
}

// What the dialogs read of the set at one moment.
struct SetFrame {
  std::vector<double> x, y;
  double luminous = NAN, coefficient = NAN, radiantSum = NAN, own = NAN;
  int frame = -1;
  bool monitoring = false;
};

// The luminous value of point 0 over the set's coefficient: the raw value the dialog reads.
double RawOf(const SetFrame& f) { return f.luminous / f.coefficient; }

class LumivoltStandardHost : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    bus.attach(7, q);
    gs->setReadingFunction([](double level, bool voltageSource) { return voltageSource ? level / 100 : 2 + 100 * level; });
  }
  void TearDown() override {
    closeApp();
    platform::setMessageBoxHandler(nullptr);
  }
  void closeApp() {
    if (!app) return;
    if (m && setFrame().monitoring) click(0, 3540);
    platform::pumpFor(300);
    // The result windows closed with their measurement windows before the application.
    auto result = test::probe<int (*)(int, const char*)>(m, "LumivoltProbe_Result");
    for (int index = 0; m && index < 2; ++index)
      if (result(index, "open") == 1) result(index, "destroy");
    platform::pumpFor(100);
    app->CloseAll();
    QCoreApplication::sendPostedEvents();
    app.reset();
    m = 0;
  }
  // calDialog: 0 "Standard", 1 "Standard Watt".
  void start(int calDialog) {
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.addLibrary(LUMIVOLT_PROBE_DIR, "libLumivoltProbe.so");
    tree.addLibrary(ORVEX_BIN, "libMovedrv.so");
    for (const char* lib : {"libGPIB-32.so", "libDatapool.so", "libPlotline.so", "libPlotstack.so", "libPlotpair.so"})
      fs::create_symlink(std::string(ORVEX_BIN) + "/" + lib, tree.file(lib));
    fs::copy_file(std::string(RUNTREE_DIR) + "/Simulated.wc", tree.file("Simulated.wc"));
    folder = tree.file("standards");
    fs::create_directories(folder);
    tree.write("standards/A.txt", kStandardA);
    tree.write("standards/B.txt", kStandardB);
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nLED=LumivoltProbe.dll\r\n[Main]\r\nMonitorStart=FALSE\r\nFileType=2\r\n");
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/LumivoltProbe.ini",
               "[Main]\r\nLanguage=ENGLISH\r\nColorMeasType=1\r\n"
               "[DAZUDlg]\r\nModelNo=0\r\nSourceMeterType=1\r\nSourceMeterPort=1\r\nStageDevName=DEV7\r\n"
               "PowerMeterNo=1\r\nStandardFolderPath=" + folder + "\r\nStandardFolderPath2=" + folder +
               "\r\n[PowerMeter]\r\nMeasureOnOff=TRUE\r\nCondition=0\r\n[MoveStage]\r\nCalDialog=" +
               std::to_string(calDialog) + "\r\n");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
  }
  int probe(int index, const char* name) { return test::probe<int (*)(int, const char*)>(m, "LumivoltProbe_Int")(index, name); }
  bool set(int index, const char* name, double value) {
    return test::probe<int (*)(int, const char*, double)>(m, "LumivoltProbe_Set")(index, name, value) == 1;
  }
  bool click(int index, int id) { return test::probe<int (*)(int, int)>(m, "LumivoltProbe_Click")(index, id) == 1; }
  int standard(const char* name, int index = 0) {
    return test::probe<int (*)(int, const char*)>(m, "LumivoltProbe_StandardInt")(index, name);
  }
  bool act(const char* action, int arg = 0) {
    return test::probe<int (*)(const char*, int)>(m, "LumivoltProbe_StandardDo")(action, arg) == 1;
  }
  std::string valueText() {
    char out[128] = {};
    return test::probe<int (*)(char*, int)>(m, "LumivoltProbe_StandardText")(out, sizeof out) < 0 ? "?" : out;
  }
  std::string controlText(int index, int id) {
    char out[256] = {};
    return test::probe<int (*)(int, int, char*, int)>(m, "LumivoltProbe_ControlText")(index, id, out, sizeof out) < 0
               ? "?"
               : out;
  }
  SetFrame setFrame(int index = 0) {
    auto fn = test::probe<int (*)(int, double*, double*, int, double*)>(m, "LumivoltProbe_StandardFrame");
    SetFrame f;
    double out[6] = {};
    const int n = fn(index, nullptr, nullptr, 0, out);
    if (n <= 0) return f;
    f.x.resize(static_cast<size_t>(n));
    f.y.resize(static_cast<size_t>(n));
    fn(index, f.x.data(), f.y.data(), n, out);
    f.luminous = out[0], f.coefficient = out[1], f.radiantSum = out[2], f.frame = static_cast<int>(out[3]);
    f.monitoring = out[4] != 0;
    f.own = out[5];
    return f;
  }
  // The set monitors in LED mode at 10 mA, its point 0 luminous from the frames.
  void monitor() {
    ASSERT_TRUE(set(0, "mode", 3) && set(0, "sourceMode", 0));
    ASSERT_EQ(test::probe<int (*)(int, double)>(m, "LumivoltProbe_MonitorLevel")(0, 10), 1);
    // The simulated detector's dark is one noisy frame taken as the monitoring starts: one
    // above the frames' level leaves every luminous value at 0 (Y clamped), so the
    // monitoring starts again (with a new dark) until the frames give a luminous value.
    bool lit = false;
    for (int attempt = 0; attempt < 8 && !lit; ++attempt) {
      if (attempt > 0) {
        ASSERT_TRUE(click(0, 3540));  // Stop
        ASSERT_TRUE(pumpUntilDone([&] { return !setFrame().monitoring; }, 10));
        platform::pumpFor(200);
      }
      ASSERT_TRUE(click(0, 3540));
      lit = pumpUntilDone([&] {
        const SetFrame f = setFrame();
        return f.monitoring && f.luminous > 0;
      }, 3);
    }
    ASSERT_TRUE(lit) << "monitoring " << setFrame().monitoring << " luminous " << setFrame().luminous;
  }
  // Set of "Standard" while the raw value is above 0 (the frames' noise gives some of 0, on
  // which Set does nothing): the raw value before the click; the set's coefficient changed.
  double setWhileLit() {
    double before = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      EXPECT_TRUE(pumpUntilDone([&] { return RawOf(setFrame()) > 0; }, 10));
      before = RawOf(setFrame());
      EXPECT_TRUE(act("set"));
      if (setFrame().coefficient != 1.0) break;
    }
    return before;
  }
  // Runs work inside the standard dialog "Cal" opens (modally) on set 0; the dialog is
  // cancelled after it when still open.
  void runCal(const std::function<void()>& work) {
    bool ran = false;
    int tries = 0;
    std::function<void()> poll = [&] {
      if (standard("open") == 1) {
        ran = true;
        work();
        if (standard("open") == 1) act("cancel");
      } else if (++tries < 1000) {
        QTimer::singleShot(1, poll);
      }
    };
    QTimer::singleShot(0, poll);
    EXPECT_TRUE(click(0, 3686));
    EXPECT_TRUE(ran);
    EXPECT_EQ(standard("open"), 0);
  }
  // The dialog's value follows the frames: it equals the value computed by value(frame)
  // from the set's state of the moment, for `frames` different frames (values). The state
  // the set shows between two of its frames is the one the dialog last read.
  void expectFollows(const std::function<double(const SetFrame&)>& value, int frames = 3) {
    std::set<std::string> matched;
    std::string last;
    const bool done = pumpUntilDone([&] {
      const SetFrame f = setFrame();
      if (!f.monitoring || f.x.empty()) return false;
      const double own = value(f);
      last = valueText() + " against " + platform::strformatC("%.6f", own);
      const double shown = platform::parseDoubleC(valueText().c_str());
      if (std::isfinite(own) && std::fabs(shown - own) <= 1e-6 + 1e-9 * std::fabs(own)) matched.insert(valueText());
      return static_cast<int>(matched.size()) >= frames;
    }, 60);
    EXPECT_TRUE(done) << matched.size() << " values matched; last " << last;
  }
  std::string userIni() {
    for (const auto& e : fs::recursive_directory_iterator(tree.path()))
      if (e.is_regular_file() && e.path().filename() == "LumivoltProbe.ini" &&
          e.path().parent_path().filename() != "FactoryDefault")
        return InstallTree::read(e.path().string());
    return "";
  }
  static std::string key(const std::string& ini, const std::string& name) {
    const std::string k = "\n" + name + "=";
    const size_t at = ini.find(k);
    if (at == std::string::npos) return "?";
    const size_t from = at + k.size();
    return ini.substr(from, ini.find_first_of("\r\n", from) - from);
  }

  PacedClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  std::vector<std::string> boxes;
  std::mutex lock;
  InstallTree tree;
  std::string folder;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
};


TEST_F(LumivoltStandardHost, StandardFollowsTheFramesSetScalesAndCancelUndoes) {
  ASSERT_NO_FATAL_FAILURE(start(0));
  ASSERT_NO_FATAL_FAILURE(monitor());
  EXPECT_EQ(setFrame().coefficient, 1.0);
  const std::string field = controlText(0, 3760);
  runCal([&] {
    EXPECT_EQ(standard("watt"), 0);
    EXPECT_EQ(standard("entries"), 3);  // None, A, B
    EXPECT_EQ(standard("notified"), 1);
    ASSERT_TRUE(act("showValue"));
    EXPECT_EQ(standard("shown"), 1);
    // The value of each frame, the raw value being the set's luminous value of that frame.
    expectFollows([](const SetFrame& f) { return OwnStandardValue(f.x, f.y, RawOf(f)); });
    // Set with A (100): the coefficient is 100 over the raw value; the next frames' luminous
    // value is 100 times their raw value over the one Set took.
    ASSERT_TRUE(act("select", 1));
    const double before = setWhileLit();
    const SetFrame after = setFrame();
    ASSERT_GT(after.coefficient, 0.0);
    ASSERT_NE(after.coefficient, 1.0);
    // The raw value Set took: the frame's before the click, or the next one's.
    const double rawTaken = 100 / after.coefficient;
    EXPECT_TRUE(std::fabs(rawTaken - before) <= 1e-9 * before || std::fabs(rawTaken - RawOf(after)) <= 1e-9 * rawTaken)
        << rawTaken << " " << before << " " << RawOf(after);
    // The frames after it: their luminous value is the coefficient times the set's own
    // evaluation of the frame (a state seen between two frames).
    ASSERT_TRUE(pumpUntilDone([&] {
      const SetFrame f = setFrame();
      return f.luminous != after.luminous && f.own > 0 &&
             std::fabs(f.luminous - after.coefficient * f.own) <= 1e-9 * f.luminous;
    }, 30));
    // The raw value does not change with the coefficient: the live value still follows.
    expectFollows([](const SetFrame& f) { return OwnStandardValue(f.x, f.y, RawOf(f)); });
    ASSERT_TRUE(act("cancel"));
  });
  // Cancel gave StandardCoeff (1) back: the frames' luminous value is their raw value again.
  EXPECT_EQ(setFrame().coefficient, 1.0);
  const double cancelled = setFrame().luminous;
  ASSERT_TRUE(pumpUntilDone([&] {
    const SetFrame f = setFrame();
    return f.luminous != cancelled && std::fabs(f.luminous - f.own) <= 1e-9 * f.own;
  }, 30));
  EXPECT_EQ(standard("notifiedAny"), 0);
  EXPECT_EQ(controlText(0, 3760), field);
  closeApp();
  // Nothing was saved: the standards' files and the stored coefficient as they were.
  EXPECT_EQ(InstallTree::read(folder + "/A.txt"), kStandardA);
  EXPECT_EQ(InstallTree::read(folder + "/B.txt"), kStandardB);
  const std::string ini = userIni();
  EXPECT_NE(key(ini, "StandardCoeffName"), "A");
  std::lock_guard<std::mutex> guard(lock);
  for (const std::string& b : boxes) EXPECT_NE(b.find("0 degree"), std::string::npos) << b;
}

TEST_F(LumivoltStandardHost, StandardSaveAppendsTheHistoryAndTheIniKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(start(0));
  ASSERT_NO_FATAL_FAILURE(monitor());
  double coefficient = 0;
  runCal([&] {
    ASSERT_TRUE(act("clock"));
    ASSERT_TRUE(act("select", 1));
    setWhileLit();
    coefficient = setFrame().coefficient;
    ASSERT_GT(coefficient, 0.0);
    ASSERT_NE(coefficient, 1.0);
    ASSERT_TRUE(act("save"));
  });
  // The set keeps the coefficient; its standard field shows the name.
  EXPECT_EQ(setFrame().coefficient, coefficient);
  EXPECT_EQ(controlText(0, 3760), "A");
  EXPECT_EQ(InstallTree::read(folder + "/A.txt"),
            std::string(kStandardA) + platform::strformatC("2011/04/05 09:07 coef = %.3f\r\n", coefficient));
  EXPECT_EQ(InstallTree::read(folder + "/B.txt"), kStandardB);
  closeApp();
  const std::string ini = userIni();
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(key(ini, "LedType"), "1");
  EXPECT_NEAR(platform::parseDoubleC(key(ini, "StandardCoeff").c_str()), coefficient, 1e-5 * coefficient);  // six digits
  EXPECT_EQ(key(ini, "StandardCoeffName"), "A");
}

// "Standard Watt": the value is the set's radiant sum of the frame times WattCoeff2 (1),
// StandardCoeff (1) and coefficient 2 over the condition's divisor (1); Set takes
// coefficient 2 = 250 x coefficient 2 / value for B and sends nothing to the set; Save
// appends its line and the ini keeps StandardCoeff2.
TEST_F(LumivoltStandardHost, StandardWattFollowsTheFramesAndSaves) {
  ASSERT_NO_FATAL_FAILURE(start(1));
  ASSERT_NO_FATAL_FAILURE(monitor());
  double coefficient2 = 0;
  runCal([&] {
    EXPECT_EQ(standard("watt"), 1);
    EXPECT_EQ(standard("notified"), 1);
    ASSERT_TRUE(act("clock"));
    expectFollows([](const SetFrame& f) { return f.radiantSum; });
    ASSERT_TRUE(act("select", 2));
    const double value = platform::parseDoubleC(valueText().c_str());
    ASSERT_GT(value, 0.0);
    ASSERT_TRUE(act("set"));
    coefficient2 = 250 / value;
    EXPECT_EQ(setFrame().coefficient, 1.0);
    expectFollows([&](const SetFrame& f) { return f.radiantSum * coefficient2; });
    ASSERT_TRUE(act("save"));
  });
  EXPECT_EQ(controlText(0, 3760), "B");
  EXPECT_EQ(InstallTree::read(folder + "/B.txt"),
            std::string(kStandardB) + platform::strformatC("2011/04/05 09:07 StandardCoeff2 = %.3f\r\n", coefficient2));
  EXPECT_EQ(InstallTree::read(folder + "/A.txt"), kStandardA);
  closeApp();
  const std::string ini = userIni();
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(key(ini, "LedType"), "2");
  EXPECT_NEAR(platform::parseDoubleC(key(ini, "StandardCoeff2").c_str()), coefficient2, 1e-5 * coefficient2);  // six digits
  EXPECT_EQ(key(ini, "StandardCoeffName"), "B");
}

}  // namespace
}  // namespace orvex::test

// The module library stays mapped after the application unloads it, and after these runs
// (monitoring with a modal dialog open) its statics' destructors meet windows and locks of
// an application that is gone: the program ends without running them.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(failed);
}
