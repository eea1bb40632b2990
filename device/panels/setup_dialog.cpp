/*
 * Shows and edits the stored settings of each open detector unit on its own tab of a modeless
 * dialog. Lists, boxes and buttons report user actions to onCommand, which picks the handler. The
 * handler changes the unit's setting record, after asking the unit where the hardware or a
 * correction file must accept the value, and a refresh then shows the record again. The record is
 * therefore the shared truth, and the page's m_ members are a working copy moved to and from the
 * controls by UpdateData. While a handler runs a nested dialog, a counter in the outer dialog
 * postpones its deletion until that handler is done.
 */
#include "setup_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cstring>

#include "control_ids.h"
#include "control_panel.h"
#include "device/calib/calib_dialogs.h"
#include "device/detcore_app.h"
#include "device/resources.h"
#include "device/sov_ctrl.h"
#include "framework/kit/number_edit.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "small_dialogs.h"
#include "tab_sheet.h"

namespace orvex::device {

namespace plat = orvex::platform;
using framework::CNumberEdit;

namespace {

// The module ini's sections are read into a buffer of this many characters.
constexpr size_t kSectionChars = 16384;

// The text of the page template in the module's language.
QString pageText(bool ja, const char* japanese, const char* english) { return templateText({japanese, english}, ja); }

// Copies text into a field of size bytes, cut to size - 1 bytes between two characters.
void copyField(char* field, size_t size, const std::string& text) {
  // The size must be at least 1, since one byte is kept for the terminator. UTF-8 continuation
  // bytes have the form 10xxxxxx, so the cut moves back until it stands before a lead byte. With
  // size 4 and the text "a" plus a three-byte character, n starts at 3, falls within the
  // character, drops to 1, and only "a" is stored.
  size_t n = std::min(text.size(), size - 1);
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The lines of a section of the module ini as a buffer of kSectionChars characters holds
// them.
std::vector<std::string> sectionLines(const std::string& ini, const char* section) {
  std::vector<char> buffer(kSectionChars, '\0');
  // The section arrives as consecutive zero-terminated lines. The walk below steps from one
  // terminator to the next and ends at the first empty line, which the zero-filled buffer also
  // supplies for an empty section.
  plat::profileSection(ini, section, buffer.data(), buffer.size());
  std::vector<std::string> lines;
  for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size(); p += strlen(p) + 1) lines.emplace_back(p);
  return lines;
}

// Looks at the last four characters without regard to case, so "law.SPC" counts as well as
// "law.spc". The length test keeps the subtraction from wrapping round for shorter paths.
bool isSpc(const std::string& path) {
  return path.size() >= 4 && plat::equalsNoCase(std::string_view(path).substr(path.size() - 4), ".spc");
}

// Pixel count by inquiry byte 37 as the identity text shows it.
int pixelsOfCode(int code) {
  // The code is an index: 3 gives 1024 pixels. A code outside 0 to 5 gives 0 rather than reading
  // past the table.
  static const int kPixels[] = {128, 256, 512, 1024, 2048, 4096};
  return code >= 0 && code < 6 ? kPixels[code] : 0;
}

// Returns the same pointer with its own type, so a control can be made, numbered and assigned in
// one expression. The ids matter later: the signal connections and the box lookup in onCommand
// work through them.
template <typename W>
W* withId(W* w, int id) {
  setControlId(w, id);
  return w;
}

QPushButton* button(const QString& text, int id, QWidget* parent) {
  auto* b = withId(new QPushButton(text, parent), id);
  // Push buttons in a QDialog are auto-default by nature, so Enter in a field could press one of
  // them. Turning this off keeps Enter from opening a file dialog or closing the window.
  b->setAutoDefault(false);
  return b;
}

// Hidden controls keep their place, so the page does not jump when a setting shows or
// hides a field.
void keepPlace(QWidget* w) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

}  // namespace

// Acts on release, as a button does: pressing on the label and letting go outside it cancels the
// click. An empty onClick is tested for, since calling an empty std::function throws.
void CClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

// ---- Setup page

CSovSetupPage::CSovSetupPage(CDetcoreApp& app, CSovCtrl* unit, QWidget* parent)
    : QWidget(parent), app_(app), unit_(unit) {
  // The order counts. startUp fills and refreshes the controls that build makes, and refreshing
  // can change a numeric field whose handler is reached through windowProc, so the window is
  // registered in between.
  build();
  hwnd_ = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return windowProc(msg, w, l); });
  startUp();
}

CSovSetupPage::~CSovSetupPage() = default;

