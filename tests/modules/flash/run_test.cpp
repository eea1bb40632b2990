// The procedure run in this process over the test host, with Delaydev on the simulated
// DG535: the open sends the delay and gate width; Measure sets the unit's count to the delay
// list and starts one sequence of Dark, Reference, Emission and Data; a device thread plays
// the sequence's events (259, 260, 263, 261, 256, 262) as the device module sends them.
// Stops before the first step, in the Pause and Delay dialogs and at an index; a refused
// delay; the host's Measure (513); the spectrum check.
#include "flash_run_fixture.h"
#include "framework/table/table_frame.h"
#include "modules/flash/files/flash_file.h"
#include "platform/cnumber.h"
#include <QPixmap>
#include <QPushButton>

namespace orvex::flash {
namespace {

using namespace flashtest;
using test::ModuleHost;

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

// A file operand: the spectrum file's values come into block 100 of every frame and take
// their operand's place in the formula; a second file operand that cannot be read gives
// no block and its operand counts 0.
TEST_F(FlashRun, FileOperandsEnterTheFormula) {
  std::vector<double> x(kPoints), file(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[i] = 400.0 + i;
    file[i] = 3.0 + 0.5 * i;
  }
  const std::string path = folder.file("Dark2.bip");
  host.addTable(path, x, {file});
  CFlashProcedure pr = procedure();
  pr.operands[4].nIndex = -1;  // ((D - R) - E) / ((K - F) - G)
  pr.operands[4].strFilePath = path;
  pr.operands[5].nIndex = -1;
  pr.operands[5].strFilePath = folder.file("missing.bip");
  std::vector<HWND> keys = openWithWindows(pr);
  auto* c = app.FlashControl(keys[0]);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  Played p = play(5);
  ASSERT_EQ(p.result.size(), 5u);
  for (int m = 0; m < 5; ++m) {
    const std::vector<double>& r = p.result[static_cast<size_t>(m)];
    ASSERT_EQ(r.size(), static_cast<size_t>(kPoints));
    const double* b = app.DataPool().GetBlockDataPtr(c->nGroup, m, BLOCKKIND_EXTRA0);
    ASSERT_NE(b, nullptr) << m;
    for (int i : {0, 7, 15}) {
      EXPECT_EQ(b[i], file[static_cast<size_t>(i)]);
      const double d = sample(1, m, i), ref = sample(2, m, i), e = sample(3, m, i), k = sample(4, m, i);
      EXPECT_NEAR(r[i], ((d - ref) - e) / (k - file[static_cast<size_t>(i)]), 1e-12) << m << " " << i;
    }
  }
  auto& pool = app.DataPool();
  // The data table of the frame shown: the operands' columns (the file by its name) between
  // the axis and the result, each row computed by the formula.
  // One frame of known operands (the run's own blocks end with the host's counts).
  {
    tagGROUPINFO gi{};
    ASSERT_TRUE(pool.GetGroupInformation(c->nGroup, &gi));
    gi.wSampleCount = gi.wReferenceCount = gi.wEmissionCount = gi.wDarkCount = gi.wResultCount = 1;
    gi.wExtraCount[0] = gi.wExtraCount[1] = 1;
    ASSERT_TRUE(pool.AllocGroup(c->nGroup, &gi));
  }
  const std::pair<int, double> blocks[] = {{BLOCKKIND_REFERENCE, 5}, {BLOCKKIND_EMISSION, 2}, {BLOCKKIND_DARK, 20},
                                           {BLOCKKIND_RESULT, 0}, {BLOCKKIND_EXTRA0 + 1, 0}};
  for (auto [kind, value] : blocks) {
    double* b = pool.GetBlockDataPtr(c->nGroup, 0, kind);
    ASSERT_NE(b, nullptr) << kind;
    std::fill_n(b, kPoints, value);
  }
  double* d0 = pool.GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_SAMPLE);
  double* f0 = pool.GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_EXTRA0);
  ASSERT_TRUE(d0 && f0);
  for (int i = 0; i < kPoints; ++i) {
    d0[i] = 50.0 + i;
    f0[i] = file[static_cast<size_t>(i)];
  }
  c->nCurrentFrame = 0;
  ASSERT_EQ(c->OpenTable(nullptr, c->nGroup), -1);
  ASSERT_EQ(c->OpenTable(&pool, c->nGroup), 1);
  framework::CTableFrame* t = c->TableFrame();
  ASSERT_NE(t, nullptr);
  std::vector<std::string> titles;
  for (int col = 1; col < t->columnCount(); ++col) {
    char text[64] = {};
    t->grid()->GetCellText(0, col, text, sizeof text);
    titles.push_back(text);
  }
  ASSERT_GE(titles.size(), 7u) << ::testing::PrintToString(titles);
  EXPECT_EQ(titles.front(), "WaveLength");
  EXPECT_EQ(titles.back(), "Result");
  const auto dataAt = std::find(titles.begin(), titles.end(), "Data");
  ASSERT_NE(dataAt, titles.end());
  EXPECT_EQ(std::vector<std::string>(dataAt, dataAt + 5),
            (std::vector<std::string>{"Data", "Reference", "Emission", "Dark", "Dark2.bip"}));
  EXPECT_EQ(t->rowCount(), kPoints + 1);
  const int frame = c->nCurrentFrame;
  const double* second = pool.GetBlockDataPtr(c->nGroup, frame, BLOCKKIND_EXTRA0 + 1);
  for (int i : {0, 9}) {
    const double f = file[static_cast<size_t>(i)], g = second ? second[i] : 0.0;
    double cell = 0;
    ASSERT_TRUE(t->GetCellNumber(i + 1, t->columnCount() - 1, &cell));
    EXPECT_NEAR(cell, ((50.0 + i - 5) - 2) / ((20 - f) - g), 1e-12) << i;
    char text[64] = {};
    t->grid()->GetCellText(i + 1, static_cast<int>(dataAt - titles.begin()) + 5, text, sizeof text);
    EXPECT_EQ(std::string(text), platform::strformatC("%g", f));
  }
  // The closing write-back keeps the frame's reference block as the stored reference.
  const double* reference = pool.GetBlockDataPtr(c->nGroup, frame, BLOCKKIND_REFERENCE);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(c->UpdateTable(&pool, c->nGroup), 1);
  std::vector<double> stored(kPoints);
  ASSERT_EQ(c->CopyStoredReference(stored.data(), stored.size()), static_cast<size_t>(kPoints));
  EXPECT_EQ(stored, std::vector<double>(reference, reference + kPoints));
  EXPECT_EQ(c->UpdateTable(&pool, c->nGroup + 1), 0);
  c->CloseTable();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Operands without data ("None", an unknown index, a file kind the group lacks) are empty
// columns in their places: their cells stay empty after the row calculation and count 0.
TEST_F(FlashRun, OperandsWithoutDataAreEmptyColumns) {
  CFlashProcedure pr = procedure();
  const int operands[6] = {1, 0, 9, 4, -1, 2};  // ((D - None) - ?) / ((K - file) - R)
  for (int i = 0; i < 6; ++i) pr.operands[static_cast<size_t>(i)].nIndex = operands[i];
  pr.operands[4].strFilePath = folder.file("absent.bip");
  pr.operators = {1, 1, 1, 1, 3};
  std::vector<HWND> keys = openWithWindows(pr);
  auto* c = app.FlashControl(keys[0]);
  ASSERT_NE(c, nullptr);
  auto& pool = app.DataPool();
  tagGROUPINFO gi{};
  ASSERT_TRUE(pool.GetGroupInformation(c->nGroup, &gi));
  gi.wPoints = kPoints;
  gi.wSampleCount = gi.wReferenceCount = gi.wDarkCount = gi.wResultCount = 1;
  gi.wEmissionCount = 0;
  for (uint16_t& e : gi.wExtraCount) e = 0;
  ASSERT_TRUE(pool.AllocGroup(c->nGroup, &gi));
  for (auto [kind, value] : {std::pair{BLOCKKIND_SAMPLE, 30.0}, std::pair{BLOCKKIND_DARK, 8.0},
                             std::pair{BLOCKKIND_REFERENCE, 2.0}, std::pair{BLOCKKIND_RESULT, 0.0}}) {
    double* b = pool.GetBlockDataPtr(c->nGroup, 0, kind);
    ASSERT_NE(b, nullptr) << kind;
    std::fill_n(b, kPoints, value);
  }
  c->nCurrentFrame = 0;
  ASSERT_EQ(c->OpenTable(&pool, c->nGroup), 1);
  framework::CTableFrame* t = c->TableFrame();
  ASSERT_NE(t, nullptr);
  auto cell = [&](int row, int col) {
    char text[64] = {};
    t->grid()->GetCellText(row, col, text, sizeof text);
    return std::string(text);
  };
  std::vector<std::string> titles;
  for (int col = 1; col < t->columnCount(); ++col) titles.push_back(cell(0, col));
  const auto dataAt = std::find(titles.begin(), titles.end(), "Data");
  ASSERT_NE(dataAt, titles.end()) << ::testing::PrintToString(titles);
  const int first = static_cast<int>(dataAt - titles.begin()) + 1;
  EXPECT_EQ(std::vector<std::string>(dataAt, titles.end()),
            (std::vector<std::string>{"Data", "None", "", "Dark", "absent.bip", "Reference", "Result"}));
  for (int row : {1, 9}) {
    for (int k : {1, 2, 4}) EXPECT_EQ(cell(row, first + k), "") << row << " " << k;
    EXPECT_EQ(cell(row, first), "30");
    EXPECT_EQ(cell(row, first + 6), platform::strformatC("%g", 30.0 / (8.0 - 2.0)));
  }
  c->CloseTable();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

TEST_F(FlashRun, TheWindowsFileSavedAndReopenedInAnotherWindow) {
  std::vector<HWND> keys = openWithWindows(procedure(), 2);
  auto* first = app.FlashControl(keys[0]);
  auto* second = app.FlashControl(keys[1]);
  ASSERT_EQ(app.MeasureWindow(first), 1);
  play(5);
  first->strComment = "five delays";
  const std::string path = folder.file("Sample0001.GTE");
  EXPECT_EQ(event(APLEV_SAVE_MODULE_FILE, const_cast<char*>(path.c_str()), first->nGroup), 0);
  // The second window as it was before, to compare with after a refused load.
  auto blocksOf = [&](int group) {
    std::vector<double> all;
    for (int kind : {10, 11, 12, 15, 16})
      for (int f = 0; f < 5; ++f)
        if (const double* b = app.DataPool().GetBlockDataPtr(group, f, kind)) all.insert(all.end(), b, b + kPoints);
    return all;
  };
  const std::vector<double> secondBefore = blocksOf(second->nGroup);
  const std::string bytes = test::TempFolder::read(path);
  ASSERT_GT(bytes.size(), 100u);
  // A damaged copy (cut inside its procedures) is refused; the window is as it was.
  const std::string damaged = folder.write("damaged.GTE", bytes.substr(0, 200));
  const int groupsBefore = [&] {
    int n = 0;
    for (int g = 1; g < 64; ++g) {
      tagGROUPINFO info{};
      n += app.DataPool().GetGroupInformation(g, &info) ? 1 : 0;
    }
    return n;
  }();
  EXPECT_EQ(event(APLEV_LOAD_MODULE_FILE, const_cast<char*>(damaged.c_str()), second->nGroup), -4);
  EXPECT_EQ(blocksOf(second->nGroup), secondBefore);
  EXPECT_TRUE(second->strComment.empty());
  int groupsAfter = 0;
  for (int g = 1; g < 64; ++g) {
    tagGROUPINFO info{};
    groupsAfter += app.DataPool().GetGroupInformation(g, &info) ? 1 : 0;
  }
  EXPECT_EQ(groupsAfter, groupsBefore);
  // Reopened in the second window: blocks, procedures, Select and time offset.
  ASSERT_EQ(event(APLEV_LOAD_MODULE_FILE, const_cast<char*>(path.c_str()), second->nGroup), 0);
  EXPECT_EQ(blocksOf(second->nGroup), blocksOf(first->nGroup));
  EXPECT_EQ(second->strComment, "five delays");
  EXPECT_EQ(second->TimeOffset(), first->TimeOffset());
  EXPECT_EQ(second->TimeOffset(), 1e-6);
  ASSERT_NE(second->Settings(), nullptr);
  ASSERT_EQ(second->Settings()->procedures.size(), app.Settings()->procedures.size());
  EXPECT_EQ(second->Settings()->nSelect, app.Settings()->nSelect);
  EXPECT_EQ(second->Settings()->GetProcedure()->strName, "Flash");
  EXPECT_EQ(second->Settings()->GetProcedure()->delay.dTimeZero, 1e-6);
  // Saved again from the second window: the same bytes but its group number.
  const std::string again = folder.file("Sample0002.GTE");
  EXPECT_EQ(event(APLEV_SAVE_MODULE_FILE, const_cast<char*>(again.c_str()), second->nGroup), 0);
  EXPECT_EQ(test::TempFolder::read(again).size(), bytes.size());
  EXPECT_EQ(event(APLEV_LOAD_MODULE_FILE, const_cast<char*>(path.c_str()), 999), -10);
}

TEST_F(FlashRun, AutoJudgeOneAsksTheOperatorAndAStopEndsTheDialogAsNg) {
  CFlashProcedure proc = procedure();
  proc.steps[1].bJudgeFlag = 1;
  proc.steps[1].judge.nAutoJudge = 1;
  proc.steps[1].judge.nJudgeType = 2;  // the count at cursor 1
  proc.steps[1].judge.dCursor1 = 405;
  proc.steps[1].judge.nOperator1 = 1;  // < 500 and < 2000
  proc.steps[1].judge.dValue1 = 500;
  proc.steps[1].judge.nOperator2 = 1;
  proc.steps[1].judge.dValue2 = 2000;
  std::vector<HWND> keys = openWithWindows(proc);
  std::vector<int> answers = {0, 0, 1};  // NG, NG, OK
  std::vector<std::string> units;
  std::vector<double> values;
  size_t shown = 0;
  std::function<void(int)> pending;
  bool closed = false;
  app.SetJudgeAsker([&](HWND, const std::string& xUnit, std::vector<double> x, std::vector<uint16_t> counts,
                        double value, const CSpectrumJudgeCond& cond, std::function<void(int)> done) {
    units.push_back(xUnit);
    values.push_back(value);
    EXPECT_EQ(x.size(), static_cast<size_t>(kPoints));
    EXPECT_EQ(counts[5], 1000);
    EXPECT_EQ(cond.nAutoJudge, 1);
    if (shown < answers.size()) done(answers[shown++]);
    else pending = done;  // left open
    return std::function<void()>([&] {
      closed = true;
      if (pending) pending(0);
    });
  });
  ASSERT_EQ(app.MeasureWindow(app.FlashControl(keys[0])), 1);
  std::vector<double> x(kPoints);
  std::vector<unsigned short> raw(kPoints, 1000);
  for (int i = 0; i < kPoints; ++i) x[i] = 400.0 + i;
  tagRAWFRAME frame{x.data(), raw.data(), kPoints};
  // The exposure fails (1000 is not below 500): NG twice (acquired again), then OK.
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 3), -1);
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 3), -1);
  EXPECT_EQ(event(APLEV_SEQUENCE_DATA, &frame, 1, 3), 0);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0], "Ch.");  // the group is not wavelength-calibrated
  EXPECT_EQ(values[2], 1000.0);
  // The fourth offer stays open until a stop: it closes, answering NG, and the run ends.
  std::atomic<int> answer{1};
  std::thread device([&] { answer = event(APLEV_SEQUENCE_DATA, &frame, 1, 3); });
  platform::pumpUntil([&] { return static_cast<bool>(pending); }, 10000);
  ASSERT_TRUE(static_cast<bool>(pending));
  host.stopEndsRuns = true;  // the device ends its run at the stop
  app.StopMeasurement(APLMOD_MODULE_NUMBER, keys[0]);
  platform::pumpUntil([&] { return closed; }, 10000);
  device.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.load(), -1);
  EXPECT_EQ(units.size(), 4u);
  EXPECT_EQ(app.Module()->GetStatusCount(), 0);  // idle
}

}  // namespace
}  // namespace orvex::flash
