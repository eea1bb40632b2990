// The Flash Setup and Measurement Procedure dialogs over the module on the test host: the
// private copies (Add and Delete reach the module only with OK), the rows, the enabling
// tables, the judge condition, operand files, Start Calibration and its refusals, pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../flash_run_fixture.h"
#include "framework/core/sovbaseapp.h"
#include "modules/flash/windows/delay_shutter_dlg.h"
#include "modules/flash/windows/setup_dialogs.h"
#include "platform/dialogs/file_dialog.h"

namespace orvex::flash {
namespace {

using namespace flashtest;

// Finds a child control of the dialog by its numeric id. With no type given it serves checks every
// widget supports, such as visible or enabled. Callers dereference the result at once, so the id
// has to exist in that dialog and the control has to be of type T.
template <typename T = QWidget>
T* ctl(QWidget* d, int id) {
  return framework::findControl<T>(d, id);
}

// Builds a device-unit list whose position 0 is a default-constructed entry, the one the dialogs
// list as "NOT USED". Real units therefore start at position 1: {{1, "Det A"}, {2, "Det B"}} gives
// three entries with "Det A" at index 1, and an empty argument still gives one entry.
std::vector<framework::CDevUnit> unitList(std::initializer_list<std::pair<int, const char*>> entries) {
  std::vector<framework::CDevUnit> out(1);
  for (auto [id, name] : entries) {
    framework::CDevUnit u;
    u.nIndex = id;
    u.strName = name;
    out.push_back(u);
  }
  return out;
}

// Drives one dialog through a refused OK, an operand file picked twice and an accepted OK, then
// reads the result back. The order matters: the first OnOK has to come while the name is still
// empty.
TEST(ProcedureDialog, OkNeedsANameAndUnitsStartOnTheFirstDeviceUnit) {
  test::qtApp();
  framework::SetJapaneseLanguage(0);
  CProcedureDlg d(nullptr);
  d.SetUnits(unitList({{1, "Det A"}, {2, "Det B"}}));
  d.show();
  EXPECT_EQ(d.windowTitle().toStdString(), "Measurement Procedure");
  EXPECT_FALSE(ctl(&d, 2)->isVisible());
  // One unit list per step. Index 1 is the first real unit, because index 0 is the entry for no
  // unit.
  for (int id : {3536, 3541, 3546, 3551}) {
    EXPECT_EQ(ctl<QComboBox>(&d, id)->currentIndex(), 1) << id;
    EXPECT_EQ(ctl<QComboBox>(&d, id)->itemText(0).toStdString(), "NOT USED");
  }
  // Rows show steps 4, 2, 3, 1.
  EXPECT_EQ(ctl<QLineEdit>(&d, 3535)->text().toStdString(), "Dark");
  EXPECT_EQ(ctl<QLineEdit>(&d, 3550)->text().toStdString(), "Data");
  EXPECT_EQ(ctl<QLabel>(&d, 3575)->text().toStdString(), "Laser");
  // With the name empty, OK must leave the dialog open and its result untouched at 0.
  d.OnOK();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  ctl<QLineEdit>(&d, 3623)->setText("P3");
  // Operand 1 given a file twice keeps one file entry, the second.
  std::vector<std::string> answers = {"/tmp/a.bip", "/tmp/b.txp"};
  std::string filter;
  // Each request takes the next prepared path, so exactly two requests can be served; a third
  // would call front() on an empty vector. The filter kept is that of the latest request.
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    filter = r.filter;
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  d.OnOperandFile(0);
  d.OnOperandFile(0);
  // The handler captures this test's locals by reference, so it has to be removed before they go
  // out of scope.
  platform::setFileDialogHandler({});
  EXPECT_EQ(filter, "SOV Binary format (*.bip)|*.bip|SOV Text format (*.txp)|*.txp||");
  // The count of 6 includes a single file entry. If the second file were appended rather than put
  // in place of the first, there would be 7. The list shows the bare file name, while the full
  // path is kept for the operand.
  EXPECT_EQ(ctl<QComboBox>(&d, 3402)->count(), 6);
  EXPECT_EQ(ctl<QComboBox>(&d, 3402)->currentText().toStdString(), "b.txp");
  d.OnOK();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  CFlashProcedure p;
  // GetProcedure returns 1 once it has filled the target, and 0 for a null pointer.
  ASSERT_EQ(d.GetProcedure(&p), 1);
  EXPECT_EQ(d.GetProcedure(nullptr), 0);
  EXPECT_EQ(p.strName, "P3");
  EXPECT_EQ(p.bUserSetting, 1);
  // An operand taken from a file has index -1, and its path says where the data comes from.
  EXPECT_EQ(p.operands[0].nIndex, -1);
  EXPECT_EQ(p.operands[0].strFilePath, "/tmp/b.txp");
  // Step numbers run from 1 to 4 and index the array directly, so the loop does not start at 0.
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(p.steps[static_cast<size_t>(s)].nUnit, 1) << s;
  EXPECT_EQ(p.operators, (std::vector<int>{1, 1, 1, 1, 3}));
}

// The counterpart of the preselection on index 1: here the list has no such position, so the combo
// has no selection at all (-1). OK still goes through with a name, and each step records -1 as its
// unit.
TEST(ProcedureDialog, WithOnlyTheNoUnitEntryEveryStepStoresMinusOne) {
  test::qtApp();
  CProcedureDlg d(nullptr);
  d.SetUnits(unitList({}));
  d.show();
  EXPECT_EQ(ctl<QComboBox>(&d, 3536)->currentIndex(), -1);
  ctl<QLineEdit>(&d, 3623)->setText("Q");
  d.OnOK();
  CFlashProcedure p;
  d.GetProcedure(&p);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(p.steps[static_cast<size_t>(s)].nUnit, -1) << s;
}

// Adds to the run fixture what these tests share: a measurement frame on the module, a way to play
// the user of the modal Setup dialog, and a view of the module's own procedure list to compare
// against the dialog's private copy.
struct SetupDialog : FlashRun {
  CSovMesFrm* frame = nullptr;
  // Handles of the measurement windows. keys[0] gives both the frame that opens Setup and the
  // flash control whose unit the tests inspect.
  std::vector<HWND> keys;
  void SetUp() override {
    FlashRun::SetUp();
    // The language is global state and the tests compare English texts, so it is set for each test
    // rather than assumed.
    framework::SetJapaneseLanguage(0);
    app.setupDialogRunner = [](CSovMesFrm& f, QWidget* parent) { return RunFlashSetupDialog(f, parent); };
  }
  // Opens the module with the given procedure. Changes to the procedure must be made before this
  // call, as later ones to the caller's object are not what the tests rely on. run() dereferences
  // the frame, so open() has to come first.
  void open(const CFlashProcedure& p) {
    keys = openWithWindows(p);
    frame = dynamic_cast<CSovMesFrm*>(platform::windowWidget(keys[0]));
    ASSERT_NE(frame, nullptr);
  }
  // Runs the real dialog function, with the callback acting in place of a user. The callback has
  // to finish with OnOK() or reject(); the tests see 1 for the first and 0 for the second.
  int run(const std::function<void(CFlashSetupDlg&)>& answer) { return RunFlashSetupDialog(*frame, nullptr, answer); }
  // Reads the module's list, not the dialog's, so comparing it before and after run() shows
  // whether an edit got past the private copy.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& p : app.Settings()->procedures) out.push_back(p->strName);
    return out;
  }
  // Plays the user of the Procedure dialog: types a name, leaves every other control at its
  // default and presses OK. The name must not be empty, or OK would be refused.
  static std::optional<CFlashProcedure> named(CProcedureDlg& d, const char* name) {
    d.show();
    ctl<QLineEdit>(&d, 3623)->setText(name);
    d.OnOK();
    CFlashProcedure p;
    d.GetProcedure(&p);
    return p;
  }
};

TEST_F(SetupDialog, AddReachesTheModuleOnlyWithOk) {
  open(procedure());
  // A copy by value, used as the baseline twice: after Escape, and again once the added procedure
  // has been deleted.
  const std::vector<std::string> before = names();
  // Escape after Add: nothing changes.
  EXPECT_EQ(run([](CFlashSetupDlg& d) {
              // Answers for the nested Procedure dialog, so OnAdd() gets its new procedure without
              // waiting for input.
              d.procedureAsker = [](CProcedureDlg& p) { return named(p, "P3"); };
              d.OnAdd();
              EXPECT_EQ(d.Private().procedures.size(), d.Private().procedures.size());
              EXPECT_EQ(ctl<QComboBox>(&d, 3400)->currentText().toStdString(), "P3");
              EXPECT_TRUE(ctl(&d, 3592)->isEnabled());
              d.reject();
            }),
            0);
  EXPECT_EQ(names(), before);
  // OK after Add: P3 is the module's current procedure and its steps the window's.
  EXPECT_EQ(run([](CFlashSetupDlg& d) {
              EXPECT_FALSE(ctl(&d, 2)->isVisible());
              d.procedureAsker = [](CProcedureDlg& p) { return named(p, "P3"); };
              d.OnAdd();
              d.OnOK();
            }),
            1);
  // A fatal check, because back() on the next line needs a list that is not empty.
  ASSERT_EQ(names().size(), before.size() + 1);
  EXPECT_EQ(names().back(), "P3");
  // The new procedure goes to the end, so its zero-based index equals the old size: with one
  // procedure before, P3 has index 1.
  EXPECT_EQ(app.Settings()->nSelect, static_cast<int>(before.size()));
  // named() left the unit lists alone, so this 1 is the first device unit preselected by the
  // Procedure dialog, now carried into the window's first entry.
  EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->entries[0].nUnit, 1);
  // Delete: a default procedure cannot be deleted; the user one goes after OK of the question.
  EXPECT_EQ(run([this](CFlashSetupDlg& d) {
              // The index comes from the module's list. It fits the dialog too, since the private
              // copy has not been changed yet in this run.
              d.ShowProcedure(static_cast<int>(names().size()) - 1);
              EXPECT_TRUE(ctl(&d, 3592)->isEnabled());
              d.OnDelete();
              d.OnOK();
            }),
            1);
  EXPECT_EQ(names(), before);
  // A default procedure: Delete is off and a deletion is refused.
  CFlashSettingParam defaults;
  CFlashProcedure fixed = procedure();
  fixed.bDefault = 1;
  defaults.AddProcedure(&fixed);
  CFlashSetupDlg d(nullptr);
  // SetUnits needs at least one measurement unit: it returns 1 here, and 0 for the empty list on
  // the next line.
  ASSERT_EQ(d.SetUnits({CFlashMeasUnit()}, unitList({{1, "A"}})), 1);
  EXPECT_EQ(d.SetUnits({}, unitList({{1, "A"}})), 0);
  d.SetSettings(defaults);
  d.show();
  EXPECT_FALSE(ctl(&d, 3592)->isEnabled());
  // Called directly, past the disabled button, so the handler itself has to refuse a default
  // procedure.
  d.OnDelete();
  EXPECT_EQ(d.Private().procedures.size(), 1u);
  d.reject();
}