// Creates the controls as children of the page; adding them to a group box's layout moves them
// under that box. Qt's parent chain owns them either way, so the destructor has nothing to delete.
void CSovSetupPage::build() {
  const bool ja = app_.japanese();
  auto label = [this](const QString& text, int id = 0) {
    auto* l = new QLabel(text, this);
    if (id) setControlId(l, id);
    return l;
  };
  auto check = [this](const QString& text, int id) { return withId(new QCheckBox(text, this), id); };
  auto list = [this](int id) {
    auto* c = withId(new QComboBox(this), id);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The filter is installed on each list made here, but eventFilter reacts only to the model and
    // device-name lists.
    c->installEventFilter(this);
    return c;
  };
  auto number = [this](int id) {
    auto* e = new CNumberEdit(this, id);
    setControlId(e, id);
    e->setFixedWidth(80);
    return e;
  };

  // SOV Controller / Detector
  auto* unitBox = new QGroupBox(pageText(ja, "SOV コントローラー / 検出器", "SOV Controller / Detector"), this);
  auto* u = new QGridLayout(unitBox);
  detectorName_ = withId(new CClickLabel(this), kSetupDetectorName);
  detectorName_->setFrameShape(QFrame::StyledPanel);
  detectorName_->setFrameShadow(QFrame::Sunken);
  detectorName_->setCursor(Qt::PointingHandCursor);
  detectorName_->setMinimumWidth(160);
  detectorName_->onClick = [this] { onCommand(kSetupDetectorName, plat::BN_CLICKED); };
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(label(pageText(ja, "検出器名 : ", "Detector Name : ")));
  nameRow->addWidget(detectorName_, 1);
  u->addLayout(nameRow, 0, 0, 1, 4);

  // The identity labels start empty; showIdentity fills them at each refresh from the unit's
  // inquiry data.
  firmware_ = label({}, kSetupFirmware);
  adBits_ = label({}, kSetupAdBits);
  sensor_ = label({}, kSetupSensor);
  channels_ = label({}, kSetupChannels);
  headType_ = label({}, kSetupHeadType);
  heads_ = label({}, kSetupHeads);
  linearity_ = label({}, kSetupLinearity);
  auto* identity = new QGridLayout;
  identity->setHorizontalSpacing(16);
  identity->addWidget(firmware_, 0, 0);
  identity->addWidget(adBits_, 0, 1);
  identity->addWidget(sensor_, 0, 2);
  identity->addWidget(channels_, 1, 0);
  identity->addWidget(headType_, 1, 1);
  identity->addWidget(heads_, 1, 2);
  identity->addWidget(linearity_, 2, 0, 1, 3);
  u->addLayout(identity, 1, 0, 1, 4);

  ampGain_ = list(kSetupAmpGain);
  trigger_ = list(kSetupTrigger);
  polarity_ = list(kSetupPolarity);
  polarityLabel_ = label(pageText(ja, "極性", "Polarity"), kSetupPolarityLabel);
  keepPlace(polarity_);
  keepPlace(polarityLabel_);
  delay_ = number(kSetupDelay);
  delayUnit_ = label("ms");
  u->addWidget(label(pageText(ja, "アンプゲイン", "Amp Gain")), 2, 0);
  u->addWidget(ampGain_, 2, 1);
  u->addWidget(label(pageText(ja, "トリガー", "Trigger")), 3, 0);
  u->addWidget(trigger_, 3, 1);
  u->addWidget(polarityLabel_, 3, 2);
  u->addWidget(polarity_, 3, 3);
  u->addWidget(label(pageText(ja, "遅延時間", "Delay Time")), 4, 0);
  auto* delayRow = new QHBoxLayout;
  delayRow->addWidget(delay_);
  delayRow->addWidget(delayUnit_);
  delayRow->addStretch(1);
  u->addLayout(delayRow, 4, 1);

  photonCounting_ = check(pageText(ja, "フォトンカウンティング", "PhotonCounting"), kSetupPhotonCounting);
  thresholdLabel_ = label(pageText(ja, "しきい値", "Threshold"), kSetupThresholdLabel);
  threshold_ = number(kSetupThreshold);
  keepPlace(thresholdLabel_);
  keepPlace(threshold_);
  u->addWidget(photonCounting_, 5, 0, 1, 2);
  u->addWidget(thresholdLabel_, 5, 2);
  u->addWidget(threshold_, 5, 3);

  useII_ = check(pageText(ja, "I.I. を使用", "Use I.I."), kSetupUseII);
  autoShutter_ = check(pageText(ja, "自動シャッター", "Auto Shutter"), kSetupAutoShutter);
  keepPlace(useII_);
  u->addWidget(useII_, 6, 0, 1, 2);
  u->addWidget(autoShutter_, 6, 2, 1, 2);
  autoGainMonitor_ = check(pageText(ja, "モニター_自動ゲイン", "Monitor_Auto Gain"), kSetupAutoGainMonitor);
  autoGainMeasure_ = check(pageText(ja, "測定_自動ゲイン", "Measure_Auto Gain"), kSetupAutoGainMeasure);
  highAccuracy_ = check(pageText(ja, "高精度モード", "High Accuracy Mode"), kSetupHighAccuracy);
  u->addWidget(autoGainMonitor_, 7, 0, 1, 2);
  u->addWidget(autoGainMeasure_, 7, 2, 1, 2);
  u->addWidget(highAccuracy_, 8, 0, 1, 2);
  u->setColumnStretch(1, 1);
  u->setColumnStretch(3, 1);

  // Spectrograph
  auto* spectBox = new QGroupBox(pageText(ja, "分光器", "Spectrograph"), this);
  auto* sp = new QGridLayout(spectBox);
  model_ = list(kSetupModel);
  deviceName_ = list(kSetupDeviceName);
  model_->setMinimumWidth(120);
  deviceName_->setMinimumWidth(120);
  turret_ = label({}, kSetupTurret);
  spectrograph_ = label({}, kSetupSpectrograph);
  sp->addWidget(label(pageText(ja, "機種", "Model")), 0, 0);
  sp->addWidget(model_, 0, 1);
  sp->addWidget(label(pageText(ja, "デバイス名", "Device Name")), 0, 2);
  sp->addWidget(deviceName_, 0, 3);
  sp->addWidget(label(pageText(ja, "ターレット", "Turret")), 1, 0);
  sp->addWidget(turret_, 1, 1, 1, 3);
  sp->addWidget(spectrograph_, 2, 0, 1, 4);
  sp->setColumnStretch(1, 1);
  sp->setColumnStretch(3, 1);

  // Calibration / Correction
  auto* calBox = new QGroupBox(pageText(ja, "校正 / 補正", "Calibration / Correction"), this);
  auto* c = new QGridLayout(calBox);
  sensitivityCorr_ = check(pageText(ja, "感度補正", "Sensitivity Corr"), kSetupSensitivityCorr);
  sensitivityFile_ = withId(new QLineEdit(this), kSetupSensitivityFile);
  sensitivityBrowse_ = button("...", kSetupSensitivityBrowse, this);
  sensCalibration_ = button(pageText(ja, "補正", "Correction"), kSetupSensCalibration, this);
  wavelengthCal_ = check(pageText(ja, "波長校正", "Wavelength Cal"), kSetupWavelengthCal);
  wavelengthFile_ = withId(new QLineEdit(this), kSetupWavelengthFile);
  wavelengthBrowse_ = button("...", kSetupWavelengthBrowse, this);
  waveCalibration_ = button(pageText(ja, "校正", "Calibration"), kSetupWaveCalibration, this);
  // The files are chosen with "...": a name typed here would not be the one stored.
  for (QLineEdit* e : {sensitivityFile_, wavelengthFile_}) {
    e->setReadOnly(true);
    e->setMinimumWidth(240);
  }
  for (QPushButton* b : {sensitivityBrowse_, wavelengthBrowse_}) b->setMaximumWidth(b->sizeHint().width());
  c->addWidget(sensitivityCorr_, 0, 0);
  c->addWidget(sensitivityFile_, 0, 1);
  c->addWidget(sensitivityBrowse_, 0, 2);
  c->addWidget(sensCalibration_, 0, 3);
  c->addWidget(wavelengthCal_, 1, 0);
  c->addWidget(wavelengthFile_, 1, 1);
  c->addWidget(wavelengthBrowse_, 1, 2);
  c->addWidget(waveCalibration_, 1, 3);
  useDeltaLambda_ = check(pageText(ja, "デルタラムダ", "Delta Lambda"), kSetupUseDeltaLambda);
  deltaLambda_ = number(kSetupDeltaLambda);
  deltaUnit_ = label("nm", kSetupDeltaLambdaUnit);
  for (QWidget* w : {static_cast<QWidget*>(useDeltaLambda_), static_cast<QWidget*>(deltaLambda_),
                     static_cast<QWidget*>(deltaUnit_)})
    keepPlace(w);
  auto* deltaRow = new QHBoxLayout;
  deltaRow->addWidget(useDeltaLambda_);
  deltaRow->addWidget(deltaLambda_);
  deltaRow->addWidget(deltaUnit_);
  deltaRow->addStretch(1);
  c->addLayout(deltaRow, 2, 0, 1, 4);
  darkCorr_ = check(pageText(ja, "ダーク補正", "Dark Corr"), kSetupDarkCorr);
  autoDark_ = check(pageText(ja, "自動ダーク", "Auto Dark"), kSetupAutoDark);
  everyMeasDark_ = check(pageText(ja, "測定毎にダーク補正", "Dark corr each meas"), kSetupEveryMeasDark);
  keepPlace(everyMeasDark_);
  auto* darkRow = new QHBoxLayout;
  darkRow->addWidget(darkCorr_);
  darkRow->addWidget(autoDark_);
  darkRow->addWidget(everyMeasDark_);
  darkRow->addStretch(1);
  c->addLayout(darkRow, 3, 0, 1, 4);
  c->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(unitBox);
  layout->addWidget(spectBox);
  layout->addWidget(calBox);

  // Field limits: the delay and the threshold are 16-bit counts; delta lambda in nm.
  delay_->SetRange(0, 65535, 1);
  threshold_->SetRange(0, 65535, 1);
  deltaLambda_->m_bDecimal = TRUE;
  deltaLambda_->SetRange(0, 1000, 0.001);

  // The user's actions reach the page as the commands of their controls.
  for (QComboBox* l : {ampGain_, trigger_, polarity_})
    connect(l, &QComboBox::activated, this,
            [this, l](int) { onCommand(controlIdOf(l), plat::CBN_SELCHANGE); });
  // Qt emits clicked, and activated for the lists above, for user actions but not for setChecked
  // or setCurrentIndex. That lets Refresh set these controls without running their handlers.
  // Connecting to toggled or currentIndexChanged instead would make a refresh write back to the
  // record.
  for (QCheckBox* b : {useDeltaLambda_, photonCounting_, sensitivityCorr_, wavelengthCal_, darkCorr_, autoDark_,
                       everyMeasDark_, useII_, autoShutter_, autoGainMonitor_, autoGainMeasure_, highAccuracy_})
    connect(b, &QCheckBox::clicked, this, [this, b] { onCommand(controlIdOf(b), plat::BN_CLICKED); });
  for (QPushButton* b : {sensitivityBrowse_, wavelengthBrowse_, sensCalibration_, waveCalibration_})
    connect(b, &QPushButton::clicked, this, [this, b] { onCommand(controlIdOf(b), plat::BN_CLICKED); });
}

