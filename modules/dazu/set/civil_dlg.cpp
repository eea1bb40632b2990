#include "civil_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <map>
#include <thread>

#include "modules/dazu/set/source_memory.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {

using colour::CChromixSettingParam;
using framework::controlIdOf;
using framework::findControl;

namespace {

// Japanese id -> {Japanese, English}.
const std::map<int, platform::BilingualText>& texts() {
  static const std::map<int, platform::BilingualText> t = {
      {3525, {"ソース", "Source"}},
      {3528, {"素子面積 (cm2)", "Element area (cm2)"}},
      {3530, {"モニタ", "Monitor"}},
      {3532, {"開始", "Start"}},
      {3534, {"終了", "End"}},
      {3548, {"ステップ", "Step"}},
      {3553, {"点数", "Points"}},
      {3546, {"ステップ方法", "Step method"}},
      {3552, {"逆方向", "Reverse"}},
      {3557, {"温度", "Temperature"}},
      {3587, {"測定回数", "Number of measurements"}},
      {3589, {"間隔", "Interval"}},
      {3582, {"パターンファイル", "Pattern file"}},
      {3584, {"パターンファイル", "Pattern file"}},
      {3581, {"時間変化", "Time behavior"}},
      {3598, {"回転時レベル単位", "Rotation level unit"}},
      {3711, {"測定条件", "Measuring condition"}},
      {3652, {"電流", "Current"}},
      {3654, {"電圧", "Voltage"}},
      {3696, {"遅延開始", "Delayed Start"}},
      {3773, {"繰り返し", "Repetitions"}},
      {3659, {"複数測定", "Multi Meas"}},
      {3855, {"パルス", "Pulse"}},
      {3524, {"測定項目", "Measure item"}},
      {3602, {"全光束係数", "All-light coefficient"}},
      {3862, {"EQE係数", "EQE coefficient"}},
      {3863, {"電力効率係数", "Power efficiency coefficient"}},
      {3526, {"出力 ON", "Output ON"}},
      {3596, {"試料交換", "Sample Chg"}},
      {3541, {"計測", "Measure"}},
      {3540, {"モニタ", "Monitor"}},
      {3605, {"設定", "Setup"}},
      {3585, {"参照", "Ref."}},
      {3873, {"TextSelect", "TextSelect"}},
      {3623, {"ステージ制御", "Stage Ctrl"}},
      {3760, {"標準", "Standard"}},
      {1358, {"測定条件", "Measure Condition"}},
      {1351, {"残り時間", "Remain Time"}},
      {3767, {"測定中です。", "Measurement is under procceding."}},
      {3801, {"日付", "Date"}},
      {3799, {"測定場所", "Measurement Place"}},
      {3798, {"測定者", "Measurer"}},
      {3797, {"製品名", "Product Name"}},
      {3796, {"製品番号", "Product Number"}},
      {3800, {"備考", "Remarks"}},
      {3813, {"タイトル", "Title"}},
      {3842, {"測定日", "Measurement date"}},
      {3843, {"通電時間", "Energizing time"}},
      {100, {"警告", "Warning"}},
      {101, {"ソースメータ制御", "SourceMeter Control"}},
  };
  return t;
}

QString txt(int id, bool japanese) { return QString::fromStdString(DazuText(id, japanese)); }

}  // namespace

std::string DazuText(int id, bool japanese) {
  auto it = texts().find(id);
  return it == texts().end() ? std::string() : it->second.in(japanese);
}

// ---- CHeadMeasDlg ----

CHeadMeasDlg::CHeadMeasDlg(CChromixSettingParam& s, bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1358 : 10028, parent), settings_(s), japanese_(japanese) {
  setWindowTitle(txt(1358, japanese));
  date = s.Date;
  place = s.MeasurementPlace;
  measurer = s.Measurer;
  productName = s.ProductName;
  productNumber = s.ProductNumber;
  remarks = s.Remarks;
  title = s.Title;
  printDate = s.PrintDate;
  saved = {productNumber, productName, date, measurer, place, remarks, title, printDate};
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto add = [&](int id, QWidget* w) {
    grid->addWidget(new QLabel(txt(id, japanese), this), row, 0);
    grid->addWidget(w, row++, 1);
  };
  add(3801, label(3801, QString()));
  for (int id : {3799, 3798, 3797, 3796, 3800, 3813}) add(id, edit(id));
  if (japanese) {
    add(3842, edit(3842));
    add(3843, label(3843, QString()));
  }
  addButtons(grid, row, 2);
}

