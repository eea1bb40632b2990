// The procedure run in this process over the test host, with Delaydev on the simulated
// DG535: the open sends the delay and gate width; Measure sets the unit's count to the delay
// list and starts one sequence of Dark, Reference, Emission and Data; a device thread plays
// the sequence's events (259, 260, 263, 261, 256, 262) as the device module sends them.
// Stops before the first step, in the Pause and Delay dialogs and at an index; a refused
// delay; the host's Measure (513); the spectrum check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <thread>

#include "modules/flash/core/app.h"
#include "modules/flash/core/dialogs.h"
#include "modules/flash/core/frame.h"
#include <QPixmap>
#include <QPushButton>
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::flash {
namespace {

using test::ModuleHost;

class TestFlashApp : public CFlashApp {
 public:
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

constexpr int kPoints = 16;

// What the device thread saw and kept at the end of a sequence (before the host lets go).
struct Played {
  int indices = 0;       // delay indices completed
  int stepAnswer = 0;    // the last step answer
  int offers = 0;        // raw exposures offered (event 263)
  std::vector<double> times;
  int dataBlocks = 0;
  std::vector<std::string> delaysSent;
  // Blocks of kinds 10 and 11 per index (empty where missing).
  std::vector<std::vector<double>> data, result;
};

struct FlashRun : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  test::TempFolder folder;
  std::string bin = platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind));
  ModuleHost host;
  TestFlashApp app;
  QWidget* parent = nullptr;
  HWND parentKey = 0;
  std::string messages;
  std::vector<std::pair<int, int>> ioWrites;  // (unit, byte) of 405
  std::mutex ioLock;

  void SetUp() override {
    test::qtApp();
    ASSERT_TRUE(test::InitialiseDataPool());
    bus.attach(15, dg);
    platform::setHostProgramFolder(folder.path());
    host.attach(app);
    ModuleHost::Unit unit;
    unit.points = kPoints;
    unit.repeat = 1;
    host.setUnits(2, unit);
    host.stopEndsRuns = false;
    host.onCall = [this](uint16_t code, void* data, int p1, int p2) {
      if (code == OPMCMD_ACQUIRE_IODATA && data && p2 == 0x60) {
        std::lock_guard<std::mutex> guard(ioLock);
        ioWrites.emplace_back(p1, *static_cast<uint8_t*>(data));
      }
    };
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    parent = new QWidget;
    parent->resize(1000, 800);
    parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    app.UseIni(folder.file("Strobix.ini"));
    app.delayFolder = bin;
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      app.Module()->ClearStatus();
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::unregisterWindow(parentKey);
    delete parent;
    platform::setMessageBoxHandler({});
    platform::setHostProgramFolder("");
  }

  // One procedure: Data on unit 1, Reference unit 2, Emission unit 1, Dark unit 2; 5 delays
  // 0 to 40 ns; time zero 1 µs; shutters on; result ((D - R) - E) / ((K - 0) - 0).
  CFlashProcedure procedure() {
    CFlashProcedure p;
    p.SetDefaults();
    p.strName = "Flash";
    p.delay.dStart = 0;
    p.delay.dEnd = 40;
    p.delay.dStep = 10;
    p.delay.nStartUnit = p.delay.nEndUnit = p.delay.nStepUnit = p.delay.nListUnit = 1;
    p.delay.dTimeZero = 1e-6;
    p.delay.dGateWidth = 3;
    p.delay.nGateWidthUnit = 2;
    const int units[5] = {0, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) p.steps[i].nUnit = units[i];
    p.steps[1].bMeasShutter1 = 1;  // Data: laser open, Xe closed
    p.steps[4].bMeasShutter1 = p.steps[4].bMeasShutter2 = 0;
    for (int i = 0; i < 4; ++i) p.operands[i].nIndex = i + 1;
    return p;
  }
  void writeIni(const CFlashProcedure& p) {
    CFlashSettingParam s;
    s.AddProcedure(&p);
    CFlashIniState state;
    WriteFlashSettings(folder.file("Strobix.ini"), s, state);
  }
  std::vector<HWND> openWithWindows(const CFlashProcedure& p, int count = 1) {
    writeIni(p);
    EXPECT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
    return host.createWindows(app, count);
  }
  int event(uint16_t code, void* data, int p1, int p2 = 0) {
    return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  std::vector<std::string> delaysSent() {
    std::vector<std::string> out;
    for (const std::string& s : bus.sent(15))
      if (s.rfind("DT 2,", 0) == 0) out.push_back(s);
    return out;
  }
  static double sample(int role, int m, int i) { return 100.0 * role + 10.0 * m + i; }

  // The device's part of the sequence the module started, on a thread of its own, while the
  // test's thread pumps. Ends with event 262 and then lets the host go.
  Played play(int indices, const std::function<void(int m, int k)>& before = {}) {
    Played out;
    std::atomic<bool> done{false};
    const std::vector<tagSOVMES_MEASURE_ITEM> items = host.startItems;
    std::thread device([&] {
      auto ev = [&](uint16_t code, void* data, int p1, int p2) {
        return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2);
      };
      ev(APLEV_SEQUENCE_BEGIN, nullptr, items[0].unit, 0);
      int m = 0;
      for (; m < indices; ++m) {
        bool stop = false;
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
          if (before) before(m, k);
          out.stepAnswer = ev(APLEV_SEQUENCE_STEP, nullptr, items[k].unit, (m << 16) | k);
          if (out.stepAnswer < 0) {
            stop = true;
            break;
          }
          std::vector<double> x(kPoints);
          std::vector<unsigned short> raw(kPoints, 1000);
          for (int i = 0; i < kPoints; ++i) x[i] = 400.0 + i;
          tagRAWFRAME frame{x.data(), raw.data(), kPoints};
          ++out.offers;
          ev(APLEV_SEQUENCE_DATA, &frame, items[k].unit, k);
          const int kind = KindOfRole(items[k].role);
          if (double* b = app.DataPool().GetBlockDataPtr(items[k].group, m, kind))
            for (int i = 0; i < kPoints; ++i) b[i] = sample(items[k].role, m, i);
          ev(APLEV_SEQUENCE_FRAME, nullptr, items[k].unit, (m << 16) | k);
        }
        if (stop) break;
        ev(APLEV_MEASURE_FRAME, nullptr, items[0].unit, m);
      }
      out.indices = m;
      tagGROUPINFO info{};
      app.DataPool().GetGroupInformation(items[0].group, &info);
      // One time per frame of the group (as many as the run's count).
      if (const double* t = app.DataPool().GetGroupDataPtr(items[0].group, GROUPITEM_BLOCKVALUES))
        out.times.assign(t, t + info.wSampleCount);
      out.dataBlocks = info.wSampleCount;
      for (int i = 0; i < out.dataBlocks; ++i)
        for (auto [kind, into] : {std::pair{BLOCKKIND_SAMPLE, &out.data}, std::pair{BLOCKKIND_RESULT, &out.result}}) {
          const double* b = app.DataPool().GetBlockDataPtr(items[0].group, i, kind);
          into->push_back(b ? std::vector<double>(b, b + kPoints) : std::vector<double>());
        }
      out.delaysSent = delaysSent();
      ev(APLEV_SEQUENCE_END, nullptr, items[0].unit, m);
      for (const auto& item : items) host.end(item.unit);
      done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, 60000);
    device.join();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return out;
  }
};