bool CSovSetupPage::eventFilter(QObject* watched, QEvent* event) {
  // The model and device-name lists act when they lose the focus (not to their own list).
  if (event->type() == QEvent::FocusOut && (watched == model_ || watched == deviceName_) &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    onCommand(controlIdOf(static_cast<QWidget*>(watched)), plat::CBN_KILLFOCUS);
  // The event is passed on, not consumed, so the list still does its own focus handling after the
  // command has run.
  return QWidget::eventFilter(watched, event);
}

LRESULT CSovSetupPage::windowProc(UINT msg, WPARAM wParam, LPARAM) {
  // The low word carries the control id and the high word the notification code. The numeric
  // fields have no signal connection in build, so their leave-field notifications come in this
  // way.
  if (msg == plat::WM_COMMAND) onCommand(static_cast<int>(plat::lowWord(wParam)), static_cast<int>(plat::highWord(wParam)));
  return 0;
}

// Sorts first by notification code and then by control id, since an id alone does not say what
// happened. The null test here is what lets the handlers below use unit_ without testing it again.
void CSovSetupPage::onCommand(int id, int code) {
  if (!unit_) return;
  if (code == static_cast<int>(plat::EN_KILLFOCUS)) {
    switch (id) {
      case kSetupDelay: onDelay(); break;
      case kSetupThreshold: onThreshold(); break;
      case kSetupDeltaLambda: onDeltaLambda(); break;
      default: break;
    }
    return;
  }
  if (code == static_cast<int>(plat::CBN_SELCHANGE)) {
    switch (id) {
      case kSetupAmpGain: onAmpGain(); break;
      case kSetupTrigger: onTrigger(); break;
      case kSetupPolarity: onPolarity(); break;
      default: break;
    }
    return;
  }
  if (code == static_cast<int>(plat::CBN_KILLFOCUS)) {
    if (id == kSetupModel) onModel();
    if (id == kSetupDeviceName) onDeviceName();
    return;
  }
  if (code != static_cast<int>(plat::BN_CLICKED)) return;
  tagUNITSETTING& s = unit_->setting();
  // Reads the box itself rather than an m_ member, so plain switches need no UpdateData. A missing
  // box counts as off.
  auto state = [this](int box) {
    auto* b = findControl<QCheckBox>(this, box);
    return b && b->isChecked() ? 1 : 0;
  };
  switch (id) {
    // Switches that affect other settings, a file or another page have their own handler. The
    // plain ones are written straight into the record, with nothing to refresh.
    case kSetupUseDeltaLambda: onUseDeltaLambda(); break;
    case kSetupPhotonCounting: onPhotonCounting(); break;
    case kSetupUseII: onUseII(); break;
    case kSetupAutoShutter: onAutoShutter(); break;
    case kSetupDarkCorr: s.darkCorrection = state(id); break;
    case kSetupAutoDark:
      UpdateData(true);
      s.autoDarkCorrection = state(id);
      break;
    case kSetupEveryMeasDark:
      UpdateData(true);
      s.everyMeasDark = m_everyMeasDark;
      break;
    case kSetupAutoGainMonitor: s.autoGainMonitor = state(id); break;
    case kSetupAutoGainMeasure: s.autoGainMeasure = state(id); break;
    case kSetupHighAccuracy: s.highAccuracy = state(id); break;
    case kSetupSensitivityCorr: onSensitivityCorr(); break;
    case kSetupWavelengthCal: onWavelengthCal(); break;
    case kSetupSensitivityBrowse: onSensitivityBrowse(); break;
    case kSetupWavelengthBrowse: onWavelengthBrowse(); break;
    case kSetupSensCalibration: onSensCalibration(); break;
    case kSetupWaveCalibration: onWaveCalibration(); break;
    case kSetupDetectorName: onDetectorName(); break;
    default: break;
  }
}

void CSovSetupPage::startUp() {
  const bool ja = app_.japanese();
  // The item order is part of the data: the record stores the item index plus 1, so High is 1,
  // Middle 2 and Low 3. The trigger list follows the same rule, while the polarity list stores the
  // index itself.
  ampGain_->addItems({pageText(ja, "高", "High"), pageText(ja, "中", "Middle"), pageText(ja, "低", "Low")});
  trigger_->addItems({pageText(ja, "内部", "Internal"), pageText(ja, "外部トリガー", "Ext. Trig."), pageText(ja, "外部スタート", "Ext. Start")});
  // The fourth trigger, number 4 in the record, is offered only by firmware above 1.2. On other
  // units the list has three items, and Refresh shows no selection for a stored 4.
  if (unit_ && unit_->firmwareRevision() > 1.2) trigger_->addItem(pageText(ja, "オープニング", "Opening"));
  polarity_->addItems({pageText(ja, "正", "Positive"), pageText(ja, "負", "Negative")});
  // The lists must be filled before the first Refresh, because selectKey matches the stored names
  // against their items and leaves a name unmatched while a list is empty.
  fillModelLists();
  if (unit_) turret_->setText(QString::fromStdString(turretText()));
  // Only a unit with a spectrograph chooses its model, and only from the models listed.
  model_->setEnabled(unit_ && unit_->hasSpectrograph() && model_->count() > 0);
  if (unit_) Refresh(&unit_->setting());
}

// Splits each "name=file" line at its first equals sign: "A=b.dll" adds the item "A" and the file
// "b.dll". Lines without the sign are skipped for both, so an index in the model list is also the
// index in m_pluginFiles. The device names are DEV1 to DEV32, followed by the whole lines of their
// own section.
void CSovSetupPage::fillModelLists() {
  const std::string ini = app_.iniPath();
  m_pluginFiles.clear();
  for (const std::string& line : sectionLines(ini, "Spectrograph")) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    model_->addItem(QString::fromStdString(line.substr(0, eq)));
    m_pluginFiles.push_back(line.substr(eq + 1));
  }
  for (int i = 1; i <= 32; ++i) deviceName_->addItem(QString::fromStdString(plat::strformatC("DEV%d", i)));
  for (const std::string& line : sectionLines(ini, "DeviceName")) deviceName_->addItem(QString::fromStdString(line));
}

