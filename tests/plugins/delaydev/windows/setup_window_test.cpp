// The setup window on the simulated DG535: number edits with the traffic they send, the
// rate step, the enabling tables, lists, the row check boxes, the dialog manager's
// messages, positions over a reload of the plug-in, and pictures of both windows.
#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <cstdlib>

#include "platform/profile.h"
#include "windows_fixture.h"

namespace orvex::delaydev::test {
namespace {

// The fixture opens the plug-in and shows its setup window over the simulated device. The tests
// change edits, lists and check boxes as a user would, then compare the shown text, the enabled
// controls, the record and the lines on the bus. A control that sets the device sends its command
// with an ES query behind it, and a failure puts the old value back and shows on the status line.
// The last tests use the hidden apply, the dialog manager's messages and the two languages.
struct SetupWindowTest : WindowsTest {
  void SetUp() override {
    WindowsTest::SetUp();
    open();
    window = setupWindow();
    ASSERT_NE(window, nullptr);
    bus.clearLog();
  }
  // Chooses the item of a list with value, as the user does.
  void choose(int id, int value) {
    auto* box = in<QComboBox>(window, id);
    // The item is found by its stored value, since the position in the list may differ from it.
    const int index = box->findData(value);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // Qt emits activated only for a choice by the user, so the change of index alone would not
    // count as one.
    emit box->activated(index);
  }
  // Controls have their id as object name; looking for a plain QWidget finds edits and lists
  // alike.
  bool enabled(int id) { return window->findChild<QWidget*>(QString::number(id))->isEnabled(); }
  bool shown(int id) { return window->findChild<QWidget*>(QString::number(id))->isVisible(); }
  QDialog* window = nullptr;
};

TEST(RateStep, FourthSignificantDigitNeverFinerThanAThousandth) {
  struct Case {
    double value;
    int n;
    double next;
  };
  // The value is cut to four significant digits and then stepped in the fourth: 123456 becomes
  // 123400, and two steps of 100 give 123600. For 0.5 the fourth digit would be 0.0001, so the
  // step is 0.001 instead. 0.001 is also the lowest result, while the upper limit is not applied
  // here: 1000000 goes on to 1001000.
  for (Case c : {Case{1234.5, 1, 1235.0}, Case{0.5, -1, 0.499}, Case{12.345, 0, 12.34}, Case{0.001, -1, 0.001},
                 Case{1000000.0, 1, 1001000.0}, Case{0.0, 1, 0.001}, Case{0.0, 3, 0.003}, Case{99.99, 1, 100.0},
                 Case{5.0, -1, 4.999}, Case{123456.0, 2, 123600.0}}) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.n);
    EXPECT_NEAR(rateStep(c.value, c.n), c.next, 1e-9);
  }
}

