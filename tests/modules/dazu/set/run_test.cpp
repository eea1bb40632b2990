// A DAZU run on the simulated GS610 (address 2; its reading a function of the level set):
// the level plans and their edge cases, a Linear and a Log sweep stepped frame by frame
// (levels on the bus in order, each point's values from its frame and reading, output off
// last), the refused starts, zero divisors, and a stop that arrives while a step runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dazu_frames_fake.h"
#include "instrument_settings.h"
#include "modules/dazu/set/dazu_run.h"
#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/gpib/backend.h"
#include "platform/binding.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;

TEST(DazuLevelPlan, PointCountsAndLevels) {
  const struct {
    double start, end, step;
    int points;
  } linear[] = {{0, 10e-3, 1e-3, 11}, {0, 10e-3, 3e-3, 4}, {0, 9e-3, 3e-3, 4}, {-0.3, 0.3, 0.1, 7},
                {0, 0.6, 0.1, 7},     {0, 10e-3, 2e-3, 6}, {0, 1, 0, 0},         {1, 1, 0.1, 0},
                {1, 0, 0.1, 0},       {-9, 9, 0.1, 181}};
  for (const auto& c : linear)
    EXPECT_EQ(LinearPointCount(c.start, c.end, c.step), c.points) << c.start << " " << c.end << " " << c.step;
  // The point meant at 0 is 0 exactly; the others are start + k x step.
  EXPECT_EQ(LinearLevel(-0.3, 0.1, 3), 0.0);
  EXPECT_EQ(LinearLevel(-9, 0.1, 90), 0.0);
  EXPECT_DOUBLE_EQ(LinearLevel(-0.3, 0.1, 6), 0.3);
  EXPECT_DOUBLE_EQ(LinearLevel(0, 3e-3, 3), 9e-3);

  const struct {
    double start, end, step;
    int points;
  } angular[] = {{-90, 90, 5, 37}, {-92.5, 90, 5, 0}, {-30, 30, 10, 7}, {0, 10, 20, 0},
                 {0, 10, 0.001, 0}, {10, 0, 5, 0},    {-0.3, 0.3, 0.1, 7}};
  for (const auto& c : angular)
    EXPECT_EQ(AngularPointCount(c.start, c.end, c.step), c.points) << c.start << " " << c.end << " " << c.step;

  EXPECT_NEAR(LogLevel(1e-3, 0.1, 3, 0), 1e-3, 1e-15);
  EXPECT_NEAR(LogLevel(1e-3, 0.1, 3, 1), 1e-2, 1e-15);
  EXPECT_NEAR(LogLevel(1e-3, 0.1, 3, 2), 0.1, 1e-15);
}

TEST(DazuPowerMeter, RepliesIntoItems) {
  // The simulated WT210's reply: 17 numbers, the time 0:1:30, a last number of 0 (no value).
  PowerMeterReadings r = ParsePowerMeterReply(gpibsim::Wt210::defaultValues().c_str());
  EXPECT_EQ(PowerMeterItem(r, 0), "1.00000E+00");
  EXPECT_EQ(PowerMeterItem(r, 1), "2.00000E+00");
  EXPECT_EQ(PowerMeterItem(r, 3), PowerMeterItem(r, 1));
  EXPECT_EQ(PowerMeterItem(r, 4), PowerMeterItem(r, 2));
  EXPECT_EQ(PowerMeterItem(r, 5), "4.00000E+00");
  EXPECT_EQ(PowerMeterItem(r, 18), "1.70000E+01");
  EXPECT_EQ(r.elapsed, 90);
  EXPECT_EQ(PowerMeterItem(r, 19), "0.1.30");
  EXPECT_EQ(PowerMeterItem(r, 20), "0.00000E+00");  // only the marker texts themselves mean no value

  const struct {
    const char* reply;
    int item;
    const char* text;
    double value;
  } cases[] = {
      {"9.91E+37,2.0E-02,6.0E-02", 0, "", 0.0},          // no-data marker
      {"9.9E+37,2.0E-02", 0, "", 0.0},
      {"0.0E+00,2.0E-02", 0, "", 0.0},
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 1, "2.0E-02", 0.02},  // five fields
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 5, "4", 4.0},
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 6, "5", 5.0},
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 7, "", 0.0},       // missing: no value
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 20, "", 0.0},
      {"3.0E+00,2.0E-02,6.0E-02,4,5", 25, "", 0.0},      // outside the items
      {"3.0E+00,2.0E-02,6.0E-02,4,5", -1, "", 0.0},
      {"", 0, "", 0.0},
      {"1.5E+00xyz", 0, "1.5E+00", 1.5},                  // the last field ends past its exponent
      {"abc,1.2.3,2.0E-02", 0, "abc", 0.0},                // malformed numbers count 0
      {"abc,1.2.3,2.0E-02", 1, "1.2.3", 0.0},
  };
  for (const auto& c : cases) {
    PowerMeterReadings p = ParsePowerMeterReply(c.reply);
    EXPECT_EQ(PowerMeterItem(p, c.item), c.text) << c.reply << " " << c.item;
    EXPECT_EQ(PowerMeterValue(p, c.item), c.value) << c.reply << " " << c.item;
  }
  std::string timed;
  for (int k = 0; k < 17; ++k) timed += "1.0E+00,";
  PowerMeterReadings t = ParsePowerMeterReply((timed + "1,2,3,7.5E-01").c_str());
  EXPECT_EQ(t.elapsed, 3723);
  EXPECT_EQ(PowerMeterItem(t, 19), "1.2.3");
  EXPECT_EQ(PowerMeterItem(t, 20), "7.5E-01");
  // A reply longer than 21 fields keeps the first 21.
  PowerMeterReadings longer = ParsePowerMeterReply((timed + "1,2,3,7.5E-01,9,9,9").c_str());
  EXPECT_EQ(PowerMeterItem(longer, 20), "7.5E-01");
  // A damaged time field of any size gives a time, not an overflow.
  PowerMeterReadings huge = ParsePowerMeterReply((timed + "99999999999999999999,-99999999999999999999,3").c_str());
  EXPECT_EQ(huge.elapsed, 1000000000LL * 3600 - 1000000000LL * 60 + 3);
}

