/*
 * Runs the two modal set-up dialogs of the source meter, one for the 24XX and one for the GS610,
 * and binds them to the sets. Both edit the shared colour settings and reach the instrument
 * through an ISourceSetupHost, which works on window 0 whichever window opened the dialog. The
 * 24XX dialog shows the stored settings and sends them on OK. The GS610 dialog first reads the
 * instrument back into the settings, shows the result, and on OK sends the source shape and
 * limits, then the timing once it has passed its range check.
 */
#include "modules/dazu/dialogs/source_setup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <mutex>

#include "instrument_settings.h"
#include "modules/dazu/set/civil_dlg.h"
#include "modules/dazu/set/dazu_sets.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"

namespace orvex::dazu {

using framework::findControl;

namespace {

// Control ids. The input wiring and the two limits carry the same ids in both dialogs, so the
// helpers below serve either one.
enum : int {
  kInput = 3661,
  kTerminal = 3662,
  kCurrentLimit = 3663,
  kVoltageLimit = 3664,
  kSourceMode = 3845,
  kMeasureOn = 3846,
  kMeasureOff = 3847,
  kSourceDelay = 3848,
  kMeasureDelay = 3849,
  kFrequency = 3850,
  kDuty = 3851,
  kPeriod = 3852,
  kPulseWidth = 3854,
};

// The limits of a valid timing, seconds.
constexpr double kMinPeriod = 0.0001, kMaxSeconds = 3600.0, kMinDelay = 0.000001;

// The literals go through fromUtf8 because the Japanese captions, and English ones such as "Pulse
// ±", hold characters outside ASCII.
QString Text(bool japanese, const char* ja, const char* en) { return QString::fromUtf8(japanese ? ja : en); }

// Looks window 0's dialog up again on each call instead of keeping a pointer, so a window closed
// or reopened while the set-up is open is noticed. Without a window the queries answer 0 and the
// instrument calls return false without running their function.
class SetSourceHost : public ISourceSetupHost {
 public:
  explicit SetSourceHost(std::function<CIVILDlg*()> window0) : window0_(std::move(window0)) {}
  int VoltageSource() override {
    CIVILDlg* d = window0_();
    // Callers use 1 to pick the current limit as compliance, and 0 (current source, or no window)
    // to pick the voltage limit.
    return d && d->data().m_nSourceMode == 1 ? 1 : 0;
  }
  double PulseAmplitude() override {
    CIVILDlg* d = window0_();
    if (!d) return 0.0;
    // What the edit shows now; the set's copy where the dialog has no such controls.
    double level = d->data().m_dPulseValue;
    int unit = d->data().m_nPulseUnit;
    if (auto* e = findControl<QLineEdit>(d, 3855)) level = framework::parseDouble(e->text());
    if (auto* c = findControl<QComboBox>(d, 3857)) unit = c->currentIndex();
    // The number on screen is in the unit chosen beside it, so it is scaled in place before it is
    // handed to the instrument.
    ScaleByUnitPrefix(level, unit);
    return level;
  }
  bool WithGs610(const std::function<void(CTmcInstrument&)>& f) override { return with(&CDazuInstruments::gs610, f); }
  bool With24xx(const std::function<void(CSourceMeter24XX&)>& f) override {
    return with(&CDazuInstruments::sourceMeter, f);
  }

