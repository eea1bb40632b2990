// Lumivolt in an install tree with the host, the device module's simulated detector (debug
// mode, units at SCSI ids 0 and 2, the runnable tree's wavelength file of 300 to 900 nm),
// the GPIB library and the stage driver beside it, and the test's simulated bus: a GS610
// at 2 whose reading is a function of its level, a WT210 at 1 and a Q812 stage controller at
// "DEV7". Each of the two windows opens its control dialog with its instruments and the one
// stage; Measure (3541) runs a Linear current sweep through the host's frames; the
// auto-saved ".OLE" reopens member for member; Stop ends a run at once with the points it
// had stored; closing leaves the output off.
#include "lumivolt_host_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::test::lumivolt;
using colour::CDazuDataSet;
namespace fs = std::filesystem;

TEST_F(LumivoltHost, ALinearSweepRunsThroughTheHostAndItsFileReopens) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Both windows' dialogs opened their GS610 and the one stage controller: the stage
  // notice once each, no stage error.
  ASSERT_EQ(probe(0, "sets"), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(probe(i, "visible"), 1) << i;
    EXPECT_EQ(probe(i, "sourceOpen"), 1) << i;
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(boxes.size(), 2u);
  }
  const int group = groupOf(keys[0]);
  ASSERT_GT(group, 0);

  // 0 to 10 mA by 2: six points, one frame each.
  bus.clearLog();
  ASSERT_TRUE(prepareSweep(0, 0, 10, 2));
  ASSERT_TRUE(click(0, 3541));
  EXPECT_EQ(probe(0, "measuring"), 1);
  EXPECT_EQ(probe(0, "sweepPoints"), 6);
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(500);  // the unit's end and the auto-save
  EXPECT_EQ(probe(0, "point"), 6);
  EXPECT_EQ(probe(0, "outputOn"), 0);
  EXPECT_EQ(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), 6);
  // The planned levels in order, the output on once and off last.
  ASSERT_NO_FATAL_FAILURE(expectLevels({0, -2, 2e-3, 4e-3, 6e-3, 8e-3, 10e-3, -1}));

  // The sweep's window shows its EL view; its data bar the planned level of the point it
  // shows, in mA, and the frame time once the EL view is closed.
  EXPECT_EQ(barText(0, 3009), "Send to Comparison analysis");
  EXPECT_EQ(barText(0, 3008, 0, 3), "4.000");
  EXPECT_EQ(barText(0, 3012), "mA");
  EXPECT_EQ(barText(0, 3008, 0, 6), "10.000");
  EXPECT_NE(barText(0, 3012, 2223, 2), "mA");
  barText(0, 3008, 2223);  // the EL view again
  EXPECT_EQ(barText(0, 3008, 0, 2), "2.000");

  // Each point: the peer's reading, and the set's own quantities of that very frame.
  const CDazuDataSet set = dataSet(0);
  auto series = [&](colour::DazuSeries code) { return set.series[static_cast<size_t>(code)]; };
  ASSERT_EQ(series(colour::kSeriesCurrent).size(), 6u);
  ASSERT_EQ(series(colour::kSeriesLuminance).size(), 6u);
  const std::vector<double> x = [&] {
    auto* p = static_cast<const double*>(Datapool_GetGroupDataPtr(group, GROUPITEM_XAXIS));
    return p ? std::vector<double>(p, p + points(group)) : std::vector<double>();
  }();
  ASSERT_FALSE(x.empty());
  std::vector<double> ratios;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const size_t k = static_cast<size_t>(i);
    const double mA = 2.0 * i;
    EXPECT_NEAR(series(colour::kSeriesCurrent)[k], mA, 1e-12);
    EXPECT_NEAR(series(colour::kSeriesVoltage)[k], deviceVoltage(mA / 1000, false), 1e-4);
    EXPECT_NEAR(series(colour::kSeriesCurrentDensity)[k], mA / 0.04, 1e-9);
    expectPointOfItsFrame(set, i, 0, ratios);
    // The peak of the frame's own spectrum.
    const std::vector<double> s = block(group, i, BLOCKKIND_SAMPLE);
    ASSERT_EQ(s.size(), x.size());
    const size_t peak = static_cast<size_t>(std::max_element(s.begin(), s.end()) - s.begin());
    EXPECT_EQ(series(colour::kSeriesPeakWavelength)[k], x[peak]);
  }

  // The auto-saved ".OLE", opened as the host's File Open does (a new window for it), gives
  // the set back member for member in that window's set.
  const std::vector<std::string> saved = files(".OLE");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(InstallTree::read(saved[0]).substr(0, 4), "OLE ");
  ASSERT_TRUE(app->OpenModuleWindow(saved[0].c_str()));
  platform::pumpFor(300);
  ASSERT_EQ(probe(0, "sets"), 3);
  const int loadedIndex = 2;
  EXPECT_EQ(probe(loadedIndex, "fromFile"), 1);
  const CDazuDataSet loaded = dataSet(loadedIndex);
  // Each series value for value (the file keeps one value per measured point of every
  // series: one the run left empty reads back as zeros), but the light distributions, which
  // a load computes afresh from the zero-angle point.
  ASSERT_EQ(loaded.series.size(), set.series.size());
  auto at = [](const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : 0.0; };
  for (size_t c = 0; c < set.series.size(); ++c) {
    if (c == colour::kSeriesDistribution || c == colour::kSeriesDistributionPhoton ||
        c == colour::kSeriesDistributionEnergy)
      continue;
    if (!set.series[c].empty()) {
      EXPECT_EQ(loaded.series[c].size(), set.series[c].size()) << c;
    }
    for (size_t i = 0; i < std::max(loaded.series[c].size(), set.series[c].size()); ++i)
      EXPECT_EQ(at(loaded.series[c], i), at(set.series[c], i)) << c << " " << i;
  }
  EXPECT_EQ(loaded.measuredPoints, set.measuredPoints);
  EXPECT_EQ(loaded.plannedPoints, set.plannedPoints);
  EXPECT_EQ(loaded.mode, set.mode);
  EXPECT_EQ(loaded.startLevel, set.startLevel);
  EXPECT_EQ(loaded.stopLevel, set.stopLevel);
  EXPECT_EQ(loaded.stepLevel, set.stepLevel);
  EXPECT_EQ(loaded.deviceArea, set.deviceArea);

  // Closing: every dialog's output off last, the stage link given back.
  bus.clearLog();
  app->CloseAll();
  QCoreApplication::sendPostedEvents();
  const std::vector<double> closing = levelsAndOutput();
  if (!closing.empty()) {
    EXPECT_EQ(closing.back(), -1);
  }
  // The stage's link ended once, by the last dialog to close.
  int offline = 0;
  for (const gpibsim::Transfer& t : bus.log())
    if (t.address == 7 && t.kind == gpibsim::Transfer::Online) ++offline;
  EXPECT_EQ(offline, 1);
  app.reset();
}

