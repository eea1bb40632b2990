// The "Optical SW" window over the simulated AQ3545 and the dummy switch: its tabs and
// pages, the page's channel list following a move made on another thread, the reference
// mode's buttons, the setup dialog's Use switch, the window state the manager keeps, and
// pictures of the window, both pages in both modes, and the setup dialog in both languages
// (written to the test's folder, or ORVEX_PICTURES when set).
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "bandview_fixture.h"
#include "framework/core/sovbaseapp.h"
#include "framework/dialogs/dialog_kit.h"
#include "modules/specan/app/strings.h"
#include "modules/specan/windows/switch_windows.h"

namespace orvex::test {
namespace {

using specan::COpticalSwitchDlg;

// Each test works on a window opened for two switches, so driver index, tab index and page index
// agree: 0 is the AQ3545 on DEV5, 1 is the dummy. The window is reached through the frame's button
// 2123 and read back from the switch manager. What the operator does on a page is then checked in
// the driver, in the simulated peer or in the manager.
struct SwitchWindow : BandviewFixture {
  void SetUp() override {
    BandviewFixture::SetUp();
    key = openWith("DEV5\nDUMMY", false);
    frame = app.Frame(key);
    ASSERT_NE(frame, nullptr);
    // A fatal failure in SetUp skips the test body, so the tests may index drivers and pages 0 and
    // 1 without checking.
    ASSERT_EQ(control(key)->switchManager.GetDriverCount(), 2);
  }
  COpticalSwitchDlg* open() {
    // The command acts on the button's state, so the state is set first: checked opens the window,
    // unchecked closes it. With no window the cast gives null, which callers assert against.
    frame->CheckMeasureButton(2123, 1);
    frame->OnMeasureCommand(2123);
    return dynamic_cast<COpticalSwitchDlg*>(control(key)->switchManager.Window());
  }
  HWND key = 0;
  specan::CBandviewFrm* frame = nullptr;
};

TEST_F(SwitchWindow, TabsPagesAndTheCurrentDriver) {
  COpticalSwitchDlg* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(frame->IsMeasureButtonChecked(2123));
  EXPECT_EQ(w->windowTitle().toStdString(), "Optical SW");
  ASSERT_EQ(w->Sheet()->GetPageCount(), 2);
  // Two pages mean indices 0 and 1; index 2 is refused, not clamped to the last page.
  EXPECT_EQ(w->Sheet()->GetPage(2), nullptr);
  EXPECT_FALSE(w->Sheet()->SelectPage(2));
  auto* tabs = w->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "[AQ3545(01)]5");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "[DUMMY]99");
  // The AQ3545 page offers 16 channels and buttons; the dummy page 32.
  EXPECT_EQ(framework::findControl<QComboBox>(w->Page(0), 4202)->count(), 16);
  // Button n has id 4104 + n, so 4121 is button 17, the first past the AQ3545's 16 channels, and
  // 4136 on the dummy page is button 32, its last.
  EXPECT_FALSE(framework::findControl<QPushButton>(w->Page(0), 4121)->isEnabled());
  EXPECT_EQ(framework::findControl<QComboBox>(w->Page(1), 4302)->count(), 32);
  EXPECT_TRUE(framework::findControl<QPushButton>(w->Page(1), 4136)->isEnabled());
  EXPECT_EQ(framework::findControl<QComboBox>(w->Page(1), 4301)->currentText().toStdString(), "COM1");
  // The second tab shown: its driver is the current one, also after the window closed.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(control(key)->switchManager.GetCurrentIndex(), 1);
  frame->CheckMeasureButton(2123, 0);
  frame->OnMeasureCommand(2123);
  drain();
  EXPECT_FALSE(control(key)->switchManager.IsWindowOpen());
  // The manager holds the current index, not the window, so closing the window does not reset it.
  EXPECT_EQ(control(key)->switchManager.GetCurrentIndex(), 1);
}

TEST_F(SwitchWindow, AMoveOnAnotherThreadSelectsThePagesChannel) {
  COpticalSwitchDlg* w = open();
  ASSERT_NE(w, nullptr);
  auto* list = framework::findControl<QComboBox>(w->Page(0), 4202);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    control(key)->switchManager.SetChannelOf("DEV5", 11);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(list->currentIndex(), 11);
  // The manager and the list count channels from 0, the peer from 1: index 11 is channel 12, and
  // index 4 below is channel 5.
  EXPECT_EQ(peer->channel(), 12);
  // The operator's choice moves the switch at once.
  list->setCurrentIndex(4);
  // Qt sends activated only for a user's choice, not for setCurrentIndex(), so the test emits it
  // itself.
  emit list->activated(4);
  EXPECT_EQ(peer->channel(), 5);
}