// Works in both directions: it selects the item matching key, then writes that item's text back
// into key. A stored "dev3" selects "DEV3" and becomes "DEV3". A name that matches nothing selects
// the first item and is replaced by it, so a refresh can change the record. An empty list leaves
// key as it is.
void CSovSetupPage::selectKey(QComboBox* list, char* key, size_t size) {
  if (list->count() == 0) return;
  int found = 0;
  for (int i = 0; i < list->count(); ++i) {
    if (plat::equalsNoCase(list->itemText(i).toStdString(), key)) {
      found = i;
      break;
    }
  }
  list->setCurrentIndex(found);
  copyField(key, size, list->itemText(found).toStdString());
}

std::string CSovSetupPage::turretText() const {
  // The text gives the unit's range only when there is no spectrograph; otherwise the label stays
  // empty.
  if (!unit_ || unit_->hasSpectrograph()) return {};
  return plat::strformatC(app_.text(resources::kStrRange).c_str(), unit_->rangeText().c_str());
}

void CSovSetupPage::showIdentity() {
  const tagUNITINQUIRY& q = unit_->inquiry();
  // The revision is copied as four raw bytes that need not end in a zero. The fifth, zeroed byte
  // terminates the text before it is formatted.
  char revision[5] = {};
  memcpy(revision, q.revision, 4);
  auto put = [](QLabel* l, const std::string& text) { l->setText(QString::fromStdString(text)); };
  put(firmware_, plat::strformatC(app_.text(resources::kStrFirmware).c_str(), revision));
  // Any nonzero converter code shows 16 bits, and zero shows 12.
  put(adBits_, plat::strformatC(app_.text(resources::kStrAdBits).c_str(), q.adConverter != 0 ? 16 : 12));
  char sensor[32];
  unit_->lookupText(TextTable::SensorType, q.sensorType, sensor, sizeof sensor);
  put(sensor_, sensor);
  put(channels_, plat::strformatC(app_.text(resources::kStrChannels).c_str(), pixelsOfCode(q.pixelCode)));
  put(headType_, plat::strformatC(app_.text(resources::kStrHeadType).c_str(), q.headFlag1 != 0 ? "Dual" : "Single"));
  // This flag is compared with exactly 1: that value shows two heads, and any other shows one. The
  // head type above treats any nonzero flag as Dual.
  put(heads_, plat::strformatC(app_.text(resources::kStrHeads).c_str(), q.headFlag2 == 1 ? 2 : 1));
  put(linearity_, unit_->linearityText());
}