struct RecordingHost : IDazuRunHost {
  std::mutex lock;
  std::vector<std::string> boxes;
  std::vector<int> counts, exposures, intervals, darkCounts, shutter;
  int starts = 0, stops = 0, darks = 0, ended = 0, updates = 0;
  int angularEnded = 0, unsaved = 0, absorption = 0, ledMeasured = 0, standardLed = 0;
  std::map<int, std::string> shown;
  std::function<bool()> confirm = [] { return true; };
  std::function<void(bool)> moving = [](bool) {};
  int groupPoints = 0;
  void SetShutter(int open) override { shutter.push_back(open); }
  void NotifyStandardLed() override { ++standardLed; }
  void ShowMoving(bool show) override { moving(show); }
  void AngularEnded() override { ++angularEnded; }
  bool Confirm(const std::string& text) override {
    boxes.push_back("?: " + text);
    return confirm();
  }
  void ShowText(int control, const std::string& text) override { shown[control] = text; }
  void DataUnsaved() override { ++unsaved; }
  void Absorption() override { ++absorption; }
  int GroupPoints() override { return groupPoints; }
  void LedMeasured(double) override { ++ledMeasured; }
  void SetExposure(int ms) override { exposures.push_back(ms); }
  int SetCount(int points) override {
    counts.push_back(points);
    return points;
  }
  void SetInterval(int seconds) override { intervals.push_back(seconds); }
  int StartMeasurement() override { return ++starts; }
  void StopMeasurement() override {
    std::lock_guard<std::mutex> g(lock);
    ++stops;
  }
  void Dark(int count) override {
    ++darks;
    darkCounts.push_back(count);
  }
  void PostUpdate() override {
    std::lock_guard<std::mutex> g(lock);
    ++updates;
  }
  void Box(const std::string& text, const std::string& caption) override { boxes.push_back(caption + ": " + text); }
  void RunEnded() override {
    std::lock_guard<std::mutex> g(lock);
    ++ended;
  }
};

// The reading of a current source: the voltage 2 V + 100 ohm x the current.
double deviceVoltage(double level, bool voltageSource) { return voltageSource ? level / 100.0 : 2.0 + 100.0 * level; }