TEST_F(LumivoltHost, StopDuringASweepEndsItAtOnceWithTheStoredPoints) {
  ASSERT_NO_FATAL_FAILURE(start());
  const int group = groupOf(keys[0]);
  // 0 to 10 mA by 0.5: 21 points. The step of frame held - 1 is held in its reading of the
  // level of point held (after point 0, and mid-run); Stop comes meanwhile (its wait answers
  // the step's calls; the peer lets go after 100 ms).
  for (int held : {1, 2}) {
    SCOPED_TRACE(held);
    ASSERT_TRUE(prepareSweep(0, 0, 10, 0.5));
    armHold(0.5e-3 * held);
    bus.clearLog();
    ASSERT_TRUE(click(0, 3541));
    ASSERT_EQ(probe(0, "sweepPoints"), 21);
    ASSERT_TRUE(waitFor([&] { return isHeld() || idle(0); }, 20));
    ASSERT_TRUE(isHeld());
    ASSERT_EQ(probe(0, "measuring"), 1);
    const auto stopped = std::chrono::steady_clock::now();
    QTimer::singleShot(100, [this] { release(); });
    ASSERT_TRUE(click(0, 3541));  // Stop
    ASSERT_TRUE(waitFor([&] { return idle(0); }, 5));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_GE(ms, 90);  // Stop waited for the held step
    EXPECT_LT(ms, 2000);
    platform::pumpFor(300);
    const int point = probe(0, "point");
    EXPECT_EQ(point, held);
    EXPECT_EQ(probe(0, "outputOn"), 0);
    // The levels of points 0 to held, then OFF and nothing after it.
    std::vector<double> levels = {0, -2};
    for (int k = 1; k <= held; ++k) levels.push_back(0.5e-3 * k);
    levels.push_back(-1);
    ASSERT_NO_FATAL_FAILURE(expectLevels(levels));
    const CDazuDataSet set = dataSet(0);
    // The quantities of the frames; the readings of those points (and the one of the level
    // the held step had applied, whose frame never came).
    for (colour::DazuSeries code :
         {colour::kSeriesLuminance, colour::kSeriesCurrentEfficiency, colour::kSeriesPeakWavelength})
      EXPECT_EQ(set.series[static_cast<size_t>(code)].size(), static_cast<size_t>(point)) << code;
    for (colour::DazuSeries code : {colour::kSeriesCurrent, colour::kSeriesVoltage}) {
      const std::vector<double>& values = set.series[static_cast<size_t>(code)];
      ASSERT_GE(values.size(), static_cast<size_t>(point)) << code;
      EXPECT_LE(values.size(), static_cast<size_t>(point) + 1) << code;
    }
    for (int i = 0; i < point; ++i)
      EXPECT_NEAR(set.series[colour::kSeriesCurrent][static_cast<size_t>(i)], 0.5 * i, 1e-12) << i;
    std::vector<double> ratios;
    for (int i = 0; i < point; ++i) expectPointOfItsFrame(set, i, 0, ratios);
    EXPECT_GE(Datapool_GetBlockCount(group, BLOCKKIND_SAMPLE), point);
  }
  // Idle again: a second run starts.
  bus.clearLog();
  ASSERT_TRUE(prepareSweep(0, 0, 2, 1));
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); }));
  EXPECT_EQ(probe(0, "point"), 3);
  ASSERT_NO_FATAL_FAILURE(expectLevels({0, -2, 1e-3, 2e-3, -1}));
}

