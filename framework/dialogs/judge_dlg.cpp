/*
 * Edits a set of three search conditions and reads or writes such sets as files. judge_ holds the
 * stored set and m_cond the dialog's copies, with list positions in place of type and device
 * numbers. SetJudgeData goes from the first to the second and copiesToSet goes back, while
 * UpdateData moves the copies to and from the controls. Order matters throughout, because
 * UpdateControls ends by reading the screen and FillDeviceLists ends by writing it. Calling either
 * at the wrong moment replaces newer values with older ones.
 */
#include "framework/dialogs/judge_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <cmath>

#include "framework/core/strings.h"
#include "framework/core/utility.h"
#include "framework/numeric/judge.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::framework {

// Each row covers an unbroken block of 13 numbers, such as 1104 to 1116. The enabling check box
// has the lowest one and lies outside the first-to-last span at the end of the row, so
// UpdateControls can hide the whole span without hiding the switch itself.
const JudgeConditionIds kJudgeIds[3] = {
    {1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1115, 1114, 1116, 1105, 1116},
    {1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1118, 1129},
    {1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1142, 1138, 1139, 1140, 1141, 1131, 1142},
};

namespace {

// The stored type for each list position, in the order of typeEntries. Type 2 has no position, so
// position 2 means type 3 and JudgeTypeToPosition(2) gives -1.
constexpr int kTypes[9] = {0, 1, 3, 4, 5, 6, 7, 8, 9};

const platform::BilingualText kCaption{"判定", "Find"};
const platform::BilingualText kFindName{"判定名", "Find name"};
const platform::BilingualText kComment{"コメント", "Comment"};
const platform::BilingualText kSaveAs{"名前を付けて保存...", "Save As ..."};
const platform::BilingualText kLoad{"読み込み...", "Load..."};
const platform::BilingualText kGroups[3] = {{"判定 1", "Find 1"}, {"判定 2", "Find 2"}, {"判定 3", "Find 3"}};

QStringList typeEntries() {
  return {"Cursor1", "Cursor2", "Peak Counts ", "Peak Wavelength", "FWHM(Peak)", "Area", "Trough Counts",
          "Trough Wavelength", "FWHM(Trough)"};
}
QStringList signEntries() {
  if (DialogsJapanese())
    return {QString::fromUtf8("(なし)"), "BEEP", QString::fromUtf8("ダイアログ"), QString::fromUtf8("ダイアログ+BEEP"),
            QString::fromUtf8("中止")};
  return {"(none)", "BEEP", "Dialog", "Dialog+BEEP", "Abort"};
}

// The wavelength types of a condition: the peak and trough wavelengths, and for the
// second and third condition the two cursors as well.
bool isWavelengthType(int condition, int position) {
  if (position == 3 || position == 7) return true;
  return condition > 0 && (position == 0 || position == 1);
}

}  // namespace

int JudgeTypeToPosition(int type) {
  for (int p = 0; p < 9; ++p)
    if (kTypes[p] == type) return p;
  return -1;
}

int JudgePositionToType(int position) { return position >= 0 && position < 9 ? kTypes[position] : -1; }

