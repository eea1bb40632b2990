// The runs of a set whose absorption correction is applied, through the host, the device
// module's simulated detector and the test's simulated bus (GS610 at 2, WT210 at 1, Q812
// stage at "DEV7"): Linear, Log, time-pattern and angular runs, whole and stopped at a step.
// Each frame the set holds is the frame as delivered divided by the correction (the test's
// own, from the spectra or tables it was made of), once, and the set's quantities are those
// of the divided frame; a stop leaves exactly the frames and readings delivered.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "host/binding.h"
#include "host/host_fixture.h"
#include "host_tree.h"
#include "modules/colour/app/dazu_sets.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;
using colour::CDazuDataSet;

constexpr const char* kStageNotice = "Please make sure that the stage is at the 0 degree position.";

enum class Source { kMeasured, kDataFile };
enum class Kind { kLinear, kLog, kPattern, kAngular };

// The rows of the "Data File" tables: fewer than the group's points.
constexpr int kTableRows = 100;

class LumivoltHostAbsorptionRuns : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    bus.attach(2, gs);
    bus.attach(1, wt);
    bus.attach(7, q);
    gs->setReadingFunction([this](double level, bool voltageSource) {
      holdAtReading();
      return voltageSource ? level / 100.0 : 2.0 + 100.0 * level;
    });
    platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> guard(lock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    platform::setFileDialogHandler([&](const platform::FileDialogRequest&) { return answer; });
    InstallLumivoltTree(tree,
                    "[Main]\r\nLanguage=ENGLISH\r\nColorMeasType=1\r\n"
                    "[DAZUDlg]\r\nModelNo=0\r\nSourceMeterType=1\r\nSourceMeterPort=1\r\nStageDevName=DEV7\r\n"
                    "PowerMeterNo=1\r\n[PowerMeter]\r\nMeasureOnOff=TRUE\r\n");
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
    m = app->settings().modules[0].hModule;
    ASSERT_NE(m, 0u);
    keys = lumivoltWindowKeys(m);
    ASSERT_EQ(keys.size(), 2u);
  }
  void TearDown() override {
    release();
    if (app) {
      platform::pumpFor(300);
      app->CloseAll();
      QCoreApplication::sendPostedEvents();
      app.reset();
    }
    platform::setFileDialogHandler(nullptr);
    platform::setMessageBoxHandler(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& b : boxes)
      EXPECT_TRUE(b.find(kStageNotice) == 0 || b == "Remove Sample." || b == "Set Sample.") << b;
  }

  // The GS610's reading number at (counted from the arming, 1 the first) holds the step that
  // takes it, on the device's worker, until released (at most 10 s).
  void armHold(int at) {
    std::lock_guard<std::mutex> g(holdLock);
    holdAt = at;
    readings = 0;
    held = released = false;
  }
  void holdAtReading() {
    std::unique_lock<std::mutex> g(holdLock);
    if (++readings != holdAt || held) return;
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
    holdAt = 0;
    holdChanged.notify_all();
  }

  int groupOf(int key) { return host::apl::DoEventAction(m, APLMOD_MODULE_NUMBER, APLEV_WINDOW_CHECK, nullptr, key, 0); }
  int probeInt(int index, const char* name) { return probe<int (*)(int, const char*)>(m, "LumivoltProbe_Int")(index, name); }
  bool set(int index, const char* name, double value) {
    return probe<int (*)(int, const char*, double)>(m, "LumivoltProbe_Set")(index, name, value) == 1;
  }
  bool click(int index, int id) { return probe<int (*)(int, int)>(m, "LumivoltProbe_Click")(index, id) == 1; }
  bool idle(int index) { return probeInt(index, "measuring") == 0 && !app->IsMeasuring(); }
  CDazuDataSet dataSet(int index) {
    const CDazuDataSet* s = probe<const CDazuDataSet* (*)(int)>(m, "LumivoltProbe_DataSet")(index);
    return s ? *s : CDazuDataSet{};
  }
  bool frameQuantities(int index, int frame, double* out) {
    return probe<int (*)(int, int, double*)>(m, "LumivoltProbe_FrameQuantities")(index, frame, out) == 1;
  }
  // The absorption dialog's probes.
  bool absorptionClick(int index, int id) {
    return probe<int (*)(int, int)>(m, "LumivoltProbe_AbsorptionClick")(index, id) == 1;
  }
  int absorptionInt(int index, const char* name) {
    return probe<int (*)(int, const char*)>(m, "LumivoltProbe_AbsorptionInt")(index, name);
  }
  std::vector<double> absorptionArray(int index, const char* name) {
    auto fn = probe<int (*)(int, const char*, double*, int)>(m, "LumivoltProbe_AbsorptionArray");
    const int n = fn(index, name, nullptr, 0);
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) fn(index, name, out.data(), n);
    return out;
  }
  // The frames as delivered, kept by the probe before their correction replaced them.
  bool recordFrames(int index) { return probe<int (*)(int)>(m, "LumivoltProbe_RecordFrames")(index) == 1; }
  int recordedFrames(int index) {
    return probe<int (*)(int, int, double*, int, int*)>(m, "LumivoltProbe_RecordedFrame")(index, -1, nullptr, 0, nullptr);
  }
  // The frame as delivered; writes: how often a correction was written over it.
  std::vector<double> delivered(int index, int frame, int* writes) {
    auto fn = probe<int (*)(int, int, double*, int, int*)>(m, "LumivoltProbe_RecordedFrame");
    int n = 0;
    *writes = fn(index, frame, nullptr, 0, &n);
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) fn(index, frame, out.data(), n, &n);
    return out;
  }
  int points(int group) {
    tagGROUPINFO info{};
    return Datapool_GetGroupInformation(group, &info) == 1 ? info.wPoints : -1;
  }
  std::vector<double> pool(int group, int frame, int item) {
    const int n = points(group);
    auto* p = static_cast<const double*>(frame < 0 ? Datapool_GetGroupDataPtr(group, item)
                                                   : Datapool_GetBlockDataPtr(group, frame, item));
    return p && n > 0 ? std::vector<double>(p, p + n) : std::vector<double>();
  }

  // The correction of the dialog of window 0, applied, as the test computes it: from the
  // reference's and the sample's frames, or from the tables it wrote ("Data File"; 1.0 past
  // their rows, for a group of more points).
  std::vector<double> applyCorrection(Source source) {
    const int group = groupOf(keys[0]);
    std::vector<double> expected;
    EXPECT_EQ(probe<int (*)(int)>(m, "LumivoltProbe_AbsorptionShow")(0), 1);
    if (source == Source::kMeasured) {
      auto measured = [&](int button) {
        return absorptionClick(0, button) && pumpUntilDone([&] {
                 return absorptionInt(0, "pending") == 0 && !app->IsMeasuring() && absorptionInt(0, "firstMeasuring") == 0;
               }, 60);
      };
      EXPECT_TRUE(measured(3615));
      const std::vector<double> reference = pool(group, 0, BLOCKKIND_SAMPLE);
      EXPECT_TRUE(measured(3614));
      const std::vector<double> sample = pool(group, 0, BLOCKKIND_SAMPLE);
      EXPECT_EQ(sample.size(), reference.size());
      for (size_t i = 0; i < sample.size() && i < reference.size(); ++i)
        expected.push_back(reference[i] == 0 ? 0.0 : sample[i] / reference[i]);
    } else {
      // Reference 1, 2 or 3 (0 at row 7), sample a quarter step of it from 0.5 to 1.5: values
      // the tables hold exactly; 1.0 past the tables' rows.
      std::string ref = "@0\t0.000000\r\n", sample = ref;
      std::vector<double> r, s;
      for (int i = 0; i < kTableRows; ++i) {
        r.push_back(i == 7 ? 0.0 : 1.0 + i % 3);
        s.push_back(r.back() * (0.5 + 0.25 * (i % 5)));
        if (i == 7) s.back() = 2.0;
        ref += platform::strformatC("%.6f\t%.6f\r\n", 400.0 + i, r.back());
        sample += platform::strformatC("%.6f\t%.6f\r\n", 400.0 + i, s.back());
      }
      tree.write("ref.txp", ref);
      tree.write("sample.txp", sample);
      EXPECT_TRUE(absorptionClick(0, 3877));
      answer = tree.file("ref.txp");
      EXPECT_TRUE(absorptionClick(0, 3620));
      answer = tree.file("sample.txp");
      EXPECT_TRUE(absorptionClick(0, 3622));
      for (int i = 0; i < kTableRows; ++i)
        expected.push_back(r[static_cast<size_t>(i)] == 0 ? 0.0 : s[static_cast<size_t>(i)] / r[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(absorptionClick(0, 3616));  // Apply to the result
    EXPECT_TRUE(absorptionClick(0, 2));
    EXPECT_EQ(absorptionInt(0, "apply"), 1);
    EXPECT_EQ(absorptionInt(0, "visible"), 0);
    return expected;
  }

  // Prepares a run of window 0's set of the kind: its planned points.
  int prepare(Kind kind) {
    auto sweep = [&](int method, double start, double end, double step) {
      return probe<int (*)(int, int, int, double, double, double)>(m, "LumivoltProbe_PrepareSweep")(0, 0, method, start, end, step) == 1;
    };
    switch (kind) {
      case Kind::kLinear:
        EXPECT_TRUE(sweep(0, 0, 4, 1));
        return 5;
      case Kind::kLog:
        EXPECT_TRUE(sweep(1, 1, 100, 3));
        return 3;
      case Kind::kPattern:
        // Two loops of two ON points and an OFF step: 2 x 3 + 1 points.
        tree.write("p.tpf",
                   "[TimeCount]\nNum=2\nLoop=2\n[TimeMeasure0]\nOutput=ON\nMeasureNum=2\nSleep=0\n"
                   "[TimeMeasure1]\nOutput=OFF\nMeasureNum=0\nSleep=0\n");
        EXPECT_EQ(probe<int (*)(int, const char*, double)>(m, "LumivoltProbe_UsePattern")(0, tree.file("p.tpf").c_str(), 4), 1);
        return 7;
      case Kind::kAngular:
        EXPECT_TRUE(sweep(0, 0, 4, 1));  // no time pattern
        EXPECT_TRUE(set(0, "mode", 2) && set(0, "sourceMode", 0) && set(0, "startInput", -20) && set(0, "endInput", 20) &&
                    set(0, "stepInput", 10) && set(0, "stepCount", 5) && set(0, "rotationUnit", 1));
        return 5;
    }
    return 0;
  }

  // Point i of a run of the kind is one of a step without output (the pattern's OFF).
  static bool outputOff(Kind kind, int i) { return kind == Kind::kPattern && (i == 3 || i == 6); }
  // The planned current (mA) of point i of a run of the kind; 0 without output.
  static double plannedMa(Kind kind, int i) {
    switch (kind) {
      case Kind::kLinear: return i;
      case Kind::kLog: return std::pow(10.0, i);
      case Kind::kPattern: return outputOff(kind, i) ? 0.0 : 4.0;
      case Kind::kAngular: return 5.0;
    }
    return NAN;
  }

  // The set of window 0 after a run: held frames of it, each the delivered frame divided by
  // the correction, divided once; its quantities those of the divided frame; the readings
  // of its points (the peer's voltage of the planned level, none without output), and of at
  // most one more point (the step the stop came in).
  void expectCorrectedRun(Kind kind, int held, std::vector<double> correction, bool stopped) {
    const int group = groupOf(keys[0]);
    const CDazuDataSet s = dataSet(0);
    EXPECT_EQ(s.alternativeSeries, 1);
    EXPECT_EQ(recordedFrames(0), held);
    const std::vector<double> x = pool(group, -1, GROUPITEM_XAXIS);
    ASSERT_GE(x.size(), correction.size());
    correction.resize(x.size(), 1.0);
    auto series = [&](colour::DazuSeries code) -> const std::vector<double>& { return s.series[static_cast<size_t>(code)]; };
    for (colour::DazuSeries code : {colour::kSeriesChromaX, colour::kSeriesChromaY, colour::kSeriesPeakWavelength,
                                    colour::kSeriesLuminance})
      EXPECT_EQ(series(code).size(), static_cast<size_t>(held)) << code;
    for (colour::DazuSeries code : {colour::kSeriesCurrent, colour::kSeriesVoltage}) {
      EXPECT_GE(series(code).size(), static_cast<size_t>(held)) << code;
      EXPECT_LE(series(code).size(), static_cast<size_t>(held) + (stopped ? 1 : 0)) << code;
    }
    for (int i = 0; i < held; ++i) {
      SCOPED_TRACE(i);
      const size_t k = static_cast<size_t>(i);
      const double mA = plannedMa(kind, i);
      EXPECT_NEAR(series(colour::kSeriesCurrent)[k], mA, 1e-9);
      EXPECT_NEAR(series(colour::kSeriesVoltage)[k], outputOff(kind, i) ? 0.0 : 2.0 + 100.0 * mA / 1000.0, 1e-4);
      int writes = 0;
      const std::vector<double> raw = delivered(0, i, &writes);
      EXPECT_EQ(writes, 1);
      ASSERT_EQ(raw.size(), correction.size());
      std::vector<double> divided(raw.size());
      for (size_t j = 0; j < raw.size(); ++j) divided[j] = correction[j] == 0 ? 0.0 : raw[j] / correction[j];
      const std::vector<double> stored = pool(group, i, BLOCKKIND_SAMPLE);
      ASSERT_EQ(stored.size(), divided.size());
      size_t differ = 0;
      for (size_t j = 0; j < stored.size(); ++j)
        if (stored[j] != divided[j]) ++differ;
      EXPECT_EQ(differ, 0u) << "of " << stored.size();
      EXPECT_NE(stored, raw);
      // The peak of the divided frame; the set's evaluation of the stored frame.
      const size_t peak = static_cast<size_t>(std::max_element(divided.begin(), divided.end()) - divided.begin());
      EXPECT_EQ(series(colour::kSeriesPeakWavelength)[k], x[peak]);
      double own[5] = {};
      ASSERT_TRUE(frameQuantities(0, i, own));
      EXPECT_EQ(series(colour::kSeriesChromaX)[k], own[3]);
      EXPECT_EQ(series(colour::kSeriesChromaY)[k], own[4]);
      EXPECT_NEAR(series(colour::kSeriesLuminance)[k], own[0], 1e-12 * std::max(1.0, std::fabs(own[0])));
    }
    for (const auto& values : s.series)
      for (double v : values) EXPECT_TRUE(std::isfinite(v));
  }

  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  std::mutex holdLock;
  std::condition_variable holdChanged;
  int holdAt = 0, readings = 0;
  bool held = false, released = false;
  std::vector<std::string> boxes;
  std::mutex lock;
  std::optional<std::string> answer;
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  HINSTANCE m = 0;
  std::vector<int> keys;
};

// Each run kind whole, then stopped while the step of its third reading is held (its
// frame never comes): the frames the set holds are exactly those delivered before.
TEST_P(LumivoltHostAbsorptionRuns, EachRunKindDividesExactlyTheFramesItHolds) {
  const std::vector<double> correction = applyCorrection(GetParam());
  ASSERT_FALSE(correction.empty());
  const std::vector<double> copy = absorptionArray(0, "set");
  ASSERT_GE(copy.size(), correction.size());
  EXPECT_TRUE(std::equal(correction.begin(), correction.end(), copy.begin()));
  const struct {
    const char* name;
    Kind kind;
    int holdAt;
  } kinds[] = {{"linear", Kind::kLinear, 3}, {"log", Kind::kLog, 2}, {"pattern", Kind::kPattern, 3},
               {"angular", Kind::kAngular, 3}};
  for (const auto& c : kinds) {
    SCOPED_TRACE(c.name);
    for (bool stop : {false, true}) {
      SCOPED_TRACE(stop ? "stopped" : "whole");
      const int planned = prepare(c.kind);
      ASSERT_TRUE(recordFrames(0));
      armHold(stop ? c.holdAt : 0);
      ASSERT_TRUE(click(0, 3541));
      if (stop) {
        ASSERT_TRUE(pumpUntilDone([&] { return isHeld() || idle(0); }, 30));
        ASSERT_TRUE(isHeld()) << readings << " readings, point " << probeInt(0, "point");
        QTimer::singleShot(100, [this] { release(); });
        ASSERT_TRUE(click(0, 3541));  // Stop
      }
      ASSERT_TRUE(pumpUntilDone([&] { return idle(0); }, 60)) << "point " << probeInt(0, "point");
      platform::pumpFor(300);
      const int point = probeInt(0, "point");
      if (stop) {
        EXPECT_GT(point, 0);
        EXPECT_LT(point, planned);
      } else {
        EXPECT_EQ(point, planned);
      }
      EXPECT_EQ(probeInt(0, "outputOn"), 0);
      ASSERT_NO_FATAL_FAILURE(expectCorrectedRun(c.kind, point, correction, stop));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, LumivoltHostAbsorptionRuns, ::testing::Values(Source::kMeasured, Source::kDataFile),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           return info.param == Source::kMeasured ? std::string("ReferenceAndSample") : std::string("DataFile");
                         });

}  // namespace
}  // namespace orvex::test
