/*
 * Builds the measurement window's tool bars, routes their commands, and keeps the buttons in step
 * with the module's capability flags and the control's measuring state. Commands arrive at
 * OnCommand or OnMeasureCommand, which take out this window's own ids and leave the rest to
 * CSovBaseFrm. Measuring and calibration are handed to BandviewApp(), while the optical switch is
 * reached through the control and its switchManager. The CmpAna state lives in the control's
 * bDispCmpAna, so code that changes it must also bring the option button into line.
 */
#include "modules/specan/app/frame.h"

#include <QPushButton>

#include "framework/core/strings.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/app.h"
#include "modules/specan/app/control.h"
#include "modules/specan/app/module.h"
#include "modules/specan/app/strings.h"
#include "modules/specan/app/setup_dialog.h"
#include "modules/specan/app/view.h"
#include "framework/window/commands.h"

namespace orvex::specan {

using namespace orvex::framework;

namespace {

// Paired by index with the caps arrays in CreateMeasureBar and UpdateMeasureButtons, so the three
// orders must change together. Index 3, for example, joins kCalibrationButton to bCanCalibration.
constexpr UINT kButtons[7] = {2101, 2103, 2105, kCalibrationButton, 2107, 2109, kSwitchButton};
// The select bar's places: Data, Reference, Result, two empty ones, 3D.
const std::vector<UINT> kSelectSlots = {2201, 2203, 2205, 0, 0, 2211, 2100};

}  // namespace

CBandviewFrm::CBandviewFrm(QWidget* parent) : CSovBaseFrm(parent) {}
CBandviewFrm::~CBandviewFrm() = default;

// The cast is unchecked: control_ must really be a CBandviewControl. A null pointer stays null,
// which is why callers test the result.
CBandviewControl* CBandviewFrm::BandviewControl() const { return static_cast<CBandviewControl*>(control_); }
CBandviewModule* CBandviewFrm::BandviewModule() const { return static_cast<CBandviewModule*>(module_); }

BOOL CBandviewFrm::CreateMeasureBar() {
  measureBar_ = new CCustomToolBar(this, kMeasureBarId, [this](UINT id) { OnCommand(id); });
  measureBar_->SetButtonHeight(20);
  // The trailing 2100 is a place in the bar only; it is not in kButtons, so the loop below adds no
  // control for it.
  if (!measureBar_->SetButtons({2101, 2103, 2105, kCalibrationButton, 2107, 2109, kSwitchButton, 2100})) return 0;
  CBandviewModule* m = BandviewModule();
  const int caps[7] = {m ? m->bCanMeasure : 0, m ? m->bCanMonitor : 0,     m ? m->bCanReference : 0,
                       m ? m->bCanCalibration : 0, m ? m->bCanDark : 0, m ? m->bCanSetup : 0,
                       m ? m->bCanOCS : 0};
  BOOL ok = 1;
  for (int k = 0; k < 7; ++k) {
    const UINT id = kButtons[k];
    // These two ids take their captions from Bandview's own strings; the others go through
    // AddButton with the id alone.
    const bool own = id == kCalibrationButton || id == kSwitchButton;
    // The add call stands before "&& ok" so that one failure does not short-circuit the buttons
    // after it; the result still turns 0.
    ok = (own ? measureBar_->AddControl(LoadBandviewString(static_cast<int>(id)).c_str(), id, 100)
              : measureBar_->AddButton(id, id, 100)) &&
         ok;
    QPushButton* b = measureBar_->GetControl(id, 0);
    if (!b) continue;
    b->setEnabled(caps[k] != 0);
    b->setVisible(caps[k] != 0);
    // 2107 and 2109 hold no pressed state. The others do, so their handlers must release them when
    // an action fails or ends.
    b->setCheckable(id != 2107 && id != 2109);
  }
  return ok;
}

BOOL CBandviewFrm::CreateSelectBar() {
  selectBar_ = new CCustomToolBar(this, kSelectBarId, [this](UINT id) { OnCommand(id); });
  selectBar_->SetButtons(kSelectSlots);
  CBandviewModule* m = BandviewModule();
  const SelectEntry entries[] = {{2201, m ? m->bSelData : 0}, {2203, m ? m->bSelReference : 0},
                                 {2205, m ? m->bSelResult : 0}, {0, 1}, {0, 1}, {2211, m ? m->bSel3D : 0}};
  BOOL ok = 1;
  for (const SelectEntry& e : entries) {
    // The two empty places carry cap 1, so they are added whatever the module shows, with an empty
    // caption and width 0.
    if (!e.cap) continue;
    ok = selectBar_->AddControl(e.id ? LoadBandviewString(static_cast<int>(e.id)).c_str() : "", e.id, e.id ? 80 : 0) &&
         ok;
  }
  return ok;
}

BOOL CBandviewFrm::CreateFurtherBars() {
  optionBar_ = new CCustomToolBar(this, kOptionBarId, [this](UINT id) { OnCommand(id); });
  optionBar_->SetButtonHeight(20);
  optionBar_->SetButtons({kCmpAnaButton});
  if (!optionBar_->AddControl(LoadBandviewString(static_cast<int>(kCmpAnaButton)).c_str(), kCmpAnaButton, 80)) return 0;
  QPushButton* b = optionBar_->GetControl(kCmpAnaButton, 0);
  if (!b) return 0;
  b->setCheckable(true);
  return 1;
}

std::vector<QToolBar*> CBandviewFrm::FurtherBars() const { return {optionBar_}; }

void CBandviewFrm::OnCreated() {
  // Only the button is set here; SetCmpAna is not called, so channel flags and colours stay as
  // they are.
  if (CBandviewControl* c = BandviewControl()) CheckOptionButton(kCmpAnaButton, c->bDispCmpAna);
  RestoreSwitchWindow();
}

void CBandviewFrm::OnCommand(UINT id) {
  // Both ids lead to one handler, which reads the button's checked state and not the id to learn
  // what is wanted.
  if (id == kCmpAnaButton || id == kCmpAnaButton + 1) OnCmpAnaCommand();
  else CSovBaseFrm::OnCommand(id);
}

void CBandviewFrm::CheckOptionButton(UINT id, BOOL on) {
  if (QPushButton* b = optionBar_ ? optionBar_->GetControl(id, 0) : nullptr) b->setChecked(on != 0);
}

BOOL CBandviewFrm::IsOptionButtonChecked(UINT id) const {
  QPushButton* b = optionBar_ ? optionBar_->GetControl(id, 0) : nullptr;
  return b && b->isChecked() ? 1 : 0;
}

void CBandviewFrm::OnCmpAnaCommand() {
  if (!control_) return;
  // The low byte of the mask holds the single kinds. With 0x0100 the test gives 0, the button is
  // released first, and the next line therefore switches CmpAna off; with 0x0004 the button's
  // state stands.
  if (!(control_->wDisplayMask & 0x00FF)) CheckOptionButton(kCmpAnaButton, 0);
  SetCmpAna(IsOptionButtonChecked(kCmpAnaButton));
}

void CBandviewFrm::ToggleDisplayKind(uint16_t kind) {
  CSovBaseFrm::ToggleDisplayKind(kind);
  // The mask is tested after the framework's toggle, so a kind that has just been hidden does not
  // switch the channels on again.
  if (control_ && control_->bDispCmpAna && (control_->wDisplayMask & kind)) SetCmpAna(1);
}

uint16_t CBandviewFrm::CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove) {
  const uint16_t result = CSovBaseFrm::CalcDisplayMask(mask, add, remove);
  // The flag and button are cleared directly because SetCmpAna would apply the control's current
  // wDisplayMask, while the new mask is only being returned to the caller.
  if (control_ && control_->bDispCmpAna && !(result & 0x00FF)) {
    control_->bDispCmpAna = 0;
    CheckOptionButton(kCmpAnaButton, 0);
  }
  return result;
}

