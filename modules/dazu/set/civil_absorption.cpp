/*
 * Runs the absorption dialog: it builds the controls, collects a sample and a reference spectrum,
 * and hands the resulting correction to the host. A measurement goes from measure(), which sets
 * m_nPending and starts the device, to TakeSpectrum(), which stores the arriving spectrum,
 * recomputes and publishes under lock_, then to spectrumTaken(), which sets the buttons on the
 * user-interface thread. With files as the source, readFiles() or browse() fill a second pair of
 * spectra and the same computation uses those. lock_ is not recursive and DoDataExchange() takes
 * it, so UpdateData() is called before locking; the methods ending in Locked expect it to be held.
 */
#include "civil_absorption.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <array>
#include <map>

#include "modules/dazu/set/absorption_table.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::dazu {

namespace {

// The unit labels have no ids of their own.
constexpr int kExposureUnit = -1, kAveragingUnit = -2;

// Japanese id -> {Japanese, English}.
const std::map<int, platform::BilingualText>& texts() {
  // Control captions and message texts share this one map, keyed by the Japanese ids for both
  // languages. An id without an entry gives an empty text in text().
  static const std::map<int, platform::BilingualText> t = {
      {1330, {"吸収率補正", "Absorption"}},
      {3878, {"測定", "Measure"}},
      {3615, {"リファレンス", "Reference"}},
      {3875, {"保存", "Save"}},
      {3614, {"サンプル", "Sample"}},
      {3874, {"保存", "Save"}},
      {3617, {"露光時間", "Exposure Time"}},
      {3618, {"積算回数", "Averaging"}},
      {3877, {"データファイル", "Data File"}},
      {3619, {"リファレンス", "Reference"}},
      {3620, {"参照", "Ref"}},
      {3621, {"サンプル", "Sample"}},
      {3622, {"参照", "Ref"}},
      {3616, {"結果に適用", "Apply to the result"}},
      {2, {"閉じる", "Close"}},
      {kExposureUnit, {"ms", "ms"}},
      {kAveragingUnit, {"回", "times"}},
      {40013, {"測定中です。\n操作はキャンセルされました。", "Measurement is in progress.\nOperation is canceled."}},
      {2087, {"サンプルをセットして下さい。", "Set Sample."}},
      {2089, {"サンプルを取り外して下さい。", "Remove Sample."}},
  };
  return t;
}

// These ids do double duty: they find the control and they look up its caption, so a new control
// needs an entry in texts() too.
constexpr int kSource = 3878, kDataFile = 3877;
constexpr int kReference = 3615, kSaveReference = 3875, kSample = 3614, kSaveSample = 3874;
constexpr int kExposure = 3617, kAveraging = 3618;
constexpr int kRefFile = 3619, kBrowseRef = 3620, kSampleFile = 3621, kBrowseSample = 3622;
constexpr int kApply = 3616, kClose = framework::IDC_CANCEL;
// The controls a measurement disables until its spectrum arrives.
constexpr std::array<int, 4> kMeasureLocked = {kReference, kApply, kClose, kSample};

const char* const kSampleFilter = "Sample File ( *.txp )|*.txp|";
const char* const kReferenceFilter = "Reference File ( *.txp )|*.txp|";

}  // namespace

// The range 16 to 47 lets the modifier, arrow, Home, End, Insert and Delete keys through, while
// 32, the space bar, is held back. Letters (from 65), function keys (from 112) and 0, the answer
// for an unmapped key, are refused.
bool AbsorptionKeyPasses(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 96 && vk <= 105)) return true;
  if (vk == 8 || vk == 9 || vk == 12 || vk == 13) return true;
  return vk >= 16 && vk <= 47 && vk != 32;
}

