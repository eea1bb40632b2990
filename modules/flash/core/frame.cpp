/*
 * Drives the measure bar and turns its clicks and two window messages into calls on the control,
 * the application and the module. The six ids in kIds, the capability flags and the loops over
 * them share one order, so a button added in one place has to be added in all of them.
 * CreateMeasureBar builds the buttons, and UpdateMeasureButtons later derives their state afresh
 * from the control's wMeasureState and the module's flags. The base frame handles the commands and
 * messages that are not taken here.
 */
#include "modules/flash/core/frame.h"

#include <QPushButton>

#include "framework/core/strings.h"
#include "platform/window.h"
#include "modules/flash/core/app.h"
#include "modules/flash/core/flash_strings.h"

namespace orvex::flash {

namespace {
constexpr UINT kIds[6] = {2101, 2103, 2105, 2107, 2109, 2113};
}

CSovMesFrm::CSovMesFrm(QWidget* parent) : CSovBaseFrm(parent) {}
CSovMesFrm::~CSovMesFrm() = default;

// These three casts are unchecked and rely on the frame being used with the flash classes. A null
// pointer stays null, which is why callers test the result.
CFlashApp* CSovMesFrm::flashApp() const { return static_cast<CFlashApp*>(App()); }
CFlashControl* CSovMesFrm::flashControl() const { return static_cast<CFlashControl*>(control_); }
CFlashModule* CSovMesFrm::flashModule() const { return static_cast<CFlashModule*>(module_); }

BOOL CSovMesFrm::CreateMeasureBar() {
  measureBar_ = new framework::CCustomToolBar(this, framework::kMeasureBarId, [this](UINT id) { OnCommand(id); });
  measureBar_->SetButtonHeight(20);
  if (!measureBar_->SetButtons({2101, 2103, 2105, 2107, 2109, 2113, 2100})) return 0;
  CFlashModule* m = flashModule();
  // Same order as kIds. Without a module each flag is 0, so the six buttons are created but stay
  // hidden and disabled.
  const int caps[6] = {m ? m->bCanMeasure : 0, m ? m->bCanMonitor : 0, m ? m->bCanReference : 0,
                       m ? m->bCanDark : 0,    m ? m->bCanSetup : 0,   m ? m->bCanDelay : 0};
  BOOL ok = 1;
  for (int k = 0; k < 6; ++k) {
    const UINT text = static_cast<UINT>(SelectFlashResourceID(static_cast<int>(kIds[k])));
    // AddButton stands left of && so that it still runs after an earlier failure; one failed
    // button turns the result to 0 without dropping the rest.
    ok = measureBar_->AddButton(text, kIds[k], 100) && ok;
    QPushButton* b = measureBar_->GetControl(static_cast<UINT>(k), 1024);
    if (!b) continue;
    if (kIds[k] == 2113) b->setText(QString::fromStdString(LoadFlashString(2113)));
    b->setEnabled(caps[k] != 0);
    b->setVisible(caps[k] != 0);
    // 2107 and 2109 act as plain push buttons; the others can stay down to show a running
    // measurement or an open window.
    b->setCheckable(kIds[k] != 2107 && kIds[k] != 2109);
  }
  return ok;
}

void CSovMesFrm::UpdateMeasureButtons() {
  CFlashModule* m = flashModule();
  CFlashControl* c = flashControl();
  if (!m || !c || !measureBar_) return;
  const int units[4] = {c->GetDataUnit(), c->GetReferenceUnit(), c->GetEmissionUnit(), c->GetDarkUnit()};
  const bool any = std::any_of(std::begin(units), std::end(units), [](int u) { return u > 0; });
  const int shown[6] = {m->bCanMeasure, m->bCanMonitor, m->bCanReference, m->bCanDark, m->bCanSetup, m->bCanDelay};
  const uint16_t state = c->wMeasureState;
  // The button that stands for the current run: live is 2103, otherwise bit 0 of wMeasureKinds
  // decides between 2101 and 2105. The value counts only while wMeasureState is not 0.
  const UINT running = state == framework::kTypeLive ? 2103u : (c->wMeasureKinds & 0x0001) ? 2101u : 2105u;
  for (int k = 0; k < 6; ++k) {
    const int id = static_cast<int>(kIds[k]);
    bool enabled;
    // During a single or live run only the running button, which can then stop it, and Delay stay
    // enabled. Otherwise the first four need at least one assigned unit, while 2109 and 2113 need
    // none.
    if (state == framework::kTypeSingle || state == framework::kTypeLive) enabled = kIds[k] == 2113 || kIds[k] == running;
    else enabled = k < 4 ? any : true;
    const bool checked = (state != 0 && kIds[k] == running) || (kIds[k] == 2113 && m->IsDelayWindowOpen());
    ShowMeasureButton(id, shown[k]);
    EnableMeasureButton(id, enabled);
    CheckMeasureButton(id, checked);
  }
  if (state != framework::kTypeSingle && state != framework::kTypeLive) {
    // Puts back the normal captions, since the last run replaced one of them with the text of
    // 2111.
    for (UINT id : {2101u, 2103u, 2105u}) measureBar_->SetControlText(id, 0, id);
  } else {
    measureBar_->SetControlString(running, 0, framework::LoadFrameworkString(framework::SelectResourceID(2111)).c_str());
  }
}

void CSovMesFrm::OnMeasure() {
  CFlashApp* app = flashApp();
  CFlashControl* c = flashControl();
  if (!app || !c || !module_) return;
  // The same button starts and stops. A click has already toggled the checkable button, so it is
  // released by hand after a stop and also when MeasureWindow refuses to start.
  if (c->wMeasureState != 0) {
    StopMeasurement();
    CheckMeasureButton(2101, 0);
    return;
  }
  if (!app->MeasureWindow(c)) CheckMeasureButton(2101, 0);
}

void CSovMesFrm::OnMeasureCommand(UINT id) {
  if (id == 2113 || id == 2114) ToggleDelayWindow();
  else CSovBaseFrm::OnMeasureCommand(id);
}

void CSovMesFrm::ToggleResult() {
  if (module_) ToggleDisplayKind(0x0004);
}

void CSovMesFrm::ShowSetupDialog(QWidget* parent) {
  if (setupRunner) setupRunner(*this, parent ? parent : this);
}

void CSovMesFrm::NotifySequenceBegin(WPARAM wParam, LPARAM lParam) {
  // Posted, so the caller does not wait for the views to be redrawn. WindowProc ignores both
  // parameters.
  platform::postMessage(WindowHandle(), WM_SOVMES_SEQUENCEBEGIN, wParam, lParam);
}

void CSovMesFrm::ToggleDelayWindow() {
  // The Delay/Shutter window comes with its own work: the button stays up until then.
  CheckMeasureButton(2113, flashModule() && flashModule()->IsDelayWindowOpen());
}

LRESULT CSovMesFrm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SOVMES_SEQUENCEBEGIN:
      // The message is handled some time after it was posted, so the control is tested again here.
      if (control_) {
        UpdateAllViews();
        RecalcAndUpdate();
      }
      return 0;
    case WM_FLASH_FINDTIMEZERO: {
      CFlashControl* c = flashControl();
      CFlashApp* app = flashApp();
      // wParam carries a double* and lParam an int* for the results. Both must stay valid until
      // the message is handled, so a sender passing locals has to wait for the answer.
      if (!c || !app || !wParam || !lParam) return -1;
      return c->FindPeakDelay(&app->DataPool(), c->nGroup, BLOCKKIND_SAMPLE, reinterpret_cast<double*>(wParam),
                              reinterpret_cast<int*>(lParam))
                 ? 0
                 : -1;
    }
    default: return CSovBaseFrm::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace orvex::flash