// The EQE model's run in mode 1: each point's quantities from its own frame, the current
// efficiency and luminance computed from its luminous value and the peer's current.
TEST_F(LumivoltHost, AnEqeSweepStoresEachFramesQuantities) {
  ASSERT_NO_FATAL_FAILURE(start(1));
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(boxes.empty()) << boxes[0];  // no stage in this model
  }
  bus.clearLog();
  ASSERT_TRUE(prepareSweep(0, 0, 4, 2, 1));
  ASSERT_TRUE(click(0, 3541));
  EXPECT_EQ(probe(0, "sweepPoints"), 3);
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  EXPECT_EQ(probe(0, "point"), 3);
  ASSERT_NO_FATAL_FAILURE(expectLevels({0, -2, 2e-3, 4e-3, -1}));
  const CDazuDataSet set = dataSet(0);
  auto series = [&](colour::DazuSeries code) { return set.series[static_cast<size_t>(code)]; };
  ASSERT_EQ(series(colour::kSeriesLuminous).size(), 3u);
  ASSERT_EQ(series(colour::kSeriesEqe).size(), 3u);
  std::vector<double> ratios;
  for (int i = 0; i < 3; ++i) {
    expectPointOfItsFrame(set, i, 1, ratios);
    // cd/A of the EQE model: 1000 L / mA over pi, none without a current; the luminance
    // from it and the current density.
    const double L = set.series[colour::kSeriesLuminous][static_cast<size_t>(i)], mA = 2.0 * i;
    const double eff = i == 0 ? 0.0 : 1000.0 * L / mA / M_PI;
    EXPECT_NEAR(series(colour::kSeriesCurrentEfficiency)[static_cast<size_t>(i)], eff, 1e-12 * std::max(1.0, eff)) << i;
    EXPECT_NEAR(series(colour::kSeriesLuminance)[static_cast<size_t>(i)], mA / 0.04 * eff * 0.001 / 0.0001,
                1e-9 * std::max(1.0, eff)) << i;
  }
}

// The host's Stop (its frame's button, also sent on a signal) during a held step: the
// window's measurement ends and so does the set's run: the output off with no level after
// it, the dialog idle.
TEST_F(LumivoltHost, TheHostsStopEndsTheSetsRunWithTheOutputOff) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareSweep(0, 0, 10, 0.5));
  armHold(1.0e-3);
  bus.clearLog();
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return isHeld() || idle(0); }, 20));
  ASSERT_TRUE(isHeld());
  QTimer::singleShot(100, [this] { release(); });
  ASSERT_EQ(event(APLEV_STOP, 0), 0);
  ASSERT_TRUE(waitFor([&] { return idle(0); }, 5)) << "set measuring " << probe(0, "measuring");
  platform::pumpFor(300);
  EXPECT_EQ(probe(0, "outputOn"), 0);
  const std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
  const auto off = std::find(got.begin(), got.end(), -1.0);
  EXPECT_EQ(std::count_if(off, got.end(), [](double v) { return v != -1; }), 0);
  // Idle: Measure starts a new run.
  bus.clearLog();
  ASSERT_TRUE(prepareSweep(0, 0, 2, 1));
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); }));
  EXPECT_EQ(probe(0, "point"), 3);
}