struct DazuRun : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  FakeFrames frames;
  CDazuData data;
  std::unique_ptr<CDazuInstruments> inst;
  RecordingHost host;
  std::unique_ptr<CDazuRun> run;

  void SetUp() override {
    bus.attach(2, gs);
    gs->setReadingFunction(deviceVoltage);
    bindInstrumentSettings(&isettings);
    settings.SourceMeterType = 1;
    settings.ResourceName2 = "2";
    settings.PowerMeterNo = "";
    settings.ColorTableNew = 1;
    settings.CdCoeff = 2.0;
    settings.LmCoeff = 3.0;
    data.Bind(&settings, &frames);
    data.m_nMode = 0;
    data.m_nSourceMode = 0;
    data.m_nStepMethod = 0;
    data.m_nStartUnit = data.m_nEndUnit = data.m_nStepUnit = 1;  // mA
    data.m_dAreaCm2 = 0.04;
    data.m_nInterval = 1;
    frames.x = Axis(380, 780, 1);
    inst = std::make_unique<CDazuInstruments>(data, settings);
    inst->setBoxShower([](const std::string&, const std::string&) {});
    run = std::make_unique<CDazuRun>(data, *inst, settings, host);
  }
  void TearDown() override {
    run.reset();
    inst.reset();
    bindInstrumentSettings(nullptr);
  }
  // n frames with a Gaussian whose height and Y grow with the point.
  void makeFrames(int n) {
    frames.samples.clear();
    frames.luminanceY.clear();
    for (int k = 0; k < n; ++k) {
      frames.samples.push_back(Gaussian(frames.x, 520 + k, 15, 100.0 * (k + 1)));
      frames.luminanceY.push_back(10.0 * (k + 1));
    }
  }
  // The commands to the GS610, from the first level on: levels as numbers, OFF as -1,
  // ON as -2.
  std::vector<double> levelsAndOutput() const {
    std::vector<double> out;
    for (std::string t : bus.sent(2)) {
      if (!t.empty() && t.back() == '\n') t.pop_back();
      const std::string level = ":SOURce:CURRent:LEVel ", vlevel = ":SOURce:VOLTage:LEVel ";
      if (t.compare(0, level.size(), level) == 0) out.push_back(platform::parseDoubleC(t.c_str() + level.size()));
      else if (t.compare(0, vlevel.size(), vlevel) == 0) out.push_back(platform::parseDoubleC(t.c_str() + vlevel.size()));
      else if (t == ":OUTPut OFF") out.push_back(-1);
      else if (t == ":OUTPut ON") out.push_back(-2);
    }
    return out;
  }
  void stepAll() {
    for (int guard = 0; data.m_bMeasuring && guard < 100; ++guard) {
      std::lock_guard<std::mutex> g(run->stepLock());
      run->Step();
    }
  }
};

TEST_F(DazuRun, LinearSweepStepsEveryFrame) {
  data.m_dStartInput = 0;
  data.m_dEndInput = 10;
  data.m_dStepInput = 2;
  makeFrames(6);
  ASSERT_EQ(run->Start(), 0);
  EXPECT_TRUE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nSweepPoints, 6);
  EXPECT_EQ(host.counts, std::vector<int>{6});
  EXPECT_EQ(host.starts, 1);
  EXPECT_EQ(host.darks, 2);
  stepAll();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 6);
  EXPECT_EQ(host.ended, 1);
  // Levels in order, the output switched on once and off last.
  const std::vector<double> expected = {0, -2, 2e-3, 4e-3, 6e-3, 8e-3, 10e-3, -1};
  const std::vector<double> got = levelsAndOutput();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-12) << k;
  const double lum = data.LumCoeff();
  EXPECT_EQ(lum, 2.0);
  for (int i = 0; i < 6; ++i) {
    const double mA = 2.0 * i;
    EXPECT_NEAR(data.S(colour::kSeriesPlannedCurrent)[i], mA, 1e-12);
    EXPECT_NEAR(data.S(colour::kSeriesCurrent)[i], mA, 1e-12);
    EXPECT_NEAR(data.S(colour::kSeriesVoltage)[i], deviceVoltage(mA / 1000, false), 1e-4) << i;
    EXPECT_NEAR(data.S(colour::kSeriesCurrentDensity)[i], mA / 0.04, 1e-9);
    EXPECT_NEAR(data.S(colour::kSeriesLuminance)[i], 10.0 * (i + 1) * lum, 1e-9) << i;
    EXPECT_NEAR(data.S(colour::kSeriesPeakWavelength)[i], 520 + i, 1e-9);
    // No current at point 0: the efficiency is 0, not infinite.
    const double eff = data.S(colour::kSeriesCurrentEfficiency)[i];
    EXPECT_TRUE(std::isfinite(eff));
    EXPECT_NEAR(eff, i == 0 ? 0.0 : 10.0 * (i + 1) * lum / (mA / 0.04 * 10.0), 1e-9) << i;
  }
  for (const auto& s : data.set.series)
    for (double v : s) EXPECT_TRUE(std::isfinite(v));
  // A frame after the end does nothing.
  bus.clearLog();
  run->Step();
  EXPECT_TRUE(levelsAndOutput().empty());
}

