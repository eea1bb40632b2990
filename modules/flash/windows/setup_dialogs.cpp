/*
 * Runs the two dialogs that edit flash procedures: a small one that makes a new procedure, and the
 * setup dialog that edits the whole list together with judging and calibration. Both lay out the
 * step rows and the formula through CProcedureRows, which finds its controls again by numeric id,
 * so Build has to run before its fill, show and store methods. The controls hold one procedure at
 * a time, so OnSelectProcedure stores the shown one before it loads another. The setup dialog
 * edits copies of the settings and measurement units, and RunFlashSetupDialog writes these back to
 * the module only after OK, then refreshes what depends on them.
 */
#include "modules/flash/windows/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "framework/kit/number_edit.h"
#include "modules/flash/core/app.h"
#include "modules/flash/core/flash_strings.h"
#include "modules/flash/core/frame.h"
#include "modules/flash/windows/delay_shutter_dlg.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {
using framework::dialogText;
using framework::findControl;
using platform::BilingualText;

constexpr BilingualText kMeasProcedure{"測定手順", "Measurement procedure"}, kFormula{"演算式", "Operation formula"},
    kJudgement{"判定", "Judgement"}, kPause{"一時停止", "Pause"}, kOpen{"開", "Open"},
    kUseShutter{"シャッターを使う", "Use Shutter"}, kEditProcedure{"手順を編集", "Edit procedure"},
    kAdd{"追加...", "Add..."}, kDelete{"削除...", "Delete..."}, kResult{"結果", "Result"},
    kCalibration{"校正データ", "Calibration data"}, kUseCalibration{"校正データを使う", "Use calibration data"},
    kStartCalibration{"校正開始...", "Start Calibration..."}, kJudgeSetup{"判定設定", "Judgement setup"},
    kCursor1{"カーソル1", "Cursor1"}, kCursor2{"カーソル2", "Cursor2"}, kNotUsed{"未使用", "NOT USED"},
    kName{"手順名 :", "Procedure Name:"}, kAuto{"自動", "Auto"}, kInput{"入力", "Input"};

// Stored judge operator for each position of combo 3525. Here position and value are equal, which
// UpdateEnabling relies on when it tests the position directly.
constexpr int kOperator1Values[5] = {0, 1, 2, 3, 4};
// Stored judge operator for each position of combo 3526. Position and value differ: position 1
// stores 3, and a stored 3 is shown at position 1. Both showJudge and storeJudge must go through
// this table.
constexpr int kOperator2Values[2] = {1, 3};

// Each row takes five consecutive ids, so base must lie in 3532-3536. Row 3 of base 3536 gives
// 3536 + 15 = 3551, just below the first shutter id 3552.
int rowId(int base, int row) { return base + 5 * row; }
// Each row takes four ids: the two shutters for the pause, then the two for the measurement.
// Shutter 1, measuring, row 2 gives 3552 + 8 + 2 + 1 = 3563; the last id in use is 3567.
int shutterId(int shutter, bool measuring, int row) { return 3552 + 4 * row + (measuring ? 2 : 0) + shutter; }
std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void setCheck(QWidget* root, int id, int v) {
  if (auto* c = findControl<QCheckBox>(root, id)) c->setChecked(v != 0);
}
// A control that is not found reads as unchecked, so the result is 0 or 1 in every case.
int getCheck(QWidget* root, int id) {
  auto* c = findControl<QCheckBox>(root, id);
  return c && c->isChecked() ? 1 : 0;
}
QComboBox* comboOf(QWidget* root, int id) { return findControl<QComboBox>(root, id); }
}  // namespace

// Turns a unit id into its place in the list, which is also its place in the unit combos. The
// first match wins; -1 means the id is not in the list and is shown as no selection.
int UnitPosition(const std::vector<framework::CDevUnit>& units, int unitId) {
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i].nIndex == unitId) return static_cast<int>(i);
  return -1;
}

// The reverse of UnitPosition, used when a combo is stored. An empty selection (-1) or a position
// past the list gives the id -1.
int UnitIdAt(const std::vector<framework::CDevUnit>& units, int position) {
  if (position < 0 || static_cast<size_t>(position) >= units.size()) return -1;
  return units[static_cast<size_t>(position)].nIndex;
}

// The returned pointer refers to the string inside the list, so it holds only as long as the list
// is neither changed nor destroyed. Null means that no entry has this id.
const std::string* UnitName(const std::vector<framework::CDevUnit>& units, int unitId) {
  for (const auto& u : units)
    if (u.nIndex == unitId) return &u.strName;
  return nullptr;
}