// A Log sweep of three points from 1 to 100 mA on the second window's dialog: its frames
// step its own set, the first set stays empty.
TEST_F(LumivoltHost, ALogSweepOfTheSecondWindowStepsItsOwnSet) {
  ASSERT_NO_FATAL_FAILURE(start());
  bus.clearLog();
  ASSERT_TRUE(prepareSweep(1, 1, 100, 3, 0, 1));
  ASSERT_TRUE(click(1, 3541));
  EXPECT_EQ(probe(1, "sweepPoints"), 3);
  ASSERT_TRUE(waitFor([&] { return idle(1); })) << "point " << probe(1, "point");
  EXPECT_EQ(probe(1, "point"), 3);
  EXPECT_EQ(probe(0, "point"), 0);
  ASSERT_NO_FATAL_FAILURE(expectLevels({1e-3, -2, 1e-2, 0.1, -1}, 1e-9));
  const CDazuDataSet set = dataSet(1);
  ASSERT_EQ(set.series[colour::kSeriesCurrent].size(), 3u);
  std::vector<double> ratios;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(set.series[colour::kSeriesCurrent][static_cast<size_t>(i)], std::pow(10.0, i), 1e-9) << i;
    expectPointOfItsFrame(set, i, 0, ratios, 1);
  }
  EXPECT_EQ(Datapool_GetBlockCount(groupOf(keys[1]), BLOCKKIND_SAMPLE), 3);
  EXPECT_TRUE(dataSet(0).series[colour::kSeriesCurrent].empty());
}

// The result windows' graph pairs of the runs below: graph 1 luminance over current density,
// 2 voltage over current, 3 x and y over voltage, 4 current efficiency over current
// density; in angular mode graph 1 the light distribution over the angle.
constexpr const char* kGraphPairs =
    "[DAZUGraph]\r\nX001=0\r\nY001=0\r\nX002=1\r\nY002=1\r\nX003=2\r\nY003=5\r\nX004=0\r\nY004=2\r\n"
    "X201=6\r\nY201=0\r\n";

// A Linear sweep of 100 steps: the result window's graphs 1-4 are the ini's pairs, each
// curve the set's series as the run stored them, drawn by the run's own refreshes.
TEST_F(LumivoltHost, ASweepsResultWindowDrawsTheIniPairs) {
  ASSERT_NO_FATAL_FAILURE(start(0, kGraphPairs));
  ASSERT_EQ(result(0, "open"), 1);
  ASSERT_TRUE(prepareSweep(0, 0, 99, 1));
  ASSERT_TRUE(click(0, 3541));
  EXPECT_EQ(probe(0, "sweepPoints"), 100);
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(300);
  ASSERT_EQ(probe(0, "point"), 100);
  const CDazuDataSet set = dataSet(0);
  auto series = [&](colour::DazuSeries code) { return set.series[static_cast<size_t>(code)]; };
  const struct {
    int graph, curves;
    colour::DazuSeries x, y;
  } cases[] = {{0, 1, colour::kSeriesCurrentDensity, colour::kSeriesLuminance},
               {1, 1, colour::kSeriesPlannedCurrent, colour::kSeriesVoltage},
               {2, 2, colour::kSeriesVoltage, colour::kSeriesChromaX},
               {3, 1, colour::kSeriesCurrentDensity, colour::kSeriesCurrentEfficiency}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph);
    EXPECT_EQ(series(c.x).size(), 100u);
    EXPECT_EQ(graph(0, c.graph, 0), series(c.x));
    ASSERT_EQ(graphCurves(0, c.graph), c.curves);
    EXPECT_EQ(graph(0, c.graph, 1), series(c.y));
  }
  EXPECT_EQ(graph(0, 2, 2), series(colour::kSeriesChromaY));
  // The chromaticity differs per frame: the curve is the run's, not a constant.
  const std::vector<double> x = graph(0, 2, 1);
  EXPECT_GT(std::set<double>(x.begin(), x.end()).size(), 1u);
  EXPECT_EQ(graph(1, 0, 0).size(), 0u);  // window 2's set has no points
}

