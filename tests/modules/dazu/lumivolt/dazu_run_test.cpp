// A DAZU run through the colour application and the test host: Measure (3541) on a window's
// dialog drives the simulated GS610 (address 2, its reading a function of the level), starts
// the window's measurement, and every frame the device delivers steps the set of that
// window; Stop in the middle leaves the output off and no level after it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "instrument_settings.h"
#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/set/dazu_sets.h"
#include "orvex/gpib.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"

namespace orvex::test {
namespace {

using dazu::CDazuSets;
using dazu::CIVILDlg;

double deviceVoltage(double level, bool voltageSource) { return voltageSource ? level / 100.0 : 2.0 + 100.0 * level; }

struct DazuHostRun : ColourFixture {
  DazuHostRun() : ColourFixture(colour::LumivoltProfile()) {}
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  dazu::InstrumentSettings isettings;
  std::shared_ptr<CDazuSets> sets;

  void SetUp() override {
    ColourFixture::SetUp();
    bus.attach(2, gs);
    gs->setReadingFunction(deviceVoltage);
    dazu::bindInstrumentSettings(&isettings);
    sets = std::make_shared<CDazuSets>(app);
    app.SetDazuSets(sets);
  }
  void TearDown() override {
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
    dazu::bindInstrumentSettings(nullptr);
  }
  // A sweep of 0 to 10 mA by step mA on the set's dialog, the members shown in its controls.
  CIVILDlg* prepare(int index, double step) {
    colour::CChromixSettingParam* s = app.Settings();
    s->SourceMeterType = 1;
    s->ResourceName2 = "2";
    s->ColorMeasType = 1;
    CIVILDlg* d = sets->Dialog(index);
    if (!d) return nullptr;
    dazu::CDazuData& data = d->data();
    data.m_nMode = 0;
    data.m_nSourceMode = 0;
    data.m_nStepMethod = 0;
    data.m_nStartUnit = data.m_nEndUnit = data.m_nStepUnit = 1;
    data.m_dStartInput = 0;
    data.m_dEndInput = 10;
    data.m_dStepInput = step;
    data.m_dAreaCm2 = 0.04;
    data.m_nInterval = 0;
    data.m_bTimeBehavior = 0;
    d->ShowMembers();
    return d;
  }
  std::vector<double> levelsAndOutput() const {
    std::vector<double> out;
    for (std::string t : bus.sent(2)) {
      if (!t.empty() && t.back() == '\n') t.pop_back();
      const std::string level = ":SOURce:CURRent:LEVel ";
      if (t.compare(0, level.size(), level) == 0) out.push_back(platform::parseDoubleC(t.c_str() + level.size()));
      else if (t == ":OUTPut OFF") out.push_back(-1);
      else if (t == ":OUTPut ON") out.push_back(-2);
    }
    return out;
  }
  std::vector<double> frameOf(int frame) const {
    std::vector<double> v(static_cast<size_t>(host.units[0].points));
    for (size_t i = 0; i < v.size(); ++i) v[i] = 10.0 * (frame + 1) + static_cast<double>(i);
    return v;
  }
};

TEST_F(DazuHostRun, MeasureStepsEveryFrameOfItsWindow) {
  auto keys = openWithWindows(2);
  // The second window's set: its frames step it, not the first set.
  CIVILDlg* d = prepare(1, 2);
  ASSERT_NE(d, nullptr);
  auto* measure = framework::findControl<QPushButton>(d, 3541);
  ASSERT_NE(measure, nullptr);
  measure->click();
  ASSERT_TRUE(d->data().m_bMeasuring);
  EXPECT_EQ(measure->text(), "Stop");
  EXPECT_FALSE(d->GetDlgItem(3524)->isEnabled());
  EXPECT_EQ(d->data().m_nSweepPoints, 6);
  const int unit = control(keys[1])->GetFirstUnit();
  std::thread worker([&] {
    for (int b = 0; b < 6; ++b) EXPECT_EQ(host.frame(unit, b, frameOf(b)), 0);
  });
  worker.join();
  EXPECT_EQ(host.end(unit), 0);
  drain();
  dazu::CDazuData& data = d->data();
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 6);
  EXPECT_EQ(sets->Dialog(0)->data().m_nPoint, 0);
  const std::vector<double> expected = {0, -2, 2e-3, 4e-3, 6e-3, 8e-3, 10e-3, -1};
  const std::vector<double> got = levelsAndOutput();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-12) << k;
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(data.S(colour::kSeriesVoltage)[i], deviceVoltage(2e-3 * i, false), 1e-4);
    EXPECT_NEAR(data.S(colour::kSeriesCurrent)[i], 2.0 * i, 1e-12);
  }
  EXPECT_EQ(data.S(colour::kSeriesLuminance).size(), 6u);
  // Idle again.
  EXPECT_EQ(measure->text(), "Measure");
  EXPECT_FALSE(measure->isChecked());
  EXPECT_TRUE(d->GetDlgItem(3524)->isEnabled());
}