 private:
  // Shared body of WithGs610 and With24xx: the member pointer picks the instrument, and f runs
  // before the call returns, so lambdas may capture the caller's locals by reference. True means
  // only that f ran, not that the instrument answered.
  template <typename Instrument>
  bool with(Instrument& (CDazuInstruments::*of)(), const std::function<void(Instrument&)>& f) {
    CIVILDlg* d = window0_();
    if (!d) return false;
    // Held for the whole of f, so a group of commands is not interleaved with other holders of the
    // lock. The mutex is recursive, so a thread that already holds it can enter again.
    std::lock_guard<std::recursive_mutex> hold(d->instruments().instrumentLock());
    f((d->instruments().*of)());
    return true;
  }
  std::function<CIVILDlg*()> window0_;
};

// Six decimals show times down to one microsecond, which is also the shortest delay accepted on
// OK.
QString Fixed(double value, const char* format = "%.6f") { return QString::fromStdString(platform::strformatC(format, value)); }

// The number is taken from the text whether or not the edit is enabled. A missing control reads as
// 0.
double Number(const QWidget* dialog, int id) {
  auto* e = findControl<QLineEdit>(dialog, id);
  return e ? framework::parseDouble(e->text()) : 0.0;
}

// Takes edits and labels alike, because the GS610 dialog shows period and pulse width in labels
// and its other numbers in edits.
void SetText(QWidget* dialog, int id, const QString& text) {
  if (auto* e = findControl<QLineEdit>(dialog, id)) e->setText(text);
  else if (auto* l = findControl<QLabel>(dialog, id)) l->setText(text);
}

// The selection of a combo; keep when it has none.
int Selection(const QWidget* dialog, int id, int keep) {
  auto* c = findControl<QComboBox>(dialog, id);
  const int at = c ? c->currentIndex() : -1;
  return at < 0 ? keep : at;
}

// An index outside the list clears the combo instead of picking a wrong entry. Selection then
// returns its keep value, so such a stored index survives OK unless the user makes a choice.
void Select(QWidget* dialog, int id, int index) {
  if (auto* c = findControl<QComboBox>(dialog, id)) c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

// A quotient shown as a number: 0 where it is none (a period of 0).
double Shown(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

std::unique_ptr<ISourceSetupHost> MakeSetSourceHost(std::function<CIVILDlg*()> window0) {
  return std::make_unique<SetSourceHost>(std::move(window0));
}

// Takes Windows virtual key codes, as made by VirtualKeyOf. The two ranges let through modifiers,
// Escape, the arrows, Insert and Delete but leave out 32, the space. Letters, both minus keys and
// the code 0 of an unmapped key are refused.
bool AcceptsNumberKey(int vk, bool pointAllowed) {
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x60 && vk <= 0x69)) return true;  // digits
  if (vk == 8 || vk == 9 || vk == 12 || vk == 13) return true;                 // back, tab, clear, return
  if ((vk >= 16 && vk <= 31) || (vk >= 33 && vk <= 47)) return true;
  return pointAllowed && (vk == 0xBE || vk == 0x6E);                           // '.' main or number pad
}

// Turns a Qt key into the Windows virtual key code that AcceptsNumberKey tests. The keypad flag
// matters for digits, point, minus and plus: 5 gives 0x35 on the main row and 0x65 on the number
// pad. A key with no entry gives 0.
int VirtualKeyOf(int key, bool keypad) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 0x60 : 0x30) + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Kana_Shift: return 21;
    case Qt::Key_Kanji: return 25;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Henkan: return 28;
    case Qt::Key_Muhenkan: return 29;
    case Qt::Key_Mode_switch: return 31;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Select: return 41;
    case Qt::Key_Printer: return 42;
    case Qt::Key_Execute: return 43;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Space: return 32;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  return 0;
}

std::string SourceSetupText(SourceText text, bool japanese) {
  switch (text) {
    case SourceText::SamplingError: return japanese ? "サンプリングエラー" : "Sampling Error";
    case SourceText::SourceDelayError: return japanese ? "ソース遅延エラー。" : "Source Delay Error.";
  }
  // Reached only by a value outside the two cases, which gives an empty text.
  return {};
}

// ---- Setup 24XX ----

