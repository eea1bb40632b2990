#include "modules/flash/core/module.h"

#include "framework/window/sovbasefrm.h"
#include "modules/flash/files/flash_compare.h"
#include "platform/window.h"

namespace orvex::flash {

uint8_t ShutterByte(int s1, int s2) {
  uint8_t b = 0;
  if (s1) b |= kShutter1Bit;
  if (s2) b |= kShutter2Bit;
  return static_cast<uint8_t>(~b);
}

const CFlashStep* CShutterCtrl::step(int index) {
  if (!settings_) return nullptr;
  CFlashProcedure* p = settings_->GetProcedure();
  return p ? p->Step(index) : nullptr;
}

BOOL CShutterCtrl::SetSelect(int index) {
  if (!settings_) return 0;
  settings_->nSelect = index;
  return 1;
}

BOOL CShutterCtrl::WriteShutters(int unit, int s1, int s2) {
  if (!writer_) return 0;
  uint8_t byte = ShutterByte(s1, s2);
  return writer_(unit, &byte, kShutterMask) != -1 ? 1 : 0;
}

BOOL CShutterCtrl::SetState(int index, int s1, int s2) {
  const CFlashStep* s = step(index);
  return s ? WriteShutters(s->nUnit, s1, s2) : 0;
}

BOOL CShutterCtrl::SetPauseState(int index, BOOL notify) {
  const CFlashStep* s = step(index);
  if (!s || !WriteShutters(s->nUnit, s->bPauseShutter1, s->bPauseShutter2)) return 0;
  if (notify && window_) platform::sendMessage(window_, WM_FLASH_SHUTTERSTATE, static_cast<WPARAM>(index), 0);
  return 1;
}

BOOL CShutterCtrl::SetMeasureState(int index, BOOL notify) {
  const CFlashStep* s = step(index);
  if (!s || !WriteShutters(s->nUnit, s->bMeasShutter1, s->bMeasShutter2)) return 0;
  if (notify && window_) platform::sendMessage(window_, WM_FLASH_SHUTTERSTATE, static_cast<WPARAM>(index), 1);
  return 1;
}

int CShutterCtrl::GetState(int index, int shutter, BOOL measuring) {
  const CFlashStep* s = step(index);
  if (!s) return 0;
  if (shutter == 0) return measuring ? s->bMeasShutter1 : s->bPauseShutter1;
  if (shutter == 1) return measuring ? s->bMeasShutter2 : s->bPauseShutter2;
  return 0;
}

CFlashModule::CFlashModule() { Reset(); }

CFlashModule::~CFlashModule() {
  if (IsDelayWindowOpen()) CloseDelayWindow();
  delayCtrl.Detach();
}

BOOL CFlashModule::OpenDelayWindow(HWND frame) {
  if (!delayWindow_) {
    if (!delayWindowMaker) return 0;
    delayWindow_ = delayWindowMaker();
    if (!delayWindow_) return 0;
  }
  if (delayWindow_->Handle()) return 1;
  delayFrame_ = frame;
  delayWindow_->SetFrame(frame);
  delayWindow_->SetDelayCtrl(&delayCtrl);
  delayWindow_->SetShutterCtrl(&shutterCtrl);
  delayWindow_->onCloseBox = [this] { closedByBox(); };
  if (!delayCtrl.IsGeneratorOpen()) delayCtrl.Reconnect();
  const HWND w = delayWindow_->Create();
  if (!w) return 0;
  delayCtrl.SetWindow(w);
  shutterCtrl.SetWindow(w);
  MoveDelayWindow();
  return 1;
}

void CFlashModule::SaveDelayWindowPos() {
  if (delayWindow_) delayWindow_->GetStoredRect(&rcDelayDialog);
}

void CFlashModule::MoveDelayWindow() {
  const RECT& r = rcDelayDialog;
  if (delayWindow_ && delayWindow_->Handle() && r.right > r.left && r.bottom > r.top) delayWindow_->MoveTo(r);
}

BOOL CFlashModule::CloseDelayWindow() {
  if (!IsDelayWindowOpen()) return 0;
  SaveDelayWindowPos();
  delayCtrl.SetWindow(0);
  shutterCtrl.SetWindow(0);
  delayWindow_->Destroy();
  return 1;
}

void CFlashModule::closedByBox() {
  const HWND frame = delayFrame_;
  CloseDelayWindow();
  if (auto* f = dynamic_cast<framework::CSovBaseFrm*>(platform::windowObject(frame))) f->CheckMeasureButton(2113, 0);
}

void CFlashModule::Reset() {
  CCompareModule::Reset();
  bCanMeasure = bCanMonitor = bCanReference = bCanDark = bCanSetup = 1;
  bCanDelay = 1;
  bSelData = bSelReference = bSelResult = bSelTime = bSel3D = 1;
  bSelAbsorbance = 0;
  rcDelayDialog = RECT{0, 0, 0, 0};
}

BOOL CFlashModule::CreateSettings() {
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