// Angular scans of -30 to 30 degrees by 10 on the simulated stage, one per window, through
// the host: seven points each with the stage at each angle, angle 0 exactly at index 3,
// one level held, OFF last, the stage back at 0. Window 1's result window draws the polar
// plot; window 2's Add Polar Plot gives it a second series, its Clear takes it away; a
// result window destroyed other than by its dialog closes its measurement window.
TEST_F(LumivoltHost, AngularScansDrawThePolarPlotAndItsOverlay) {
  ASSERT_NO_FATAL_FAILURE(start(0, kGraphPairs));
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(prepareScan(index, -30, 30, 10, 5));
    bus.clearLog();
    clearBoxes();
    ASSERT_TRUE(click(index, 3541));
    EXPECT_EQ(probe(index, "sweepPoints"), 7);
    ASSERT_TRUE(waitFor([&] { return idle(index); })) << "point " << probe(index, "point");
    platform::pumpFor(300);
    {
      std::lock_guard<std::mutex> guard(lock);
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
    EXPECT_EQ(probe(index, "point"), 7);
    EXPECT_EQ(probe(index, "outputOn"), 0);
    const CDazuDataSet s = dataSet(index);
    const std::vector<double>& angle = s.series[colour::kSeriesAngle];
    ASSERT_EQ(angle.size(), 7u);
    for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(angle[static_cast<size_t>(k)], -30.0 + 10.0 * k) << k;
    EXPECT_EQ(angle[3], 0.0);
    EXPECT_EQ(s.series[colour::kSeriesDistribution].size(), 7u);
    for (const auto& values : s.series)
      for (double v : values) EXPECT_TRUE(std::isfinite(v));
    // One level through the scan, OFF last; the stage stepped and back at 0.
    const std::vector<double> got = levelsAndOutput();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), -1);
    for (double v : got)
      if (v >= 0) EXPECT_NEAR(v, 5e-3, 1e-12);
    int moves = 0;
    for (const std::string& t : bus.sent(7))
      if (t.find("GO") != std::string::npos) ++moves;
    EXPECT_GE(moves, 7);
    EXPECT_EQ(stagePosition(), 0.0);
    EXPECT_EQ(q->axis(1).moving, 0);
  }
  // Window 1's polar plot: the distribution of its scan.
  EXPECT_EQ(result(0, "graph1Code"), 16);
  EXPECT_EQ(result(0, "polarSeries"), 1);
  // Window 2's Add Polar Plot: window 1 draws two series; its Clear leaves one.
  EXPECT_EQ(result(1, "add"), 1);
  EXPECT_EQ(result(0, "polarSeries"), 2);
  EXPECT_EQ(result(0, "update"), 1);  // a refresh keeps the overlay
  EXPECT_EQ(result(0, "polarSeries"), 2);
  EXPECT_EQ(result(0, "clear"), 1);
  EXPECT_EQ(result(0, "polarSeries"), 1);
  // Window 2's result window destroyed: its measurement window closes, window 1 stays.
  auto windowExists = [](int key) {
    for (QWidget* w : QApplication::allWidgets())
      if (static_cast<int>(platform::windowHandleOf(w)) == key) return true;
    return false;
  };
  ASSERT_TRUE(windowExists(keys[1]));
  EXPECT_EQ(result(1, "destroy"), 1);
  EXPECT_TRUE(waitFor([&] { return !windowExists(keys[1]); }, 5));
  EXPECT_EQ(result(1, "open"), 0);
  EXPECT_TRUE(windowExists(keys[0]));
  EXPECT_EQ(result(0, "open"), 1);
}

// LED mode with three devices through the host: the source at 20 mA for each, ON and OFF
// per device, the two prompts answered OK, one point per device.
TEST_F(LumivoltHost, LedModeMeasuresThreeDevices) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(set(0, "mode", 3) && set(0, "sourceMode", 0) && set(0, "startInput", 20) &&
              set(0, "startUnit", 1) && set(0, "multiMeasure", 1) && set(0, "multiCount", 3));
  bus.clearLog();
  clearBoxes();
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(300);
  EXPECT_EQ(probe(0, "point"), 3);
  EXPECT_EQ(probe(0, "outputOn"), 0);
  EXPECT_EQ(boxCount("Please change the LED."), 2);
  clearBoxes();
  std::vector<double> switching;
  for (double v : levelsAndOutput())
    if (v < 0) switching.push_back(v);
  EXPECT_EQ(switching, (std::vector<double>{-2, -1, -2, -1, -2, -1, -1}));
  for (double v : levelsAndOutput())
    if (v >= 0) EXPECT_NEAR(v, 20e-3, 1e-12);
  const CDazuDataSet s = dataSet(0);
  ASSERT_EQ(s.series[colour::kSeriesCurrent].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.series[colour::kSeriesCurrent][static_cast<size_t>(i)], 20.0, 1e-12) << i;
    EXPECT_NEAR(s.series[colour::kSeriesVoltage][static_cast<size_t>(i)], deviceVoltage(20e-3, false), 1e-4) << i;
  }
  EXPECT_EQ(Datapool_GetBlockCount(groupOf(keys[0]), BLOCKKIND_SAMPLE), 3);
}