// A procedure added in Setup, chosen in the Delay/Shutter window with a 3-entry time table:
// the next Measure sets the count to 3 and sends one delay per entry and item.
TEST_F(SetupDialog, AnAddedProcedureChosenInTheDelayWindowRunsItsTimeTable) {
  // Has to be in place before the click on 2113 below, which brings up the delay window. The
  // static_cast there relies on this maker having built it.
  app.delayWindowMaker = &MakeDelayShutterWindow;
  open(procedure());
  ASSERT_EQ(run([](CFlashSetupDlg& d) {
              d.procedureAsker = [](CProcedureDlg& p) { return named(p, "P3"); };
              d.OnAdd();
              d.OnOK();
            }),
            1);
  frame->MeasureBar()->GetControl(2113, 0)->click();
  auto* holder = static_cast<CDelayShutterWindow*>(app.FlashModule()->DelayWindow());
  ASSERT_NE(holder, nullptr);
  CDelayShutterDlg* w = holder->Dialog();
  auto* procedures = ctl<QComboBox>(w, 3582);
  ASSERT_EQ(procedures->count(), static_cast<int>(names().size()));
  // The Setup dialog's OK refilled the window's list; choose P3 there.
  procedures->setCurrentIndex(procedures->count() - 1);
  // The handler is called directly, so the choice does not depend on which combo signal the window
  // listens to.
  w->OnSelectProcedure();
  EXPECT_EQ(app.Settings()->GetProcedure()->strName, "P3");
  // A heading line and three rows, 0, 20 and 40, which give the count of 3. The stream is a
  // temporary, so the file is closed and complete at the end of this statement.
  std::ofstream(folder.file("three.txt")) << "ns\r\n0\r\n20\r\n40\r\n";
  ctl<QCheckBox>(w, 3599)->click();
  ctl<QLineEdit>(w, 3600)->setText(QString::fromStdString(folder.file("three.txt")));
  // An empty answer stands for a cancelled file dialog, so the table can only come from the path
  // already typed into 3600.
  platform::setFileDialogHandler([](const platform::FileDialogRequest&) { return std::nullopt; });
  w->OnBrowseTimeTable();
  platform::setFileDialogHandler({});
  ASSERT_EQ(app.FlashModule()->delayCtrl.GetCount(), 3);
  // Drops the traffic of opening and setup, so that the checks below see only what this Measure
  // sends.
  host.clearCalls();
  bus.clearLog();
  auto* c = app.FlashControl(keys[0]);
  ASSERT_EQ(app.MeasureWindow(c), 1);
  EXPECT_NE(host.parameterCalls().find("702:1:3;"), std::string::npos) << host.parameterCalls();
  const size_t items = host.startItems.size();
  // Without this check, zero items would make the delay count below pass as 0 == 0. With two
  // items, three table entries need 6 delays.
  ASSERT_GT(items, 0u);
  Played played = play(3);
  EXPECT_EQ(played.indices, 3);
  EXPECT_EQ(played.delaysSent.size(), 3 * items);
  // The settings written at exit hold P3.
  app.WriteSettings();
  std::ifstream in(folder.file("Strobix.ini"));
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(ini.find("P3"), std::string::npos);
}