// The first window tells the host its mode (903) and its condition's scale (905); another
// window's choices stay its own.
TEST_F(DazuHostRun, OnlyTheFirstWindowTellsTheHostItsModeAndScale) {
  auto keys = openWithWindows(2);
  CIVILDlg* first = sets->Dialog(0);
  CIVILDlg* second = sets->Dialog(1);
  ASSERT_TRUE(first && second);
  auto choose = [](CIVILDlg* d, int id, int item) { d->GetDlgItem(id)->setProperty("currentIndex", item); };
  // The second window: angular mode and ConditionB change nothing at the host.
  choose(second, 3524, 1);
  second->OnSelchangeMeasureItem();
  EXPECT_EQ(second->data().m_nMode, 2);
  EXPECT_EQ(host.measureMenu(), 0);
  const double distance = host.distance();
  choose(second, 3711, 2);
  second->OnSelchangeCondition();
  EXPECT_EQ(second->data().m_nCondition, 2);
  EXPECT_EQ(second->data().m_dMeasureScale, 1.0);
  EXPECT_EQ(host.distance(), distance);
  // The first window: both reach the host.
  choose(first, 3524, 1);
  first->OnSelchangeMeasureItem();
  EXPECT_EQ(host.measureMenu(), 2);
  const std::pair<int, double> scales[] = {{2, 0.01}, {1, 0.001}, {0, 1.0}};
  for (auto [item, scale] : scales) {
    choose(first, 3711, item);
    first->OnSelchangeCondition();
    EXPECT_EQ(first->data().m_dMeasureScale, scale) << item;
    EXPECT_NEAR(host.distance(), scale, 1e-6) << item;
  }
}

TEST_F(DazuHostRun, StopAfterTheFirstPointLeavesTheOutputOff) {
  auto keys = openWithWindows(1);
  CIVILDlg* d = prepare(0, 1);
  ASSERT_NE(d, nullptr);
  auto* measure = framework::findControl<QPushButton>(d, 3541);
  measure->click();
  ASSERT_TRUE(d->data().m_bMeasuring);
  const int unit = control(keys[0])->GetFirstUnit();
  std::thread worker([&] { EXPECT_EQ(host.frame(unit, 0, frameOf(0)), 0); });
  worker.join();
  measure->click();  // Stop
  drain();
  EXPECT_FALSE(d->data().m_bMeasuring);
  EXPECT_FALSE(d->data().m_bOutputOn);
  const std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
  // A frame that still arrives is not stepped.
  bus.clearLog();
  std::thread late([&] { host.frame(unit, 1, frameOf(1)); });
  late.join();
  drain();
  EXPECT_TRUE(levelsAndOutput().empty());
  EXPECT_EQ(d->data().m_nPoint, 1);
  EXPECT_EQ(measure->text(), "Measure");
}

// The frames of a run delivered on a worker while the UI thread answers its calls.
void deliverPumping(const std::function<void()>& frames) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    frames();
    done = true;
  });
  platform::pumpUntil([&] { return done.load(); }, 20000);
  worker.join();
}

