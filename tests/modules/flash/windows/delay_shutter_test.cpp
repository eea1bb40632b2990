// The Delay/Shutter window: its rules (range, spins, channels, scroll codes), the window
// over the module on the test host with Delaydev on the simulated DG535 (opened by the Delay
// button at the stored place, the scroll bar sending delays, the time-table enabling, Time0
// Scan and Set Time0, the shutters, the close box), following a run with its editing
// controls off, and pictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <fstream>

#include "../flash_run_fixture.h"
#include "framework/core/sovbaseapp.h"
#include "modules/flash/windows/delay_shutter_dlg.h"
#include "platform/dialogs/file_dialog.h"

namespace orvex::flash {
namespace {

using namespace flashtest;

TEST(DelayShutterRules, RangeRuleWithBothStepSigns) {
  struct Case {
    double start, end, step;
    bool editingStart;
    double expected;
  } cases[] = {
      {5, 10, 1, true, 5},     {15, 10, 1, true, 10},   {15, 10, 0, true, 10},  {5, 10, 1, false, 10},
      {5, 2, 1, false, 5},     {10, 5, -1, true, 10},   {2, 5, -1, true, 5},    {10, 5, -1, false, 5},
      {10, 20, -1, false, 10}, {-3, -3, -1, true, -3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RangeRuleValue(c.start, c.end, c.step, c.editingStart), c.expected)
        << c.start << " " << c.end << " " << c.step << " " << c.editingStart;
}

TEST(DelayShutterRules, SpinsNeverPassZeroAndGateWidthStaysAtLeastOne) {
  EXPECT_EQ(SpinStep(1, -1), -1.0);
  EXPECT_EQ(SpinStep(-1, 1), 1.0);
  EXPECT_EQ(SpinStep(2, -2), -1.0);
  EXPECT_EQ(SpinStep(3, -1), 2.0);
  EXPECT_EQ(SpinStep(0.5, -1), -0.5);
  EXPECT_EQ(SpinGateWidth(3, -5), 1.0);
  EXPECT_EQ(SpinGateWidth(1.5, -1), 1.0);
  EXPECT_EQ(SpinGateWidth(1, 2), 3.0);
}

TEST(DelayShutterRules, TheChannelRuleOnAllSixteenPairs) {
  for (int picked = 0; picked < 4; ++picked)
    for (int other = 0; other < 4; ++other) {
      const int expected = picked == other ? (picked + 1) % 4 : picked;
      EXPECT_EQ(ChannelRule(picked, other), expected) << picked << " " << other;
      EXPECT_NE(ChannelRule(picked, other), other);
    }
  EXPECT_EQ(ChannelRule(3, 3), 0);
}

TEST(DelayShutterRules, ScrollCodesAtBothEndsOfFiveEntries) {
  struct Case {
    int code, index, thumb, expected;
  } cases[] = {
      {SB_LINELEFT, 0, 0, 0},      {SB_LINERIGHT, 0, 0, 1},      {SB_PAGELEFT, 0, 0, 0},
      {SB_PAGERIGHT, 0, 0, 4},     {SB_LINERIGHT, 4, 0, 4},      {SB_PAGERIGHT, 4, 0, 4},
      {SB_PAGELEFT, 4, 0, 0},      {SB_LINELEFT, 4, 0, 3},       {SB_THUMBPOSITION, 1, 3, 3},
      {SB_THUMBTRACK, 1, 3, 1},    {SB_THUMBPOSITION, 1, 9, 4},  {SB_ENDSCROLL, 2, 0, -1},
      {SB_LEFT, 2, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollTarget(c.code, c.index, c.thumb, 5), c.expected) << c.code << " " << c.index;
  EXPECT_EQ(ScrollTarget(SB_LINERIGHT, 0, 0, 0), 0);
  EXPECT_STREQ(ShutterCaption(0), "Shutter\r\nClose");
  EXPECT_STREQ(ShutterCaption(2), "Shutter\r\nOpen");
}

struct DelayWindow : FlashRun {
  CSovMesFrm* frame = nullptr;
  std::vector<HWND> keys;
  void open(const CFlashProcedure& p) {
    app.delayWindowMaker = &MakeDelayShutterWindow;
    keys = openWithWindows(p);
    frame = dynamic_cast<CSovMesFrm*>(platform::windowWidget(keys[0]));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(app.FlashModule()->delayCtrl.IsGeneratorOpen(), 1);
  }
  QPushButton* delayButton() { return frame->MeasureBar()->GetControl(2113, 0); }
  // The Delay button pressed.
  CDelayShutterDlg* press() {
    delayButton()->click();
    QCoreApplication::processEvents();
    auto* w = static_cast<CDelayShutterWindow*>(app.FlashModule()->DelayWindow());
    return w ? w->Dialog() : nullptr;
  }
  template <typename T = QWidget>
  T* ctl(CDelayShutterDlg* d, int id) {
    return framework::findControl<T>(d, id);
  }
  std::string text(CDelayShutterDlg* d, int id) { return ctl<QLabel>(d, id)->text().toStdString(); }
  void typeInto(CDelayShutterDlg* d, int id, const char* value) {
    auto* e = ctl<QLineEdit>(d, id);
    e->setText(value);
    emit e->editingFinished();
  }
};

TEST_F(DelayWindow, TheDelayButtonOpensItAtTheStoredPlaceAndTheCloseBoxUnchecksIt) {
  open(procedure());
  app.FlashModule()->rcDelayDialog = RECT{120, 80, 620, 680};
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->parentWidget(), nullptr);
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle().toStdString(), "Delay / Shutter");
  EXPECT_TRUE(delayButton()->isChecked());
  EXPECT_EQ(d->pos(), QPoint(120, 80));
  // Filled from the controller: the procedure, 0-40 ns step 10, A and B, gate 3 us.
  EXPECT_EQ(ctl<QComboBox>(d, 3582)->currentText().toStdString(), "Flash");
  EXPECT_EQ(ctl<QLineEdit>(d, 3586)->text().toStdString(), "40");
  EXPECT_EQ(ctl<QComboBox>(d, 3611)->count(), 5);
  EXPECT_EQ(ctl<QComboBox>(d, 3611)->currentText().toStdString(), "ns");
  EXPECT_EQ(ctl<QComboBox>(d, 3596)->currentText().toStdString(), "us");
  EXPECT_EQ(text(d, 3609), "ns");
  EXPECT_EQ(text(d, 3608), "0.000 ns");
  EXPECT_EQ(ctl<QScrollBar>(d, 3583)->maximum(), 4);
  EXPECT_EQ(text(d, 3612), "Laser");
  EXPECT_EQ(ctl<QPushButton>(d, 3606)->text().toStdString(), "Shutter\nClose");
  EXPECT_TRUE(ctl<QRadioButton>(d, 3602)->isChecked());
  // The controller and the shutter driver tell the window.
  app.FlashModule()->delayCtrl.SetDelayIndex(3);
  EXPECT_EQ(text(d, 3608), "30.000 ns");
  EXPECT_EQ(ctl<QScrollBar>(d, 3583)->value(), 3);
  // Moved, then closed by its close box: the button comes up, the place is kept.
  d->move(200, 150);
  d->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(app.FlashModule()->IsDelayWindowOpen());
  EXPECT_FALSE(delayButton()->isChecked());
  EXPECT_EQ(app.FlashModule()->rcDelayDialog.left, 200);
  EXPECT_EQ(app.FlashModule()->rcDelayDialog.top, 150);
  // A notice after the close reaches nothing.
  app.FlashModule()->delayCtrl.SetDelayIndex(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  d = press();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pos(), QPoint(200, 150));
  EXPECT_EQ(text(d, 3608), "10.000 ns");
  // The button again closes it.
  press();
  EXPECT_FALSE(app.FlashModule()->IsDelayWindowOpen());
  EXPECT_FALSE(delayButton()->isChecked());
}

// Delay Setup opens Delaydev's own window (a new top-level window beside this one).
TEST_F(DelayWindow, DelaySetupOpensTheGeneratorsWindow) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  auto visibleTopLevels = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
    return n;
  };
  const int before = visibleTopLevels();
  ctl<QPushButton>(d, 3598)->click();
  QCoreApplication::processEvents();
  EXPECT_GT(visibleTopLevels(), before);
}