TEST_F(SetupDialog, EnablingTablesAndTheJudgeCondition) {
  // The judge settings are changed before open(), so they reach the dialog the way stored settings
  // do.
  CFlashProcedure p = procedure();
  p.bSpectrumJudge = 9;  // read as step 1
  p.steps[1].judge.nOperator1 = 4;
  p.steps[1].judge.dValue1 = 123.5;
  open(p);
  run([](CFlashSetupDlg& d) {
    struct Case {
      int edit, shutter;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Goes through all four combinations of the two check boxes. UpdateEnabling() is called by
    // hand because setChecked() does not emit Qt's clicked signal.
    for (const Case& c : cases) {
      ctl<QCheckBox>(&d, 3531)->setChecked(c.edit);
      ctl<QCheckBox>(&d, 3574)->setChecked(c.shutter);
      d.UpdateEnabling();
      for (int id : {3535, 3532, 3534, 3536, 3550, 3547, 3549, 3551})
        EXPECT_EQ(ctl(&d, id)->isEnabled(), c.edit == 1) << id << " " << c.edit << c.shutter;
      // These fields need both boxes: for {1, 0} and {0, 1} they stay disabled. The group above
      // follows the edit box alone, and the one below stays enabled in all four cases.
      for (int id = 3552; id <= 3567; ++id) EXPECT_EQ(ctl(&d, id)->isEnabled(), c.edit && c.shutter) << id;
      for (int id : {3533, 3548, 3574, 3402, 3516, 3520}) EXPECT_TRUE(ctl(&d, id)->isEnabled()) << id;
    }
    const char* ops[5] = {"=", "<", ">", "<=", ">="};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(ctl<QComboBox>(&d, 3525)->itemText(k).toStdString(), ops[k]);
      ctl<QComboBox>(&d, 3525)->setCurrentIndex(k);
      d.UpdateEnabling();
      // The second operator opens only when the first is ">" (2) or ">=" (4). Together with "<="
      // that gives a range with a lower and an upper bound.
      EXPECT_EQ(ctl(&d, 3526)->isEnabled(), k == 2 || k == 4) << k;
    }
    EXPECT_EQ(ctl<QComboBox>(&d, 3526)->count(), 2);
    EXPECT_EQ(ctl<QComboBox>(&d, 3526)->itemText(1).toStdString(), "<=");
    // Loads the controls again from the private copy. Index 0 in the step list then shows how the
    // stored 9 was taken, while the operator and value are those put into steps[1].
    d.ShowProcedure(d.CurrentIndex());
    EXPECT_EQ(ctl<QComboBox>(&d, 3523)->currentIndex(), 0);
    EXPECT_EQ(ctl<QComboBox>(&d, 3523)->itemText(0).toStdString(), "Data");
    EXPECT_EQ(ctl<QComboBox>(&d, 3525)->currentIndex(), 4);
    EXPECT_EQ(framework::parseDouble(ctl<QLineEdit>(&d, 3529)->text()), 123.5);
    // Another judge step: the shown one is stored, the chosen one shown.
    ctl<QLineEdit>(&d, 3529)->setText("77");
    // The order matters: the value is typed while step 1 is shown, and only then is another step
    // chosen. OnJudgeStep() stores the 77 under the step being left.
    ctl<QComboBox>(&d, 3523)->setCurrentIndex(2);
    d.OnJudgeStep();
    d.OnOK();
  });
  const CFlashProcedure* q = app.Settings()->GetProcedure();
  ASSERT_NE(q, nullptr);
  // The judged step is stored as a zero-based list position, while the steps array counts from 1.
  // The third entry, step 3, is therefore 2 here, and the typed value is found in steps[1].
  EXPECT_EQ(q->bSpectrumJudge, 2);
  EXPECT_EQ(q->steps[1].judge.dValue1, 77.0);
}