// Creates the controls once and remembers the dialog for the later lookups. The step grid g is
// filled in rows 0-8, with columns 2-3 of row 0 left empty, and the formula grid f in rows 0-3;
// the setup dialog places its own controls in the cells left over, so a change of this layout must
// be matched there.
void CProcedureRows::Build(framework::CSovDialog* d, QGridLayout* g, QGridLayout* f) {
  d_ = d;
  // Gives the widget its control id and hands it back with its own type, so that creation, id and
  // placement fit in one expression. Without the id the other methods could not find the control.
  auto make = [d](auto* w, int id) {
    framework::setControlId(w, id);
    return w;
  };
  g->addWidget(make(new QCheckBox(dialogText(kUseShutter), d), 3574), 0, 0, 1, 2);
  g->addWidget(make(new QLabel(d), 3575), 0, 4);
  g->addWidget(make(new QLabel(d), 3576), 0, 5);
  for (int r = 0; r < 4; ++r) {
    // Each step takes two grid rows below the heading row: r = 0 uses rows 1 and 2, r = 3 uses
    // rows 7 and 8.
    const int top = 1 + 2 * r;
    g->addWidget(make(new QCheckBox(dialogText(kPause), d), rowId(3533, r)), top, 0);
    g->addWidget(make(new QCheckBox(dialogText(kJudgement), d), rowId(3534, r)), top, 1);
    g->addWidget(make(new QCheckBox(dialogText(kOpen), d), shutterId(0, false, r)), top, 4);
    g->addWidget(make(new QCheckBox(dialogText(kOpen), d), shutterId(1, false, r)), top, 5);
    g->addWidget(make(new QCheckBox(d), rowId(3532, r)), top + 1, 0);
    g->addWidget(make(new QLineEdit(d), rowId(3535, r)), top + 1, 1, 1, 2);
    g->addWidget(make(new QComboBox(d), rowId(3536, r)), top + 1, 3);
    g->addWidget(make(new QCheckBox(dialogText(kOpen), d), shutterId(0, true, r)), top + 1, 4);
    g->addWidget(make(new QCheckBox(dialogText(kOpen), d), shutterId(1, true, r)), top + 1, 5);
  }
  f->addWidget(new QLabel(dialogText(kResult), d), 0, 0);
  f->addWidget(new QLabel("=", d), 0, 1);
  auto* fn = make(new QComboBox(d), 3520);
  fn->addItems({"linear", "log", "-log"});
  f->addWidget(fn, 0, 2);
  // The six operands are laid out three to a line, each with its browse button at its right. For k
  // = 4 the combo goes to row 2, column 2 and the button to row 2, column 3.
  for (int k = 0; k < 6; ++k) {
    f->addWidget(make(new QComboBox(d), kOperandCombos[k]), 1 + k / 3, 2 * (k % 3));
    auto* b = make(new QPushButton("...", d), kOperandBrowse[k]);
    // Qt makes push buttons in a dialog auto-default, so without this the Enter key could open a
    // file dialog.
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    f->addWidget(b, 1 + k / 3, 2 * (k % 3) + 1);
  }
  for (int id : {3516, 3517, 3518, 3519}) {
    auto* c = make(new QComboBox(d), id);
    c->addItems({"+", "-"});
    f->addWidget(c, 3, id - 3516);
  }
  auto* o5 = make(new QComboBox(d), 3521);
  o5->addItems({"+", "-", "*", "/"});
  f->addWidget(o5, 3, 4);
}

// Position 0 reads as not used and stands in for units[0], whose own name is not shown. The loop
// starts at 1 so that combo positions stay equal to list positions, as UnitPosition and UnitIdAt
// require.
void CProcedureRows::FillUnits(const std::vector<framework::CDevUnit>& units) {
  for (int r = 0; r < 4; ++r) {
    QComboBox* c = comboOf(d_, rowId(3536, r));
    c->clear();
    c->addItem(dialogText(kNotUsed));
    for (size_t i = 1; i < units.size(); ++i) c->addItem(QString::fromStdString(units[i].strName));
  }
}

// Loads the step rows from p. FillUnits must have run before, since the unit is chosen by position
// in its list. With firstUnit set, every row gets position 1, the first real unit, whatever the
// step holds; otherwise the step's own unit is looked up. A position the combo does not have
// clears the selection, and a step that p lacks leaves its row as it was.
void CProcedureRows::ShowSteps(const CFlashProcedure& p, const std::vector<framework::CDevUnit>& units, bool firstUnit) {
  setCheck(d_, 3574, p.bUseShutter);
  findControl<QLabel>(d_, 3575)->setText(QString::fromStdString(p.strShutterName1));
  findControl<QLabel>(d_, 3576)->setText(QString::fromStdString(p.strShutterName2));
  for (int r = 0; r < 4; ++r) {
    const CFlashStep* s = p.Step(kRowSteps[r]);
    if (!s) continue;
    findControl<QLineEdit>(d_, rowId(3535, r))->setText(QString::fromStdString(s->strDataName));
    QComboBox* c = comboOf(d_, rowId(3536, r));
    const int pos = firstUnit ? 1 : UnitPosition(units, s->nUnit);
    c->setCurrentIndex(pos >= 0 && pos < c->count() ? pos : -1);
    setCheck(d_, shutterId(0, false, r), s->bPauseShutter1);
    setCheck(d_, shutterId(0, true, r), s->bMeasShutter1);
    setCheck(d_, shutterId(1, false, r), s->bPauseShutter2);
    setCheck(d_, shutterId(1, true, r), s->bMeasShutter2);
    setCheck(d_, rowId(3532, r), s->bMeasFlag);
    setCheck(d_, rowId(3533, r), s->bPauseFlag);
    setCheck(d_, rowId(3534, r), s->bJudgeFlag);
  }
}