// A sweep as the operator sees it: the EL view chosen, the displays, the unsaved data, the
// standard-LED dialog told at every step, the frame's Measure button released at the end.
TEST_F(DazuHostRun, ASweepShowsItsValuesAndMarksTheDataUnsaved) {
  auto keys = openWithWindows(1);
  CIVILDlg* d = prepare(0, 5);
  ASSERT_NE(d, nullptr);
  std::atomic<int> standardLed{0};
  QWidget owner;
  HWND led = platform::registerWindow(&owner, [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == 2131) ++standardLed;
    return 0;
  });
  d->standardLedWindows[1] = led;
  app.m_bDataUnsaved = 0;
  framework::findControl<QPushButton>(d, 3541)->click();
  ASSERT_TRUE(d->data().m_bMeasuring);
  EXPECT_EQ(window(keys[0])->selectChecked, std::set<UINT>{2223});
  EXPECT_EQ(host.absorption(), 0);
  EXPECT_NE(host.calls().find(std::to_string(OPMCMD_ABSORPTION) + ";"), std::string::npos);
  const int unit = control(keys[0])->GetFirstUnit();
  deliverPumping([&] {
    for (int b = 0; b < 3; ++b) EXPECT_EQ(host.frame(unit, b, frameOf(b)), 0);
  });
  EXPECT_EQ(host.end(unit), 0);
  drain();
  EXPECT_FALSE(d->data().m_bMeasuring);
  EXPECT_EQ(d->data().m_nPoint, 3);
  EXPECT_EQ(d->data().S(colour::kSeriesTime).size(), 3u);  // each frame's time from the pool
  EXPECT_EQ(app.m_bDataUnsaved, 1);
  EXPECT_EQ(standardLed, 3);
  auto text = [&](int id) { return framework::findControl<QLabel>(d, id)->text().toStdString(); };
  // The last level, 10 mA, and its reading, 3 V.
  EXPECT_EQ(text(3537), "10.000");
  EXPECT_EQ(text(3538), "mA");
  EXPECT_EQ(text(3539), "3.000");
  EXPECT_EQ(text(3549), "V");
  EXPECT_EQ(text(3600), "cd/m2");
  EXPECT_FALSE(text(3542).empty());
  EXPECT_EQ(window(keys[0])->measureButtons[2101], 0);
  platform::unregisterWindow(led);
}

// Stop pressed during the delayed start's countdown: nothing is measured, the output is off
// and the controls are idle.
TEST_F(DazuHostRun, StopDuringTheCountdown) {
  auto keys = openWithWindows(1);
  CIVILDlg* d = prepare(0, 5);
  ASSERT_NE(d, nullptr);
  app.Settings()->WaitTime = 30;
  d->data().m_bDelayedStart = 1;
  d->ShowMembers();
  auto* measure = framework::findControl<QPushButton>(d, 3541);
  bool shown = false;
  const auto start = std::chrono::steady_clock::now();
  // The operator's Stop, once the countdown shows (asked again until then, for 20 s).
  std::function<void()> pressWhenCounting = [&] {
    if (d->remainDlg() && d->remainDlg()->isVisible()) {
      shown = true;
      measure->click();
    } else if (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      platform::postToUiThread(pressWhenCounting);
    }
  };
  platform::postToUiThread(pressWhenCounting);
  measure->click();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  drain();
  EXPECT_TRUE(shown);
  EXPECT_LT(seconds, 10);
  EXPECT_FALSE(d->data().m_bMeasuring);
  EXPECT_FALSE(d->data().m_bOutputOn);
  EXPECT_EQ(levelsAndOutput().back(), -1);
  EXPECT_EQ(window(keys[0])->idle, 1);
  EXPECT_EQ(d->remainDlg(), nullptr);
  EXPECT_EQ(measure->text(), "Measure");
  EXPECT_TRUE(d->GetDlgItem(3524)->isEnabled());
}