TEST_F(DelayWindow, TheScrollBarSendsTheDelayOfTheEntry) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  bus.clearLog();
  d->OnHScroll(SB_LINERIGHT, 0);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{"DT 2,1,+0.000001010000"}));
  EXPECT_EQ(text(d, 3608), "10.000 ns");
  bus.clearLog();
  d->OnHScroll(SB_PAGERIGHT, 0);
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetDelayIndex(), 4);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{"DT 2,1,+0.000001040000"}));
  // Dragging keeps the index and sends it again; the release moves to the thumb.
  bus.clearLog();
  d->OnHScroll(SB_THUMBTRACK, 1);
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetDelayIndex(), 4);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{"DT 2,1,+0.000001040000"}));
  d->OnHScroll(SB_THUMBPOSITION, 1);
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetDelayIndex(), 1);
  EXPECT_EQ(ctl<QScrollBar>(d, 3583)->value(), 1);
  // The bar's own arrows go the same way.
  bus.clearLog();
  ctl<QScrollBar>(d, 3583)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetDelayIndex(), 2);
  EXPECT_EQ(delaysSent().size(), 1u);
  // A refused delay keeps the index.
  gpibsim::Fault f;
  f.kind = gpibsim::FaultKind::Timeout;
  bus.addFault(15, f);
  d->OnHScroll(SB_LINERIGHT, 0);
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetDelayIndex(), 2);
  EXPECT_EQ(text(d, 3608), "20.000 ns");
  bus.clearFaults(15);
}