TEST_F(SetupWindowTest, NumberEditsSendWhatTheRecordTakes) {
  struct Case {
    int id;
    const char* before;
    // 0 leaves the field without a key, 1 and -1 press a key once, and 2 presses up twice.
    int step;
    const char* shown;
    const char* command;
  };
  // A step past a limit sends the limit again. Amplitudes between -0.10 and +0.10 V are jumped
  // over, so +0.10 goes down to -0.10, but row 4, which sends to channel 1, stays at +0.10. The
  // burst count runs from 2 to 32766, the burst period from 4 to 32767.
  const Case cases[] = {
      {kSetupRate, "1234.500Hz", 1, "1235.000Hz", "TR 0,1235.000000"},
      {kSetupRate, "0.500Hz", -1, "0.499Hz", "TR 0,0.499000"},
      {kSetupRate, "12.345Hz", 0, "12.340Hz", "TR 0,12.340000"},
      {kSetupRate, "0.001Hz", -1, "0.001Hz", "TR 0,0.001000"},
      {kSetupRate, "1000000.000Hz", 1, "1000000.000Hz", "TR 0,1000000.000000"},
      {kSetupBurstRate, "2.000Hz", 1, "2.001Hz", "TR 1,2.001000"},
      {kSetupLevel, "+2.55V", 1, "+2.56V", "TL 2.560000"},
      {kSetupLevel, "+2.56V", 1, "+2.56V", "TL 2.560000"},
      {kSetupLevel, "-2.56V", -1, "-2.56V", "TL -2.560000"},
      {kSetupBurstCount, "32765", 1, "32766", "BC 32766"},
      {kSetupBurstCount, "2", -1, "2", "BC 2"},
      {kSetupBurstPeriod, "32767", 1, "32767", "BP 32767"},
      {kSetupBurstPeriod, "4", -1, "4", "BP 4"},
      {kSetupRows[0].amplitude, "+0.10V", -1, "-0.10V", "OA 2,-0.100000"},
      {kSetupRows[0].amplitude, "+0.11V", -1, "+0.10V", "OA 2,0.100000"},
      {kSetupRows[0].amplitude, "+3.99V", 2, "+4.00V", "OA 2,4.000000"},
      {kSetupRows[4].amplitude, "+0.10V", -1, "+0.10V", "OA 1,0.100000"},
      {kSetupRows[1].offset, "-0.50V", 0, "-0.50V", "OO 3,-0.500000"},
      {kSetupRows[6].offset, "-3.00V", -1, "-3.00V", "OO 7,-3.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.before << " " << c.step);
    QLineEdit* e = in(window, c.id);
    e->setEnabled(true);  // whatever the modes enable (their own test)
    e->setText(c.before);
    if (c.step > 0) key(e, Qt::Key_Up);
    if (c.step < 0) key(e, Qt::Key_Down);
    if (c.step == 0) leave(e);
    if (c.step > 1) key(e, Qt::Key_Up);
    EXPECT_EQ(e->text().toStdString(), c.shown);
    // The whole text stays selected, so that typing replaces the value.
    EXPECT_EQ(e->selectedText(), e->text());
    Texts t = sent();
    ASSERT_FALSE(t.empty());
    // The setting is the last line but one, just before its status query; lines ahead of it are
    // not compared.
    EXPECT_EQ(t[t.size() - 2], c.command);
    EXPECT_EQ(t.back(), "ES");
    EXPECT_EQ(setup().StatusText(), "");
  }
}

TEST_F(SetupWindowTest, RefusedValuesAreUndoneAndReported) {
  QLineEdit* e = in(window, kSetupRows[0].amplitude);
  e->setText("+1.00V");
  // This accepted value is the one that both failures below return to.
  leave(e);
  // -3.5 V lies in the band the record refuses: the previous value goes out again.
  e->setText("-3.50V");
  leave(e);
  EXPECT_EQ(e->text(), "+1.00V");
  EXPECT_EQ(sent().back(), "ES");
  // The next transfer is answered with status 4 once, so the new amplitude is refused.
  bus.addFault(15, {FaultKind::ErrorStatus, bus.transfers(15) + 1, 1, 4});
  e->setText("+2.00V");
  leave(e);
  EXPECT_EQ(e->text(), "+1.00V");
  EXPECT_EQ(setup().StatusText(), "Failed to apply.");
  // The record counts amplitudes by channel, and row 0 is channel 2.
  EXPECT_DOUBLE_EQ(app->record()->outAmplitude[2], 1.0);
  bus.addFault(15, {FaultKind::NoListener, bus.transfers(15) + 1, 1, 0});
  choose(kSetupSlope, 0);
  // The list goes back to the value it had before the lost command.
  EXPECT_EQ(in<QComboBox>(window, kSetupSlope)->currentData().toInt(), 1);
  EXPECT_EQ(setup().StatusText(), "Communication error.");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupWindowTest, TriggerModeAndOutputModeEnabling) {
  struct Case {
    int mode;
    bool rateOn, rateShown, burstRateOn, burstRateShown, externalOn, burstOn;
  };
  // Exactly one of the two rate edits is visible in each case, even in modes 1, 2 and 4, where
  // both are disabled. Mode 0 enables the trigger rate, mode 1 the external trigger controls, and
  // mode 3 the burst rate, count and period.
  for (Case c : {Case{3, false, false, true, true, false, true}, Case{1, false, false, false, true, true, false},
                 Case{0, true, true, false, false, false, false}, Case{4, false, true, false, false, false, false},
                 Case{2, false, true, false, false, false, false}}) {
    SCOPED_TRACE(c.mode);
    choose(kSetupMode, c.mode);
    EXPECT_EQ(sent(), (Texts{"TM " + std::to_string(c.mode), "ES"}));
    EXPECT_EQ(enabled(kSetupRate), c.rateOn);
    EXPECT_EQ(shown(kSetupRate), c.rateShown);
    EXPECT_EQ(enabled(kSetupBurstRate), c.burstRateOn);
    EXPECT_EQ(shown(kSetupBurstRate), c.burstRateShown);
    for (int id : {kSetupTrigImpedance, kSetupSlope, kSetupLevel}) EXPECT_EQ(enabled(id), c.externalOn);
    for (int id : {kSetupBurstCount, kSetupBurstPeriod}) EXPECT_EQ(enabled(id), c.burstOn);
  }
  const SetupRowIds& b = kSetupRows[1];
  // Mode 3 of an output opens its amplitude and offset and locks the polarity.
  choose(b.mode, 3);
  EXPECT_EQ(sent(), (Texts{"OM 3,3", "ES"}));
  EXPECT_TRUE(enabled(b.amplitude) && enabled(b.offset));
  EXPECT_FALSE(enabled(b.polarity));
  const SetupRowIds& cd = kSetupRows[6];
  // Mode 3 comes first so that mode 0 has something to switch off.
  choose(cd.mode, 3);
  choose(cd.mode, 0);
  EXPECT_FALSE(enabled(cd.amplitude) || enabled(cd.offset) || enabled(cd.polarity));
  EXPECT_FALSE(shown(cd.polarity));
  choose(kSetupRows[4].mode, 0);
  // Row 4 keeps its polarity in mode 0, unlike row 6, where it is also hidden.
  EXPECT_TRUE(enabled(kSetupRows[4].polarity));
}

TEST_F(SetupWindowTest, ReferenceAndSignRelabelTheDelayWindow) {
  QDialog* delayWin = delayWindow();
  choose(kSetupRows[0].ref, 5);
  // The reference travels inside the DT command, so choosing one sends the row's delay again.
  EXPECT_EQ(sent(), (Texts{"DT 2,5,+0.000000000000", "ES"}));
  EXPECT_EQ(in(delayWin, kDelayLabelIds[0])->text(), "A=C+");
  choose(kSetupRows[0].sign, 0);
  EXPECT_EQ(in(delayWin, kDelayLabelIds[0])->text(), "A=C-");
  // The other rows keep their own reference and sign.
  EXPECT_EQ(in(delayWin, kDelayLabelIds[3])->text(), "D=T+");
  // T0 has no reference list: its row starts with its name.
  EXPECT_EQ(window->findChild<QComboBox*>("0"), nullptr);
}

TEST_F(SetupWindowTest, UncheckingBHidesRowBAndUnloadStoresIt) {
  QDialog* delayWin = delayWindow();
  auto* check = in<QCheckBox>(window, kSetupRows[1].check);
  EXPECT_TRUE(check->isChecked());
  check->click();
  EXPECT_FALSE(in(delayWin, kDelayLabelIds[1])->isVisible());
  EXPECT_TRUE(in(delayWin, kDelayLabelIds[2])->isVisible());
  // The check box concerns only the window; the device hears nothing of it.
  EXPECT_TRUE(sent().empty());
  // The row flags are written to the INI file on exit, so the file is read after this.
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(platform::profileString(dir.path() + "/Delaydev.INI", "DELAYDEV_DLL_INITIALIZE_SECTION",
                                    "DELAYDEV_DELAY_B_VISIBLE"),
            "0");
  // The new application object makes its own windows, so the setup window is asked for again.
  open();
  EXPECT_FALSE(in<QCheckBox>(setupWindow(), kSetupRows[1].check)->isChecked());
}

TEST_F(SetupWindowTest, PositionsRoundTripOverAReload) {
  QDialog* delayWin = delayWindow();
  delayWin->move(111, 222);
  window->move(333, 144);
  // A closed window must have its place stored too.
  delayWin->close();
  app->ExitInstance();
  app.reset();
  const std::string ini = dir.path() + "/Delaydev.INI";
  const char* section = "DELAYDEV_DLL_INITIALIZE_SECTION";
  // The key with SETUPDIALOG holds the delay window's place and the one with DETAILSETUPDIALOG the
  // setup window's.
  EXPECT_EQ(platform::profileString(ini, section, "DELAYDEV_SETUPDIALOG_POS_X"), "111");
  EXPECT_EQ(platform::profileString(ini, section, "DELAYDEV_SETUPDIALOG_POS_Y"), "222");
  EXPECT_EQ(platform::profileString(ini, section, "DELAYDEV_DETAILSETUPDIALOG_POS_X"), "333");
  EXPECT_EQ(platform::profileString(ini, section, "DELAYDEV_DETAILSETUPDIALOG_POS_Y"), "144");
  open();
  EXPECT_EQ(delayWindow()->pos(), QPoint(111, 222));
  EXPECT_EQ(setupWindow()->pos(), QPoint(333, 144));
  EXPECT_EQ(app->DEV_DestroyUI(16), 0);
  EXPECT_FALSE(setup().IsVisible());
}

TEST_F(SetupWindowTest, HiddenApplyTakesEveryControlAndReportsInABox) {
  // Neither the edit nor the list below tells the window of its change, so only OnApply can pick
  // up both values.
  in(window, kSetupLevel)->setText("+1.25V");
  in<QComboBox>(window, kSetupRows[3].ref)->setCurrentIndex(2);  // "B"
  setup().OnApply();
  EXPECT_DOUBLE_EQ(app->record()->level, 1.25);
  // refChannel counts by delay row, and the value 3 is channel B.
  EXPECT_EQ(app->record()->refChannel[3], 3);
  const Texts t = sent();
  EXPECT_NE(std::find(t.begin(), t.end(), "TL 1.250000"), t.end());
  EXPECT_TRUE(boxes.empty());
  bus.addFault(15, {FaultKind::NoListener, bus.transfers(15) + 1, -1, 0});
  setup().OnApply();
  EXPECT_EQ(boxes, (Texts{"Failed to communicate with DG535.\nCheck the state of the DG535."}));
}

TEST_F(SetupWindowTest, ManagerMessagesAnswerTheFirstFailure) {
  const HWND m = manager().hwnd();
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_WRITEALL, 0, 0), 0);
  // The first pass refused (4), the second taken: the answer is the first.
  bus.addFault(15, {FaultKind::ErrorStatus, bus.transfers(15) + 1, 1, 4});
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_WRITEALL, 0, 0), 4);
  bus.clearFaults(15);
  // The transfers of one good pass are counted to place the next fault. Starting one before the
  // last of them, the fault lets the delays through and breaks only the end of the read-back.
  const int before = bus.transfers(15);
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_WRITEDELAYS, 0, 0), 0);
  const int delaysAndRead = bus.transfers(15) - before;
  // The delays taken, the read-back lost at its end.
  bus.addFault(15, {FaultKind::NoListener, bus.transfers(15) + delaysAndRead - 1, -1, 0});
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_WRITEDELAYS, 0, 0), -1);
  bus.clearFaults(15);
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_SINGLESHOT, 0, 0), 0);
  // There is no row 7: the message answers 1 and leaves the four flags set.
  EXPECT_EQ(platform::sendMessage(m, WM_DLGMGR_SETVISIBLE, 7, 0), 1);
  int flags[4];
  manager().rowFlags(flags);
  EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3], 4);
  // The first result that is not 0 wins, whatever its sign.
  EXPECT_EQ(firstFailure(4, 2), 4);
  EXPECT_EQ(firstFailure(0, -1), -1);
  EXPECT_EQ(firstFailure(0, 0), 0);
}