void CHeadMeasDlg::DoDataExchange(bool save) {
  if (auto* l = findControl<QLabel>(this, 3801); l && !save) l->setText(QString::fromStdString(date));
  ddxText(save, 3799, place);
  ddxText(save, 3798, measurer);
  ddxText(save, 3797, productName);
  ddxText(save, 3796, productNumber);
  ddxText(save, 3800, remarks);
  ddxText(save, 3813, title);
  if (GetDlgItem(3842)) ddxText(save, 3842, printDate);
  if (auto* l = findControl<QLabel>(this, 3843); l && !save) l->setText(framework::formatDouble(energizingTime));
}

void CHeadMeasDlg::OnOK() {
  UpdateData(TRUE);
  saved = {productNumber, productName, date, measurer, place, remarks, title, printDate};
  settings_.ProductNumber = productNumber;
  settings_.ProductName = productName;
  settings_.Date = date;
  settings_.Measurer = measurer;
  settings_.MeasurementPlace = place;
  settings_.Remarks = remarks;
  settings_.Title = title;
  settings_.PrintDate = printDate;
  if (refresh) refresh(index);
  accept();
}

// ---- CRemainDlg ----

CRemainDlg::CRemainDlg(bool japanese, QWidget* parent) : QDialog(parent) {
  setWindowTitle(txt(1351, japanese));
  auto* grid = new QGridLayout(this);
  text_ = new QLabel(txt(3767, japanese), this);
  framework::setControlId(text_, 3767);
  remaining_ = new QLabel(this);
  framework::setControlId(remaining_, 3617);
  bar_ = new QProgressBar(this);
  framework::setControlId(bar_, 3765);
  bar_->setRange(0, 0);
  grid->addWidget(text_, 0, 0);
  grid->addWidget(remaining_, 1, 0);
  grid->addWidget(bar_, 2, 0);
  remaining_->hide();
  bar_->hide();
}

int CRemainDlg::CreateCentered() {
  adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect d = s->geometry();
    move(d.width() / 2 - width() / 2, d.height() / 2 - height() / 2);
  }
  show();
  return 1;
}

int CRemainDlg::UpdateProgress(const std::string& text, const std::string& remaining, int value) {
  if (!text.empty()) text_->setText(QString::fromStdString(text));
  if (!remaining.empty()) {
    remaining_->setText(QString::fromStdString(remaining));
    remaining_->show();
    bar_->show();
    if (value > largest_) {
      largest_ = value;
      bar_->setRange(0, value);
    }
    bar_->setValue(value);
  } else {
    remaining_->hide();
    bar_->hide();
  }
  return 1;
}

// ---- CStageMovingDlg ----

CStageMovingDlg::CStageMovingDlg(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  text_ = new QLabel(this);
  framework::setControlId(text_, 3767);
  grid->addWidget(text_, 0, 0);
}

void CStageMovingDlg::SetTexts(const std::string& title, const std::string& text) {
  if (!title.empty()) text_->setText(QString::fromStdString(title));
  if (!text.empty()) setWindowTitle(QString::fromStdString(text));
}

std::string CStageMovingDlg::message() const { return text_->text().toStdString(); }

// ---- CIVILDlg ----

CIVILDlg::CIVILDlg(int templateId, CChromixSettingParam& settings, bool japanese, QWidget* parent)
    : CSovDialog(templateId, parent), settings_(settings), japanese_(japanese) {
  setModal(false);
  instruments_ = std::make_unique<CDazuInstruments>(data_, settings_);
  instruments_->setJapanese(japanese);
  headMeas_ = std::make_unique<CHeadMeasDlg>(settings_, japanese, this);
  setWindowTitle(txt(101, japanese));
  buildLayout();
  connectHandlers();
}