// Mirror of ShowSteps: a field added to one has to be added to the other. The units must be the
// list that filled the combos, because the position is turned back into an id through it; a row
// with no unit selected stores -1.
void CProcedureRows::StoreSteps(CFlashProcedure& p, const std::vector<framework::CDevUnit>& units) {
  p.bUseShutter = getCheck(d_, 3574);
  p.strShutterName1 = findControl<QLabel>(d_, 3575)->text().toStdString();
  p.strShutterName2 = findControl<QLabel>(d_, 3576)->text().toStdString();
  for (int r = 0; r < 4; ++r) {
    CFlashStep* s = p.Step(kRowSteps[r]);
    if (!s) continue;
    s->strDataName = findControl<QLineEdit>(d_, rowId(3535, r))->text().toStdString();
    s->nUnit = UnitIdAt(units, comboOf(d_, rowId(3536, r))->currentIndex());
    s->bPauseShutter1 = getCheck(d_, shutterId(0, false, r));
    s->bMeasShutter1 = getCheck(d_, shutterId(0, true, r));
    s->bPauseShutter2 = getCheck(d_, shutterId(1, false, r));
    s->bMeasShutter2 = getCheck(d_, shutterId(1, true, r));
    s->bMeasFlag = getCheck(d_, rowId(3532, r));
    s->bPauseFlag = getCheck(d_, rowId(3533, r));
    s->bJudgeFlag = getCheck(d_, rowId(3534, r));
  }
}

// Rebuilds the operand lists from the step names held in p, not from the name fields on screen. An
// operand with index -1 comes from a file: its file name is appended after the step names and
// selected, while the full path is kept in paths, as the combo shows only the name. An operand
// that is absent or out of range shows no selection.
void CProcedureRows::FillOperands(const CFlashProcedure& p) {
  comboOf(d_, 3520)->setCurrentIndex(p.nFunctionType >= 0 && p.nFunctionType < 3 ? p.nFunctionType : -1);
  for (int k = 0; k < 6; ++k) {
    QComboBox* c = comboOf(d_, kOperandCombos[k]);
    c->clear();
    for (const CFlashStep& s : p.steps) c->addItem(QString::fromStdString(s.strDataName));
    const CFlashOperand* o = static_cast<size_t>(k) < p.operands.size() ? &p.operands[static_cast<size_t>(k)] : nullptr;
    if (o && o->nIndex == -1) {
      c->addItem(QString::fromStdString(fileNameOf(o->strFilePath)));
      c->setCurrentIndex(c->count() - 1);
      paths[static_cast<size_t>(k)] = o->strFilePath;
    } else {
      c->setCurrentIndex(o && o->nIndex >= 0 && o->nIndex < c->count() ? o->nIndex : -1);
    }
  }
}

// Operator values are stored as combo positions. The first four combos have two entries and the
// last has four, so a stored 3 is shown as / in the last one but as no selection in the others.
void CProcedureRows::ShowOperators(const CFlashProcedure& p) {
  const int ids[5] = {3516, 3517, 3518, 3519, 3521};
  for (int k = 0; k < 5; ++k) {
    QComboBox* c = comboOf(d_, ids[k]);
    const int v = static_cast<size_t>(k) < p.operators.size() ? p.operators[static_cast<size_t>(k)] : -1;
    c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1);
  }
}

void CProcedureRows::StoreFormula(CFlashProcedure& p) {
  p.nFunctionType = comboOf(d_, 3520)->currentIndex();
  p.operands.resize(6);
  for (int k = 0; k < 6; ++k) {
    const int pos = comboOf(d_, kOperandCombos[k])->currentIndex();
    CFlashOperand& o = p.operands[static_cast<size_t>(k)];
    // Position 5 is the entry that follows five step names, which is where FillOperands and
    // BrowseOperand put the file. This fixed number fits a procedure of five steps, so it has to
    // change together with the number of steps.
    if (pos == 5) {
      o.nIndex = -1;
      o.strFilePath = paths[static_cast<size_t>(k)];
    } else {
      o.nIndex = pos;
      // Drops the path of an earlier file, so that an operand now taken from a step keeps no trace
      // of it.
      o.strFilePath.clear();
    }
  }
  const int ids[5] = {3516, 3517, 3518, 3519, 3521};
  p.operators.resize(5);
  for (int k = 0; k < 5; ++k) p.operators[static_cast<size_t>(k)] = comboOf(d_, ids[k])->currentIndex();
}

// Lets the user choose a file for operand k and puts it in the combo. It changes the control and
// paths but not p, so the callers store the procedure when this returns true. A k outside 0-5 or a
// cancelled file dialog returns false and changes nothing.
bool CProcedureRows::BrowseOperand(int k, const CFlashProcedure& p) {
  if (k < 0 || k > 5) return false;
  platform::FileDialogRequest request;
  request.open = true;
  request.parent = platform::windowHandleOf(d_);
  request.filter = kOperandFilter;
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> chosen = platform::fileDialog(request);
  if (!chosen) return false;
  QComboBox* c = comboOf(d_, kOperandCombos[k]);
  // Removes the file entry of an earlier choice, so that the list holds at most one. With five
  // steps and six entries, entry 5 is removed and the new name takes its place.
  if (c->count() > static_cast<int>(p.steps.size())) c->removeItem(c->count() - 1);
  c->addItem(QString::fromStdString(fileNameOf(*chosen)));
  c->setCurrentIndex(c->count() - 1);
  paths[static_cast<size_t>(k)] = *chosen;
  return true;
}

// ---- Measurement Procedure

