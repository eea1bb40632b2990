/*
 * Runs the panel that edits the delay range, gate and time table and switches two shutters, and
 * the small window object that creates and removes it. A user action usually reads all controls
 * into the members with UpdateData(TRUE), applies a rule, passes the value to ctrl_ or shutter_
 * and shows the members again with UpdateData(FALSE). Changes from the other side arrive as two
 * window messages that refresh the members and then the controls. Controls are found by numeric
 * id, so the ids in build, DoDataExchange and applyEnabling must agree. Both controllers may be
 * null, and handlers test them before use.
 */
#include "modules/flash/windows/delay_shutter_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "modules/flash/core/app.h"
#include "modules/flash/core/dialogs.h"
#include "modules/flash/core/flash_strings.h"
#include "platform/cnumber.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/window.h"

namespace orvex::flash {

namespace {
using framework::dialogText;
using framework::findControl;
using platform::BilingualText;

constexpr BilingualText kTimeControl{"時間制御", "Time Control"}, kTime{"時間 :", "Time :"}, kStart{"開始", "Start"},
    kEnd{"終了", "End"}, kStep{"ステップ", "Step"}, kControlCh{"制御 ch", "Control ch"},
    kTime0Scan{"Time0 スキャン", "Time0 Scan"}, kSetTime0{"Time0 設定", "Set Time0"},
    kGateControl{"ゲート制御", "Gate Control"}, kGateWidth{"ゲート幅", "Gate Width"},
    kDelaySetup{"ディレイ設定", "Delay Setup"}, kUseTable{"タイムテーブルを使う", "Use time table"},
    kStatus{"測定状態", "Measurement Status"}, kData{"データ", "Data"}, kReference{"リファレンス", "Reference"},
    kEmission{"発光", "Emission"}, kDark{"ダーク", "Dark"}, kProcedure{"測定手順", "Procedure"};

// In the order Data, Reference, Emission, Dark. The position here is the value of nShownStep, and
// the shutter controller gets that position plus 1.
constexpr int kRadios[4] = {3602, 3603, 3604, 3605};
// The controls a running measurement leaves alone.
constexpr int kEditing[] = {3582, 3583, 3584, 3585, 3586, 3587, 3588, 3589, 3591, 3592, 3593, 3594, 3595, 3596,
                            3597, 3598, 3599, 3600, 3601, 3602, 3603, 3604, 3605, 3606, 3607, 3611};

QString fixed3(double v) { return QString::fromStdString(platform::strformatC("%.3lf", v)); }
}  // namespace

// Gives the value the edited end of the range may take. A step of 0 or more needs start <= end, a
// negative one start >= end; a value that breaks this is pulled onto the other end. With start 5,
// end 3 and step 1, editing the start gives 3 and editing the end gives 5.
double RangeRuleValue(double start, double end, double step, bool editingStart) {
  const bool broken = step >= 0 ? start > end : start < end;
  if (!broken) return editingStart ? start : end;
  return editingStart ? end : start;
}

// Keeps delay and gate on different channels by moving a clash to the next of the four, wrapping
// round: picking 3 while the other is 3 gives 0, picking 1 while the other is 2 stays 1.
int ChannelRule(int picked, int other) { return picked == other ? (picked + 1) % 4 : picked; }

// Skips a step of 0 in the direction of travel: 1 spun down gives -1, and -1 spun up gives 1.
// Fractions pass through, so 0.5 spun down gives -0.5.
double SpinStep(double step, int delta) {
  const double v = step + delta;
  if (v == 0.0) return delta < 0 ? -1.0 : 1.0;
  return v;
}

// Stops at 1: a width of 1.5 spun down would be 0.5 and becomes 1.
double SpinGateWidth(double width, int delta) {
  const double v = width + delta;
  return v < 1.0 ? 1.0 : v;
}

// Returns the entry to go to, or -1 for a code that moves nothing. Results are held within the
// list: a page left from entry 3 gives -2 and so 0, and an empty list gives 0 as well.
int ScrollTarget(int code, int index, int thumb, int count) {
  int next;
  switch (code) {
    case SB_LINELEFT: next = index - 1; break;
    case SB_LINERIGHT: next = index + 1; break;
    case SB_PAGELEFT: next = index - 5; break;
    case SB_PAGERIGHT: next = index + 5; break;
    case SB_THUMBPOSITION: next = thumb; break;
    // A drag in progress keeps the current entry; the generator moves when the handle is let go.
    case SB_THUMBTRACK: next = index; break;
    default: return -1;
  }
  return std::clamp(next, 0, std::max(0, count - 1));
}

// Any state other than 0 reads as open. The carriage return is taken out again by updateCaptions,
// because a Qt button breaks the line at the newline alone.
const char* ShutterCaption(int state) { return state == 0 ? "Shutter\r\nClose" : "Shutter\r\nOpen"; }

CDelayShutterDlg::CDelayShutterDlg() : CSovDialog(SelectFlashResourceID(IDD_DELAY_SHUTTER), nullptr) {
  setModal(false);
  setObjectName(QString::number(templateId()));
  setWindowTitle(QString::fromStdString(LoadFlashString(IDD_DELAY_SHUTTER)));
  build();
  // The callback holds this, so the handle has to be unregistered in the destructor before the
  // object is gone. Messages other than the two handled here answer 0.
  hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_FLASH_DELAYCHANGED) return OnDelayChanged(w);
    if (msg == WM_FLASH_SHUTTERSTATE) return OnShutterState(w, l);
    return 0;
  });
}