// Brings the page in line with the record in a fixed order: members first, then lists and
// visibility, and UpdateData last. It does not merely read: it clears useII on a unit without an
// image intensifier, and selectKey may rewrite the two spectrograph names. Handlers call it after
// a refused change too, which puts the old value back on screen.
void CSovSetupPage::Refresh(tagUNITSETTING* s) {
  if (!s) {
    app_.RefreshPanels();
    return;
  }
  if (!unit_) return;
  // 1. The record into the page's values.
  m_useII = s->useII;
  m_autoShutter = s->autoShutter;
  m_photonCounting = s->usePhotonCounting;
  m_deltaLambdaOn = s->useDeltaLambda;
  m_delay = s->delay;
  m_threshold = s->threshold;
  m_sensitivityFile = s->sensitivityFile;
  m_wavelengthFile = s->wavelengthFile;
  m_detectorName = s->deviceName;
  // 2. Gain, trigger and polarity; no polarity with the internal trigger.
  ampGain_->setCurrentIndex(s->ampGain >= 1 && s->ampGain <= ampGain_->count() ? s->ampGain - 1 : -1);
  // The stored trigger counts from 1, so 2 selects index 1. Zero or a number beyond the list
  // selects nothing instead of a wrong item.
  trigger_->setCurrentIndex(s->trigger >= 1 && s->trigger <= trigger_->count() ? s->trigger - 1 : -1);
  const bool internal = s->trigger == kTriggerInternal;
  polarityLabel_->setVisible(!internal);
  polarity_->setVisible(!internal);
  polarity_->setCurrentIndex(s->polarity < polarity_->count() ? s->polarity : -1);
  // 3. The image intensifier.
  if (!unit_->hasImageIntensifier()) {
    // The page value and the record are both cleared: the member was already loaded from the
    // record above, and UpdateData would otherwise tick the hidden box.
    m_useII = 0;
    s->useII = 0;
  }
  useII_->setVisible(unit_->hasImageIntensifier());
  // 4. Fields that belong to a switch.
  thresholdLabel_->setVisible(m_photonCounting != 0);
  threshold_->setVisible(m_photonCounting != 0);
  // The box appears only while wavelength correction is on, whereas the value and its unit follow
  // the delta lambda switch itself.
  useDeltaLambda_->setVisible(s->wavelengthCorrection != 0);
  deltaLambda_->setVisible(m_deltaLambdaOn != 0);
  deltaUnit_->setVisible(m_deltaLambdaOn != 0);
  m_deltaLambda = s->deltaLambda;
  // 5. Identity.
  showIdentity();
  // 6. The model and the device name the lists offer.
  selectKey(model_, s->spectKey, sizeof s->spectKey);
  selectKey(deviceName_, s->spectrumType, sizeof s->spectrumType);
  // 7. The spectrograph's own name.
  short count = 0;
  const tagSPECTENTRY* names = unit_->spectrograph().EntryTable(SPECT_TABLE_SPECTROGRAPH, &count);
  // The length is bounded by the array, since a name may fill it without a terminator. When the
  // table is missing or empty, the text already held stays.
  if (names && count > 0) m_spectrographText = std::string(names[0].text, strnlen(names[0].text, sizeof names[0].text));
  // 8. Switches.
  sensitivityCorr_->setChecked(s->sensitivityFile[0] && s->sensitivityCorrection);
  // Ticked only when the switch is on and a file is named; the sensitivity box follows the same
  // rule. A set switch without a file shows as off, though the record keeps it.
  wavelengthCal_->setChecked(s->wavelengthFile[0] && s->wavelengthCorrection);
  darkCorr_->setChecked(s->darkCorrection != 0);
  autoDark_->setChecked(s->autoDarkCorrection != 0);
  m_everyMeasDark = s->everyMeasDark;
  // The per-measurement dark box has a place only in interval operation, so it is hidden while the
  // interval is off.
  everyMeasDark_->setVisible(s->useInterval != 0);
  autoGainMonitor_->setChecked(s->autoGainMonitor != 0);
  autoGainMeasure_->setChecked(s->autoGainMeasure != 0);
  highAccuracy_->setChecked(s->highAccuracy != 0);
  // 9.
  turret_->setText(QString::fromStdString(turretText()));
  UpdateData(false);
}

// With save true the controls are read into the members, otherwise the members are written to the
// controls. Neither direction touches the setting record: handlers copy the value they need, and
// Refresh loads the members from the record.
void CSovSetupPage::UpdateData(bool save) {
  if (save) {
    m_autoShutter = autoShutter_->isChecked() ? 1 : 0;
    m_useII = useII_->isChecked() ? 1 : 0;
    m_photonCounting = photonCounting_->isChecked() ? 1 : 0;
    m_deltaLambdaOn = useDeltaLambda_->isChecked() ? 1 : 0;
    m_everyMeasDark = everyMeasDark_->isChecked() ? 1 : 0;
    m_delay = delay_->GetInt();
    m_threshold = threshold_->GetInt();
    m_deltaLambda = deltaLambda_->GetDouble();
    m_sensitivityFile = sensitivityFile_->text().toStdString();
    m_wavelengthFile = wavelengthFile_->text().toStdString();
    m_detectorName = detectorName_->text().toStdString();
    m_spectrographText = spectrograph_->text().toStdString();
    return;
  }
  autoShutter_->setChecked(m_autoShutter != 0);
  useII_->setChecked(m_useII != 0);
  photonCounting_->setChecked(m_photonCounting != 0);
  useDeltaLambda_->setChecked(m_deltaLambdaOn != 0);
  everyMeasDark_->setChecked(m_everyMeasDark != 0);
  sensitivityFile_->setText(QString::fromStdString(m_sensitivityFile));
  wavelengthFile_->setText(QString::fromStdString(m_wavelengthFile));
  detectorName_->setText(QString::fromStdString(m_detectorName));
  spectrograph_->setText(QString::fromStdString(m_spectrographText));
  // Numeric fields last: a text that changes reaches its handler at once, which may
  // refresh the page again.
  const int delay = m_delay, threshold = m_threshold;
  // Local copies are needed because a handler started by one of these calls can change the
  // members. The threshold handler, for one, calls UpdateData(true), which reads m_deltaLambda
  // from a field that has not been written yet.
  const double delta = m_deltaLambda;
  delay_->SetInt(delay);
  threshold_->SetInt(threshold);
  deltaLambda_->SetDouble(delta);
}

void CSovSetupPage::refreshControlPage() { app_.refreshControlPage(unit_->scsiId()); }