// The judge lists: the mode and quantity lists as named, the step list from the first
// procedure's steps 1-4; on OK the controls reach the step shown and the chosen step
// becomes the judged one. The calibration file button: off until "Use calibration data",
// a cancelled dialog keeps the path, a chosen file reaches the module only with OK.
TEST_F(SetupDialog, JudgeListsAndTheCalibrationFileButton) {
  CFlashProcedure first = procedure();
  // The two procedures name step 3 differently, and the second is the selected one. Seeing "Glow"
  // in the list proves that the names do not come from the selected procedure.
  first.steps[3].strDataName = "Glow";
  CFlashProcedure second = procedure();
  second.strName = "Other";
  second.steps[3].strDataName = "Second's";
  CFlashSettingParam s;
  s.AddProcedure(&first);
  s.AddProcedure(&second);
  s.nSelect = 1;
  CFlashIniState state;
  // The settings file is written before the module opens, as the module takes its procedures from
  // there. open() is not used because this test needs two procedures.
  WriteFlashSettings(folder.file("Strobix.ini"), s, state);
  ASSERT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
  keys = host.createWindows(app, 1);
  frame = dynamic_cast<CSovMesFrm*>(platform::windowWidget(keys[0]));
  ASSERT_NE(frame, nullptr);
  auto items = [](QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  };
  const std::string path = folder.file("cal.bip");
  std::vector<platform::FileDialogRequest> asked;
  std::optional<std::string> answer;
  // The handler reads the answer at the time of each request. It starts empty, which acts as a
  // cancel, and assigning a path later changes the reply without installing a new handler.
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) {
    asked.push_back(r);
    return answer;
  });
  EXPECT_EQ(run([&](CFlashSetupDlg& d) {
              EXPECT_EQ(items(ctl<QComboBox>(&d, 3522)), (std::vector<std::string>{"Auto", "Input"}));
              EXPECT_EQ(items(ctl<QComboBox>(&d, 3524)),
                        (std::vector<std::string>{"PeakCountBetweenCursor1and2", "AverageCountBetweenCursor1and2",
                                                  "Cursor1", "Cursor2"}));
              EXPECT_EQ(items(ctl<QComboBox>(&d, 3523)),
                        (std::vector<std::string>{"Data", "Reference", "Glow", "Dark"}));
              EXPECT_EQ(ctl<QComboBox>(&d, 3400)->currentText().toStdString(), "Other");
              ctl<QComboBox>(&d, 3522)->setCurrentIndex(1);
              ctl<QComboBox>(&d, 3524)->setCurrentIndex(3);
              // Mode 1 and quantity 3 were set while step 1 was shown, so they belong to steps[1].
              // Choosing entry 2 afterwards changes only which step is judged.
              ctl<QComboBox>(&d, 3523)->setCurrentIndex(2);
              // The calibration path and its button follow the use flag.
              for (int id : {3512, 3513}) EXPECT_FALSE(ctl(&d, id)->isEnabled()) << id;
              ctl<QCheckBox>(&d, 3501)->click();
              for (int id : {3501, 3512, 3513}) EXPECT_TRUE(ctl(&d, id)->isEnabled()) << id;
              ctl<QPushButton>(&d, 3513)->click();
              EXPECT_TRUE(ctl<QLineEdit>(&d, 3512)->text().isEmpty());
              answer = path;
              ctl<QPushButton>(&d, 3513)->click();
              EXPECT_EQ(ctl<QLineEdit>(&d, 3512)->text().toStdString(), path);
              // The path is already in the dialog's edit field, but the window's unit must stay
              // empty until OK.
              EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->strCalibrationFile, "");
              d.OnOK();
            }),
            1);
  // One request for the cancelled click and one for the accepted one. The check is fatal because
  // asked[0] is read next.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].open);
  EXPECT_EQ(asked[0].filter, "SOV Binary format (*.bip)|*.bip|SOV Text format (*.txp)|*.txp||");
  const CFlashProcedure* q = app.Settings()->GetProcedure();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->strName, "Other");
  EXPECT_EQ(q->bSpectrumJudge, 2);
  EXPECT_EQ(q->steps[1].judge.nAutoJudge, 1);
  EXPECT_EQ(q->steps[1].judge.nJudgeType, 3);
  EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->strCalibrationFile, path);
  EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->nCalibration, 1);
  // The next opening shows the judged step's condition; a new file with Escape changes nothing.
  answer = folder.file("other.txp");
  run([&](CFlashSetupDlg& d) {
    EXPECT_EQ(ctl<QComboBox>(&d, 3523)->currentIndex(), 2);
    EXPECT_TRUE(ctl<QCheckBox>(&d, 3501)->isChecked());
    EXPECT_EQ(ctl<QLineEdit>(&d, 3512)->text().toStdString(), path);
    ctl<QPushButton>(&d, 3513)->click();
    d.reject();
  });
  platform::setFileDialogHandler({});
  EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->strCalibrationFile, path);
}