CDelayShutterDlg::~CDelayShutterDlg() {
  if (hwnd_) platform::unregisterWindow(hwnd_);
}

void CDelayShutterDlg::build() {
  auto* grid = new QGridLayout(this);
  QComboBox* proc = combo(3582);
  grid->addWidget(label(0, dialogText(kProcedure)), 0, 0);
  grid->addWidget(proc, 0, 1, 1, 4);
  connect(proc, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelectProcedure(); });

  auto numEdit = [this](int id, bool noMinus) {
    auto* e = new CFlashNumEdit(this);
    framework::setControlId(e, id);
    e->noMinus = noMinus;
    e->pointAllowed = true;
    return e;
  };
  // A spin box used just for its arrows: the transparent text hides its number, and the real value
  // stands in the edit beside it.
  auto spin = [this](int id) {
    auto* s = new QSpinBox(this);
    framework::setControlId(s, id);
    s->setRange(-32767, 32767);
    s->setValue(0);
    s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    s->setFixedWidth(22);
    s->setStyleSheet("QSpinBox { color: transparent; }");
    // The value goes back to 0 after each change, so v is always a difference, such as 1 for one
    // click up. The blocker keeps that reset from calling this handler again, and the wide range
    // leaves room for both directions.
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this, s, id](int v) {
      if (v == 0) return;
      const QSignalBlocker block(s);
      s->setValue(0);
      // Taking the focus ends an edit still being typed in, so its editingFinished handler runs
      // before OnSpin reads the controls.
      s->setFocus();
      OnSpin(id, v);
    });
    return s;
  };

  auto* time = new QGroupBox(dialogText(kTimeControl), this);
  auto* tg = new QGridLayout(time);
  tg->addWidget(new QLabel(dialogText(kTime), time), 0, 0);
  QLabel* text = label(3608, "");
  text->setParent(time);
  tg->addWidget(text, 0, 1, 1, 2);
  scroll_ = new QScrollBar(Qt::Horizontal, time);
  framework::setControlId(scroll_, 3583);
  scroll_->setSingleStep(1);
  scroll_->setPageStep(5);
  // Without tracking, value() stays at the old entry during a drag and sliderPosition() follows
  // the mouse, which is why the handlers below pass the latter.
  scroll_->setTracking(false);
  tg->addWidget(scroll_, 0, 3, 1, 4);
  // Translates Qt's slider actions into the scroll codes ScrollTarget knows. Actions outside the
  // list keep -1 and do not reach OnHScroll.
  connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: break;
    }
    if (code >= 0) OnHScroll(code, scroll_->sliderPosition());
  });
  // Letting go of the handle is what makes a drag take effect.
  connect(scroll_, &QScrollBar::sliderReleased, this, [this] { OnHScroll(SB_THUMBPOSITION, scroll_->sliderPosition()); });

  tg->addWidget(new QLabel(dialogText(kStart), time), 1, 0);
  tg->addWidget(numEdit(3584, false), 1, 1);
  tg->addWidget(spin(3585), 1, 2);
  tg->addWidget(label(3609, ""), 1, 3);
  tg->addWidget(new QLabel("-", time), 1, 4);
  tg->addWidget(new QLabel(dialogText(kEnd), time), 2, 0);
  tg->addWidget(numEdit(3586, false), 2, 1);
  tg->addWidget(spin(3587), 2, 2);
  tg->addWidget(label(3610, ""), 2, 3);
  tg->addWidget(new QLabel(dialogText(kStep), time), 3, 0);
  tg->addWidget(numEdit(3588, false), 3, 1);
  tg->addWidget(spin(3589), 3, 2);
  QComboBox* listUnit = combo(3611);
  tg->addWidget(listUnit, 3, 3);
  tg->addWidget(new QLabel(dialogText(kControlCh), time), 4, 0);
  // The entries sit at indexes 0 to 3, the same numbers ChannelRule counts with.
  QComboBox* dch = combo(3591, {"A", "B", "C", "D"});
  tg->addWidget(dch, 4, 1);
  QPushButton* scan = button(3592, dialogText(kTime0Scan));
  QPushButton* set0 = button(3593, dialogText(kSetTime0));
  tg->addWidget(scan, 4, 3);
  tg->addWidget(set0, 4, 4, 1, 2);
  grid->addWidget(time, 1, 0, 1, 5);

  auto* gate = new QGroupBox(dialogText(kGateControl), this);
  auto* gg = new QGridLayout(gate);
  gg->addWidget(new QLabel(dialogText(kGateWidth), gate), 0, 0);
  gg->addWidget(numEdit(3594, true), 0, 1);
  gg->addWidget(spin(3595), 0, 2);
  QComboBox* gunit = combo(3596);
  gg->addWidget(gunit, 0, 3);
  gg->addWidget(new QLabel(dialogText(kControlCh), gate), 1, 0);
  QComboBox* gch = combo(3597, {"A", "B", "C", "D"});
  gg->addWidget(gch, 1, 1);
  QPushButton* setup = button(3598, dialogText(kDelaySetup));
  gg->addWidget(setup, 1, 3);
  grid->addWidget(gate, 2, 0, 1, 5);

  QCheckBox* use = check(3599, dialogText(kUseTable));
  grid->addWidget(use, 3, 0, 1, 2);
  QLineEdit* path = edit(3600);
  grid->addWidget(path, 4, 0, 1, 4);
  QPushButton* browse = button(3601, "...");
  grid->addWidget(browse, 4, 4);

  auto* status = new QGroupBox(dialogText(kStatus), this);
  auto* sg = new QGridLayout(status);
  const BilingualText names[4] = {kData, kReference, kEmission, kDark};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(dialogText(names[i]), status);
    framework::setControlId(r, kRadios[i]);
    // An exclusive group would not let its checked button be cleared, and DoDataExchange clears
    // all four when no step is shown.
    r->setAutoExclusive(false);
    sg->addWidget(r, i, 0);
    connect(r, &QRadioButton::clicked, this, [this, i] { OnStepRadio(i); });
  }
  sg->addWidget(label(3612, "Laser"), 0, 1);
  sg->addWidget(label(3613, "Xe"), 0, 2);
  QPushButton* s1 = button(3606, "");
  QPushButton* s2 = button(3607, "");
  s1->setMinimumHeight(44);
  s2->setMinimumHeight(44);
  sg->addWidget(s1, 1, 1, 3, 1);
  sg->addWidget(s2, 1, 2, 3, 1);
  grid->addWidget(status, 5, 0, 1, 5);

  // editingFinished comes on Enter and on loss of focus, so also when the edit is disabled while
  // it has the focus. The handlers for these four edits therefore test running_.
  connect(findControl<QLineEdit>(this, 3584), &QLineEdit::editingFinished, this, [this] { OnStartChanged(); });
  connect(findControl<QLineEdit>(this, 3586), &QLineEdit::editingFinished, this, [this] { OnEndChanged(); });
  connect(findControl<QLineEdit>(this, 3588), &QLineEdit::editingFinished, this, [this] { OnStepChanged(); });
  connect(findControl<QLineEdit>(this, 3594), &QLineEdit::editingFinished, this, [this] { OnGateWidth(); });
  connect(path, &QLineEdit::editingFinished, this, [this] { UpdateData(TRUE); });
  // activated and clicked come from the user alone. Filling a list or setting an index from code
  // does not raise them, so UpdateData(FALSE) cannot call the handlers back.
  connect(listUnit, qOverload<int>(&QComboBox::activated), this, [this](int) { OnListUnit(); });
  connect(gunit, qOverload<int>(&QComboBox::activated), this, [this](int) { OnGateWidth(); });
  connect(dch, qOverload<int>(&QComboBox::activated), this, [this](int) { OnDelayChannel(); });
  connect(gch, qOverload<int>(&QComboBox::activated), this, [this](int) { OnGateChannel(); });
  connect(scan, &QPushButton::clicked, this, [this] { OnTime0Scan(); });
  connect(set0, &QPushButton::clicked, this, [this] { OnSetTime0(); });
  connect(setup, &QPushButton::clicked, this, [this] { OnDelaySetup(); });
  connect(use, &QCheckBox::clicked, this, [this] { OnUseTimeTable(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowseTimeTable(); });
  connect(s1, &QPushButton::clicked, this, [this] { OnShutterButton(0); });
  connect(s2, &QPushButton::clicked, this, [this] { OnShutterButton(1); });
}