TEST_F(DazuRun, LogSweepAppliesItsStoredLevels) {
  data.m_nStepMethod = 1;
  data.m_nStartUnit = data.m_nEndUnit = 2;  // A
  data.m_dStartInput = 0.001;
  data.m_dEndInput = 0.1;
  data.m_dStepCount = 3;
  // The correction coefficients as typed; an empty one keeps its value.
  data.m_sAllLightCoeff = "1.25";
  data.m_sEnergyCoeff = "0.5";
  data.m_sPhotonCoeff = "";
  data.m_dCoefPhoton = 0.75;
  makeFrames(3);
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(data.m_dCoefLuminance, 1.25);
  EXPECT_EQ(data.m_dCoefEnergy, 0.5);
  EXPECT_EQ(data.m_dCoefPhoton, 0.75);
  stepAll();
  const std::vector<double> got = levelsAndOutput();
  const std::vector<double> expected = {1e-3, -2, 1e-2, 0.1, -1};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-9) << k;
  EXPECT_NEAR(data.S(colour::kSeriesCurrent)[2], 100.0, 1e-9);
  EXPECT_EQ(data.m_nPoint, 3);
}

TEST_F(DazuRun, PowerEfficiencyOfAPoint) {
  // 3.0 V and 20 mA: 0.06 W; 0.3 lm gives 5 lm/W. No point yet, or no power: 0.
  EXPECT_EQ(run->CalcPowerEfficiency(0.3), 0.0);
  data.S(colour::kSeriesVoltage) = {3.0};
  data.S(colour::kSeriesCurrent) = {20.0};
  data.m_nPoint = 0;
  EXPECT_NEAR(run->CalcPowerEfficiency(0.3), 5.0, 1e-12);
  data.S(colour::kSeriesCurrent) = {0.0};
  EXPECT_EQ(run->CalcPowerEfficiency(0.3), 0.0);
}

TEST_F(DazuRun, RefusedStartsLeaveTheSetIdle) {
  const struct {
    int method, timeBehaviour;
    double start, end, step, count;
    int total;
  } cases[] = {
      {0, 0, 0, 10, 0, 0, 0},          // no step
      {0, 0, 10, 0, 1, 0, 0},          // end below start
      {0, 0, 0, 10000, 1e-3 * 1000, 0, 0},  // 10001 points
      {1, 0, 0, 10, 0, 3, 0},          // Log from 0
      {1, 0, 1, 10, 0, 1, 0},          // Log of 1 point
      {0, 1, 0, 0, 0, 0, 30001},       // 30001 time points
      {0, 1, -1, 0, 0, 0, 10},         // time behaviour below 0
  };
  for (const auto& c : cases) {
    host.boxes.clear();
    bus.clearLog();
    data.m_nStepMethod = c.method;
    data.m_bTimeBehavior = c.timeBehaviour;
    data.m_dStartInput = c.start;
    data.m_dEndInput = c.end;
    data.m_dStepInput = c.step;
    data.m_dStepCount = c.count;
    data.m_nMeasureTotal = c.total;
    EXPECT_NE(run->Start(), 0);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"ERROR: Measure range error."});
    EXPECT_FALSE(data.m_bMeasuring);
    EXPECT_FALSE(data.m_bOutputOn);
    EXPECT_TRUE(levelsAndOutput().empty());
  }
  EXPECT_EQ(host.starts, 0);
}

TEST_F(DazuRun, TimeBehaviourAndAVoltageSourceOnAnAreaOfZero) {
  data.m_bTimeBehavior = 1;
  data.m_nSourceMode = 1;
  data.m_nStartUnit = 2;  // V
  data.m_dStartInput = 3;
  data.m_nMeasureTotal = 4;
  data.m_dAreaCm2 = 0;
  makeFrames(4);
  frames.times = {0.0, 1.5, 3.0, 4.5};
  ASSERT_EQ(run->Start(), 0);
  stepAll();
  EXPECT_EQ(data.m_nPoint, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(data.S(colour::kSeriesPlannedVoltage)[i], 3.0);
    EXPECT_NEAR(data.S(colour::kSeriesCurrent)[i], 30.0, 1e-4);  // reading 0.03 A
    EXPECT_EQ(data.S(colour::kSeriesCurrentDensity)[i], 0.0);
    EXPECT_EQ(data.S(colour::kSeriesTime)[i], 1.5 * i);  // each frame's own time
  }
  for (const auto& s : data.set.series)
    for (double v : s) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(levelsAndOutput().back(), -1);
}

