/*
 * Builds the source-meter control dialog and its small helper windows, and ties the controls to
 * the measurement data, the settings and the run. The constructor creates the controls before it
 * connects their handlers; OnInitDialog then copies the settings into the data, opens the
 * instruments and lets the measure-item list lay out the mode. After that, values pass between
 * controls and data through UpdateData, and reach the settings through the store functions. A
 * measurement starts in OnMeasure, advances by ProcessStep and ends in RestoreControls, which
 * RunEnded posts to the UI thread. A loaded data set passes through the same layout but opens no
 * instruments and stays read-only.
 */
#include "civil_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <tuple>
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
  // Built on the first call and shared by all dialogs here. Both languages are looked up under one
  // id: 3541 gives 計測 or Measure.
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
      {3605, {"自己吸収補正", "Self-absorption correction"}},
      {3639, {"設定", "setup"}},
      {3631, {"レベル", "Level"}},
      {3527, {"グラフ設定", "Graph Setting"}},
      {3774, {"回", "times"}},
      {3858, {"±", "±"}},
      {3864, {"補正係数", "Correction coef."}},
      {3865, {"EQE係数", "EQE coef."}},
      {3866, {"電力効率係数", "Power efficiency coef."}},
      {3867, {"補正係数 (輝度)", "Correction coef. (Luminance)"}},
      {3868, {"補正係数 (エネルギー)", "Correction coef. (Energy)"}},
      {3869, {"補正係数 (フォトン)", "Correction coef. (Photon)"}},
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

// An id without an entry gives an empty string and no error, so a control created with such an id
// appears without a caption.
std::string DazuText(int id, bool japanese) {
  auto it = texts().find(id);
  return it == texts().end() ? std::string() : it->second.in(japanese);
}

// ---- CHeadMeasDlg ----

CHeadMeasDlg::CHeadMeasDlg(CChromixSettingParam& s, bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1358 : 10028, parent), settings_(s), japanese_(japanese) {
  setWindowTitle(txt(1358, japanese));
  // The dialog works on copies; the settings change only in OnOK, so a cancelled dialog leaves
  // them as they were.
  date = s.Date;
  place = s.MeasurementPlace;
  measurer = s.Measurer;
  productName = s.ProductName;
  productNumber = s.ProductNumber;
  remarks = s.Remarks;
  title = s.Title;
  printDate = s.PrintDate;
  // The order is fixed: the date is entry 2, which StoreLedMeasured overwrites by that index. OnOK
  // fills the list in the same order.
  saved = {productNumber, productName, date, measurer, place, remarks, title, printDate};
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto add = [&](int id, QWidget* w) {
    grid->addWidget(new QLabel(txt(id, japanese), this), row, 0);
    grid->addWidget(w, row++, 1);
  };
  add(3801, label(3801, QString()));
  for (int id : {3799, 3798, 3797, 3796, 3800, 3813}) add(id, edit(id));
  // The print date and energizing time exist in the Japanese layout only, so the exchange below
  // has to cope without them.
  if (japanese) {
    add(3842, edit(3842));
    add(3843, label(3843, QString()));
  }
  addButtons(grid, row, 2);
}

// The measuring date and the energizing time are labels and are therefore written but never read
// back. Without the print-date field the member keeps the value taken from the settings, and OnOK
// stores that same value again.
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
  // The window is told after the settings are complete, so a refresh that reads them finds the new
  // texts.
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
  // A range of 0 to 0 makes Qt show a busy bar without a percentage, until UpdateProgress sets a
  // real range.
  bar_->setRange(0, 0);
  grid->addWidget(text_, 0, 0);
  grid->addWidget(remaining_, 1, 0);
  grid->addWidget(bar_, 2, 0);
  remaining_->hide();
  bar_->hide();
}

// The size is settled first because the position is worked out from it: a 300 by 100 window on a
// 1920 by 1080 screen goes to 810, 490. Without a primary screen it is shown where the system puts
// it.
int CRemainDlg::CreateCentered() {
  adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect d = s->geometry();
    move(d.width() / 2 - width() / 2, d.height() / 2 - height() / 2);
  }
  show();
  return 1;
}

