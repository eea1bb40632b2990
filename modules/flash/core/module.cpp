/*
 * Keeps the flash module's state and drives the shutters from the steps of the current procedure.
 * AttachSettings hands one settings record to both the delay and the shutter controller, and
 * DetachSettings takes it away again. The shutter controller looks its step up on every call, so a
 * changed selection takes effect at once. Output goes through the writer callback, and the window
 * is told only after the write was accepted.
 */
#include "modules/flash/core/module.h"

#include "platform/window.h"

namespace orvex::flash {

namespace {
// The flash comparison: type "GTE", version "1.00"; a comparison group carries kinds 10, 11,
// 12, 15, 16 and 100 to 105.
class CFlashCompareMng : public framework::CCompareMng {
 public:
  CFlashCompareMng() {
    type_ = "GTE";
    version_ = "1.00";
  }
  void SetGroupCounts(tagGROUPINFO* info, int n) const override {
    if (!info) return;
    // The count is narrowed to 16 bits, so n must not exceed 65535.
    const auto c = static_cast<uint16_t>(n);
    info->wSampleCount = info->wResultCount = info->wReferenceCount = c;
    info->wEmissionCount = info->wDarkCount = c;
    for (uint16_t& e : info->wExtraCount) e = c;
  }
};
}  // namespace

uint8_t ShutterByte(int s1, int s2) {
  uint8_t b = 0;
  if (s1) b |= kShutter1Bit;
  if (s2) b |= kShutter2Bit;
  // ShutterByte(1, 0) gives ~0x20 = 0xDF; under the mask 0x60 that leaves 0x40, so shutter 1's bit
  // is low and shutter 2's is high.
  return static_cast<uint8_t>(~b);
}

const CFlashStep* CShutterCtrl::step(int index) {
  if (!settings_) return nullptr;
  CFlashProcedure* p = settings_->GetProcedure();
  // Null without settings, without a current procedure or for an index outside its steps. The
  // pointer belongs to the procedure and is not kept between calls.
  return p ? p->Step(index) : nullptr;
}

BOOL CShutterCtrl::SetSelect(int index) {
  if (!settings_) return 0;
  // Changes the selection in the shared settings record, not a private copy. The index is not
  // checked here; one outside the list makes step() return null.
  settings_->nSelect = index;
  return 1;
}

BOOL CShutterCtrl::WriteShutters(int unit, int s1, int s2) {
  if (!writer_) return 0;
  uint8_t byte = ShutterByte(s1, s2);
  // Only -1 counts as refused. The byte is a local, so the writer must not keep its address.
  return writer_(unit, &byte, kShutterMask) != -1 ? 1 : 0;
}

BOOL CShutterCtrl::SetState(int index, int s1, int s2) {
  const CFlashStep* s = step(index);
  return s ? WriteShutters(s->nUnit, s1, s2) : 0;
}

BOOL CShutterCtrl::SetPauseState(int index, BOOL notify) {
  const CFlashStep* s = step(index);
  if (!s || !WriteShutters(s->nUnit, s->bPauseShutter1, s->bPauseShutter2)) return 0;
  // lParam 0 reports the pause state, 1 the measuring state.
  if (notify && window_) platform::sendMessage(window_, WM_FLASH_SHUTTERSTATE, static_cast<WPARAM>(index), 0);
  return 1;
}

BOOL CShutterCtrl::SetMeasureState(int index, BOOL notify) {
  const CFlashStep* s = step(index);
  if (!s || !WriteShutters(s->nUnit, s->bMeasShutter1, s->bMeasShutter2)) return 0;
  if (notify && window_) platform::sendMessage(window_, WM_FLASH_SHUTTERSTATE, static_cast<WPARAM>(index), 1);
  return 1;
}

// Returns what the step prescribes, not what the device currently outputs; an unknown step or
// shutter also gives 0.
int CShutterCtrl::GetState(int index, int shutter, BOOL measuring) {
  const CFlashStep* s = step(index);
  if (!s) return 0;
  if (shutter == 0) return measuring ? s->bMeasShutter1 : s->bPauseShutter1;
  if (shutter == 1) return measuring ? s->bMeasShutter2 : s->bPauseShutter2;
  return 0;
}

CFlashModule::CFlashModule() { Reset(); }

// The settings record belongs to a base class, so it still exists while the delay controller lets
// go of it.
CFlashModule::~CFlashModule() { delayCtrl.Detach(); }

void CFlashModule::Reset() {
  CCompareModule::Reset();
  bCanMeasure = bCanMonitor = bCanReference = bCanDark = bCanSetup = 1;
  bCanDelay = 1;
  bSelData = bSelReference = bSelResult = bSelTime = bSel3D = 1;
  bSelAbsorbance = 0;
  rcDelayDialog = RECT{0, 0, 0, 0};
}

BOOL CFlashModule::CreateSettings() {
  // An existing record is reset in place, so controllers attached to it keep a valid pointer. Its
  // procedures are deleted, however, and pointers to those end here.
  if (!pSetting) pSetting = std::make_unique<CFlashSettingParam>();
  pSetting->Reset();
  return 1;
}

std::unique_ptr<framework::CCompareMng> CFlashModule::NewCompareMng() { return std::make_unique<CFlashCompareMng>(); }

BOOL CFlashModule::CopyStepsToUnit(CFlashControl* control) {
  CFlashSettingParam* s = Settings();
  if (!s || !control) return 0;
  return control->CopySteps(s->GetProcedure());
}

BOOL CFlashModule::AttachSettings() {
  CFlashSettingParam* s = Settings();
  if (!s) return 0;
  // The shutter controller gets the record even when the delay controller refuses it; the result
  // reports the delay controller alone.
  const BOOL a = delayCtrl.Attach(s);
  shutterCtrl.SetSettings(s);
  return a;
}

BOOL CFlashModule::DetachSettings() {
  delayCtrl.Detach();
  shutterCtrl.SetSettings(nullptr);
  return 1;
}

}  // namespace orvex::flash
