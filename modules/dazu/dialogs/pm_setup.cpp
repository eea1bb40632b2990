/*
 * Edits which instruments supply and measure, what the displays show and how the power meter
 * averages. CPMCtrl fills its lists in the constructor, OnInitDialog selects the stored entries,
 * the change handlers keep the choices compatible and connect the chosen instrument, and OnOK
 * writes the settings. Its setup buttons open a further dialog through powerMeterSetup or
 * sourceMeterSetup; the first runs CPMSettingDlg, which saves its own settings and sends them to
 * the meter on OK. In the current, voltage and watt lists position 0 is the source meter, and in
 * the measure lists 1 is the WT210 and 2 manual entry.
 */
#include "modules/dazu/dialogs/pm_setup.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <climits>
#include <mutex>

#include "modules/dazu/dialogs/source_setup.h"
#include "modules/dazu/set/civil_dlg.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace orvex::dazu {

using framework::findControl;

namespace {

// CPMCtrl's controls.
constexpr int kDisplay1 = 3651, kDisplay2 = 3650, kDisplay3 = 3648;
constexpr int kCurrentAdd = 3652, kCurrentMeasure = 3653, kVoltageMeasure = 3659, kWattMeasure = 3656;
constexpr int kTempSetting = 3657, kTempMeasure = 3658, kStartWait = 3676, kMeasureStart = 3541, kComment = 3759;
constexpr int kSetupAdd = 3665, kSetupCurrent = 3666, kSetupVoltage = 3668, kSetupWatt = 3670;
constexpr int kMeasureCombos[] = {kCurrentMeasure, kVoltageMeasure, kWattMeasure};
// CPMSettingDlg's.
constexpr int kIvMode = 3697, kAveragingOn = 3698, kAveragingOff = 3699, kEpType = 3702, kLinearType = 3703;
constexpr int kEpCount = 3704, kEpSpin = 3710, kLinCount = 3700, kLinSpin = 3709;

QString Text(bool japanese, const char* ja, const char* en) { return QString::fromUtf8(japanese ? ja : en); }

// The settings store a display choice as its position in the list built from these, so a change of
// order changes what stored numbers select.
const char* const kWt210Items[] = {"V",  "A",   "VA",  "VAR", "PF",  "DEGR", "VHZ", "AHZ", "WH",
                                   "WHP", "WHM", "AH", "AHP", "AHM", "VPK",  "APK", "TIME", "MATH"};

// Looks up window 0's dialog on each call; without one HasWindow is false and the other calls do
// nothing.
class SetSetupInstruments : public ISetupInstruments {
 public:
  explicit SetSetupInstruments(std::function<CIVILDlg*()> window0) : window0_(std::move(window0)) {}
  bool HasWindow() override { return window0_() != nullptr; }
  void ConnectSourceMeter() override {
    if (CIVILDlg* d = window0_()) d->instruments().OpenSource();
  }
  void ConnectPowerMeter() override {
    if (CIVILDlg* d = window0_()) d->instruments().OpenPowerMeter();
  }
  void SendPowerMeterSettings(int mode, int averaging, int exponential, int count) override {
    CIVILDlg* d = window0_();
    if (!d) return;
    CDazuInstruments& inst = d->instruments();
    // Held over all the sends, so no other thread that takes instrumentLock can come in between
    // two settings.
    std::lock_guard<std::recursive_mutex> hold(inst.instrumentLock());
    CTmcInstrument& meter = inst.powerMeter();
    // Failures are the instrument layer's to report; each setting is sent in any case.
    meter.SetPowerMeterMode(mode);
    meter.SetAveraging(averaging);
    if (averaging) meter.SetAveragingType(exponential, count);
  }

 private:
  std::function<CIVILDlg*()> window0_;
};

// A spin without a number of its own: each step goes to the dialog.
class StepSpin : public QAbstractSpinBox {
 public:
  StepSpin(std::function<void(int)> step, QWidget* parent) : QAbstractSpinBox(parent), step_(std::move(step)) {
    setFixedWidth(20);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFocusPolicy(Qt::NoFocus);
  }
  // Only passes the step on; the index and its limits live in the dialog, and the counts are shown
  // in separate edits.
  void stepBy(int steps) override { step_(steps); }