void CBandviewFrm::RefreshKindViews() {
  if (!control_) return;
  for (int i = 0; i < static_cast<int>(views_.size()); ++i)
    if (CSovBaseView* v = GetView(i)) v->UpdateData(0);
}

void CBandviewFrm::OnFitCursor() {
  if (!control_) return;
  CSovBaseFrm::OnFitCursor();
  // Runs after the framework's fitting, and the panes are redrawn once at the end when both cursor
  // pairs are in place. A pane of another view class is skipped.
  for (int i = 0; i < static_cast<int>(views_.size()); ++i)
    if (auto* v = dynamic_cast<CSovBandviewView*>(GetView(i))) v->FitHorizontalCursors();
  RedrawViews();
}

void CBandviewFrm::PrintBand(CSovBaseView& view, QPainter& painter, uint16_t kind, const RECT& band) {
  if (kind != 0x0080) {
    CSovBaseFrm::PrintBand(view, painter, kind, band);
    return;
  }
  if (auto* table = dynamic_cast<CSovBandviewView*>(&view)) table->PrintResultList(&painter, band);
}

// Works in layers, and the order matters: visibility from the capabilities, then enabling and
// checks for an idle window, then the running state, which overrides both.
void CBandviewFrm::UpdateMeasureButtons() {
  CBandviewModule* m = BandviewModule();
  CBandviewControl* c = BandviewControl();
  if (!m || !c || !measureBar_) return;
  const int caps[7] = {m->bCanMeasure, m->bCanMonitor, m->bCanReference, m->bCanCalibration,
                       m->bCanDark,    m->bCanSetup,   m->bCanOCS};
  for (int k = 0; k < 7; ++k) ShowMeasureButton(static_cast<int>(kButtons[k]), caps[k]);
  // Both units must be chosen; with a first unit of 1 and a second of 0, every measure button is
  // disabled.
  const bool units = c->GetFirstUnit() > 0 && c->GetSecondUnit() > 0;
  for (UINT id : kButtons) {
    EnableMeasureButton(static_cast<int>(id), units);
    // Releases every button except the switch button, which follows whether its window is really
    // open.
    CheckMeasureButton(static_cast<int>(id), id == kSwitchButton && c->switchManager.IsWindowOpen());
  }
  const std::string& stop = LoadFrameworkString(2111);
  switch (c->wMeasureState) {
    case kTypeSingle: {
      for (UINT id : kButtons) EnableMeasureButton(static_cast<int>(id), 0);
      // The button that started the run stays enabled as the stop button: 2101 when a data kind is
      // being measured, otherwise 2105.
      const UINT running = (c->wMeasureKinds & kKindsData) ? 2101 : 2105;
      EnableMeasureButton(static_cast<int>(running), 1);
      CheckMeasureButton(static_cast<int>(running), 1);
      measureBar_->SetControlString(running, 0, stop.c_str());
      break;
    }
    case kTypeLive:
      for (UINT id : kButtons) EnableMeasureButton(static_cast<int>(id), 0);
      EnableMeasureButton(2103, 1);
      CheckMeasureButton(2103, 1);
      measureBar_->SetControlString(2103, 0, stop.c_str());
      break;
    default:
      // Puts back the captions that a run replaced with the stop text.
      for (UINT id : {2101u, 2103u, 2105u}) measureBar_->SetControlText(id, 0, id);
      break;
  }
}