// The unit and procedure lists are filled before UpdateData(FALSE), which can select an index only
// when the entry exists. Without ctrl_ the lists stay empty.
BOOL CDelayShutterDlg::OnInitDialog() {
  strShutter1 = "Laser";
  strShutter2 = "Xe";
  nShutter1 = nShutter2 = 0;
  nShownStep = 0;
  auto* lu = findControl<QComboBox>(this, 3611);
  auto* gu = findControl<QComboBox>(this, 3596);
  lu->clear();
  gu->clear();
  if (ctrl_) {
    for (int u = 0; u < ctrl_->GetUnitCount(); ++u) {
      lu->addItem(QString::fromLatin1(ctrl_->GetUnitName(u)));
      gu->addItem(QString::fromLatin1(ctrl_->GetUnitName(u)));
    }
    fillProcedures();
    RefreshAll();
  }
  UpdateData(FALSE);
  updateCaptions();
  applyEnabling();
  return TRUE;
}

// Fills the list and takes over the selection, but leaves it to UpdateData(FALSE) to show the
// selected entry.
void CDelayShutterDlg::fillProcedures() {
  auto* p = findControl<QComboBox>(this, 3582);
  p->clear();
  if (!ctrl_) return;
  for (int i = 0; i < ctrl_->GetProcedureCount(); ++i) p->addItem(QString::fromStdString(ctrl_->GetProcedureName(i)));
  nProcedure = ctrl_->GetSelect();
}