TEST_F(FlashRun, MeasureRunsOneSequenceOverTheDelayList) {
  std::vector<HWND> keys = openWithWindows(procedure());
  ASSERT_EQ(app.FlashModule()->delayCtrl.IsGeneratorOpen(), 1) << app.FlashModule()->delayCtrl.PlugIn().LoadError();
  // The open sent the current delay (entry 0 + time zero) and the gate width.
  EXPECT_NEAR(dg->state().delay[2], 1e-6, 1e-15);
  EXPECT_NEAR(dg->state().delay[3], 3e-6, 1e-15);
  EXPECT_EQ(app.FlashModule()->delayCtrl.PlugIn().OpenRecord().hWnd, parentKey);
  bus.clearLog();
  host.clearCalls();
  auto* c = app.FlashControl(keys[0]);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  // The count on the first measured unit, then on the other unit the items measure on.
  EXPECT_NE(host.parameterCalls().find("702:1:5;702:2:5;"), std::string::npos) << host.parameterCalls();
  EXPECT_EQ(host.startCode, OPMCMD_TYPE_SEQUENCE);
  ASSERT_EQ(host.startItems.size(), 4u);
  const uint16_t roles[4] = {4, 2, 3, 1};
  const int units[4] = {2, 2, 1, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(host.startItems[k].role, roles[k]);
    EXPECT_EQ(host.startItems[k].unit, units[k]);
  }
  EXPECT_EQ(c->wMeasureState, 1);
  Played p = play(5);
  EXPECT_EQ(p.indices, 5);
  EXPECT_EQ(p.offers, 20);
  // Group item 9: the list values in ns, without time zero.
  EXPECT_EQ(p.times, (std::vector<double>{0, 10, 20, 30, 40}));
  // Per index and item a delay of channel A: entry + time zero, with 12 decimals.
  ASSERT_EQ(p.delaysSent.size(), 20u);
  EXPECT_NE(p.delaysSent[0].find("0.000001000000"), std::string::npos) << p.delaysSent[0];
  EXPECT_NE(p.delaysSent[19].find("0.000001040000"), std::string::npos) << p.delaysSent[19];
  // Block 11: the formula over blocks 10, 12, 15 and 16, computed apart.
  ASSERT_EQ(p.result.size(), 5u);
  for (int m = 0; m < 5; ++m) {
    const std::vector<double>& r = p.result[static_cast<size_t>(m)];
    ASSERT_EQ(r.size(), static_cast<size_t>(kPoints));
    for (int i : {0, 7, 15}) {
      const double d = sample(1, m, i), ref = sample(2, m, i), e = sample(3, m, i), k = sample(4, m, i);
      EXPECT_NEAR(r[i], ((d - ref) - e) / k, 1e-12) << m << " " << i;
    }
  }
  // The shutters: the measuring states of each step to its unit (one's complement, 0x60).
  {
    std::lock_guard<std::mutex> guard(ioLock);
    ASSERT_EQ(ioWrites.size(), 20u);
    EXPECT_EQ(ioWrites[0], std::make_pair(2, 0xFF));   // Dark: both closed
    EXPECT_EQ(ioWrites[3], std::make_pair(1, 0xDF));   // Data: laser open
  }
  EXPECT_EQ(c->wMeasureState, 0);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  EXPECT_EQ(c->nFrameCount, 5);
  EXPECT_TRUE(messages.empty()) << messages;
}

