// "SourceMeter Setup" and "PowerMeter Setting": the display items, the stored indexes, the
// moves between the instrument combos with their refusals, the key filter of the start wait,
// the averaging counts, what OK stores, and the WT210 traffic of window 0's set on the
// simulated bus against a golden.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <climits>
#include <fstream>
#include <sstream>

#include "instrument_settings.h"
#include "modules/dazu/dialogs/pm_setup.h"
#include "modules/dazu/set/civil_dlg.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "support/qt_app.h"

namespace orvex::dazu {
namespace {

using framework::findControl;
using Texts = std::vector<std::string>;

// Each call is logged as one text, so comparing one list checks which calls came, in what order
// and with which arguments. The connect methods log even when window is false, so an empty log in
// that case means the dialog itself held the call back.
struct FakeInstruments : ISetupInstruments {
  bool window = true;
  Texts log;
  bool HasWindow() override { return window; }
  void ConnectSourceMeter() override { log.push_back("source"); }
  void ConnectPowerMeter() override { log.push_back("power"); }
  // The numbers are logged in parameter order: "send 1 1 1 32" is mode 1, averaging on,
  // exponential averaging, count 32.
  void SendPowerMeterSettings(int mode, int averaging, int exponential, int count) override {
    log.push_back("send " + std::to_string(mode) + " " + std::to_string(averaging) + " " + std::to_string(exponential) +
                  " " + std::to_string(count));
  }
};

// The id must name a combo of the dialog, because sel and choose use the pointer without testing
// it.
QComboBox* comboOf(QWidget* d, int id) { return findControl<QComboBox>(d, id); }
int sel(QWidget* d, int id) { return comboOf(d, id)->currentIndex(); }
// A choice as the user makes it: the selection, then the combo's activation.
void choose(QWidget* d, int id, int index) {
  // In Qt, setCurrentIndex alone does not emit activated, which is kept for the user's own
  // choices, so the signal is emitted by hand. The index is set first, so that a handler reading
  // the combo finds the new choice.
  QComboBox* c = comboOf(d, id);
  c->setCurrentIndex(index);
  emit c->activated(index);
}
bool enabled(QWidget* d, int id) { return findControl(d, id)->isEnabled(); }

// The dialog writes into the fixture's settings and calls its instruments, so both have to outlive
// it. They do, as a dialog held in a test's local goes before the fixture's members. The box hook
// is replaced before show, so refusals collect in boxes in the order they come.
struct PmCtrlFixture : ::testing::Test {
  void SetUp() override { test::qtApp(); }
  colour::CChromixSettingParam settings;
  FakeInstruments instruments;
  Texts boxes;
  std::unique_ptr<CPMCtrl> open(int mode, bool japanese = false, bool intensity = false) {
    auto d = std::make_unique<CPMCtrl>(settings, instruments, SetupWindowState{mode, intensity}, japanese);
    d->box = [this](const std::string& text) { boxes.push_back(text); };
    d->show();
    return d;
  }
};

TEST(PowerMeterSetup, DisplayItemsFollowTheWindowAndTheSettings) {
  const struct {
    int mode;
    bool intensity;
    int modelNo, condition;
    const char *radiant, *luminous;
  } cases[] = {
      {0, false, 0, 0, "Radiant Flux", "cd/m2"},    {2, true, 0, 2, "Radiant Intensity", "cd/m2"},
      {0, false, 1, 0, "Radiant Flux", "lm"},       {2, false, 3, 1, "Radiant Flux", "cd"},
      {1, true, 0, 0, "Radiant Intensity", "lm"},   {3, false, 0, 4, "Radiant Flux", "cd"},
  };
  // In these rows entry 3 follows the intensity flag, while entry 4 depends on the mode and, for
  // some modes, on the settings. Mode 0 goes from cd/m2 to lm when ModelNo goes from 0 to 1; mode
  // 2 gives cd/m2 for model 0 with condition 2, but cd for model 3 with condition 1.
  for (const auto& c : cases) {
    colour::CChromixSettingParam s;
    s.ModelNo = c.modelNo;
    s.Condition = c.condition;
    const Texts items = PowerMeterDisplayItems({c.mode, c.intensity}, s, false);
    // This check is fatal because the lines below index up to entry 20, which a shorter list would
    // not hold.
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items[2], "W(Watt)");
    EXPECT_EQ(items[3], c.radiant) << c.mode;
    EXPECT_EQ(items[4], c.luminous) << c.mode << " " << c.modelNo << " " << c.condition;
    EXPECT_EQ((Texts{items[0], items[1], items[5], items[6], items[20]}), (Texts{"V", "A", "VA", "VAR", "MATH"}));
  }
  // With default settings only the language and the intensity flag are left to choose entry 3.
  colour::CChromixSettingParam s;
  EXPECT_EQ(PowerMeterDisplayItems({0, false}, s, true)[3], "放射束");
  EXPECT_EQ(PowerMeterDisplayItems({0, true}, s, true)[3], "放射強度");
}

// A break is stored as the two characters backslash and n. Any other backslash stands for itself,
// also at the end of the text, and is not doubled. In the last row the stored text is two
// backslashes and an n: the first backslash is kept and the second makes the break with the n.
TEST(PowerMeterSetup, CommentLineBreaksRoundTrip) {
  const struct {
    const char *stored, *shown;
  } cases[] = {
      {"", ""}, {"one", "one"}, {"a\\nb", "a\nb"}, {"a\\n\\nb\\n", "a\n\nb\n"},
      {"back\\slash", "back\\slash"}, {"end\\", "end\\"}, {"\\\\n", "\\\n"},
  };
  // Each row is checked in both directions, so a change to one conversion has to be matched in the
  // other.
  for (const auto& c : cases) {
    EXPECT_EQ(CommentToText(c.stored), c.shown) << c.stored;
    EXPECT_EQ(CommentFromText(c.shown), c.stored) << c.stored;
  }
  // A carriage return with its line feed is one break; a lone one is kept.
  EXPECT_EQ(CommentFromText("a\r\nb\rc"), "a\\nb\rc");
}

TEST_F(PmCtrlFixture, OpeningClampsTheStoredIndexesAndMovesOffTheSourceMeter) {
  // The first group is what is stored before opening, the exp group what the settings hold
  // afterwards, and the shown pair what the two combos select. The shown values are listed apart
  // because they can differ from the settings: in the last row both measurements stay stored as 0
  // while the combos show 1.
  const struct {
    int mode;
    int add, current, voltage, watt, display1, temp, start;
    int expAdd, expCurrent, expVoltage, expWatt, expDisplay1, expTemp, expStart;  // settings after opening
    int shownCurrent, shownVoltage;
  } cases[] = {
      // A stored 5 is the last entry: WT210, or Manual in the LED mode.
      {0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
      {3, 0, 5, 1, 0, 99, 7, 3, 0, 2, 1, 0, 20, 1, 0, 2, 1},
      // Outside the LED mode the source meter is Current Volt Add's only entry.
      {1, 1, 0, 0, 1, -3, -1, -1, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      // In it, Manual there moves the measurements off the source meter (settings unchanged).
      {3, 1, 0, 0, 2, 4, 1, 0, 1, 0, 0, 2, 4, 1, 0, 1, 1},
  };
  // The limit is the last entry of the combo in the given mode. A stored Current Measure of 5
  // becomes 1 in mode 0, where there are two entries, and 2 in mode 3, where there are three.
  // Display 1 goes from 99 to 20, the last of the 21 items, and negative values go to 0.
  for (const auto& c : cases) {
    settings.CurrentAdd = c.add;
    settings.CurrentMeasure = c.current;
    settings.VoltageMeasure = c.voltage;
    settings.WattMeasure = c.watt;
    settings.Display1 = c.display1;
    settings.TempSetting = c.temp;
    settings.MeasureStart = c.start;
    auto d = open(c.mode);
    // The clamped values are in the settings as soon as the dialog is open, without OK. That is
    // why the settings are read here while the dialog still stands.
    EXPECT_EQ(settings.CurrentAdd, c.expAdd);
    EXPECT_EQ(settings.CurrentMeasure, c.expCurrent);
    EXPECT_EQ(settings.VoltageMeasure, c.expVoltage);
    EXPECT_EQ(settings.WattMeasure, c.expWatt);
    EXPECT_EQ(settings.Display1, c.expDisplay1);
    EXPECT_EQ(settings.TempSetting, c.expTemp);
    EXPECT_EQ(settings.MeasureStart, c.expStart);
    EXPECT_EQ(sel(d.get(), 3652), c.expAdd);
    EXPECT_EQ(sel(d.get(), 3653), c.shownCurrent);
    EXPECT_EQ(sel(d.get(), 3659), c.shownVoltage);
    EXPECT_EQ(sel(d.get(), 3651), c.expDisplay1);
    // Button 3665 can be used only while Current Volt Add is on the source meter. Button 3666
    // follows what Current Measure shows, not what is stored, and is off for Manual, index 2.
    EXPECT_EQ(enabled(d.get(), 3665), c.expAdd == 0);
    EXPECT_EQ(enabled(d.get(), 3666), c.shownCurrent != 2);
    EXPECT_EQ(comboOf(d.get(), 3656)->count(), c.mode == 3 ? 3 : 2);
    EXPECT_EQ(comboOf(d.get(), 3652)->count(), c.mode == 3 ? 2 : 1);
  }
  // The log and the boxes are not cleared between the rows, so this covers all four openings:
  // moving a combo while opening neither connects an instrument nor shows a refusal.
  EXPECT_TRUE(instruments.log.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PmCtrlFixture, ChoicesMoveTheOtherCombosRefuseTheSourceMeterAndConnect) {
  const struct {
    int sourceMeterType;
    bool japanese;
    const char *name, *refusal;
  } cases[] = {{1, false, "GS610", "Do not select the GS610."},
               {0, false, "24XX", "You can not select 24XX."},
               {1, true, "GS610", "GS610は選択できません。"},
               {0, true, "24XX", "24XXは選択できません。"}};
  for (const auto& c : cases) {
    // The choices of the previous row must not carry over, since the steps below count on the
    // combos starting from the defaults.
    settings = {};
    settings.SourceMeterType = c.sourceMeterType;
    instruments.log.clear();
    boxes.clear();
    auto d = open(3, c.japanese);
    EXPECT_EQ(comboOf(d.get(), 3653)->itemText(0).toStdString(), c.name);
    EXPECT_EQ(comboOf(d.get(), 3653)->itemText(2).toStdString(), c.japanese ? "手動" : "Manual");
    // Manual in Current Volt Add: each measurement on the source meter goes to the WT210.
    choose(d.get(), 3659, 0);
    // This combo is put on Manual first to show that the move to the WT210 touches only combos
    // standing on the source meter: it still shows 2 afterwards, while the other two show 1.
    choose(d.get(), 3656, 2);
    choose(d.get(), 3652, 1);
    EXPECT_EQ(sel(d.get(), 3653), 1);
    EXPECT_EQ(sel(d.get(), 3659), 1);
    EXPECT_EQ(sel(d.get(), 3656), 2);
    EXPECT_FALSE(enabled(d.get(), 3665));
    // Then the source meter is refused in a measurement combo, which lands on the WT210.
    choose(d.get(), 3653, 0);
    EXPECT_EQ(sel(d.get(), 3653), 1);
    EXPECT_EQ(boxes, Texts{c.refusal});
    choose(d.get(), 3653, 2);
    EXPECT_FALSE(enabled(d.get(), 3666));
    // The source meter back in Current Volt Add: only Current Measure follows it.
    choose(d.get(), 3652, 0);
    EXPECT_EQ(sel(d.get(), 3653), 0);
    EXPECT_EQ(sel(d.get(), 3659), 1);
    EXPECT_TRUE(enabled(d.get(), 3665));
    EXPECT_TRUE(enabled(d.get(), 3666));
    choose(d.get(), 3659, 0);
    // The same choice of the source meter that was refused before is now accepted, since Current
    // Volt Add is back on it, so there is still just the one box.
    EXPECT_EQ(boxes.size(), 1u);
    // Seven choices leave four connections, because Manual connects nothing. The order matters as
    // well as the number.
    EXPECT_EQ(instruments.log, (Texts{"source", "power", "source", "source"}));
  }
  // Without window 0 nothing connects.
  instruments.window = false;
  // The log still holds the last row's connections and has to be emptied before the check for
  // none.
  instruments.log.clear();
  auto d = open(0);
  choose(d.get(), 3653, 1);
  choose(d.get(), 3652, 0);
  EXPECT_TRUE(instruments.log.empty());
}

TEST_F(PmCtrlFixture, SetupButtonsOpenTheDialogOfTheirInstrument) {
  // Both hooks replace the real set-up dialogs, so a click returns at once and leaves only a name
  // in opened.
  auto d = open(3);
  Texts opened;
  d->sourceMeterSetup = [&](QWidget*) { opened.push_back("source"); return 1; };
  d->powerMeterSetup = [&](QWidget*) { opened.push_back("power"); return 1; };
  choose(d.get(), 3659, 1);
  choose(d.get(), 3656, 2);
  // A click on a disabled button does nothing in Qt, so four entries also show that the buttons
  // were enabled. The list has to match in click order: 3665 and 3666 lead to the source meter,
  // 3668 and 3670 to the power meter.
  for (int b : {3665, 3666, 3668, 3670}) findControl<QPushButton>(d.get(), b)->click();
  EXPECT_EQ(opened, (Texts{"source", "source", "power", "power"}));
}

TEST_F(PmCtrlFixture, OkStoresTheChoices) {
  // The three blocks below share these settings and run in order: the last one relies on the
  // Current Volt Add of 1 that the second one stored.
  settings.Comment = "first\\nsecond";
  settings.WaitTime = 12;
  {
    // WT210 in Current Measure is stored for all three, whatever the other two show.
    auto d = open(0);
    auto* comment = findControl<QPlainTextEdit>(d.get(), 3759);
    EXPECT_EQ(comment->toPlainText().toStdString(), "first\nsecond");
    EXPECT_EQ(findControl<QLineEdit>(d.get(), 3676)->text(), "12");
    // Current Measure is chosen first and the other two are then put back on the source meter, so
    // the 1 stored for them can only come from OK.
    choose(d.get(), 3653, 1);
    choose(d.get(), 3659, 0);
    choose(d.get(), 3656, 0);
    choose(d.get(), 3650, 4);
    choose(d.get(), 3658, 1);
    comment->setPlainText("first\nsecond\nthird");
    // This is more than an int can hold. The stored value stops at INT_MAX instead of wrapping
    // round or falling to 0.
    findControl<QLineEdit>(d.get(), 3676)->setText("99999999999");
    d->OnOK();
    EXPECT_EQ(settings.CurrentMeasure, 1);
    EXPECT_EQ(settings.VoltageMeasure, 1);
    EXPECT_EQ(settings.WattMeasure, 1);
    EXPECT_EQ(settings.Display2, 4);
    EXPECT_EQ(settings.TempMeasure, 1);
    EXPECT_EQ(settings.Comment, "first\\nsecond\\nthird");
    EXPECT_EQ(settings.WaitTime, INT_MAX);
  }
  {
    // One measurement by hand makes every instrument combo manual.
    auto d = open(3);
    // Only Voltage Measure is put on Manual, yet OK stores 2 for all three measurements and 1, its
    // own Manual entry, for Current Volt Add.
    choose(d.get(), 3659, 2);
    findControl<QLineEdit>(d.get(), 3676)->setText("30");
    d->OnOK();
    EXPECT_EQ(settings.CurrentAdd, 1);
    EXPECT_EQ(settings.CurrentMeasure, 2);
    EXPECT_EQ(settings.VoltageMeasure, 2);
    EXPECT_EQ(settings.WattMeasure, 2);
    EXPECT_EQ(settings.WaitTime, 30);
  }
  {
    // Cancel keeps the settings.
    auto d = open(3);
    // The stored value is 1 here, so a choice of 0 that leaked through Cancel would show.
    choose(d.get(), 3652, 0);
    d->reject();
    EXPECT_EQ(settings.CurrentAdd, 1);
  }
}

TEST_F(PmCtrlFixture, StartWaitKeepsDigitsAndEditingKeys) {
  // Each key pressed in the edit holding "12" with the cursor after the "1".
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* after;
  } cases[] = {
      {Qt::Key_5, Qt::NoModifier, "152"},          {Qt::Key_7, Qt::KeypadModifier, "172"},
      {Qt::Key_Backspace, Qt::NoModifier, "2"},    {Qt::Key_Delete, Qt::NoModifier, "1"},
      {Qt::Key_A, Qt::NoModifier, "12"},           {Qt::Key_Period, Qt::NoModifier, "12"},
      {Qt::Key_Period, Qt::KeypadModifier, "12"},  {Qt::Key_Minus, Qt::NoModifier, "12"},
      {Qt::Key_Space, Qt::NoModifier, "12"},       {Qt::Key_Exclam, Qt::ShiftModifier, "12"},
      {Qt::Key_Comma, Qt::NoModifier, "12"},       {Qt::Key_Z, Qt::ControlModifier, "12"},
  };
  auto d = open(0);
  auto* wait = findControl<QLineEdit>(d.get(), 3676);
  for (const auto& c : cases) {
    // The text and the cursor are set anew for each key, since an accepted key changes both. From
    // "1|2" a 5 gives "152", Backspace takes the 1 and Delete takes the 2.
    wait->setText("12");
    wait->setCursorPosition(1);
    QTest::keyClick(wait, c.key, c.modifiers);
    EXPECT_EQ(wait->text().toStdString(), c.after) << c.key;
  }
  // The moving keys reach the edit: Home, then a digit in front.
  wait->setText("12");
  QTest::keyClick(wait, Qt::Key_Home);
  QTest::keyClick(wait, Qt::Key_3);
  EXPECT_EQ(wait->text(), "312");
  wait->clear();
  // Typed in one go, the refused keys drop out and leave no gap: "1a2.-3 x" becomes "123".
  QTest::keyClicks(wait, "1a2.-3 x");
  EXPECT_EQ(wait->text(), "123");
  // Return is kept too: the dialog takes it as OK.
  QTest::keyClick(wait, Qt::Key_Return);
  // The wait time is stored only by OK, so the 123 shows that Return passed the key filter and
  // reached the dialog.
  EXPECT_EQ(settings.WaitTime, 123);
}

struct PmSettingFixture : ::testing::Test {
  void SetUp() override { test::qtApp(); }
  colour::CChromixSettingParam settings;
  FakeInstruments instruments;
  std::unique_ptr<CPMSettingDlg> open(bool japanese = false) {
    auto d = std::make_unique<CPMSettingDlg>(settings, instruments, japanese);
    d->show();
    return d;
  }
  static std::string text(QWidget* d, int id) { return findControl<QLineEdit>(d, id)->text().toStdString(); }
};

TEST_F(PmSettingFixture, CountsFollowTheSpins) {
  // Indexes 0 to 3 double from 8 to 64. Any other index comes back unchanged, so 4 gives 4 and -1
  // gives -1.
  const std::pair<int, int> counts[] = {{0, 8}, {1, 16}, {2, 32}, {3, 64}, {4, 4}, {-1, -1}, {100, 100}};
  for (auto [index, count] : counts) EXPECT_EQ(CPMSettingDlg::AveragingCount(index), count) << index;
  // Ep belongs to edit 3704 and spin 3710, Lin to edit 3700 and spin 3709. The edits show the
  // count and not the index: 2 shows as 32.
  settings.Ep = 2;
  settings.Lin = 0;
  auto d = open();
  EXPECT_EQ(text(d.get(), 3704), "32");
  EXPECT_EQ(text(d.get(), 3700), "8");
  // Three steps up from 2 stop at 3 (64); down from 0 stays at 0.
  auto* epSpin = findControl<QAbstractSpinBox>(d.get(), 3710);
  for (int i = 0; i < 3; ++i) epSpin->stepUp();
  EXPECT_EQ(d->ep(), 3);
  EXPECT_EQ(text(d.get(), 3704), "64");
  findControl<QAbstractSpinBox>(d.get(), 3709)->stepDown();
  EXPECT_EQ(d->lin(), 0);
  EXPECT_EQ(text(d.get(), 3700), "8");
  // A positive delta raises the index, here from 0 to 1, so the count goes from 8 to 16.
  d->OnDeltaPos(3709, 1);
  EXPECT_EQ(text(d.get(), 3700), "16");
  // A stored index outside 0-3 shows as it is; a step brings it back into the range.
  settings.Ep = 7;
  auto e = open();
  EXPECT_EQ(text(e.get(), 3704), "7");
  // The step goes from 7 to 6 and is then held at 3, the nearest valid index, which shows as 64.
  e->OnDeltaPos(3710, -1);
  EXPECT_EQ(text(e.get(), 3704), "64");
}

TEST_F(PmSettingFixture, OkStoresAndSendsTheSettings) {
  const struct {
    int ivMode, averaging, method, ep, lin;
    int shownMode;
    const char* sent;
  } cases[] = {
      {1, 1, 1, 2, 0, 1, "send 1 1 1 32"},
      {0, 1, 0, 2, 1, 0, "send 0 1 0 16"},
      {2, 0, 1, 3, 3, 2, "send 2 0 1 64"},
      // A mode the list does not hold is DC, as the meter takes it.
      {5, 1, 0, 0, 3, 2, "send 2 1 0 64"},
      {-1, 0, 0, 0, 0, 2, "send 2 0 0 8"},
  };
  // The count sent comes from Ep when the method is 1 and from Lin when it is 0. In the second row
  // Ep is 2 and Lin is 1, and 16 is sent. The settings go out even with averaging off, as in the
  // last row.
  for (const auto& c : cases) {
    settings.IvMode = c.ivMode;
    settings.Averaging = c.averaging;
    settings.AveragingMethod = c.method;
    settings.Ep = c.ep;
    settings.Lin = c.lin;
    instruments.log.clear();
    auto d = open();
    EXPECT_EQ(sel(d.get(), 3697), c.shownMode);
    EXPECT_TRUE(findControl<QRadioButton>(d.get(), c.averaging ? 3698 : 3699)->isChecked());
    EXPECT_TRUE(findControl<QRadioButton>(d.get(), c.method ? 3702 : 3703)->isChecked());
    d->OnOK();
    EXPECT_EQ(instruments.log, Texts{c.sent});
    // The mode is stored as shown, so an unknown mode such as 5 is replaced by 2 in the settings
    // too.
    EXPECT_EQ(settings.IvMode, c.shownMode);
    EXPECT_EQ(settings.Averaging, c.averaging);
    EXPECT_EQ(settings.AveragingMethod, c.method);
  }
  // The choices made in the dialog.
  auto d = open();
  comboOf(d.get(), 3697)->setCurrentIndex(0);
  findControl<QRadioButton>(d.get(), 3698)->setChecked(true);
  findControl<QRadioButton>(d.get(), 3702)->setChecked(true);
  d->OnDeltaPos(3710, 1);
  d->OnDeltaPos(3709, 1);
  instruments.log.clear();
  d->OnOK();
  EXPECT_EQ(instruments.log, Texts{"send 0 1 1 16"});
  EXPECT_EQ(settings.Ep, 1);
  EXPECT_EQ(settings.Lin, 1);
}

// ---- Window 0's WT210 on the simulated bus ----

std::string readFile(const std::string& path) {
  // Binary mode keeps the line ends as they are in the golden. A file that cannot be opened gives
  // an empty string, which then fails the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the controller wrote to an address, one message a line (its LF shown as "\n").
std::string traffic(const gpibsim::Bus& bus, int address) {
  // The LF inside a message is written out as two characters, while a real line break ends each
  // message. This keeps message limits visible, and a terminator that is lost or doubled shows in
  // the golden.
  std::string out;
  for (const std::string& t : bus.sent(address)) {
    for (char ch : t) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    out += '\n';
  }
  return out;
}

TEST(PowerMeterSetupOnTheBus, Wt210TrafficOfTheChoiceAndOfOk) {
  test::qtApp();
  // The clock and the bus are declared before the objects that put them in use, so they are
  // destroyed after them.
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  auto wt = std::make_shared<gpibsim::Wt210>();
  // The address has to match PowerMeterNo below, which is how the set finds the meter.
  bus.attach(1, wt);
  InstrumentSettings isettings;
  // A pointer to a local is bound here, so the last line of the test unbinds it before the local
  // goes. The sets live in an inner block and are gone by then.
  bindInstrumentSettings(&isettings);
  colour::CChromixSettingParam settings;
  settings.PowerMeterNo = "1";
  settings.UseStageController = 0;
  settings.IvMode = 2;
  settings.Averaging = 1;
  settings.AveragingMethod = 1;
  settings.Ep = 1;
  Texts boxes;
  auto capture = [&](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); };
  std::string shown;
  {
    CIVILDlg set(1318, settings, false);
    set.data().Bind(&settings, nullptr);
    set.instruments().setBoxShower(capture);
    auto instruments = MakeSetSetupInstruments([&set] { return &set; });
    EXPECT_TRUE(instruments->HasWindow());
    // Whatever was sent while the set was built is dropped, so the golden holds only the traffic
    // of the choice and of OK.
    bus.clearLog();
    shown += "# WT210 chosen in Current Measure\n";
    {
      CPMCtrl d(settings, *instruments, {0, false}, false);
      d.show();
      choose(&d, 3653, 1);
      d.OnOK();
    }
    shown += traffic(bus, 1);
    bus.clearLog();
    shown += "# PowerMeter Setting OK: VME, linear averaging of 32\n";
    {
      CPMSettingDlg d(settings, *instruments, false);
      d.show();
      comboOf(&d, 3697)->setCurrentIndex(1);
      findControl<QRadioButton>(&d, 3703)->setChecked(true);
      // Lin starts at 0 and two steps bring it to 2, which is the count of 32 named in the heading
      // above.
      d.OnDeltaPos(3709, 1);
      d.OnDeltaPos(3709, 1);
      d.OnOK();
    }
    shown += traffic(bus, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(settings.CurrentMeasure, 1);
    EXPECT_EQ(settings.Lin, 2);
    // This asks the simulated meter itself, so it shows that the command was understood and not
    // just sent.
    EXPECT_EQ(wt->setting("CONFigure:MODE"), "VMEan");

    // A WT210 that does not answer: the set's box, and OK sends nothing on the connection.
    bus.attach(1, nullptr);
    // A second set is used because the first one already holds a connection to the WT210.
    CIVILDlg other(1318, settings, false);
    other.data().Bind(&settings, nullptr);
    other.instruments().setBoxShower(capture);
    auto none = MakeSetSetupInstruments([&other] { return &other; });
    none->ConnectPowerMeter();
    EXPECT_EQ(boxes, Texts{"Error: Power Meter initialize error"});
    // The failed attempt to connect may have left messages of its own, and only what OK sends is
    // of interest.
    bus.clearLog();
    CPMSettingDlg d(settings, *none, false);
    d.show();
    d.OnOK();
    EXPECT_TRUE(bus.log().empty());
  }
  auto gone = MakeSetSetupInstruments([] { return static_cast<CIVILDlg*>(nullptr); });
  EXPECT_FALSE(gone->HasWindow());
  // Without a set both calls have to return without doing anything; there is no object they could
  // reach.
  gone->ConnectPowerMeter();
  gone->SendPowerMeterSettings(0, 1, 1, 8);
  EXPECT_EQ(shown, readFile(DAZU_DIALOGS_GOLDEN_DIR "wt210_setup_traffic.txt")) << shown;
  bindInstrumentSettings(nullptr);
}

TEST_F(PmCtrlFixture, PicturesInBothLanguages) {
  settings.Comment = "Sample A\\nlot 12";
  settings.WaitTime = 5;
  for (bool japanese : {false, true}) {
    auto d = open(3, japanese, true);
    EXPECT_EQ(d->templateId(), japanese ? 1336 : 10021);
    EXPECT_EQ(d->windowTitle().toStdString(), japanese ? "セットアップ Q3301-05" : "Setup Q3301-05");
    EXPECT_EQ(findControl<QPushButton>(d.get(), 3665)->text().toStdString(), japanese ? "設定" : "setup");
    EXPECT_EQ(comboOf(d.get(), 3541)->itemText(0).toStdString(), japanese ? "遅延開始" : "Delayed Start");
    // The second dialog gets its own instruments, so nothing it does can mix with the fixture's
    // log.
    FakeInstruments none;
    CPMSettingDlg s(settings, none, japanese);
    s.show();
    EXPECT_EQ(s.templateId(), japanese ? 1344 : 10024);
    EXPECT_EQ(s.windowTitle().toStdString(), japanese ? "パワーメータ設定" : "PowerMeter Setting");
    // The pictures are written only when the variable names a folder. A normal run checks just the
    // ids and the texts.
    if (const char* dir = std::getenv("DAZU_DIALOGS_PNG")) {
      const std::string suffix = japanese ? "_ja.png" : ".png";
      d->grab().toImage().save(QString::fromStdString(std::string(dir) + "/source_meter_setup" + suffix));
      s.grab().toImage().save(QString::fromStdString(std::string(dir) + "/power_meter_setting" + suffix));
    }
  }
}

}  // namespace
}  // namespace orvex::dazu