// Marks the setup dialog as busy for as long as a nested dialog runs. Without this, releasing the
// setup dialog during that time could destroy the page while its handler is still on the stack.
class CSovSetupPage::ModalScope {
 public:
  explicit ModalScope(QWidget* page) {
    // The page sits inside the tab sheet, so its direct parent need not be the dialog; the walk
    // climbs until it finds one. With none found, the scope does nothing.
    for (QWidget* w = page->parentWidget(); w && !dlg_; w = w->parentWidget()) dlg_ = dynamic_cast<CSovSetupDlg*>(w);
    if (dlg_) dlg_->beginModal();
  }
  ~ModalScope() {
    if (dlg_) dlg_->endModal();
  }
  // A copy would call endModal a second time and bring the count out of step, so copying is ruled
  // out.
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  CSovSetupDlg* dlg_ = nullptr;
};

// ---- Handlers

void CSovSetupPage::onAmpGain() {
  const int index = ampGain_->currentIndex();
  // The unit is asked first, and the record changes only when it accepts. The refresh below runs
  // in both cases, so after a refusal the list returns to the stored gain. Choosing Middle, index
  // 1, sends and stores 2.
  if (index >= 0 && index <= 2 && unit_->SetAmpGain(index + 1)) unit_->setting().ampGain = static_cast<uint16_t>(index + 1);
  Refresh(&unit_->setting());
}

void CSovSetupPage::onTrigger() {
  const int index = trigger_->currentIndex();
  // The trigger follows the same accept-then-store rule, with index 3 present only on firmware
  // that offers Opening.
  if (index >= 0 && index <= 3 && unit_->SetTrigger(index + 1)) unit_->setting().trigger = static_cast<uint8_t>(index + 1);
  Refresh(&unit_->setting());
}

void CSovSetupPage::onPolarity() {
  const int index = polarity_->currentIndex();
  // Polarity is stored as the index itself, without the plus 1 used for gain and trigger; Refresh
  // relies on the same numbering.
  if (index >= 0 && unit_->SetPolarity(index)) unit_->setting().polarity = static_cast<uint8_t>(index);
  Refresh(&unit_->setting());
}

void CSovSetupPage::onDelay() {
  m_delay = plat::toIntC(delay_->GetText().c_str());
  // The mask keeps the low 16 bits, the width of the stored delay: a parsed 65537 becomes 1. The
  // threshold handler clamps to the limits instead.
  const uint16_t value = static_cast<uint16_t>(m_delay & 0xFFFF);
  if (!unit_->SetDelay(value)) return;  // the stored delay shows again at the next refresh
  unit_->setting().delay = value;
  Refresh(&unit_->setting());
}

void CSovSetupPage::onThreshold() {
  UpdateData(true);
  // The threshold goes into the record only; this handler sends nothing to the unit.
  unit_->setting().threshold = static_cast<uint16_t>(std::clamp(m_threshold, 0, 65535));
  Refresh(&unit_->setting());
}

void CSovSetupPage::onDeltaLambda() {
  UpdateData(true);
  // The smallest value stored is 1 nm although the field accepts less: an entry of 0.5 is stored
  // as 1.0, and the refresh shows it.
  if (m_deltaLambda < 1) m_deltaLambda = 1.0;
  unit_->setting().deltaLambda = m_deltaLambda;
  refuseUnusableDeltaLambda();
  Refresh(&unit_->setting());
}