TEST_F(SetupWindowTest, PicturesInBothLanguages) {
  const char* shots = std::getenv("ORVEX_SHOTS");
  for (const char* language : {"english", "japanese"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "japanese") {
      dir.write("FactoryDefault/Delaydev.INI", "[Main]\r\nLanguage=JAPANESE\r\n");
      // The language is taken up by a new application object, so the file is written before open()
      // and the window fetched again.
      open();
      window = setupWindow();
    }
    choose(kSetupMode, 0);
    EXPECT_TRUE(shown(kSetupRate));
    if (shots) window->grab().save(QString("%1/delaydev_setup_internal_%2.png").arg(shots, language));
    choose(kSetupMode, 3);
    choose(kSetupRows[1].mode, 3);
    EXPECT_TRUE(shown(kSetupBurstRate));
    QDialog* delayWin = delayWindow();
    platform::sendMessage(manager().hwnd(), WM_DLGMGR_SETVISIBLE, 1, 0);
    EXPECT_EQ(manager().language() == platform::Language::Japanese, std::string(language) == "japanese");
    if (shots) {
      window->grab().save(QString("%1/delaydev_setup_%2.png").arg(shots, language));
      delayWin->grab().save(QString("%1/delaydev_delay_b_hidden_%2.png").arg(shots, language));
    }
    // Row 1 is shown again because the exit inside the next open() stores the flags for the object
    // after it.
    platform::sendMessage(manager().hwnd(), WM_DLGMGR_SETVISIBLE, 1, 1);
  }
}

}  // namespace
}  // namespace orvex::delaydev::test