// Moves all values one way: from the controls to the members when save is true, else back. A
// handler that needs current input calls this first, and a member it changes afterwards is not
// visible until the next call with save false.
void CDelayShutterDlg::DoDataExchange(bool save) {
  ddxCombo(save, 3591, nDelayChannel);
  ddxCombo(save, 3597, nGateChannel);
  ddxCombo(save, 3596, nGateUnit);
  ddxText(save, 3600, strTimeTablePath);
  ddxCheck(save, 3599, bUseTimeTable);
  auto text = [&](int id, std::string& v) {
    auto* l = findControl<QLabel>(this, id);
    if (!l) return;
    if (save) v = l->text().toStdString();
    else l->setText(QString::fromStdString(v));
  };
  text(3612, strShutter1);
  text(3613, strShutter2);
  // An nShownStep of -1 clears all four buttons. In the other direction, no checked button leaves
  // nShownStep as it was, and with several checked the last one counts.
  for (int i = 0; i < 4; ++i)
    if (auto* r = findControl<QRadioButton>(this, kRadios[i])) {
      if (save) {
        if (r->isChecked()) nShownStep = i;
      } else {
        r->setChecked(nShownStep == i);
      }
    }
  ddxDouble(save, 3586, dEnd);
  ddxDouble(save, 3588, dStep);
  ddxDouble(save, 3584, dStart);
  ddxDouble(save, 3594, dGateWidth);
  if (save) nDelayIndex = scroll_->value();
  else scroll_->setValue(nDelayIndex);
  text(3608, strDelayText);
  ddxCombo(save, 3582, nProcedure);
  ddxCombo(save, 3611, nListUnit);
  text(3609, strStartUnit);
  text(3610, strEndUnit);
}