CSMSetup::CSMSetup(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese, QWidget* parent)
    : CSovDialog(1338, parent), settings_(settings), host_(host) {
  setWindowTitle(Text(japanese, "24XX設定", "Setup 24XX"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(label(0, Text(japanese, "入力", "Input")), 0, 0);
  grid->addWidget(combo(kInput, {Text(japanese, "2線式", "2 Wire"), Text(japanese, "4線式", "4 Wire")}), 0, 1);
  grid->addWidget(label(0, Text(japanese, "コンプライアンス電流 (A)", "Compliance Current (A)")), 1, 0);
  grid->addWidget(edit(kCurrentLimit), 1, 1);
  grid->addWidget(label(0, Text(japanese, "コンプライアンス電圧 (V)", "Compliance Voltage (V)")), 2, 0);
  grid->addWidget(edit(kVoltageLimit), 2, 1);
  grid->addWidget(label(0, Text(japanese, "端子", "Terminal")), 3, 0);
  grid->addWidget(combo(kTerminal, {Text(japanese, "前面", "Front"), Text(japanese, "背面", "Rear")}), 3, 1);
  addButtons(grid, 4, 2);
  if (auto* cancel = findControl<QAbstractButton>(this, framework::IDC_CANCEL))
    cancel->setText(Text(japanese, "キャンセル", "Cancel"));
  // Both combos start without a selection, so nothing looks chosen until the settings are loaded.
  for (int id : {kInput, kTerminal}) Select(this, id, -1);
}

// The members are filled before the base call because DoDataExchange shows them and not the
// settings. Later edits stay in the members until OK, so Cancel leaves the settings untouched.
BOOL CSMSetup::OnInitDialog() {
  fourWire_ = settings_.FourWire;
  current_ = settings_.ComplianceLimitCurrent;
  voltage_ = settings_.ComplianceLimitVoltage;
  terminals_ = settings_.Terminals;
  return CSovDialog::OnInitDialog();
}

// save true reads the controls into the members, false shows the members. A combo without a
// selection keeps the member's value, while the limits are always taken from their edits. They are
// shown with three decimals, so a stored 0.0125 comes back from an untouched edit rounded to
// three.
void CSMSetup::DoDataExchange(bool save) {
  if (save) {
    fourWire_ = Selection(this, kInput, fourWire_);
    terminals_ = Selection(this, kTerminal, terminals_);
    current_ = Number(this, kCurrentLimit);
    voltage_ = Number(this, kVoltageLimit);
    return;
  }
  Select(this, kInput, fourWire_);
  Select(this, kTerminal, terminals_);
  SetText(this, kCurrentLimit, Fixed(current_, "%.3f"));
  SetText(this, kVoltageLimit, Fixed(voltage_, "%.3f"));
}

// The settings are stored first and the meter is configured from them, so they are kept even when
// there is no window 0 to send to.
void CSMSetup::OnOK() {
  UpdateData(TRUE);
  settings_.FourWire = fourWire_;
  settings_.ComplianceLimitCurrent = current_;
  settings_.ComplianceLimitVoltage = voltage_;
  settings_.Terminals = terminals_;
  const int voltageSource = host_.VoltageSource();
  const colour::CChromixSettingParam& s = settings_;
  host_.With24xx([&s, voltageSource](CSourceMeter24XX& meter) {
    meter.SetTerminals(s.Terminals);
    meter.SetRemoteSense(s.FourWire);
    // The compliance is the limit of the quantity that is not sourced: a voltage source is limited
    // in current, a current source in voltage.
    meter.Configure(voltageSource ? s.ComplianceLimitCurrent : s.ComplianceLimitVoltage, voltageSource);
  });
  accept();
}

// ---- Setup GS610 ----

CSMGS610::CSMGS610(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese, QWidget* parent)
    : CSovDialog(10029, parent), settings_(settings), host_(host), japanese_(japanese) {
  setWindowTitle(Text(japanese, "GS610設定", "Setup GS610"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Adds one captioned row and moves on to the next. A control without a unit spans the unit's
  // column too.
  auto line = [&](const QString& caption, QWidget* control, const QString& unit = {}) {
    grid->addWidget(label(0, caption), row, 0);
    grid->addWidget(control, row, 1, 1, unit.isEmpty() ? 2 : 1);
    if (!unit.isEmpty()) grid->addWidget(label(0, unit), row, 2);
    ++row;
  };
  line(Text(japanese, "入力", "Input"), combo(kInput, {Text(japanese, "2線式", "2 Wire"), Text(japanese, "4線式", "4 Wire")}));
  line(Text(japanese, "コンプライアンス電流", "Compliance Current"), edit(kCurrentLimit), QStringLiteral("A"));
  line(Text(japanese, "コンプライアンス電圧", "Compliance Voltage"), edit(kVoltageLimit), QStringLiteral("V"));
  line(Text(japanese, "ソースモード", "Source Mode"),
       combo(kSourceMode, {QStringLiteral("DC"), Text(japanese, "パルス", "Pulse"), Text(japanese, "パルス ±", "Pulse ±")}));
  on_ = new QRadioButton(QStringLiteral("ON"), this);
  off_ = new QRadioButton(QStringLiteral("OFF"), this);
  framework::setControlId(on_, kMeasureOn);
  framework::setControlId(off_, kMeasureOff);
  auto* measure = new QHBoxLayout;
  measure->addWidget(on_);
  measure->addWidget(off_);
  grid->addWidget(label(0, Text(japanese, "測定", "Measure")), row, 0);
  grid->addLayout(measure, row++, 1, 1, 2);
  line(Text(japanese, "ソース遅延", "Source Delay"), edit(kSourceDelay), QStringLiteral("s"));
  line(Text(japanese, "測定遅延", "Measure Delay"), edit(kMeasureDelay), QStringLiteral("s"));
  line(Text(japanese, "周波数", "Freq"), edit(kFrequency), QStringLiteral("Hz"));
  line(Text(japanese, "デューティ比", "Duty Cycle"), edit(kDuty), QStringLiteral("%"));
  line(Text(japanese, "周期", "Period"), label(kPeriod, QString()));
  line(Text(japanese, "パルス幅", "Pulse Width"), label(kPulseWidth, QString()));
  addButtons(grid, row, 3);
  if (auto* cancel = findControl<QAbstractButton>(this, framework::IDC_CANCEL))
    cancel->setText(Text(japanese, "キャンセル", "Cancel"));
  for (int id : {kInput, kSourceMode}) Select(this, id, -1);
  // activated fires on a user's choice only, not on setCurrentIndex, so showValues has to call
  // OnSourceMode itself.
  connect(findControl<QComboBox>(this, kSourceMode), &QComboBox::activated, this, [this](int mode) { OnSourceMode(mode); });
  box = [](const std::string& text, const std::string& caption) {
    showInstrumentBox(text, caption, platform::MB_ICONSTOP);
  };
}

// The key filters are installed on the two limit edits only, and before the read-back, so they
// work even when the instrument gives no answer.
BOOL CSMGS610::OnInitDialog() {
  CSovDialog::OnInitDialog();
  for (int id : {kCurrentLimit, kVoltageLimit})
    if (QWidget* e = GetDlgItem(id)) e->installEventFilter(this);
  readBack_ = readInstrument();
  // A query the instrument does not answer leaves the template as it is.
  if (readBack_) showValues();
  return TRUE;
}

// Reads wiring, limits and measure state straight into the settings, but the timing into a local
// that ends in the members. The first query returning non-zero ends the sequence and makes the
// result false, as does a missing window 0; values already read stay in the settings.
bool CSMGS610::readInstrument() {
  SourceTiming timing;
  timing.sourceDelay = settings_.SourceDelay;
  timing.senseDelay = settings_.SourceMeasureDelay;
  timing.timerPeriod = settings_.Period;
  timing.pulseWidth = settings_.PulsWidth;
  colour::CChromixSettingParam& s = settings_;
  bool answered = false;
  host_.WithGs610([&](CTmcInstrument& gs) {
    if (gs.GetRemoteSense(s.FourWire) != 0) return;
    // The second argument names the limit, here and in SetProtection and SetupBipolarSweep: 1 is
    // current, 0 is voltage.
    if (gs.GetProtection(s.ComplianceLimitCurrent, 1) != 0) return;
    if (gs.GetProtection(s.ComplianceLimitVoltage, 0) != 0) return;
    // DC has no pulse timing to query, so in mode 0 the stored timing is what will be shown.
    if (s.SourceMode != 0 && gs.GetTiming(timing) != 0) return;
    if (gs.GetMeasureState(s.MeasureOnOff) != 0) return;
    answered = true;
  });
  sourceDelay_ = timing.sourceDelay;
  measureDelay_ = timing.senseDelay;
  period_ = timing.timerPeriod;
  pulseWidth_ = timing.pulseWidth;
  return answered;
}

void CSMGS610::showValues() {
  Select(this, kInput, settings_.FourWire);
  SetText(this, kCurrentLimit, Fixed(settings_.ComplianceLimitCurrent));
  SetText(this, kVoltageLimit, Fixed(settings_.ComplianceLimitVoltage));
  Select(this, kSourceMode, settings_.SourceMode);
  if (settings_.SourceMode == 2) {
    // The instrument's timer holds half the period of a bipolar pulse.
    settings_.MeasureOnOff = 0;
    // OnOK halves the period again before sending. A timer of 0.01 s is thus shown as 0.02 s and
    // 50 Hz, and goes back as 0.01 s. It must be doubled before duty and frequency are worked out
    // below.
    period_ *= 2.0;
  }
  SetText(this, kSourceDelay, Fixed(sourceDelay_));
  SetText(this, kMeasureDelay, Fixed(measureDelay_));
  // Duty is the pulse width as a percentage of the full period: 0.005 s in 0.02 s gives 25.
  SetText(this, kDuty, Fixed(Shown(pulseWidth_ * 100.0 / period_)));
  SetText(this, kFrequency, Fixed(Shown(1.0 / period_)));
  (settings_.MeasureOnOff ? on_ : off_)->setChecked(true);
  // Comes after the radio buttons are set, because a pulse mode overrides them and forces
  // measuring off.
  OnSourceMode(settings_.SourceMode);
  SetText(this, kPeriod, Fixed(period_, "%.6f s"));
  SetText(this, kPulseWidth, Fixed(pulseWidth_, "%.6f s"));
}

// Matches the controls to a source mode: 0 DC, 1 pulse, 2 bipolar pulse. DC needs no timing and
// leaves the ON/OFF choice free. Both pulse modes switch measuring to OFF and lock ON; the bipolar
// one leaves only the frequency editable among the timing edits. Any other mode, such as -1 for no
// selection, changes nothing.
void CSMGS610::OnSourceMode(int mode) {
  auto enable = [this](std::initializer_list<int> ids, bool on) {
    for (int id : ids) enableControl(id, on);
  };
  if (mode == 0) {
    enable({kFrequency, kDuty, kSourceDelay, kMeasureDelay, kPeriod, kPulseWidth}, false);
    on_->setEnabled(true);
    return;
  }
  if (mode == 1) {
    enable({kFrequency, kDuty, kSourceDelay, kMeasureDelay, kPeriod, kPulseWidth}, true);
  } else if (mode == 2) {
    enable({kFrequency}, true);
    enable({kDuty, kSourceDelay, kMeasureDelay}, false);
    settings_.MeasureOnOff = 0;
  } else {
    return;
  }
  // Radio buttons of one group: unchecking one means checking the other.
  off_->setChecked(true);
  on_->setEnabled(false);
}

// Works in two exchanges with the instrument: wiring, shape, measure state and limits first, then
// the timing. The lock is free in between, so it is not held while the refusal box is open.
void CSMGS610::OnOK() {
  colour::CChromixSettingParam& s = settings_;
  s.FourWire = Selection(this, kInput, s.FourWire);
  s.ComplianceLimitCurrent = Number(this, kCurrentLimit);
  s.ComplianceLimitVoltage = Number(this, kVoltageLimit);
  s.SourceMode = Selection(this, kSourceMode, s.SourceMode);
  s.MeasureOnOff = on_->isChecked() ? 1 : 0;
  updateInstrumentSource(s.SourceMode, s.MeasureOnOff);
  const int voltageSource = host_.VoltageSource();
  // Only the bipolar sweep needs the amplitude. It is fetched before the instrument lock is taken.
  const double amplitude = s.SourceMode == 2 ? host_.PulseAmplitude() : 0.0;
  host_.WithGs610([&](CTmcInstrument& gs) {
    gs.SetRemoteSense(s.FourWire);
    gs.SetSourceShape(s.SourceMode);
    gs.SetMeasureState(s.MeasureOnOff);
    if (s.SourceMode != 2) {
      gs.SetProtection(s.ComplianceLimitCurrent, 1);
      // The bipolar sweep takes its limit as an argument in place of the two SetProtection calls:
      // the current limit when sourcing voltage, the voltage limit when sourcing current.
      gs.SetProtection(s.ComplianceLimitVoltage, 0);
    } else if (voltageSource) {
      gs.SetupBipolarSweep(s.ComplianceLimitCurrent, 1, amplitude);
    } else {
      gs.SetupBipolarSweep(s.ComplianceLimitVoltage, 0, amplitude);
    }
  });
  SourceTiming timing;
  int form = 0;
  if (s.SourceMode != 0) {
    // The timing is checked before any of it is stored, so that a refused one leaves the
    // settings as they were.
    const double period = 1.0 / Number(this, kFrequency);
    // For example, 100 Hz at 25 % gives a period of 0.01 s and a width of 0.0025 s.
    const double width = Number(this, kDuty) / 100.0 * period;
    const double sourceDelay = Number(this, kSourceDelay), measureDelay = Number(this, kMeasureDelay);
    // The period limits allow frequencies from 1/3600 Hz to 10000 Hz. A frequency of 0 makes the
    // period infinite, which fails the upper limit and is refused as a sampling error.
    const bool sampling = Number(this, kDuty) <= 100.0 && period >= kMinPeriod && period <= kMaxSeconds &&
                          std::isfinite(width);
    const auto delayOk = [](double d) { return d >= kMinDelay && d <= kMaxSeconds; };
    // In bipolar mode the delay edits are disabled but still read, so the values they show must
    // pass too. The sampling error takes precedence when both checks fail.
    if (!sampling || !delayOk(sourceDelay) || !delayOk(measureDelay)) {
      if (box)
        box(SourceSetupText(sampling ? SourceText::SourceDelayError : SourceText::SamplingError, japanese_), "Error");
      // Leaves without accept, so the dialog stays open for a correction.
      return;
    }
    s.Period = period;
    s.PulsWidth = width;
    s.SourceDelay = sourceDelay;
    s.SourceMeasureDelay = measureDelay;
    // The settings keep the full period and only the instrument gets the half, the reverse of the
    // doubling in showValues.
    timing = {sourceDelay, measureDelay, s.SourceMode == 2 ? period / 2.0 : period, width};
  } else if (s.MeasureOnOff == 0) {
    // DC with measuring off sends these fixed times as form 1 and leaves the stored pulse timing
    // alone. DC with measuring on sends form 2 with a default SourceTiming, and pulses go out as
    // form 0.
    timing = {0.000001, 0.000001, 0.001, 0.0};
    form = 1;
  } else {
    form = 2;
  }
  host_.WithGs610([&timing, form](CTmcInstrument& gs) { gs.SetTiming(timing, form); });
  accept();
}

// Returning true swallows a refused key before the edit sees it, including letter chords such as
// Ctrl+V. A point is accepted only while the text has none: after "1.5" a second one is dropped.
bool CSMGS610::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* e = qobject_cast<QLineEdit*>(watched);
    const int id = framework::controlIdOf(e);
    if (id == kCurrentLimit || id == kVoltageLimit) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const int vk = VirtualKeyOf(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
      if (!AcceptsNumberKey(vk, !e->text().contains(QLatin1Char('.')))) return true;
    }
  }
  return CSovDialog::eventFilter(watched, event);
}

// A SourceMeterType of 0 opens the 24XX dialog, any other value the GS610's. Returns the DoModal
// result.
int RunSourceSetup(colour::CChromixSettingParam& settings, ISourceSetupHost& host, bool japanese, QWidget* parent) {
  if (settings.SourceMeterType != 0) {
    CSMGS610 dialog(settings, host, japanese, parent);
    return dialog.DoModal();
  }
  CSMSetup dialog(settings, host, japanese, parent);
  return dialog.DoModal();
}

// The opener keeps a reference to sets, which must outlive any call of it. It returns 1 only when
// the dialog was closed with OK, and 0 on Cancel or when the window or the settings are missing.
void BindSourceSetup(CDazuSets& sets) {
  sets.SetSourceSetupOpener([](CDazuSets& s, int index) -> int {
    CIVILDlg* own = s.Dialog(index);
    colour::CChromixSettingParam* settings = s.app().Settings();
    if (!own || !settings) return 0;
    // The instruments are window 0's, while the language and the parent come from the window that
    // asked. The host lives on this stack frame, which is enough because the dialog runs modally.
    auto host = MakeSetSourceHost([&s] { return s.Dialog(0); });
    return RunSourceSetup(*settings, *host, own->japanese(), own) == framework::IDC_OK ? 1 : 0;
  });
}

}  // namespace orvex::dazu