// With the power meter measuring the current: each point's current and voltage are its
// items 1 and 0, and a step shows the meter's voltage where the level stood.
TEST_F(DazuRun, PowerMeterReadingsOfASweep) {
  auto wt = std::make_shared<gpibsim::Wt210>();  // items 0 and 1: 1 V, 2 A
  bus.attach(1, wt);
  settings.PowerMeterNo = "1";
  settings.CurrentMeasure = 1;
  inst->OpenPowerMeter();
  data.m_dStartInput = 0;
  data.m_dEndInput = 4;
  data.m_dStepInput = 2;
  makeFrames(3);
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(host.shown[3537], "0.000");  // the start shows the level
  stepAll();
  EXPECT_EQ(data.m_nPoint, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(data.S(colour::kSeriesCurrent)[static_cast<size_t>(i)], 2000.0);
    EXPECT_EQ(data.S(colour::kSeriesVoltage)[static_cast<size_t>(i)], 1.0);
    EXPECT_EQ(data.S(colour::kSeriesCurrentDensity)[static_cast<size_t>(i)], 2000.0 / 0.04);
  }
  EXPECT_EQ(host.shown[3537], "1.000");
  EXPECT_EQ(host.shown[3538], "V");
  EXPECT_EQ(host.shown[3539], "2.000");
  EXPECT_EQ(host.shown[3549], "A");
}

// A stop from the UI thread while the worker steps: the step finishes its point, no level
// follows the output's OFF, and later frames are not processed.
TEST_F(DazuRun, StopWhileAStepRunsLeavesTheOutputOff) {
  for (int repeat = 0; repeat < 20; ++repeat) {
    data.m_bSourceOpen = 0;
    bus.clearLog();
    data.m_dStartInput = 0;
    data.m_dEndInput = 10;
    data.m_dStepInput = 1;
    makeFrames(11);
    ASSERT_EQ(run->Start(), 0);
    std::atomic<bool> go{false};
    std::thread worker([&] {
      while (!go) std::this_thread::yield();
      for (int k = 0; k < 11 && data.m_bMeasuring; ++k) {
        std::lock_guard<std::mutex> g(run->stepLock());
        run->Step();
      }
    });
    go = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (repeat % 5)));
    run->Stop();
    worker.join();
    EXPECT_FALSE(data.m_bMeasuring);
    EXPECT_FALSE(data.m_bOutputOn);
    const std::vector<double> got = levelsAndOutput();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), -1) << repeat;
    // Each stored point has its values.
    const size_t points = data.S(colour::kSeriesCurrent).size();
    EXPECT_GE(data.S(colour::kSeriesLuminance).size() + 1, points);
    bus.clearLog();
    run->Step();
    EXPECT_TRUE(levelsAndOutput().empty());
  }
}

// ---- Angular scans on the Q812 stage (DEV7 through the stage driver) ----