TEST_F(FlashRun, TheHostsMeasureTakesTheWindowsPath) {
  std::vector<HWND> keys = openWithWindows(procedure());
  host.clearCalls();
  EXPECT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_NE(host.parameterCalls().find("702:1:5;"), std::string::npos);
  EXPECT_EQ(host.startCode, OPMCMD_TYPE_SEQUENCE);
  Played p = play(5);
  EXPECT_EQ(p.times, (std::vector<double>{0, 10, 20, 30, 40}));
}

TEST_F(FlashRun, StopBeforeTheFirstStepAndAtAnIndexKeepsTheFramesAndANextRunWorks) {
  std::vector<HWND> keys = openWithWindows(procedure());
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  bus.clearLog();
  // The stop comes before the device's first step: nothing is taken.
  std::thread stopper;
  Played p = play(5, [&](int m, int k) {
    if (m == 0 && k == 0) platform::callOnUiThread([&] { app.RunDialogs().Stop(); });
  });
  EXPECT_EQ(p.indices, 0);
  EXPECT_EQ(p.stepAnswer, -1);
  EXPECT_TRUE(p.delaysSent.empty());
  EXPECT_EQ(c->wMeasureState, 0);

  // A stop at index 2 (event 517 while the run goes on): indices 0 and 1 stay.
  ASSERT_EQ(app.MeasureWindow(c), 1);
  bus.clearLog();
  std::atomic<bool> stopped{false};
  p = play(5, [&](int m, int k) {
    if (m == 2 && k == 0 && !stopped) {
      platform::postToUiThread([&] { event(APLEV_STOP, nullptr, static_cast<int>(keys[0])); });
      while (!app.RunDialogs().Stopped()) std::this_thread::yield();
      stopped = true;
    }
  });
  EXPECT_EQ(p.indices, 2);
  EXPECT_EQ(p.delaysSent.size(), 8u);
  ASSERT_GE(p.times.size(), 2u);
  EXPECT_EQ(p.times[0], 0.0);
  EXPECT_EQ(p.times[1], 10.0);
  EXPECT_EQ(host.stopItems.size(), 4u);
  ASSERT_GE(p.data.size(), 2u);
  ASSERT_EQ(p.data[1].size(), static_cast<size_t>(kPoints));
  EXPECT_EQ(p.data[1][3], sample(1, 1, 3));
  // A next run works.
  ASSERT_EQ(app.MeasureWindow(c), 1);
  p = play(5);
  EXPECT_EQ(p.indices, 5);
}

