// Monitoring and output control through the colour application and the test host: Monitor
// (3540) holds the simulated GS610 at the monitor level while the window measures live, each
// frame updates point 0; the output button (3526) keeps the output on without the
// spectrometer and, pressed while anything runs, leaves it off for good.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <atomic>
#include <cmath>
#include <thread>

#include "instrument_settings.h"
#include "modules/colour/app/colour_fixture.h"
#include "modules/dazu/set/dazu_sets.h"
#include "orvex/gpib.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using dazu::CDazuSets;
using dazu::CIVILDlg;

double deviceVoltage(double level, bool voltageSource) { return voltageSource ? level / 100.0 : 2.0 + 100.0 * level; }

struct DazuMonitor : ColourFixture {
  DazuMonitor() : ColourFixture(colour::LumivoltProfile()) {}
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  dazu::InstrumentSettings isettings;
  std::shared_ptr<CDazuSets> sets;
  std::vector<std::string> boxes;

  void SetUp() override {
    ColourFixture::SetUp();
    bus.attach(2, gs);
    gs->setReadingFunction(deviceVoltage);
    dazu::bindInstrumentSettings(&isettings);
    sets = std::make_shared<CDazuSets>(app);
    app.SetDazuSets(sets);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned) {
      boxes.push_back(caption + ": " + text);
      return platform::IDOK;
    });
  }
  void TearDown() override {
    platform::setMessageBoxHandler({});
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
    dazu::bindInstrumentSettings(nullptr);
  }
  // A current source held at 5 mA on the set's dialog.
  CIVILDlg* prepare(int index) {
    colour::CChromixSettingParam* s = app.Settings();
    s->SourceMeterType = 1;
    s->ResourceName2 = "2";
    s->ColorMeasType = 1;
    CIVILDlg* d = sets->Dialog(index);
    if (!d) return nullptr;
    dazu::CDazuData& data = d->data();
    data.m_nMode = 0;
    data.m_nSourceMode = 0;
    data.m_nMonitorUnit = 1;
    data.m_dMonitorInput = 5;
    data.m_dAreaCm2 = 0.04;
    d->ShowMembers();
    return d;
  }
  // The levels and output switches sent to the source: level in A, -2 ON, -1 OFF.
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
  bool sentOn() const {
    for (double v : levelsAndOutput())
      if (v == -2) return true;
    return false;
  }
  std::vector<double> frameOf(int frame) const {
    std::vector<double> v(static_cast<size_t>(host.units[0].points));
    for (size_t i = 0; i < v.size(); ++i) v[i] = 10.0 * (frame + 1) + static_cast<double>(i);
    return v;
  }
  // Frames delivered on a worker while the UI thread answers.
  void deliver(int unit, int first, int count) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int b = first; b < first + count; ++b) host.frame(unit, b, frameOf(b));
      done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, 20000);
    worker.join();
  }
  // Until a cycle has stored point 0.
  static bool pointStored(CIVILDlg* d) {
    return platform::pumpUntil(
        [&] {
          std::lock_guard<std::mutex> g(d->data().lock());
          return !d->data().S(colour::kSeriesCurrent).empty();
        },
        5000);
  }
  void waitIdle(CIVILDlg* d) {
    platform::pumpUntil([&] { return !d->instruments().WorkerRunning(); }, 10000);
    d->instruments().JoinWorker();
    drain();
  }
};