 protected:
  // The spin holds no value for Qt to derive this from, so both arrows stay enabled and OnDeltaPos
  // does the limiting.
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  std::function<void(int)> step_;
};

// The inner max keeps the upper bound from falling below 0 for an empty list, which std::clamp
// does not allow. With 3 entries 5 becomes 2 and -1 becomes 0; with none the result is 0.
int clampIndex(int value, int count) { return std::clamp(value, 0, std::max(count - 1, 0)); }

}  // namespace

std::unique_ptr<ISetupInstruments> MakeSetSetupInstruments(std::function<CIVILDlg*()> window0) {
  return std::make_unique<SetSetupInstruments>(std::move(window0));
}

std::vector<std::string> PowerMeterDisplayItems(const SetupWindowState& window,
                                                const colour::CChromixSettingParam& settings, bool japanese) {
  std::vector<std::string> items(std::begin(kWt210Items), std::end(kWt210Items));
  // The inserts run in rising position, each relying on the one before: V, A, W(Watt), the radiant
  // entry, the luminous unit, then VA and the rest, 21 entries in all.
  items.insert(items.begin() + 2, "W(Watt)");
  items.insert(items.begin() + 3, window.intensity ? Text(japanese, "放射強度", "Radiant Intensity").toStdString()
                                                   : Text(japanese, "放射束", "Radiant Flux").toStdString());
  // Luminance wins over Condition: mode 2 with ModelNo 0 gives cd/m2 whatever Condition is.
  // Otherwise Condition 0 gives lm and any other value cd.
  const bool luminance = (window.mode == 0 || window.mode == 2) && settings.ModelNo == 0;
  items.insert(items.begin() + 4, luminance ? "cd/m2" : settings.Condition != 0 ? "cd" : "lm");
  return items;
}

// Turns each stored pair of backslash and n into a line break. The bounds test comes before the
// look at the next character, so a backslash at the end is copied as it is.
std::string CommentToText(const std::string& stored) {
  std::string out;
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\\' && i + 1 < stored.size() && stored[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += stored[i];
    }
  }
  return out;
}

// The counterpart of CommentToText, storing a line break as two characters: a break between a and
// b is stored as a, backslash, n, b.
std::string CommentFromText(const std::string& shown) {
  std::string out;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;  // CR LF is one break
    if (shown[i] == '\n') out += "\\n";
    else out += shown[i];
  }
  return out;
}

// ---- PowerMeter Setting ----

int CPMSettingDlg::AveragingCount(int index) { return PowerMeterAveragingCount(index); }