// Returns silently when the unit can work with the setting. Otherwise it clears the page's own
// switch value and shows the unit's reason. The check receives no value from the page, so callers
// write the record before calling.
void CSovSetupPage::refuseUnusableDeltaLambda() {
  std::string why;
  if (unit_->checkDeltaLambda(&why)) return;
  m_deltaLambdaOn = 0;
  plat::messageBox(hwnd_, why, "Detcore", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CSovSetupPage::onUseDeltaLambda() {
  UpdateData(true);
  unit_->setting().useDeltaLambda = m_deltaLambdaOn;
  refuseUnusableDeltaLambda();
  // The check may have cleared the switch value after the user ticked the box, so the box and the
  // fields beside it are set again from that value.
  useDeltaLambda_->setChecked(m_deltaLambdaOn != 0);
  deltaLambda_->setVisible(m_deltaLambdaOn != 0);
  deltaUnit_->setVisible(m_deltaLambdaOn != 0);
}

void CSovSetupPage::onPhotonCounting() {
  UpdateData(true);
  tagUNITSETTING& s = unit_->setting();
  s.usePhotonCounting = m_photonCounting;
  // Photon counting excludes averaging and dark correction, so switching it on turns those three
  // settings off. Switching it off does not bring them back; it only sets the averaging count to
  // 1.
  if (m_photonCounting) {
    s.useAveraging = 0;
    s.darkCorrection = 0;
    s.autoDarkCorrection = 0;
  } else {
    s.averaging = 1;
  }
  // Both panels are refreshed because averaging is shown on the control panel while the dark
  // switches are shown here.
  app_.RefreshPanels();
  thresholdLabel_->setVisible(m_photonCounting != 0);
  threshold_->setVisible(m_photonCounting != 0);
}

void CSovSetupPage::onUseII() {
  UpdateData(true);
  unit_->setting().useII = m_useII;
  refreshControlPage();
}

void CSovSetupPage::onAutoShutter() {
  UpdateData(true);
  unit_->setting().autoShutter = m_autoShutter;
  refreshControlPage();
}

// Loads the file and reports success, leaving the stored file name to the caller. An empty path,
// or one too long to be stored whole with its terminator, fails before the unit is asked. Failure
// switches off wavelength correction and delta lambda together, since delta lambda is offered only
// with that correction.
bool CSovSetupPage::reloadWavelength(const std::string& path) {
  tagUNITSETTING& s = unit_->setting();
  if (path.empty() || path.size() >= kPathSize || !unit_->LoadCorrectionFiles(path.c_str(), nullptr)) {
    s.wavelengthCorrection = 0;
    s.useDeltaLambda = 0;
    return false;
  }
  return true;
}

// Same contract as for the wavelength file, but failure switches off only the sensitivity
// correction.
bool CSovSetupPage::reloadSensitivity(const std::string& path) {
  tagUNITSETTING& s = unit_->setting();
  if (path.empty() || path.size() >= kPathSize || !unit_->LoadCorrectionFiles(nullptr, path.c_str())) {
    s.sensitivityCorrection = 0;
    return false;
  }
  return true;
}

void CSovSetupPage::onSensitivityCorr() {
  tagUNITSETTING& s = unit_->setting();
  s.sensitivityCorrection = sensitivityCorr_->isChecked() ? 1 : 0;
  // A failed load clears the switch just set, and the refresh then unticks the box. Switching off
  // loads nothing.
  if (s.sensitivityCorrection) reloadSensitivity(sensitivityFile_->text().toStdString());
  Refresh(&s);
}

void CSovSetupPage::onWavelengthCal() {
  tagUNITSETTING& s = unit_->setting();
  s.wavelengthCorrection = wavelengthCal_->isChecked() ? 1 : 0;
  if (s.wavelengthCorrection) reloadWavelength(wavelengthFile_->text().toStdString());
  // Switching the correction off hides the delta lambda box, so delta lambda is cleared as well
  // rather than staying on out of sight.
  if (!s.wavelengthCorrection) s.useDeltaLambda = 0;
  Refresh(&s);
  refreshControlPage();
}

std::optional<std::string> CSovSetupPage::askFile(const char* extension, const char* current,
                                                  const std::string& filter) {
  plat::FileDialogRequest request;
  request.open = true;
  request.parent = hwnd_;
  request.defaultExtension = extension;
  request.fileName = current;
  request.filter = filter;
  request.flags = plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT;
  // The scope is destroyed only after fileDialog has returned, so the whole time the file dialog
  // is open counts as nested.
  ModalScope scope(this);
  return plat::fileDialog(request);
}

void CSovSetupPage::onSensitivityBrowse() {
  tagUNITSETTING& s = unit_->setting();
  const std::optional<std::string> chosen = askFile("SC", s.sensitivityFile, app_.text(resources::kStrFilterSc));
  if (!chosen) return;
  // The new name replaces the stored one only after the file has loaded. On failure the old name
  // stays, but the correction is off. On success the correction switch keeps its state: choosing a
  // file does not turn it on.
  if (reloadSensitivity(*chosen)) copyField(s.sensitivityFile, sizeof s.sensitivityFile, *chosen);
  Refresh(&s);
}

void CSovSetupPage::onWavelengthBrowse() {
  tagUNITSETTING& s = unit_->setting();
  std::string filter = app_.text(resources::kStrFilterWc);
  // Files with the ".spc" extension are offered only for a unit that has a spectrograph.
  if (unit_->hasSpectrograph()) filter += app_.text(resources::kStrFilterSpc);
  const std::optional<std::string> chosen = askFile("WC", s.wavelengthFile, filter);
  if (!chosen) return;
  if (reloadWavelength(*chosen)) {
    copyField(s.wavelengthFile, sizeof s.wavelengthFile, *chosen);
    // The linearity tables are named after the wavelength file.
    unit_->loadLinearityTables();
  }
  Refresh(&s);
  refreshControlPage();
}

void CSovSetupPage::onSensCalibration() {
  tagUNITSETTING& s = unit_->setting();
  CSensCalibDlg dlg(app_, nullptr);
  dlg.unit = unit_;
  dlg.sensitivityFileName = s.sensitivityFile;
  {
    // The inner block ends the nested state as soon as the dialog closes. The setup dialog may be
    // scheduled for deletion at that point, but deleteLater waits for the event loop, so the rest
    // of the handler still has its page.
    ModalScope scope(this);
    dlg.exec();
  }
  // Three outcomes follow: no correction leaves everything unchanged, a saved one becomes the
  // stored file, and an unsaved one falls back on the file already named.
  if (!dlg.corrected) return;
  const std::string& file = dlg.sensitivityFileName;
  if (dlg.saved && !file.empty() && file.size() < kPathSize) {
    // The new table is in use from now on: the ticked "Sensitivity Corr".
    copyField(s.sensitivityFile, sizeof s.sensitivityFile, file);
    // The switch is set before the table is handed over, because reloadSensitivity clears it when
    // the file cannot be loaded either. Setting it afterwards would hide that failure.
    s.sensitivityCorrection = 1;
    if (!unit_->SetSensitivityTable(dlg.resultTable)) reloadSensitivity(file);
    Refresh(&s);
    return;
  }
  // Made but not saved: as if the user ticked the box, with the file the page names.
  sensitivityCorr_->setChecked(true);
  // Called directly because setChecked does not emit clicked, so the box alone would not start the
  // handler.
  onSensitivityCorr();
}

void CSovSetupPage::onWaveCalibration() {
  tagUNITSETTING& s = unit_->setting();
  CWaveCalibDlg dlg(app_, nullptr);
  dlg.unit = unit_;
  dlg.fileName = s.wavelengthFile;
  {
    ModalScope scope(this);
    dlg.exec();
  }
  const std::string& file = dlg.fileName;
  // Without a save the record is untouched and there is nothing to show. A saved file that fails
  // to load has already switched the correction off, so that case still needs a refresh.
  if (!dlg.saved || file.empty() || !reloadWavelength(file)) {
    if (dlg.saved) Refresh(&s);
    return;
  }
  copyField(s.wavelengthFile, sizeof s.wavelengthFile, file);
  // A ".spc" file gives a law per grating, not the axis of the polynomial tab.
  if (!isSpc(file) && !dlg.valueList.values().empty()) unit_->SetWavelengthTable(dlg.valueList);
  // Must come after the new name is copied into the record, because the names of these tables
  // derive from it.
  unit_->loadLinearityTables();
  Refresh(&s);
  refreshControlPage();
}

void CSovSetupPage::onModel() {
  UpdateData(true);
  const int index = model_->currentIndex();
  if (index < 0) return;
  tagUNITSETTING& s = unit_->setting();
  // Only the name is stored here; unlike a change of device name, this does not close or reopen
  // the spectrograph.
  copyField(s.spectKey, sizeof s.spectKey, model_->itemText(index).toStdString());
}

void CSovSetupPage::onDeviceName() {
  UpdateData(true);
  const int index = deviceName_->currentIndex();
  if (index < 0) return;
  tagUNITSETTING& s = unit_->setting();
  char type[kNameSize];
  copyField(type, sizeof type, deviceName_->itemText(index).toStdString());
  // Leaving the list without choosing another name does not reopen the spectrograph.
  if (strcmp(type, s.spectrumType) == 0) return;
  CSpectrumCtrl& spect = unit_->spectrograph();
  // The old connection is closed before the new name replaces the old one in the record. If
  // opening then fails, the handler stops with the new name stored and the spectrograph values
  // unchanged.
  spect.Close();
  memcpy(s.spectrumType, type, sizeof type);
  if (!spect.Open(&app_.openInfo(), s.spectrumType)) return;
  // An open control panel refills its grating and mode lists for the new device before the current
  // values are shown in them. If that fails, the values are not read.
  if (app_.controlPanel() && !app_.refillSpectrographLists(unit_->scsiId())) return;
  tagSPECTPARAMETER p{};
  // Zero means the position was read. The device's present grating, mode, wavelength and slit then
  // replace the stored ones, so the panels show the device now in use rather than the previous
  // one.
  if (spect.GetCurrent(&p) == 0) {
    s.grating = static_cast<uint8_t>(p.grating);
    s.spectMode = static_cast<uint8_t>(p.mode);
    s.spectWavelength = p.wavelength;
    s.entranceSlit = static_cast<uint16_t>(p.entranceSlit);
  }
  app_.RefreshPanels();
}

void CSovSetupPage::onDetectorName() {
  CDeviceRenameDlg dlg(unit_, this);
  int answer;
  {
    ModalScope scope(this);
    answer = dlg.exec();
  }
  if (answer != QDialog::Accepted) return;
  // The tab titles are built from the unit, so they are updated after a rename. The new name is
  // then taken from the record, not from the rename dialog.
  app_.UpdateTabTitles();
  m_detectorName = unit_->setting().deviceName;
  UpdateData(false);
}

// ---- Setup dialog

CSovSetupDlg::CSovSetupDlg(CDetcoreApp& app, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), app_(app) {
  setModal(false);
  sheet_ = new CTabSheet(this);
  setControlId(sheet_, kSetupTab);
  auto* close = button(pageText(app.japanese(), "閉じる", "Close"), kSetupClose, this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sheet_, 1);
  layout->addLayout(buttons);
  // Holds the dialog at the size its layout asks for, so the user cannot resize it and it follows
  // changes in the content.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(); });
  hwnd_ = plat::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return windowProc(msg, w, l); });

  const int templateId = app.resourceId(resources::kDlgSetupPage);
  // Empty slots are skipped, so a tab's index is not its unit's SCSI id: units 0 and 3 get tabs 0
  // and 1. Use FindPage to go from an id to a page.
  for (int id = 0; id < CDetcoreApp::kSlots; ++id) {
    CSovCtrl* unit = app.unit(id);
    if (!unit) continue;
    auto* page = new (std::nothrow) CSovSetupPage(app, unit);
    // The nothrow form gives null when memory runs out; the dialog then opens with the pages made
    // so far.
    if (!page) break;
    sheet_->AddPage(page, templateId, unitTabTitle(*unit).c_str());
    pages_.push_back(page);
  }
  sheet_->Show(this);
  UpdateCaption();
}