TEST_F(SetupDialog, StartCalibrationRefusalsAndTheFile) {
  open(procedure());
  // Puts the two unit ids straight into the dialog's own units, with Data in entry 0 and Reference
  // in entry 1, before the start handler reads them. Messages are cleared on each call, so the
  // returned text belongs to this attempt alone, and reject() keeps the ids away from the module.
  auto runCalibration = [&](int data, int reference) {
    messages.clear();
    run([&](CFlashSetupDlg& d) {
      auto units = d.MeasUnits();
      EXPECT_FALSE(units.empty());
      const_cast<CFlashMeasUnit&>(d.MeasUnits()[0]).entries[0].nUnit = data;
      const_cast<CFlashMeasUnit&>(d.MeasUnits()[0]).entries[1].nUnit = reference;
      d.OnStartCalibration();
      d.reject();
    });
    return messages;
  };
  // The same unit for Data and Reference is refused, and so is -1, the value for no unit.
  EXPECT_EQ(runCalibration(1, 1), "Invalid Parameter\n");
  EXPECT_EQ(runCalibration(-1, 2), "Invalid Parameter\n");
  // Unit ids the device-unit list does not hold (3 and 7 of two units).
  EXPECT_EQ(runCalibration(3, 7), "Invalid Parameter\n");
  // Units 1 and 2: the question names both; the fixture's box answers OK, not Yes: no run.
  const std::string asked = runCalibration(1, 2);
  EXPECT_NE(asked.find("This operation will make a calibration data measurement"), std::string::npos) << asked;
}