struct DazuAngularRun : DazuRun {
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  std::vector<double> positions;  // where the stage stood after each move of the run
  int movesShown = 0;
  void SetUp() override {
    DazuRun::SetUp();
    bus.attach(7, q);
    settings.StageDevName = "DEV7";
    settings.StageZero = 2;
    settings.SoftLimitCW = 90;
    settings.SoftLimitCCW = -90;
    inst->stage().setDriverFolder(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
    ASSERT_EQ(inst->PrepareStage(), 0);
    data.m_nMode = 2;
    data.m_dStartInput = -30;
    data.m_dEndInput = 30;
    data.m_dStepInput = 10;
    data.m_dStepCount = 5;  // the level, mA
    data.m_nRotationUnit = 1;
    host.moving = [this](bool show) {
      if (show) ++movesShown;
      else positions.push_back(inst->stage().GetPosition());
    };
  }
};

TEST_F(DazuAngularRun, ScanStepsTheStageAndEndsAtZero) {
  makeFrames(7);
  ASSERT_EQ(run->Start(), 0) << (host.boxes.empty() ? "" : host.boxes[0]);
  EXPECT_EQ(data.m_nSweepPoints, 7);
  EXPECT_EQ(host.counts, std::vector<int>{7});
  stepAll();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 7);
  EXPECT_EQ(host.angularEnded, 1);
  EXPECT_EQ(host.ended, 1);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes[0];
  // The start angle, then each angle of the scan; back at 0 after the end.
  ASSERT_EQ(positions.size(), 7u);
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(positions[static_cast<size_t>(k)], -30.0 + 10.0 * k, 1e-6) << k;
  EXPECT_NEAR(inst->stage().GetPosition(), 0.0, 1e-9);
  const auto& angle = data.S(colour::kSeriesAngle);
  ASSERT_EQ(angle.size(), 7u);
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(angle[static_cast<size_t>(k)], -30.0 + 10.0 * k);
  EXPECT_EQ(angle[3], 0.0);
  EXPECT_EQ(data.m_nZeroAngleIndex, 3);
  // One level held through the scan, OFF last.
  std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
  for (double v : got)
    if (v >= 0) EXPECT_NEAR(v, 5e-3, 1e-12);
  // Each point's luminance from its own frame; the 0-degree point normalises the
  // distribution; the coefficient is the sphere integral over the Lambertian one.
  const double lum = data.LumCoeff();
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(data.S(colour::kSeriesLuminance)[static_cast<size_t>(i)], 10.0 * (i + 1) * lum, 1e-9);
  EXPECT_NEAR(data.S(colour::kSeriesDistribution)[3], 1.0, 1e-12);
  double lambert = 0;
  for (int i = 0; i < 7; ++i) {
    const double th = (i * 10.0 - 30.0) * 3.141592654 / 180;
    lambert += 6.283185308 * std::fabs(std::cos(th)) * std::fabs(std::sin(th)) * 10.0 * 3.141592654 / 180;
  }
  EXPECT_NEAR(data.m_dLambertSum[0], lambert, 1e-12);
  EXPECT_GT(data.m_dSphereSum[0], 0.0);
  EXPECT_NEAR(data.m_dCoefLuminance, data.m_dSphereSum[0] / lambert, 1e-12);
  EXPECT_EQ(host.shown[3537], "30.000");
  EXPECT_EQ(host.shown[3538], "degree");
  for (const auto& s : data.set.series)
    for (double v : s) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(DazuAngularRun, RefusedScans) {
  const struct {
    double start, end, step;
    const char* box;
  } cases[] = {
      {-92.5, 90, 5, "ERROR: Measure range error."},
      {-90, 95, 5, "ERROR: Angle range over 90.00."},
      {-95, 90, 5, "ERROR: Angle range over -90.00."},
      {0, 10, 20, "ERROR: Measure range error."},
  };
  for (const auto& c : cases) {
    host.boxes.clear();
    bus.clearLog();
    data.m_dStartInput = c.start;
    data.m_dEndInput = c.end;
    data.m_dStepInput = c.step;
    EXPECT_NE(run->Start(), 0);
    EXPECT_EQ(host.boxes, std::vector<std::string>{c.box});
    EXPECT_FALSE(data.m_bMeasuring);
    EXPECT_TRUE(levelsAndOutput().empty());
  }
  // -90 to 90 by 5: 37 points.
  data.m_dStartInput = -90;
  data.m_dEndInput = 90;
  data.m_dStepInput = 5;
  host.boxes.clear();
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(data.m_nSweepPoints, 37);
  run->Stop();
}

// A move that fails mid-scan ends the run with the points measured, each with its values
// (the point counter advanced once).
TEST_F(DazuAngularRun, AFailedMoveEndsTheScanWithItsPoints) {
  makeFrames(7);
  host.moving = [this](bool show) {
    if (show && ++movesShown == 4) inst->stage().Stop();  // the move to the third angle
  };
  ASSERT_EQ(run->Start(), 0);
  stepAll();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 2);
  EXPECT_EQ(host.boxes, std::vector<std::string>{"Error: Stage control failure."});
  EXPECT_EQ(data.S(colour::kSeriesAngle).size(), 2u);
  EXPECT_EQ(data.S(colour::kSeriesLuminance).size(), 2u);
  EXPECT_EQ(levelsAndOutput().back(), -1);
  EXPECT_FALSE(data.m_bOutputOn);
  EXPECT_EQ(host.ended, 1);
}

// A stop while the stage moves to the next angle: the move ends, the step shows no failure,
// the output goes off last and the stage goes back to 0.
TEST_F(DazuAngularRun, StopDuringAMoveEndsItAndReturnsTheStage) {
  makeFrames(7);
  ASSERT_EQ(run->Start(), 0);
  q->setMotionPolls(-1);  // the next move never ends by itself
  std::thread worker([&] {
    std::lock_guard<std::mutex> g(run->stepLock());
    run->Step();
  });
  while (q->axis(1).moving == 0) std::this_thread::yield();
  q->setMotionPolls(1);
  const auto start = std::chrono::steady_clock::now();
  run->Stop();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  worker.join();
  EXPECT_LT(ms, 1000);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes[0];
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_FALSE(data.m_bOutputOn);
  EXPECT_EQ(data.m_nPoint, 1);
  // The move was cut by the stop, or (on a slow machine) had just ended: nothing follows
  // the output's OFF either way.
  EXPECT_LE(data.S(colour::kSeriesAngle).size(), 2u);
  EXPECT_EQ(levelsAndOutput().back(), -1);
  EXPECT_NEAR(inst->stage().GetPosition(), 0.0, 1e-9);
  bus.clearLog();
  run->Step();
  EXPECT_TRUE(levelsAndOutput().empty());
}

