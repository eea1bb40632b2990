// The "Find" dialog: a judge set through the dialog, the type list, the device lists, the
// unit rule, and judge files saved and loaded through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>

#include "dialog_test_support.h"
#include "framework/dialogs/judge_dlg.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Checks the judge dialog by loading a set of three conditions, working its controls by id and
// comparing the set it gives back after OK. Each condition has an enable box, a type list, a
// device list and a value whose unit follows the type. The main rule under test is that type codes
// and list positions differ, and that a code without an entry selects nothing yet survives OK.
// Files are saved and loaded through scripted file dialogs, and a failed load must leave the shown
// set alone. The last part repeats the type mapping for the four-cursor codes.
std::vector<CDevUnit> units() {
  std::vector<CDevUnit> u(4);
  const char* names[] = {"placeholder", "Unit A", "Unit B", "Unit C"};
  for (int i = 0; i < 4; ++i) {
    u[i].nIndex = i;
    u[i].strName = names[i];
  }
  return u;
}

// Opens the dialog on a set with the four units above. The copies are declared before the dialog
// and so are destroyed after it, which keeps the pointers handed to SetDevUnits valid for the
// dialog's whole life.
struct Dialog {
  std::vector<CDevUnit> copies = units();
  CSovBaseJudgeDlg dlg;
  explicit Dialog(const CSovMesJudgeData& set, bool fourCursors = false) {
    std::vector<const CDevUnit*> p;
    // Takes addresses inside copies, so that vector must not grow or be reassigned afterwards.
    for (const CDevUnit& u : copies) p.push_back(&u);
    dlg.SetDevUnits(p);
    dlg.SetJudgeData(&set);
    // Comes after the data on purpose or not, the order matters to the check: type 5 is position 4
    // with two cursors and position 2 with four, so the switch has to redo the selection.
    if (fourCursors) dlg.SetFourCursors(true);
    dlg.show();
  }
};

// The conditions differ so that mixed-up rows show: the first has a listed type, the second a type
// without an entry, and the third is disabled but still carries values that must not be lost.
CSovMesJudgeData sampleSet() {
  CSovMesJudgeData set;
  set.strName = "lot check";
  set.strComment = "three conditions";
  set.conditions[0].nEnabled = 1;
  set.conditions[0].nType = 4;  // peak wavelength
  set.conditions[0].nCase = 1;
  set.conditions[0].nSign = 3;
  set.conditions[0].nDevice = 1;
  set.conditions[0].dCursor1 = 450.5;
  set.conditions[0].dCursor2 = 650.25;
  set.conditions[0].dValue = 545.125;
  set.conditions[1].nEnabled = 1;
  set.conditions[1].nType = 2;  // between the cursors: not in the list
  set.conditions[1].nCase = 2;
  set.conditions[1].nSign = 4;
  set.conditions[1].nDevice = 3;
  set.conditions[1].dValue = 100;
  set.conditions[2].nEnabled = 0;
  set.conditions[2].nType = 9;
  set.conditions[2].nDevice = 2;
  set.conditions[2].dValue = 12;
  return set;
}

// Compares the name, the comment and all three conditions, disabled ones included. The
// expectations do not stop the test, and the trace gives the index of the condition that differs.
void expectSameSet(const CSovMesJudgeData& a, const CSovMesJudgeData& b) {
  EXPECT_EQ(a.strName, b.strName);
  EXPECT_EQ(a.strComment, b.strComment);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CSovMesJudgeCondition &x = a.conditions[i], &y = b.conditions[i];
    EXPECT_EQ(x.nEnabled, y.nEnabled);
    EXPECT_EQ(x.nType, y.nType);
    EXPECT_EQ(x.nCase, y.nCase);
    EXPECT_EQ(x.nSign, y.nSign);
    EXPECT_EQ(x.nDevice, y.nDevice);
    EXPECT_DOUBLE_EQ(x.dCursor1, y.dCursor1);
    EXPECT_DOUBLE_EQ(x.dCursor2, y.dCursor2);
    EXPECT_DOUBLE_EQ(x.dValue, y.dValue);
  }
}