// The delayed start's countdown (30 s) ended by Stop once its window shows: the start ends,
// no level is applied after it, the output is off and the set idle; a new run runs.
TEST_F(LumivoltHost, StopDuringTheCountdown) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareSweep(0, 0, 4, 2));
  ASSERT_TRUE(set(0, "WaitTime", 30) && set(0, "delayedStart", 1));
  bus.clearLog();
  bool shown = false;
  int asked = 0;
  std::function<void()> stopWhenCounting = [&] {
    if (result(0, "remainShown") == 1) {
      shown = true;
      click(0, 3541);
    } else if (++asked < 100000) {
      platform::postToUiThread(stopWhenCounting);
    }
  };
  platform::postToUiThread(stopWhenCounting);
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); }, 5));
  platform::pumpFor(300);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
  EXPECT_TRUE(shown);
  EXPECT_EQ(probe(0, "point"), 0);
  EXPECT_EQ(probe(0, "outputOn"), 0);
  EXPECT_EQ(result(0, "remainShown"), 0);
  const std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
  EXPECT_EQ(std::count_if(std::find(got.begin(), got.end(), -1.0), got.end(), [](double v) { return v != -1; }), 0);
  // Idle: a run without the delay runs.
  ASSERT_TRUE(set(0, "delayedStart", 0));
  bus.clearLog();
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); }));
  EXPECT_EQ(probe(0, "point"), 3);
  ASSERT_NO_FATAL_FAILURE(expectLevels({0, -2, 2e-3, 4e-3, -1}));
}

// Everything closed while a run still goes (the headless host's signal path when the run
// does not end in time) and the module unloaded at the end: the close waits for the held
// step, the output is off last, and the program gets past its end (no wait that never
// ends, no read of a freed table under the address sanitizer).
TEST_F(LumivoltHost, ClosingEverythingDuringARun) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareSweep(0, 0, 10, 0.5));
  armHold(1.0e-3);
  bus.clearLog();
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return isHeld() || idle(0); }, 20));
  ASSERT_TRUE(isHeld());
  // The peer lets the held step go 100 ms into the close (which waits for the step).
  std::thread letGo([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release();
  });
  app->CloseAll();
  letGo.join();
  platform::pumpFor(300);
  QCoreApplication::sendPostedEvents();
  app.reset();
  const std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
}

// Monitor on each window (units 0 and 2) with the live frames of the debug detector: the
// monitor level on the bus, then ON; point 0 holds the level, the peer's reading and what
// follows from them, and the radiant flux of an evaluated frame; the host's Stop ends the
// live frames, the loop goes on; Monitor again ends it: OFF last and nothing after it, the
// controls idle; so too while the frames still come.
TEST_F(LumivoltHost, MonitorOnEachWindowHoldsTheLevelAndEndsWithTheOutputOff) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Each frame replaces point 0's flux (a noise frame may give 0): the state is taken when
  // it is first seen, not asked again.
  auto evaluated = [&](int index) {
    bool seen = false;
    waitFor(
        [&] {
          const CDazuDataSet s = dataSet(index);
          seen = probe(index, "outputOn") == 1 && !s.series[colour::kSeriesCurrent].empty() &&
                 !s.series[colour::kSeriesRadiantFlux].empty() && s.series[colour::kSeriesRadiantFlux][0] > 0;
          return seen;
        },
        20);
    return seen;
  };
  auto endedWithTheOutputOff = [&](int index) {
    ASSERT_TRUE(waitFor([&] { return loopEnded(index); }, 10));
    platform::pumpFor(200);
    EXPECT_EQ(probe(index, "outputOn"), 0);
    EXPECT_EQ(probe(index, "controlsIdle"), 1);
    expectMonitorSwitching(levelsAndOutput());
  };
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(prepareMonitor(index));
    bus.clearLog();
    ASSERT_TRUE(click(index, 3540));
    EXPECT_EQ(probe(index, "monitoring"), 1);
    ASSERT_TRUE(evaluated(index));
    EXPECT_EQ(probe(index, "controlsIdle"), 0);
    ASSERT_EQ(event(APLEV_STOP, 0), 0);
    ASSERT_TRUE(waitFor([&] { return !app->IsMeasuring(); }, 10));
    platform::pumpFor(200);
    // Point 0 from the readings and the last frame.
    const CDazuDataSet s = dataSet(index);
    auto at0 = [&](colour::DazuSeries code) {
      const std::vector<double>& v = s.series[static_cast<size_t>(code)];
      return v.empty() ? NAN : v[0];
    };
    EXPECT_NEAR(at0(colour::kSeriesCurrent), 5.0, 1e-12);
    EXPECT_NEAR(at0(colour::kSeriesVoltage), deviceVoltage(5e-3, false), 1e-4);
    EXPECT_NEAR(at0(colour::kSeriesCurrentDensity), 5.0 / 0.04, 1e-9);
    EXPECT_NEAR(at0(colour::kSeriesElectricPower), at0(colour::kSeriesVoltage) * 5.0 / 1000.0, 1e-12);
    EXPECT_EQ(s.series[colour::kSeriesCurrent].size(), 1u);
    // The radiant flux of a frame the window evaluated.
    EXPECT_TRUE(std::isfinite(at0(colour::kSeriesRadiantFlux)));
    EXPECT_GT(at0(colour::kSeriesRadiantFlux), 0.0);
    ASSERT_TRUE(click(index, 3540));  // Stop
    ASSERT_NO_FATAL_FAILURE(endedWithTheOutputOff(index));
  }
  // Stopped while the frames still come.
  ASSERT_TRUE(prepareMonitor(1));
  bus.clearLog();
  ASSERT_TRUE(click(1, 3540));
  ASSERT_TRUE(evaluated(1));
  ASSERT_TRUE(click(1, 3540));
  ASSERT_NO_FATAL_FAILURE(endedWithTheOutputOff(1));
  EXPECT_EQ(probe(0, "monitoring"), 0);
}

