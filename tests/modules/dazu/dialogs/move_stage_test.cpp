// "Move stage" over a fake stage (the greyed controls during a move, the failure box, the
// keys) and over a set's simulated stage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "instrument_settings.h"
#include "modules/dazu/dialogs/move_stage.h"
#include "modules/dazu/set/civil_dlg.h"
#include "platform/dialogs/message_box.h"
#include "platform/serial/serial_io.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/modules/dazu/instruments/serial_peer.h"

namespace orvex::dazu {
namespace {

// These tests check the "Move stage" dialog at three depths: over a fake mover, over a set with
// its stage controller switched off, and over a serial stage answered by a peer on a pseudo
// terminal. In each case the dialog asks an IStageMover to show the moving window, move, and hide
// it again, then compares the reported position with the requested angle. Message boxes are caught
// in a list instead of being shown. The instrument settings, the message handler and the port map
// are bound for the whole process, so each test that binds them releases them at its end.
struct FakeMover : IStageMover {
  // Set by the fixture's open() before any move, because Move looks up the dialog's controls
  // through it.
  QWidget* dialog = nullptr;
  std::vector<std::string> log;
  double offset = 0;  // where the stage ends beside the angle asked for
  void ShowMoving() override { log.push_back("show"); }
  void HideMoving() override { log.push_back("hide"); }
  bool Move(double degrees, double* position) override {
    // Greyed while the stage turns.
    for (int id : {3625, 3626, 1})
      EXPECT_FALSE(framework::findControl(dialog, id)->isEnabled()) << id;
    log.push_back("move " + std::to_string(degrees));
    *position = degrees + offset;
    // The move itself always succeeds, so a failure box in these tests can come only from the
    // offset in the reported position.
    return true;
  }
};

// Holds the settings and the mover as members, so both outlive the dialog a test opens over them;
// OnOK writes the angles back into these settings.
struct MoveStageFixture : ::testing::Test {
  void SetUp() override {
    // The Qt application has to exist before the first widget is made.
    test::qtApp();
    settings.AngleLeft = -10;
    settings.AngleRight = 45;
  }
  colour::CChromixSettingParam settings;
  FakeMover mover;
  std::vector<std::string> boxes;
  std::unique_ptr<CMoveStage> open(bool japanese = false) {
    auto d = std::make_unique<CMoveStage>(settings, mover, japanese);
    mover.dialog = d.get();
    d->box = [this](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); };
    d->show();
    return d;
  }
};

TEST_F(MoveStageFixture, ButtonsKeysAndTheFailureBox) {
  auto d = open();
  auto* leftEdit = framework::findControl<QLineEdit>(d.get(), 3627);
  EXPECT_EQ(leftEdit->text(), "-10");
  EXPECT_EQ(framework::findControl<QLineEdit>(d.get(), 3624)->text(), "45");
  framework::findControl<QPushButton>(d.get(), 3625)->click();
  // Each move logs three items in this order. The second move therefore fills places 3 to 5, and
  // its angle is found at log[4].
  EXPECT_EQ(mover.log, (std::vector<std::string>{"show", "move 45.000000", "hide"}));
  EXPECT_TRUE(boxes.empty());
  for (int id : {3625, 3626, 1}) EXPECT_TRUE(framework::findControl(d.get(), id)->isEnabled());
  // The Left key inside an edit moves to the edit's new left angle.
  leftEdit->setText("-20");
  QTest::keyClick(leftEdit, Qt::Key_Left);
  EXPECT_EQ(mover.log.back(), "hide");
  EXPECT_EQ(mover.log[4], "move -20.000000");
  // Equal as single-precision numbers: no box; beyond that, the stage-failure box.
  mover.offset = 1e-9;
  d->MoveTo(3625);
  EXPECT_TRUE(boxes.empty());
  mover.offset = 0.01;
  QTest::keyClick(d.get(), Qt::Key_Right);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error: " + DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, false));
  // OK stores both angles; the Close button is "Close".
  EXPECT_EQ(framework::findControl<QPushButton>(d.get(), 2)->text(), "Close");
  d->OnOK();
  EXPECT_EQ(settings.AngleLeft, -20);
  EXPECT_EQ(settings.AngleRight, 45);
}

TEST_F(MoveStageFixture, BothLanguages) {
  for (bool japanese : {false, true}) {
    auto d = open(japanese);
    EXPECT_EQ(d->windowTitle().toStdString(), japanese ? "ステージ移動" : "Move stage");
    EXPECT_EQ(framework::findControl<QPushButton>(d.get(), 2)->text().toStdString(), japanese ? "閉じる" : "Close");
    EXPECT_EQ(d->templateId(), japanese ? 1333 : 1334);
    // Pictures are written only when this variable names a folder; otherwise the test touches no
    // files.
    if (const char* dir = std::getenv("DAZU_DIALOGS_PNG"))
      d->grab().toImage().save(QString::fromStdString(std::string(dir) + (japanese ? "/move_stage_ja.png" : "/move_stage.png")));
  }
}

TEST_F(MoveStageFixture, OverASetsSimulatedStage) {
  InstrumentSettings isettings;
  isettings.UseStageController = 0;
  isettings.UseSourceMeter = 0;
  isettings.UsePowerMeter = 0;
  // The binding keeps a pointer to this local object, so it is undone at the end of the test,
  // after the inner block has destroyed the set.
  bindInstrumentSettings(&isettings);
  platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string& caption, unsigned) {
    boxes.push_back(caption + ": " + text);
    return platform::IDOK;
  });
  settings.UseStageController = 0;
  settings.UseSourceMeter = 0;
  settings.UsePowerMeter = 0;
  {
    CIVILDlg set(1318, settings, false);
    set.data().Bind(&settings, nullptr);
    // The mover is given a function that finds the set, not the set itself. When that function
    // returns null, Move reports false, as checked at the end of the block.
    auto mover = MakeSetStageMover([&set] { return &set; });
    double at = 0;
    EXPECT_TRUE(mover->Move(30.0, &at));
    EXPECT_EQ(static_cast<float>(at), 30.0f);
    CMoveStage d(settings, *mover, false);
    d.show();
    d.MoveTo(3625);
    EXPECT_TRUE(boxes.empty());
    // Read from the set's own stage, which shows that the dialog's move really reached it and was
    // not merely reported back.
    EXPECT_EQ(static_cast<float>(set.instruments().stage().GetPosition()), 45.0f);
    auto none = MakeSetStageMover([] { return static_cast<CIVILDlg*>(nullptr); });
    EXPECT_FALSE(none->Move(1.0, &at));
  }
  platform::setMessageBoxHandler({});
  bindInstrumentSettings(nullptr);
}