CProcedureDlg::CProcedureDlg(QWidget* parent) : CSovDialog(SelectFlashResourceID(IDD_PROCEDURE), parent) {
  setObjectName(QString::number(templateId()));
  setWindowTitle(QString::fromStdString(LoadFlashString(IDD_PROCEDURE)));
  // Starts from the default procedure and overrides the fields in which a new one differs. The
  // empty name matters: OnOK refuses to close until the user has typed one.
  procedure_.SetDefaults();
  procedure_.strName.clear();
  procedure_.bUserSetting = 1;
  procedure_.bUseShutter = 1;
  procedure_.strShutterName1 = "Laser";
  procedure_.strShutterName2 = "Xe";
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kName)), 0, 0);
  grid->addWidget(edit(3623), 0, 1, 1, 3);
  auto* steps = new QGroupBox(dialogText(kMeasProcedure), this);
  auto* formula = new QGroupBox(dialogText(kFormula), this);
  auto* sg = new QGridLayout(steps);
  auto* fg = new QGridLayout(formula);
  rows_.Build(this, sg, fg);
  grid->addWidget(steps, 1, 0, 1, 4);
  grid->addWidget(formula, 2, 0, 1, 4);
  addButtons(grid, 3, 4);
  if (QWidget* cancel = GetDlgItem(framework::IDC_CANCEL)) cancel->hide();
  for (int k = 0; k < 6; ++k)
    connect(findControl<QPushButton>(this, kOperandBrowse[k]), &QPushButton::clicked, this, [this, k] { OnOperandFile(k); });
  // The function, operand and operator fields show no selection until the procedure is shown.
  for (int id : {3520, 3402, 3403, 3408, 3578, 3410, 3412, 3516, 3517, 3518, 3519, 3521}) comboOf(this, id)->setCurrentIndex(-1);
}

// Units are filled before ShowSteps, which selects position 1 in each row. The units must
// therefore have been handed over before the dialog is opened; with fewer than two in the list no
// unit gets selected.
BOOL CProcedureDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  rows_.FillUnits(units_);
  rows_.ShowOperators(procedure_);
  findControl<QLineEdit>(this, 3623)->setText(QString::fromStdString(procedure_.strName));
  rows_.ShowSteps(procedure_, units_, true);
  rows_.FillOperands(procedure_);
  return TRUE;
}

void CProcedureDlg::StoreProcedure() {
  procedure_.strName = findControl<QLineEdit>(this, 3623)->text().toStdString();
  rows_.StoreSteps(procedure_, units_);
  rows_.StoreFormula(procedure_);
}

void CProcedureDlg::OnOperandFile(int k) {
  // Stores at once, so that procedure_ holds the new file together with the edits made so far.
  if (rows_.BrowseOperand(k, procedure_)) StoreProcedure();
}

void CProcedureDlg::OnOK() {
  // An empty name leaves the dialog open, with nothing stored and no message.
  if (findControl<QLineEdit>(this, 3623)->text().isEmpty()) return;
  StoreProcedure();
  accept();
}

// Gives the procedure as last stored, not the present state of the controls; OnOK has stored it by
// the time a modal run returns IDC_OK.
BOOL CProcedureDlg::GetProcedure(CFlashProcedure* out) const {
  if (!out) return 0;
  out->CopyFrom(procedure_);
  return 1;
}

// ---- Flash Setup