TEST_F(SwitchWindow, ReferenceModeButtonsAndTheDataTable) {
  COpticalSwitchDlg* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ShownPage(), 1);  // the driver added last
  w->Sheet()->SelectPage(0);
  specan::COpticalSwitchPage* page = w->Page(0);
  auto* mode = framework::findControl<QComboBox>(page, 4203);
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  // In reference mode a click picks the one reference channel: 4107 - 4105 = 2, counted from 0.
  // The channel table keeps its 16 ones.
  framework::findControl<QPushButton>(page, 4107)->click();  // button 3
  specan::COpticalSwitch* d = control(key)->switchManager.GetDriver(0);
  EXPECT_EQ(d->GetReferenceChannel(), 2);
  specan::ChannelTable t;
  d->GetChannelTable(t);
  EXPECT_EQ(t, specan::ChannelTable(16, 1));
  mode->setCurrentIndex(0);
  emit mode->activated(0);
  // Back in data mode the buttons show the channel table again, and a click toggles one entry.
  EXPECT_TRUE(framework::findControl<QPushButton>(page, 4105)->isChecked());
  framework::findControl<QPushButton>(page, 4106)->click();  // button 2 off
  d->GetChannelTable(t);
  EXPECT_EQ(t[1], 0u);
  // 16 - 1 = 15: the dummy's channels add nothing to the count.
  EXPECT_EQ(control(key)->CountSelectedChannels(), 15);
}

TEST_F(SwitchWindow, SetupUseSwitchAndPagesWhileMeasuring) {
  COpticalSwitchDlg* w = open();
  ASSERT_NE(w, nullptr);
  bool answered = false;
  // OnSetup() blocks in the dialog's own event loop, so the answer is queued beforehand and runs
  // inside that loop. A failed ASSERT leaves only the lambda, which is why answered is checked
  // afterwards.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<specan::COpticalSwitchSetupDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* use = framework::findControl<QCheckBox>(dlg->Page(0), 4001);
    EXPECT_TRUE(use->isChecked());
    EXPECT_EQ(framework::findControl<QLineEdit>(dlg->Page(0), 4003)->text().toStdString(), "AQ3545(01)");
    EXPECT_EQ(framework::findControl<QLineEdit>(dlg->Page(0), 4002)->text().toStdString(), "DEV5");
    use->setChecked(false);
    framework::findControl<QPushButton>(dlg, 1)->click();
    answered = true;
  });
  w->OnSetup();
  ASSERT_TRUE(answered);
  EXPECT_EQ(control(key)->switchManager.GetDriver(0)->InUse(), 0);
  EXPECT_FALSE(w->Page(0)->isEnabled());
  EXPECT_TRUE(w->Page(1)->isEnabled());
  // Page 0 is already disabled because its switch is not in use, so page 1 is the one that shows
  // the effect of measuring.
  w->SetMeasuring(true);
  EXPECT_FALSE(w->Page(1)->isEnabled());
  w->SetMeasuring(false);
  EXPECT_TRUE(w->Page(1)->isEnabled());
}

TEST_F(SwitchWindow, OpenedDuringARunTakesNoCommandsUntilItEnds) {
  // The run starts before the window exists, so the new window has to take the state from the
  // control at opening.
  control(key)->wMeasureState = 1;
  COpticalSwitchDlg* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Page(1)->isEnabled());
  control(key)->wMeasureState = 0;
  frame->OnMeasureEnd(0);
  EXPECT_TRUE(w->Page(1)->isEnabled());
}

TEST_F(SwitchWindow, PicturesInBothLanguages) {
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    const std::string lang = japanese ? "ja" : "en";
    // Opened after the language is set and closed at the end of each round, so every round builds
    // the window in its own language.
    COpticalSwitchDlg* w = open();
    ASSERT_NE(w, nullptr);
    w->Sheet()->SelectPage(0);
    picture(w, "optical_sw_aq3545_data_" + lang);
    auto* mode = framework::findControl<QComboBox>(w->Page(0), 4203);
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    picture(w, "optical_sw_aq3545_reference_" + lang);
    w->Sheet()->SelectPage(1);
    picture(w, "optical_sw_dummy_data_" + lang);
    auto* dmode = framework::findControl<QComboBox>(w->Page(1), 4303);
    dmode->setCurrentIndex(1);
    emit dmode->activated(1);
    picture(w, "optical_sw_dummy_reference_" + lang);
    // Shown with show() and not run modally, so the picture can be taken from straight-line code.
    specan::COpticalSwitchSetupDlg setup(control(key)->switchManager, w);
    setup.show();
    picture(&setup, "optical_sw_setup_" + lang);
    setup.hide();
    control(key)->switchManager.CloseWindow();
    // CloseWindow() goes past the button, so its check is cleared by hand.
    frame->CheckMeasureButton(2123, 0);
    drain();
    // The operator's prompt as the message box shows it.
    std::string text = specan::LoadBandviewString(specan::IDS_CONNECT_FIBER);
    // The text must contain "%d": without it find() gives npos and replace() throws.
    text.replace(text.find("%d"), 2, "3");
    QMessageBox prompt(QMessageBox::Question, "[Bandview]", QString::fromStdString(text), QMessageBox::Ok);
    prompt.show();
    picture(&prompt, "connect_fiber_" + lang);
    prompt.hide();
  }
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