// A stop while the start's stage return is under way: the start ends without a failure
// box, no level was applied, and the stage is back at 0.
TEST_F(DazuAngularRun, StopDuringTheStartsMove) {
  q->setMotionPolls(-1);  // the start's first move never ends by itself
  host.moving = [](bool) {};  // the stop comes from a second thread here
  std::thread stopper([&] {
    while (q->axis(1).moving == 0) std::this_thread::yield();
    q->setMotionPolls(1);
    run->Stop();
  });
  EXPECT_NE(run->Start(), 0);
  stopper.join();
  EXPECT_TRUE(host.boxes.empty()) << host.boxes[0];
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_FALSE(data.m_bOutputOn);
  for (double v : levelsAndOutput()) EXPECT_EQ(v, -1);
  EXPECT_EQ(host.starts, 0);
  EXPECT_NEAR(inst->stage().GetPosition(), 0.0, 1e-9);
}

// ---- A time pattern ----

// A time series at 4 mA following the pattern text, over frames frames.
void usePattern(DazuRun& t, const TempFolder& folder, const std::string& pattern, int frames) {
  t.data.m_sPatternFile = folder.write("p.tpf", pattern);
  t.data.m_bTimeBehavior = 1;
  t.data.m_bPatternFile = 1;
  t.data.m_dStartInput = 4;
  t.makeFrames(frames);
}

TEST_F(DazuRun, TimePatternOfNineteenPoints) {
  TempFolder folder;
  usePattern(*this, folder,
             "[TimeCount]\nNum=2\nLoop=3\n"
             "[TimeMeasure0]\nOutput=ON\nMeasureNum=5\nSleep=2\n"
             "[TimeMeasure1]\nOutput=OFF\nMeasureNum=0\nSleep=7\n",
             19);
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(host.counts, std::vector<int>{19});
  stepAll();
  EXPECT_EQ(data.m_nPoint, 19);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(host.stops, 0);
  for (int i = 0; i < 19; ++i) {
    const bool off = i == 6 || i == 12 || i == 18;
    EXPECT_EQ(data.S(colour::kSeriesCurrent)[static_cast<size_t>(i)], off ? 0.0 : 4.0) << i;
    EXPECT_EQ(data.S(colour::kSeriesVoltage)[static_cast<size_t>(i)] == 0.0, off) << i;
  }
  // Two darks at the start, one with the shutter closed after each OFF step.
  EXPECT_EQ(host.darkCounts, (std::vector<int>{2, 2, 0, 0, 0}));
  EXPECT_EQ(host.shutter, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  ASSERT_EQ(host.intervals.size(), 20u);
  EXPECT_EQ(host.intervals[0], 2);
  EXPECT_EQ(std::count(host.intervals.begin(), host.intervals.end(), 7), 3);
  // Six levels (point 0 and five), OFF, then five levels and OFF twice more, OFF last.
  std::vector<double> got = levelsAndOutput();
  std::vector<double> expected;
  for (int loop = 0; loop < 3; ++loop) {
    for (int k = 0; k < (loop == 0 ? 6 : 5); ++k) {
      expected.push_back(4e-3);
      if (k == 0) expected.push_back(-2);
    }
    expected.push_back(-1);
  }
  expected.push_back(-1);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-12) << k;
  // An unreadable pattern refuses the start.
  data.m_sPatternFile = folder.file("none.tpf");
  host.boxes.clear();
  EXPECT_NE(run->Start(), 0);
  EXPECT_EQ(host.boxes, std::vector<std::string>{"ERROR: Pattern file error."});
}

// A pattern that opens with a step without output: point 0 without current, and the run
// ends one frame before the count the spectrometer was given, so its measurement is stopped.
TEST_F(DazuRun, APatternThatStartsOffAndEndsEarly) {
  TempFolder folder;
  usePattern(*this, folder,
             "[TimeCount]\nNum=2\nLoop=1\n"
             "[TimeMeasure0]\nOutput=OFF\nMeasureNum=0\nSleep=1\n"
             "[TimeMeasure1]\nOutput=ON\nMeasureNum=5\nSleep=3\n",
             7);
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(host.counts, std::vector<int>{7});
  EXPECT_EQ(data.S(colour::kSeriesCurrent), std::vector<double>{0.0});
  EXPECT_FALSE(data.m_bOutputOn);
  stepAll();
  EXPECT_EQ(data.m_nPoint, 6);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(data.S(colour::kSeriesCurrent), (std::vector<double>{0, 4, 4, 4, 4, 4}));
  EXPECT_EQ(levelsAndOutput().back(), -1);
}

// ---- LED mode ----