CPMSettingDlg::CPMSettingDlg(colour::CChromixSettingParam& settings, ISetupInstruments& instruments, bool japanese,
                             QWidget* parent)
    : CSovDialog(japanese ? 1344 : 10024, parent), settings_(settings), instruments_(instruments) {
  setWindowTitle(Text(japanese, "パワーメータ設定", "PowerMeter Setting"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, Text(japanese, "IV測定モード", "IV Measure Mode")), 0, 0);
  grid->addWidget(combo(kIvMode, {"RMS", "VME", "DC"}), 0, 1, 1, 2);

  auto* averaging = new QGroupBox(Text(japanese, "アベレージング", "Averaging"), this);
  auto* onOff = new QGridLayout(averaging);
  auto radio = [this](int id, const QString& text) {
    auto* r = new QRadioButton(text, this);
    framework::setControlId(r, id);
    return r;
  };
  QRadioButton* on = radio(kAveragingOn, QStringLiteral("ON"));
  QRadioButton* off = radio(kAveragingOff, QStringLiteral("OFF"));
  onOff->addWidget(on, 0, 0);
  onOff->addWidget(off, 0, 1);
  // Each pair has a group of its own, so choosing ON or OFF does not clear the averaging type.
  auto* onGroup = new QButtonGroup(this);
  onGroup->addButton(on);
  onGroup->addButton(off);
  grid->addWidget(averaging, 1, 0, 1, 3);

  auto* type = new QGroupBox(Text(japanese, "平均化方式", "Averaging Type"), this);
  auto* types = new QGridLayout(type);
  QRadioButton* ep = radio(kEpType, Text(japanese, "指数化平均", "EP TYPE"));
  QRadioButton* linear = radio(kLinearType, Text(japanese, "移動平均", "Linear Type"));
  auto* typeGroup = new QButtonGroup(this);
  typeGroup->addButton(ep);
  typeGroup->addButton(linear);
  types->addWidget(ep, 0, 0);
  types->addWidget(label(0, Text(japanese, "減衰定数", "Coefficient")), 0, 1);
  types->addWidget(edit(kEpCount), 0, 2);
  auto* epSpin = new StepSpin([this](int steps) { OnDeltaPos(kEpSpin, steps); }, this);
  framework::setControlId(epSpin, kEpSpin);
  types->addWidget(epSpin, 0, 3);
  types->addWidget(linear, 1, 0);
  types->addWidget(label(0, Text(japanese, "平均個数", "Number")), 1, 1);
  types->addWidget(edit(kLinCount), 1, 2);
  auto* linSpin = new StepSpin([this](int steps) { OnDeltaPos(kLinSpin, steps); }, this);
  framework::setControlId(linSpin, kLinSpin);
  types->addWidget(linSpin, 1, 3);
  // The counts follow the spins only: what is typed would not be what is sent.
  for (int id : {kEpCount, kLinCount}) findControl<QLineEdit>(this, id)->setReadOnly(true);
  grid->addWidget(type, 2, 0, 1, 3);
  addButtons(grid, 3, 3);
  if (auto* cancel = findControl<QPushButton>(this, framework::IDC_CANCEL))
    cancel->setText(Text(japanese, "キャンセル", "Cancel"));
}

BOOL CPMSettingDlg::OnInitDialog() {
  CSovDialog::OnInitDialog();
  // A mode the list does not hold is the meter's DC, as it is sent.
  const int mode = settings_.IvMode >= 0 && settings_.IvMode <= 1 ? settings_.IvMode : 2;
  findControl<QComboBox>(this, kIvMode)->setCurrentIndex(mode);
  findControl<QRadioButton>(this, settings_.Averaging ? kAveragingOn : kAveragingOff)->setChecked(true);
  findControl<QRadioButton>(this, settings_.AveragingMethod ? kEpType : kLinearType)->setChecked(true);
  // Working copies: the spins change these, and the settings follow only in OnOK, so Cancel drops
  // the steps.
  ep_ = settings_.Ep;
  lin_ = settings_.Lin;
  showCounts();
  return TRUE;
}

void CPMSettingDlg::showCounts() {
  findControl<QLineEdit>(this, kEpCount)->setText(QString::number(AveragingCount(ep_)));
  findControl<QLineEdit>(this, kLinCount)->setText(QString::number(AveragingCount(lin_)));
}

void CPMSettingDlg::OnDeltaPos(int spinId, int delta) {
  if (delta == 0) return;
  int& index = spinId == kEpSpin ? ep_ : lin_;
  // Only the sign of delta counts, so a step of 10 moves one place. At index 3 a further step up
  // stays at 3.
  index = std::clamp(delta > 0 ? index + 1 : index - 1, 0, 3);
  showCounts();
}

void CPMSettingDlg::OnOK() {
  settings_.IvMode = findControl<QComboBox>(this, kIvMode)->currentIndex();
  settings_.Averaging = findControl<QRadioButton>(this, kAveragingOn)->isChecked() ? 1 : 0;
  settings_.AveragingMethod = findControl<QRadioButton>(this, kEpType)->isChecked() ? 1 : 0;
  settings_.Ep = ep_;
  settings_.Lin = lin_;
  // Sent after the settings are stored, with the count of the chosen type only; the other type's
  // index is still kept in the settings.
  instruments_.SendPowerMeterSettings(settings_.IvMode, settings_.Averaging, settings_.AveragingMethod,
                                      AveragingCount(settings_.AveragingMethod ? ep_ : lin_));
  accept();
}