// The output loop holds the level without the spectrometer until its button is pressed
// again (OFF last); with the values typed in (CurrentAdd 1, CurrentMeasure 2) Monitor drives
// no source at all and point 0 takes the typed values in their units.
TEST_F(LumivoltHost, OutputLoopAndManualEntry) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareMonitor(0));
  bus.clearLog();
  ASSERT_TRUE(click(0, 3526));
  ASSERT_TRUE(waitFor([&] { return probe(0, "outputOn") == 1 && !dataSet(0).series[colour::kSeriesCurrent].empty(); }, 20));
  EXPECT_EQ(probe(0, "outputLoop"), 1);
  EXPECT_FALSE(app->IsMeasuring());  // no spectrometer
  ASSERT_TRUE(click(0, 3526));
  ASSERT_TRUE(waitFor([&] { return loopEnded(0); }, 10));
  platform::pumpFor(200);
  EXPECT_EQ(probe(0, "outputOn"), 0);
  EXPECT_EQ(probe(0, "controlsIdle"), 1);
  std::vector<double> got = levelsAndOutput();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(std::count(got.begin(), got.end(), -2.0), 1);
  EXPECT_EQ(got.back(), -1);
  EXPECT_NEAR(dataSet(0).series[colour::kSeriesCurrent][0], 5.0, 1e-12);

  ASSERT_TRUE(set(0, "CurrentAdd", 1) && set(0, "CurrentMeasure", 2));
  ASSERT_TRUE(setText(0, 3652, "500") && setText(0, 3691, "uA") && setText(0, 3654, "3100") && setText(0, 3695, "mV"));
  bus.clearLog();
  ASSERT_TRUE(click(0, 3540));
  ASSERT_TRUE(waitFor(
      [&] {
        const CDazuDataSet s = dataSet(0);
        return !s.series[colour::kSeriesCurrent].empty() && std::fabs(s.series[colour::kSeriesCurrent][0] - 0.5) < 1e-12 &&
               !s.series[colour::kSeriesRadiantFlux].empty();
      },
      20));
  {
    const CDazuDataSet s = dataSet(0);
    EXPECT_NEAR(s.series[colour::kSeriesVoltage][0], 3.1, 1e-12);
    EXPECT_NEAR(s.series[colour::kSeriesCurrentDensity][0], 0.5 / 0.04, 1e-9);
  }
  ASSERT_TRUE(click(0, 3540));
  ASSERT_TRUE(waitFor([&] { return loopEnded(0); }, 10));
  EXPECT_TRUE(bus.sent(2).empty());
  EXPECT_EQ(probe(0, "monitoring"), 0);
}