CSovBaseJudgeDlg::CSovBaseJudgeDlg(QWidget* parent) : CSovDialog(DialogsJapanese() ? IDD_JUDGE : IDD_JUDGE + 1, parent) {
  setWindowTitle(dialogText(kCaption));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, dialogText(kFindName)), 0, 0);
  grid->addWidget(edit(IDC_JUDGE_NAME), 0, 1, 1, 3);
  grid->addWidget(label(0, dialogText(kComment)), 1, 0);
  grid->addWidget(edit(IDC_JUDGE_COMMENT), 1, 1, 1, 3);
  for (int i = 0; i < 3; ++i) {
    const JudgeConditionIds& id = kJudgeIds[i];
    auto* group = new QGroupBox(dialogText(kGroups[i]), this);
    auto* g = new QGridLayout(group);
    auto* enable = check(id.enable, QString());
    g->addWidget(enable, 0, 0);
    auto* device = combo(id.device, {"ID=1", "ID=2"});
    g->addWidget(device, 0, 1, 1, 3);
    g->addWidget(label(id.cursor1Label, "Cursor1"), 1, 0);
    g->addWidget(edit(id.cursor1), 1, 1);
    g->addWidget(label(id.cursor1Unit, "nm"), 1, 2);
    g->addWidget(label(id.cursor2Label, "Cursor2"), 2, 0);
    g->addWidget(edit(id.cursor2), 2, 1);
    g->addWidget(label(id.cursor2Unit, "nm"), 2, 2);
    auto* type = combo(id.type, typeEntries());
    g->addWidget(type, 3, 0, 1, 2);
    g->addWidget(combo(id.compare, {"=", "<", ">"}), 3, 2);
    values_[i] = new CNumberEdit(group, id.value);
    setControlId(values_[i], id.value);
    g->addWidget(values_[i], 4, 0, 1, 2);
    g->addWidget(label(id.unit, "unit"), 4, 2);
    g->addWidget(combo(id.sign, signEntries()), 5, 0, 1, 3);
    grid->addWidget(group, 2, i);
    connect(enable, &QCheckBox::clicked, this, [this] { OnEnable(); });
    connect(device, &QComboBox::activated, this, [this] { UpdateData(TRUE); });
    connect(type, &QComboBox::activated, this, [this, i] { OnTypeChange(i); });
  }
  QPushButton* save = button(IDC_JUDGE_SAVEAS, dialogText(kSaveAs));
  QPushButton* load = button(IDC_JUDGE_LOAD, dialogText(kLoad));
  grid->addWidget(save, 3, 0);
  grid->addWidget(load, 3, 1);
  addButtons(grid, 4, 3);
  connect(save, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
  // Fills m_cond from the initial judge_, so the copies agree with the stored set before a caller
  // supplies one.
  SetJudgeData(nullptr);
}

CSovBaseJudgeDlg::~CSovBaseJudgeDlg() = default;

// Keeps its own copies of the units. A null entry becomes a default unit instead of being skipped,
// because the index in this list is the device number and leaving one out would shift those behind
// it.
void CSovBaseJudgeDlg::SetDevUnits(const std::vector<const CDevUnit*>& units) {
  units_.clear();
  for (const CDevUnit* u : units) units_.push_back(std::make_unique<CDevUnit>(u ? *u : CDevUnit()));
}

void CSovBaseJudgeDlg::SetFourCursors(bool on) {
  fourCursors_ = on;
  // The type positions depend on the mapping just chosen, so they are worked out again from
  // judge_. Edits that have not yet reached judge_ are replaced, which makes this a call for the
  // time before editing.
  SetJudgeData(nullptr);
}

int CSovBaseJudgeDlg::typeToPosition(int type) const {
  return fourCursors_ ? ConvertTwoRangeJudgeItem(type, TRUE) : JudgeTypeToPosition(type);
}

int CSovBaseJudgeDlg::positionToType(int position) const {
  return fourCursors_ ? ConvertTwoRangeJudgeItem(position, FALSE) : JudgePositionToType(position);
}

// Passing null reloads the copies from the set already held. Device numbers count from 1 and
// positions from 0: device 2 becomes position 1, and device 0 becomes -1, no selection. The
// controls are not touched, so a visible dialog needs UpdateData(FALSE) afterwards.
void CSovBaseJudgeDlg::SetJudgeData(const CSovMesJudgeData* set) {
  if (set) judge_ = *set;
  for (int i = 0; i < 3; ++i) {
    const CSovMesJudgeCondition& c = judge_.conditions[i];
    Condition& d = m_cond[i];
    d.enabled = c.nEnabled ? 1 : 0;
    d.device = c.nDevice - 1;
    d.cursor1 = c.dCursor1;
    d.cursor2 = c.dCursor2;
    d.type = typeToPosition(c.nType);
    d.compare = c.nCase;
    d.value = c.dValue;
    d.sign = c.nSign;
  }
  m_strName = judge_.strName;
  m_strComment = judge_.strComment;
}