// ---- SourceMeter Setup ----

CPMCtrl::CPMCtrl(colour::CChromixSettingParam& settings, ISetupInstruments& instruments, SetupWindowState window,
                 bool japanese, QWidget* parent)
    : CSovDialog(japanese ? 1336 : 10021, parent),
      settings_(settings),
      instruments_(instruments),
      window_(window),
      japanese_(japanese) {
  setWindowTitle(Text(japanese, "セットアップ Q3301-05", "Setup Q3301-05"));
  auto* grid = new QGridLayout(this);
  const QString setup = Text(japanese, "設定", "setup");
  QStringList items;
  for (const std::string& i : PowerMeterDisplayItems(window, settings, japanese)) items << QString::fromStdString(i);
  auto* displays = new QGroupBox(Text(japanese, "表示", "Display"), this);
  auto* d = new QGridLayout(displays);
  int slot = 0;
  for (int id : {kDisplay1, kDisplay2, kDisplay3}) {
    d->addWidget(label(0, QString::number(slot + 1)), 0, 2 * slot);
    QComboBox* c = combo(id, items);
    // Enough rows to show the whole list of PowerMeterDisplayItems without scrolling.
    c->setMaxVisibleItems(21);
    d->addWidget(c, 0, 2 * slot + 1);
    ++slot;
  }
  grid->addWidget(displays, 0, 0, 1, 4);

  const QString sourceMeter = QString::fromLatin1(settings.SourceMeterType != 0 ? "GS610" : "24XX");
  const QString manualText = Text(japanese, "手動", "Manual");
  struct Row {
    int combo, setupButton;
    const char *ja, *en;
  };
  const Row rows[] = {{kCurrentAdd, kSetupAdd, "電流電圧印加", "Current Volt Add"},
                      {kCurrentMeasure, kSetupCurrent, "電流測定", "Current Measure"},
                      {kVoltageMeasure, kSetupVoltage, "電圧測定", "Voltage Measure"},
                      {kWattMeasure, kSetupWatt, "電力測定", "Watt Measure"}};
  int row = 1;
  for (const Row& r : rows) {
    // Current Volt Add has no WT210, so Manual is 1 there but 2 in the measure lists; the handlers
    // and OnOK compare with these positions.
    QStringList entries{sourceMeter};
    if (r.combo != kCurrentAdd) entries << QStringLiteral("WT210");
    // The LED mode may take the electrical values by hand.
    if (manual()) entries << manualText;
    grid->addWidget(label(0, Text(japanese, r.ja, r.en)), row, 0);
    grid->addWidget(combo(r.combo, entries), row, 1, 1, 2);
    QPushButton* b = button(r.setupButton, setup);
    grid->addWidget(b, row, 3);
    // Copied because r refers to the constructor's local rows, which are gone when the button is
    // clicked.
    const int id = r.setupButton;
    connect(b, &QPushButton::clicked, this, [this, id] { OnSetupButton(id); });
    QComboBox* c = findControl<QComboBox>(this, r.combo);
    const int comboId = r.combo;
    // activated comes from the user's choice only, so setSel within the handlers does not call
    // them again.
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, comboId](int) {
      if (comboId == kCurrentAdd) OnSelchangeCurrentAdd();
      else OnSelchangeMeasure(comboId);
    });
    ++row;
  }
  grid->addWidget(label(0, Text(japanese, "温度設定", "Temp Setting")), row, 0);
  grid->addWidget(combo(kTempSetting, {QStringLiteral("ILX"), manualText}), row++, 1, 1, 2);
  grid->addWidget(label(0, Text(japanese, "温度測定", "Temp Measure")), row, 0);
  grid->addWidget(combo(kTempMeasure, {QStringLiteral("ILX"), manualText}), row++, 1, 1, 2);
  grid->addWidget(label(0, Text(japanese, "開始待ち", "Start Wait")), row, 0);
  grid->addWidget(edit(kStartWait), row, 1, 1, 2);
  grid->addWidget(label(0, Text(japanese, "秒", "sec")), row++, 3);
  findControl<QLineEdit>(this, kStartWait)->installEventFilter(this);
  grid->addWidget(label(0, Text(japanese, "測定開始", "Measure Start")), row, 0);
  // The list has one entry only, so OnInitDialog brings whatever was stored to 0.
  grid->addWidget(combo(kMeasureStart, {Text(japanese, "遅延開始", "Delayed Start")}), row++, 1, 1, 2);
  grid->addWidget(label(0, Text(japanese, "コメント", "Comment")), row++, 0);
  comment_ = new QPlainTextEdit(this);
  framework::setControlId(comment_, kComment);
  comment_->setFixedHeight(64);
  grid->addWidget(comment_, row++, 0, 1, 4);
  addButtons(grid, row, 4);
  if (auto* cancel = findControl<QPushButton>(this, framework::IDC_CANCEL))
    cancel->setText(Text(japanese, "キャンセル", "Cancel"));

  powerMeterSetup = [this](QWidget* parent) {
    // Works on the same settings_ object, so its OK takes effect without waiting for this dialog's
    // OnOK.
    CPMSettingDlg dialog(settings_, instruments_, japanese_, parent);
    return dialog.DoModal();
  };
  box = [this](const std::string& text) {
    platform::messageBox(platform::windowHandleOf(this), text, "", platform::MB_OK | platform::MB_ICONEXCLAMATION);
  };
}