// Fits the bar to the controller's list: 11 entries give the range 0 to 10, an empty list 0 to 0.
// The range has to be set before the value, because the bar clamps a value to the range it has.
void CDelayShutterDlg::updateScroll() {
  if (!ctrl_) return;
  const int count = ctrl_->GetCount();
  const QSignalBlocker block(scroll_);
  scroll_->setRange(0, std::max(0, count - 1));
  nDelayIndex = ctrl_->GetDelayIndex();
  scroll_->setValue(nDelayIndex);
  // Asks for the text of the value the bar really took, which may be a clamped one.
  strDelayText = ctrl_->GetDelayText(scroll_->value());
  if (auto* l = findControl<QLabel>(this, 3608)) l->setText(QString::fromStdString(strDelayText));
}

// Copies the controller's state into the members. Apart from the scroll bar, its text and the
// enabling, nothing on screen changes, so callers follow up with UpdateData(FALSE).
void CDelayShutterDlg::RefreshAll() {
  if (!ctrl_) return;
  nProcedure = ctrl_->GetSelect();
  ctrl_->GetStart(&dStart);
  ctrl_->GetEnd(&dEnd);
  ctrl_->GetStep(&dStep);
  ctrl_->GetListUnit(&nListUnit);
  ctrl_->GetDelayChannel(&nDelayChannel);
  // Start and end share the list unit, so one name serves both labels.
  strStartUnit = strEndUnit = DelayUnitName(nListUnit);
  updateScroll();
  ctrl_->GetGateWidth(&dGateWidth, &nGateUnit);
  ctrl_->GetGateChannel(&nGateChannel);
  updateScroll();
  ctrl_->GetUseTimeTable(&bUseTimeTable);
  ctrl_->GetTimeTableFile(&strTimeTablePath);
  applyEnabling();
}

// Works in two passes: first all editing controls follow the running state, then the time table
// decides between the range controls and the path with its browse button.
void CDelayShutterDlg::applyEnabling() {
  const bool idle = !running_;
  for (int id : kEditing) enableControl(id, idle && ctrl_);
  // Going on during a run would enable one of the two sets again.
  if (!idle || !ctrl_) return;
  const bool table = bUseTimeTable != 0;
  for (int id : {3584, 3585, 3586, 3587, 3588, 3589, 3592, 3593}) enableControl(id, !table);
  for (int id : {3600, 3601}) enableControl(id, table);
}

void CDelayShutterDlg::SetRunning(bool running) {
  if (running_ == running) return;
  // Must be set before applyEnabling: disabling the focused edit raises editingFinished, and the
  // handlers ignore it only when running_ is already true.
  running_ = running;
  applyEnabling();
}

void CDelayShutterDlg::updateCaptions() {
  if (auto* b = findControl<QPushButton>(this, 3606)) b->setText(QString::fromLatin1(ShutterCaption(nShutter1)).remove('\r'));
  if (auto* b = findControl<QPushButton>(this, 3607)) b->setText(QString::fromLatin1(ShutterCaption(nShutter2)).remove('\r'));
}