TEST(DazuManualEntry, ValuesInTheirBaseUnit) {
  const struct {
    const char* text;
    const char* unit;
    double value;
  } cases[] = {{"500", "uA", 0.0005}, {"20", "mA", 0.02}, {"1.5", "A", 1.5}, {"3100", "mV", 3.1},
               {"7", "uV", 7e-6},     {"", "mA", 0.0},     {"x", "mA", 0.0},  {"nan", "V", 0.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(dazu::ManualValue(c.text, c.unit), c.value) << c.text << " " << c.unit;
}

// Monitor on windows 0 and 1 (the second's set): the level on the bus, output on, each
// frame's point 0 from the readings; Monitor again ends it with the output off and the
// controls idle.
TEST_F(DazuMonitor, MonitorHoldsTheLevelAndStopsWithTheOutputOff) {
  auto keys = openWithWindows(2);
  boxes.clear();
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    bus.clearLog();
    CIVILDlg* d = prepare(index);
    ASSERT_NE(d, nullptr);
    auto* monitor = framework::findControl<QPushButton>(d, 3540);
    monitor->click();
    ASSERT_TRUE(d->data().m_bMonitoring);
    EXPECT_EQ(monitor->text(), "Stop");
    EXPECT_FALSE(d->GetDlgItem(3541)->isEnabled());
    EXPECT_FALSE(d->GetDlgItem(3605)->isEnabled());
    EXPECT_FALSE(d->GetDlgItem(3525)->isEnabled());
    ASSERT_TRUE(pointStored(d));
    const int unit = control(keys[static_cast<size_t>(index)])->GetFirstUnit();
    deliver(unit, 0, 2);
    {
      dazu::CDazuData& data = d->data();
      std::lock_guard<std::mutex> g(data.lock());
      ASSERT_EQ(data.S(colour::kSeriesCurrent).size(), 1u);
      EXPECT_NEAR(data.S(colour::kSeriesCurrent)[0], 5.0, 1e-9);
      EXPECT_NEAR(data.S(colour::kSeriesVoltage)[0], deviceVoltage(5e-3, false), 1e-4);
      EXPECT_NEAR(data.S(colour::kSeriesCurrentDensity)[0], 5.0 / 0.04, 1e-6);
      EXPECT_NEAR(data.S(colour::kSeriesElectricPower)[0], deviceVoltage(5e-3, false) * 5.0 / 1000.0, 1e-6);
      ASSERT_EQ(data.S(colour::kSeriesRadiantFlux).size(), 1u);
      EXPECT_TRUE(std::isfinite(data.S(colour::kSeriesRadiantFlux)[0]));
      EXPECT_EQ(data.m_nPoint, 0);
    }
    drain();
    EXPECT_EQ(framework::findControl<QPushButton>(d, 3526)->text(), "Output ON");
    monitor->click();
    waitIdle(d);
    EXPECT_FALSE(d->data().m_bMonitoring);
    EXPECT_FALSE(d->data().m_bOutputOn);
    const std::vector<double> got = levelsAndOutput();
    ASSERT_GE(got.size(), 3u);
    EXPECT_NEAR(got[0], 5e-3, 1e-12);
    EXPECT_EQ(got.back(), -1);
    EXPECT_EQ(monitor->text(), "Monitor");
    EXPECT_TRUE(d->GetDlgItem(3541)->isEnabled());
    EXPECT_TRUE(d->GetDlgItem(3525)->isEnabled());
    EXPECT_EQ(framework::findControl<QPushButton>(d, 3526)->text(), "Output OFF");
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DazuMonitor, APendingStopIsReported) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  boxes.clear();
  auto* monitor = framework::findControl<QPushButton>(d, 3540);
  monitor->setText("Stop");
  monitor->click();
  EXPECT_FALSE(d->data().m_bMonitoring);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ERROR: It is still interrupting.");
}

// A live start the device refuses: no frame comes, the loop ends and the output is off
// (it stayed on at the monitor level with the dialog showing monitoring).
TEST_F(DazuMonitor, ARefusedLiveStartEndsTheMonitor) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  host.refuseStarts = true;
  framework::findControl<QPushButton>(d, 3540)->click();
  waitIdle(d);
  EXPECT_FALSE(d->data().m_bMonitoring);
  EXPECT_FALSE(d->data().m_bOutputOn);
  const std::vector<double> got = levelsAndOutput();
  if (!got.empty()) EXPECT_EQ(got.back(), -1);
  EXPECT_EQ(framework::findControl<QPushButton>(d, 3540)->text(), "Monitor");
}

// The output button while monitoring: the loop ends first, then the output goes off; no
// cycle switches it on again after the OFF.
TEST_F(DazuMonitor, TheOutputButtonStopsTheMonitorAndLeavesTheOutputOff) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  framework::findControl<QPushButton>(d, 3540)->click();
  ASSERT_TRUE(platform::pumpUntil([&] { return sentOn(); }, 5000));
  framework::findControl<QPushButton>(d, 3526)->click();
  EXPECT_FALSE(d->instruments().WorkerRunning());
  waitIdle(d);
  platform::pumpFor(300);
  const std::vector<double> got = levelsAndOutput();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), -1);
  EXPECT_FALSE(d->data().m_bMonitoring);
  EXPECT_FALSE(d->data().m_bOutputOn);
  EXPECT_TRUE(d->GetDlgItem(3541)->isEnabled());
  EXPECT_TRUE(d->GetDlgItem(3540)->isEnabled());
}