// Qt gives the same key code for both digit blocks, so the keypad modifier decides: 5 is 53 on the
// main keyboard and 101 on the pad. Keys outside the ranges and the map, such as the minus sign or
// the decimal point, give 0.
int VirtualKeyOf(const QKeyEvent& e) {
  const int k = e.key();
  const bool pad = (e.modifiers() & Qt::KeypadModifier) != 0;
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return (pad ? 96 : '0') + (k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  static const std::map<int, int> keys = {
      {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Clear, 12},
      {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},   {Qt::Key_Control, 17},
      {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
      {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
      {Qt::Key_Home, 36},     {Qt::Key_Left, 37},     {Qt::Key_Up, 38},      {Qt::Key_Right, 39},
      {Qt::Key_Down, 40},     {Qt::Key_Select, 41},   {Qt::Key_Printer, 42}, {Qt::Key_Execute, 43},
      {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},  {Qt::Key_Help, 47},
      {Qt::Key_Meta, 91},     {Qt::Key_Menu, 93},     {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
  };
  auto it = keys.find(k);
  return it == keys.end() ? 0 : it->second;
}

CIVILAbsorption::CIVILAbsorption(colour::CChromixSettingParam& settings, bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1330 : 1331, parent), settings_(settings), japanese_(japanese) {
  setWindowTitle(QString::fromStdString(text(1330)));
  buildLayout();
}

CIVILAbsorption::~CIVILAbsorption() = default;

std::string CIVILAbsorption::text(int id) const {
  auto it = texts().find(id);
  return it == texts().end() ? std::string() : it->second.in(japanese_);
}

// Lays out the controls first and connects the handlers last, because the connections find each
// button by its id. The two radio buttons share the dialog as parent, which makes them exclude
// each other.
void CIVILAbsorption::buildLayout() {
  auto q = [this](int id) { return QString::fromStdString(text(id)); };
  auto* grid = new QGridLayout(this);
  auto* measureRadio = new QRadioButton(q(kSource), this);
  framework::setControlId(measureRadio, kSource);
  grid->addWidget(measureRadio, 0, 0, 1, 2);
  grid->addWidget(button(kReference, q(kReference)), 1, 0);
  grid->addWidget(button(kSaveReference, q(kSaveReference)), 1, 1);
  grid->addWidget(button(kSample, q(kSample)), 2, 0);
  grid->addWidget(button(kSaveSample, q(kSaveSample)), 2, 1);
  grid->addWidget(new QLabel(q(kExposure), this), 1, 2);
  grid->addWidget(edit(kExposure), 1, 3);
  grid->addWidget(new QLabel(q(kExposureUnit), this), 1, 4);
  grid->addWidget(new QLabel(q(kAveraging), this), 2, 2);
  grid->addWidget(edit(kAveraging), 2, 3);
  grid->addWidget(new QLabel(q(kAveragingUnit), this), 2, 4);
  auto* fileRadio = new QRadioButton(q(kDataFile), this);
  framework::setControlId(fileRadio, kDataFile);
  grid->addWidget(fileRadio, 3, 0, 1, 2);
  auto fileGroup = [&](int editId, int browseId, int row) {
    auto* box = new QGroupBox(q(editId), this);
    auto* line = new QHBoxLayout(box);
    QLineEdit* e = edit(editId);
    e->setParent(box);
    e->setMinimumWidth(260);
    QPushButton* b = button(browseId, q(browseId));
    b->setParent(box);
    line->addWidget(e, 1);
    line->addWidget(b);
    grid->addWidget(box, row, 0, 1, 5);
  };
  fileGroup(kRefFile, kBrowseRef, 4);
  fileGroup(kSampleFile, kBrowseSample, 5);
  grid->addWidget(check(kApply, q(kApply)), 6, 0, 1, 3);
  grid->addWidget(button(kClose, q(kClose)), 6, 4);
  // Only these two edits are watched by eventFilter(), which brings them the key filter and, for
  // the exposure, the range check on leaving.
  for (int id : {kExposure, kAveraging}) {
    if (auto* e = framework::findControl<QLineEdit>(this, id)) {
      e->setMaximumWidth(80);
      e->installEventFilter(this);
    }
  }
  // The signal used is clicked, which Qt does not emit for setChecked(). DoDataExchange() can
  // therefore set the radio buttons without starting OnSourceChanged().
  auto click = [this](int id, auto handler) {
    if (auto* b = framework::findControl<QAbstractButton>(this, id)) connect(b, &QAbstractButton::clicked, this, handler);
  };
  click(kSample, [this] { OnSample(); });
  click(kReference, [this] { OnReference(); });
  click(kApply, [this] { OnApply(); });
  click(kSource, [this] { OnSourceChanged(); });
  click(kDataFile, [this] { OnSourceChanged(); });
  click(kBrowseRef, [this] { OnBrowseReference(); });
  click(kBrowseSample, [this] { OnBrowseSample(); });
  click(kSaveSample, [this] { OnSaveSample(); });
  click(kSaveReference, [this] { OnSaveReference(); });
  click(kClose, [this] { OnCancel(); });
}

// Takes lock_ because the source and the use flag are also read by the thread that delivers the
// spectra. A caller already holding the lock would deadlock here.
void CIVILAbsorption::DoDataExchange(bool save) {
  std::lock_guard<std::mutex> g(lock_);
  ddxInt(save, kAveraging, m_nAveraging);
  ddxInt(save, kExposure, m_nExposureTime);
  ddxCheck(save, kApply, m_bApply);
  ddxText(save, kRefFile, m_sRefFile);
  ddxText(save, kSampleFile, m_sSampleFile);
  auto* measure = framework::findControl<QRadioButton>(this, kSource);
  auto* file = framework::findControl<QRadioButton>(this, kDataFile);
  if (!measure || !file) return;
  if (save) m_nSource = file->isChecked() ? 1 : 0;
  else (m_nSource == 1 ? file : measure)->setChecked(true);
}

// ---- The correction ----

void CIVILAbsorption::ComputeCorrection() {
  std::lock_guard<std::mutex> g(lock_);
  computeLocked();
}

// Needs lock_ held. Without a host, or for a window showing a loaded file, it returns before
// touching m_aCorrection and publishes nothing, so a correction set by LoadState() stays. The
// source picks the pair: measured spectra for 0, file spectra for 1.
void CIVILAbsorption::computeLocked() {
  if (!host_) return;
  const int n = host_->GroupPoints();
  if (host_->FromFile()) return;
  const bool file = m_nSource == 1;
  const std::vector<double>& sample = file ? m_aFileSample : m_aSample;
  const std::vector<double>& reference = file ? m_aFileRef : m_aRef;
  // A window that has not measured yet has no points in its group (the spectra are the
  // first window's): the reference's count stands for them.
  const size_t points = n > 0 ? static_cast<size_t>(n) : reference.size();
  m_aCorrection = dazu::ComputeCorrection(points, sample, reference);
  publishLocked();
}

// Needs lock_ held, which also keeps the order of locks: the dialog's first, then the one the host
// takes for its copy.
void CIVILAbsorption::publishLocked() {
  if (host_) host_->Publish(m_aCorrection, m_bApply);
}

// An empty correction is filled in the member itself, while a short one is padded only in the
// copy. With 3 values and 5 points the copy ends in two 1.0 values and the member still has 3. A
// longer correction is not cut, and apply may be null.
std::vector<double> CIVILAbsorption::CorrectionCopy(int points, int* apply) {
  std::lock_guard<std::mutex> g(lock_);
  if (m_aCorrection.empty() && points > 0) m_aCorrection.assign(static_cast<size_t>(points), 1.0);
  if (apply) *apply = m_bApply;
  std::vector<double> copy = m_aCorrection;
  if (points > 0 && copy.size() < static_cast<size_t>(points)) copy.resize(static_cast<size_t>(points), 1.0);
  return copy;
}

// Only stores the values; unlike SetApply() it does not publish them to the host.
void CIVILAbsorption::LoadState(const std::vector<double>& correction, int apply) {
  std::lock_guard<std::mutex> g(lock_);
  m_aCorrection = correction;
  m_bApply = apply ? 1 : 0;
}

void CIVILAbsorption::SetApply(int apply) {
  std::lock_guard<std::mutex> g(lock_);
  m_bApply = apply ? 1 : 0;
  publishLocked();
}

// ---- Tables ----

void CIVILAbsorption::ParseSpectrumTable(std::string_view text, std::vector<double>& target) {
  SpectrumTable t = dazu::ParseSpectrumTable(text);
  std::lock_guard<std::mutex> g(lock_);
  m_aFileHeader = std::move(t.header);
  m_aFileX = std::move(t.x);
  target = std::move(t.values);
}

const char* CIVILAbsorption::SplitRow(std::vector<std::string>& fields, const char* text, size_t length) {
  return dazu::SplitRow(fields, text, length);
}

bool CIVILAbsorption::FileExists(const std::string& path) { return dazu::FileExists(path); }

void CIVILAbsorption::readTable(const std::string& path, std::vector<double>& target) {
  std::string bytes;
  std::string why;
  // A file that cannot be read (missing, not a regular file, larger than any table) reads
  // as an empty text.
  if (!platform::readRegularFile(path, bytes, &why, kMaxTableBytes)) bytes.clear();
  ParseSpectrumTable(bytes, target);
}

// A path that does not open leaves the spectrum read earlier in place. The reference comes second,
// so when both files exist the shared header and x column are the reference's.
void CIVILAbsorption::readFiles() {
  if (FileExists(m_sSampleFile)) readTable(m_sSampleFile, m_aFileSample);
  if (FileExists(m_sRefFile)) readTable(m_sRefFile, m_aFileRef);
}

void CIVILAbsorption::browse(bool reference) {
  // Brings the typed values into the members first; otherwise the refresh at the end would
  // overwrite them with the old ones.
  UpdateData(TRUE);
  platform::FileDialogRequest r;
  r.open = true;
  r.defaultExtension = "TXP";
  r.fileName = reference ? m_sLastRefSave : m_sLastSampleSave;
  r.filter = reference ? kReferenceFilter : kSampleFilter;
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = platform::fileDialog(r);
  // No path means the dialog was cancelled and nothing changes. An empty path is stored as the
  // file name but reads no table.
  if (!path) return;
  (reference ? m_sRefFile : m_sSampleFile) = *path;
  if (!path->empty()) {
    readTable(*path, reference ? m_aFileRef : m_aFileSample);
    // The correction is not recomputed here: 3 makes the next arriving spectrum do it. Changing
    // the source or closing with "Data File" selected recomputes as well.
    m_nPending = 3;
  }
  UpdateData(FALSE);
}

void CIVILAbsorption::OnBrowseReference() { browse(true); }
void CIVILAbsorption::OnBrowseSample() { browse(false); }

void CIVILAbsorption::save(bool sample) {
  platform::FileDialogRequest r;
  r.open = false;
  r.defaultExtension = "TXP";
  r.filter = sample ? kSampleFilter : kReferenceFilter;
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  std::optional<std::string> path = platform::fileDialog(r);
  if (!path || path->empty()) return;
  // The table text is made under the lock and written after its release, so the spectra cannot
  // change while they are formatted and a slow disk does not block TakeSpectrum().
  std::string table;
  {
    std::lock_guard<std::mutex> g(lock_);
    const std::vector<double>& x = sample ? m_aSampleX : m_aRefX;
    const std::vector<double>& y = sample ? m_aSample : m_aRef;
    if (x.empty() || y.empty()) return;
    table = SpectrumTableText(x, y);
  }
  // A file that cannot be written is left as it was.
  if (!platform::replaceFileContents(*path, table.data(), table.size())) return;
  (sample ? m_sLastSampleSave : m_sLastRefSave) = *path;
}

void CIVILAbsorption::OnSaveSample() { save(true); }
void CIVILAbsorption::OnSaveReference() { save(false); }

// ---- Measuring ----

void CIVILAbsorption::OnSample() { measure(1); }
void CIVILAbsorption::OnReference() { measure(2); }

// Kind is 1 for the sample and 2 for the reference. The values are taken from the controls first,
// the refusals come before anything is changed, and a failed start undoes the locking. After a
// successful start the controls stay locked until spectrumTaken().
void CIVILAbsorption::measure(int kind) {
  UpdateData(TRUE);
  if (!host_ || host_->FromFile()) return;
  auto box = [this](int id, const char* caption) {
    platform::messageBox(HWND{}, text(id), caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  };
  if (host_->FirstWindowMeasuring()) {
    box(40013, "Error");
    return;
  }
  host_->ClearCorrectedSeries();
  // The prompt comes before the device is set up, so the sample can be inserted or removed before
  // the measurement begins.
  box(kind == 1 ? 2087 : 2089, "Information");
  // The earlier states are kept because they differ with the stage reached: after an opening, for
  // instance, the sample button is disabled and has to stay so if the start fails.
  std::array<bool, kMeasureLocked.size()> before{};
  for (size_t i = 0; i < kMeasureLocked.size(); ++i) {
    QWidget* w = GetDlgItem(kMeasureLocked[i]);
    before[i] = w && w->isEnabled();
    enableControl(kMeasureLocked[i], false);
  }
  setCloseAllowed(false);
  // The host's numbering is the reverse of kind: the sample (1) is announced as 2, the reference
  // (2) as 1.
  host_->SetAbsorption(kind == 1 ? 2 : 1);
  // Only the reference sets the exposure. The sample is measured with what the unit then has,
  // since a different exposure would scale the ratio of the two spectra.
  if (kind == 2) host_->SetExposure(m_nExposureTime);
  host_->SetAveraging(m_nAveraging);
  host_->SetRepeat(1);
  host_->Dark();
  host_->Dark();
  // Waiting before the start: the spectrum may arrive before the start has returned.
  m_nPending = kind;
  if (host_->StartMeasurement()) return;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Cleared under the lock because TakeSpectrum() tests the value again while holding it, and so
    // either finishes with the spectrum or sees that nothing is wanted.
    m_nPending = 0;
  }
  host_->SetAbsorption(0);
  for (size_t i = 0; i < kMeasureLocked.size(); ++i) enableControl(kMeasureLocked[i], before[i]);
  setCloseAllowed(true);
}

// The first look at m_nPending needs no lock and turns away the spectra nobody waits for. A
// spectrum the host does not accept leaves the value set, so the next one is tried. The measured
// spectrum is stored even when "Data File" is the source; it then has no effect on the correction.
void CIVILAbsorption::TakeSpectrum(int group, int frame) {
  const int kind = m_nPending.load();
  if (kind == 0 || !host_) return;
  std::vector<double> x, y;
  const bool measured = kind == 1 || kind == 2;
  // Only a spectrum of the first window's group is the one measured.
  if (measured && !host_->Spectrum(group, frame, x, y)) return;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The value may have changed while the spectrum was copied, for example when the dialog was
    // closed; the copy is then dropped.
    if (m_nPending.load() != kind) return;
    if (kind == 1) {
      m_aSampleX = std::move(x);
      m_aSample = std::move(y);
    } else if (kind == 2) {
      m_aRefX = std::move(x);
      m_aRef = std::move(y);
    }
    computeLocked();
    // Cleared last and still under the lock, so one request takes one spectrum even if two
    // deliveries overlap.
    m_nPending = 0;
  }
  // The host's value is put back to none only after a measurement; a file recomputation (3) never
  // set it.
  if (measured) host_->SetAbsorption(0);
  if (platform::isUiThread()) {
    spectrumTaken(kind);
    return;
  }
  // The dialog may be destroyed before the posted call runs. The QPointer is then null and the
  // call does nothing.
  QPointer<CIVILAbsorption> self(this);
  platform::postToUiThread([self, kind] {
    if (self) self->spectrumTaken(kind);
  });
}

// Guides the order of work. After the reference only the sample can be measured and the exposure
// is fixed, so both spectra share it; after the sample both can be measured again. Kind 3 locked
// no controls and therefore releases none.
void CIVILAbsorption::spectrumTaken(int kind) {
  if (kind == 1) {
    for (int id : {kReference, kSaveSample, kSample, kExposure}) enableControl(id, true);
  } else if (kind == 2) {
    for (int id : {kSample, kSaveReference}) enableControl(id, true);
    for (int id : {kReference, kExposure}) enableControl(id, false);
  }
  if (kind != 3) {
    enableControl(kApply, true);
    setCloseAllowed(true);
  }
}

// The flag is needed beside the disabled button because Escape and the window's close do not go
// through the button; OnCancel() and closeEvent() test it.
void CIVILAbsorption::setCloseAllowed(bool allowed) {
  closeAllowed_ = allowed;
  enableControl(kClose, allowed);
}

// ---- The other handlers ----

void CIVILAbsorption::OnApply() {
  UpdateData(TRUE);
  std::lock_guard<std::mutex> g(lock_);
  publishLocked();
}

// Switches to the other pair of spectra already in memory. A path typed by hand is not read here
// but at Close or at the next opening.
void CIVILAbsorption::OnSourceChanged() {
  UpdateData(TRUE);
  ComputeCorrection();
}

void CIVILAbsorption::OnExposureKillFocus() {
  UpdateData(TRUE);
  int longest = 2000;
  if (host_) {
    const std::string folder = host_->SettingsFolder();
    if (std::optional<std::string> ini = platform::findNoCase(folder, "Detcore.ini"))
      longest = platform::profileInt(*ini, "Main", "AutoGainMaxSec", 2000);
  }
  // A value out of range goes back to 19, not to the nearest limit: with a longest time of 2000,
  // an entry of 2500 becomes 19.
  if (m_nExposureTime < 1 || m_nExposureTime > longest) m_nExposureTime = 19;
  UpdateData(FALSE);
}

// Enables everything, then takes away what the current state does not allow, so these steps have
// to follow the loop. The use flag is not taken from the settings here; it keeps the value the
// dialog already has.
BOOL CIVILAbsorption::OnInitDialog() {
  // Each opening starts from the template's states.
  for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
  setCloseAllowed(true);
  const bool fromFile = host_ && host_->FromFile();
  if (fromFile) {
    enableControl(kSample, false);
    enableControl(kReference, false);
  }
  m_nExposureTime = settings_.AbsorptionExposureTime;
  m_nAveraging = settings_.AbsorptionAveraging;
  m_sRefFile = settings_.AbsorptionRefFile;
  m_sSampleFile = settings_.AbsorptionSampleFile;
  bool noSample = false, noReference = false;
  {
    // The spectra are tested under the lock, but the controls are changed after its release.
    std::lock_guard<std::mutex> g(lock_);
    m_nSource = settings_.AbsorptionFile == 1 ? 1 : 0;
    noSample = m_aSample.empty();
    noReference = m_aRef.empty();
  }
  if (noSample) enableControl(kSaveSample, false);
  if (noReference) enableControl(kSaveReference, false);
  if (m_nSource == 1) {
    readFiles();
    ComputeCorrection();
  }
  // Each opening begins with the reference: spectrumTaken() enables the sample button once that
  // has been measured.
  enableControl(kSample, false);
  // Comes last so that the controls show the values loaded above.
  UpdateData(FALSE);
  return TRUE;
}

// Does nothing while a measurement runs. A window with a loaded file leaves the settings
// untouched. The files are read again because a path may have been typed without browsing.
void CIVILAbsorption::OnCancel() {
  if (!closeAllowed_) return;
  UpdateData(TRUE);
  if (!(host_ && host_->FromFile())) {
    settings_.AbsorptionExposureTime = m_nExposureTime;
    settings_.AbsorptionAveraging = m_nAveraging;
    settings_.AbsorptionState = m_bApply;
    settings_.AbsorptionRefFile = m_sRefFile;
    settings_.AbsorptionSampleFile = m_sSampleFile;
    settings_.AbsorptionFile = m_nSource;
  }
  if (m_nSource == 1) {
    readFiles();
    ComputeCorrection();
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    // Drops a recomputation still waiting from browse(). Publishing follows in any case, since
    // ComputeCorrection() runs only for files and the use flag may have changed.
    m_nPending = 0;
    publishLocked();
  }
  // Calls the base directly: this class's own reject() leads back to OnCancel() and would recurse
  // without end.
  QDialog::reject();
}

// True means the key is swallowed. In the two number edits a letter such as A (65) is dropped,
// while Tab (9) and Backspace (8) still work; other controls are not filtered.
bool CIVILAbsorption::PreTranslateMessage(QObject* target, QEvent* event) {
  if (!event || event->type() != QEvent::KeyPress) return false;
  const int id = framework::controlIdOf(qobject_cast<QWidget*>(target));
  if (id != kExposure && id != kAveraging) return false;
  return !AbsorptionKeyPasses(VirtualKeyOf(*static_cast<QKeyEvent*>(event)));
}

bool CIVILAbsorption::eventFilter(QObject* watched, QEvent* event) {
  if (PreTranslateMessage(watched, event)) return true;
  // Opening the edit's context menu also takes the focus, with the popup reason, and must not
  // reset a half-typed number. The visibility test leaves out the focus lost while the dialog is
  // being hidden.
  if (event->type() == QEvent::FocusOut &&
      framework::controlIdOf(qobject_cast<QWidget*>(watched)) == kExposure &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && isVisible())
    OnExposureKillFocus();
  return CSovDialog::eventFilter(watched, event);
}

// A spontaneous show comes from the window system, such as a restore after minimising. It is left
// out so that the entries made so far are not replaced by the settings.
void CIVILAbsorption::showEvent(QShowEvent* event) {
  // Every opening initialises the dialog (the base initialises once).
  if (!event->spontaneous()) OnInitDialog();
  QDialog::showEvent(event);
}

// When closing is allowed, the base's handler calls reject() for a visible dialog, so the window's
// close stores the settings just as the button does.
void CIVILAbsorption::closeEvent(QCloseEvent* event) {
  if (!closeAllowed_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CIVILAbsorption::reject() {
  // Escape and the window's close are Close.
  OnCancel();
}

}  // namespace orvex::dazu
