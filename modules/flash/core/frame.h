// The flash measurement window: the framework's window with a sixth measure-bar button
// "Delay" (2113), the bar's states following the running procedure, Measure through the
// application's window Measure (the unit's count set to the delay list's length first),
// the Setup dialog through the module, and the sequence-begin and time-zero messages.
// CStrobixView is the framework's view under the module's own name.
#pragma once

#include <functional>

#include "framework/window/sovbasefrm.h"
#include "framework/window/sovbaseview.h"

namespace orvex::flash {

class CFlashApp;
class CFlashModule;
class CFlashControl;

class CStrobixView : public framework::CSovBaseView {
 public:
  using CSovBaseView::CSovBaseView;
};

class CSovMesFrm : public framework::CSovBaseFrm {
 public:
  explicit CSovMesFrm(QWidget* parent);
  ~CSovMesFrm() override;

  framework::CSovBaseView* CreateView(QWidget* parent) override { return new CStrobixView(parent); }
  BOOL CreateMeasureBar() override;
  void UpdateMeasureButtons() override;
  void OnMeasure() override;
  void OnMeasureCommand(UINT id) override;
  void ToggleResult() override;
  void ShowSetupDialog(QWidget* parent) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void NotifySequenceBegin(WPARAM wParam, LPARAM lParam);
  void ToggleDelayWindow();

  // The module's setup dialog (the Flash Setup dialog comes with its own work).
  std::function<void(CSovMesFrm& frame, QWidget* parent)> setupRunner;

 private:
  CFlashApp* flashApp() const;
  CFlashControl* flashControl() const;
  CFlashModule* flashModule() const;
};

}  // namespace orvex::flash