// set and base may be the same object, as in OnOK: each stored type is read before its own field
// is written. OnSaveAs passes a fresh set and uses judge_ as the base, so a type that the list
// cannot show still reaches the file.
void CSovBaseJudgeDlg::copiesToSet(CSovMesJudgeData* set, const CSovMesJudgeData& base) const {
  for (int i = 0; i < 3; ++i) {
    CSovMesJudgeCondition& c = set->conditions[i];
    const Condition& d = m_cond[i];
    c.nEnabled = d.enabled;
    c.nDevice = d.device + 1;
    c.dCursor1 = d.cursor1;
    c.dCursor2 = d.cursor2;
    // No type selected: the stored type stays (a type the list does not offer, such as 2).
    c.nType = d.type >= 0 ? positionToType(d.type) : base.conditions[i].nType;
    c.nCase = d.compare;
    c.dValue = d.value;
    c.nSign = d.sign;
  }
  set->strName = m_strName;
  set->strComment = m_strComment;
}

// Works from the copies, not from the controls, so it returns what the last UpdateData(TRUE) read
// or SetJudgeData supplied.
void CSovBaseJudgeDlg::GetJudgeData(CSovMesJudgeData* set) {
  copiesToSet(&judge_, judge_);
  if (set) *set = judge_;
}

void CSovBaseJudgeDlg::DoDataExchange(bool save) {
  ddxText(save, IDC_JUDGE_NAME, m_strName);
  ddxText(save, IDC_JUDGE_COMMENT, m_strComment);
  for (int i = 0; i < 3; ++i) {
    const JudgeConditionIds& id = kJudgeIds[i];
    Condition& d = m_cond[i];
    ddxCheck(save, id.enable, d.enabled);
    ddxCombo(save, id.device, d.device);
    ddxDouble(save, id.cursor1, d.cursor1);
    ddxDouble(save, id.cursor2, d.cursor2);
    ddxCombo(save, id.type, d.type);
    ddxCombo(save, id.compare, d.compare);
    ddxCombo(save, id.sign, d.sign);
    if (save)
      d.value = values_[i]->GetDouble();
    else
      values_[i]->SetDouble(d.value);
  }
}

void CSovBaseJudgeDlg::ShowControl(int id, BOOL show) {
  if (QWidget* w = GetDlgItem(id)) {
    // A hidden control keeps its place: the others do not move when it shows again.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    w->setVisible(show != 0);
    w->setEnabled(show != 0);
  }
}

// Decides by the check boxes on the screen, not by the enabled copies. After new data has been
// set, UpdateData(FALSE) must come first; otherwise the old check marks decide and the closing
// UpdateData(TRUE) overwrites the new copies with old screen contents.
void CSovBaseJudgeDlg::UpdateControls() {
  for (int i = 0; i < 3; ++i) {
    const JudgeConditionIds& id = kJudgeIds[i];
    ShowControl(id.enable, TRUE);
    auto* enable = findControl<QCheckBox>(this, id.enable);
    const bool on = enable && enable->isChecked();
    for (int c = id.first; c <= id.last; ++c) ShowControl(c, on);
  }
  UpdateData(TRUE);
}

void CSovBaseJudgeDlg::FillDeviceLists() {
  for (int i = 0; i < 3; ++i) {
    if (!m_cond[i].enabled) continue;
    auto* list = findControl<QComboBox>(this, kJudgeIds[i].device);
    if (!list) continue;
    list->clear();
    // Entry 0 of the units is not offered, so list position p stands for units_[p + 1] and for
    // device number p + 1. Conditions that are switched off are passed over and keep their list
    // until OnEnable comes here again.
    for (size_t u = 1; u < units_.size(); ++u) list->addItem(QString::fromStdString(units_[u]->strName));
    m_cond[i].device = judge_.conditions[i].nDevice - 1;
    // A device number beyond the list leaves the combo without a selection instead of picking some
    // other unit.
    list->setCurrentIndex(m_cond[i].device >= 0 && m_cond[i].device < list->count() ? m_cond[i].device : -1);
  }
  UpdateData(FALSE);
}

BOOL CSovBaseJudgeDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  FillDeviceLists();
  for (CNumberEdit* e : values_) {
    e->m_bSign = TRUE;
    e->SetRange(-65535.0, 65535.0, 0.0001);
  }
  UpdateControls();
  for (int i = 0; i < 3; ++i) applyUnitRule(i);
  return TRUE;
}