void CBandviewFrm::OnMeasureCommand(UINT id) {
  switch (id) {
    case kCalibrationButton:
    case kCalibrationButton + 1: OnCalibration(); break;
    case kSwitchButton:
    case kSwitchButton + 1: OnSwitchWindow(); break;
    default: CSovBaseFrm::OnMeasureCommand(id); break;
  }
}

void CBandviewFrm::OnMeasure() {
  CBandviewApp* app = BandviewApp();
  if (!control_ || !app) return;
  // The same button starts and stops, so a press during a run ends it and starts nothing new.
  if (control_->wMeasureState != 0) {
    StopMeasurement();
    CheckMeasureButton(2101, 0);
    return;
  }
  // The click has already pressed the button; it is released again if the run did not start.
  if (!app->MeasureWindow(WindowHandle())) CheckMeasureButton(2101, 0);
}

void CBandviewFrm::OnReference() {
  CBandviewApp* app = BandviewApp();
  CBandviewModule* m = BandviewModule();
  CBandviewControl* c = BandviewControl();
  if (!c || !app || !m) return;
  if (c->wMeasureState != 0) {
    StopMeasurement();
    return;
  }
  // The switch must stand on the reference channel before the framework measures, or the reference
  // would be taken from another channel.
  if (m->switchPresent) {
    const int ref = c->GetReferenceChannel();
    // The sign is tested first, so a negative channel is never sent to the switch. That case ends
    // without a message; a failed switch reports the channel counted from 1, so channel 0 is shown
    // as 1.
    if (ref < 0 || !c->SetSwitchChannel(ref)) {
      if (ref >= 0)
        app->ShowModuleMessage(IDS_SWITCH_FAILED, ref + 1, 0x30);
      CheckMeasureButton(2105, 0);
      return;
    }
  }
  CSovBaseFrm::OnReference();
}

