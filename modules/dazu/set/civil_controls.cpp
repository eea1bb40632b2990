// The control dialog's controls and modes: the measure-item list, the source kind, the step
// method and the time behaviour lay the sweep controls out for the mode; the spins step their
// edits; the value displays and the setup button.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "civil_dlg.h"
#include "framework/core/sovbaseapp.h"
#include "modules/dazu/set/source_memory.h"
#include "orvex/aplmod.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "modules/dazu/set/power_meter.h"
#include <QCheckBox>
#include <QPointer>
#include "platform/window.h"

namespace orvex::dazu {

using framework::findControl;

// Maps a list row back to its mode, matching the order in which FillMeasureItems adds the titles.
// With luminous and angular offered, row 0 gives luminous and row 1 angular; with EQE and LED, row
// 0 gives EQE and row 1 LED. An index above 1, or the -1 of a list without a selection, comes back
// unchanged, which is why OnSelchangeMeasureItem tests for a negative index first.
int ItemToModeOf(int index, bool luminous, bool eqe, bool angular, bool led) {
  if (index == 0) return luminous ? kModeLuminous : eqe ? kModeEqe : kModeAngular;
  if (index == 1) {
    if (luminous) return angular ? kModeAngular : kModeLuminous;
    return led ? kModeLed : kModeEqe;
  }
  return index;
}

// Picks the mode and the list row to start in. With a pair of menus, every stored mode except the
// pair's first one falls to the second: luminous and angular with a stored 1 (EQE) starts angular
// on row 1. With EQE alone, a stored 2 is not offered and becomes EQE on row 0. With no menu
// offered the stored value is returned as it is.
StartSelection StartModeOf(int stored, bool luminous, bool eqe, bool angular, bool led) {
  if (eqe && led) return stored == kModeEqe ? StartSelection{stored, 0} : StartSelection{kModeLed, 1};
  if (luminous && angular)
    return stored == kModeLuminous ? StartSelection{stored, 0} : StartSelection{kModeAngular, 1};
  // One menu offered: a stored mode of another model's menus would run a mode the list does
  // not show; the dialog takes the mode of the one item.
  const bool offered[] = {luminous, eqe, angular, led};
  // The range test has to stand before offered[stored]: the array has four entries, in the order
  // of the mode numbers 0 to 3.
  if ((luminous || eqe || angular || led) && (stored < 0 || stored > 3 || !offered[stored]))
    return {ItemToModeOf(0, luminous, eqe, angular, led), 0};
  return {stored, 0};
}

// Line and page codes both step by one, the thumb codes take the position, and an unknown code
// leaves the value. The result is held in lo to hi: 99.5 stepped up in 0 to 100 gives 100, not
// 100.5. lo must not exceed hi, since std::clamp requires ordered bounds.
double SpinValue(int code, double value, int position, int lo, int hi) {
  // A NaN compares false with both bounds, so the clamp at the end would not catch it; a value
  // that is not finite starts from lo instead.
  double v = std::isfinite(value) ? value : lo;
  switch (code) {
    case kSpinLineUp:
    case kSpinPageUp: v = std::min(v + 1.0, static_cast<double>(hi)); break;
    case kSpinLineDown:
    case kSpinPageDown: v = std::max(v - 1.0, static_cast<double>(lo)); break;
    case kSpinThumbPosition:
    case kSpinThumbTrack: v = position; break;
    case kSpinTop: v = hi; break;
    case kSpinBottom: v = lo; break;
    default: break;
  }
  return std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
}

// The items are the rows of the condition list as buildLayout fills it: three fixed entries, then
// the custom ones. Row 3 therefore reads Custom[0] and row 7 Custom[4]; inserting a row there
// shifts this mapping. An item outside 0 to 7 gets 0.001, the same factor as row 1.
double ConditionScale(int item, const colour::CChromixSettingParam& s) {
  switch (item) {
    case 0: return 1.0;
    case 1: return 0.001;
    case 2: return 0.01;
    default:
      if (item >= 3 && item <= 7) return s.Custom[static_cast<size_t>(item - 3)];
      return 0.001;
  }
}

// Gives the degree sign as its two UTF-8 bytes, or the plain "deg" when the caller is not the
// measure item, the dialog is not Japanese and the system's territory is not Japan.
// OnSelchangeSourceMode passes false and runs after the measure item's own fill, so its text is
// the one that stays in the angle units.
std::string DegreeText(bool japanese, bool measureItem) {
  if (measureItem || japanese || QLocale::system().territory() == QLocale::Japan) return "\xC2\xB0";
  return "deg";
}

namespace {
// Spin -> its edit.
constexpr std::pair<int, int> kSpinEdits[] = {{3531, 3530}, {3533, 3532}, {3543, 3534},
                                              {3547, 3553}, {3550, 3548}, {3856, 3855}};
// The result refers into the settings and lives no longer than they do. The static empty string
// gives an unknown mode something lasting to refer to.
const std::string& modeTitle(const colour::CChromixSettingParam& s, int mode) {
  static const std::string none;
  switch (mode) {
    case kModeLuminous: return s.LuminousTitle;
    case kModeEqe: return s.EXTQETitle;
    case kModeAngular: return s.AngleDistributeTitle;
    case kModeLed: return s.LedModeTitle;
    default: return none;
  }
}
}  // namespace

// Ids without a control are skipped, so a caller can pass a full group even where the dialog lacks
// some of its members.
void CIVILDlg::setEnabled(std::initializer_list<int> ids, bool enable) {
  for (int id : ids)
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

// A caption is found through its buddy, which buildLayout sets, and so follows its control without
// being listed. A label made without a buddy, such as 3774, has to be named by its own id. An id
// without a control is skipped.
void CIVILDlg::setShown(std::initializer_list<int> ids, bool show) {
  for (int id : ids) {
    QWidget* w = GetDlgItem(id);
    if (!w) continue;
    w->setVisible(show);
    for (QLabel* l : findChildren<QLabel*>())
      if (l->buddy() == w) l->setVisible(show);
  }
}

int CIVILDlg::ItemToMode(int index) const {
  return ItemToModeOf(index, data_.m_bLuminousMenu, data_.m_bEqeMenu, data_.m_bAngularMenu, data_.m_bLedMenu);
}

void CIVILDlg::SetSpinRange(int spinId, int lo, int hi) { spinRanges_[spinId] = {lo, hi}; }

// A spin with no stored range gets 0 to 100, the range buildLayout also registers before
// OnInitDialog widens it to 0 to 10000.
std::pair<int, int> CIVILDlg::SpinRange(int spinId) const {
  auto it = spinRanges_.find(spinId);
  return it == spinRanges_.end() ? std::pair<int, int>{0, 100} : it->second;
}

int CIVILDlg::stageWaitMs() const { return instruments_->stage().waitTime(); }

// Rebuilds the list and then calls OnSelchangeMeasureItem directly, which lays the whole dialog
// out for the mode. The direct call is needed because connectHandlers listens to the activated
// signal, which Qt emits for a user's choice and not for an index set in code.
void CIVILDlg::FillMeasureItems() {
  auto* list = findControl<QComboBox>(this, 3524);
  if (!list) return;
  {
    const QSignalBlocker block(list);
    list->clear();
    if (data_.m_bFromFile) {
      list->addItem(QString::fromStdString(modeTitle(settings_, data_.m_nMode)));
      list->setCurrentIndex(0);
    } else {
      // Titles in the order luminous, EQE, LED, angular (the offered sets list luminous with
      // angular, EQE alone, or EQE with LED).
      const std::pair<int, int> menus[] = {{data_.m_bLuminousMenu, kModeLuminous},
                                           {data_.m_bEqeMenu, kModeEqe},
                                           {data_.m_bLedMenu, kModeLed},
                                           {data_.m_bAngularMenu, kModeAngular}};
      for (auto [offered, mode] : menus)
        if (offered) list->addItem(QString::fromStdString(modeTitle(settings_, mode)));
      // The first row stands in when no row maps to the current mode, and an empty list gets -1.
      // With EQE and LED offered and mode LED, row 0 maps to EQE and row 1 to LED, so row 1 is
      // selected.
      int select = list->count() > 0 ? 0 : -1;
      for (int i = 0; i < list->count(); ++i)
        if (ItemToMode(i) == data_.m_nMode) select = i;
      list->setCurrentIndex(select);
    }
  }
  OnSelchangeMeasureItem();
}

// Refills the start, end and step units together, so that one sweep never mixes lists of two
// kinds. Both branches leave entry 0 selected; until UpdateData(FALSE) puts the members' units
// back, an UpdateData(TRUE) would store that 0 over them.
void CIVILDlg::fillSweepUnits(int kind, bool degree, const std::string& degreeText) {
  for (int id : {3536, 3544, 3545}) {
    auto* c = findControl<QComboBox>(this, id);
    if (!c) continue;
    const QSignalBlocker block(c);
    if (degree) {
      c->clear();
      c->addItem(QString::fromStdString(degreeText));
      c->setCurrentIndex(0);
    } else {
      FillUnitCombo(c, kind);
    }
  }
}

// Lays out everything that depends on the mode, in numbered steps whose order matters: the mode is
// read first, the lists are refilled before the handlers that read them, and the condition's
// handler, which reads all controls back, comes near the end. For a loaded data set the mode and
// the condition are left alone and the stage does not move.
void CIVILDlg::OnSelchangeMeasureItem() {
  CDazuData& d = data_;
  colour::CChromixSettingParam& s = settings_;
  auto* list = findControl<QComboBox>(this, 3524);
  auto* condition = findControl<QComboBox>(this, 3711);
  // 1-2
  const std::string degree = DegreeText(japanese_, true);
  // A loaded data set keeps the condition it was measured with.
  if (!d.m_bFromFile && d.m_nMode == kModeAngular && s.Condition == 0 && s.ModelNo == 2) {
    // Writes setting, member and list together so they agree. The mode tested here is still the
    // one from before the list is read in step 3; a change to the angular mode made in the list is
    // checked later, by OnSelchangeCondition.
    s.Condition = d.m_nCondition = 1;
    if (condition) condition->setCurrentIndex(1);
  }
  // 3
  if (!d.m_bFromFile && !d.m_bInitPending && list && list->currentIndex() >= 0) {
    // While OnInitDialog fills the list, m_bInitPending keeps this from running, so the mode
    // chosen by StartModeOf stays in force.
    d.m_nMode = ItemToMode(list->currentIndex());
    s.MeasureMenu = d.m_nMode;
  }
  const int mode = d.m_nMode;
  const bool angular = mode == kModeAngular, led = mode == kModeLed;
  // 4
  OnTimeBehavior();
  // Runs after OnTimeBehavior because it tests m_bTimeBehavior, which that call has just read from
  // the check box. The method list still has its former entries here; the enabling is worked out
  // again once it is refilled.
  OnSelchangeStepMethod();
  // 5: the stage back at its zero.
  if (!d.m_bFromFile) returnStageOnWorker();
  // 6
  if (auto* method = findControl<QComboBox>(this, 3546)) {
    const QSignalBlocker block(method);
    method->clear();
    // An angular scan is offered the linear method alone, so the method is forced to 0. In LED
    // mode neither setting below applies and the method stays what it was.
    if (angular) {
      method->addItem(QStringLiteral("Linear"));
      d.m_nStepMethod = 0;
    } else {
      method->addItems({QStringLiteral("Linear"), QStringLiteral("Log"), QStringLiteral("TextSelect")});
      // A loaded data set keeps its own method.
      if (!d.m_bFromFile && mode == kModeLuminous) d.m_nStepMethod = s.StepMethod[0];
      else if (!d.m_bFromFile && mode == kModeEqe) d.m_nStepMethod = s.StepMethod[1];
    }
    // A method outside the refilled list shows as no selection; the step-method switch then takes
    // its default branch and changes nothing.
    method->setCurrentIndex(d.m_nStepMethod >= 0 && d.m_nStepMethod < method->count() ? d.m_nStepMethod : -1);
  }
  fillSweepUnits(d.m_nSourceMode == 1 ? 1 : 0, angular, degree);
  if (!angular) FillUnitCombo(findControl<QComboBox>(this, 3857), d.m_nSourceMode == 1 ? 1 : 0);
  setShown({3598, 3631}, angular);
  // 7-8
  if (s.ModelNo != 0) {
    setShown({3602, 3603, 3604, 3867, 3868, 3869}, false);
  } else {
    setShown({3602, 3603, 3604, 3867, 3868, 3869}, true);
    // This settles the enabling only. Which of the two coefficient rows is seen is decided
    // afterwards by layoutCoefficients.
    setEnabled({3602, 3603, 3604, 3867, 3868, 3869}, mode == kModeLuminous);
  }
  setShown({3605}, mode == kModeEqe || led);
  // 9
  if (auto* kind = findControl<QComboBox>(this, 3525); kind && mode >= 0 && mode <= 3) {
    const QSignalBlocker block(kind);
    // The list has to show the mode's stored kind before OnSelchangeSourceMode runs, since that
    // handler takes the kind from the list and not from the setting. The test of mode above keeps
    // the index within the four stored kinds.
    kind->setCurrentIndex(s.DAZUSource[static_cast<size_t>(mode)] == 1 ? 1 : 0);
  }
  OnSelchangeSourceMode();
  // 11
  if (auto* unit = findControl<QLabel>(this, 3600)) {
    if (mode == kModeEqe || led) {
      SetUnitLabel(s.Display2, unit);
    } else if (s.ModelNo != 0) {
      unit->setText(d.m_nCondition != 0 ? QStringLiteral("cd") : QStringLiteral("lm"));
    } else {
      unit->setText(angular && s.DivByCos ? QString() : QStringLiteral("cd/m2"));
    }
  }
  // 12
  if (led && s.CurrentAdd) {
    // LED mode with CurrentAdd set closes every source control, the source kind and the time
    // behaviour included.
    setEnabled({3530, 3531, 3535, 3532, 3533, 3536, 3534, 3543, 3544, 3546, 3548, 3550, 3545, 3553, 3547, 3631,
                3581, 3525},
               false);
  } else {
    if (!d.m_bFromFile) setEnabled({3530, 3531, 3535, 3532, 3533, 3536}, true);
    if (led) {
      setEnabled({3534, 3543, 3544, 3546, 3548, 3550, 3545, 3553, 3547, 3598, 3581, 3631, 3584}, false);
    } else {
      if (!d.m_bFromFile) {
        setEnabled({3534, 3543, 3544, 3546}, !d.m_bTimeBehavior);
        setEnabled({3581, 3525}, true);
      }
      // The lines above enable the end level and the method list without looking at the method;
      // this second pass narrows that, for example closing the start and end levels for
      // TextSelect.
      OnSelchangeStepMethod();
      // CurrentAdd holds for LED mode alone, so laying out another mode clears it.
      s.CurrentAdd = 0;
      if (s.CurrentMeasure == 2 || s.VoltageMeasure == 2 || s.WattMeasure == 2) {
        setEnabled({3652, 3654, 3691, 3695}, false);
        // A value of 2 goes with the manual current and voltage fields, which OnSetup enables for
        // it. Outside LED mode those fields are closed, so each 2 becomes 1, the power meter.
        for (int32_t* m : {&s.CurrentMeasure, &s.VoltageMeasure, &s.WattMeasure})
          if (*m == 2) *m = 1;
      }
    }
  }
  // Current read from the power meter takes voltage and power with it, so the three never mix the
  // meter with another origin in this case.
  if (s.CurrentMeasure == 1) s.VoltageMeasure = s.WattMeasure = 1;
  // 13
  // A loaded set's window (its mode not yet known when it opens) keeps the setting as it is.
  if (led) {
    // LED mode takes the flag from the setting. Leaving LED mode goes the other way: a flag of 1
    // is kept in the setting and the member is cleared, so the other mode runs without it.
    d.m_bMultiMeasure = s.MultiMeasure;
  } else {
    if (!d.m_bFromFile) s.MultiMeasure = d.m_bMultiMeasure;
    d.m_bMultiMeasure = 0;
  }
  // The check box shows the flag now: the condition's handler below reads the controls back.
  if (auto* multi = findControl<QCheckBox>(this, 3659)) multi->setChecked(d.m_bMultiMeasure != 0);
  // 15
  if (mode == kModeEqe) setEnabled({3659, 3773, 3774}, false);
  else if (led) setEnabled({3659, 3773, 3774}, true);
  // 17
  setShown({3858, 3855, 3856, 3857}, led && s.SourceMode == 2);
  // 18-19
  layoutCoefficients();
  // 20
  OnSelchangeCondition();
  // 21
  if (d.m_nIndex == 0)
    if (framework::CSovBaseApp* app = framework::GetSovBaseApp()) app->HostCall(OPMCMD_MEASURE_MENU, nullptr, d.m_nMode, 0);
  // 22
  UpdateData(FALSE);
}

// Chooses between the EQE and power-efficiency row, shown in luminous mode, and the row with the
// three coefficients and the results, shown in the other modes. A model other than 0 has neither.
// Setting the texts here does not emit editingFinished, so the coefficient handlers do not run
// from this.
void CIVILDlg::layoutCoefficients() {
  const int mode = data_.m_nMode;
  const auto eqeGroup = {3864, 3865, 3866, 3862, 3863};
  const auto resultGroup = {3602, 3603, 3604, 3551, 3554, 3555, 3870, 3871, 3872, 3867, 3868, 3869};
  if (settings_.ModelNo != 0) {
    setShown(eqeGroup, false);
    setShown(resultGroup, false);
    return;
  }
  // The group box holds both coefficient rows: shown with either.
  setShown({3864}, true);
  setShown({3865, 3866, 3862, 3863}, mode == kModeLuminous);
  setShown(resultGroup, mode != kModeLuminous);
  auto fixed3 = [](double v) { return QString::fromStdString(platform::strformatC("%.3f", v)); };
  // LtcExtQ and LtcW each select a coefficient: 0 the luminance one, 1 the energy one, anything
  // else the photon one. With LtcExtQ at 1 and an energy coefficient of 1.25, field 3862 shows
  // 1.250.
  auto chosen = [this](int which) {
    return which == 0 ? data_.m_dCoefLuminance : which == 1 ? data_.m_dCoefEnergy : data_.m_dCoefPhoton;
  };
  if (mode == kModeLuminous) {
    if (auto* e = findControl<QLineEdit>(this, 3862)) e->setText(fixed3(chosen(settings_.LtcExtQ)));
    if (auto* e = findControl<QLineEdit>(this, 3863)) e->setText(fixed3(chosen(settings_.LtcW)));
  } else if (mode == kModeAngular) {
    if (auto* e = findControl<QLineEdit>(this, 3602)) e->setText(fixed3(data_.m_dCoefLuminance));
    if (auto* e = findControl<QLineEdit>(this, 3603)) e->setText(fixed3(data_.m_dCoefEnergy));
    if (auto* e = findControl<QLineEdit>(this, 3604)) e->setText(fixed3(data_.m_dCoefPhoton));
  }
}

void CIVILDlg::OnSelchangeSourceMode() {
  CDazuData& d = data_;
  auto* kind = findControl<QComboBox>(this, 3525);
  // A loaded set's lists follow its own source kind.
  const int own = d.m_nSourceMode == 1 ? 1 : 0;
  // The list decides for a live window. A loaded set, a missing list or an empty selection falls
  // back to the data's own kind.
  const int selected = d.m_bFromFile || !kind || kind->currentIndex() < 0 ? own : kind->currentIndex();
  const int units = selected;
  const bool angular = d.m_nMode == kModeAngular;
  // 1-2
  fillSweepUnits(units, angular, DegreeText(japanese_, false));
  if (!angular) FillUnitCombo(findControl<QComboBox>(this, 3857), units);
  FillUnitCombo(findControl<QComboBox>(this, 3535), selected);
  FillUnitCombo(findControl<QComboBox>(this, 3598), selected);
  // 3
  if (d.m_bMonitoring || d.m_bMeasuring) d.m_bStop = 1;
  // 4: the mode's remembered values (none at the start-up and in a loaded set).
  if (!d.m_bFromFile) SelectSourceKind(d, settings_, selected);
  // 5
  OnSelchangeStepMethod();
  // LED mode sweeps nothing: the step method's enabling leaves the start alone.
  if (d.m_nMode == kModeLed) setEnabled({3548, 3550, 3545, 3534, 3543, 3544, 3553, 3547, 3631}, false);
  // The refilled lists all stand on entry 0, so the members' units are written back to them last.
  UpdateData(FALSE);
}

// Enables points for Log, the step for Linear and neither for TextSelect, where the file's levels
// replace the start and end too. The method is read from the list because the member may not have
// followed a fresh choice yet. The angular mode returns at once, its controls being laid out by
// EnableSweepControls, and under time behaviour points and step are both closed.
void CIVILDlg::OnSelchangeStepMethod() {
  CDazuData& d = data_;
  if (d.m_nMode == kModeAngular) return;
  const bool editable = !d.m_bFromFile;
  const auto points = {3553, 3547, 3631};
  const auto step = {3548, 3550, 3545};
  const auto range = {3532, 3533, 3536, 3534, 3543, 3544};
  auto* method = findControl<QComboBox>(this, 3546);
  const int m = method ? method->currentIndex() : d.m_nStepMethod;
  if (d.m_bTimeBehavior) {
    setEnabled(points, false);
    setEnabled(step, false);
    return;
  }
  switch (m) {
    case 0:  // Linear
      setEnabled(points, false);
      setEnabled(step, editable);
      setShown({3873}, false);
      setEnabled(range, editable);
      break;
    case 1:  // Log
      setEnabled(points, editable);
      setEnabled(step, false);
      setShown({3873}, false);
      setEnabled(range, editable);
      break;
    case 2:  // TextSelect
      setEnabled(points, false);
      setEnabled(step, false);
      setShown({3873}, true);
      setEnabled(range, false);
      break;
    default: break;
  }
}

// The member is set before the two calls because OnPatternFile tests it to decide between repeat
// count and pattern file.
void CIVILDlg::OnTimeBehavior() {
  // A loaded data set's switch is its own (its check box is read-only).
  if (auto* c = findControl<QCheckBox>(this, 3581); c && !data_.m_bFromFile) data_.m_bTimeBehavior = c->isChecked() ? 1 : 0;
  EnableSweepControls(!data_.m_bTimeBehavior);
  OnPatternFile();
}

// Called with false for a time series, which holds one level and so needs no end, step or method.
// Outside the angular mode the step method still decides between points and step when enable is
// true. For a loaded set nothing is opened.
void CIVILDlg::EnableSweepControls(bool enable) {
  CDazuData& d = data_;
  const bool editable = !d.m_bFromFile;
  auto* method = findControl<QComboBox>(this, 3546);
  const int m = method ? method->currentIndex() : d.m_nStepMethod;
  if (d.m_nMode == kModeAngular) {
    if (editable) {
      setEnabled({3553, 3547}, true);
      setEnabled({3548, 3550, 3545}, enable);
      setShown({3873}, false);
    }
  } else if (enable) {
    setEnabled({3553, 3547, 3631}, m == 1 && editable);
    setEnabled({3548, 3550, 3545}, m == 0 && editable);
    setShown({3873}, m == 2);
    if (m == 0) setEnabled({3534, 3543, 3544}, editable);
    else if (m == 2) setEnabled({3534, 3543, 3544}, false);
  } else {
    setEnabled({3553, 3547, 3631, 3548, 3550, 3545, 3873}, false);
    setEnabled({3534, 3543, 3544}, false);
  }
  if (d.m_nMode != kModeLed && editable) {
    // A level list's end is the list's own: it stays disabled for TextSelect.
    setEnabled({3534, 3543, 3544}, enable && (d.m_nMode == kModeAngular || m != 2));
    setEnabled({3546}, enable);
    // The pattern-file box is the reverse of the sweep controls: it is open exactly when time
    // behaviour closes them.
    setEnabled({3584}, !enable);
  }
}

// A time series is described either by a count with an interval or by a pattern file, so one pair
// of controls is open and the other closed. Without time behaviour, and in LED mode, only the
// interval stays open.
void CIVILDlg::OnPatternFile() {
  CDazuData& d = data_;
  if (auto* c = findControl<QCheckBox>(this, 3584); c && !d.m_bFromFile) d.m_bPatternFile = c->isChecked() ? 1 : 0;
  const bool editable = !d.m_bFromFile;
  if (d.m_bTimeBehavior && d.m_nMode != kModeLed) {
    if (!d.m_bPatternFile) {
      setEnabled({3587, 3589}, editable);
      setEnabled({3582, 3585}, false);
    } else {
      setEnabled({3582, 3585}, editable);
      setEnabled({3587, 3589}, false);
    }
  } else {
    setEnabled({3587, 3582, 3585}, false);
    setEnabled({3589}, editable);
  }
}

void CIVILDlg::OnSelchangeCondition() {
  CDazuData& d = data_;
  // Takes in the condition just chosen, and with it every other control. A member changed in code
  // has to be shown in its control before this handler is called, or the old value returns.
  UpdateData(TRUE);
  auto* condition = findControl<QComboBox>(this, 3711);
  // The refusal is the user's choice; a loaded data set keeps the condition it was measured with.
  if (d.m_nMode == kModeAngular && d.m_nCondition == 0 && !d.m_bInitializing && !d.m_bFromFile &&
      settings_.ModelNo != 0) {
    platform::messageBox(HWND{}, japanese_ ? "全光束は選択できません。" : "Can't select Luminous Flux.", "Error",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    d.m_nCondition = 1;
  }
  // The scale belongs to the first window alone. It is passed to the host as text with six
  // decimals: condition 1 gives 0.001000.
  if (d.m_nIndex == 0) {
    d.m_dMeasureScale = ConditionScale(d.m_nCondition, settings_);
    if (framework::CSovBaseApp* app = framework::GetSovBaseApp()) {
      std::string text = platform::strformatC("%f", d.m_dMeasureScale);
      app->HostCall(OPMCMD_MEASURE_DISTANCE, text.data(), 0, 0);
    }
  }
  if (condition) {
    const QSignalBlocker block(condition);
    condition->setCurrentIndex(d.m_nCondition >= 0 && d.m_nCondition < condition->count() ? d.m_nCondition : -1);
  }
  UpdateData(FALSE);
}

// Steps the edit that belongs to the spin; a spin missing from the table does nothing. The new
// value is cut to a whole number, so 2.5 stepped up becomes 3.5 and shows 3. The points of an
// angular scan are rounded instead, so 2.7 stepped up shows 4.
void CIVILDlg::OnVScroll(int code, int position, int spinId) {
  int editId = 0;
  for (auto [spin, e] : kSpinEdits)
    if (spin == spinId) editId = e;
  auto* e = editId ? findControl<QLineEdit>(this, editId) : nullptr;
  if (!e) return;
  const auto [lo, hi] = SpinRange(spinId);
  const double v = SpinValue(code, platform::toDoubleC(e->text().toStdString().c_str()), position, lo, hi);
  if (editId == 3553 && data_.m_nMode == kModeAngular)
    e->setText(QString::fromStdString(platform::strformatC("%.0f", v)));
  else
    e->setText(QString::number(static_cast<long long>(v)));
  // A text set in code emits no editingFinished, so the new value has to be stored here.
  OnKillfocusSweep(editId);
}

// StoreSweepControl works from the members, so the controls are read into them first. Once the
// data is marked closed nothing is read or stored.
void CIVILDlg::OnKillfocusSweep(int control) {
  if (data_.m_bClosed) return;
  UpdateData(TRUE);
  StoreSweepControl(data_, settings_, control);
}

// ---- Displays ----

void CIVILDlg::ShowLuminousValue(int valueControl, int unitControl, int type) {
  auto* value = findControl<QLabel>(this, valueControl);
  auto* unit = findControl<QLabel>(this, unitControl);
  QString text;
  // Type 2 computes the value from the colour data and writes it to entry 0 of the luminous
  // series; type 1 shows that series' last value. Any other type, a failed calculation or an empty
  // series clears the label.
  if (type == 2) {
    tagCOLOR_RESULT r{};
    double l = 0;
    // The lock covers the request, the calculation and the write, so no other holder sees them
    // half done. It is a std::mutex and not recursive: a caller holding it would deadlock here.
    std::lock_guard<std::mutex> g(data_.lock());
    if (data_.PrepareColourRequest(&r) && data_.CalcLuminance(&l, &r)) {
      const double v = l * data_.m_dStandardCoeff * settings_.StandardCoeff2;
      text = QString::fromStdString(platform::strformatC("%.4g", v));
      CDazuData::Put(data_.S(colour::kSeriesLuminous), 0, v);
    }
  } else if (type == 1) {
    std::lock_guard<std::mutex> g(data_.lock());
    const auto& lum = data_.S(colour::kSeriesLuminous);
    if (!lum.empty()) text = QString::fromStdString(platform::strformatC("%.4g", lum.back()));
  }
  if (value) value->setText(text);
  if (!unit) return;
  const int mode = data_.m_nMode;
  const QString cdOrLm = data_.m_nCondition != 0 ? QStringLiteral("cd") : QStringLiteral("lm");
  if (mode == kModeLuminous) {
    unit->setText(settings_.ModelNo == 0 ? QStringLiteral("cd/m2") : cdOrLm);
  } else if (mode == kModeEqe || mode == kModeLed) {
    auto* condition = findControl<QComboBox>(this, 3711);
    unit->setText(condition ? condition->currentText() : QString());
  } else if (mode == kModeAngular) {
    unit->setText(settings_.ModelNo != 0 ? cdOrLm : settings_.DivByCos ? QString() : QStringLiteral("cd/m2"));
  }
}

void CIVILDlg::ShowDisplays(double current, const std::string& currentUnit, double voltage,
                            const std::string& voltageUnit, double reading, int type) {
  const colour::CChromixSettingParam& s = settings_;
  // v is the lambda's own copy. The unit is fetched before the number is printed, and the two
  // belong together, so keep this order.
  auto withUnit = [](double v, int kind, std::string* unit) {
    *unit = FormatWithUnit(v, kind);
    return platform::strformatC("%.3f", v);
  };
  PowerMeterReadings readings;
  {
    // The readings are copied under the lock, and the lock is gone before the loop, whose radiant
    // and luminous cases take it again themselves.
    std::lock_guard<std::mutex> g(data_.lock());
    readings.items = data_.m_aReading;
    readings.elapsed = data_.m_tsElapsed;
  }
  // Pads a short list to 18 entries with -1.0, so that the item lookups below work on a full set.
  readings.items.resize(18, "-1.0");
  auto item = [&readings](int n) { return PowerMeterItem(readings, n); };
  struct Slot {
    int kind, value, unit;
  };
  const Slot displays[] = {{s.Display1, 3537, 3538}, {s.Display2, 3542, 3600}, {s.Display3, 3539, 3549}};
  for (const Slot& slot : displays) {
    auto* value = findControl<QLabel>(this, slot.value);
    auto* unit = findControl<QLabel>(this, slot.unit);
    std::string text, unitText;
    switch (slot.kind) {
      case 0:
        if (s.VoltageMeasure == 1) text = withUnit(PowerMeterValue(readings, 0), 0, &unitText);
        else text = platform::strformatC("%.03f", voltage), unitText = voltageUnit;
        break;
      case 1:
        if (s.CurrentMeasure == 1) text = withUnit(PowerMeterValue(readings, 1), 1, &unitText);
        else text = platform::strformatC("%.03f", current), unitText = currentUnit;
        break;
      case 2:
        text = withUnit(s.WattMeasure == 1 ? PowerMeterValue(readings, 2) : reading * voltage, 2, &unitText);
        break;
      case 3: {
        std::lock_guard<std::mutex> g(data_.lock());
        // Any condition but 0 selects the radiant intensity series, and its unit then gets the
        // suffix per steradian; condition 0 selects the radiant flux.
        const bool intensity = data_.m_nCondition != 0;
        const double v = CDazuData::At(data_.S(intensity ? colour::kSeriesRadiantIntensity : colour::kSeriesRadiantFlux), 0);
        text = withUnit(v, 2, &unitText);
        if (intensity) unitText += "/sr";
        break;
      }
      // ShowLuminousValue writes both labels itself, so the common writing after the switch is
      // skipped; otherwise it would blank them.
      case 4: ShowLuminousValue(slot.value, slot.unit, type); continue;
      default:
        text = item(slot.kind);
        if (unit) SetUnitLabel(slot.kind, unit);
        if (value) value->setText(QString::fromStdString(text));
        continue;
    }
    if (value) value->setText(QString::fromStdString(text));
    if (unit) unit->setText(QString::fromStdString(unitText));
  }
}

// Does nothing when no dialog is attached or it is cancelled. The displays are refreshed only
// while the window is idle, from the last entries of the current and voltage series, and only if
// both have one.
void CIVILDlg::OnSetup() {
  if (!setupDialog || setupDialog() != framework::IDC_OK) return;
  const colour::CChromixSettingParam& s = settings_;
  setEnabled({3652, 3691, 3654, 3695}, s.CurrentMeasure == 2);
  if (!data_.m_bMonitoring && !data_.m_bMeasuring) {
    SetUnitLabel(s.Display1, findControl<QLabel>(this, 3538));
    SetUnitLabel(s.Display2, findControl<QLabel>(this, 3600));
    SetUnitLabel(s.Display3, findControl<QLabel>(this, 3549));
    double current = 0, voltage = 0;
    bool any = false;
    {
      std::lock_guard<std::mutex> g(data_.lock());
      const auto& i = data_.S(colour::kSeriesCurrent);
      const auto& v = data_.S(colour::kSeriesVoltage);
      if (!i.empty() && !v.empty()) {
        // The stored current is divided by 1000 for FormatWithUnit and the displays: an entry of
        // 20 is passed on as 0.02.
        current = i.back() / 1000.0;
        voltage = v.back();
        any = true;
      }
    }
    if (any) {
      double c = current, v = voltage;
      const std::string cu = FormatWithUnit(c, 1), vu = FormatWithUnit(v, 0);
      // The reading is the quantity the source measures: the voltage of a current source.
      ShowDisplays(c, cu, v, vu, data_.m_nSourceMode == 1 ? current : voltage, 1);
    }
  }
  setEnabled({3526}, s.CurrentAdd == 0);
  if (!data_.m_bOutputOn)
    if (auto* b = findControl<QPushButton>(this, 3526)) b->setText(QStringLiteral("Output OFF"));
}

// ---- The stage at start-up and on a mode change ----

void CIVILDlg::moveStageOnWorker(double degrees) {
  CStageMng& stage = instruments_->stage();
  // StartWorker reports false when it could not start, and the move is then dropped. Otherwise the
  // join makes the caller wait until the stage has arrived.
  if (!instruments_->StartWorker([&stage, degrees] { stage.MoveAbsolute(degrees); })) return;
  instruments_->JoinWorker();
}

void CIVILDlg::returnStageOnWorker() {
  // Only a stage the start-up prepared moves; without one the return has nothing to do.
  if (!stageReady_) return;
  // Sample change, stage control, measuring and the mode list stay closed during the return, as
  // each of them could ask for the stage or change the mode under it.
  setEnabled({3596, 3623, 3541, 3524}, false);
  ShowMovingDialog();
  // Turns null if the dialog is destroyed during the wait, so the members are not touched after
  // that.
  QPointer<CIVILDlg> self(this);
  // Another worker (monitoring, a sample change) holds the stage's thread: nothing to check.
  const bool started = instruments_->StartWorker([this] { instruments_->ReturnStage(); });
  if (started) instruments_->JoinWorker();
  if (!self) return;
  data_.m_bSampleOut = 0;
  // The position is checked only when this call's own worker ran; a stage that is not exactly at 0
  // afterwards is reported as a failure.
  if (started && instruments_->stage().GetPosition() != 0.0)
    platform::messageBox(HWND{}, DazuInstrumentText(IDS_DAZU_STAGE_FAILURE, japanese_), "Error",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
  CloseMovingDialog();
  if (self) setEnabled({3596, 3623, 3541, 3524}, true);
}

}  // namespace orvex::dazu