// Goes by the type shown in the combo. Without a selection the first condition is left alone,
// while the second and third fall through to counts.
void CSovBaseJudgeDlg::applyUnitRule(int i) {
  const JudgeConditionIds& id = kJudgeIds[i];
  auto* type = findControl<QComboBox>(this, id.type);
  auto* unit = findControl<QLabel>(this, id.unit);
  if (!type || !unit) return;
  const int position = type->currentIndex();
  if (position < 0 && i == 0) return;  // the first condition keeps its unit
  CNumberEdit* value = values_[i];
  if (position >= 0 && isWavelengthType(i, position)) {
    unit->setText("nm");
    value->m_bDecimal = TRUE;
  } else {
    unit->setText("cnt");
    value->m_bDecimal = FALSE;
    // Counts are whole numbers, so the fraction is cut off towards zero: 12.7 becomes 12 and -3.9
    // becomes -3. This changes the control alone, which is why OnTypeChange reads the screen
    // afterwards.
    value->SetDouble(std::trunc(value->GetDouble()));
  }
}

void CSovBaseJudgeDlg::OnTypeChange(int condition) {
  if (condition < 0 || condition > 2) return;
  applyUnitRule(condition);
  UpdateData(TRUE);
}

void CSovBaseJudgeDlg::OnEnable() {
  // Reading first saves what the user has typed, since FillDeviceLists ends by writing the copies
  // to the screen. It also brings the enabled flags up to date, which FillDeviceLists uses to
  // choose the conditions to fill.
  UpdateData(TRUE);
  UpdateControls();
  FillDeviceLists();
}

void CSovBaseJudgeDlg::OnOK() {
  UpdateData(TRUE);
  copiesToSet(&judge_, judge_);
  accept();
}

void CSovBaseJudgeDlg::fileError(const std::string& refusal) {
  // Taken before the first message box, because showing a window can change errno. Without a
  // refusal text the second box appears even for error 0; with one it appears when there is a
  // system error to add.
  const int error = errno;
  // A refused read names the file and why; the system's text follows when it has one.
  platform::messageBox(platform::windowHandleOf(this), refusal.empty() ? "Error!" : "Error! " + refusal, "",
                       platform::MB_OK);
  if (refusal.empty() || error != 0)
    ShowLastErrorBox(platform::windowHandleOf(this), error, "LastError", platform::MB_ICONEXCLAMATION);
}

namespace {

std::optional<std::string> askJudgeFile(QWidget* owner, bool open, const std::string& name) {
  platform::FileDialogRequest request;
  request.open = open;
  request.parent = platform::windowHandleOf(owner);
  request.defaultExtension = "JDG";
  request.filter = LoadFrameworkString(SelectResourceID(IDS_FILTER_JUDGE));
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  request.fileName = std::string(platform::fileNamePart(name));
  return platform::fileDialog(request);
}

}  // namespace

void CSovBaseJudgeDlg::OnSaveAs() {
  UpdateData(TRUE);
  const std::optional<std::string> path = askJudgeFile(this, false, m_strName);
  if (path) {
    // Reads the controls again after the file dialog, so the file gets what is on the screen at
    // that point. The set is built in a separate object, and judge_ stays as it was whether or not
    // the writing succeeds.
    UpdateData(TRUE);
    CSovMesJudgeData fresh;
    copiesToSet(&fresh, judge_);
    errno = 0;
    if (!WriteFindSetupFile(path->c_str(), &fresh)) fileError();
  }
  UpdateControls();
  UpdateData(FALSE);
}

void CSovBaseJudgeDlg::OnLoad() {
  UpdateData(TRUE);
  const std::optional<std::string> path = askJudgeFile(this, true, m_strName);
  if (!path) return;
  // Reading into a separate set means a failed read cannot leave judge_ half filled. The old
  // refusal text and errno are cleared first, so that fileError does not report the cause of an
  // earlier failure.
  CSovMesJudgeData fresh;
  platform::clearFileRefusal();
  errno = 0;
  if (!ReadFindSetupFile(path->c_str(), &fresh)) {
    // The conditions shown stay as they were.
    const std::string refusal = platform::lastFileRefusal();
    fileError(refusal);
    return;
  }
  // The order is fixed: the copies are set, shown, and then used by UpdateControls, which reads
  // the check boxes back. FillDeviceLists needs the new enabled flags, and applyUnitRule needs the
  // new type selections on the screen.
  SetJudgeData(&fresh);
  UpdateData(FALSE);
  UpdateControls();
  FillDeviceLists();
  for (int i = 0; i < 3; ++i) applyUnitRule(i);
}

}  // namespace orvex::framework
