// The delay window on the simulated DG535: field steps with the traffic they send, the
// caret and arrow rules, the wheel, failures, single shots, showing twice, the row layout
// and its pictures, and refreshes from another thread.
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "windows_fixture.h"

namespace orvex::delaydev::test {
namespace {

// The fixture opens the plug-in and shows its delay window, so that each test starts with an empty
// bus log. The tests put texts into a row and then send a key, a wheel turn or a focus loss. The
// window answers by sending the whole row as one DT command with an ES status query after it, and
// by rewriting the row's five fields. A refused or lost change puts both the row and the record
// back to the last accepted delay.
struct DelayWindowTest : WindowsTest {
  void SetUp() override {
    // The base class attaches the simulated device and sets the dialog manager factory, both of
    // which open() needs.
    WindowsTest::SetUp();
    open();
    window = delayWindow();
    ASSERT_NE(window, nullptr);
    bus.clearLog();
  }
  QLineEdit* field(int row, int unit) { return in(window, kDelayFieldIds[row][unit]); }
  // Setting texts sends nothing by itself; the row goes out with the next step or focus loss.
  void type(int row, const char* const (&texts)[5]) {
    for (int u = 0; u < 5; ++u) field(row, u)->setText(texts[u]);
  }
  std::string fields(int row) {
    std::string s;
    for (int u = 0; u < 5; ++u) s += (u ? " " : "") + field(row, u)->text().toStdString();
    return s;
  }
  QDialog* window = nullptr;
};

TEST_F(DelayWindowTest, FieldStepsSendTheRowsDelay) {
  struct Case {
    const char* name;
    int row, unit;
    const char* before[5];
    // The caret picks the digit that a step changes: 0 the hundreds, 1 the tens, 3 the ones. In
    // the picosecond field the smallest step is 5.
    int caret;
    int step;  // 0: the field loses the focus
    const char* shown;
    const char* dt;
  };
  // Carries and borrows cross the fields. 995 ps plus 5 gives 1 ns, and 1 s less 10 ms gives 0 s
  // 990 ms. Past either end the delay stops at 999.999999999995 s or at zero, and the command is
  // sent all the same. Rows 0 to 3 send to channels 2, 3, 5 and 6.
  const Case cases[] = {
      {"us caret 0 up", 0, kMicro, {"000", "000", "000", "000", "000"}, 0, 1, "000 000 100 000 000",
       "DT 2,1,+0.000100000000"},
      {"995 ps up rolls over", 0, kPico, {"000", "000", "000", "000", "995"}, 3, 1, "000 000 000 001 000",
       "DT 2,1,+0.000000001000"},
      {"ps caret 0 steps by 100 ps", 2, kPico, {"000", "000", "000", "000", "000"}, 0, 1, "000 000 000 000 100",
       "DT 5,1,+0.000000000100"},
      {"999 s up stays in range", 0, kSeconds, {"999", "000", "000", "000", "000"}, 3, 1, "999 999 999 999 995",
       "DT 2,1,+999.999999999995"},
      {"zero down still sends", 1, kMilli, {"000", "000", "000", "000", "000"}, 1, -1, "000 000 000 000 000",
       "DT 3,1,+0.000000000000"},
      {"ms tens down borrows", 3, kMilli, {"001", "000", "000", "000", "000"}, 1, -1, "000 990 000 000 000",
       "DT 6,1,+0.990000000000"},
      {"typed 7 ps", 0, kPico, {"000", "000", "000", "000", "7"}, 1, 0, "000 000 000 000 005",
       "DT 2,1,+0.000000000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    type(c.row, c.before);
    QLineEdit* edit = field(c.row, c.unit);
    edit->setCursorPosition(c.caret);
    if (c.step > 0) key(edit, Qt::Key_Up);
    if (c.step < 0) key(edit, Qt::Key_Down);
    if (c.step == 0) leave(edit);
    EXPECT_EQ(fields(c.row), c.shown);
    // Exactly one DT goes out for each step, with the status query behind it.
    EXPECT_EQ(sent(), (Texts{c.dt, "ES"}));
    // QLineEdit's setText moves the cursor to the end, so the caret has to be put back, or a
    // repeated key press would step another digit.
    EXPECT_EQ(edit->cursorPosition(), c.caret);
    EXPECT_EQ(delay().StatusText(), "");
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DelayWindowTest, RefusedOrLostChangesRestoreTheRow) {
  struct Case {
    FaultKind kind;
    int after;  // transfers before the failing one
    const char* status;
  };
  for (Case c : {Case{FaultKind::ErrorStatus, 0, "Failed to apply."}, Case{FaultKind::NoListener, 0, "Communication error."}}) {
    SCOPED_TRACE(c.status);
    type(0, {"001", "002", "003", "004", "005"});
    // This accepted delay is what the failed step must fall back to.
    leave(field(0, kSeconds));  // as typed: taken
    ASSERT_EQ(delay().StatusText(), "");
    // The fault hits the next transfer to address 15 once; for ErrorStatus the 4 is the status
    // reported.
    bus.addFault(15, {c.kind, bus.transfers(15) + 1 + c.after, 1, 4});
    field(0, kMilli)->setCursorPosition(0);
    key(field(0, kMilli), Qt::Key_Up);
    EXPECT_EQ(fields(0), "001 002 003 004 005");
    EXPECT_EQ(delay().StatusText(), c.status);
    // The record is checked as well as the fields, since a row restored only on screen would send
    // the refused value with the next step.
    EXPECT_EQ(app->record()->delayText(2), "1.002003004005");
    bus.clearFaults(15);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DelayWindowTest, WheelStepsWholeNotchesAndKeepsTheRest) {
  struct Case {
    std::vector<int> deltas;
    const char* us;
    size_t sends;
  };
  // 120 is one notch. A turn of 360 makes three steps but one send, eight turns of 15 add up to
  // one step, and 60, 30, 30, -120 go up once and down once. The deltas of each case add up to
  // whole notches, so no rest carries into the next case.
  const Case cases[] = {{{120}, "001", 1}, {{360}, "003", 1}, {std::vector<int>(8, 15), "001", 1},
                        {{60, 30, 30, -120}, "000", 2}, {{-120}, "000", 1}};
  for (const Case& c : cases) {
    type(0, {"000", "000", "000", "000", "000"});
    // Leaving the field brings the record to zero as well, and the traffic of that is then
    // dropped.
    leave(field(0, kMicro));
    sent();
    field(0, kMicro)->setCursorPosition(3);
    for (int d : c.deltas) wheel(field(0, kMicro), d);
    EXPECT_EQ(field(0, kMicro)->text().toStdString(), c.us);
    // Each send is two lines, the DT and the ES.
    EXPECT_EQ(sent().size(), 2 * c.sends);
  }
  // The rest stays with the caller: 60 gives no notch, 60 plus 300 gives three with nothing left,
  // and -45 is kept with its sign.
  int rest = 0;
  EXPECT_EQ(wheelNotches(rest, 60), 0);
  EXPECT_EQ(wheelNotches(rest, 300), 3);
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(wheelNotches(rest, -45), 0);
  EXPECT_EQ(rest, -45);
}

TEST(SpinEdit, WithoutAParentWindowOnlyTheEditsOwnKeysWork) {
  // This test has no fixture, and widgets need the application object to exist first.
  orvex::test::qtApp();
  QWidget plain;  // no window handle
  CSpinEdit edit(&plain);
  edit.setText("123");
  edit.setCursorPosition(2);
  WindowsTest::key(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), "123");
  EXPECT_EQ(edit.cursorPosition(), 2);  // up does nothing at all (a line edit would go to 0)
  WindowsTest::key(&edit, Qt::Key_Left);
  EXPECT_EQ(edit.cursorPosition(), 1);
  WindowsTest::wheel(&edit, 120);
  EXPECT_EQ(edit.text(), "123");
}

TEST_F(DelayWindowTest, ArrowsMoveBetweenTheFieldsOfARow) {
  struct Case {
    int unit, caret, key, handled;
  };
  // An arrow is handled, with answer 1, only where it leaves the field for a neighbour. Left does
  // so from caret 0 and right already from caret 2. The first field has no neighbour on its left
  // and the last none on its right.
  for (Case c : {Case{kSeconds, 0, kVkLeft, 0}, Case{kMilli, 0, kVkLeft, 1}, Case{kMilli, 1, kVkLeft, 0},
                 Case{kPico, 3, kVkRight, 0}, Case{kNano, 2, kVkRight, 1}, Case{kNano, 1, kVkRight, 0},
                 Case{kNano, 2, 40, 0}}) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.caret << " " << c.key);
    field(1, c.unit)->setCursorPosition(c.caret);
    EXPECT_EQ(delay().Arrow(kDelayFieldIds[1][c.unit], c.key), c.handled);
  }
  // An id that is no delay field is not handled.
  EXPECT_EQ(delay().Arrow(kDelaySetup, kVkLeft), 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(DelayWindowTest, SingleShotAndSetupButtons) {
  in<QPushButton>(window, kDelaySingleShot)->click();
  // The shot reads the trigger mode, switches to mode 2, fires and puts back the mode it read,
  // here 0.
  EXPECT_EQ(sent(), (Texts{"TM", "TM 2", "SS", "TM 0"}));
  EXPECT_EQ(dg->singleShots(), 1);
  EXPECT_TRUE(boxes.empty());
  // With a count of -1 the fault goes on until clearFaults, so no later transfer of the shot gets
  // through.
  bus.addFault(15, {FaultKind::Timeout, bus.transfers(15) + 1, -1, 0});
  in<QPushButton>(window, kDelaySingleShot)->click();
  EXPECT_EQ(boxes, (Texts{"SingleShot is failed."}));
  bus.clearFaults(15);

  in<QPushButton>(window, kDelaySetup)->click();
  ASSERT_TRUE(setup().IsVisible());
  // Opening the setup window adds no box to the one from the failed shot.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DelayWindowTest, HiddenApplySendsAllDelaysAndReportsInABox) {
  type(2, {"000", "001", "000", "000", "012"});
  delay().OnApply();
  const Texts t = sent();
  ASSERT_GE(t.size(), 2u);
  // Apply writes the delay without the plus sign that the field steps send, and with 12 ps already
  // brought down to 10.
  EXPECT_NE(std::find(t.begin(), t.end(), "DT 5,1,0.001000000010"), t.end());
  EXPECT_EQ(fields(2), "000 001 000 000 010");
  EXPECT_TRUE(boxes.empty());
  bus.addFault(15, {FaultKind::ErrorStatus, bus.transfers(15) + 1, 1, 4});
  delay().OnApply();
  bus.addFault(15, {FaultKind::NoListener, bus.transfers(15) + 1, -1, 0});
  delay().OnApply();
  // The first fault is used up by one transfer, so the second apply meets only the lost device.
  // Apply reports in boxes, where the field steps use the status line.
  EXPECT_EQ(boxes, (Texts{"Failed to apply delay. (ES:4)", "Failed to communicate with DG535."}));
}

TEST_F(DelayWindowTest, ShowingAgainKeepsTheWindowAndReloadsOnlyAfterAHide) {
  const HWND first = app->DEV_CreateUI(16);
  // Typed but not sent, so the record still holds zero for this field.
  field(0, kSeconds)->setText("123");
  EXPECT_EQ(app->DEV_CreateUI(16), first);
  EXPECT_EQ(field(0, kSeconds)->text(), "123");  // not reloaded
  window->move(40, 50);
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(app->DEV_CreateUI(16), first);
  // The text comes from the record again after the hide, without traffic.
  EXPECT_EQ(field(0, kSeconds)->text(), "000");
  EXPECT_EQ(window->pos(), QPoint(40, 50));
  EXPECT_TRUE(sent().empty());
}

TEST_F(DelayWindowTest, RowLayoutByTheVisibilityFlagsWithPictures) {
  const char* shots = std::getenv("ORVEX_SHOTS");
  const int full = window->height();
  struct Case {
    const char* name;
    int flags[4];
  };
  // One more than the full height lets the case with four rows pass; each following case must then
  // be lower than the one before.
  int previous = full + 1;
  for (Case c : {Case{"four", {1, 1, 1, 1}}, Case{"b_hidden", {1, 0, 1, 1}}, Case{"none", {0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    for (int r = 0; r < 4; ++r) platform::sendMessage(manager().hwnd(), WM_DLGMGR_SETVISIBLE, r, c.flags[r]);
    bool any = false;
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(in(window, kDelayLabelIds[r])->isVisible(), c.flags[r] != 0);
      any = any || c.flags[r];
    }
    // The headings go only when no row is left.
    EXPECT_EQ(window->findChild<QWidget*>(QString::number(kDelayHeadingIds[0]))->isVisible(), any);
    EXPECT_LT(window->height(), previous);
    previous = window->height();
    QWidget* status = window->findChild<QWidget*>(QString::number(kDelayStatus));
    EXPECT_LE(status->geometry().bottom(), window->height());
    if (shots) window->grab().save(QString("%1/delaydev_delay_%2.png").arg(shots, c.name));
  }
}

TEST_F(DelayWindowTest, RefreshFromAnotherThreadBySentMessages) {
  std::atomic<bool> done{false};
  // A value that no success returns, so the 0 checked below comes from the call.
  int result = -5;
  std::thread worker([&] {
    double seconds = 0.25;
    result = app->CapabilityHandler(PICAP_SETVALUE, 1, &seconds, 0);
    done = true;
  });
  // The worker's refresh reaches the window by sent messages, which this thread has to process.
  // Joining first would leave both threads waiting for each other.
  platform::pumpUntil([&] { return done.load(); }, 10000);
  worker.join();
  EXPECT_EQ(result, 0);
  // 0.25 s for row 1 shows as 250 ms.
  EXPECT_EQ(fields(1), "000 250 000 000 000");
}

}  // namespace
}  // namespace orvex::delaydev::test