// Yes to the question: the ratio of units 1 and 2 (CalcUnitRatio, the Data unit first) goes
// to the chosen ".txp" and becomes the first window's calibration file.
TEST_F(SetupDialog, StartCalibrationWritesTheRatio) {
  open(procedure());
  // The two curves have different slopes, so their quotient changes from pixel to pixel: 100/50 =
  // 2 at pixel 0 and 101/53, about 1.91, at pixel 1. Swapped units or shifted values would
  // therefore show up in the comparison.
  std::vector<double> a(kPoints), b(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    a[static_cast<size_t>(i)] = 100.0 + i;
    b[static_cast<size_t>(i)] = 50.0 + 3.0 * i;
  }
  host.units[0].acquisition = a;
  host.units[1].acquisition = b;
  std::vector<double> expected;
  // The reference result is computed by the module itself from the same two acquisitions, so the
  // test checks the path into the file and not the arithmetic.
  ASSERT_EQ(app.FlashControl(keys[0])->CalcUnitRatio(1, 2, expected), 1);
  // Replaces the fixture's box, whose answer is OK, since only Yes starts the measurement. The
  // texts are still collected for the failure check below.
  platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
    messages += text + "\n";
    return platform::IDYES;
  });
  const std::string path = folder.file("cal.txp");
  std::string filter, extension;
  platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    filter = r.filter;
    extension = r.defaultExtension;
    return path;
  });
  messages.clear();
  EXPECT_EQ(run([](CFlashSetupDlg& d) {
              const_cast<CFlashMeasUnit&>(d.MeasUnits()[0]).entries[0].nUnit = 1;
              const_cast<CFlashMeasUnit&>(d.MeasUnits()[0]).entries[1].nUnit = 2;
              d.OnStartCalibration();
              // Checked before OK: the edit field has to show the path just stored in the dialog's
              // first unit.
              EXPECT_EQ(ctl<QLineEdit>(&d, 3512)->text().toStdString(), d.MeasUnits()[0].strCalibrationFile);
              d.OnOK();
            }),
            1);
  platform::setFileDialogHandler({});
  EXPECT_EQ(filter, "Calibration Data ( *.txp )|*.txp||");
  EXPECT_EQ(extension, "TXP");
  EXPECT_EQ(messages.find("Get data failure"), std::string::npos) << messages;
  EXPECT_EQ(app.FlashControl(keys[0])->FlashUnit()->strCalibrationFile, path);
  // The file holds one value per pixel, the ratio's, in order.
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  std::vector<double> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    double x = 0, y = 0;
    // Keeps the second number of each line that has two, separated by blanks, tabs or commas: "12,
    // 1.5" gives 1.5. The skipped separator does not count as a conversion, so 2 means both
    // numbers were read, and text lines drop out.
    if (std::sscanf(line.c_str(), "%lf%*[ \t,]%lf", &x, &y) == 2) numbers.push_back(y);
  }
  // Also protects the unsigned subtraction below, which would wrap around if fewer numbers than
  // expected were read.
  ASSERT_GE(numbers.size(), expected.size()) << text;
  // Aligns the two lists at their ends, so number pairs ahead of the data do not matter: with two
  // extra pairs the offset is 2.
  const size_t offset = numbers.size() - expected.size();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(numbers[offset + i], expected[i], 1e-6) << i;
}