void CIVILDlg::connectHandlers() {
  if (auto* e = findControl<QLineEdit>(this, 3862)) connect(e, &QLineEdit::editingFinished, this, [this] { OnKillfocusEqeCoef(); });
  if (auto* e = findControl<QLineEdit>(this, 3863))
    connect(e, &QLineEdit::editingFinished, this, [this] { OnKillfocusPowerEffCoef(); });
  if (auto* b = findControl<QPushButton>(this, 3585)) connect(b, &QPushButton::clicked, this, [this] { OnPatternFileRef(); });
  if (auto* b = findControl<QPushButton>(this, 3873)) connect(b, &QPushButton::clicked, this, [this] { OnTextSelect(); });
  if (auto* b = findControl<QPushButton>(this, 3541)) connect(b, &QPushButton::clicked, this, [this] { OnMeasure(); });
}

// ---- Run ----

void CIVILDlg::setRunHost(std::unique_ptr<IDazuRunHost> host) {
  runHost_ = std::move(host);
  run_ = runHost_ ? std::make_unique<CDazuRun>(data_, *instruments_, settings_, *runHost_) : nullptr;
  if (run_) run_->japanese = japanese_;
}

namespace {
QString stopText(bool japanese) { return japanese ? QString::fromUtf8("中断") : QStringLiteral("Stop"); }
}  // namespace