// The set's mover, noting on the interface thread whether window 0's moving window shows.
struct WatchedMover : IStageMover {
  // Keeps references only, so the wrapped mover and the set must outlive this object.
  WatchedMover(IStageMover& mover, CIVILDlg& set) : mover_(mover), set_(set) {}
  std::vector<std::string> log;
  void ShowMoving() override {
    // The call is passed on first and the window inspected afterwards, so the log records what the
    // real mover did. A window that is missing, invisible or shows another text counts as not
    // shown.
    mover_.ShowMoving();
    CStageMovingDlg* w = set_.movingDlg();
    log.push_back(w && w->isVisible() && w->message() == DazuInstrumentText(IDS_DAZU_STAGE_MOVING, false) ? "shown"
                                                                                                      : "not shown");
  }
  void HideMoving() override {
    mover_.HideMoving();
    // Here a missing window is as good as a hidden one.
    log.push_back(!set_.movingDlg() || !set_.movingDlg()->isVisible() ? "hidden" : "not hidden");
  }
  bool Move(double degrees, double* position) override { return mover_.Move(degrees, position); }

 private:
  IStageMover& mover_;
  CIVILDlg& set_;
};

TEST_F(MoveStageFixture, OverAKind2StageOnAPseudoTerminal) {
  test::TempFolder dir;
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  test::SerialPeer peer{pty, '\r'};
  platform::ScopedClock useClock{peer};
  // Maps COM5 to the pseudo terminal, so the stage opens it by an ordinary port name.
  serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM5=" + pty.name + "\r\n"));
  InstrumentSettings isettings;
  isettings.UseStageController = 1;
  isettings.StageControllerType = 2;
  isettings.UseSourceMeter = 0;
  isettings.UsePowerMeter = 0;
  bindInstrumentSettings(&isettings);
  // The controller acknowledges, is at rest at once and stands where the last move sent it
  // (400 pulses a degree), or at a fixed pulse count when one is given.
  std::mutex lock;
  std::string pulses = "0", fixed;
  peer.setAnswer([&](const std::string& c) -> std::string {
    std::lock_guard<std::mutex> g(lock);
    if (c == "!:") return "R\r\n";
    if (c == "Q:") return (fixed.empty() ? pulses : fixed) + ",0,K,K,R\r\n";
    // Keeps the target as the next position: "A:1+P18000" has its sign at index 3 and its digits
    // from index 5, giving "18000", and "A:1-P4000" gives "-4000".
    if (c.rfind("A:1", 0) == 0 && c.size() > 5) pulses = (c[3] == '-' ? "-" : "") + c.substr(5);
    return "OK\r\n";
  });
  settings.UseStageController = 1;
  settings.UseSourceMeter = 0;
  settings.UsePowerMeter = 0;
  {
    CIVILDlg set(1318, settings, false);
    set.data().Bind(&settings, nullptr);
    CStageMng& stage = set.instruments().stage();
    // The descriptor is fetched through a function because the port is opened only after this
    // line.
    peer.watch([&stage] { return stage.port().fd(); });
    ASSERT_EQ(stage.LoadDriver(), 1);
    ASSERT_EQ(stage.Open("COM5", nullptr), 0);
    // Drops what loading and opening sent, so the lists below hold the commands of one move each.
    peer.clearCommands();
    auto setMover = MakeSetStageMover([&set] { return &set; });
    WatchedMover watched(*setMover, set);
    CMoveStage d(settings, watched, false);
    d.box = [this](const std::string& text, const std::string& caption) { boxes.push_back(caption + ": " + text); };
    d.show();
    d.MoveTo(3625);
    // 45 degrees at 400 pulses each make 18000. The command sets the target, "G:" follows it, "!:"
    // asks for the state and "Q:" reads the position.
    EXPECT_EQ(peer.commands(), (std::vector<std::string>{"A:1+P18000", "G:", "!:", "Q:"}));
    EXPECT_EQ(watched.log, (std::vector<std::string>{"shown", "hidden"}));
    EXPECT_TRUE(boxes.empty());
    // The Left key: the left angle; a stage standing elsewhere gives the failure box.
    peer.clearCommands();
    // -3996 pulses are -9.99 degrees against the -10 asked for, a gap too large to vanish in
    // single precision.
    fixed = "-3996";
    QTest::keyClick(&d, Qt::Key_Left);
    EXPECT_EQ(peer.commands(), (std::vector<std::string>{"A:1-P4000", "G:", "!:", "Q:"}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: " + DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, false)});
    // Two notes per move, so four after the second: the moving window is hidden and the controls
    // come back even when the move ends in the failure box.
    EXPECT_EQ(watched.log.size(), 4u);
    EXPECT_EQ(watched.log.back(), "hidden");
    for (int id : {3625, 3626, 1}) EXPECT_TRUE(framework::findControl(&d, id)->isEnabled());
    // The port is closed while the set, the peer and the port map still exist; the map and the
    // settings are released only after the block ends.
    stage.Close();
  }
  serial::setSerialPortMap("");
  bindInstrumentSettings(nullptr);
}

}  // namespace
}  // namespace orvex::dazu