// LED mode with three devices: two prompts answered OK, one spectrum per device, the xy
// view chosen, the measure condition dated.
TEST_F(DazuHostRun, LedModeMeasuresThreeDevices) {
  auto keys = openWithWindows(1);
  CIVILDlg* d = prepare(0, 1);
  ASSERT_NE(d, nullptr);
  dazu::CDazuData& data = d->data();
  data.m_nMode = 3;
  data.m_dStartInput = 20;
  data.m_bMultiMeasure = 1;
  data.m_nMultiCount = 3;
  d->ShowMembers();
  std::vector<std::string> prompts;
  platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, unsigned flags) {
    prompts.push_back(caption + "|" + text + "|" + std::to_string(flags));
    return platform::IDOK;
  });
  d->headMeasDlg().date.clear();
  framework::findControl<QPushButton>(d, 3541)->click();
  ASSERT_TRUE(data.m_bMeasuring);
  EXPECT_EQ(window(keys[0])->selectChecked, std::set<UINT>{2213});
  // Empty absorption factors: one 1.0 per point of the window's spectra.
  EXPECT_EQ(data.m_aCorrection, std::vector<double>(static_cast<size_t>(host.units[0].points), 1.0));
  const int unit = control(keys[0])->GetFirstUnit();
  deliverPumping([&] {
    for (int b = 0; b < 3; ++b) EXPECT_EQ(host.frame(unit, b, frameOf(b)), 0);
  });
  EXPECT_EQ(host.end(unit), 0);
  drain();
  platform::setMessageBoxHandler({});
  EXPECT_FALSE(data.m_bMeasuring);
  EXPECT_EQ(data.m_nPoint, 3);
  const std::string prompt = "|Please change the LED.|" +
                             std::to_string(platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
  EXPECT_EQ(prompts, (std::vector<std::string>{prompt, prompt}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(data.S(colour::kSeriesCurrent)[static_cast<size_t>(i)], 20.0, 1e-12);
  EXPECT_EQ(levelsAndOutput().back(), -1);
  EXPECT_FALSE(data.m_bOutputOn);
  EXPECT_EQ(framework::findControl<QLineEdit>(d, 3652)->text(), "20.000");
  EXPECT_EQ(framework::findControl<QComboBox>(d, 3691)->currentText(), "mA");
  EXPECT_EQ(std::count(d->headMeasDlg().date.begin(), d->headMeasDlg().date.end(), '/'), 2);
  EXPECT_EQ(d->headMeasDlg().saved[2], d->headMeasDlg().date);
  EXPECT_EQ(framework::findControl<QPushButton>(d, 3541)->text(), "Measure");
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// The dialog's start-up by the offered modes: what it opens and which buttons it shows.
TEST(DazuStartUp, OpensWhatTheSettingsCallForAndShowsTheOfferedButtons) {
  qtApp();
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  auto gs = std::make_shared<gpibsim::Gs610>();
  bus.attach(2, gs);
  dazu::InstrumentSettings isettings;
  dazu::bindInstrumentSettings(&isettings);
  std::vector<std::string> boxes;
  platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, unsigned) {
    boxes.push_back(caption + ": " + text);
    return platform::IDOK;
  });
  const struct {
    bool fromFile, luminous, angular;
    int intervalUnit;
    bool sourceOpen, measureShown, sampleShown;
    int intervalSec;
  } cases[] = {
      {false, true, false, 0, true, true, false, 2},
      {false, true, false, 1, true, true, false, 120},
      {true, true, true, 0, false, true, false, 0},     // a loaded file opens nothing, no stage box
      {false, false, false, 0, true, false, false, 2},  // no mode offered: nothing to measure
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    boxes.clear();
    colour::CChromixSettingParam s;
    s.SourceMeterType = 1;
    s.ResourceName2 = "2";
    s.LuminousModeEnabled = c.luminous;
    s.AngularModeEnabled = c.angular;
    s.EQEModeEnabled = s.LEDModeEnabled = 0;
    s.IntervalUnit = c.intervalUnit;
    s.MeasureDelay = 2;
    CIVILDlg d(1318, s, false);
    d.data().m_bFromFile = c.fromFile;
    d.show();
    EXPECT_EQ(d.data().m_bSourceOpen != 0, c.sourceOpen);
    EXPECT_EQ(d.GetDlgItem(3541)->isVisible(), c.measureShown);
    EXPECT_EQ(d.GetDlgItem(3526)->isVisible(), c.measureShown);
    EXPECT_EQ(d.GetDlgItem(3596)->isVisible(), c.sampleShown);
    EXPECT_EQ(d.data().m_nIntervalSec, c.intervalSec);
    if (c.fromFile) EXPECT_TRUE(boxes.empty());
    d.data().m_bMeasuring = 0;
    d.RequestClose();
  }
  platform::setMessageBoxHandler({});
  dazu::bindInstrumentSettings(nullptr);
}

}  // namespace
}  // namespace orvex::test