// The list may have changed length or names, so it is rebuilt before the values of the selected
// procedure are read.
void CDelayShutterDlg::RefreshProcedures() {
  fillProcedures();
  RefreshAll();
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnSelectProcedure() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  // Both controllers have to point at the same procedure. RefreshAll then replaces the values just
  // read from the controls with those of the new selection.
  ctrl_->SetSelect(nProcedure);
  if (shutter_) shutter_->SetSelect(nProcedure);
  RefreshAll();
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnStartChanged() {
  // A run disables the edits: the focused one ends its editing then, which changes nothing.
  if (running_) return;
  UpdateData(TRUE);
  if (!ctrl_) return;
  // The edited field gives way and the end stays: a start of 12 with end 10 and step 1 is stored
  // and shown as 10.
  dStart = RangeRuleValue(dStart, dEnd, dStep, true);
  ctrl_->SetStart(dStart);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnEndChanged() {
  // A run disables the edits: the focused one ends its editing then, which changes nothing.
  if (running_) return;
  UpdateData(TRUE);
  if (!ctrl_) return;
  // The counterpart of OnStartChanged: here the start stays and the end gives way.
  dEnd = RangeRuleValue(dStart, dEnd, dStep, false);
  ctrl_->SetEnd(dEnd);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnStepChanged() {
  // A run disables the edits: the focused one ends its editing then, which changes nothing.
  if (running_) return;
  UpdateData(TRUE);
  if (!ctrl_) return;
  // A step of 0 would never get from start to end, so it becomes 1.
  if (dStep == 0.0) dStep = 1.0;
  ctrl_->SetStep(dStep);
  UpdateData(FALSE);
}

// delta is the signed number of arrow steps. Only the edit that belongs to the arrows is
// rewritten, with three decimals.
void CDelayShutterDlg::OnSpin(int id, int delta) {
  if (QWidget* w = GetDlgItem(id)) w->setFocus();
  UpdateData(TRUE);
  if (!ctrl_) return;
  auto show = [this](int edit, double v) {
    if (auto* e = findControl<QLineEdit>(this, edit)) e->setText(fixed3(v));
  };
  switch (id) {
    case 3585:
      // The arrows move the ends of the range by whole steps: with a step of 0.5 one click up
      // takes 2.0 to 2.5.
      dStart += delta * dStep;
      show(3584, dStart);
      ctrl_->SetStart(dStart);
      // The number of entries depends on the range, so the bar takes its limits, index and text
      // from the controller again.
      updateScroll();
      break;
    case 3587:
      dEnd += delta * dStep;
      show(3586, dEnd);
      ctrl_->SetEnd(dEnd);
      updateScroll();
      break;
    case 3589:
      dStep = SpinStep(dStep, delta);
      show(3588, dStep);
      ctrl_->SetStep(dStep);
      updateScroll();
      break;
    case 3595:
      dGateWidth = SpinGateWidth(dGateWidth, delta);
      show(3594, dGateWidth);
      ctrl_->SetGateWidth(dGateWidth, nGateUnit);
      break;
    default: break;
  }
}

// The captions beside start and end follow the chosen unit at once.
void CDelayShutterDlg::OnListUnit() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  ctrl_->SetUnit(nListUnit);
  strStartUnit = strEndUnit = DelayUnitName(nListUnit);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnDelayChannel() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  // Starts from the panel's own value, which stays in force if the controller does not fill it in.
  // With the gate on B (1), picking B for the delay gives C (2).
  int gate = nGateChannel;
  ctrl_->GetGateChannel(&gate);
  nDelayChannel = ChannelRule(nDelayChannel, gate);
  ctrl_->SetDelayChannel(nDelayChannel);
  // Read back after setting, so the panel shows the channel the controller holds and not merely
  // the one asked for.
  ctrl_->GetDelayChannel(&nDelayChannel);
  UpdateData(FALSE);
}

// The same rule as in OnDelayChannel with the roles exchanged: here the delay channel stays and
// the gate channel moves on.
void CDelayShutterDlg::OnGateChannel() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  int delay = nDelayChannel;
  ctrl_->GetDelayChannel(&delay);
  nGateChannel = ChannelRule(nGateChannel, delay);
  ctrl_->SetGateChannel(nGateChannel);
  ctrl_->GetGateChannel(&nGateChannel);
  UpdateData(FALSE);
}

// Serves both the width edit and the unit list, since the controller takes width and unit
// together.
void CDelayShutterDlg::OnGateWidth() {
  // A run disables the edits: the focused one ends its editing then, which changes nothing.
  if (running_) return;
  UpdateData(TRUE);
  if (!ctrl_) return;
  ctrl_->SetGateWidth(dGateWidth, nGateUnit);
}

void CDelayShutterDlg::OnTime0Scan() {
  UpdateData(TRUE);
  if (!ctrl_ || !frame_ || !platform::isWindow(frame_)) return;
  double delay = 0.0;
  int frame = -1;
  // The message carries addresses of local variables. That works because sendMessage returns after
  // the frame has handled it; a posted message would find them gone. An answer of -1 leaves time
  // zero unchanged.
  const LRESULT r = platform::sendMessage(frame_, WM_FLASH_FINDTIMEZERO, reinterpret_cast<WPARAM>(&delay),
                                          reinterpret_cast<LPARAM>(&frame));
  if (r == -1) return;
  ctrl_->SetTimeZero(delay);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnSetTime0() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  ctrl_->SetTimeZeroFromGenerator();
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnDelaySetup() {
  UpdateData(TRUE);
  if (ctrl_) ctrl_->PlugIn().CreateUI();
}

void CDelayShutterDlg::OnUseTimeTable() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  ctrl_->SetUseTimeTable(bUseTimeTable);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnBrowseTimeTable() {
  UpdateData(TRUE);
  if (!ctrl_) return;
  platform::FileDialogRequest request;
  request.open = true;
  request.parent = hwnd_;
  request.fileName = strTimeTablePath;
  request.filter = LoadFlashString(IDS_FILTER_TIMETABLE);
  request.flags = platform::OFN_HIDEREADONLY | platform::OFN_OVERWRITEPROMPT;
  if (auto chosen = platform::fileDialog(request)) {
    strTimeTablePath = *chosen;
    UpdateData(FALSE);
  }
  // Also runs after a cancelled dialog, with the path as it stands in the edit, so a path typed by
  // hand reaches the controller this way.
  ctrl_->SetTimeTableFile(strTimeTablePath);
  UpdateData(FALSE);
}

void CDelayShutterDlg::OnStepRadio(int radio) {
  UpdateData(TRUE);
  if (!shutter_ || radio < 0 || radio > 3) return;
  // With exclusivity off, the earlier button can still be checked after the click, so the number
  // passed in decides and not what UpdateData found.
  nShownStep = radio;
  shutter_->SetMeasureState(radio + 1, 1);
}

void CDelayShutterDlg::OnShutterButton(int shutter) {
  UpdateData(TRUE);
  if (!shutter_) return;
  // Switches between 0 and 1; any state other than 0 goes to 0.
  if (shutter == 0) nShutter1 = nShutter1 ? 0 : 1;
  else nShutter2 = nShutter2 ? 0 : 1;
  // Both states are sent together for the step on show, numbered from 1. With no step on show
  // nothing is sent, and just the captions change.
  if (nShownStep >= 0 && nShownStep <= 3) shutter_->SetState(nShownStep + 1, nShutter1, nShutter2);
  updateCaptions();
}

// Takes the current entry from the controller and not from the bar, whose handle Qt has already
// moved when the action arrives.
void CDelayShutterDlg::OnHScroll(int code, int thumb) {
  if (!ctrl_) return;
  const int count = ctrl_->GetCount();
  const int current = ctrl_->GetDelayIndex();
  const int next = ScrollTarget(code, current, thumb, count);
  if (next < 0) return;
  nDelayIndex = next;
  {
    const QSignalBlocker block(scroll_);
    scroll_->setValue(next);
    // setValue also pulls the handle to the entry. During a drag it is put back under the mouse;
    // otherwise it rests on the entry.
    scroll_->setSliderPosition(code == SB_THUMBTRACK ? thumb : next);
  }
  // The bar and the text show the entry the generator holds (a refused send keeps the old).
  ctrl_->SetDelayIndex(next);
  showIndex();
}

void CDelayShutterDlg::showIndex() {
  nDelayIndex = ctrl_->GetDelayIndex();
  strDelayText = ctrl_->GetDelayText(nDelayIndex);
  {
    const QSignalBlocker block(scroll_);
    // Setting an equal value would still pull a dragged handle back, so it is left out when
    // nothing changed.
    if (scroll_->value() != nDelayIndex) scroll_->setValue(nDelayIndex);
  }
  if (auto* l = findControl<QLabel>(this, 3608)) {
    const QString t = QString::fromStdString(strDelayText);
    if (l->text() != t) l->setText(t);
  }
}

// 0 stands for the index, 1 for the gate width and 2 for everything; other values are ignored.
// Case 0 returns before UpdateData(FALSE), so stepping through the entries does not overwrite an
// edit the user is typing in.
LRESULT CDelayShutterDlg::OnDelayChanged(WPARAM what) {
  if (!ctrl_) return 0;
  switch (what) {
    case 0:
      // Only the index changed: the bar and the text.
      showIndex();
      return 0;
    case 1: ctrl_->GetGateWidth(&dGateWidth, &nGateUnit); break;
    case 2: RefreshAll(); break;
    default: return 0;
  }
  UpdateData(FALSE);
  return 0;
}

LRESULT CDelayShutterDlg::OnShutterState(WPARAM step, LPARAM measuring) {
  const int s = static_cast<int>(step);
  // Steps 1 to 4 become 0 to 3, so step 3 checks Emission. Any other step gives -1, which clears
  // the buttons and leaves the shutter states as last shown.
  nShownStep = s >= 1 && s <= 4 ? s - 1 : -1;
  if (shutter_ && nShownStep >= 0) {
    nShutter1 = shutter_->GetState(s, 0, measuring == 1);
    nShutter2 = shutter_->GetState(s, 1, measuring == 1);
  }
  updateCaptions();
  UpdateData(FALSE);
  return 0;
}

// Stores the position with the width and height, not a true screen frame; MoveTo feeds the same
// numbers to move and resize, so the two must stay a pair.
void CDelayShutterDlg::StoreRect() {
  const QPoint at = pos();
  storedRect = RECT{at.x(), at.y(), at.x() + width(), at.y() + height()};
}

// The panel does not close itself. The owner is told through onCloseBox and decides, for instance
// by calling Destroy.
void CDelayShutterDlg::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (onCloseBox) onCloseBox();
}

void CDelayShutterDlg::reject() {
  // Escape does not close the panel; the close box does.
}

void CDelayShutterDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Accepted here so that the key does not travel on to a parent widget.
    e->accept();
    return;
  }
  CSovDialog::keyPressEvent(e);
}