// Each page is taken out of the sheet before it is deleted, so the sheet is not left with a
// pointer to it. The sheet is a child of the dialog and still exists here; Qt deletes it
// afterwards.
CSovSetupDlg::~CSovSetupDlg() {
  for (CSovSetupPage* page : pages_) {
    sheet_->RemovePage(page);
    delete page;
  }
  pages_.clear();
  sheet_->DeleteAllItems();
}

LRESULT CSovSetupDlg::windowProc(UINT msg, WPARAM, LPARAM) {
  // The caption depends on the active page's unit, so switching tabs has to rebuild it.
  if (msg == WM_TABSHEET_SELCHANGE) UpdateCaption();
  return 0;
}

CSovSetupPage* CSovSetupDlg::FindPage(int scsiId) const {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) {
    // The cast is unchecked and relies on this dialog adding nothing but setup pages to its sheet.
    auto* page = static_cast<CSovSetupPage*>(sheet_->GetPage(i));
    if (page && page->unit() && page->unit()->scsiId() == scsiId) return page;
  }
  return nullptr;
}

void CSovSetupDlg::RefreshAll() {
  for (int i = 0; i < sheet_->GetPageCount(); ++i) {
    auto* page = static_cast<CSovSetupPage*>(sheet_->GetPage(i));
    if (page && page->unit()) page->Refresh(&page->unit()->setting());
    UpdateTabTitle(i);
  }
  // Comes last, since refreshing a page can run handlers that alter the record the caption is
  // built from.
  UpdateCaption();
}

void CSovSetupDlg::UpdateTabTitle(int index) {
  auto* page = static_cast<CSovSetupPage*>(sheet_->GetPage(index));
  if (!page || !page->unit()) return;
  sheet_->SetPageTitle(index, unitTabTitle(*page->unit()).c_str());
}

void CSovSetupDlg::UpdateCaption() {
  std::string caption = app_.text(resources::kStrSetupCaption);
  auto* page = static_cast<CSovSetupPage*>(sheet_->GetActivePage());
  // The photon counting suffix describes the active tab only, even when another unit is counting
  // photons.
  if (page && page->unit() && page->unit()->setting().usePhotonCounting)
    caption += app_.text(resources::kStrSetupPhotonCounting);
  setWindowTitle(QString::fromStdString(caption));
}

// QDialog calls this for Escape; the empty body keeps the dialog open.
void CSovSetupDlg::reject() {}

// Hides the dialog at once but deletes it only when no nested dialog is running. With one running,
// modal_ is 1 and only the mark is set; endModal then brings the count to 0 and schedules the
// deletion.
void CSovSetupDlg::release() {
  hide();
  released_ = true;
  if (modal_ == 0) deleteLater();
}

void CSovSetupDlg::endModal() {
  // The count is lowered before the test, so with scopes nested inside each other only the
  // outermost one triggers the deletion.
  if (--modal_ == 0 && released_) deleteLater();
}

void CSovSetupDlg::closeEvent(QCloseEvent* event) {
  // The close box closes the dialog as its Close button does.
  event->ignore();
  // The event was refused above so that Qt does not hide the window itself; closeDialog alone
  // decides what happens.
  closeDialog();
}

void CSovSetupDlg::closeDialog() {
  // When the application holds this dialog as its current one, closing goes through the
  // application so that it can update its own state. Otherwise the window is only hidden.
  if (app_.setupDialog() == this)
    app_.closeSetupDialog();
  else
    hide();
}

}  // namespace orvex::device
