/*
 * Builds and runs the setup dialogs of the basic modules, above all the one where each entry gets
 * a data source, a reference source and a calibration file. The dialog edits copies:
 * RunSetupDialogWith fills them from the controls and writes them back only after OK. Inside, the
 * combos, the dialog's members and the current entry must stay in step, so the handlers first read
 * the controls, then change the entry, then show the result. Which combo holds the data depends on
 * the result type, since absorbance puts the reference on top.
 */
#include "modules/basic/common/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "framework/core/strings.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::basic {

using namespace orvex::framework;

namespace {

constexpr SourceDialogIds kAbsIds{3401, 3402, 3403, 3404, 3405};
constexpr SourceDialogIds kRefIds{3500, 3502, 3503, 3504, 3505};
constexpr int kResultTypeCombo = 3400;
constexpr int kUseCalibration = 3501, kCalibrationPath = 3512, kCalibrationFile = 3513, kCalibrationLabel = 3514,
              kStartCalibration = 3515;
constexpr int kPrefix = 3406, kNumeratorWord = 3408, kDenominatorWord = 3409;

// "%s%s" of a path's file name and extension.
std::string nameAndExtension(const std::string& path) {
  // Both slash styles count as separators. A path without either is returned whole.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const BasicProfile& dialogProfile(bool reflectance) { return reflectance ? ReflectanceProfile() : AbsorbanceProfile(); }

}  // namespace

// Keeps a unit from being used by two entries. Only numbers above 0 are compared, so "not used"
// (0) and a file source (-1) may occur in several entries. With data 2, reference 3 and index 0,
// another entry holding 3 and 4 becomes 0 and 4.
void ClearUnitsInOtherEntries(std::vector<CMeasUnit>& entries, int data, int reference, int index) {
  auto names = [&](int source) { return source > 0 && (source == data || source == reference); };
  for (size_t k = 0; k < entries.size(); ++k) {
    if (static_cast<int>(k) == index) continue;
    if (names(entries[k].nFirstUnit)) entries[k].nFirstUnit = 0;
    if (names(entries[k].nSecondUnit)) entries[k].nSecondUnit = 0;
  }
}

CAbsSetupDlg::CAbsSetupDlg(QWidget* parent, bool reflectance)
    : CSovBaseSetupDlg(101, parent), reflectance_(reflectance), ids_(reflectance ? kRefIds : kAbsIds) {
  const int japanese = IsJapaneseLanguage();
  setWindowTitle(reflectance ? "Reflectance Measurement Setup" : "Transmittance/Absorbance Setup");
  if (QWidget* photon = GetDlgItem(IDC_SETUP_PHOTON)) {
    // The photon control is hidden together with its surrounding group; if it sits directly on the
    // dialog, only the control itself is hidden, not the whole dialog.
    QWidget* group = photon->parentWidget() && photon->parentWidget() != this ? photon->parentWidget() : photon;
    group->hide();
    group->setEnabled(false);
  }
  QGridLayout* g = ModuleArea();
  int row = 0;
  // Only the absorbance variant gets the result type combo. Code that uses this combo must allow
  // for its absence, as DoDataExchange does.
  if (!reflectance) {
    g->addWidget(combo(kResultTypeCombo, japanese ? QStringList{"透過率 [%]", "吸収率 [%]", "吸光度 [OD]"}
                                                  : QStringList{"Transmittance [%]", "Absorption [%]", "Absorbance [OD]"}),
                 row++, 0, 1, 4);
    connect(Combo(kResultTypeCombo), qOverload<int>(&QComboBox::activated), this, [this] { OnResultTypeChanged(); });
  }
  g->addWidget(new QLabel("Configration", this), row++, 0, 1, 4);
  g->addWidget(combo(ids_.entry), row++, 0, 1, 4);
  g->addWidget(label(kPrefix, ""), row, 0);
  g->addWidget(label(kNumeratorWord, ""), row, 1);
  g->addWidget(combo(ids_.numerator), row, 2);
  g->addWidget(button(ids_.numeratorFile, "..."), row++, 3);
  g->addWidget(new QLabel(QString(reflectance ? 52 : 46, '_'), this), row++, 1, 1, 3);
  g->addWidget(label(kDenominatorWord, ""), row, 1);
  g->addWidget(combo(ids_.denominator), row, 2);
  g->addWidget(button(ids_.denominatorFile, "..."), row++, 3);
  g->addWidget(check(kUseCalibration, "Use calibration data"), row++, 1, 1, 3);
  g->addWidget(label(kCalibrationLabel, "Calibration data"), row++, 0, 1, 4);
  g->addWidget(edit(kCalibrationPath), row, 1, 1, 2);
  g->addWidget(button(kCalibrationFile, "..."), row++, 3);
  g->addWidget(button(kStartCalibration, "Start Calibration"), row++, 1, 1, 3);
  // The path changes only through the browse button, a finished calibration or a change of entry,
  // so the field is for display.
  if (auto* e = findControl<QLineEdit>(this, kCalibrationPath)) e->setReadOnly(true);
  // Qt emits activated and clicked for user actions, not for setCurrentIndex or setChecked. The
  // fill methods can therefore select items without starting these handlers again.
  connect(Combo(ids_.entry), qOverload<int>(&QComboBox::activated), this, [this] { OnEntryChanged(); });
  connect(Combo(ids_.numerator), qOverload<int>(&QComboBox::activated), this, [this] { OnSourceChanged(true); });
  connect(Combo(ids_.denominator), qOverload<int>(&QComboBox::activated), this, [this] { OnSourceChanged(false); });
  connect(findControl<QPushButton>(this, ids_.numeratorFile), &QPushButton::clicked, this, [this] { OnSourceFile(true); });
  connect(findControl<QPushButton>(this, ids_.denominatorFile), &QPushButton::clicked, this,
          [this] { OnSourceFile(false); });
  connect(findControl<QCheckBox>(this, kUseCalibration), &QCheckBox::clicked, this, [this] { OnUseCalibration(); });
  connect(findControl<QPushButton>(this, kCalibrationFile), &QPushButton::clicked, this, [this] { OnCalibrationFile(); });
  connect(findControl<QPushButton>(this, kStartCalibration), &QPushButton::clicked, this,
          [this] { OnStartCalibration(); });
}

CAbsSetupDlg::~CAbsSetupDlg() = default;

QComboBox* CAbsSetupDlg::Combo(int id) const { return findControl<QComboBox>(this, id); }

std::string CAbsSetupDlg::word(int id) const { return LoadBasicString(dialogProfile(reflectance_), id, IsJapaneseLanguage()); }

void CAbsSetupDlg::DoDataExchange(bool save) {
  CSovBaseSetupDlg::DoDataExchange(save);
  ddxCheck(save, kUseCalibration, m_bUseCalibration);
  ddxText(save, kCalibrationPath, m_strCalibrationPath);
  // A combo without a selection leaves its member (and so its slot) as it was.
  auto combo = [&](int id, int& value) {
    int v = value;
    ddxCombo(save, id, v);
    if (!save || v >= 0) value = v;
  };
  combo(ids_.entry, m_nEntry);
  combo(ids_.denominator, m_nDenominator);
  // The reflectance dialog has no such combo, so m_nResultType keeps the 0 given by
  // RunSetupDialogWith.
  if (!reflectance_) combo(kResultTypeCombo, m_nResultType);
  combo(ids_.numerator, m_nNumerator);
}

// Absorbance is log10(R / D), so for type 2 the words change places and Reference stands on top.
// Types 0 and 1 show Data over Reference, type 1 with "1.0 -" in front. Any other type leaves the
// labels as they are.
void CAbsSetupDlg::ShowFormula(int type) {
  if (type < 0 || type > 2) return;
  auto set = [this](int id, const std::string& text) {
    if (auto* l = findControl<QLabel>(this, id)) l->setText(QString::fromStdString(text));
  };
  set(kPrefix, type == 1 ? "1.0 -" : type == 2 ? "Log10" : "");
  if (reflectance_) {  // the template's fixed words
    set(kNumeratorWord, "Data");
    set(kDenominatorWord, "Reference");
    return;
  }
  set(kNumeratorWord, word(type == 2 ? IDS_BASIC_REFERENCE : IDS_BASIC_DATA));
  set(kDenominatorWord, word(type == 2 ? IDS_BASIC_DATA : IDS_BASIC_REFERENCE));
}

std::string CAbsSetupDlg::FormulaText() const {
  std::string out;
  for (int id : {kPrefix, kNumeratorWord, kDenominatorWord}) {
    // The bar stands before every part but the prefix, even when the prefix is empty. In English,
    // type 0 gives "|Data|Reference" and type 1 "1.0 -|Data|Reference".
    if (!out.empty() || id != kPrefix) out += "|";
    if (auto* l = findControl<QLabel>(this, id)) out += l->text().toStdString();
  }
  return out;
}

int CAbsSetupDlg::FillEntryList(int type) {
  QComboBox* box = Combo(ids_.entry);
  if (!box) return 0;
  box->clear();
  std::string w;
  if (reflectance_) w = word(IDS_BASIC_REFLECTANCE);
  else if (type == 0) w = word(IDS_BASIC_TRANSMITTANCE);
  else if (type == 1) w = word(IDS_BASIC_ABSORPTION);
  else if (type == 2) w = word(IDS_BASIC_ABSORBANCE);
  else return 0;
  // The list has just been cleared, so the selection is held in keep while UpdateData(TRUE) reads
  // the controls, and then put back. An index past the new end selects nothing.
  const int keep = m_nEntry;
  UpdateData(TRUE);
  for (size_t k = 1; k <= entries_.size(); ++k)
    box->addItem(QString::fromStdString(platform::strformatC("%s %d", w.c_str(), static_cast<int>(k))));
  m_nEntry = keep;
  box->setCurrentIndex(keep >= 0 && keep < box->count() ? keep : -1);
  return 1;
}

// Item i stands for units_[i], with item 0 as "NOT USED". A file source gets one extra item at
// index units_.size(): with 4 units the file is item 4. The source handlers rely on this to tell a
// file from a unit.
void CAbsSetupDlg::fillCombo(QComboBox* box, int source, const std::string& path) {
  if (!box) return;
  box->clear();
  for (size_t i = 0; i < units_.size(); ++i)
    box->addItem(i == 0 ? QString("NOT USED") : QString::fromStdString(units_[i].strName));
  if (source < 0) {
    box->addItem(QString::fromStdString(nameAndExtension(path)));
    box->setCurrentIndex(box->count() - 1);
  } else {
    // A unit number beyond the list selects nothing, and ApplySourceSelection then leaves the
    // entry's source untouched.
    box->setCurrentIndex(source < static_cast<int>(units_.size()) ? source : -1);
  }
}

// The first unit of an entry is always the data and the second the reference; dataOnNumerator
// decides which combo shows which. Without a current entry both show item 0. The members take over
// the new indices at the end, so a later UpdateData(FALSE) selects the same items.
void CAbsSetupDlg::FillSourceLists() {
  CMeasUnit* e = current();
  QComboBox* dataBox = Combo(dataOnNumerator() ? ids_.numerator : ids_.denominator);
  QComboBox* refBox = Combo(dataOnNumerator() ? ids_.denominator : ids_.numerator);
  fillCombo(dataBox, e ? e->nFirstUnit : 0, e ? e->strFirstFile : std::string());
  fillCombo(refBox, e ? e->nSecondUnit : 0, e ? e->strSecondFile : std::string());
  if (QComboBox* n = Combo(ids_.numerator)) m_nNumerator = n->currentIndex();
  if (QComboBox* d = Combo(ids_.denominator)) m_nDenominator = d->currentIndex();
}

void CAbsSetupDlg::enableCalibration() {
  for (int id : {kCalibrationPath, kCalibrationFile, kCalibrationLabel}) EnableControl(id, m_bUseCalibration);
}

BOOL CAbsSetupDlg::OnInitDialog() {
  CSovBaseSetupDlg::OnInitDialog();
  ShowFormula(m_nResultType);
  m_nEntry = 0;
  FillEntryList(m_nResultType);
  // The lists must be filled before UpdateData(FALSE), which would otherwise select by indices
  // that do not belong to this entry.
  FillSourceLists();
  // The calibration values are loaded after FillEntryList because that method reads the controls
  // back into the same members.
  if (CMeasUnit* e = current()) {
    m_bUseCalibration = e->nCalibration;
    m_strCalibrationPath = e->strCalibrationFile;
  }
  UpdateData(FALSE);
  enableCalibration();
  FillSourceLists();
  return TRUE;
}

void CAbsSetupDlg::OnResultTypeChanged() {
  // The new type must be read first: the formula, the entry names and the sides of data and
  // reference all follow from it.
  UpdateData(TRUE);
  ShowFormula(m_nResultType);
  FillEntryList(m_nResultType);
  FillSourceLists();
}

void CAbsSetupDlg::OnEntryChanged() {
  // This brings the newly chosen entry number into m_nEntry, so current() below gives that entry.
  // The calibration members are then replaced by its own values.
  UpdateData(TRUE);
  if (CMeasUnit* e = current()) {
    m_bUseCalibration = e->nCalibration;
    m_strCalibrationPath = e->strCalibrationFile;
  }
  UpdateData(FALSE);
  enableCalibration();
  FillSourceLists();
}

void CAbsSetupDlg::ApplySourceSelection() {
  CMeasUnit* e = current();
  if (!e) return;
  const int n = static_cast<int>(units_.size());
  auto apply = [&](QComboBox* box, int& source, std::string& path) {
    const int k = box ? box->currentIndex() : -1;
    if (k < 0) return;  // no selection: the slot stays as it was
    if (k < n) {
      // The entry stores the unit's nIndex, and fillCombo later uses that number as a list
      // position. Each unit's nIndex therefore has to match its place in units_.
      source = units_[static_cast<size_t>(k)].nIndex;
      path.clear();
    } else {
      // The extra item means the file stays selected. Only the mark is set; the path was stored by
      // ApplySourceFile.
      source = -1;
    }
  };
  QComboBox* dataBox = Combo(dataOnNumerator() ? ids_.numerator : ids_.denominator);
  QComboBox* refBox = Combo(dataOnNumerator() ? ids_.denominator : ids_.numerator);
  apply(dataBox, e->nFirstUnit, e->strFirstFile);
  apply(refBox, e->nSecondUnit, e->strSecondFile);
}

void CAbsSetupDlg::OnSourceChanged(bool numerator) {
  const int n = static_cast<int>(units_.size());
  UpdateData(TRUE);
  QComboBox* box = Combo(numerator ? ids_.numerator : ids_.denominator);
  // Once a unit is chosen, the file item at index n is dropped. It lies behind the units, so the
  // current selection keeps its index.
  if (box && box->count() > n && box->currentIndex() >= 0 && box->currentIndex() < n) box->removeItem(n);
  if (QComboBox* c = Combo(ids_.numerator)) m_nNumerator = c->currentIndex() >= 0 ? c->currentIndex() : m_nNumerator;
  if (QComboBox* c = Combo(ids_.denominator))
    m_nDenominator = c->currentIndex() >= 0 ? c->currentIndex() : m_nDenominator;
  ApplySourceSelection();
  // This must follow ApplySourceSelection, since it compares the other entries with the units just
  // stored.
  if (CMeasUnit* e = current()) ClearUnitsInOtherEntries(entries_, e->nFirstUnit, e->nSecondUnit, m_nEntry);
}

void CAbsSetupDlg::ApplySourceFile(int which, const std::string& path) {
  CMeasUnit* e = current();
  if (!e || (which != 1 && which != 2) || m_nResultType < 0 || m_nResultType > 2) return;
  // which is 1 for the numerator and 2 for the denominator. If the data is the denominator, which
  // = 2 compares false with false, and the file becomes the data source.
  const bool data = (which == 1) == dataOnNumerator();
  (data ? e->nFirstUnit : e->nSecondUnit) = -1;
  (data ? e->strFirstFile : e->strSecondFile) = path;
}

BOOL CAbsSetupDlg::BrowseSpectrumFile(std::string* path) {
  if (!path) return FALSE;
  platform::FileDialogRequest request;
  request.open = true;
  request.parent = platform::windowHandleOf(this);
  request.filter = "SOV Binary format (*.bip)|*.bip|SOV Text format (*.txp)|*.txp||";
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> chosen = platform::fileDialog(request);
  // After a cancel the caller's path is unchanged.
  if (!chosen) return FALSE;
  *path = *chosen;
  return TRUE;
}

void CAbsSetupDlg::OnSourceFile(bool numerator) {
  std::string path;
  bool ok = reflectance_ ? BrowseDataFile(&path, nullptr) : BrowseSpectrumFile(&path);
  if (ok) {
    const int n = static_cast<int>(units_.size());
    if (QComboBox* box = Combo(numerator ? ids_.numerator : ids_.denominator)) {
      // A file item from an earlier choice is removed first, so the combo has at most one and it
      // stays at index n.
      if (box->count() > n) box->removeItem(n);
      box->addItem(QString::fromStdString(nameAndExtension(path)));
      box->setCurrentIndex(box->count() - 1);
    }
    // Selecting the item in code starts no handler, so the entry is updated here directly.
    ApplySourceFile(numerator ? 1 : 2, path);
    if (QComboBox* n = Combo(ids_.numerator)) m_nNumerator = n->currentIndex();
    if (QComboBox* d = Combo(ids_.denominator)) m_nDenominator = d->currentIndex();
  }
  UpdateData(FALSE);
}

void CAbsSetupDlg::OnUseCalibration() {
  UpdateData(TRUE);
  enableCalibration();
  // The flag goes to the entry at once. OnEntryChanged loads it from there, so a choice kept only
  // in the member would be lost on a change of entry.
  if (CMeasUnit* e = current()) e->nCalibration = m_bUseCalibration;
  UpdateData(FALSE);
}

void CAbsSetupDlg::OnCalibrationFile() {
  UpdateData(TRUE);
  std::string path = m_strCalibrationPath;
  bool ok = reflectance_ ? BrowseDataFile(&path, nullptr) : BrowseSpectrumFile(&path);
  // A cancel ends here, before the member or the entry is touched.
  if (!ok) return;
  m_strCalibrationPath = path;
  if (CMeasUnit* e = current()) e->strCalibrationFile = path;
  UpdateData(FALSE);
}

void CAbsSetupDlg::OnStartCalibration() {
  const BasicProfile& profile = dialogProfile(reflectance_);
  const int japanese = IsJapaneseLanguage();
  CMeasUnit* e = current();
  const HWND self = platform::windowHandleOf(this);
  auto message = [&](int id) { platform::messageBox(self, LoadBasicString(profile, id, japanese), profile.title, platform::MB_OK); };
  const int d = e ? e->nFirstUnit : -1, r = e ? e->nSecondUnit : -1;
  // Two different live sources are needed, so a file (-1) on either side is refused. A missing
  // entry gives -1 for both and ends here too, which is why e can be used without a test further
  // down.
  if (d < 0 || r < 0 || d == r) {
    message(IDS_INVALID_PARAMETER);
    return;
  }
  auto name = [&](int id) { return id < static_cast<int>(units_.size()) ? units_[static_cast<size_t>(id)].strName : std::string(); };
  std::string question = LoadBasicString(profile, IDS_BASIC_CALIBRATION_QUESTION, japanese);
  // The first replacement uses up the first "%s", so the second search finds the one meant for the
  // reference. The text must name the data before the reference.
  if (size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, name(d));
  if (size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, name(r));
  if (platform::messageBox(self, question, profile.title, platform::MB_YESNO | platform::MB_ICONQUESTION) !=
      platform::IDYES)
    return;
  std::vector<double> ratio;
  CSovBaseApp* app = GetSovBaseApp();
  CSovMesControl* control = nullptr;
  if (app) {
    std::vector<CSovMesControl*> controls = app->Controls();
    if (!controls.empty()) control = controls.front();
  }
  if (!control || !control->CalcUnitRatio(d, r, ratio)) {
    message(IDS_GET_DATA_FAILURE);
    return;
  }
  platform::FileDialogRequest request;
  request.open = false;
  request.parent = self;
  request.defaultExtension = "TXP";
  request.filter = LoadBasicString(profile, IDS_BASIC_CALIBRATION_FILTER, japanese);
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = platform::fileDialog(request);
  // A cancel here drops the measured ratio; the entry keeps its former calibration file.
  if (!path) return;
  if (!ExportData(path->c_str(), &ratio)) {
    message(IDS_SAVE_DATA_FAILURE);
    return;
  }
  // The path is taken over only once the export has succeeded, so a failed save leaves the entry's
  // calibration file as it was.
  m_strCalibrationPath = *path;
  e->strCalibrationFile = *path;
  UpdateData(FALSE);
}

void RunSetupDialogWith(CBasicApp& app, CSovMesFrm& frame, QWidget* parent,
                        const std::function<int(CSovBaseSetupDlg&)>& modal) {
  CBasicModule* m = app.BasicModule();
  CSovMesControl* control = frame.Control();
  if (!m || !control || !m->pSetting) return;
  // A given modal function runs in place of DoModal, and its answer is treated the same way:
  // anything but IDC_OK discards the changes.
  auto run = [&](CSovBaseSetupDlg& dlg) { return modal ? modal(dlg) : dlg.DoModal(); };
  if (app.Profile().kind == BasicKind::Standard) {
    CStdSetupDlg dlg(parent ? parent : &frame);
    dlg.SetMesControl(control);
    dlg.SetSettingParam(m->pSetting.get());
    if (run(dlg) != IDC_OK) return;
    dlg.GetSettingParam(m->pSetting.get());
    frame.UpdateMeasureButtons();
    return;
  }
  const bool reflectance = app.Profile().kind == BasicKind::Reflectance;
  CAbsSetupDlg dlg(parent ? parent : &frame, reflectance);
  dlg.SetMesControl(control);
  dlg.SetSettingParam(m->pSetting.get());
  dlg.m_nResultType = reflectance ? 0 : m->nResultType.load();
  std::vector<CSovMesControl*> controls = app.Controls();
  std::vector<CMeasUnit> entries;
  // Entry k belongs to control k. A control without a unit adds a default entry, so the later ones
  // keep their places for the write-back. The device units below are padded for the same reason.
  for (CSovMesControl* c : controls) entries.push_back(c->MeasUnit() ? *c->MeasUnit() : CMeasUnit());
  std::vector<CDevUnit> units;
  for (const auto& u : m->units) units.push_back(u ? *u : CDevUnit());
  dlg.SetEntries(entries, units);
  if (run(dlg) != IDC_OK) return;
  dlg.GetSettingParam(m->pSetting.get());
  dlg.GetEntries(entries);
  // The same vector of controls is used as for the reading, so each entry returns to its own
  // control. Those without a unit are passed over.
  for (size_t k = 0; k < controls.size() && k < entries.size(); ++k)
    if (CMeasUnit* u = controls[k]->MeasUnit()) u->Copy(entries[k]);
  if (!reflectance) {
    // The new type must be in the module before SetDisplayMask is called, because the frame maps
    // the result bits by the module's type.
    const int previous = m->nResultType.exchange(dlg.m_nResultType);
    const uint16_t mask = control->wDisplayMask;
    // A window that shows no result keeps its mask. Otherwise, going from type 0 to type 2 turns
    // 0x07 into 0x13, and the views are refreshed only when the type has really changed.
    if (mask & (0x04 | 0x08 | 0x10)) {
      const uint16_t shown = CSovMesFrm::ResultMaskFor(mask, dlg.m_nResultType);
      control->wDisplayMask = shown;
      if (previous != dlg.m_nResultType) {
        frame.SetDisplayMask(shown);
        frame.RefreshKindViews();
        frame.RedrawViews();
      }
    }
  }
  frame.UpdateMeasureButtons();
}

// The empty function makes RunSetupDialogWith use the dialog's own DoModal.
void RunSetupDialog(CBasicApp& app, CSovMesFrm& frame, QWidget* parent) { RunSetupDialogWith(app, frame, parent, {}); }

}  // namespace orvex::basic