void CBandviewFrm::OnMeasureStart(uint16_t type) {
  // Window() is null when there is no switch window, and the run then starts without this step.
  if (CBandviewControl* c = BandviewControl())
    if (COpticalSwitchWindow* w = c->switchManager.Window()) w->SetMeasuring(true);
  CSovBaseFrm::OnMeasureStart(type);
}

void CBandviewFrm::OnMeasureEnd(uint16_t type) {
  if (CBandviewControl* c = BandviewControl())
    if (COpticalSwitchWindow* w = c->switchManager.Window()) w->SetMeasuring(false);
  CSovBaseFrm::OnMeasureEnd(type);
}

int CBandviewFrm::OnGroupFrame(int group, int frame) {
  CBandviewApp* app = BandviewApp();
  CBandviewControl* c = BandviewControl();
  if (!app || !c) return 0;
  return app->ComputeResultSpectrum(*c, group, frame);
}

void CBandviewFrm::OnCalibration() {
  CBandviewApp* app = BandviewApp();
  CBandviewControl* c = BandviewControl();
  if (!app || !c || !measureBar_ || !measureBar_->GetControl(kCalibrationButton, 0)) return;
  // Disabling the bar disables its child buttons too, so no other measure command can be clicked
  // while the call runs. It is enabled and the button released whatever RunCalibration's outcome.
  measureBar_->setEnabled(false);
  app->RunCalibration(c->GetFirstUnit());
  measureBar_->setEnabled(true);
  CheckMeasureButton(static_cast<int>(kCalibrationButton), 0);
  RedrawViews();
}

void CBandviewFrm::OnSwitchWindow() {
  CBandviewControl* c = BandviewControl();
  if (!c) return;
  // The button is checkable, so by the time the command arrives its state is already the wanted
  // one: checked means open, unchecked means close.
  if (IsMeasureButtonChecked(static_cast<int>(kSwitchButton))) {
    const BOOL opened = c->switchManager.ShowWindow(WindowHandle());
    CheckMeasureButton(static_cast<int>(kSwitchButton), opened);
    FollowMeasuring(*c);
  } else {
    c->switchManager.CloseWindow();
  }
  // Records what the window really is and not what was asked for, so a failed opening is stored as
  // closed.
  c->switchManager.SetShowWindow(c->switchManager.IsWindowOpen());
}

void CBandviewFrm::RestoreSwitchWindow() {
  CBandviewControl* c = BandviewControl();
  if (!c || !c->switchManager.GetShowWindow()) return;
  // Unlike OnSwitchWindow, this leaves the recorded flag alone, so a failed opening here does not
  // erase the wish to have the window open.
  const BOOL opened = c->switchManager.ShowWindow(WindowHandle());
  CheckMeasureButton(static_cast<int>(kSwitchButton), opened);
  FollowMeasuring(*c);
}

// A switch window opened while the window measures takes no commands until the run ends.
void CBandviewFrm::FollowMeasuring(CBandviewControl& c) {
  if (COpticalSwitchWindow* w = c.switchManager.Window()) w->SetMeasuring(c.wMeasureState != 0);
}

framework::CSovBaseView* CBandviewFrm::CreateView(QWidget* parent) { return new CSovBandviewView(parent); }