// An empty text keeps the message already shown, while an empty remaining text hides the counter
// and the bar. The bar's range follows the largest value seen, so a countdown from 10 sets 0 to 10
// and the following 9 leaves it nine tenths full.
int CRemainDlg::UpdateProgress(const std::string& text, const std::string& remaining, int value) {
  if (!text.empty()) text_->setText(QString::fromStdString(text));
  if (!remaining.empty()) {
    remaining_->setText(QString::fromStdString(remaining));
    remaining_->show();
    bar_->show();
    if (value > largest_) {
      largest_ = value;
      // The range grows before the value is set, since QProgressBar ignores a value outside its
      // range.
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

// The first argument goes into the label and the second into the window's title bar, whatever
// their names suggest; ShowMovingDialog passes them in that order. An empty argument keeps the
// present text.
void CStageMovingDlg::SetTexts(const std::string& title, const std::string& text) {
  if (!title.empty()) text_->setText(QString::fromStdString(title));
  if (!text.empty()) setWindowTitle(QString::fromStdString(text));
}

std::string CStageMovingDlg::message() const { return text_->text().toStdString(); }

// ---- CIVILDlg ----

CIVILDlg::CIVILDlg(int templateId, CChromixSettingParam& settings, bool japanese, QWidget* parent)
    : CSovDialog(templateId, parent), settings_(settings), japanese_(japanese) {
  setModal(false);
  // The instruments work on this dialog's own data and on the settings the caller passed in, so
  // those settings have to outlive the dialog.
  instruments_ = std::make_unique<CDazuInstruments>(data_, settings_);
  instruments_->setJapanese(japanese);
  // The helper dialogs have this window as Qt parent and a unique_ptr as owner. The pointers are
  // destroyed with the members, before the QObject base deletes its remaining children, and a
  // deleted child leaves its parent's list, so neither is deleted twice.
  headMeas_ = std::make_unique<CHeadMeasDlg>(settings_, japanese, this);
  absorption_ = std::make_unique<CIVILAbsorption>(settings_, japanese, this);
  setWindowTitle(txt(101, japanese));
  buildLayout();
  // The handlers look their controls up by id, so the layout has to exist before this call.
  connectHandlers();
}

// Connects by id and passes over controls that do not exist. A control created after this call
// would stay without a handler.
void CIVILDlg::connectHandlers() {
  if (auto* e = findControl<QLineEdit>(this, 3862)) connect(e, &QLineEdit::editingFinished, this, [this] { OnKillfocusEqeCoef(); });
  if (auto* e = findControl<QLineEdit>(this, 3863))
    connect(e, &QLineEdit::editingFinished, this, [this] { OnKillfocusPowerEffCoef(); });
  auto click = [this](int id, auto handler) {
    if (auto* b = findControl<QAbstractButton>(this, id)) connect(b, &QAbstractButton::clicked, this, handler);
  };
  click(3585, [this] { OnPatternFileRef(); });
  click(3873, [this] { OnTextSelect(); });
  click(3541, [this] { OnMeasure(); });
  click(3540, [this] { OnMonitor(); });
  click(3526, [this] { OnOutput(); });
  click(3639, [this] { OnSetup(); });
  click(3686, [this] { OnCal(); });
  click(3623, [this] {
    // The hook is tested at the click, so it may be attached at any time after construction.
    if (moveStageDialog) moveStageDialog();
  });
  click(3581, [this] { OnTimeBehavior(); });
  click(3605, [this] { OnAbsorption(); });
  click(3584, [this] { OnPatternFile(); });
  click(3696, [this] { UpdateData(TRUE); });
  auto chosen = [this](int id, auto handler) {
    // The activated signal comes from a user's choice and not from setCurrentIndex, so the many
    // list updates in code do not start these handlers.
    if (auto* c = findControl<QComboBox>(this, id)) connect(c, qOverload<int>(&QComboBox::activated), this, handler);
  };
  chosen(3524, [this](int) { OnSelchangeMeasureItem(); });
  chosen(3525, [this](int) { OnSelchangeSourceMode(); });
  chosen(3546, [this](int) {
    // The layout follows the new method first; OnKillfocusSweep then reads the controls and stores
    // the choice.
    OnSelchangeStepMethod();
    OnKillfocusSweep(kCtlStepMethod);
  });
  chosen(3711, [this](int) { OnSelchangeCondition(); });
  // The sweep controls store their value when left (a list when an entry is chosen).
  for (int id : {kCtlMonitorUnit, kCtlStartUnit, kCtlEndUnit, kCtlStepUnit, kCtlRotationUnit})
    chosen(id, [this, id](int) { OnKillfocusSweep(id); });
  // editingFinished comes on Return as well as on leaving the field, so a value can be stored
  // twice with the same content.
  for (int id : {kCtlMonitorLevel, kCtlStartLevel, kCtlEndLevel, kCtlStep, kCtlPoints})
    if (auto* e = findControl<QLineEdit>(this, id))
      connect(e, &QLineEdit::editingFinished, this, [this, id] { OnKillfocusSweep(id); });
}

// ---- Run ----

void CIVILDlg::setRunHost(std::unique_ptr<IDazuRunHost> host) {
  // The dialog owns the host and the run gets a reference to it. A null host leaves no run, and
  // OnMeasure, StopRun and ProcessStep then return early.
  runHost_ = std::move(host);
  run_ = runHost_ ? std::make_unique<CDazuRun>(data_, *instruments_, settings_, *runHost_) : nullptr;
  if (run_) run_->japanese = japanese_;
}

namespace {
// This text is also a state: OnMeasure compares the button with it to tell whether a stopped run
// has yet to give the controls back.
QString stopText(bool japanese) { return japanese ? QString::fromUtf8("中断") : QStringLiteral("Stop"); }
}  // namespace

// Does nothing without a run, when none is measuring or when a stop is already under way, so a
// repeated call is harmless. The controls are restored only after Stop has returned.
void CIVILDlg::StopRun() {
  if (!run_ || !data_.m_bMeasuring || data_.m_bStop) return;
  // The step that runs finishes its point; its calls into this window are answered.
  run_->Stop([] {
    platform::pumpPending();
    std::this_thread::yield();
  });
  if (frame_) frame_->CheckMeasureButton(2101, 0);
  RestoreControls(1);
}

// The button starts a run and, when pressed again, stops it. A press while the button still reads
// Stop although no run can be stopped is refused with a message. Without a run, or for a loaded or
// closed set, only the button's check mark is taken back.
void CIVILDlg::OnMeasure() {
  auto* measure = findControl<QPushButton>(this, 3541);
  if (!run_ || data_.m_bFromFile || data_.m_bClosed) {
    if (measure) measure->setChecked(false);
    return;
  }
  // The members take in the typed values before the run starts from them.
  UpdateData(TRUE);
  if (data_.m_bMeasuring && !data_.m_bStop) {
    StopRun();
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
    // LED mode is tested first and wins over time behaviour. An angular scan with time behaviour
    // fails the second test and gets the time view 2209; a plain sweep ends at 2223.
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
  // A start that returns anything but 0 has not begun a run, so the controls closed above are
  // opened again here.
  if (run_->Start() != 0) RestoreControls(1);
}

void CIVILDlg::ProcessStep() {
  if (!run_) return;
  // The lock is held for the whole step, so steps from different callers follow one another and
  // never overlap.
  std::lock_guard<std::mutex> g(run_->stepLock());
  run_->Step();
}

// Returns the buttons to idle: 0 ends a monitor, 1 a measurement. Each resets its own button and
// flag and opens the other's button; the output button, the lists and the output flag are reset
// for either value.
void CIVILDlg::RestoreControls(int afterRun) {
  if (auto* monitor = findControl<QPushButton>(this, 3540); monitor && afterRun == 0) {
    monitor->setCheckable(false);
    monitor->setText(txt(3540, japanese_));
    data_.m_bMonitoring = 0;
    if (QWidget* m = GetDlgItem(3541)) m->setEnabled(true);
  }
  if (afterRun == 1) {
    // LED mode has no time behaviour, so its check box stays closed there.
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
  // CurrentAdd keeps the source kind closed, as the LED layout does.
  if (QWidget* w = GetDlgItem(3525)) w->setEnabled(settings_.CurrentAdd == 0);
  data_.m_bOutputOn = 0;
}

void CIVILDlg::RunEnded() {
  // From the run's thread: the controls go back to idle on the UI thread.
  QPointer<CIVILDlg> self(this);
  // The guarded pointer is tested when the posted call runs; a dialog destroyed in the meantime
  // leaves nothing to do.
  platform::postToUiThread([self] {
    if (!self) return;
    if (self->frame_) self->frame_->CheckMeasureButton(2101, 0);
    self->CloseMovingDialog();
    self->RestoreControls(1);
  });
}

// Closes the stage message alone. The buttons stay as they are until RunEnded restores them.
void CIVILDlg::AngularRunEnded() {
  QPointer<CIVILDlg> self(this);
  platform::postToUiThread([self] {
    if (self) self->CloseMovingDialog();
  });
}

// The id may belong to a label, an edit or a list, tried in that order; an id with none of them is
// ignored.
void CIVILDlg::SetControlText(int id, const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (auto* l = findControl<QLabel>(this, id)) l->setText(t);
  else if (auto* e = findControl<QLineEdit>(this, id)) e->setText(t);
  else if (auto* c = findControl<QComboBox>(this, id)) {
    // A unit list selects the unit; a text it lacks selects its second entry.
    const int k = c->findText(t);
    // In a list of uA, mA and A, the text "A" selects index 2, while "nA" is not found and selects
    // index 1, mA. A list with fewer than two entries falls back to index 0.
    c->setCurrentIndex(k >= 0 ? k : (c->count() > 1 ? 1 : 0));
  }
}

// Without a dialog attached, or when it returns 0, the present standard stays. Otherwise its name
// is copied from the settings to the data and to the label.
void CIVILDlg::OnCal() {
  if (!standardDialog || standardDialog() == 0) return;
  data_.m_sStandardName = settings_.StandardCoeffName;
  if (auto* l = findControl<QLabel>(this, 3760)) l->setText(QString::fromStdString(data_.m_sStandardName));
}

// The message is posted and not sent, so this call does not wait for the windows. Null handles and
// windows that no longer exist are passed over.
void CIVILDlg::NotifyStandardLed() {
  for (HWND w : standardLedWindows)
    if (w && platform::isWindow(w)) platform::postMessage(w, 2131, 0, 0);
}

// Called with the seconds left, it creates the window when needed and closes it at 0 or below.
// Closing destroys the window, so the next countdown starts with a fresh bar range.
void CIVILDlg::ShowCountdown(int secondsLeft) {
  if (secondsLeft <= 0) {
    CloseRemainDialog();
    return;
  }
  ShowRemainDialog();
  remain_->setWindowTitle(QString::fromStdString(japanese_ ? "計測開始待ちです。" : "Measurement beginning waiting"));
  char b[64];
  std::snprintf(b, sizeof b, japanese_ ? "残り時間: %d" : "The remaining time: %d", secondsLeft);
  // The empty first argument keeps the window's message. The first call's seconds become the full
  // length of the bar.
  remain_->UpdateProgress(std::string(), b, secondsLeft);
}

void CIVILDlg::StoreLedMeasured(double energizingSeconds) {
  const QDate today = QDate::currentDate();
  char b[48];
  // The parts are written without leading zeros, and an invalid date gives 0/0/0.
  std::snprintf(b, sizeof b, "%d/%d/%d", today.isValid() ? today.year() : 0, today.isValid() ? today.month() : 0,
                today.isValid() ? today.day() : 0);
  CHeadMeasDlg& h = *headMeas_;
  h.date = b;
  // Entry 2 of the saved list is the date. Shown and saved values are set alike, so the two do not
  // differ after a measurement.
  h.saved[2] = b;
  h.energizingTime = energizingSeconds;
  h.savedEnergizingTime = energizingSeconds;
}

// A request made while the frame draws is dropped and not queued.
void CIVILDlg::postUpdate() {
  if (frame_ && !frame_->IsDrawing()) frame_->PostDAZUUpdate(data_.m_nIndex);
}

// The text is parsed before the lock is taken; the typed text and the recalculated results then
// change under one lock, so other holders see both or neither. The repaint is requested after the
// lock is released.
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

// Works like the EQE handler, for the power-efficiency coefficient. Without the edit the current
// coefficient is applied again and its text is left alone.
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
  r.filter = "Time Pattern file(*.tpf)|*.tpf||";
  r.flags = platform::OFN_HIDEREADONLY;
  // A cancelled dialog gives no path and the former file stays; the exchange then shows the same
  // name again.
  if (auto path = platform::fileDialog(r)) data_.m_sPatternFile = *path;
  UpdateData(FALSE);
}

void CIVILDlg::OnAbsorption() {
  IAbsorptionHost* host = absorption_->host();
  // The averaging is read before the modal dialog and put back after it, so whatever the dialog
  // sets there lasts only while it is open. Without a host there is nothing to keep.
  const int averaging = host ? host->WindowAveraging() : 0;
  absorption_->m_nWindow = data_.m_nIndex;
  absorption_->DoModal();
  if (host) host->SetWindowAveraging(averaging);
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
  // RequestClose and DestroyWindow stop the instruments themselves and set destroyed_; only a
  // dialog deleted without either of them still has to do it here.
  if (!destroyed_) instruments_->StopAll();
  CloseRemainDialog();
  CloseMovingDialog();
  data_.m_aLevelList.clear();
}

// Places all controls in one grid of eight columns. row is shared by the helper lambdas and
// advanced by hand between the groups, so a helper always writes into the current row.
void CIVILDlg::buildLayout() {
  auto* grid = new QGridLayout(this);
  int row = 0;
  auto labelled = [&](int id, QWidget* w, int col = 0, int labelId = 0) {
    QLabel* l = new QLabel(txt(id, japanese_), this);
    if (labelId) framework::setControlId(l, labelId);
    // The label goes and comes with its control.
    l->setBuddy(w);
    // Each group is four columns wide: group 0 has its label in column 0 and its control in column
    // 1, group 1 uses columns 4 and 5.
    grid->addWidget(l, row, col * 4);
    grid->addWidget(w, row, col * 4 + 1);
  };
  // A spin button beside its edit: its arrows reach OnVScroll as line-up and line-down.
  auto spin = [this](int id) {
    auto* s = new QSpinBox(this);
    framework::setControlId(s, id);
    // The box serves as a pair of arrows: it rests at 0 and either arrow moves it to 1 or -1.
    // After each step it goes back to 0, otherwise a second press in the same direction would
    // change nothing.
    s->setRange(-1, 1);
    s->setValue(0);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setFixedWidth(22);
    s->setStyleSheet("QSpinBox { color: transparent; }");
    spinRanges_[id] = {0, 100};
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this, s, id](int v) {
      if (v == 0) return;
      // Without the blocker, the reset to 0 would emit valueChanged again from inside its own
      // handler.
      const QSignalBlocker block(s);
      s->setValue(0);
      OnVScroll(v > 0 ? kSpinLineUp : kSpinLineDown, 0, id);
    });
    return s;
  };
  // An id of 0 for the spin or the unit leaves that column empty, as for the points, which have no
  // unit list.
  auto level = [&](int id, int spinId, int unitId, int labelId = 0) {
    labelled(id, edit(id), 0, labelId);
    if (spinId) grid->addWidget(spin(spinId), row, 2);
    if (unitId) grid->addWidget(combo(unitId), row, 3);
  };
  {
    // The measure item's titles are long: the list spans the level, spin and unit columns.
    QComboBox* items = combo(3524);
    QLabel* l = new QLabel(txt(3524, japanese_), this);
    l->setBuddy(items);
    grid->addWidget(l, row, 0);
    grid->addWidget(items, row, 1, 1, 3);
  }
  labelled(3525, combo(3525, {"I Source", "V Source"}), 1);
  ++row;
  labelled(3528, edit(3528));
  labelled(3546, combo(3546, {"Linear", "Log", "TextSelect"}), 1);
  ++row;
  level(3530, 3531, 3535);
  grid->addWidget(button(3873, txt(3873, japanese_)), row, 5);
  ++row;
  level(3532, 3533, 3536);
  labelled(3598, combo(3598), 1);
  ++row;
  level(3534, 3543, 3544);
  grid->addWidget(check(3552, txt(3552, japanese_)), row, 5);
  // The box is never offered but still exists, so DoDataExchange has a control for the reverse
  // flag.
  GetDlgItem(3552)->setEnabled(false);
  GetDlgItem(3552)->hide();
  ++row;
  level(3548, 3550, 3545);
  ++row;
  level(3553, 3547, 0);
  grid->addWidget(label(3631, txt(3631, japanese_)), row, 3);
  ++row;
  // The caption takes its text from 3855 but carries the id 3858, which lets the layout code name
  // it directly.
  labelled(3855, edit(3855), 0, 3858);
  grid->addWidget(spin(3856), row, 2);
  grid->addWidget(combo(3857, {"uA", "mA", "A"}), row, 3);
  ++row;
  grid->addWidget(check(3581, txt(3581, japanese_)), row, 0);
  grid->addWidget(check(3584, txt(3584, japanese_)), row, 1);
  grid->addWidget(check(3696, txt(3696, japanese_)), row, 4);
  grid->addWidget(check(3659, txt(3659, japanese_)), row, 5);
  ++row;
  labelled(3582, edit(3582));
  grid->addWidget(button(3585, txt(3585, japanese_)), row, 2, 1, 2);
  labelled(3773, edit(3773), 1);
  grid->addWidget(label(3774, txt(3774, japanese_)), row, 6);
  ++row;
  labelled(3557, edit(3557));
  labelled(3587, edit(3587), 1);
  ++row;
  labelled(3589, edit(3589));
  // The unit starts as seconds; OnInitDialog changes it to min when the settings count the
  // interval in minutes.
  grid->addWidget(label(3879, QStringLiteral("s")), row, 2);
  labelled(3711, combo(3711), 1);
  ++row;
  labelled(3652, edit(3652));
  grid->addWidget(combo(3691, {"uA", "mA", "A"}), row, 3);
  labelled(3654, edit(3654), 1);
  grid->addWidget(combo(3695, {"uV", "mV", "V"}), row, 7);
  ++row;
  // The three value displays and their units.
  for (auto [value, unit, col] : {std::tuple{3537, 3538, 0}, std::tuple{3542, 3600, 2}, std::tuple{3539, 3549, 4}}) {
    QLabel* v = label(value, QStringLiteral("0.000"));
    v->setFrameShape(QFrame::Panel);
    v->setFrameShadow(QFrame::Sunken);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setMinimumWidth(80);
    grid->addWidget(v, row, col, 1, 1);
    grid->addWidget(label(unit, QString()), row, col + 1);
  }
  if (auto* l = findControl<QLabel>(this, 3538)) l->setText(QStringLiteral("mA"));
  if (auto* l = findControl<QLabel>(this, 3600)) l->setText(QStringLiteral("cd/m2"));
  if (auto* l = findControl<QLabel>(this, 3549)) l->setText(QStringLiteral("mV"));
  grid->addWidget(button(3639, txt(3639, japanese_)), row, 6);
  ++row;
  // The correction coefficients.
  auto* group = new QGroupBox(txt(3864, japanese_), this);
  framework::setControlId(group, 3864);
  auto* g = new QGridLayout(group);
  // The label and the edit are created as children of the dialog and then moved into the group
  // box, so hiding the group hides them with it.
  auto coef = [&](int labelId, int editId, int r, int c) {
    QLabel* l = label(labelId, txt(labelId, japanese_));
    l->setParent(group);
    g->addWidget(l, r, c * 2);
    QLineEdit* e = edit(editId);
    e->setParent(group);
    g->addWidget(e, r, c * 2 + 1);
  };
  coef(3865, 3862, 0, 0);
  coef(3866, 3863, 0, 1);
  coef(3867, 3602, 1, 0);
  coef(3868, 3603, 1, 1);
  coef(3869, 3604, 1, 2);
  grid->addWidget(group, row, 0, 1, 8);
  ++row;
  // The results of a run: EQE, power efficiency, current efficiency.
  for (auto [value, unit, col] :
       {std::tuple{3551, 3870, 0}, std::tuple{3554, 3871, 2}, std::tuple{3555, 3872, 4}}) {
    QLabel* v = label(value, QStringLiteral("0.000"));
    v->setFrameShape(QFrame::Panel);
    v->setFrameShadow(QFrame::Sunken);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(v, row, col);
    grid->addWidget(label(unit, QString::fromUtf8(value == 3551 ? "%" : value == 3554 ? "lm/W" : "cd/A")), row, col + 1);
  }
  ++row;
  grid->addWidget(label(3760, QString()), row, 0, 1, 2);
  grid->addWidget(button(3686, QStringLiteral("Cal")), row, 2);
  grid->addWidget(button(3605, txt(3605, japanese_)), row, 3, 1, 2);
  grid->addWidget(button(3623, txt(3623, japanese_)), row, 5);
  grid->addWidget(button(3596, txt(3596, japanese_)), row, 6);
  grid->addWidget(button(3527, txt(3527, japanese_)), row, 7);
  ++row;
  grid->addWidget(button(3526, txt(3526, japanese_)), row, 0, 1, 2);
  grid->addWidget(button(3540, txt(3540, japanese_)), row, 2, 1, 2);
  grid->addWidget(button(3541, txt(3541, japanese_)), row, 4, 1, 2);
  // Used without a null test because the list was created a few rows above.
  QComboBox* condition = findControl<QComboBox>(this, 3711);
  // ConditionScale depends on this order: rows 0 to 2 are fixed and the custom names start at row
  // 3.
  condition->addItems({japanese_ ? "全光束" : "Luminous flux", "ConditionA", "ConditionB"});
  for (size_t i = 0; i < settings_.CustomName.size(); ++i) condition->addItem(QString::fromStdString(settings_.CustomName[i]));
  // The value displays: three slots of value and unit, the zero-angle values of a scan.
  ++row;
  int column = 0;
  for (int id : {3537, 3538, 3542, 3600, 3539, 3549, 3551, 3554, 3555})
    if (!GetDlgItem(id)) grid->addWidget(label(id, QString()), row, column++);
}

// With save true every control is read into its member, with false every member is shown. The
// exchange is all or nothing, so a handler that changes a member has to show it before anything
// calls UpdateData(TRUE), or the control's old value overwrites it.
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

// Accepts null so that callers can pass a lookup's result directly. The former selection is lost
// and entry 0 is chosen; the caller restores the stored unit.
void CIVILDlg::FillUnitCombo(QComboBox* combo, int kind) {
  if (!combo) return;
  combo->clear();
  for (const std::string& e : UnitComboEntries(kind)) combo->addItem(QString::fromStdString(e));
  combo->setCurrentIndex(0);
}

void CIVILDlg::SetUnitLabel(int code, QLabel* label) {
  if (!label) return;
  // A code without a text of its own leaves the label as it is. The text can depend on the
  // condition as well as on the code.
  if (auto text = UnitLabelText(code, data_.m_nCondition)) label->setText(QString::fromStdString(*text));
}

void CIVILDlg::StoreControlsToSettings() {
  // Another thread (a measurement's end saving the set) reads no control and writes no
  // member: the members hold what the controls held at the start (the controls are greyed
  // while anything runs) and the save reads them; the settings take the controls at the next
  // store of this thread (the module's settings are written from here at its close).
  if (!platform::isUiThread()) return;
  // StoreSweepToSettings reads the members, so the controls have to be taken in first.
  UpdateData(TRUE);
  StoreSweepToSettings(data_, settings_);
}

// Creates the window on first use and centres it only when it is not visible, so a window the user
// has moved stays in place between countdown ticks. It has no parent and is owned by remain_
// alone.
BOOL CIVILDlg::ShowRemainDialog() {
  if (!remain_) remain_ = std::make_unique<CRemainDlg>(japanese_, nullptr);
  if (!remain_->isVisible()) remain_->CreateCentered();
  return TRUE;
}

// Destroys the window rather than hiding it. A second call finds nothing and returns FALSE, so
// callers need not know whether it is open.
BOOL CIVILDlg::CloseRemainDialog() {
  if (!remain_) return FALSE;
  remain_.reset();
  return TRUE;
}

// Without a stage controller nothing is shown and TRUE is returned all the same. The window is
// shown without blocking, so the caller goes on to start the move.
BOOL CIVILDlg::ShowMovingDialog() {
  if (!settings_.UseStageController) return TRUE;
  if (!moving_) moving_ = std::make_unique<CStageMovingDlg>(nullptr);
  if (!moving_->isVisible()) moving_->show();
  moving_->SetTexts(DazuInstrumentText(IDS_DAZU_STAGE_MOVING, japanese_), DazuText(100, japanese_));
  return TRUE;
}

// May be called when no window is open, as RunEnded does for runs of every mode.
BOOL CIVILDlg::CloseMovingDialog() {
  if (!moving_) return FALSE;
  moving_.reset();
  return TRUE;
}

// The button copies the font, so the member can be replaced at the next call. On is bold at 15
// pixels, off medium at 11.
void CIVILDlg::SetOutputButtonFont(BOOL on) {
  auto* b = findControl<QPushButton>(this, 3526);
  if (!b) return;
  outputFont_ = std::make_unique<QFont>(b->font());
  outputFont_->setPixelSize(on ? 15 : 11);
  outputFont_->setWeight(on ? QFont::Bold : QFont::Medium);
  b->setFont(*outputFont_);
}

// The order carries the work: settings to members, instruments, start mode, check boxes, then the
// list that lays out the mode, and last the hiding and closing that depends on model and options.
// Those final steps come after the list because its layout shows and enables some of the same
// controls.
BOOL CIVILDlg::OnInitDialog() {
  CDazuData& d = data_;
  CChromixSettingParam& s = settings_;
  // Two flags cover the start-up: this one keeps OnSelchangeCondition from showing its refusal,
  // and m_bInitPending keeps the list from overwriting the mode.
  d.m_bInitializing = 1;
  d.m_bInitPending = 1;
  // The menus offered and the stored mode.
  d.m_bLuminousMenu = s.LuminousModeEnabled;
  d.m_bEqeMenu = s.EQEModeEnabled;
  d.m_bAngularMenu = s.AngularModeEnabled;
  d.m_bLedMenu = s.LEDModeEnabled;
  if (!d.m_bFromFile) {
    d.m_nMode = s.MeasureMenu;
    // The setting is corrected before the member copies it below, so both start with condition 1.
    if (d.m_nMode == kModeAngular && s.Condition == 0 && s.ModelNo == 2) s.Condition = 1;
    d.m_dAreaCm2 = s.DeviceArea;
    d.m_sTemperature = s.Temperature;
    d.m_nCondition = s.Condition;
    d.m_dStandardCoeff = s.StandardCoeff;
    d.m_sStandardName = s.StandardCoeffName;
    d.m_sManualCurrent = s.ManualCurrent;
    d.m_sManualVoltage = s.ManualVoltage;
    d.m_nManualCurrentUnit = s.ManualCurrentUnit;
    d.m_nManualVoltageUnit = s.ManualVoltageUnit;
    d.m_nRotationUnit = s.RotationIvUnit;
    d.m_bDelayedStart = s.DelayedStart;
    d.m_bPatternFile = s.TimePattern;
    d.m_bTimeBehavior = s.TimeOnoff;
    d.m_nInterval = s.MeasureDelay;
    d.m_nMeasureTotal = s.MesTotal;
    d.m_sPatternFile = s.PatternFile;
    d.m_bMultiMeasure = s.MultiMeasure;
    d.m_nMultiCount = s.MeasureTime;
    d.m_nObserver = s.AngleType;
    d.m_nChromaSystem = s.DegreeColor;
    // The source kind and units of the stored mode.
    if (d.m_nMode >= 0 && d.m_nMode <= 3) d.m_nSourceMode = s.DAZUSource[static_cast<size_t>(d.m_nMode)];
    // The limit is on the quantity the source does not set: a voltage source, kind 1, is limited
    // in current, a current source in voltage.
    d.m_dCompliance = d.m_nSourceMode == 1 ? s.ComplianceLimitCurrent : s.ComplianceLimitVoltage;
    d.m_aReading.assign(18, "0");
  }
  // The instruments and the stage.
  openInstruments();
  // The mode the offered menus start in (a loaded set keeps its own).
  if (!d.m_bFromFile) {
    const StartSelection start = StartModeOf(d.m_nMode, d.m_bLuminousMenu, d.m_bEqeMenu, d.m_bAngularMenu, d.m_bLedMenu);
    // The mode goes into the setting and the member together, so the next start finds a mode the
    // list offers.
    if (start.mode != d.m_nMode) s.MeasureMenu = d.m_nMode = start.mode;
  }
  if (auto* kind = findControl<QComboBox>(this, 3525)) kind->setCurrentIndex(d.m_nSourceMode == 1 ? 1 : 0);
  // The boxes are set before FillMeasureItems because the layout it starts reads both of them back
  // into the members; unset boxes would clear the stored flags.
  if (auto* c = findControl<QCheckBox>(this, 3584)) c->setChecked(d.m_bPatternFile != 0);
  if (auto* c = findControl<QCheckBox>(this, 3581)) c->setChecked(d.m_bTimeBehavior != 0);
  for (int spin : {3531, 3533, 3543, 3547, 3550, 3856}) SetSpinRange(spin, 0, 10000);
  // The open-time move below the measuring zero, on the worker; the list lays the mode out.
  if (!d.m_bFromFile && s.AngularModeEnabled && s.StageControllerType != 2 && stageReady_)
    moveStageOnWorker(-s.StageZero - 5.0);
  // For a live window this also brings a prepared stage back to its zero, so it follows the move
  // above. With a StageZero of 2 that move went to -7.
  FillMeasureItems();
  // The typed values of the mode.
  d.m_bInitPending = 0;
  if (!d.m_bFromFile) SelectSourceKind(d, s, d.m_nSourceMode);
  // An interval of 5 becomes 300 seconds with unit 1 and stays 5 with any other unit.
  d.m_nIntervalSec = d.m_nInterval * (s.IntervalUnit == 1 ? 60 : 1);
  if (auto* l = findControl<QLabel>(this, 3879)) l->setText(s.IntervalUnit == 1 ? QStringLiteral("min") : QStringLiteral("s"));
  if (auto* out = findControl<QPushButton>(this, 3526)) out->setText(QStringLiteral("Output OFF"));
  SetOutputButtonFont(d.m_bOutputOn);
  absorption_->SetApply(s.AbsorptionState);
  SetUnitLabel(s.Display1, findControl<QLabel>(this, 3538));
  SetUnitLabel(s.Display2, findControl<QLabel>(this, 3600));
  SetUnitLabel(s.Display3, findControl<QLabel>(this, 3549));
  if (auto* l = findControl<QLabel>(this, 3760)) l->setText(QString::fromStdString(d.m_sStandardName));
  CSovDialog::OnInitDialog();
  const int mode = d.m_nMode;
  if (d.m_bFromFile) {
    // A loaded data set stays read-only; its results stay readable.
    for (QWidget* w : findChildren<QWidget*>())
      if (controlIdOf(w) >= 3500) w->setEnabled(false);
    // The loop above has closed every control with an id from 3500 up, so the result labels are
    // opened again after it.
    setEnabled({3551, 3554, 3555, 3870, 3871, 3872}, true);
    if (mode == kModeEqe || mode == kModeLed) setEnabled({3659, 3773, 3774}, false);
    else setShown({3659, 3773, 3774}, false);
  } else {
    setEnabled({3652, 3691, 3654, 3695}, s.CurrentMeasure == 2);
    if (s.CurrentAdd != 0)
      setEnabled({3530, 3531, 3535, 3532, 3533, 3536, 3534, 3543, 3544, 3548, 3550, 3545, 3553, 3547, 3546, 3581,
                  3525, 3855, 3856, 3857},
                 false);
    // The multi-measurement controls: EQE shows them disabled, LED mode enabled.
    if (mode == kModeEqe || mode == kModeLed) {
      setShown({3659, 3773, 3774}, true);
      setEnabled({3659, 3773, 3774}, mode == kModeLed);
      // The layout cleared the flag for EQE, so it is taken from the settings again for the final
      // exchange to show.
      d.m_bMultiMeasure = s.MultiMeasure;
      d.m_nMultiCount = s.MeasureTime;
    } else {
      setShown({3659, 3773, 3774}, false);
    }
  }
  // The offered modes: without any, nothing measures; Sample Chg only with a ready stage.
  const bool anyMode = s.LuminousModeEnabled || s.EQEModeEnabled || s.AngularModeEnabled || s.LEDModeEnabled;
  if (!anyMode) {
    setShown({3540, 3541, 3526, 3596, 3623}, false);
    setEnabled({3605}, false);
  } else if (!s.AngularModeEnabled) {
    setShown({3596, 3623}, false);
  }
  // Also covers an angular mode whose stage was not found or failed to initialize.
  if (!stageReady_) setShown({3596}, false);
  if (s.ModelNo == 0 || s.ModelNo == 1) setShown({3686, 3760, 3711}, false);
  if (!(mode == kModeLed && s.SourceMode == 2)) setShown({3855, 3856, 3857, 3858}, false);
  d.m_bInitializing = 0;
  d.m_bOutputLoop = 0;
  // Last, so that the controls show the members as the steps above have left them.
  UpdateData(FALSE);
  return TRUE;
}

// The instruments the settings call for, and the stage when the angular mode is offered; a
// loaded data set opens none.
void CIVILDlg::openInstruments() {
  // Cleared first, so every early way out leaves the stage marked as not ready; only a successful
  // PrepareStage sets it.
  stageReady_ = false;
  if (data_.m_bFromFile) return;
  const colour::CChromixSettingParam& s = settings_;
  // The source meter is needed when it supplies the current or measures at least one of the three
  // quantities, which is the value 0. With CurrentAdd set and all three at 1 or 2 it stays closed.
  if (s.CurrentAdd == 0 || s.CurrentMeasure == 0 || s.VoltageMeasure == 0 || s.WattMeasure == 0)
    instruments_->OpenSource();
  if (s.AngularModeEnabled && s.UseStageController) {
    auto box = [this](const std::string& text, const std::string& caption) {
      platform::messageBox(HWND{}, text, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    };
    if (!instruments_->stage().LoadDriver()) {
      box(japanese_ ? "Movedrv.dllがありません。" : "Movedrv.dll not exist.", "Error");
    } else {
      // The message comes before PrepareStage on purpose: the user has to bring the stage to 0
      // degrees by hand before it is initialized.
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
  // A single quantity with value 1 is enough to open the power meter; ShowDisplays uses the same
  // value to take its readings.
  if (s.CurrentMeasure == 1 || s.VoltageMeasure == 1 || s.WattMeasure == 1) instruments_->OpenPowerMeter();
}

// Only a measurement refuses the close; monitoring is ended by StopAll. After a true result the
// destructor does not stop the instruments again.
bool CIVILDlg::RequestClose() {
  // A set whose window measures stays: the run goes on with its set (as the frame's close).
  if (data_.m_bMeasuring) return false;
  instruments_->StopAll();
  destroyed_ = true;
  return true;
}

// Stops and hides unconditionally, even during a measurement. The object itself stays until its
// owner deletes it.
BOOL CIVILDlg::DestroyWindow() {
  instruments_->StopAll();
  destroyed_ = true;
  hide();
  return TRUE;
}

void CIVILDlg::closeEvent(QCloseEvent* event) {
  // Close is grey while the set measures, monitors or keeps the output.
  if (data_.m_bMeasuring || data_.m_bMonitoring || data_.m_bOutputLoop) {
    // Ignoring the event keeps the window open; Qt would otherwise go on with the close.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Qt sends Escape here and not through the close button's event first, so the same three flags
// have to be tested in both places.
void CIVILDlg::reject() {
  // Escape does not close the control dialog while its set measures.
  if (data_.m_bMeasuring || data_.m_bMonitoring || data_.m_bOutputLoop) return;
  QDialog::reject();
}

}  // namespace orvex::dazu