// The output loop: on at the monitor level without the spectrometer, off at the next press.
TEST_F(DazuMonitor, OutputLoopOnAndOff) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  auto* out = framework::findControl<QPushButton>(d, 3526);
  out->click();
  EXPECT_TRUE(d->data().m_bOutputLoop);
  EXPECT_FALSE(d->GetDlgItem(3541)->isEnabled());
  EXPECT_FALSE(d->GetDlgItem(3540)->isEnabled());
  ASSERT_TRUE(pointStored(d));
  platform::pumpFor(50);
  EXPECT_EQ(out->text(), "Output ON");
  {
    std::lock_guard<std::mutex> g(d->data().lock());
    ASSERT_EQ(d->data().S(colour::kSeriesCurrent).size(), 1u);
    EXPECT_NEAR(d->data().S(colour::kSeriesCurrent)[0], 5.0, 1e-9);
  }
  out->click();
  waitIdle(d);
  EXPECT_FALSE(d->data().m_bOutputLoop);
  EXPECT_FALSE(d->data().m_bOutputOn);
  EXPECT_EQ(levelsAndOutput().back(), -1);
  EXPECT_EQ(out->text(), "Output OFF");
  EXPECT_TRUE(d->GetDlgItem(3541)->isEnabled());
  EXPECT_TRUE(d->GetDlgItem(3540)->isEnabled());
}

// CurrentAdd 1 with manual entry: the typed values at point 0, the output button disabled,
// no source traffic.
TEST_F(DazuMonitor, ManualEntryDrivesNoSource) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  app.Settings()->CurrentAdd = 1;
  app.Settings()->CurrentMeasure = 2;
  bus.clearLog();
  auto* current = framework::findControl<QLineEdit>(d, 3652);
  auto* voltage = framework::findControl<QLineEdit>(d, 3654);
  ASSERT_TRUE(current && voltage);
  current->setText("500");
  voltage->setText("3100");
  auto unit = [d](int id, const char* text) {
    auto* c = framework::findControl<QComboBox>(d, id);
    ASSERT_NE(c, nullptr);
    const int k = c->findText(text);
    ASSERT_GE(k, 0) << text;
    c->setCurrentIndex(k);
  };
  unit(3691, "uA");
  unit(3695, "mV");
  framework::findControl<QPushButton>(d, 3540)->click();
  ASSERT_TRUE(d->data().m_bMonitoring);
  EXPECT_FALSE(d->GetDlgItem(3526)->isEnabled());
  ASSERT_TRUE(pointStored(d));
  {
    std::lock_guard<std::mutex> g(d->data().lock());
    EXPECT_NEAR(d->data().S(colour::kSeriesCurrent)[0], 0.5, 1e-12);  // mA
    EXPECT_NEAR(d->data().S(colour::kSeriesVoltage)[0], 3.1, 1e-12);
  }
  framework::findControl<QPushButton>(d, 3540)->click();
  waitIdle(d);
  EXPECT_TRUE(bus.sent(2).empty());
  EXPECT_FALSE(d->data().m_bMonitoring);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// LED mode: the multi-measurement check box is off while monitoring and comes back when the
// monitor stops.
TEST_F(DazuMonitor, LedModeHoldsTheMultiMeasurementOffWhileMonitoring) {
  openWithWindows(1);
  CIVILDlg* d = prepare(0);
  d->data().m_nMode = 3;
  d->data().m_bMultiMeasure = 1;
  d->ShowMembers();
  auto* multi = framework::findControl<QAbstractButton>(d, 3659);
  ASSERT_NE(multi, nullptr);
  ASSERT_TRUE(multi->isChecked());
  auto* monitor = framework::findControl<QPushButton>(d, 3540);
  monitor->click();
  ASSERT_TRUE(d->data().m_bMonitoring);
  EXPECT_FALSE(multi->isChecked());
  EXPECT_EQ(app.Settings()->MultiMeasure, 1);
  ASSERT_TRUE(pointStored(d));
  monitor->click();
  waitIdle(d);
  EXPECT_TRUE(multi->isChecked());
  EXPECT_EQ(d->data().m_bMultiMeasure, 1);
  EXPECT_FALSE(d->data().m_bMonitoring);
}

}  // namespace
}  // namespace orvex::test