bool CPMCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == findControl<QLineEdit>(this, kStartWait)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!AcceptsNumberKey(VirtualKeyOf(key->key(), key->modifiers().testFlag(Qt::KeypadModifier)), false)) return true;
  }
  return CSovDialog::eventFilter(watched, event);
}

int CPMCtrl::sel(int combo) const { return findControl<QComboBox>(this, combo)->currentIndex(); }

void CPMCtrl::setSel(int combo, int index) { findControl<QComboBox>(this, combo)->setCurrentIndex(index); }

BOOL CPMCtrl::OnInitDialog() {
  CSovDialog::OnInitDialog();
  colour::CChromixSettingParam& s = settings_;
  // A stored index past a list's end is its last entry, in the settings too.
  const std::pair<int, int32_t*> stored[] = {
      {kDisplay1, &s.Display1},          {kDisplay2, &s.Display2},           {kDisplay3, &s.Display3},
      {kCurrentAdd, &s.CurrentAdd},      {kCurrentMeasure, &s.CurrentMeasure}, {kVoltageMeasure, &s.VoltageMeasure},
      {kWattMeasure, &s.WattMeasure},    {kTempSetting, &s.TempSetting},     {kTempMeasure, &s.TempMeasure},
      {kMeasureStart, &s.MeasureStart}};
  // The lists must be filled by now, as their counts set the limit. A stored CurrentMeasure of 2
  // with no Manual entry becomes 1, the WT210.
  for (const auto& [id, value] : stored) {
    *value = clampIndex(*value, findControl<QComboBox>(this, id)->count());
    setSel(id, *value);
  }
  // The source meter is allowed to measure only while it also supplies the current, so lists
  // standing at 0 move to the WT210. This comes after the clamping and changes the lists alone;
  // the settings follow in OnOK.
  if (sel(kCurrentAdd) != 0)
    for (int id : kMeasureCombos)
      if (sel(id) == 0) setSel(id, 1);
  findControl<QLineEdit>(this, kStartWait)->setText(QString::number(s.WaitTime));
  comment_->setPlainText(QString::fromStdString(CommentToText(s.Comment)));
  updateEnabling();
  return TRUE;
}

void CPMCtrl::updateEnabling() {
  // The first button needs the source meter as supply; the one below it is off while Current
  // Measure is manual.
  enableControl(kSetupAdd, sel(kCurrentAdd) == 0);
  enableControl(kSetupCurrent, sel(kCurrentMeasure) != 2);
}

