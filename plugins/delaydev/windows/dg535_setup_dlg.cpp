/*
 * Builds the setup window's controls and carries values both ways between them and the shared
 * record. Reload() fills the controls from the record. A number edit arrives as a message and goes
 * to EditChange(), a list choice arrives as a Qt signal and goes to ListChange(); both copy the
 * record, set the new value, send it through change() and then show what the record holds. The
 * table kSetupRows ties the control ids of a row to its channel, so the same code serves the delay
 * outputs and T0, AB and CD. Create() must have built the window before controls are looked up.
 */
#include "dg535_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "dialog_manager.h"
#include "messages.h"
#include "spin_edit.h"
#include "plugins/delaydev/dg535_control.h"
#include "platform/cnumber.h"

namespace orvex::delaydev {

namespace plat = orvex::platform;
using plugindlg::addStatic;
using plugindlg::placeControl;

// The four delay rows must stay first and in this order: their position 0-3 indexes kReferences,
// the manager's visibility flags and, in Reload(), the record's refChannel and sign arrays. The
// output arrays of the record are indexed by the channel in the first column instead.
const SetupRowIds kSetupRows[7] = {
    {2, 1003, 1029, 1030, 1031, 1032, 1033, 1034, 1035}, {3, 1026, 1043, 1044, 1045, 1046, 1047, 1048, 1049},
    {5, 1027, 1050, 1051, 1052, 1053, 1054, 1055, 1056}, {6, 1028, 1057, 1058, 1059, 1060, 1061, 1062, 1063},
    {1, 0, 0, 0, 1066, 1067, 1068, 1069, 1070},          {4, 0, 0, 0, 1071, 1072, 1073, 1074, 1075},
    {7, 0, 0, 0, 1076, 1077, 1078, 1079, 1080}};

namespace {

using Items = std::initializer_list<std::pair<const char*, int>>;

// The number beside each text is kept as item data and is the value written to the record, so the
// order of the items may change but the numbers may not: applyTriggerEnabling() tests for 0, 1 and
// 3.
const Items kModes = {{"Internal", 0}, {"External", 1}, {"SingleShot", 2}, {"Burst", 3}, {"Line", 4}};
const Items kImpedances = {{"50ohm", 0}, {"HighZ", 1}};
const Items kSigns = {{"-", 0}, {"+", 1}};
const Items kOutModes = {{"TTL", 0}, {"NIM", 1}, {"ECL", 2}, {"VAR", 3}};
// One list per delay row, A to D, holding channel numbers as in kSetupRows: C is 5, not 4. No row
// offers itself as its reference.
const Items kReferences[4] = {{{"T", 1}, {"C", 5}, {"D", 6}},
                              {{"T", 1}, {"A", 2}, {"C", 5}, {"D", 6}},
                              {{"T", 1}, {"A", 2}},
                              {{"T", 1}, {"A", 2}, {"B", 3}, {"C", 5}}};
// Tops of the rows in dialog units, parallel to kSetupRows, as is kRowNames.
const int kRowY[7] = {130, 144, 158, 172, 187, 201, 216};
const char* const kRowNames[7] = {"A=", "B=", "C=", "D=", "T0=", "AB=", "CD="};

double clamp(double v, double low, double high) { return v > high ? high : v < low ? low : v; }
// Volts keep the two decimals they are shown with.
double centivolts(double v) { return std::round(v * 100.0) / 100.0; }

// Finds the row whose given id field equals id. T0, AB and CD hold 0 for the controls they lack,
// so id 0 must never match.
const SetupRowIds* rowOf(int id, int SetupRowIds::*field) {
  for (const SetupRowIds& r : kSetupRows)
    if (id != 0 && r.*field == id) return &r;
  return nullptr;
}

}  // namespace

double rateStep(double value, int n) {
  const std::string t = plat::strformatC("%.12lf", value);
  const size_t point = t.find('.');
  const int d = point == std::string::npos ? 0 : static_cast<int>(point);
  const size_t first = t.find_first_of("123456789");
  double step = 0.001;
  double cut = value;
  if (first != std::string::npos) {
    int i = static_cast<int>(first), counted = 0;
    for (; i < static_cast<int>(t.size()); ++i) {
      if (t[i] < '0' || t[i] > '9') continue;
      // Ends on the fourth significant digit or on the third decimal, whichever comes first; the
      // point itself is skipped and not counted.
      if (++counted == 4 || i == d + 3) break;
    }
    // The point occupies index d, so a digit before it has the weight 10^(d-i-1) and one after it
    // 10^(d-i). In 123456 the loop stops at i = 3 with d = 6, which makes the step 100.
    step = i < d ? std::pow(10.0, d - i - 1) : std::pow(10.0, d - i);
    std::string kept = t;
    // Digits behind the stepped one become zeros instead of being dropped, so that 123456 turns
    // into 123400 and keeps its size.
    for (size_t k = i + 1; k < kept.size(); ++k)
      if (kept[k] >= '0' && kept[k] <= '9') kept[k] = '0';
    cut = plat::toDoubleC(kept.c_str());
  }
  // Zero and negative results end here too: 0 with n = 0 gives 0.001.
  const double next = cut + n * step;
  return next < 0.001 ? 0.001 : next;
}

plugindlg::DialogUnits CDG535SetupDlg::Units(const QFont& font) const {
  // The list items and volt texts fit their fields beside the drop-down arrow and the frame.
  return plugindlg::DialogUnits::fitting(font, {{"Impedance", 31}, {"50ohm", 18}, {"+0.10V", 20}, {"External", 34}});
}

void CDG535SetupDlg::Build(QDialog* w, const plugindlg::DialogUnits& u) {
  auto* trigger = new QGroupBox("Trigger", w);
  trigger->setGeometry(u.toPixels(QRect(7, 7, 221, 99)));
  auto* output = new QGroupBox("Output", w);
  output->setGeometry(u.toPixels(QRect(7, 111, 221, 135)));

  // The activated signal comes only from a user's choice, not from setCurrentIndex(), so filling
  // the lists in Reload() sends nothing to the device.
  auto list = [&](int id, const Items& items, QRect at) {
    auto* box = new QComboBox(w);
    for (const auto& [text, value] : items) box->addItem(text, value);
    box->setCurrentIndex(0);
    placeControl(box, u, id, at);
    QObject::connect(box, &QComboBox::activated, [this, id](int) { ListChange(id); });
    return box;
  };
  // A limit of 0 leaves Qt's default text length.
  auto edit = [&](int id, QRect at, int limit, bool numeric) {
    auto* e = new CSpinEdit(w);
    placeControl(e, u, id, at);
    if (limit) e->setMaxLength(limit);
    if (numeric) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    return e;
  };

  addStatic(w, u, "Mode", QRect(12, 21, 20, 8));
  list(kSetupMode, kModes, QRect(33, 19, 50, 12));
  addStatic(w, u, "Rate", QRect(12, 37, 20, 8));
  edit(kSetupRate, QRect(33, 35, 50, 14), 13, false);
  // Both rate edits take the same place; applyTriggerEnabling() shows the one that fits the mode.
  edit(kSetupBurstRate, QRect(33, 35, 50, 14), 13, false);
  addStatic(w, u, "Impedance", QRect(12, 54, 35, 8));
  list(kSetupTrigImpedance, kImpedances, QRect(48, 52, 35, 12));
  addStatic(w, u, "External Trigger Level", QRect(12, 74, 85, 8));
  addStatic(w, u, "slope", QRect(12, 88, 20, 8));
  list(kSetupSlope, kSigns, QRect(33, 86, 23, 12));
  edit(kSetupLevel, QRect(56, 85, 27, 14), 0, false);
  addStatic(w, u, "Burst Count", QRect(102, 23, 60, 8));
  edit(kSetupBurstCount, QRect(102, 33, 40, 14), 5, true);
  addStatic(w, u, "pulses/burst", QRect(145, 36, 60, 8));
  addStatic(w, u, "Burst Period", QRect(102, 61, 60, 8));
  edit(kSetupBurstPeriod, QRect(102, 71, 40, 14), 5, true);
  addStatic(w, u, "triggers/burst", QRect(145, 74, 60, 8));

  struct Heading {
    const char* text;
    int x;
  };
  for (Heading h : {Heading{"Impedance", 82}, Heading{"Mode", 115}, Heading{"Amp", 145}, Heading{"Offset", 171},
                    Heading{"Polarity", 197}})
    addStatic(w, u, h.text, QRect(h.x, 120, 32, 8));
  for (int r = 0; r < 7; ++r) {
    const SetupRowIds& ids = kSetupRows[r];
    const int y = kRowY[r];
    // Only rows with a check box get reference and sign lists, which also keeps r within the four
    // entries of kReferences.
    if (ids.check) {
      auto* check = new QCheckBox(kRowNames[r], w);
      placeControl(check, u, ids.check, QRect(13, y, 22, 12));
      QObject::connect(check, &QCheckBox::clicked, [this, r] { CheckClicked(r); });
      list(ids.ref, kReferences[r], QRect(36, y, 20, 12));
      list(ids.sign, kSigns, QRect(57, y, 23, 12));
    } else {
      addStatic(w, u, kRowNames[r], QRect(13, y + 2, 22, 8));
    }
    list(ids.impedance, kImpedances, QRect(82, y, 32, 12));
    list(ids.mode, kOutModes, QRect(115, y, 29, 12));
    edit(ids.amplitude, QRect(145, y, 25, 12), 0, false);
    edit(ids.offset, QRect(171, y, 25, 12), 0, false);
    QComboBox* polarity = list(ids.polarity, kSigns, QRect(197, y, 23, 12));
    // AB and CD have no choice of polarity, but the list still exists, because Reload() and
    // OnApply() access it for every row.
    if (ids.channel == 4 || ids.channel == 7) {
      polarity->hide();
      polarity->setEnabled(false);
    }
  }
  auto* apply = new QPushButton("Apply", w);
  placeControl(apply, u, kSetupApply, QRect(185, 249, 43, 14));
  apply->hide();
  apply->setEnabled(false);
  apply->setAutoDefault(false);
  QObject::connect(apply, &QPushButton::clicked, [this] { OnApply(); });
  auto* status = new QLabel(w);
  status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  placeControl(status, u, kSetupStatus, QRect(7, 253, 73, 10));
  setStatusLine(status);

  control(kSetupRate)->setEnabled(true);
  control(kSetupRate)->show();
  control(kSetupBurstRate)->setEnabled(false);
  control(kSetupBurstRate)->hide();
}

// setChecked() does not emit clicked, so taking over the flags sends no message back to the
// manager.
void CDG535SetupDlg::TakeRowFlags() {
  for (int r = 0; r < 4; ++r) control<QCheckBox>(kSetupRows[r].check)->setChecked(manager_.visibilityFlags()[r] != 0);
}

// A value that is not among the items leaves the selection as it was.
void CDG535SetupDlg::select(int id, int value) {
  auto* box = control<QComboBox>(id);
  const int index = box->findData(value);
  if (index >= 0) box->setCurrentIndex(index);
}

int CDG535SetupDlg::selected(int id) const { return control<QComboBox>(id)->currentData().toInt(); }

// repaint() draws the text before returning, without waiting for the event loop.
void CDG535SetupDlg::showEdit(int id, const QString& text) {
  auto* e = control<QLineEdit>(id);
  e->setText(text);
  e->repaint();
}

void CDG535SetupDlg::showEditValue(int id) {
  const tagDG535PARAM& r = record_;
  if (id == kSetupRate || id == kSetupBurstRate) {
    showEdit(id, QString::fromStdString(plat::strformatC("%5.3fHz", r.rate[id == kSetupRate ? 0 : 1])));
  } else if (id == kSetupLevel) {
    showEdit(id, voltText(r.level));
  } else if (id == kSetupBurstCount || id == kSetupBurstPeriod) {
    showEdit(id, QString::number(id == kSetupBurstCount ? r.burstCount : r.burstPeriod));
  } else if (const SetupRowIds* row = rowOf(id, &SetupRowIds::amplitude)) {
    showEdit(id, voltText(r.outAmplitude[row->channel]));
  } else if (const SetupRowIds* row = rowOf(id, &SetupRowIds::offset)) {
    showEdit(id, voltText(r.outOffset[row->channel]));
  }
}

// Goes by the record, not by the mode list, so it must run after a refused mode has been undone.
// In modes 1, 2 and 4 both rate edits are disabled and the one last shown stays in view.
void CDG535SetupDlg::applyTriggerEnabling() {
  const int mode = record_.triggerMode;
  QWidget* rate = control(kSetupRate);
  QWidget* burstRate = control(kSetupBurstRate);
  rate->setEnabled(mode == 0);
  burstRate->setEnabled(mode == 3);
  if (mode == 0) rate->show(), burstRate->hide();
  if (mode == 3) rate->hide(), burstRate->show();
  for (int id : {kSetupTrigImpedance, kSetupSlope, kSetupLevel}) control(id)->setEnabled(mode == 1);
  for (int id : {kSetupBurstCount, kSetupBurstPeriod}) control(id)->setEnabled(mode == 3);
}

// Amplitude and offset can be edited only in VAR mode (3), polarity only in the other modes and
// never for channels 4 and 7.
void CDG535SetupDlg::applyOutputEnabling(const SetupRowIds& row) {
  const bool var = record_.outMode[row.channel] == 3;
  control(row.amplitude)->setEnabled(var);
  control(row.offset)->setEnabled(var);
  const bool polarityFixed = row.channel == 4 || row.channel == 7;
  control(row.polarity)->setEnabled(!var && !polarityFixed);
}

void CDG535SetupDlg::Reload() {
  if (!HasWindow()) return;
  const tagDG535PARAM& r = record_;
  select(kSetupMode, r.triggerMode);
  select(kSetupTrigImpedance, r.inputImpedance);
  select(kSetupSlope, r.slope);
  for (int id : {kSetupRate, kSetupBurstRate, kSetupLevel, kSetupBurstCount, kSetupBurstPeriod}) showEditValue(id);
  applyTriggerEnabling();
  // References and signs are indexed by delay 0-3, unlike the output values below, which go by
  // channel.
  for (int d = 0; d < 4; ++d) {
    select(kSetupRows[d].ref, r.refChannel[d]);
    select(kSetupRows[d].sign, r.sign[d]);
  }
  for (const SetupRowIds& row : kSetupRows) {
    select(row.impedance, r.outImpedance[row.channel]);
    select(row.mode, r.outMode[row.channel]);
    select(row.polarity, r.outPolarity[row.channel]);
    applyOutputEnabling(row);
    showEditValue(row.amplitude);
    showEditValue(row.offset);
  }
}

// The caller must take copy before it touches the record, since send is given the record with the
// new value already set. A nonzero result puts the whole copy back.
template <typename Send>
void CDG535SetupDlg::change(const tagDG535PARAM& copy, Send send) {
  const int result = send(*manager_.app());
  if (result != 0) record_ = copy;
  SetStatus(result);
}

// Reads the number from the edit's text, adds n steps, limits it and sends that single item. Text
// that was typed but not yet sent is therefore the base of the next step.
void CDG535SetupDlg::EditChange(int id, int n) {
  if (!HasWindow()) return;
  auto* e = control<QLineEdit>(id);
  if (!e) return;
  WaitCursor wait;
  const tagDG535PARAM copy = record_;
  const QByteArray text = e->text().toUtf8();
  const double v = plat::toDoubleC(text.constData());
  tagDG535PARAM& r = record_;
  auto trigger = [&](int item) { change(copy, [&](CDelaydevApp& app) { return app.WriteTriggerItem(&r, item); }); };
  auto out = [&](int channel, int item) {
    change(copy, [&](CDelaydevApp& app) { return app.WriteOutputItem(&r, channel, item); });
  };
  if (id == kSetupRate || id == kSetupBurstRate) {
    const int index = id == kSetupRate ? 0 : 1;
    r.setRate(index, rateStep(v, n));
    trigger(index == 0 ? kTrigRate : kTrigBurstRate);
  } else if (id == kSetupLevel) {
    r.setLevel(clamp(centivolts(v + n * 0.01), -2.56, 2.56));
    trigger(kTrigLevel);
  } else if (id == kSetupBurstCount || id == kSetupBurstPeriod) {
    long k = plat::parseLongC(text.constData()) + n;
    // The count stays within 2 to 32766 and the period within 4 to 32767: a step up from a count
    // of 32766 gives 32767, which is set back to 32766.
    if (id == kSetupBurstCount) {
      r.setBurstCount(static_cast<int>(k > 32765 ? 32766 : k < 2 ? 2 : k));
      trigger(kTrigBurstCount);
    } else {
      r.setBurstPeriod(static_cast<int>(k > 32766 ? 32767 : k < 4 ? 4 : k));
      trigger(kTrigBurstPeriod);
    }
  } else if (const SetupRowIds* row = rowOf(id, &SetupRowIds::amplitude)) {
    double a = centivolts(v + n * 0.01);
    if (row->check) {
      // On rows A-D a step jumps over the values nearer to zero than 0.1 V: from +0.10V, n = -1
      // gives 0.09, which becomes -0.10V. A typed value (n = 0) does not jump.
      if (std::fabs(a) < 0.1 && n != 0) a = n > 0 ? 0.1 : -0.1;
      a = clamp(a, -4.0, 4.0);
    } else {
      a = clamp(a, 0.1, 4.0);
    }
    r.setOutAmplitude(row->channel, a);
    out(row->channel, kOutAmplitude);
  } else if (const SetupRowIds* row = rowOf(id, &SetupRowIds::offset)) {
    const double o = centivolts(v + n * 0.01);
    r.setOutOffset(row->channel, row->check ? clamp(o, -4.0, 4.0) : clamp(o, -3.0, 4.0));
    out(row->channel, kOutOffset);
  } else {
    return;
  }
  // Shows the record's value, which is the limited one after success and the former one after a
  // refusal.
  showEditValue(id);
  e->selectAll();
}

// Finds out which field the id belongs to, sets it and sends it. Each branch then selects the
// record's value again, so a refused choice falls back in the list.
void CDG535SetupDlg::ListChange(int id) {
  if (!HasWindow()) return;
  WaitCursor wait;
  const tagDG535PARAM copy = record_;
  tagDG535PARAM& r = record_;
  const int v = selected(id);
  if (id == kSetupMode) {
    r.setTriggerMode(v);
    change(copy, [&](CDelaydevApp& app) { return app.WriteTriggerItem(&r, kTrigMode); });
    select(id, r.triggerMode);
    applyTriggerEnabling();
    return;
  }
  if (id == kSetupTrigImpedance || id == kSetupSlope) {
    const bool impedance = id == kSetupTrigImpedance;
    impedance ? r.setInputImpedance(v) : r.setSlope(v);
    change(copy, [&](CDelaydevApp& app) { return app.WriteTriggerItem(&r, impedance ? kTrigImpedance : kTrigSlope); });
    select(id, impedance ? r.inputImpedance : r.slope);
    return;
  }
  const SetupRowIds* delay = rowOf(id, &SetupRowIds::ref);
  // The sign column is searched only if the id is not a reference list; delay then points to the
  // row in either case.
  const bool isSign = !delay && (delay = rowOf(id, &SetupRowIds::sign)) != nullptr;
  if (delay) {
    const int d = delayIndexOf(delay->channel);
    isSign ? r.setSign(delay->channel, v) : r.setReference(delay->channel, v);
    change(copy, [&](CDelaydevApp& app) { return app.WriteDelay(&r, delay->channel); });
    select(id, isSign ? r.sign[d] : r.refChannel[d]);
    // The row labels of the delay window contain the reference and sign, so they must be rebuilt.
    plat::sendMessage(manager_.hwnd(), WM_DLGMGR_REFRESHLABELS, 0, 0);
    return;
  }
  struct OutputList {
    int SetupRowIds::*field;
    int item;
    int (tagDG535PARAM::*set)(int, int);
    int32_t* values;
  };
  // Each entry joins an id column with its item, setter and record array; the first column
  // containing id decides. The values are read after change(), so they include an undo.
  for (OutputList o : {OutputList{&SetupRowIds::impedance, kOutImpedance, &tagDG535PARAM::setOutImpedance, r.outImpedance},
                       OutputList{&SetupRowIds::mode, kOutMode, &tagDG535PARAM::setOutMode, r.outMode},
                       OutputList{&SetupRowIds::polarity, kOutPolarity, &tagDG535PARAM::setOutPolarity, r.outPolarity}}) {
    const SetupRowIds* row = rowOf(id, o.field);
    if (!row) continue;
    (r.*o.set)(row->channel, v);
    change(copy, [&](CDelaydevApp& app) { return app.WriteOutputItem(&r, row->channel, o.item); });
    select(id, o.values[row->channel]);
    if (o.item == kOutMode) applyOutputEnabling(*row);
    return;
  }
}

// The manager keeps the flag; this only passes on the row index 0-3 and the new state.
void CDG535SetupDlg::CheckClicked(int row) {
  const bool checked = control<QCheckBox>(kSetupRows[row].check)->isChecked();
  plat::sendMessage(manager_.hwnd(), WM_DLGMGR_SETVISIBLE, static_cast<WPARAM>(row), checked ? 1 : 0);
}

// Gathers every control into the record and has the manager write it as a whole, without the copy
// and undo of change(). Reload() then shows the record before any message box opens.
void CDG535SetupDlg::OnApply() {
  WaitCursor wait;
  tagDG535PARAM& r = record_;
  auto number = [&](int id) { return plat::toDoubleC(control<QLineEdit>(id)->text().toUtf8().constData()); };
  for (int d = 0; d < 4; ++d) {
    r.setReference(kSetupRows[d].channel, selected(kSetupRows[d].ref));
    r.setSign(kSetupRows[d].channel, selected(kSetupRows[d].sign));
  }
  r.setTriggerMode(selected(kSetupMode));
  r.setInputImpedance(selected(kSetupTrigImpedance));
  r.setSlope(selected(kSetupSlope));
  r.setLevel(number(kSetupLevel));
  r.setBurstCount(static_cast<int>(number(kSetupBurstCount)));
  r.setBurstPeriod(static_cast<int>(number(kSetupBurstPeriod)));
  for (const SetupRowIds& row : kSetupRows) {
    r.setOutImpedance(row.channel, selected(row.impedance));
    r.setOutMode(row.channel, selected(row.mode));
    r.setOutAmplitude(row.channel, number(row.amplitude));
    r.setOutOffset(row.channel, number(row.offset));
    r.setOutPolarity(row.channel, selected(row.polarity));
  }
  const int result = static_cast<int>(plat::sendMessage(manager_.hwnd(), WM_DLGMGR_WRITEALL, 0, 0));
  Reload();
  if (result > 0)
    Box(plat::strformatC(windowText(Text::SetupApplyRefused, manager_.language()), result).c_str());
  else if (result < 0)
    Box(windowText(Text::SetupApplyLost, manager_.language()));
}

// For both edit messages wParam is the control id; a step also brings its signed count in lParam,
// while losing the focus counts as step 0.
LRESULT CDG535SetupDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SPINEDIT_STEP: EditChange(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case WM_SPINEDIT_KILLFOCUS: EditChange(static_cast<int>(wParam), 0); return 0;
    case WM_DLGMGR_REFRESH: Reload(); return 0;
    default: return 0;
  }
}

void CDG535SetupDlg::StorePosition(int x, int y) { manager_.setSetupWindowPosition(x, y); }

bool CDG535SetupDlg::KnownPosition(int& x, int& y) { return manager_.GetSetupWindowPosition(x, y, 0); }

}  // namespace orvex::delaydev