void CIVILDlg::OnMeasure() {
  auto* measure = findControl<QPushButton>(this, 3541);
  if (!run_ || data_.m_bFromFile || data_.m_bClosed) {
    if (measure) measure->setChecked(false);
    return;
  }
  UpdateData(TRUE);
  if (data_.m_bMeasuring && !data_.m_bStop) {
    // The step that runs finishes its point; its calls into this window are answered.
    run_->Stop([] {
      platform::pumpPending();
      std::this_thread::yield();
    });
    if (frame_) frame_->CheckMeasureButton(2101, 0);
    RestoreControls(1);
    return;
  }
  if (measure && measure->text() == stopText(japanese_)) {
    platform::messageBox(HWND{}, japanese_ ? "まだ中断中です" : "It is still interrupting.", "ERROR",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return;
  }
  for (int id : {3581, 3540, 3605, 3711, 3524, 3525, 3596, 3623})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(false);
  if (measure) {
    measure->setCheckable(true);
    measure->setChecked(true);
    measure->setText(stopText(japanese_));
  }
  // The frame shows the view of the run: LED mode the xy view, an angular scan the light
  // distribution, a time series the time view, a sweep the EL view.
  if (frame_) {
    const UINT view = data_.m_nMode == 3 ? 2213
                      : data_.m_nMode == 2 && !data_.m_bTimeBehavior ? 2298
                      : data_.m_bTimeBehavior                        ? 2209
                                                                     : 2223;
    if (!frame_->IsSelectButtonChecked(view)) frame_->PressSelectButton(view);
  }
  if (settings_.CurrentAdd != 0 && data_.m_nMode == 3)
    if (QWidget* out = GetDlgItem(3526)) out->setEnabled(false);
  // The correction coefficients as typed.
  if (auto* e = findControl<QLineEdit>(this, 3602)) data_.m_sAllLightCoeff = e->text().toStdString();
  if (auto* e = findControl<QLineEdit>(this, 3603)) data_.m_sEnergyCoeff = e->text().toStdString();
  if (auto* e = findControl<QLineEdit>(this, 3604)) data_.m_sPhotonCoeff = e->text().toStdString();
  if (run_->Start() != 0) RestoreControls(1);
}

void CIVILDlg::ProcessStep() {
  if (!run_) return;
  std::lock_guard<std::mutex> g(run_->stepLock());
  run_->Step();
}

void CIVILDlg::RestoreControls(int afterRun) {
  if (auto* monitor = findControl<QPushButton>(this, 3540); monitor && afterRun == 0) {
    monitor->setCheckable(false);
    monitor->setText(txt(3540, japanese_));
    data_.m_bMonitoring = 0;
    if (QWidget* m = GetDlgItem(3541)) m->setEnabled(true);
  }
  if (afterRun == 1) {
    if (QWidget* t = GetDlgItem(3581)) t->setEnabled(data_.m_nMode != 3);
    if (auto* measure = findControl<QPushButton>(this, 3541)) {
      measure->setChecked(false);
      measure->setCheckable(false);
      measure->setText(txt(3541, japanese_));
    }
    data_.m_bMeasuring = 0;
    if (QWidget* m = GetDlgItem(3540)) m->setEnabled(true);
  }
  if (auto* out = findControl<QPushButton>(this, 3526)) out->setText(QStringLiteral("Output OFF"));
  SetOutputButtonFont(0);
  for (int id : {3524, 3596, 3623, 3605, 3711})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(true);
  if (QWidget* w = GetDlgItem(3525)) w->setEnabled(settings_.CurrentAdd == 0);
  data_.m_bOutputOn = 0;
}

void CIVILDlg::RunEnded() {
  // From the run's thread: the controls go back to idle on the UI thread.
  QPointer<CIVILDlg> self(this);
  platform::postToUiThread([self] {
    if (!self) return;
    if (self->frame_) self->frame_->CheckMeasureButton(2101, 0);
    self->CloseMovingDialog();
    self->RestoreControls(1);
  });
}

void CIVILDlg::AngularRunEnded() {
  QPointer<CIVILDlg> self(this);
  platform::postToUiThread([self] {
    if (self) self->CloseMovingDialog();
  });
}

void CIVILDlg::SetControlText(int id, const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (auto* l = findControl<QLabel>(this, id)) l->setText(t);
  else if (auto* e = findControl<QLineEdit>(this, id)) e->setText(t);
  else if (auto* c = findControl<QComboBox>(this, id)) {
    // A unit list selects the unit; a text it lacks selects its second entry.
    const int k = c->findText(t);
    c->setCurrentIndex(k >= 0 ? k : (c->count() > 1 ? 1 : 0));
  }
}

void CIVILDlg::NotifyStandardLed() {
  for (HWND w : standardLedWindows)
    if (w && platform::isWindow(w)) platform::postMessage(w, 2131, 0, 0);
}

void CIVILDlg::ShowCountdown(int secondsLeft) {
  if (secondsLeft <= 0) {
    CloseRemainDialog();
    return;
  }
  ShowRemainDialog();
  remain_->setWindowTitle(QString::fromStdString(japanese_ ? "計測開始待ちです。" : "Measurement beginning waiting"));
  char b[64];
  std::snprintf(b, sizeof b, japanese_ ? "残り時間: %d" : "The remaining time: %d", secondsLeft);
  remain_->UpdateProgress(std::string(), b, secondsLeft);
}

void CIVILDlg::StoreLedMeasured(double energizingSeconds) {
  const QDate today = QDate::currentDate();
  char b[48];
  std::snprintf(b, sizeof b, "%d/%d/%d", today.isValid() ? today.year() : 0, today.isValid() ? today.month() : 0,
                today.isValid() ? today.day() : 0);
  CHeadMeasDlg& h = *headMeas_;
  h.date = b;
  h.saved[2] = b;
  h.energizingTime = energizingSeconds;
  h.savedEnergizingTime = energizingSeconds;
}

void CIVILDlg::postUpdate() {
  if (frame_ && !frame_->IsDrawing()) frame_->PostDAZUUpdate(data_.m_nIndex);
}

void CIVILDlg::OnKillfocusEqeCoef() {
  if (data_.m_bClosed) return;
  UpdateData(TRUE);
  auto* e = findControl<QLineEdit>(this, 3862);
  const double c = e ? platform::toDoubleC(e->text().toStdString().c_str()) : data_.m_dEqeCoef;
  {
    std::lock_guard<std::mutex> g(data_.lock());
    if (e) data_.m_sEqeCoef = e->text().toStdString();
    data_.ApplyEqeCoefficient(c);
  }
  postUpdate();
}

void CIVILDlg::OnKillfocusPowerEffCoef() {
  if (data_.m_bClosed) return;
  UpdateData(TRUE);
  auto* e = findControl<QLineEdit>(this, 3863);
  const double c = e ? platform::toDoubleC(e->text().toStdString().c_str()) : data_.m_dPowerEffCoef;
  {
    std::lock_guard<std::mutex> g(data_.lock());
    if (e) data_.m_sPowerEffCoef = e->text().toStdString();
    data_.ApplyPowerEffCoefficient(c);
  }
  postUpdate();
}

void CIVILDlg::OnPatternFileRef() {
  platform::FileDialogRequest r;
  r.open = true;
  r.defaultExtension = "tpf";
  r.filter = "Time Pattern File ( *.tpf )|*.tpf|";
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  if (auto path = platform::fileDialog(r)) {
    data_.m_sPatternFile = *path;
    if (auto* e = findControl<QLineEdit>(this, 3582)) e->setText(QString::fromStdString(*path));
  }
}

void CIVILDlg::OnTextSelect() {
  platform::FileDialogRequest r;
  r.open = true;
  r.defaultExtension = "INI";
  r.filter = "Log Setting File ( *.ini )|*.ini|";
  r.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  // A cancelled dialog changes nothing.
  if (auto path = platform::fileDialog(r)) data_.ReadLevelList(*path);
}

CIVILDlg::~CIVILDlg() {
  if (!destroyed_) instruments_->StopAll();
  CloseRemainDialog();
  CloseMovingDialog();
  data_.m_aLevelList.clear();
}

void CIVILDlg::buildLayout() {
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto add = [&](int id, QWidget* w, int col = 0) {
    grid->addWidget(new QLabel(txt(id, japanese_), this), row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };
  add(3524, combo(3524));
  add(3525, combo(3525, {"I Source", "V Source"}), 1);
  ++row;
  add(3528, edit(3528));
  add(3546, combo(3546, {"Linear", "Log", "TextSelect"}), 1);
  ++row;
  add(3532, edit(3532));
  grid->addWidget(combo(3536), row, 4);
  ++row;
  add(3534, edit(3534));
  grid->addWidget(combo(3544), row, 4);
  ++row;
  add(3548, edit(3548));
  grid->addWidget(combo(3545), row, 4);
  ++row;
  add(3553, edit(3553));
  add(3598, combo(3598), 1);
  ++row;
  add(3530, edit(3530));
  grid->addWidget(combo(3535), row, 4);
  grid->addWidget(label(3538, QString()), row, 5);
  ++row;
  grid->addWidget(check(3552, txt(3552, japanese_)), row, 0);
  grid->addWidget(check(3581, txt(3581, japanese_)), row, 1);
  grid->addWidget(check(3584, txt(3584, japanese_)), row, 2);
  grid->addWidget(check(3696, txt(3696, japanese_)), row, 3);
  grid->addWidget(check(3659, txt(3659, japanese_)), row, 4);
  ++row;
  add(3582, edit(3582));
  grid->addWidget(button(3585, txt(3585, japanese_)), row, 2);
  grid->addWidget(button(3873, txt(3873, japanese_)), row, 3);
  ++row;
  add(3557, edit(3557));
  add(3587, edit(3587), 1);
  ++row;
  add(3589, edit(3589));
  add(3773, edit(3773), 1);
  ++row;
  add(3652, edit(3652));
  grid->addWidget(combo(3691, {"uA", "mA", "A"}), row, 2);
  ++row;
  add(3654, edit(3654));
  grid->addWidget(combo(3695, {"uV", "mV", "V"}), row, 2);
  ++row;
  add(3711, combo(3711));
  add(3855, edit(3855), 1);
  grid->addWidget(combo(3857, {"uA", "mA", "A"}), row, 4);
  ++row;
  add(3602, edit(3602));
  grid->addWidget(edit(3603), row, 2);
  grid->addWidget(edit(3604), row, 3);
  ++row;
  add(3862, edit(3862));
  add(3863, edit(3863), 1);
  ++row;
  grid->addWidget(label(3760, QString()), row, 0, 1, 2);
  grid->addWidget(button(3605, txt(3605, japanese_)), row, 2);
  grid->addWidget(button(3623, txt(3623, japanese_)), row, 3);
  grid->addWidget(button(3596, txt(3596, japanese_)), row, 4);
  ++row;
  grid->addWidget(button(3526, txt(3526, japanese_)), row, 0);
  grid->addWidget(button(3541, txt(3541, japanese_)), row, 1);
  grid->addWidget(button(3540, txt(3540, japanese_)), row, 2);
  QComboBox* condition = findControl<QComboBox>(this, 3711);
  condition->addItems({japanese_ ? "全光束" : "Luminous flux", "ConditionA", "ConditionB"});
  for (size_t i = 0; i < settings_.CustomName.size(); ++i) condition->addItem(QString::fromStdString(settings_.CustomName[i]));
  // The value displays: three slots of value and unit, the zero-angle values of a scan.
  ++row;
  int column = 0;
  for (int id : {3537, 3538, 3542, 3600, 3539, 3549, 3551, 3554, 3555})
    if (!GetDlgItem(id)) grid->addWidget(label(id, QString()), row, column++);
}

void CIVILDlg::DoDataExchange(bool save) {
  CDazuData& d = data_;
  ddxDouble(save, 3528, d.m_dAreaCm2);
  ddxDouble(save, 3534, d.m_dEndInput);
  ddxDouble(save, 3530, d.m_dMonitorInput);
  ddxDouble(save, 3532, d.m_dStartInput);
  ddxDouble(save, 3548, d.m_dStepInput);
  ddxDouble(save, 3553, d.m_dStepCount);
  ddxCheck(save, 3552, d.m_bReverse);
  ddxText(save, 3557, d.m_sTemperature);
  ddxInt(save, 3587, d.m_nMeasureTotal);
  ddxText(save, 3652, d.m_sManualCurrent);
  ddxText(save, 3654, d.m_sManualVoltage);
  ddxText(save, 3582, d.m_sPatternFile);
  ddxInt(save, 3589, d.m_nInterval);
  ddxCombo(save, 3525, d.m_nSourceMode);
  ddxCombo(save, 3545, d.m_nStepUnit);
  ddxCombo(save, 3546, d.m_nStepMethod);
  ddxCombo(save, 3535, d.m_nMonitorUnit);
  ddxCombo(save, 3536, d.m_nStartUnit);
  ddxCombo(save, 3544, d.m_nEndUnit);
  ddxCheck(save, 3584, d.m_bPatternFile);
  ddxCheck(save, 3581, d.m_bTimeBehavior);
  ddxCombo(save, 3598, d.m_nRotationUnit);
  ddxCombo(save, 3711, d.m_nCondition);
  ddxCombo(save, 3695, d.m_nManualVoltageUnit);
  ddxCombo(save, 3691, d.m_nManualCurrentUnit);
  ddxCheck(save, 3696, d.m_bDelayedStart);
  ddxInt(save, 3773, d.m_nMultiCount);
  ddxCheck(save, 3659, d.m_bMultiMeasure);
  ddxDouble(save, 3855, d.m_dPulseValue);
}

void CIVILDlg::FillUnitCombo(QComboBox* combo, int kind) {
  if (!combo) return;
  combo->clear();
  for (const std::string& e : UnitComboEntries(kind)) combo->addItem(QString::fromStdString(e));
  combo->setCurrentIndex(0);
}

void CIVILDlg::SetUnitLabel(int code, QLabel* label) {
  if (!label) return;
  if (auto text = UnitLabelText(code, data_.m_nCondition)) label->setText(QString::fromStdString(*text));
}

void CIVILDlg::StoreControlsToSettings() {
  UpdateData(TRUE);
  StoreSweepToSettings(data_, settings_);
}

BOOL CIVILDlg::ShowRemainDialog() {
  if (!remain_) remain_ = std::make_unique<CRemainDlg>(japanese_, nullptr);
  if (!remain_->isVisible()) remain_->CreateCentered();
  return TRUE;
}

BOOL CIVILDlg::CloseRemainDialog() {
  if (!remain_) return FALSE;
  remain_.reset();
  return TRUE;
}

BOOL CIVILDlg::ShowMovingDialog() {
  if (!settings_.UseStageController) return TRUE;
  if (!moving_) moving_ = std::make_unique<CStageMovingDlg>(nullptr);
  if (!moving_->isVisible()) moving_->show();
  moving_->SetTexts(DazuInstrumentText(IDS_DAZU_STAGE_MOVING, japanese_), DazuText(100, japanese_));
  return TRUE;
}

BOOL CIVILDlg::CloseMovingDialog() {
  if (!moving_) return FALSE;
  moving_.reset();
  return TRUE;
}

void CIVILDlg::SetOutputButtonFont(BOOL on) {
  auto* b = findControl<QPushButton>(this, 3526);
  if (!b) return;
  outputFont_ = std::make_unique<QFont>(b->font());
  outputFont_->setPixelSize(on ? 15 : 11);
  outputFont_->setWeight(on ? QFont::Bold : QFont::Medium);
  b->setFont(*outputFont_);
}

void CIVILDlg::FillMeasureItems() {
  auto* list = findControl<QComboBox>(this, 3524);
  if (!list) return;
  list->clear();
  struct Item {
    int enabled;
    int mode;
    const char* ja;
    const char* en;
  };
  const Item items[] = {{data_.m_bLuminousMenu, 0, "電流効率", "Current efficiency"},
                        {data_.m_bEqeMenu, 1, "EQE", "EQE"},
                        {data_.m_bAngularMenu, 2, "配光分布", "Light distribution"},
                        {data_.m_bLedMenu, 3, "LED測定", "LED Measure"}};
  int select = -1;
  for (const Item& i : items) {
    if (!i.enabled) continue;
    list->addItem(QString::fromUtf8(japanese_ ? i.ja : i.en), i.mode);
    if (i.mode == data_.m_nMode) select = list->count() - 1;
  }
  if (select < 0 && list->count() > 0 && !data_.m_bFromFile && !data_.m_bInitPending) {
    select = 0;
    data_.m_nMode = list->itemData(0).toInt();
  }
  list->setCurrentIndex(select);
}

BOOL CIVILDlg::OnInitDialog() {
  data_.m_bInitializing = 1;
  data_.m_bLuminousMenu = settings_.LuminousModeEnabled;
  data_.m_bEqeMenu = settings_.EQEModeEnabled;
  data_.m_bAngularMenu = settings_.AngularModeEnabled;
  data_.m_bLedMenu = settings_.LEDModeEnabled;
  if (!data_.m_bFromFile) {
    data_.m_nMode = settings_.MeasureMenu;
    data_.m_dAreaCm2 = settings_.DeviceArea;
    data_.m_sTemperature = settings_.Temperature;
    data_.m_nCondition = settings_.Condition;
    data_.m_dStandardCoeff = settings_.StandardCoeff;
    data_.m_sStandardName = settings_.StandardCoeffName;
    data_.m_sManualCurrent = settings_.ManualCurrent;
    data_.m_sManualVoltage = settings_.ManualVoltage;
    data_.m_nManualCurrentUnit = settings_.ManualCurrentUnit;
    data_.m_nManualVoltageUnit = settings_.ManualVoltageUnit;
    data_.m_nRotationUnit = settings_.RotationIvUnit;
    data_.m_bDelayedStart = settings_.DelayedStart;
    data_.m_bPatternFile = settings_.TimePattern;
    data_.m_bTimeBehavior = settings_.TimeOnoff;
    data_.m_nInterval = settings_.MeasureDelay;
    data_.m_nMeasureTotal = settings_.MesTotal;
    data_.m_sPatternFile = settings_.PatternFile;
    data_.m_bMultiMeasure = settings_.MultiMeasure;
    data_.m_nMultiCount = settings_.MeasureTime;
    if (data_.m_nMode >= 0 && data_.m_nMode <= 3) data_.m_nSourceMode = settings_.DAZUSource[static_cast<size_t>(data_.m_nMode)];
  }
  openInstruments();
  for (int id : {3536, 3544, 3535, 3545}) FillUnitCombo(findControl<QComboBox>(this, id), data_.m_nSourceMode == 1 ? 1 : 0);
  FillUnitCombo(findControl<QComboBox>(this, 3598), data_.m_nSourceMode == 1 ? 1 : 0);
  data_.m_nIntervalSec = data_.m_nInterval * (settings_.IntervalUnit == 1 ? 60 : 1);
  data_.m_bInitPending = 0;
  if (!data_.m_bFromFile) SelectSourceKind(data_, settings_, data_.m_nSourceMode);
  FillMeasureItems();
  if (auto* l = findControl<QLabel>(this, 3760)) l->setText(QString::fromStdString(data_.m_sStandardName));
  CSovDialog::OnInitDialog();
  // A loaded data set stays read-only.
  if (data_.m_bFromFile)
    for (QWidget* w : findChildren<QWidget*>())
      if (controlIdOf(w) >= 3500) w->setEnabled(false);
  // The offered modes: without any, nothing measures; Sample Chg only with a ready stage.
  const bool anyMode = settings_.LuminousModeEnabled || settings_.EQEModeEnabled || settings_.AngularModeEnabled ||
                       settings_.LEDModeEnabled;
  if (!anyMode) {
    for (int id : {3540, 3541, 3526, 3596, 3623})
      if (QWidget* w = GetDlgItem(id)) w->hide();
    if (QWidget* w = GetDlgItem(3605)) w->setEnabled(false);
  } else if (!settings_.AngularModeEnabled) {
    for (int id : {3596, 3623})
      if (QWidget* w = GetDlgItem(id)) w->hide();
  }
  if (QWidget* w = GetDlgItem(3596); w && !stageReady_) w->hide();
  data_.m_bInitializing = 0;
  return TRUE;
}

// The instruments the settings call for, and the stage when the angular mode is offered; a
// loaded data set opens none.
void CIVILDlg::openInstruments() {
  stageReady_ = false;
  if (data_.m_bFromFile) return;
  const colour::CChromixSettingParam& s = settings_;
  if (s.CurrentAdd == 0 || s.CurrentMeasure == 0 || s.VoltageMeasure == 0 || s.WattMeasure == 0)
    instruments_->OpenSource();
  if (s.AngularModeEnabled && s.UseStageController) {
    auto box = [this](const std::string& text, const std::string& caption) {
      platform::messageBox(HWND{}, text, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    };
    if (!instruments_->stage().LoadDriver()) {
      box(japanese_ ? "Movedrv.dllがありません。" : "Movedrv.dll not exist.", "Error");
    } else {
      box(japanese_ ? "ステージが0度の位置にあることを確認して下さい。0度の位置にない場合は、次の手順で"
                      "ステージの位置を合わせて下さい。\n 1. ステージコントローラの電源を切る \n 2. "
                      "つまみを回して回転ステージを0度の位置に合わせる \n  3. ステージコントローラの電源を入れ、"
                      "暗箱の蓋を閉める"
                    : "Please make sure that the stage is at the 0 degree position. If the stage position is not "
                      "at 0 degree, please set the stage position as following steps.\n 1. Turn off the power "
                      "of the stage controller \n 2. Set the rotating stage at the 0 degree position by using "
                      "knob manually. \n  3. Turn on the stage controller and then close the lid of dark box.",
          "");
      if (instruments_->PrepareStage() != 0)
        box(japanese_ ? "ステージの初期化に失敗しました。" : "Stage initialize error.", "Error");
      else
        stageReady_ = true;
    }
  }
  if (s.CurrentMeasure == 1 || s.VoltageMeasure == 1 || s.WattMeasure == 1) instruments_->OpenPowerMeter();
}

bool CIVILDlg::RequestClose() {
  // A set whose window measures stays: the run goes on with its set (as the frame's close).
  if (data_.m_bMeasuring) return false;
  instruments_->StopAll();
  destroyed_ = true;
  return true;
}

BOOL CIVILDlg::DestroyWindow() {
  instruments_->StopAll();
  destroyed_ = true;
  hide();
  return TRUE;
}

void CIVILDlg::closeEvent(QCloseEvent* event) {
  if (data_.m_bMeasuring) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CIVILDlg::reject() {
  // Escape does not close the control dialog while its set measures.
  if (data_.m_bMeasuring) return;
  QDialog::reject();
}

}  // namespace orvex::dazu