void CPMCtrl::OnSelchangeCurrentAdd() {
  const bool source = sel(kCurrentAdd) == 0;
  if (!source) {
    for (int id : kMeasureCombos)
      if (sel(id) == 0) setSel(id, 1);
  } else if (sel(kCurrentMeasure) != 0) {
    // Choosing the source meter as supply brings Current Measure to it as well. The voltage and
    // watt lists stay as they are, but OnOK stores the choice of Current Measure for all three.
    setSel(kCurrentMeasure, 0);
  }
  updateEnabling();
  if (source && instruments_.HasWindow()) instruments_.ConnectSourceMeter();
}

void CPMCtrl::OnSelchangeMeasure(int combo) {
  if (sel(kCurrentAdd) != 0 && sel(combo) == 0) {
    // The list is put right before the box opens, and the code then goes on with the new choice: a
    // refused 0 becomes 1, so the power meter is the one connected below.
    setSel(combo, 1);
    const bool gs610 = settings_.SourceMeterType != 0;
    if (box)
      box(gs610 ? Text(japanese_, "GS610は選択できません。", "Do not select the GS610.").toStdString()
                : Text(japanese_, "24XXは選択できません。", "You can not select 24XX.").toStdString());
  }
  updateEnabling();
  if (!instruments_.HasWindow()) return;
  if (sel(combo) == 0) instruments_.ConnectSourceMeter();
  else if (sel(combo) == 1) instruments_.ConnectPowerMeter();
}

void CPMCtrl::OnSetupButton(int button) {
  int combo = 0;
  switch (button) {
    case kSetupCurrent: combo = kCurrentMeasure; break;
    case kSetupVoltage: combo = kVoltageMeasure; break;
    case kSetupWatt: combo = kWattMeasure; break;
    default: break;
  }
  // The Current Volt Add button leaves combo at 0, so it leads to the source meter's dialog
  // whatever the lists show.
  const bool powerMeter = combo != 0 && sel(combo) != 0;
  const auto& open = powerMeter ? powerMeterSetup : sourceMeterSetup;
  // An opener that was not assigned is empty, and calling it would throw std::bad_function_call.
  if (open) open(this);
}

void CPMCtrl::OnOK() {
  colour::CChromixSettingParam& s = settings_;
  // One manual choice makes all manual: with Current Measure 0 and Voltage Measure 2, the three
  // lists become 2 and Current Volt Add 1. This must precede the reads below, so that the settings
  // get the changed positions.
  const bool anyManual =
      std::any_of(std::begin(kMeasureCombos), std::end(kMeasureCombos), [this](int id) { return sel(id) == 2; });
  if (anyManual) {
    // Position 1 exists here, since a 2 in a measure list means manual() also added its entry to
    // this one.
    setSel(kCurrentAdd, 1);
    for (int id : kMeasureCombos) setSel(id, 2);
  }
  s.Display1 = sel(kDisplay1);
  s.Display2 = sel(kDisplay2);
  s.Display3 = sel(kDisplay3);
  s.CurrentAdd = sel(kCurrentAdd);
  // One instrument measures all three: Current Measure's.
  s.CurrentMeasure = s.VoltageMeasure = s.WattMeasure = sel(kCurrentMeasure);
  s.TempSetting = sel(kTempSetting);
  s.TempMeasure = sel(kTempMeasure);
  const long wait = platform::parseLongC(findControl<QLineEdit>(this, kStartWait)->text().toStdString().c_str());
  // Clamped before narrowing: where long has 64 bits, 3000000000 becomes 2147483647 instead of
  // wrapping.
  s.WaitTime = static_cast<int32_t>(std::clamp<long>(wait, INT_MIN, INT_MAX));
  s.MeasureStart = sel(kMeasureStart);
  s.Comment = CommentFromText(comment_->toPlainText().toStdString());
  accept();
}

}  // namespace orvex::dazu