struct DazuLedRun : DazuRun {
  void SetUp() override {
    DazuRun::SetUp();
    data.m_nMode = 3;
    data.m_dStartInput = 20;  // mA
    data.m_bMultiMeasure = 1;
    data.m_nMultiCount = 3;
    makeFrames(3);
  }
  // Output switchings only.
  std::vector<double> switchings() const {
    std::vector<double> out;
    for (double v : levelsAndOutput())
      if (v < 0) out.push_back(v);
    return out;
  }
};

TEST_F(DazuLedRun, ThreeDevicesWithTwoPrompts) {
  host.groupPoints = static_cast<int>(frames.x.size());
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(host.counts, std::vector<int>{1 * 3});
  EXPECT_EQ(host.darks, 2);
  EXPECT_EQ(data.m_aCorrection, std::vector<double>(frames.x.size(), 1.0));
  stepAll();
  EXPECT_EQ(data.m_nPoint, 3);
  EXPECT_EQ(std::count(host.boxes.begin(), host.boxes.end(), "?: Please change the LED."), 2);
  EXPECT_EQ(switchings(), (std::vector<double>{-2, -1, -2, -1, -2, -1, -1}));
  EXPECT_EQ(host.ledMeasured, 3);
  EXPECT_EQ(host.standardLed, 3);
  EXPECT_EQ(host.ended, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(data.S(colour::kSeriesCurrent)[static_cast<size_t>(i)], 20.0, 1e-12);
    EXPECT_NEAR(data.S(colour::kSeriesVoltage)[static_cast<size_t>(i)], deviceVoltage(0.02, false), 1e-4);
    EXPECT_NEAR(data.S(colour::kSeriesElectricPower)[static_cast<size_t>(i)], 20.0 * 4.0 / 1000.0, 1e-4);
    EXPECT_NEAR(data.S(colour::kSeriesLuminance)[static_cast<size_t>(i)], 10.0 * (i + 1) * data.LumCoeff(), 1e-9);
    EXPECT_NEAR(data.S(colour::kSeriesPeakWavelength)[static_cast<size_t>(i)], 520 + i, 1e-9);
  }
  EXPECT_EQ(host.shown[3652], "20.000");
  EXPECT_EQ(host.shown[3691], "mA");
}

TEST_F(DazuLedRun, CancelAtTheSecondPromptEndsWithTwoDevices) {
  int asked = 0;
  host.confirm = [&] { return ++asked < 2; };
  ASSERT_EQ(run->Start(), 0);
  stepAll();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(switchings().back(), -1);
  EXPECT_EQ(data.S(colour::kSeriesLuminance).size(), 2u);
}

// A stop pressed while the prompt is up: the output is not switched on again.
TEST_F(DazuLedRun, StopAtThePromptLeavesTheOutputOff) {
  std::thread stopper;
  host.confirm = [&] {
    stopper = std::thread([&] { run->Stop(); });
    while (!data.m_bStop) std::this_thread::yield();
    return true;  // the operator's OK comes after the stop
  };
  ASSERT_EQ(run->Start(), 0);
  {
    std::lock_guard<std::mutex> g(run->stepLock());
    run->Step();
  }
  stopper.join();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_FALSE(data.m_bOutputOn);
  EXPECT_EQ(data.m_nPoint, 1);
  const std::vector<double> s = switchings();
  EXPECT_EQ(std::count(s.begin(), s.end(), -2), 1);
  EXPECT_EQ(s.back(), -1);
  bus.clearLog();
  run->Step();
  EXPECT_TRUE(levelsAndOutput().empty());
}

TEST_F(DazuLedRun, TypedValuesWithoutTheSource) {
  settings.CurrentAdd = 1;
  settings.CurrentMeasure = 2;
  data.m_bMultiMeasure = 0;
  data.m_sManualCurrent = "350";
  data.m_nManualCurrentUnit = 1;  // mA
  data.m_sManualVoltage = "3100";
  data.m_nManualVoltageUnit = 1;  // mV
  ASSERT_EQ(run->Start(), 0);
  EXPECT_EQ(host.counts, std::vector<int>{1});
  stepAll();
  EXPECT_EQ(data.m_nPoint, 1);
  EXPECT_NEAR(data.S(colour::kSeriesCurrent)[0], 350.0, 1e-9);
  EXPECT_NEAR(data.S(colour::kSeriesVoltage)[0], 3.1, 1e-12);
  EXPECT_NEAR(data.S(colour::kSeriesElectricPower)[0], 1.085, 1e-12);
  EXPECT_TRUE(levelsAndOutput().empty());  // the source was never driven
  EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace orvex::test