TEST_F(FlashRun, StopInThePauseDialogAnswersCancel) {
  CFlashProcedure proc = procedure();
  proc.steps[1].bPauseFlag = 1;  // before each Data step
  proc.steps[1].bPauseShutter2 = 1;
  std::vector<HWND> keys = openWithWindows(proc);
  std::atomic<int> shown{0}, closed{0};
  std::string name, delayText;
  app.SetPauseAsker([&](HWND, const std::string& n, const std::string& d, std::function<void(int)> done) {
    name = n;
    delayText = d;
    if (++shown == 1) done(1);  // OK the first time; the second stays open
    return std::function<void()>([&] { ++closed; });
  });
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  std::atomic<bool> asked{false};
  Played p = play(5, [&](int m, int k) {
    if (m == 1 && k == 3 && !asked) {
      asked = true;
      platform::postToUiThread([&] {
        platform::pumpUntil([&] { return shown.load() == 2; }, 10000);
        event(APLEV_STOP, nullptr, static_cast<int>(keys[0]));
      });
    }
  });
  EXPECT_EQ(shown.load(), 2);
  EXPECT_EQ(closed.load(), 1);
  EXPECT_EQ(name, "Data");
  EXPECT_EQ(delayText, "10.000 ns");
  EXPECT_EQ(p.indices, 1);
  EXPECT_EQ(p.stepAnswer, -1);
  // The pause state went out before the dialog: Xe open on unit 1 (0xBF).
  std::lock_guard<std::mutex> guard(ioLock);
  EXPECT_NE(std::find(ioWrites.begin(), ioWrites.end(), std::make_pair(1, 0xBF)), ioWrites.end());
}