TEST_F(DelayWindow, EditsSpinsChannelsAndTheTimeTable) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  CDelayTimeCtrl& ctrl = app.FlashModule()->delayCtrl;
  double v = 0;
  // A start beyond the end becomes the end; the end below the start becomes the start.
  typeInto(d, 3584, "55");
  ctrl.GetStart(&v);
  EXPECT_EQ(v, 40.0);
  EXPECT_EQ(ctrl.GetCount(), 1);
  typeInto(d, 3584, "0");
  typeInto(d, 3586, "20");
  EXPECT_EQ(ctrl.GetCount(), 3);
  // Step 0 typed becomes 1.
  typeInto(d, 3588, "0");
  ctrl.GetStep(&v);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(ctrl.GetCount(), 21);
  // Spins: the step from 1 down gives -1; the end moves by the step per click.
  d->OnSpin(3589, -1);
  ctrl.GetStep(&v);
  EXPECT_EQ(v, -1.0);
  EXPECT_EQ(ctl<QLineEdit>(d, 3588)->text().toStdString(), "-1");
  d->OnSpin(3589, 1);
  ctrl.GetStep(&v);
  EXPECT_EQ(v, 1.0);
  d->OnSpin(3589, 4);
  d->OnSpin(3587, 2);
  ctrl.GetEnd(&v);
  EXPECT_EQ(v, 30.0);
  EXPECT_EQ(ctrl.GetCount(), 7);
  EXPECT_EQ(ctl<QScrollBar>(d, 3583)->maximum(), 6);
  // A spin's own arrow: one click, the spin back at 0.
  auto* spin = ctl<QSpinBox>(d, 3585);
  spin->stepBy(1);
  EXPECT_EQ(spin->value(), 0);
  ctrl.GetStart(&v);
  EXPECT_EQ(v, 5.0);
  // The gate width spin stays at 1 or more and reaches the generator.
  d->OnSpin(3595, -10);
  int unit = 0;
  ctrl.GetGateWidth(&v, &unit);
  EXPECT_EQ(v, 1.0);
  EXPECT_NEAR(dg->state().delay[3], 1e-6, 1e-15);
  // The gate's channel picked as delay channel moves the delay channel on.
  ctl<QComboBox>(d, 3591)->setCurrentIndex(1);
  d->OnDelayChannel();
  int ch = -1;
  ctrl.GetDelayChannel(&ch);
  EXPECT_EQ(ch, 2);
  EXPECT_EQ(ctl<QComboBox>(d, 3591)->currentIndex(), 2);
  ctl<QComboBox>(d, 3597)->setCurrentIndex(2);
  d->OnGateChannel();
  ctrl.GetGateChannel(&ch);
  EXPECT_EQ(ch, 3);
  // The time table: the edits, spins and Time0 buttons off, path and "..." on.
  std::ofstream(folder.file("t.txt")) << "ns\r\n5\r\n15\r\n25\r\n";
  auto* use = ctl<QCheckBox>(d, 3599);
  use->click();
  EXPECT_TRUE(use->isChecked());
  for (int id : {3584, 3585, 3586, 3587, 3588, 3589, 3592, 3593}) EXPECT_FALSE(ctl(d, id)->isEnabled()) << id;
  for (int id : {3600, 3601}) EXPECT_TRUE(ctl(d, id)->isEnabled()) << id;
  std::string filter;
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    filter = r.filter;
    return std::nullopt;
  });
  // A cancelled dialog still applies the typed path.
  ctl<QLineEdit>(d, 3600)->setText(QString::fromStdString(folder.file("t.txt")));
  d->OnBrowseTimeTable();
  platform::setFileDialogHandler({});
  EXPECT_EQ(filter, "Delay Time Table(*.txt)|*.txt||");
  EXPECT_EQ(ctrl.GetCount(), 3);
  EXPECT_EQ(text(d, 3608), "5.000 ns");
  EXPECT_EQ(ctl<QScrollBar>(d, 3583)->maximum(), 2);
  use->click();
  for (int id : {3584, 3592, 3593}) EXPECT_TRUE(ctl(d, id)->isEnabled()) << id;
  EXPECT_FALSE(ctl(d, 3601)->isEnabled());
}