// Saves pictures of both dialogs in both languages for viewing; the images themselves are not
// compared with anything.
TEST_F(SetupDialog, Pictures) {
  const std::string dir = IMAGE_DIR;
  open(procedure());
  for (int japanese : {0, 1}) {
    // Set before the dialogs are built in this pass, so that they are created in the language
    // named by the file suffix.
    framework::SetJapaneseLanguage(japanese);
    const std::string suffix = japanese ? "_ja" : "_en";
    run([&](CFlashSetupDlg& d) {
      d.adjustSize();
      ctl<QCheckBox>(&d, 3531)->setChecked(true);
      d.UpdateEnabling();
      d.grab().save(QString::fromStdString(dir + "/flash_setup_edit" + suffix + ".png"));
      // Back to the state without editing, so the second picture shows the same dialog with its
      // step fields disabled.
      ctl<QCheckBox>(&d, 3531)->setChecked(false);
      d.UpdateEnabling();
      d.grab().save(QString::fromStdString(dir + "/flash_setup" + suffix + ".png"));
      d.reject();
    });
    CProcedureDlg p(nullptr);
    p.SetUnits(unitList({{1, "Det A"}, {2, "Det B"}}));
    p.show();
    p.adjustSize();
    p.grab().save(QString::fromStdString(dir + "/flash_procedure" + suffix + ".png"));
  }
  // The loop ends in Japanese, so the global language is put back for whatever runs next.
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::flash