TEST(JudgeDialog, TypeListSkipsTheBetweenCursorsType) {
  // Indexed by type. Type 2 has no entry, so types 3 to 9 sit one position lower, as type 4 at
  // position 3; types 10 and 11 are beyond the list.
  const int positions[] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, -1, -1};
  for (int type = 0; type <= 11; ++type) EXPECT_EQ(JudgeTypeToPosition(type), positions[type]) << type;
  EXPECT_EQ(JudgeTypeToPosition(-1), -1);
  // Going from position to type and back must give the same position for all nine entries;
  // otherwise a choice would show as another one when loaded again.
  for (int p = 0; p < 9; ++p) EXPECT_EQ(JudgeTypeToPosition(JudgePositionToType(p)), p);
  EXPECT_EQ(JudgePositionToType(-1), -1);
  EXPECT_EQ(JudgePositionToType(9), -1);
}

TEST(JudgeDialog, ASetPassesTheDialogUnchanged) {
  qtApp();
  const CSovMesJudgeData set = sampleSet();
  Dialog d(set);
  CSovBaseJudgeDlg& dlg = d.dlg;
  // Condition 2's type 2 has no list entry: nothing is selected, and OK keeps it.
  EXPECT_EQ(control<QComboBox>(&dlg, 1125)->currentIndex(), -1);
  // Type 4 is position 3, so this also shows that the skipped type is taken into account when
  // loading.
  EXPECT_EQ(control<QComboBox>(&dlg, 1112)->currentText().toStdString(), "Peak Wavelength");
  // "JudgeDevice" 1 is the first listed name, the second unit copy.
  EXPECT_EQ(entries(&dlg, 1105), (QStringList{"Unit A", "Unit B", "Unit C"}));
  EXPECT_EQ(control<QComboBox>(&dlg, 1105)->currentText().toStdString(), "Unit A");
  EXPECT_EQ(control<QComboBox>(&dlg, 1118)->currentText().toStdString(), "Unit C");
  EXPECT_EQ(textOf(&dlg, 1102), "lot check");
  click(&dlg, IDC_OK);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  CSovMesJudgeData out;
  dlg.GetJudgeData(&out);
  expectSameSet(out, set);
  EXPECT_EQ(out.conditions[1].nType, 2);
  // Another entry chosen in that list does change it.
  Dialog again(set);
  // Position 5 lies above the skipped type and is therefore saved as type 6.
  choose(&again.dlg, 1125, 5);  // "Area"
  click(&again.dlg, IDC_OK);
  again.dlg.GetJudgeData(&out);
  EXPECT_EQ(out.conditions[1].nType, 6);
}

// Checks that each enable box shows or hides its own row, and that a row's values outlast being
// hidden.
TEST(JudgeDialog, ConditionControlsFollowTheirEnableBox) {
  qtApp();
  Dialog d(sampleSet());
  CSovBaseJudgeDlg& dlg = d.dlg;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const JudgeConditionIds& id = kJudgeIds[c];
    // The sample set enables the first two conditions only.
    const bool on = c < 2;
    // isVisibleTo asks about visibility relative to the dialog, so the answer does not depend on
    // the dialog itself being on screen. The enable box must stay visible, or a condition could
    // not be switched on again.
    EXPECT_TRUE(control(&dlg, id.enable)->isVisibleTo(&dlg));
    // Relies on the ids of a condition's controls running without gaps from first to last; the
    // enable box is held apart.
    for (int x = id.first; x <= id.last; ++x) {
      EXPECT_EQ(control(&dlg, x)->isVisibleTo(&dlg), on) << x;
      EXPECT_EQ(control(&dlg, x)->isEnabled(), on) << x;
    }
  }
  // Condition 3 switched on: its controls and its device list come.
  click(&dlg, 1130);
  for (int x = kJudgeIds[2].first; x <= kJudgeIds[2].last; ++x) EXPECT_TRUE(control(&dlg, x)->isVisibleTo(&dlg)) << x;
  // Device 2 was loaded while the condition was off, and its selection appears once the row is
  // shown.
  EXPECT_EQ(control<QComboBox>(&dlg, 1131)->currentText().toStdString(), "Unit B");
  click(&dlg, 1104);  // condition 1 off
  EXPECT_FALSE(control(&dlg, 1115)->isVisibleTo(&dlg));
  click(&dlg, IDC_OK);
  CSovMesJudgeData out;
  dlg.GetJudgeData(&out);
  EXPECT_EQ(out.conditions[0].nEnabled, 0);
  EXPECT_EQ(out.conditions[2].nEnabled, 1);
}