CDelayShutterWindow::~CDelayShutterWindow() { Destroy(); }

// A second call returns the handle of the open panel. Frame and controllers are set before show(),
// because OnInitDialog fills the lists only when ctrl_ is there.
HWND CDelayShutterWindow::Create() {
  if (dlg_) return dlg_->Handle();
  dlg_ = new CDelayShutterDlg;
  dlg_->SetFrame(frame_);
  dlg_->SetDelayCtrl(ctrl_);
  dlg_->SetShutterCtrl(shutter_);
  // Looks up the window's own onCloseBox at the time of the click, so it may be set or changed
  // after Create.
  dlg_->onCloseBox = [this] {
    if (onCloseBox) onCloseBox();
  };
  dlg_->show();
  return dlg_->Handle();
}

void CDelayShutterWindow::Destroy() {
  if (!dlg_) return;
  CDelayShutterDlg* d = dlg_;
  // Cleared first, so a call that comes back during the teardown finds no panel and a second
  // Destroy does nothing.
  dlg_ = nullptr;
  // The controls first, then the place, then the window.
  d->UpdateData(TRUE);
  d->StoreRect();
  stored_ = d->storedRect;
  d->hide();
  // Destroy may be called from the panel's own closeEvent through onCloseBox; deleting at once
  // would return into a destroyed object.
  d->deleteLater();
}

// An open panel is measured afresh, and a closed one answers with the place kept by Destroy.
BOOL CDelayShutterWindow::GetStoredRect(RECT* out) {
  if (dlg_) {
    dlg_->StoreRect();
    stored_ = dlg_->storedRect;
  }
  if (out) *out = stored_;
  return 1;
}

// Does nothing without an open panel. The size never falls below what the controls need: a stored
// width of 100 with a minimum of 300 gives 300.
void CDelayShutterWindow::MoveTo(const RECT& r) {
  if (!dlg_) return;
  dlg_->move(r.left, r.top);
  dlg_->resize(std::max<int>(dlg_->minimumSizeHint().width(), r.right - r.left),
               std::max<int>(dlg_->minimumSizeHint().height(), r.bottom - r.top));
}

std::unique_ptr<CDelayWindow> MakeDelayShutterWindow() { return std::make_unique<CDelayShutterWindow>(); }

}  // namespace orvex::flash
