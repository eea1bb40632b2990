/*
 * Holds the colour module's state for the host: which display kinds are on offer, and a comparison
 * manager made on demand. CreateCompareMng needs a factory set beforehand; the comparison
 * operations pass to the manager and answer 0 without one. After frames are added or a file is
 * loaded, an open window is told by WM_SOVMES_CMPUPDATE, while ClearComparison redraws the graph
 * directly.
 */
#include "modules/colour/app/module.h"

#include "platform/window.h"

namespace orvex::colour {

// The profile is kept by reference, so it has to outlive the module.
CChromixModule::CChromixModule(const ColourProfile& profile) : profile_(profile) { CChromixModule::Reset(); }

CChromixModule::~CChromixModule() {
  CChromixModule::Reset();
  // Reset has already closed the window, which reads the manager freed here.
  comparison_.reset();
}

void CChromixModule::Reset() {
  // The comparison window goes now, not when the event loop next runs.
  if (comparison_) comparison_->CloseWindow();
  CSovMesModule::Reset();
  bCanMeasure = bCanMonitor = bCanReference = bCanDark = bCanSetup = 1;
  bSelData = bSelReference = bSelResult = 1;
  bSelAbsorbance = 0;
  bSelTime = bSel3D = bSelXY = bSelLabLuv = 1;
  // Without DAZU both flags keep the 0 they are declared with.
  if (profile_.dazu) bSelEL = bSelAngle = 1;
}

std::unique_ptr<framework::CSovMesSettingParam> CChromixModule::NewSettings() {
  return std::make_unique<CChromixSettingParam>();
}

BOOL CChromixModule::CreateCompareMng(framework::CSovMesSbMem* binding) {
  if (!binding) return 0;
  // The old manager goes first, so a missing or failing factory leaves the module with none.
  DeleteCompareMng();
  if (!comparisonFactory_) return 0;
  comparison_ = comparisonFactory_();
  if (!comparison_) return 0;
  // A plain copy of the pointer; comparison_ owns the manager, and DeleteCompareMng clears both
  // together.
  pCompareMng = comparison_.get();
  comparison_->Init(binding);
  return 1;
}

void CChromixModule::SetCompareFactor(double factor) {
  if (comparison_) comparison_->SetFactor(factor);
}

int CChromixModule::DeleteCompareMng() {
  // The window reads the manager: it closes first.
  if (comparison_) comparison_->CloseWindow();
  if (hCompareWnd) platform::sendMessage(hCompareWnd, platform::WM_CLOSE, 0, 0);
  hCompareWnd = 0;
  comparison_.reset();
  pCompareMng = nullptr;
  return 1;
}

BOOL CChromixModule::AddFramesToComparison(int group, int frame, int count) {
  if (!comparison_ || !comparison_->AddGroupFrames(group, frame, count)) return 0;
  if (hCompareWnd) platform::sendMessage(hCompareWnd, WM_SOVMES_CMPUPDATE, 1, 0);
  return 1;
}

int CChromixModule::SaveComparison(const std::string& path) {
  return comparison_ && comparison_->SaveFile(path) ? 1 : 0;
}

BOOL CChromixModule::LoadComparison(const std::string& path) {
  if (!comparison_ || !comparison_->LoadComparisonFile(path)) return 0;
  // The handle is 0 while the window is closed, and then no message is sent.
  if (HWND w = comparison_->WindowHandle()) platform::sendMessage(w, WM_SOVMES_CMPUPDATE, 1, 0);
  return 1;
}

BOOL CChromixModule::LoadQuantumYield(const std::string& path) {
  if (!comparison_ || !comparison_->LoadQuantumYield(path)) return 0;
  if (HWND w = comparison_->WindowHandle()) platform::sendMessage(w, WM_SOVMES_CMPUPDATE, 1, 0);
  return 1;
}

BOOL CChromixModule::SaveQuantumYield(const std::string& path, const std::string& text) {
  return comparison_ && comparison_->SaveQuantumYield(path, text) ? 1 : 0;
}

BOOL CChromixModule::ClearComparison() {
  if (!comparison_ || !comparison_->Clear()) return 0;
  comparison_->RedrawGraph();
  return 1;
}

}  // namespace orvex::colour