TEST_F(FlashRun, WithoutTheGeneratorTheDelayDialogAsksAtTheFirstItem) {
  app.delayFolder = folder.path() + "/";  // no plug-in here
  std::vector<HWND> keys = openWithWindows(procedure());
  ASSERT_EQ(app.FlashModule()->delayCtrl.IsGeneratorOpen(), 0);
  host.units[0].repeat = 3;
  std::vector<int> firsts;
  std::atomic<int> shown{0};
  app.SetDelayShower([&](HWND, CManualDelay state, std::function<void(int, CManualDelay)> done) {
    firsts.push_back(state.bUnitSelectable);
    const int n = ++shown;
    if (n <= 2) {
      state.dValue = 7.5 * n;
      state.nUnit = 1;
      done(1, state);
    }
    return std::function<void()>([] {});
  });
  auto* c = app.FlashControl(keys[0]);
  host.clearCalls();
  ASSERT_EQ(app.MeasureWindow(c), 1);
  // Without the generator the unit's count is the run's; 702 is not sent.
  EXPECT_EQ(host.parameterCalls().find("702:"), std::string::npos);
  std::atomic<bool> asked{false};
  Played p = play(3, [&](int m, int k) {
    if (m == 2 && k == 0 && !asked) {
      asked = true;
      platform::postToUiThread([&] {
        platform::pumpUntil([&] { return shown.load() == 3; }, 10000);
        event(APLEV_STOP, nullptr, static_cast<int>(keys[0]));
      });
    }
  });
  EXPECT_EQ(shown.load(), 3);
  EXPECT_EQ(firsts, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(p.indices, 2);
  ASSERT_GE(p.times.size(), 2u);
  EXPECT_EQ(p.times[0], 7.5);
  EXPECT_EQ(p.times[1], 15.0);
}

TEST_F(FlashRun, ARefusedDelayStopsTheRunWithAMessage) {
  std::vector<HWND> keys = openWithWindows(procedure());
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  Played p = play(5, [&](int m, int k) {
    if (m == 1 && k == 2) {
      gpibsim::Fault f;
      f.kind = gpibsim::FaultKind::Timeout;
      bus.addFault(15, f);
    }
  });
  bus.clearFaults(15);
  EXPECT_EQ(p.indices, 1);
  EXPECT_EQ(p.stepAnswer, -1);
  EXPECT_NE(messages.find("The delay generator did not accept the delay 10.000 ns."), std::string::npos) << messages;
  // The frames of index 0 stay.
  ASSERT_GE(p.data.size(), 1u);
  ASSERT_EQ(p.data[0].size(), static_cast<size_t>(kPoints));
  EXPECT_EQ(p.data[0][2], sample(1, 0, 2));
}

TEST_F(FlashRun, TheSpectrumCheck) {
  CFlashProcedure proc = procedure();
  proc.steps[1].bJudgeFlag = 1;
  proc.steps[1].judge.nJudgeType = 0;
  proc.steps[1].judge.dCursor1 = 402;
  proc.steps[1].judge.dCursor2 = 410;
  proc.steps[1].judge.nOperator1 = 2;  // > 500 and < 2000
  proc.steps[1].judge.dValue1 = 500;
  proc.steps[1].judge.nOperator2 = 1;
  proc.steps[1].judge.dValue2 = 2000;
  std::vector<HWND> keys = openWithWindows(proc);
  ASSERT_EQ(app.MeasureWindow(app.FlashControl(keys[0])), 1);
  std::vector<double> x(kPoints);
  std::vector<unsigned short> raw(kPoints, 1000);
  for (int i = 0; i < kPoints; ++i) x[i] = 400.0 + i;
  tagRAWFRAME frame{x.data(), raw.data(), kPoints};
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 3), 0);  // the Data item passes
  raw[5] = 3000;
  // Failing, AutoJudge 0: refused every time it is offered (the device acquires again).
  for (int i = 0; i < 5; ++i) EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 3), -1);
  // Items without the judge flag, a missing record or status: accepted.
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 2, 0), 0);
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, nullptr, 1, 3), 0);
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 9), 0);
  Played p = play(1);
  EXPECT_EQ(p.indices, 1);
}

TEST_F(FlashRun, AReferenceRunIsTheFrameworksPlainRunAndStoresTheReference) {
  std::vector<HWND> keys = openWithWindows(procedure());
  host.clearCalls();
  EXPECT_EQ(event(APLEV_REFERENCE, nullptr, static_cast<int>(keys[0])), 0);
  EXPECT_EQ(host.startCode, OPMCMD_TYPE_SNAP);
  ASSERT_EQ(host.startItems.size(), 1u);
  EXPECT_EQ(host.startItems[0].unit, 2);
  EXPECT_EQ(host.startItems[0].role, 2);
  std::vector<double> values(kPoints);
  for (int i = 0; i < kPoints; ++i) values[i] = 5.0 + i;
  EXPECT_EQ(host.frame(2, 0, values), 0);
  EXPECT_EQ(host.end(2), 0);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  auto* c = app.FlashControl(keys[0]);
  EXPECT_TRUE(c->HasStoredReference());
  std::vector<double> stored(kPoints);
  EXPECT_EQ(c->CopyStoredReference(stored.data(), stored.size()), static_cast<size_t>(kPoints));
  EXPECT_EQ(stored, values);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);
  EXPECT_EQ(c->wMeasureState, 0);
  // The reference unit's count came back (702 after the run).
  EXPECT_NE(host.parameterCalls().find("702:2:"), std::string::npos) << host.parameterCalls();
}