// Turning CmpAna off leaves the channels' flags and line colours as they were; only the flag, the
// button and the mask are applied.
void CBandviewFrm::SetCmpAna(BOOL on) {
  CBandviewControl* c = BandviewControl();
  if (!c) return;
  c->bDispCmpAna = on ? 1 : 0;
  CheckOptionButton(kCmpAnaButton, c->bDispCmpAna);
  if (on) {
    tagGROUPINFO info{};
    // Stays 0 when the group's information cannot be read; no channel is touched then, but the
    // mask is still applied.
    const int spectra = BandviewApp() && BandviewApp()->DataPool().GetGroupInformation(c->nGroup, &info) ? static_cast<int>(info.wSampleCount) : 0;
    for (int i = 0; i < spectra; ++i) {
      SetFrameFlags(c, i, 1);
      SetChannelColour(i, c->ChannelColour(i));
    }
  }
  SetDisplayMask(c->wDisplayMask);
}

void CBandviewFrm::ShowSetupDialog(QWidget* parent) {
  CBandviewApp* app = BandviewApp();
  CBandviewModule* m = BandviewModule();
  if (!app || !m || !m->pSetting || !control_) return;
  CBandviewSetupDlg dlg(parent ? parent : this);
  dlg.SetMesControl(control_);
  dlg.SetSettingParam(m->pSetting.get());
  dlg.m_bUseCalib = m->useCalib;
  dlg.m_strCalibFile = m->calibFile;
  dlg.m_bAutoMeasure = m->autoMeasure;
  std::vector<framework::CSovMesControl*> controls = app->Controls();
  std::vector<framework::CMeasUnit> units;
  // A window without a unit still gets a default entry, so that units[k] keeps belonging to
  // controls[k] when the list is written back.
  for (framework::CSovMesControl* c : controls) units.push_back(c->MeasUnit() ? *c->MeasUnit() : framework::CMeasUnit());
  std::vector<framework::CDevUnit> devices;
  for (const auto& u : m->units) devices.push_back(u ? *u : framework::CDevUnit());
  dlg.SetUnitLists(units, devices);
  // Everything above works on the dialog's copies, so leaving here changes no setting.
  if (framework::RunCommandDialog(dlg) != framework::IDC_OK) return;
  dlg.GetSettingParam(m->pSetting.get());
  m->useCalib = dlg.m_bUseCalib;
  m->calibFile = dlg.m_strCalibFile;
  m->autoMeasure = dlg.m_bAutoMeasure;
  if (dlg.GetUnitLists(units))
    for (size_t k = 0; k < controls.size() && k < units.size(); ++k)
      if (framework::CMeasUnit* u = controls[k]->MeasUnit()) u->Copy(units[k]);
  // The enabling of the buttons depends on the units, which may just have changed.
  UpdateMeasureButtons();
}

void CBandviewFrm::OnPlotOptions() {
  CBandviewControl* c = BandviewControl();
  CSovMesGrpViewData* d = c ? FindViewData(c, 1) : nullptr;
  // Read once, so that the colours before and after the dialog belong to the same spectrum even if
  // the current frame moves on.
  const int frame = c ? c->nCurrentFrame.load() : -1;
  CGrpLineData* line = d ? d->GetFrameData(frame) : nullptr;
  const COLORREF before = line ? line->style.crColor : 0;
  CSovBaseFrm::OnPlotOptions();
  // Fetched again because the earlier pointer may no longer be current after the dialog. Comparing
  // colours shows whether the user changed anything; a null line also means nothing is stored.
  line = d ? d->GetFrameData(frame) : nullptr;
  if (line && line->style.crColor != before) c->SetChannelColourAt(frame, line->style.crColor);
}

void CBandviewFrm::SetChannelColour(int frame, COLORREF colour) {
  // The spectrum's line in every pane's settings.
  for (int i = 0;; ++i) {
    CSovMesGrpViewData* d = GetViewDataAt(control_, i);
    if (!d) return;
    if (CGrpLineData* line = d->GetFrameData(frame)) line->style.crColor = colour;
  }
}

}  // namespace orvex::specan