TEST_F(DelayWindow, SetTime0AndShutters) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  CDelayTimeCtrl& ctrl = app.FlashModule()->delayCtrl;
  d->OnHScroll(SB_LINERIGHT, 0);
  // With the generator silent nothing changes.
  gpibsim::Fault f;
  f.kind = gpibsim::FaultKind::Timeout;
  bus.addFault(15, f);
  ctl<QPushButton>(d, 3593)->click();
  EXPECT_EQ(ctrl.GetTimeZero(), 1e-6);
  EXPECT_EQ(ctl<QLineEdit>(d, 3584)->text().toStdString(), "0");
  bus.clearFaults(15);
  bus.clearLog();
  ctl<QPushButton>(d, 3593)->click();
  EXPECT_NEAR(ctrl.GetTimeZero(), 1.01e-6, 1e-15);
  EXPECT_EQ(ctl<QLineEdit>(d, 3584)->text().toStdString(), "-10");
  EXPECT_EQ(ctl<QLineEdit>(d, 3586)->text().toStdString(), "30");
  EXPECT_TRUE(delaysSent().empty());
  // Shutter buttons drive the shown step's pair without changing the stored states.
  ioWrites.clear();
  ctl<QPushButton>(d, 3607)->click();
  EXPECT_EQ(ctl<QPushButton>(d, 3607)->text().toStdString(), "Shutter\nOpen");
  ASSERT_FALSE(ioWrites.empty());
  EXPECT_EQ(ioWrites.back(), (std::pair<int, int>{1, ShutterByte(0, 1)}));
  EXPECT_EQ(app.Settings()->GetProcedure()->steps[1].bMeasShutter2, 0);
  // A radio drives that step's measuring states and the notice shows them.
  ctl<QRadioButton>(d, 3605)->click();
  EXPECT_TRUE(ctl<QRadioButton>(d, 3605)->isChecked());
  EXPECT_FALSE(ctl<QRadioButton>(d, 3602)->isChecked());
  EXPECT_EQ(ctl<QPushButton>(d, 3606)->text().toStdString(), "Shutter\nClose");
  EXPECT_EQ(ctl<QPushButton>(d, 3607)->text().toStdString(), "Shutter\nClose");
  // Step 0 shows no step.
  platform::sendMessage(d->Handle(), WM_FLASH_SHUTTERSTATE, 0, 1);
  for (int id : {3602, 3603, 3604, 3605}) EXPECT_FALSE(ctl<QRadioButton>(d, id)->isChecked()) << id;
  // Time0 Scan without data: the window answers -1, nothing changes.
  ctl<QPushButton>(d, 3592)->click();
  EXPECT_NEAR(ctrl.GetTimeZero(), 1.01e-6, 1e-15);
}