CFlashSetupDlg::CFlashSetupDlg(QWidget* parent) : CSovBaseSetupDlg(SelectFlashResourceID(101), parent) {
  setObjectName(QString::number(templateId()));
  setWindowTitle(framework::DialogsJapanese() ? QString::fromUtf8("フラッシュ設定") : QStringLiteral("Flash Setup"));
  // These base-class controls are not used here. A control that sits in a container of its own
  // takes the container with it, so that no empty frame remains; the dialog itself is excluded
  // from this.
  for (int id : {framework::IDC_SETUP_PHOTON, framework::IDC_SETUP_THRESHOLD, framework::IDC_SETUP_THRESHOLD_LABEL})
    if (QWidget* w = GetDlgItem(id)) {
      w->setEnabled(false);
      w->hide();
      if (w->parentWidget() && w->parentWidget() != this) w->parentWidget()->hide();
    }
  if (QWidget* cancel = GetDlgItem(framework::IDC_CANCEL)) cancel->hide();
  QGridLayout* area = ModuleArea();
  QComboBox* proc = combo(3400);
  area->addWidget(proc, 0, 0, 1, 3);
  auto* steps = new QGroupBox(dialogText(kMeasProcedure), this);
  auto* sg = new QGridLayout(steps);
  auto* formula = new QGroupBox(dialogText(kFormula), this);
  auto* fg = new QGridLayout(formula);
  rows_.Build(this, sg, fg);
  QCheckBox* editBox = check(3531, dialogText(kEditProcedure));
  // Uses the cells that Build leaves empty in the heading row; the Add and Delete buttons go to
  // row 9, the first below the step rows.
  sg->addWidget(editBox, 0, 2, 1, 2);
  QPushButton* add = button(3624, dialogText(kAdd));
  QPushButton* del = button(3592, dialogText(kDelete));
  sg->addWidget(add, 9, 4);
  sg->addWidget(del, 9, 5);
  fg->addWidget(label(3577, ""), 4, 0, 1, 6);
  area->addWidget(steps, 1, 0, 1, 3);
  area->addWidget(formula, 2, 0, 1, 3);

  auto* cal = new QGroupBox(dialogText(kCalibration), this);
  framework::setControlId(cal, 3514);
  auto* cg = new QGridLayout(cal);
  QCheckBox* use = check(3501, dialogText(kUseCalibration));
  cg->addWidget(use, 0, 0, 1, 2);
  QLineEdit* path = edit(3512);
  path->setReadOnly(true);
  cg->addWidget(path, 1, 0);
  QPushButton* browse = button(3513, "...");
  cg->addWidget(browse, 1, 1);
  QPushButton* start = button(3515, dialogText(kStartCalibration));
  cg->addWidget(start, 2, 0, 1, 2);
  area->addWidget(cal, 3, 0);

  auto* judge = new QGroupBox(dialogText(kJudgeSetup), this);
  auto* jg = new QGridLayout(judge);
  jg->addWidget(combo(3522, {dialogText(kAuto), dialogText(kInput)}), 0, 0);
  QComboBox* jstep = combo(3523);
  jg->addWidget(jstep, 0, 1);
  jg->addWidget(combo(3524, {"PeakCountBetweenCursor1and2", "AverageCountBetweenCursor1and2", "Cursor1", "Cursor2"}), 1, 0, 1, 3);
  QComboBox* op1 = combo(3525);
  auto numberEdit = [this](int id) {
    auto* e = new framework::CNumberEdit(this, id);
    framework::setControlId(e, id);
    e->SetRange(-65535, 65535, 0.0001);
    return e;
  };
  jg->addWidget(numberEdit(3529), 2, 0);
  jg->addWidget(op1, 2, 1);
  jg->addWidget(combo(3526), 3, 0);
  jg->addWidget(numberEdit(3530), 3, 1);
  jg->addWidget(label(0, dialogText(kCursor1)), 4, 0);
  jg->addWidget(numberEdit(3527), 4, 1);
  jg->addWidget(label(3580, "nm"), 4, 2);
  jg->addWidget(label(0, dialogText(kCursor2)), 5, 0);
  jg->addWidget(numberEdit(3528), 5, 1);
  jg->addWidget(label(3581, "nm"), 5, 2);
  area->addWidget(judge, 3, 1, 1, 2);

  // Qt sends activated and clicked only for actions of the user. Refilling the lists or setting
  // the checks from code therefore does not run these handlers, which would otherwise store a
  // half-loaded procedure.
  connect(proc, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelectProcedure(); });
  for (int k = 0; k < 6; ++k)
    connect(findControl<QPushButton>(this, kOperandBrowse[k]), &QPushButton::clicked, this, [this, k] { OnOperandFile(k); });
  connect(use, &QCheckBox::clicked, this, [this] { OnUseCalibration(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnCalibrationFile(); });
  connect(start, &QPushButton::clicked, this, [this] { OnStartCalibration(); });
  connect(jstep, qOverload<int>(&QComboBox::activated), this, [this](int) { OnJudgeStep(); });
  connect(op1, qOverload<int>(&QComboBox::activated), this, [this](int) { UpdateEnabling(); });
  connect(editBox, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  connect(findControl<QCheckBox>(this, 3574), &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
}

// Takes copies, so edits reach the real units only through GetUnits. An empty list is refused,
// since the calibration fields are read from the first measurement unit.
BOOL CFlashSetupDlg::SetUnits(const std::vector<CFlashMeasUnit>& measUnits, const std::vector<framework::CDevUnit>& units) {
  if (measUnits.empty() || units.empty()) return 0;
  measUnits_ = measUnits;
  units_ = units;
  useCalibration_ = measUnits_[0].nCalibration;
  calibrationPath_ = measUnits_[0].strCalibrationFile;
  return 1;
}

// Copies back by position: out must list its targets in the order in which the units were given to
// SetUnits. Null targets are skipped, and the shorter of the two lists sets the end.
BOOL CFlashSetupDlg::GetUnits(std::vector<CFlashMeasUnit*>& out) const {
  if (out.empty()) return 0;
  for (size_t k = 0; k < out.size() && k < measUnits_.size(); ++k)
    if (out[k]) *out[k] = measUnits_[k];
  return 1;
}

BOOL CFlashSetupDlg::SetSettings(const CFlashSettingParam& s) {
  SetSettingParam(&s);
  settings_.CopyFrom(s);
  current_ = settings_.nSelect;
  return 1;
}

// The shown procedure is stored first, since its latest edits may be in the controls alone. The
// base class writes its part last, on top of the copied settings.
BOOL CFlashSetupDlg::GetSettings(CFlashSettingParam& s) {
  StoreProcedure();
  s.CopyFrom(settings_);
  GetSettingParam(&s);
  return 1;
}

BOOL CFlashSetupDlg::OnInitDialog() {
  CSovBaseSetupDlg::OnInitDialog();
  QComboBox* op1 = comboOf(this, 3525);
  op1->clear();
  for (int v : kOperator1Values) op1->addItem(QString::fromLatin1(JudgeOperatorText(v)));
  QComboBox* op2 = comboOf(this, 3526);
  op2->clear();
  for (int v : kOperator2Values) op2->addItem(QString::fromLatin1(JudgeOperatorText(v)));
  // The lists are filled before ShowProcedure, which selects entries in them by position;
  // selecting in an empty list would leave nothing chosen.
  FillOperands(current_);
  FillProcedures(current_);
  rows_.FillUnits(units_);
  setCheck(this, 3501, useCalibration_);
  findControl<QLineEdit>(this, 3512)->setText(QString::fromStdString(calibrationPath_));
  ShowProcedure(current_);
  return TRUE;
}

void CFlashSetupDlg::DoDataExchange(bool save) {
  CSovBaseSetupDlg::DoDataExchange(save);
  ddxCheck(save, 3501, useCalibration_);
  ddxText(save, 3512, calibrationPath_);
}

// Refills the procedure list and the judge step list and makes select the current procedure. An
// index outside the list shows no selection, although current_ still takes it; the other methods
// look the procedure up and stop when there is none.
void CFlashSetupDlg::FillProcedures(int select) {
  QComboBox* p = comboOf(this, 3400);
  p->clear();
  for (const auto& proc : settings_.procedures) p->addItem(QString::fromStdString(proc->strName));
  current_ = select;
  p->setCurrentIndex(select >= 0 && select < p->count() ? select : -1);
  QComboBox* j = comboOf(this, 3523);
  j->clear();
  if (const CFlashProcedure* first = settings_.GetProcedureAt(0))
    for (int s = 1; s <= 4; ++s)
      if (const CFlashStep* st = first->Step(s)) j->addItem(QString::fromStdString(st->strDataName));
  j->setCurrentIndex(j->count() ? 0 : -1);
}

void CFlashSetupDlg::FillOperands(int index) {
  if (const CFlashProcedure* p = settings_.GetProcedureAt(index)) rows_.FillOperands(*p);
}

// Loads the procedure into the controls but does not refill the operand lists, so RefreshAll and
// OnInitDialog call FillOperands first. UpdateEnabling comes last because it reads the checks and
// the operator set just before it. An unknown index changes nothing.
void CFlashSetupDlg::ShowProcedure(int index) {
  CFlashProcedure* p = settings_.GetProcedureAt(index);
  if (!p) return;
  current_ = index;
  setCheck(this, 3531, p->bUserSetting);
  findControl<QLabel>(this, 3577)->setText(QString::fromStdString(p->strName));
  comboOf(this, 3520)->setCurrentIndex(p->nFunctionType >= 0 && p->nFunctionType < 3 ? p->nFunctionType : -1);
  rows_.ShowSteps(*p, units_, false);
  rows_.ShowOperators(*p);
  showJudge(*p);
  UpdateEnabling();
}

// Writes the controls into the procedure at current_. It must therefore run before current_ moves
// to another procedure, or the edits would land in the wrong one.
void CFlashSetupDlg::StoreProcedure() {
  CFlashProcedure* p = settings_.GetProcedureAt(current_);
  if (!p) return;
  p->bUserSetting = getCheck(this, 3531);
  rows_.StoreSteps(*p, units_);
  storeJudge(*p);
  rows_.StoreFormula(*p);
  settings_.nSelect = current_;
}

void CFlashSetupDlg::RefreshAll() {
  FillOperands(current_);
  FillProcedures(current_);
  ShowProcedure(current_);
}

void CFlashSetupDlg::showJudge(const CFlashProcedure& p) {
  // A stored judge step outside 0-3 is read as 0 (step 1).
  judgeStep_ = p.bSpectrumJudge >= 0 && p.bSpectrumJudge <= 3 ? p.bSpectrumJudge : 0;
  // The judge step counts from 0 and the steps from 1, so a judge step of 2 reads the condition of
  // step 3.
  const CFlashStep* s = p.Step(judgeStep_ + 1);
  if (!s) return;
  const CSpectrumJudgeCond& j = s->judge;
  comboOf(this, 3522)->setCurrentIndex(j.nAutoJudge == 0 || j.nAutoJudge == 1 ? j.nAutoJudge : -1);
  findControl<framework::CNumberEdit>(this, 3527)->SetDouble(j.dCursor1);
  findControl<framework::CNumberEdit>(this, 3528)->SetDouble(j.dCursor2);
  findControl<framework::CNumberEdit>(this, 3529)->SetDouble(j.dValue1);
  findControl<framework::CNumberEdit>(this, 3530)->SetDouble(j.dValue2);
  // Looks up the combo position of each stored operator; a value that is not in the table stays at
  // -1 and shows no selection.
  int pos1 = -1, pos2 = -1;
  for (int i = 0; i < 5; ++i)
    if (kOperator1Values[i] == j.nOperator1) pos1 = i;
  for (int i = 0; i < 2; ++i)
    if (kOperator2Values[i] == j.nOperator2) pos2 = i;
  comboOf(this, 3525)->setCurrentIndex(pos1);
  comboOf(this, 3526)->setCurrentIndex(pos2);
  comboOf(this, 3524)->setCurrentIndex(j.nJudgeType >= 0 && j.nJudgeType < 4 ? j.nJudgeType : -1);
  QComboBox* step = comboOf(this, 3523);
  step->setCurrentIndex(judgeStep_ < step->count() ? judgeStep_ : -1);
}

// Saves the fields under judgeStep_, the step they were loaded from, and only then takes over the
// step now chosen in the combo. If the user moves from step 1 to step 3, the values on screen go
// to step 1 and judgeStep_ becomes 2.
void CFlashSetupDlg::storeJudge(CFlashProcedure& p) {
  const int old = judgeStep_ >= 0 && judgeStep_ <= 3 ? judgeStep_ : 0;
  if (CFlashStep* s = p.Step(old + 1)) {
    CSpectrumJudgeCond& j = s->judge;
    j.nAutoJudge = comboOf(this, 3522)->currentIndex();
    auto value = [this](int id) { return framework::parseDouble(findControl<QLineEdit>(this, id)->text()); };
    j.dCursor1 = value(3527);
    j.dCursor2 = value(3528);
    j.dValue1 = value(3529);
    j.dValue2 = value(3530);
    const int p1 = comboOf(this, 3525)->currentIndex(), p2 = comboOf(this, 3526)->currentIndex();
    // With no operator selected the stored one is kept, so a value that showJudge could not
    // display is not lost.
    if (p1 >= 0 && p1 < 5) j.nOperator1 = kOperator1Values[p1];
    if (p2 >= 0 && p2 < 2) j.nOperator2 = kOperator2Values[p2];
    j.nJudgeType = comboOf(this, 3524)->currentIndex();
  }
  const int chosen = comboOf(this, 3523)->currentIndex();
  p.bSpectrumJudge = chosen >= 0 ? chosen : old;
  judgeStep_ = p.bSpectrumJudge;
}

void CFlashSetupDlg::OnJudgeStep() {
  CFlashProcedure* p = settings_.GetProcedureAt(current_);
  if (!p) return;
  // The order matters: storeJudge saves the old step and records the new one, which showJudge then
  // loads. Showing first would overwrite the edits still in the fields.
  storeJudge(*p);
  showJudge(*p);
  UpdateEnabling();
}

void CFlashSetupDlg::UpdateEnabling() {
  const bool editing = getCheck(this, 3531) != 0;
  // The shutter boxes need both checks: editing must be on and the procedure must use shutters.
  const bool shutters = editing && getCheck(this, 3574) != 0;
  for (int r = 0; r < 4; ++r) {
    for (int base : {3535, 3532, 3534, 3536}) enableControl(rowId(base, r), editing);
    for (int s = 0; s < 2; ++s)
      for (bool m : {false, true}) enableControl(shutterId(s, m, r), shutters);
  }
  const CFlashProcedure* p = settings_.GetProcedureAt(current_);
  // A default procedure cannot be deleted, and neither can one that does not exist.
  enableControl(3592, p && !p->bDefault);
  const int op1 = comboOf(this, 3525)->currentIndex();
  // The second operator can be chosen only when the first is at position 2 or 4.
  enableControl(3526, op1 == 2 || op1 == 4);
  const bool cal = getCheck(this, 3501) != 0;
  for (int id : {3512, 3513}) enableControl(id, cal);
}

void CFlashSetupDlg::OnSelectProcedure() {
  // StoreProcedure still writes to the old current_ here; the choice takes effect after it, and
  // RefreshAll then loads the new procedure. With no valid choice the edits are stored and the
  // display stays.
  const int chosen = comboOf(this, 3400)->currentIndex();
  StoreProcedure();
  if (!settings_.GetProcedureAt(chosen)) return;
  current_ = chosen;
  settings_.nSelect = chosen;
  RefreshAll();
}

void CFlashSetupDlg::OnOperandFile(int k) {
  CFlashProcedure* p = settings_.GetProcedureAt(current_);
  if (p && rows_.BrowseOperand(k, *p)) StoreProcedure();
}

void CFlashSetupDlg::OnUseCalibration() {
  useCalibration_ = getCheck(this, 3501);
  // The copy of the first unit is kept in step with the check, because GetUnits returns the copies
  // and not useCalibration_.
  if (!measUnits_.empty()) measUnits_[0].nCalibration = useCalibration_;
  UpdateEnabling();
}

void CFlashSetupDlg::OnCalibrationFile() {
  platform::FileDialogRequest request;
  request.open = true;
  request.parent = platform::windowHandleOf(this);
  request.filter = kOperandFilter;
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  if (auto chosen = platform::fileDialog(request)) {
    calibrationPath_ = *chosen;
    // The path is kept in three places: the member for the data exchange, the unit copy for
    // GetUnits, and the field on screen. They have to change together.
    if (!measUnits_.empty()) measUnits_[0].strCalibrationFile = *chosen;
    findControl<QLineEdit>(this, 3512)->setText(QString::fromStdString(*chosen));
  }
}

// Loads the text and fills its first two %s marks with a and b in that order. A text without marks
// is shown as it is.
int CFlashSetupDlg::message(int id, unsigned flags, const std::string& a, const std::string& b) {
  std::string text = LoadFlashString(id);
  for (const std::string* arg : {&a, &b})
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, *arg);
  return platform::messageBox(platform::windowHandleOf(this), text, windowTitle().toStdString(), flags);
}

void CFlashSetupDlg::OnStartCalibration() {
  if (measUnits_.empty()) return;
  // Entry 0 of the first unit names the data unit and entry 1 the reference. The two must differ
  // and both be in the list, otherwise no ratio is calculated.
  const int data = measUnits_[0].entries[0].nUnit, reference = measUnits_[0].entries[1].nUnit;
  const std::string* dn = UnitName(units_, data);
  const std::string* rn = UnitName(units_, reference);
  // Names come from the entry with each unit id; a unit the list does not hold is refused.
  if (data < 0 || reference < 0 || data == reference || !dn || !rn) {
    message(30107, platform::MB_OK);
    return;
  }
  if (message(IDS_ASK_CALIBRATION, platform::MB_YESNO | platform::MB_ICONQUESTION, *dn, *rn) != platform::IDYES) return;
  std::vector<double> ratio;
  if (!control_ || !control_->CalcUnitRatio(data, reference, ratio)) {
    message(30103, platform::MB_OK);
    return;
  }
  platform::FileDialogRequest request;
  request.open = false;
  request.parent = platform::windowHandleOf(this);
  request.defaultExtension = "TXP";
  request.filter = LoadFlashString(IDS_FILTER_CALIBRATION);
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = platform::fileDialog(request);
  if (!path) return;
  // The new path is taken over only once the file has been written. After a failure the former
  // calibration file stays set and a message is shown.
  if (ExportData(path->c_str(), &ratio)) {
    calibrationPath_ = *path;
    measUnits_[0].strCalibrationFile = *path;
    findControl<QLineEdit>(this, 3512)->setText(QString::fromStdString(*path));
  } else {
    message(30105, platform::MB_OK);
  }
}

void CFlashSetupDlg::OnAdd() {
  CProcedureDlg dlg(this);
  dlg.SetUnits(units_);
  std::optional<CFlashProcedure> made;
  // When procedureAsker is set it supplies the procedure in place of the modal run; an empty
  // result from either way means cancelled, and the list stays as it was.
  if (procedureAsker) {
    made = procedureAsker(dlg);
  } else if (dlg.DoModal() == framework::IDC_OK) {
    made.emplace();
    dlg.GetProcedure(&*made);
  }
  if (!made) return;
  CFlashProcedure fresh;
  fresh.CopyFrom(*made);
  settings_.AddProcedure(&fresh);
  // The new procedure is taken to be the last in the list and is selected: with three before, the
  // list has four and current_ becomes 3.
  current_ = static_cast<int>(settings_.procedures.size()) - 1;
  settings_.nSelect = current_;
  RefreshAll();
}

void CFlashSetupDlg::OnDelete() {
  if (message(IDS_ASK_DELETE_PROCEDURE, platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK) return;
  if (!settings_.RemoveProcedure(current_)) return;
  // The selection after a removal is the one the settings hold, since the old index may now point
  // to another procedure or past the end. The shown procedure is not stored first, as it is the
  // one that has just gone.
  current_ = settings_.nSelect;
  RefreshAll();
}

void CFlashSetupDlg::OnOK() {
  UpdateData(TRUE);
  StoreProcedure();
  accept();
}

void CFlashSetupDlg::keyPressEvent(QKeyEvent* e) {
  // Enter is consumed here, so that finishing a number or a name with it does not press a button
  // and close the dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  CSovBaseSetupDlg::keyPressEvent(e);
}

// Opens the dialog on copies and returns 1 only if OK was chosen and the results were written
// back. With answer given, the dialog is shown without a modal loop and the callback drives it;
// its result is then mapped to the same two codes.
int RunFlashSetupDialog(CSovMesFrm& frame, QWidget* parent, const std::function<void(CFlashSetupDlg&)>& answer) {
  CFlashApp* app = frame.FlashApp();
  CFlashModule* m = app ? app->FlashModule() : nullptr;
  CFlashSettingParam* s = m ? m->Settings() : nullptr;
  auto* control = app ? app->FlashControl(frame.WindowHandle()) : nullptr;
  if (!app || !m || !s || !control) return 0;
  CFlashSetupDlg dlg(parent ? parent : &frame);
  dlg.SetMesControl(control);
  std::vector<CFlashMeasUnit*> targets;
  std::vector<CFlashMeasUnit> copies;
  for (auto* c : app->Controls())
    if (auto* fc = static_cast<CFlashControl*>(c); fc && fc->FlashUnit()) {
      // The target and its copy are added together, so the same index means the same unit when
      // GetUnits writes back.
      targets.push_back(fc->FlashUnit());
      copies.push_back(*fc->FlashUnit());
    }
  std::vector<framework::CDevUnit> units;
  for (const auto& u : m->units) units.push_back(u ? *u : framework::CDevUnit());
  // SetUnits refuses an empty list, so a blank entry is added. It takes position 0, which the
  // combos show as not used, and the dialog opens even with no units.
  if (units.empty()) units.emplace_back();
  if (!dlg.SetUnits(copies, units)) return 0;
  dlg.SetSettings(*s);
  int result;
  if (answer) {
    dlg.show();
    answer(dlg);
    result = dlg.result() == QDialog::Accepted ? framework::IDC_OK : framework::IDC_CANCEL;
    dlg.hide();
  } else {
    result = dlg.DoModal();
  }
  // Up to here nothing of the module's settings or units has been written by this function, so
  // cancelling needs no undoing.
  if (result != framework::IDC_OK) return 0;
  // Settings go back first, because the delay list and the procedure lists are then rebuilt from
  // them. CopyStepsToUnit follows GetUnits, which replaces each unit as a whole and would
  // otherwise put back the copy taken at opening.
  dlg.GetSettings(*s);
  m->delayCtrl.BuildList();
  if (CDelayWindow* w = m->DelayWindow()) w->RefreshProcedures();
  dlg.GetUnits(targets);
  s->nSelect = dlg.CurrentIndex();
  m->CopyStepsToUnit(control);
  frame.UpdateMeasureButtons();
  return 1;
}

}  // namespace orvex::flash