// Pictures of the window idle and running and of the Pause and Delay dialogs in both
// languages (looked at when they change); the measure bar's states are checked here.
TEST_F(FlashRun, Pictures) {
  std::vector<HWND> keys = openWithWindows(procedure());
  auto* frame = dynamic_cast<CSovMesFrm*>(platform::windowWidget(keys[0]));
  ASSERT_NE(frame, nullptr);
  const std::string dir = IMAGE_DIR;
  auto button = [&](UINT id) { return frame->MeasureBar()->GetControl(id, 0); };
  ASSERT_NE(button(2113), nullptr);
  EXPECT_EQ(button(2113)->text().toStdString(), "Delay");
  EXPECT_TRUE(button(2101)->isEnabled());
  frame->grab().save(QString::fromStdString(dir + "/flash_window_idle.png"));
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  frame->UpdateMeasureButtons();
  EXPECT_EQ(button(2101)->text().toStdString(), "Stop");
  EXPECT_TRUE(button(2101)->isEnabled());
  EXPECT_TRUE(button(2113)->isEnabled());
  EXPECT_FALSE(button(2103)->isEnabled());
  EXPECT_FALSE(button(2109)->isEnabled());
  frame->grab().save(QString::fromStdString(dir + "/flash_window_running.png"));
  play(5);
  EXPECT_EQ(button(2101)->text().toStdString(), "Measure(&A)");
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    const std::string suffix = japanese ? "_ja" : "_en";
    CPauseDlg pause(nullptr);
    pause.SetDataName("Data");
    pause.SetDelayText("10.000 ns");
    pause.adjustSize();
    pause.grab().save(QString::fromStdString(dir + "/flash_pause" + suffix + ".png"));
    CManualDelay state;
    state.dValue = 12.5;
    state.nUnit = 1;
    CDelayDlg delay(nullptr, state);
    delay.adjustSize();
    delay.grab().save(QString::fromStdString(dir + "/flash_delay" + suffix + ".png"));
  }
  framework::SetJapaneseLanguage(0);
}

TEST_F(FlashRun, CapabilitiesFilterAndWindowChores) {
  std::vector<HWND> keys = openWithWindows(procedure(), 2);
  for (int code : {768, 769, 770, 773, 774}) EXPECT_EQ(event(static_cast<uint16_t>(code), nullptr, 0), 1) << code;
  for (int code : {771, 772}) EXPECT_EQ(event(static_cast<uint16_t>(code), nullptr, 0), 0) << code;
  char filter[64] = {};
  EXPECT_EQ(event(APLEV_FILE_FILTER, filter, sizeof filter), 31);
  EXPECT_STREQ(filter, "SOV Flash type ( *.GTE )|*.gte|");
  EXPECT_EQ(event(APLEV_FILE_FILTER, filter, 31), 0);
  char version[32] = {};
  app.GetDLLVersion(version, sizeof version);
  EXPECT_STREQ(version, "1.0.0.0");
  // SetupPlugIn during a measurement does nothing; DestroyUI 0 closes every window.
  ASSERT_EQ(app.MeasureWindow(app.FlashControl(keys[0])), 1);
  EXPECT_EQ(app.SetupPlugIn(APLMOD_MODULE_NUMBER, keys[1]), 0);
  play(5);
  EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, 0, nullptr), 1);
  EXPECT_TRUE(app.Controls().empty());
}

}  // namespace
}  // namespace orvex::flash