TEST_F(DelayWindow, DuringARunItFollowsTheStepsWithEditingOff) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  EXPECT_TRUE(d->Running());
  for (int id : {3582, 3583, 3584, 3585, 3591, 3593, 3598, 3599, 3602, 3606, 3607}) EXPECT_FALSE(ctl(d, id)->isEnabled()) << id;
  std::vector<std::string> seen;
  double peakSeconds = 0;
  int peak = -1;
  play(5, [&](int m, int k) {
    if (k != 0) return;
    platform::callOnUiThread([&] {
      if (m == 4)
        platform::sendMessage(frame->WindowHandle(), WM_FLASH_FINDTIMEZERO, reinterpret_cast<WPARAM>(&peakSeconds),
                              reinterpret_cast<LPARAM>(&peak));
      seen.push_back(text(d, 3608) + "|" + std::to_string(ctl<QScrollBar>(d, 3583)->value()) + "|" +
                     std::to_string(ctl(d, 3584)->isEnabled()));
    });
  });
  // Before each index's first step the window shows the previous step's delay (index m - 1).
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "0.000 ns|0|0");
  EXPECT_EQ(seen[4], "30.000 ns|3|0");
  EXPECT_EQ(text(d, 3608), "40.000 ns");
  EXPECT_FALSE(d->Running());
  for (int id : {3582, 3583, 3584, 3591, 3593, 3598, 3602, 3606}) EXPECT_TRUE(ctl(d, id)->isEnabled()) << id;
  // The frame's answer before the run's end: the peak frame so far (index 3, 30 ns) plus the
  // run's time zero.
  EXPECT_EQ(peak, 3);
  EXPECT_NEAR(peakSeconds, 1.03e-6, 1e-15);
}

// Time0 Scan takes the measurement window's answer as time zero, sends the current delay and
// the gate width again; an answer of -1 changes nothing.
TEST_F(DelayWindow, Time0ScanTakesTheWindowsPeakDelay) {
  open(procedure());
  CDelayShutterDlg* d = press();
  ASSERT_NE(d, nullptr);
  QWidget answerer;
  LRESULT answer = -1;
  const HWND key = platform::registerWindow(&answerer, [&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_FLASH_FINDTIMEZERO) return 0;
    *reinterpret_cast<double*>(w) = 1.5e-6;
    *reinterpret_cast<int*>(l) = 2;
    return answer;
  });
  d->SetFrame(key);
  bus.clearLog();
  ctl<QPushButton>(d, 3592)->click();
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetTimeZero(), 1e-6);
  EXPECT_TRUE(bus.sent(15).empty());
  answer = 0;
  ctl<QPushButton>(d, 3592)->click();
  EXPECT_EQ(app.FlashModule()->delayCtrl.GetTimeZero(), 1.5e-6);
  EXPECT_EQ(delaysSent(), (std::vector<std::string>{"DT 2,1,+0.000001500000"}));
  bool gate = false;
  for (const std::string& line : bus.sent(15)) gate = gate || line.rfind("DT 3,", 0) == 0;
  EXPECT_TRUE(gate);
  platform::unregisterWindow(key);
}


TEST_F(DelayWindow, Pictures) {
  const std::string dir = IMAGE_DIR;
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    const std::string suffix = japanese ? "_ja" : "_en";
    if (!app.FlashModule()) open(procedure());
    CDelayShutterDlg* d = press();
    ASSERT_NE(d, nullptr);
    d->adjustSize();
    d->grab().save(QString::fromStdString(dir + "/flash_delay_window" + suffix + ".png"));
    if (!japanese) {
      std::ofstream(folder.file("t.txt")) << "ns\n5\n15\n";
      ctl<QCheckBox>(d, 3599)->click();
      ctl<QLineEdit>(d, 3600)->setText(QString::fromStdString(folder.file("t.txt")));
      platform::setFileDialogHandler([](const platform::FileDialogRequest&) { return std::nullopt; });
      d->OnBrowseTimeTable();
      platform::setFileDialogHandler({});
      d->grab().save(QString::fromStdString(dir + "/flash_delay_window_table.png"));
      ctl<QCheckBox>(d, 3599)->click();
      d->SetRunning(true);
      platform::sendMessage(d->Handle(), WM_FLASH_SHUTTERSTATE, 3, 1);
      d->grab().save(QString::fromStdString(dir + "/flash_delay_window_running.png"));
      d->SetRunning(false);
    }
    press();
  }
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::flash