// Switching a condition on or off moves nothing: every control keeps its place and the
// dialog its size.
TEST(JudgeDialog, SwitchingAConditionMovesNoControl) {
  qtApp();
  Dialog d(sampleSet());
  CSovBaseJudgeDlg& dlg = d.dlg;
  dlg.show();
  // Lets pending layout work finish, so that the places are read from a settled dialog.
  QApplication::processEvents();
  // Collects the rectangles of all condition controls, the save button and the dialog's size in a
  // fixed order, so that two states can be compared as whole vectors.
  auto places = [&] {
    std::vector<QRect> out;
    for (const JudgeConditionIds& id : kJudgeIds) {
      out.push_back(control(&dlg, id.enable)->geometry());
      for (int x = id.first; x <= id.last; ++x) out.push_back(control(&dlg, x)->geometry());
    }
    out.push_back(control(&dlg, IDC_JUDGE_SAVEAS)->geometry());
    // The size is wrapped in a rectangle at the origin, which leaves the dialog's position on the
    // screen out of the comparison.
    out.push_back(QRect(QPoint(), dlg.size()));
    return out;
  };
  const std::vector<QRect> before = places();
  // Each box is clicked twice, interleaved: condition 1 off, 3 on, 1 on again, 3 off again. Both
  // directions are compared with the same first state.
  for (int enable : {1104, 1130, 1104, 1130}) {
    click(&dlg, enable);
    QApplication::processEvents();
    EXPECT_EQ(places(), before) << enable;
  }
}

TEST(JudgeDialog, UnitRuleByConditionAndType) {
  qtApp();
  // Conditions and positions count from 0. The unit depends on both: position 0 gives counts in
  // the first condition but nm in the second. Counts take whole numbers, so 512.7 is cut to 512
  // and not rounded to 513.
  const struct {
    int condition;
    int position;
    const char* unit;
    double value;  // from 512.7
  } cases[] = {
      {0, 3, "nm", 512.7},  {0, 5, "cnt", 512}, {0, 0, "cnt", 512}, {0, 7, "nm", 512.7},
      {1, 0, "nm", 512.7},  {1, 1, "nm", 512.7}, {1, 2, "cnt", 512}, {2, 7, "nm", 512.7},
      {2, 8, "cnt", 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "condition " << c.condition << " position " << c.position);
    CSovMesJudgeData set = sampleSet();
    // All three conditions start enabled on a type with decimals, so each case begins at 512.7 and
    // a later 512 can only come from the chosen type.
    for (auto& cond : set.conditions) {
      cond.nEnabled = 1;
      cond.nType = 4;  // peak wavelength: decimals
      cond.dValue = 512.7;
    }
    Dialog d(set);
    EXPECT_DOUBLE_EQ(d.dlg.ValueEdit(c.condition).GetDouble(), 512.7);
    choose(&d.dlg, kJudgeIds[c.condition].type, c.position);
    EXPECT_EQ(textOf(&d.dlg, kJudgeIds[c.condition].unit), c.unit);
    EXPECT_DOUBLE_EQ(d.dlg.ValueEdit(c.condition).GetDouble(), c.value);
    // Decimals are allowed exactly when the unit is nm.
    EXPECT_EQ(d.dlg.ValueEdit(c.condition).m_bDecimal, std::string(c.unit) == "nm");
    EXPECT_DOUBLE_EQ(d.dlg.ValueEdit(c.condition).minimum(), -65535.0);
    EXPECT_DOUBLE_EQ(d.dlg.ValueEdit(c.condition).maximum(), 65535.0);
  }
  // Without a type: condition 1 keeps its unit, condition 2 shows counts.
  Dialog d(sampleSet());
  EXPECT_EQ(textOf(&d.dlg, kJudgeIds[0].unit), "nm");
  EXPECT_EQ(textOf(&d.dlg, kJudgeIds[1].unit), "cnt");
}

