/*
 * Builds the colour page of the measurement setup dialog and carries its values between the
 * application and the widgets. RunColourSetupDialog loads the settings, a copy of each control's
 * unit selection and the unit list, and writes them back only when the dialog ends with OK. In
 * between, the handlers read the widgets into the members with UpdateData(TRUE), change the
 * members or the current entry, and mostly finish with UpdateData(FALSE), so a change made before
 * the first read would be overwritten. A source is a unit's index, or -1 with a path when it is a
 * file, which the list shows as one extra row after the units.
 */
#include "modules/colour/window/setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "framework/core/sovbaseapp.h"
#include "modules/colour/app/app.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/app/lamp.h"
#include "modules/colour/common/setup_entries.h"
#include "modules/colour/window/colour_frame.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::colour {

using namespace orvex::framework;

namespace {

// The row after the seven fixed illuminants. Rows 0 to 6 are stored directly as LampType, while
// row 7 is stored as LampType -1 with the path in LampFile.
constexpr int kFileItemIlluminant = 7;

struct Twin {
  const char* japanese;
  const char* english;
};

// The table is built at the first call and then kept. In the file filters a bar separates the
// description from the pattern, so both languages need the same bars.
const std::map<int, Twin>& texts() {
  static const std::map<int, Twin> t = {
      {101, {"色測定設定", "Color Measurement Setup"}},
      {40009, {"光源色測定", "Lighit Source Color Measurement"}},
      {40011, {"物体色測定", "Non-Luminous object Color Measurement"}},
      {40101, {"自動", "Auto"}},
      {40103, {"昼光(Tcp>=4600K)", "daylight(Tcp>=4600K)"}},
      {30009, {"反射率", "Reflectance"}},
      {20101, {"校正データ ( *.txp )|*.txp||", "Calibration Data ( *.txp )|*.txp||"}},
      {20103, {"ランプデータ ( *.lmp )|*.lmp||", "Lamp Data ( *.lmp )|*.lmp||"}},
      {30007,
       {"データ : %s\nリファレンス : %s\n2台の検出器間で校正データ測定を行います\nよろしいですか?",
        "Data : %s\nReference : %s\nThis operation will make a calibration data measurement between two "
        "detectors\nOK?"}},
      {30103, {"データの取得に失敗しました", "Get data failure"}},
      {30105, {"データの保存に失敗しました", "Save data failure"}},
      {30107, {"パラメータが不正です", "Invalid Parameter"}},
      // Control texts of the template.
      {3506, {"標準光源", "Standard Illuminants"}},
      {3103, {"色差 (Lab,Luv)", "Color Difference (Lab,Luv)"}},
      {3507, {"基準", "Reference"}},
      {3508, {"リファレンス", "Reference"}},
      {3520, {"構成", "Configration"}},
      {3509, {"データ", "Data"}},
      {3501, {"校正データを使用", "Use Calibration Data"}},
      {3515, {"校正開始", "Start Calibration"}},
      {3518, {"演色評価数", "Color rendering index"}},
  };
  return t;
}

bool japanese() { return IsJapaneseLanguage() != 0; }

// Both kinds of slash count as separators: "C:\data\a.txp" gives "a.txp". A path without one comes
// back whole.
std::string nameAndExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// fromStdString reads the bytes as UTF-8, so the texts of the table and the paths have to be in
// that encoding.
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// An unknown id gives an empty string, which OnLampFile takes as a reason not to open its file
// dialog.
std::string ColourSetupText(int id) {
  auto it = texts().find(id);
  if (it == texts().end()) return std::string();
  return japanese() ? it->second.japanese : it->second.english;
}

CDlgSovMesSetupMes::CDlgSovMesSetupMes(QWidget* parent) : CSovBaseSetupDlg(101, parent) {
  setWindowTitle(qs(ColourSetupText(101)));
  // The photon-counting group stays hidden and disabled; its values pass through.
  if (QWidget* photon = GetDlgItem(IDC_SETUP_PHOTON)) {
    // The group box is hidden rather than the single control, except when the parent is the dialog
    // itself: hiding that would hide the whole dialog.
    QWidget* group = photon->parentWidget() && photon->parentWidget() != this ? photon->parentWidget() : photon;
    group->hide();
    group->setEnabled(false);
  }
  // row is the running grid row. A line that uses row without ++ shares its row with the next one,
  // so a new control must advance it exactly once per visible row.
  QGridLayout* g = ModuleArea();
  int row = 0;
  // The PL/EL build measures light sources only: its list has the one type.
  if (ActiveColourProfile().plel)
    g->addWidget(combo(IDC_COL_MEASTYPE, {qs(ColourSetupText(40009))}), row++, 0, 1, 4);
  else
    g->addWidget(combo(IDC_COL_MEASTYPE, {qs(ColourSetupText(40009)), qs(ColourSetupText(40011))}), row++, 0, 1, 4);
  // The object-colour row and the light-source rows share their place: one set is shown.
  g->addWidget(label(IDC_COL_ILLUMINANT_LABEL, qs(ColourSetupText(3506))), row, 0, 1, 2);
  // The order is the stored LampType, A being 0 and D75 being 6. A new fixed illuminant must go at
  // the end and raise kFileItemIlluminant with it.
  g->addWidget(combo(IDC_COL_ILLUMINANT, {"A", "B", "C", "D50", "D55", "D65", "D75"}), row, 2);
  g->addWidget(button(IDC_COL_LAMPFILE, "..."), row++, 3);
  g->addWidget(combo(IDC_COL_RENDERINGREF, {qs(ColourSetupText(40101)), qs(ColourSetupText(40103))}), row++, 1, 1, 3);
  // This check box and the rendering label and list below lie in the same grid row. ShowControls
  // keeps them from being visible together.
  g->addWidget(check(IDC_COL_DELTACOLOR, qs(ColourSetupText(3103))), row, 0, 1, 4);
  g->addWidget(label(IDC_COL_RENDERING_LABEL, qs(ColourSetupText(3518))), row, 0, 1, 2);
  g->addWidget(combo(IDC_COL_RENDERING, {"Ra,R1-R15", "Ra,R9-R15", "Ra"}), row++, 2, 1, 2);
  g->addWidget(label(IDC_COL_DIFFREF_LABEL, qs(ColourSetupText(3507))), row, 0);
  g->addWidget(edit(IDC_COL_DIFFREF_PATH), row, 1, 1, 2);
  g->addWidget(button(IDC_COL_DIFFREF_FILE, "..."), row++, 3);
  g->addWidget(new QLabel(qs(ColourSetupText(3520)), this), row++, 0, 1, 4);
  g->addWidget(combo(IDC_COL_ENTRY), row++, 0, 1, 2);
  g->addWidget(new QLabel(qs(ColourSetupText(3509)), this), row, 0, 1, 1);
  g->addWidget(combo(IDC_COL_DATA), row, 1, 1, 2);
  g->addWidget(button(IDC_COL_DATAFILE, "..."), row++, 3);
  // The rows from the data list down read as a formula: data over the fraction line, the reference
  // below it, and the calibration file as the factor after "x".
  g->addWidget(label(IDC_COL_EQUALS, "="), row, 0);
  g->addWidget(label(IDC_COL_FRACTION, QString(62, '_')), row++, 1, 1, 3);
  g->addWidget(label(IDC_COL_REFERENCE_LABEL, qs(ColourSetupText(3508))), row, 0);
  g->addWidget(combo(IDC_COL_REFERENCE), row, 1, 1, 2);
  g->addWidget(button(IDC_COL_REFERENCEFILE, "..."), row++, 3);
  g->addWidget(check(IDC_COL_USECALIBRATION, qs(ColourSetupText(3501))), row++, 0, 1, 4);
  g->addWidget(label(IDC_COL_TIMES, "x"), row, 0);
  g->addWidget(edit(IDC_COL_CALIBRATIONPATH), row, 1, 1, 2);
  g->addWidget(button(IDC_COL_CALIBRATIONFILE, "..."), row++, 3);
  g->addWidget(button(IDC_COL_STARTCALIBRATION, qs(ColourSetupText(3515))), row++, 1, 1, 3);
  for (int id : {IDC_COL_DIFFREF_PATH, IDC_COL_CALIBRATIONPATH})
    if (auto* e = findControl<QLineEdit>(this, id)) e->setReadOnly(true);
  // The Cancel button is not visible: the close box leaves the dialog.
  if (QWidget* cancel = GetDlgItem(IDC_CANCEL)) cancel->hide();
  // activated comes from a user's choice and not from setCurrentIndex, so the handlers can refill
  // and select in the lists without calling each other.
  auto onCombo = [this](int id, auto handler) {
    if (QComboBox* c = Combo(id)) connect(c, qOverload<int>(&QComboBox::activated), this, handler);
  };
  // Looking up QAbstractButton covers push buttons and check boxes alike. clicked is not sent by
  // setChecked, so UpdateData(FALSE) does not start a handler.
  auto onClick = [this](int id, auto handler) {
    if (auto* b = findControl<QAbstractButton>(this, id)) connect(b, &QAbstractButton::clicked, this, handler);
  };
  onCombo(IDC_COL_MEASTYPE, [this] { OnMeasTypeChanged(); });
  onCombo(IDC_COL_ENTRY, [this] { OnEntryChanged(); });
  onCombo(IDC_COL_DATA, [this] { OnSourceChanged(true); });
  onCombo(IDC_COL_REFERENCE, [this] { OnSourceChanged(false); });
  onClick(IDC_COL_DELTACOLOR, [this] { OnDeltaColor(); });
  onClick(IDC_COL_LAMPFILE, [this] { OnLampFile(); });
  onClick(IDC_COL_DIFFREF_FILE, [this] { OnReferFile(); });
  onClick(IDC_COL_DATAFILE, [this] { OnSourceFile(true); });
  onClick(IDC_COL_REFERENCEFILE, [this] { OnSourceFile(false); });
  onClick(IDC_COL_USECALIBRATION, [this] { OnUseCalibration(); });
  onClick(IDC_COL_CALIBRATIONFILE, [this] { OnCalibrationFile(); });
  onClick(IDC_COL_STARTCALIBRATION, [this] { OnStartCalibration(); });
}

CDlgSovMesSetupMes::~CDlgSovMesSetupMes() = default;

QComboBox* CDlgSovMesSetupMes::Combo(int id) const { return findControl<QComboBox>(this, id); }

// isHidden is tested instead of !isVisible, so the answer also holds before the dialog itself is
// on the screen.
bool CDlgSovMesSetupMes::IsShown(int id) const {
  QWidget* w = GetDlgItem(id);
  return w && w->isEnabled() && !w->isHidden();
}

// The result is both the position in units_ and the row in the source lists. With equal indices
// the first unit wins; -1 means no such unit.
int CDlgSovMesSetupMes::FindUnitIndex(int id) const {
  for (size_t i = 0; i < units_.size(); ++i)
    if (units_[i].nIndex == id) return static_cast<int>(i);
  return -1;
}

// Stored types count from 1 and list rows from 0, so RenderingType 3 becomes row 2. A rendering or
// daylight type outside its range leaves the member as it was.
void CDlgSovMesSetupMes::SetSettingParam(const CSovMesSettingParam* param) {
  CSovBaseSetupDlg::SetSettingParam(param);
  const auto* s = dynamic_cast<const CChromixSettingParam*>(param);
  if (!s) return;
  if (s->LampType < 0 && !s->LampFile.empty()) {
    m_strLampFile = s->LampFile;
    m_nIlluminant = kFileItemIlluminant;
  } else {
    // A type outside the list shows no selection (and is stored back unchanged).
    m_nIlluminant = s->LampType >= 0 && s->LampType < kFileItemIlluminant ? s->LampType : -1;
  }
  // A stored object colour (2) selects nothing in the PL/EL build's list of one.
  m_nMeasType = -1;
  if (s->ColorMeasType == 1 || (s->ColorMeasType == 2 && !ActiveColourProfile().plel)) m_nMeasType = s->ColorMeasType - 1;
  m_strReferFile = s->LampReferFile;
  m_bDeltaColor = s->UseDeltaColor;
  if (s->RenderingType >= 1 && s->RenderingType <= 3) m_nRendering = s->RenderingType - 1;
  if (s->DayLightType == 1 || s->DayLightType == 2) m_nRenderingRef = s->DayLightType - 1;
  if (isVisible()) ShowControls();
}

// The reverse of SetSettingParam: row 2 of the rendering list is stored as 3. A member at -1
// writes nothing, so a stored value the lists cannot show survives OK.
void CDlgSovMesSetupMes::GetSettingParam(CSovMesSettingParam* param) {
  CSovBaseSetupDlg::GetSettingParam(param);
  auto* s = dynamic_cast<CChromixSettingParam*>(param);
  if (!s) return;
  if (m_nIlluminant >= 0 && m_nIlluminant < kFileItemIlluminant) {
    s->LampType = m_nIlluminant;
    // A fixed illuminant drops the lamp file, so that type and file do not contradict each other
    // at the next load.
    s->LampFile.clear();
  } else if (m_nIlluminant == kFileItemIlluminant) {
    s->LampType = -1;
    s->LampFile = m_strLampFile;
  }
  if (m_nMeasType == 0 || m_nMeasType == 1) s->ColorMeasType = static_cast<int16_t>(m_nMeasType + 1);
  if (m_nRendering >= 0 && m_nRendering <= 2) s->RenderingType = m_nRendering + 1;
  if (m_nRenderingRef == 0 || m_nRenderingRef == 1) s->DayLightType = m_nRenderingRef + 1;
  s->LampReferFile = m_strReferFile;
  // Without a reference file the colour difference is stored as off, whatever the check box says.
  s->UseDeltaColor = m_strReferFile.empty() ? 0 : m_bDeltaColor;
}

void CDlgSovMesSetupMes::DoDataExchange(bool save) {
  CSovBaseSetupDlg::DoDataExchange(save);
  // A list without a selection leaves its member as it was.
  auto combo = [&](int id, int& value) {
    // The exchange works on a copy so that a negative position read from the list can be dropped.
    // When loading, the value passes through unchanged.
    int v = value;
    ddxCombo(save, id, v);
    if (!save || v >= 0) value = v;
  };
  combo(IDC_COL_ENTRY, m_nEntry);
  combo(IDC_COL_DATA, m_nData);
  combo(IDC_COL_REFERENCE, m_nReference);
  ddxCheck(save, IDC_COL_USECALIBRATION, m_bUseCalibration);
  ddxText(save, IDC_COL_CALIBRATIONPATH, m_strCalibrationPath);
  combo(IDC_COL_ILLUMINANT, m_nIlluminant);
  combo(IDC_COL_MEASTYPE, m_nMeasType);
  ddxCheck(save, IDC_COL_DELTACOLOR, m_bDeltaColor);
  ddxText(save, IDC_COL_DIFFREF_PATH, m_strReferFile);
  combo(IDC_COL_RENDERING, m_nRendering);
  combo(IDC_COL_RENDERINGREF, m_nRenderingRef);
}

// Enabled and visible are switched together; IsShown requires both.
void CDlgSovMesSetupMes::showControl(int id, bool on) {
  if (QWidget* w = GetDlgItem(id)) {
    w->setEnabled(on);
    w->setVisible(on);
  }
}

// The three list positions are taken from the widgets, not from the members. Members changed by
// code must therefore be written with UpdateData(FALSE) first, or this call replaces them with the
// old rows.
void CDlgSovMesSetupMes::ShowControls() {
  auto position = [this](int id, int& value) {
    if (QComboBox* c = Combo(id)) value = c->currentIndex();
  };
  position(IDC_COL_MEASTYPE, m_nMeasType);
  position(IDC_COL_ILLUMINANT, m_nIlluminant);
  position(IDC_COL_RENDERINGREF, m_nRenderingRef);
  // Only row 0 is light source. A list without a selection (-1) therefore shows the object-colour
  // controls.
  const bool light = m_nMeasType == 0;
  auto* delta = findControl<QCheckBox>(this, IDC_COL_DELTACOLOR);
  auto* calibration = findControl<QCheckBox>(this, IDC_COL_USECALIBRATION);
  for (int id : {IDC_COL_ILLUMINANT_LABEL, IDC_COL_ILLUMINANT, IDC_COL_LAMPFILE, IDC_COL_DELTACOLOR,
                 IDC_COL_REFERENCE_LABEL, IDC_COL_REFERENCE, IDC_COL_REFERENCEFILE, IDC_COL_EQUALS, IDC_COL_FRACTION,
                 IDC_COL_USECALIBRATION, IDC_COL_STARTCALIBRATION})
    showControl(id, !light);
  // The reference path depends on two conditions, object colour and the checked box, and so does
  // the calibration path below. The check state is read from the widget, so it must be up to date
  // there.
  for (int id : {IDC_COL_DIFFREF_LABEL, IDC_COL_DIFFREF_PATH, IDC_COL_DIFFREF_FILE})
    showControl(id, !light && delta && delta->isChecked());
  for (int id : {IDC_COL_TIMES, IDC_COL_CALIBRATIONPATH, IDC_COL_CALIBRATIONFILE})
    showControl(id, !light && calibration && calibration->isChecked());
  for (int id : {IDC_COL_RENDERING_LABEL, IDC_COL_RENDERING, IDC_COL_RENDERINGREF}) showControl(id, light);
}

// Rows follow units_, with row 0 labelled "NOT USED" whatever its unit is called. With three units
// the rows are 0 to 2 and a file becomes row 3, which is why the handlers compare the row count
// with units_.size().
void CDlgSovMesSetupMes::fillSource(QComboBox* box, int unit, const std::string& path, bool fullPath) {
  if (!box) return;
  box->clear();
  for (size_t i = 0; i < units_.size(); ++i) box->addItem(i == 0 ? QString("NOT USED") : qs(units_[i].strName));
  if (unit == -1) {
    box->addItem(qs(fullPath ? path : nameAndExtension(path)));
    box->setCurrentIndex(box->count() - 1);
  } else {
    // A unit missing from the list gives -1, which clears the selection.
    box->setCurrentIndex(FindUnitIndex(unit));
  }
}

// Fills both lists from the current entry and then reads their positions back into the members.
// Without that, the next UpdateData(FALSE) would select the rows of the previous entry.
void CDlgSovMesSetupMes::fillSourceLists(bool fullPath) {
  CMeasColUnit* e = current();
  fillSource(Combo(IDC_COL_DATA), e ? e->nFirstUnit : 0, e ? e->strFirstFile : std::string(), fullPath);
  fillSource(Combo(IDC_COL_REFERENCE), e ? e->nSecondUnit : 0, e ? e->strSecondFile : std::string(), fullPath);
  if (QComboBox* c = Combo(IDC_COL_DATA)) m_nData = c->currentIndex();
  if (QComboBox* c = Combo(IDC_COL_REFERENCE)) m_nReference = c->currentIndex();
}

// The lists are built from entries_ and units_, so SetEntries must come before the dialog is
// shown. Entry names count from 1, as in "Reflectance 1".
BOOL CDlgSovMesSetupMes::OnInitDialog() {
  CSovBaseSetupDlg::OnInitDialog();
  if (QComboBox* box = Combo(IDC_COL_ENTRY)) {
    box->clear();
    const std::string word = ColourSetupText(30009);
    for (size_t k = 1; k <= entries_.size(); ++k)
      box->addItem(qs(platform::strformatC("%s %d", word.c_str(), static_cast<int>(k))));
  }
  m_nEntry = 0;
  fillSourceLists(true);
  if (CMeasColUnit* e = current()) {
    m_bUseCalibration = e->nCalibration;
    m_strCalibrationPath = e->strCalibrationFile;
  }
  if (QComboBox* box = Combo(IDC_COL_ILLUMINANT)) {
    while (box->count() > kFileItemIlluminant) box->removeItem(kFileItemIlluminant);
    // The file row must exist before UpdateData(FALSE) can select it. It is added only when the
    // settings name a lamp file.
    if (m_nIlluminant >= kFileItemIlluminant) box->addItem(qs(m_strLampFile));
  }
  // This must precede ShowControls, which reads the list positions and check boxes back from the
  // widgets.
  UpdateData(FALSE);
  ShowControls();
  return TRUE;
}

void CDlgSovMesSetupMes::OnMeasTypeChanged() { ShowControls(); }

void CDlgSovMesSetupMes::OnDeltaColor() {
  UpdateData(TRUE);
  ShowControls();
  UpdateData(FALSE);
}

// Earlier file rows are removed before the new one is added, so the file lands on row 7 again. If
// browsing gives no path, list and members keep the old lamp.
void CDlgSovMesSetupMes::OnLampFile() {
  UpdateData(TRUE);
  const std::string filter = ColourSetupText(20103);
  if (filter.empty()) return;
  std::string path = m_strLampFile;
  if (!BrowseDataFile(&path, filter.c_str())) return;
  if (QComboBox* box = Combo(IDC_COL_ILLUMINANT)) {
    while (box->count() > kFileItemIlluminant) box->removeItem(kFileItemIlluminant);
    box->addItem(qs(path));
  }
  m_strLampFile = path;
  m_nIlluminant = kFileItemIlluminant;
  UpdateData(FALSE);
}

void CDlgSovMesSetupMes::OnReferFile() {
  UpdateData(TRUE);
  std::string path = m_strReferFile;
  if (!BrowseDataFile(&path, nullptr)) return;
  m_strReferFile = path;
  UpdateData(FALSE);
}

// The first UpdateData also reads the check box and path of the entry being left; the lines below
// replace them with the new entry's values. Nothing is lost, because the handlers store each edit
// in its entry at once.
void CDlgSovMesSetupMes::OnEntryChanged() {
  UpdateData(TRUE);
  fillSourceLists(false);
  if (CMeasColUnit* e = current()) {
    m_bUseCalibration = e->nCalibration;
    m_strCalibrationPath = e->strCalibrationFile;
  }
  // Written before ShowControls, which decides about the calibration path from the check box
  // itself.
  UpdateData(FALSE);
  ShowControls();
}

void CDlgSovMesSetupMes::OnSourceChanged(bool data) {
  const int n = static_cast<int>(units_.size());
  UpdateData(TRUE);
  QComboBox* box = Combo(data ? IDC_COL_DATA : IDC_COL_REFERENCE);
  // Choosing a unit discards the file row. With three units and a file in row 3, choosing row 1
  // removes row 3; choosing row 3 itself keeps it.
  if (box && box->count() > n && box->currentIndex() >= 0 && box->currentIndex() < n) box->removeItem(n);
  if (QComboBox* c = Combo(IDC_COL_DATA); c && c->currentIndex() >= 0) m_nData = c->currentIndex();
  if (QComboBox* c = Combo(IDC_COL_REFERENCE); c && c->currentIndex() >= 0) m_nReference = c->currentIndex();
  std::vector<int> ids;
  for (const CDevUnit& u : units_) ids.push_back(u.nIndex);
  if (!ids.empty()) ids[0] = 0;  // the placeholder: "NOT USED"
  CSetupMesEntries rules(entries_, ids);
  // entries_ is replaced only when the rules accept the selection.
  if (rules.ApplySourceSelection(m_nEntry, m_nData, m_nReference)) entries_ = rules.Entries();
}

// The list shows the bare file name while the entry keeps the full path. The mark -1 is what makes
// fillSource add the file row again when this entry is next selected.
void CDlgSovMesSetupMes::OnSourceFile(bool data) {
  UpdateData(TRUE);
  std::string path;
  if (BrowseDataFile(&path, nullptr)) {
    const int n = static_cast<int>(units_.size());
    if (QComboBox* box = Combo(data ? IDC_COL_DATA : IDC_COL_REFERENCE)) {
      // A previous file row goes first, so the list holds at most one.
      if (box->count() > n) box->removeItem(box->count() - 1);
      box->addItem(qs(nameAndExtension(path)));
      box->setCurrentIndex(box->count() - 1);
    }
    if (CMeasColUnit* e = current()) {
      (data ? e->nFirstUnit : e->nSecondUnit) = -1;
      (data ? e->strFirstFile : e->strSecondFile) = path;
    }
    // The new row is read into the members before UpdateData(FALSE), which would otherwise select
    // the old one again.
    if (QComboBox* c = Combo(IDC_COL_DATA)) m_nData = c->currentIndex();
    if (QComboBox* c = Combo(IDC_COL_REFERENCE)) m_nReference = c->currentIndex();
  }
  UpdateData(FALSE);
}

// The switch goes into the entry immediately, so it is still there after another entry has been
// selected and left.
void CDlgSovMesSetupMes::OnUseCalibration() {
  UpdateData(TRUE);
  if (CMeasColUnit* e = current()) e->nCalibration = m_bUseCalibration;
  ShowControls();
  UpdateData(FALSE);
}

void CDlgSovMesSetupMes::OnCalibrationFile() {
  UpdateData(TRUE);
  std::string path = m_strCalibrationPath;
  if (!BrowseDataFile(&path, nullptr)) return;
  m_strCalibrationPath = path;
  if (CMeasColUnit* e = current()) e->strCalibrationFile = path;
  UpdateData(FALSE);
}

// Measures the ratio between the entry's two units and saves it as a calibration file. The entry
// changes only at the very end, so declining, cancelling or a failure at any step leaves it as it
// was.
void CDlgSovMesSetupMes::OnStartCalibration() {
  UpdateData(TRUE);
  CMeasColUnit* e = current();
  const HWND self = platform::windowHandleOf(this);
  const std::string title = ColourSetupText(101);
  auto message = [&](int id) { platform::messageBox(self, ColourSetupText(id), title, platform::MB_OK); };
  // A missing entry counts as -1, the same value as a file source, so both end at the
  // invalid-parameter message.
  const int d = e ? e->nFirstUnit : -1, r = e ? e->nSecondUnit : -1;
  // Both units must name units of the list.
  const int di = d > 0 ? FindUnitIndex(d) : -1, ri = r > 0 ? FindUnitIndex(r) : -1;
  // Index 0 passes the tests for negative values but has di or ri at -1, so "NOT USED" is refused
  // too. The same unit on both sides is refused as well.
  if (d < 0 || r < 0 || d == r || di < 0 || ri < 0) {
    message(30107);
    return;
  }
  std::string question = ColourSetupText(30007);
  // The first replacement uses up the first placeholder, so the second search finds the place of
  // the reference unit.
  if (size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, units_[static_cast<size_t>(di)].strName);
  if (size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, units_[static_cast<size_t>(ri)].strName);
  if (platform::messageBox(self, question, title, platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  std::vector<double> ratio;
  if (!control_ || !control_->CalcUnitRatio(d, r, ratio)) {
    message(30103);
    return;
  }
  platform::FileDialogRequest request;
  request.open = false;
  request.parent = self;
  request.defaultExtension = "TXP";
  request.filter = ColourSetupText(20101);
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = platform::fileDialog(request);
  // Cancelling the save dialog drops the measured ratio without a message.
  if (!path) return;
  if (!ExportData(path->c_str(), &ratio)) {
    message(30105);
    return;
  }
  m_strCalibrationPath = *path;
  // e cannot be null here: without an entry both indices were -1 and the method has already
  // returned.
  e->strCalibrationFile = *path;
  UpdateData(FALSE);
}

// A caller can pass modal to run the dialog in place of DoModal; its result must be IDC_OK for
// anything to be stored. Without a module, a control or settings no dialog appears.
void RunColourSetupDialog(CSovMesFrm& frame, QWidget* parent, const std::function<int(CDlgSovMesSetupMes&)>& modal) {
  CChromixApp& app = frame.ColourApp();
  CChromixModule* m = app.ColourModule();
  CSovMesControl* control = frame.Control();
  CChromixSettingParam* s = app.Settings();
  if (!m || !control || !s) return;
  CDlgSovMesSetupMes dlg(parent ? parent : &frame);
  dlg.SetMesControl(control);
  dlg.SetSettingParam(s);
  std::vector<CSovMesControl*> controls = app.Controls();
  std::vector<CMeasColUnit> entries;
  for (CSovMesControl* c : controls) {
    auto* u = dynamic_cast<CMeasColUnit*>(c->MeasUnit());
    CMeasColUnit e;
    // A colour unit is copied whole. For a plain unit only the base part is assigned and the
    // colour fields keep their defaults. A control without a unit still adds a default entry, so
    // entry k keeps belonging to control k.
    if (u) e = *u;
    else if (c->MeasUnit()) static_cast<CMeasUnit&>(e) = *c->MeasUnit();
    entries.push_back(e);
  }
  std::vector<CDevUnit> units;
  // An empty slot becomes a default unit instead of being skipped, which keeps list rows equal to
  // positions in the module's unit list.
  for (const auto& u : m->units) units.push_back(u ? *u : CDevUnit());
  dlg.SetEntries(entries, units);
  if ((modal ? modal(dlg) : dlg.DoModal()) != IDC_OK) return;
  dlg.GetSettingParam(s);
  dlg.GetEntries(entries);
  // Entries go back by position, up to the shorter of the two lists. Controls without a unit are
  // passed over.
  for (size_t k = 0; k < controls.size() && k < entries.size(); ++k) {
    CMeasUnit* u = controls[k]->MeasUnit();
    if (auto* colour = dynamic_cast<CMeasColUnit*>(u)) colour->Copy(entries[k]);
    else if (u) u->Copy(entries[k]);
  }
  // These three calls come after the write-back, so whatever they read from the settings or units
  // is already the new choice.
  BuildLampSpectrum(s);
  frame.UpdateMeasureButtons();
  frame.ApplyKindMask();
}

}  // namespace orvex::colour