// A 20-step current sweep in the window's EL view: the Analyze list of the mode-0 set
// (Luminance first), the curve of the set's luminance over its current density, and the
// values at the view's cursor (made during the run, then kept).
TEST_F(LumivoltHost, TheElViewShowsTheSweepsSeries) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareSweep(0, 1, 20, 1));
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(500);
  const CDazuDataSet set = dataSet(0);
  const std::vector<double>& density = set.series[colour::kSeriesCurrentDensity];
  const std::vector<double>& luminance = set.series[colour::kSeriesLuminance];
  ASSERT_EQ(density.size(), 20u);
  ASSERT_EQ(luminance.size(), 20u);
  auto view = test::probe<int (*)(int, int, const char*, char*, int, double*, int)>(m, "LumivoltProbe_DazuView");
  char text[4096] = {};
  ASSERT_GT(view(0, 0x1000, "list", text, sizeof text, nullptr, 0), 0);
  const std::string list = text;
  EXPECT_EQ(list.substr(0, list.find('\n')), "Luminance") << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 16) << list;
  std::vector<double> x(20), y(20);
  ASSERT_EQ(view(0, 0x1000, "x", nullptr, 0, x.data(), 20), 20);
  ASSERT_EQ(view(0, 0x1000, "y", nullptr, 0, y.data(), 20), 20);
  EXPECT_EQ(x, density);
  EXPECT_EQ(y, luminance);
  const int cursor = view(0, 0x1000, "cursor", nullptr, 0, nullptr, 0);
  ASSERT_GE(cursor, 0);
  ASSERT_LT(cursor, 20);
  const size_t at = static_cast<size_t>(cursor);
  ASSERT_GT(view(0, 0x1000, "info", text, sizeof text, nullptr, 0), 0);
  EXPECT_EQ(std::string(text), platform::strformatC("Cursor     %.4g mA/cm2\nLuminance  %.4g cd/m2\n", x[at], y[at]));
  // The voltage item: the GS610's readings over the same x, the text at the kept cursor.
  double item = 1;
  ASSERT_EQ(view(0, 0x1000, "item", nullptr, 0, &item, 1), 1);
  const std::vector<double>& voltage = set.series[colour::kSeriesVoltage];
  ASSERT_EQ(view(0, 0x1000, "y", nullptr, 0, y.data(), 20), 20);
  EXPECT_EQ(y, voltage);
  EXPECT_NEAR(y[9], deviceVoltage(10e-3, false), 1e-4);
  EXPECT_EQ(view(0, 0x1000, "cursor", nullptr, 0, nullptr, 0), cursor);
  ASSERT_GT(view(0, 0x1000, "info", text, sizeof text, nullptr, 0), 0);
  EXPECT_EQ(std::string(text), platform::strformatC("Cursor     %.4g mA/cm2\nVoltage  %.4g V\n", x[at], y[at]));
}

// An angular scan in the window's light-distribution view: the twelve items of the first
// chromaticity system, the chromaticity x and y over the stage angle, the text at the cursor.
TEST_F(LumivoltHost, TheLightDistributionViewShowsTheScan) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareScan(0, -30, 30, 10, 5));
  ASSERT_TRUE(click(0, 3541));
  ASSERT_TRUE(waitFor([&] { return idle(0); })) << "point " << probe(0, "point");
  platform::pumpFor(300);
  const CDazuDataSet set = dataSet(0);
  const std::vector<double>& angle = set.series[colour::kSeriesAngle];
  ASSERT_EQ(angle.size(), 7u);
  auto view = test::probe<int (*)(int, int, const char*, char*, int, double*, int)>(m, "LumivoltProbe_DazuView");
  char text[4096] = {};
  ASSERT_GT(view(0, 0x2000, "list", text, sizeof text, nullptr, 0), 0);
  const std::string list = text;
  EXPECT_EQ(list.substr(0, list.find('\n')), "Luminance") << list;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 12) << list;
  double item = 3;
  ASSERT_EQ(view(0, 0x2000, "item", nullptr, 0, &item, 1), 1);
  std::vector<double> x(7), y(7);
  ASSERT_EQ(view(0, 0x2000, "x", nullptr, 0, x.data(), 7), 7);
  ASSERT_EQ(view(0, 0x2000, "y", nullptr, 0, y.data(), 7), 7);
  EXPECT_EQ(x, angle);
  EXPECT_EQ(y, set.series[colour::kSeriesChromaX]);
  const int cursor = view(0, 0x2000, "cursor", nullptr, 0, nullptr, 0);
  ASSERT_GE(cursor, 0);
  ASSERT_LT(cursor, 7);
  const size_t at = static_cast<size_t>(cursor);
  ASSERT_GT(view(0, 0x2000, "info", text, sizeof text, nullptr, 0), 0);
  EXPECT_EQ(std::string(text),
            platform::strformatC("Cursor     %.4g degree\n\nxy\nView angle\t10\n\nChromaticity\nCoordinates x %.4g y: %.4g\n",
                                 x[at], y[at], set.series[colour::kSeriesChromaY][at]));
}

}  // namespace
}  // namespace orvex::test