TEST(JudgeDialog, SavesAndLoadsJudgeFiles) {
  qtApp();
  TempFolder dir;
  const std::string path = dir.file("lot.JDG");
  {
    // Kept in a block of its own so its handlers are gone before the second AnsweredDialogs below
    // installs others; its destructor would otherwise clear those too.
    AnsweredDialogs answered;
    answered.answers = {path};
    Dialog d(sampleSet());
    // The name typed here serves twice: it is saved in the set and suggested as the file name.
    typeInto(&d.dlg, 1102, "renamed");
    click(&d.dlg, IDC_JUDGE_SAVEAS);
    ASSERT_EQ(answered.requests.size(), 1u);
    const platform::FileDialogRequest& r = answered.requests[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExtension, "JDG");
    EXPECT_EQ(r.filter, "Find Setup File ( *.JDG )|*.JDG||");
    EXPECT_EQ(r.fileName, "renamed");
    EXPECT_EQ(r.flags, platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(answered.boxes.empty());
  }
  CSovMesJudgeData written;
  // Read with the file function directly, so the saved file is proved right before the Load button
  // is tried on it.
  ASSERT_TRUE(ReadFindSetupFile(path.c_str(), &written));
  CSovMesJudgeData expected = sampleSet();
  expected.strName = "renamed";
  expectSameSet(written, expected);

  // Loaded into a dialog that showed another set: it shows the file's set.
  AnsweredDialogs answered;
  answered.answers = {path};
  // An empty set, so that whatever the dialog shows after loading must come from the file.
  CSovMesJudgeData other;
  Dialog d(other);
  click(&d.dlg, IDC_JUDGE_LOAD);
  ASSERT_EQ(answered.requests.size(), 1u);
  EXPECT_TRUE(answered.requests[0].open);
  EXPECT_EQ(textOf(&d.dlg, 1102), "renamed");
  EXPECT_EQ(control<QComboBox>(&d.dlg, 1118)->currentText().toStdString(), "Unit C");
  EXPECT_EQ(textOf(&d.dlg, kJudgeIds[0].unit), "nm");
  click(&d.dlg, IDC_OK);
  CSovMesJudgeData out;
  d.dlg.GetJudgeData(&out);
  expectSameSet(out, expected);
}

// Runs one failing load or save for each case, then checks the messages and that OK still gives
// back the set the dialog was opened with.
TEST(JudgeDialog, FailedFilesKeepTheDialogsConditions) {
  qtApp();
  TempFolder dir;
  const std::string notAJudgeFile = dir.write("bad.JDG", "no judge file\r\n");
  // Begins with the right mark but ends after the first line, so it gets past the check of the
  // file's kind and fails on its length.
  const std::string cut = dir.write("cut.JDG", "#\r");
  // A refused read names the file and why; the system's text follows when there is one.
  const struct {
    const char* what;
    int button;
    std::string path;
    std::string first;
    bool lastError;
  } cases[] = {
      {"load of a missing file", IDC_JUDGE_LOAD, dir.file("missing.JDG"),
       ": Error! " + dir.file("missing.JDG") + ": No such file or directory", true},
      {"load of another file", IDC_JUDGE_LOAD, notAJudgeFile,
       ": Error! " + notAJudgeFile + ": not a judge file (it does not begin with \"#\")", false},
      {"load of a file cut to two bytes", IDC_JUDGE_LOAD, cut,
       ": Error! " + cut + ": the file is cut short (it ends after line 1 of 4)", false},
      {"save into a missing folder", IDC_JUDGE_SAVEAS, dir.file("none/a.JDG"), ": Error!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnsweredDialogs answered;
    answered.answers = {c.path};
    Dialog d(sampleSet());
    click(&d.dlg, c.button);
    // Failures that come with a system error show a second box; a file refused for its contents
    // shows only the first.
    ASSERT_EQ(answered.boxes.size(), c.lastError ? 2u : 1u);
    // The record is "caption: text", so the leading colon means that the box has an empty caption.
    EXPECT_EQ(answered.boxes[0], c.first);
    if (c.lastError) {
      // Eleven characters are "LastError: "; the system's own text after it is not compared.
      EXPECT_EQ(answered.boxes[1].substr(0, 11), "LastError: ");
    }
    EXPECT_EQ(textOf(&d.dlg, 1102), "lot check");
    click(&d.dlg, IDC_OK);
    CSovMesJudgeData out;
    d.dlg.GetJudgeData(&out);
    expectSameSet(out, sampleSet());
  }
  // Cancel in the file dialog: nothing happens.
  AnsweredDialogs answered;
  Dialog d(sampleSet());
  click(&d.dlg, IDC_JUDGE_LOAD);
  click(&d.dlg, IDC_JUDGE_SAVEAS);
  // No answers were given, so both dialogs count as cancelled. Two requests prove that they were
  // really asked for.
  EXPECT_EQ(answered.requests.size(), 2u);
  EXPECT_TRUE(answered.boxes.empty());
}

// The four-cursor build: the same nine entries stand for the two-range codes 0, 1, 5 to 11;
// the other codes (cursors 3 and 4, their pair, the level wavelengths) select nothing and
// are kept. A chosen entry stores its two-range code, and the unit rule follows the entry.
// Pictures: judge_four_cursors_en.png, judge_four_cursors_ja.png.
TEST(JudgeDialog, FourCursorTypesMapToTheTwoRangeCodes) {
  qtApp();
  // The pictures are saved at the end of this test, and saving does not create a missing folder.
  QDir().mkpath(PICTURE_DIR);
  // Indexed by code. Codes 5 to 11 stand three above their position, as code 6 at position 3;
  // codes 0 and 1 are equal to theirs.
  const int positions[14] = {0, 1, -1, -1, -1, 2, 3, 4, 5, 6, 7, 8, -1, -1};
  for (int code = 0; code < 14; ++code) {
    SCOPED_TRACE(code);
    CSovMesJudgeData set = sampleSet();
    set.conditions[0].nType = code;
    Dialog d(set, true);
    CSovBaseJudgeDlg& dlg = d.dlg;
    EXPECT_TRUE(dlg.FourCursors());
    // Code 5 must select position 2 here, the peak counts, although the same number means another
    // type in the two-cursor dialog.
    EXPECT_EQ(control<QComboBox>(&dlg, kJudgeIds[0].type)->currentIndex(), positions[code]);
    click(&dlg, IDC_OK);
    CSovMesJudgeData out;
    dlg.GetJudgeData(&out);
    // OK without a new choice returns the code as it was, including the codes that select nothing.
    EXPECT_EQ(out.conditions[0].nType, code);
    EXPECT_EQ(out.conditions[1].nType, 2);  // cursor 3: not listed, kept
    EXPECT_EQ(out.conditions[2].nType, 9);  // trough counts of range 1
  }
  for (int position = 0; position < 9; ++position) {
    SCOPED_TRACE(position);
    Dialog d(sampleSet(), true);
    CSovBaseJudgeDlg& dlg = d.dlg;
    choose(&dlg, kJudgeIds[0].type, position);
    // For the first condition only positions 3 and 7 are in nm; the two width entries show counts.
    const bool wavelength = position == 3 || position == 7;
    EXPECT_EQ(textOf(&dlg, kJudgeIds[0].unit), wavelength ? "nm" : "cnt");
    click(&dlg, IDC_OK);
    CSovMesJudgeData out;
    dlg.GetJudgeData(&out);
    // The way back of the table above: position 1 stays 1, position 2 becomes 5 and position 8
    // becomes 11.
    EXPECT_EQ(out.conditions[0].nType, position < 2 ? position : position + 3);
  }
  // The two-cursor build reads code 5 as its own fifth entry.
  {
    CSovMesJudgeData set = sampleSet();
    set.conditions[0].nType = 5;
    Dialog d(set);
    EXPECT_EQ(control<QComboBox>(&d.dlg, kJudgeIds[0].type)->currentText().toStdString(), "FWHM(Peak)");
  }
  for (const bool japanese : {false, true}) {
    LanguageScope language(japanese);
    CSovMesJudgeData set = sampleSet();
    // The three codes map to positions 3, 5 and 8 by taking off 3.
    set.conditions[0].nType = 6;  // peak wavelength of range 1
    set.conditions[1].nType = 8;  // area of range 1
    // The third condition is off in the sample set; it is enabled so that its row appears in the
    // picture.
    set.conditions[2].nEnabled = 1;
    set.conditions[2].nType = 11;  // trough width of range 1
    Dialog d(set, true);
    CSovBaseJudgeDlg& dlg = d.dlg;
    // The type names are English in both languages, so one expected text serves both passes.
    EXPECT_EQ(control<QComboBox>(&dlg, kJudgeIds[0].type)->currentText().toStdString(), "Peak Wavelength");
    EXPECT_EQ(control<QComboBox>(&dlg, kJudgeIds[1].type)->currentText().toStdString(), "Area");
    EXPECT_EQ(control<QComboBox>(&dlg, kJudgeIds[2].type)->currentText().toStdString(), "FWHM(Trough)");
    EXPECT_EQ(textOf(&dlg, kJudgeIds[0].unit), "nm");
    // grab renders the widget itself and needs no picture of the screen. The file name carries the
    // language, so the second pass does not overwrite the first.
    EXPECT_TRUE(dlg.grab().save(QString("%1/judge_four_cursors_%2.png").arg(PICTURE_DIR, japanese ? "ja" : "en")));
    dlg.close();
  }
}

TEST(JudgeDialog, TextsInBothLanguages) {
  qtApp();
  for (const bool japanese : {false, true}) {
    // Must come before the dialog, whose template, title and lists are checked for this language
    // as soon as it is built.
    LanguageScope language(japanese);
    CSovBaseJudgeDlg dlg;
    EXPECT_EQ(dlg.templateId(), japanese ? 103 : 104);
    EXPECT_EQ(dlg.windowTitle().toStdString(), japanese ? "判定" : "Find");
    EXPECT_EQ(entries(&dlg, 1112).size(), 9);
    // The space at the end belongs to the entry's text, so a comparison without it would fail.
    EXPECT_EQ(entries(&dlg, 1112)[2].toStdString(), "Peak Counts ");
    EXPECT_EQ(entries(&dlg, 1116)[0].toStdString(), japanese ? "(なし)" : "(none)");
    EXPECT_EQ(entries(&dlg, 1113), (QStringList{"=", "<", ">"}));
    EXPECT_EQ(textOf(&dlg, IDC_JUDGE_SAVEAS), japanese ? "名前を付けて保存..." : "Save As ...");
  }
}

}  // namespace
}  // namespace orvex::test
