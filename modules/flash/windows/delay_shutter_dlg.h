// The Delay/Shutter window: the operator's live panel for the delay generator and the
// shutters of the current procedure. It holds no settings of its own: every edit goes at
// once to the delay-time controller or the shutter driver, which report back with
// WM_FLASH_DELAYCHANGED and WM_FLASH_SHUTTERSTATE (also from a running procedure, sent
// from the worker onto the user-interface thread). While a measurement runs the window
// follows those notices with its editing controls, shutter buttons, radios and Delay Setup
// disabled, so that no spectrum is stored under a delay the generator no longer holds.
#pragma once

#include <QPointer>
#include <string>

#include "framework/dialogs/dialog_kit.h"
#include "framework/window/bars.h"
#include "modules/flash/core/module.h"

class QScrollBar;
class QSpinBox;

namespace orvex::flash {

// The scroll codes of the delay bar (the framework's).
using framework::SB_ENDSCROLL;
using framework::SB_LEFT;
using framework::SB_LINELEFT;
using framework::SB_LINERIGHT;
using framework::SB_PAGELEFT;
using framework::SB_PAGERIGHT;
using framework::SB_THUMBPOSITION;
using framework::SB_THUMBTRACK;

// The range rule: with a step of 0 or more start must not exceed end, with a negative step
// not fall below it. The start (editingStart) or the end that breaks it is replaced by the
// other value.
double RangeRuleValue(double start, double end, double step, bool editingStart);
// The channel rule: a channel picked equal to the other one moves on to the next (D wraps to A).
int ChannelRule(int picked, int other);
// The step spin: step + delta, never exactly 0 (-1 for a negative delta, else 1).
double SpinStep(double step, int delta);
// The gate-width spin: width + delta, at least 1.
double SpinGateWidth(double width, int delta);
// The index after a scroll code over count entries (thumb: position); -1: not a move.
int ScrollTarget(int code, int index, int thumb, int count);
// A shutter caption.
const char* ShutterCaption(int state);

class CDelayShutterDlg : public framework::CSovDialog {
 public:
  CDelayShutterDlg();
  ~CDelayShutterDlg() override;

  void SetFrame(HWND frame) { frame_ = frame; }
  void SetDelayCtrl(CDelayTimeCtrl* c) { ctrl_ = c; }
  void SetShutterCtrl(CShutterCtrl* s) { shutter_ = s; }
  HWND Handle() const { return hwnd_; }
  void RefreshProcedures();
  void SetRunning(bool running);
  bool Running() const { return running_; }

  // The handlers (each reads the controls first).
  void OnSelectProcedure();
  void OnStartChanged();
  void OnEndChanged();
  void OnStepChanged();
  void OnSpin(int id, int delta);
  void OnListUnit();
  void OnDelayChannel();
  void OnGateChannel();
  void OnGateWidth();
  void OnTime0Scan();
  void OnSetTime0();
  void OnDelaySetup();
  void OnUseTimeTable();
  void OnBrowseTimeTable();
  void OnStepRadio(int radio);
  void OnShutterButton(int shutter);
  void OnHScroll(int code, int thumb);
  LRESULT OnDelayChanged(WPARAM what);
  LRESULT OnShutterState(WPARAM step, LPARAM measuring);
  void RefreshAll();
  // The fields (what the controls show after UpdateData(FALSE)).
  int nDelayChannel = 0, nGateChannel = 1, nGateUnit = 1;
  std::string strTimeTablePath;
  int bUseTimeTable = 0;
  std::string strShutter1 = "Laser", strShutter2 = "Xe";
  int nShownStep = 0;
  double dEnd = 0, dStep = 1, dStart = 0, dGateWidth = 1;
  int nDelayIndex = 0;
  std::string strDelayText;
  int nProcedure = 0, nListUnit = 1;
  std::string strStartUnit, strEndUnit;
  int nShutter1 = 0, nShutter2 = 0;

  // Called by the module's window holder: store the rectangle, destroy.
  void StoreRect();
  RECT storedRect{0, 0, 0, 0};
  std::function<void()> onCloseBox;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(bool save) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void build();
  void updateScroll();
  void showIndex();
  void updateCaptions();
  void applyEnabling();
  void fillProcedures();

  CDelayTimeCtrl* ctrl_ = nullptr;
  CShutterCtrl* shutter_ = nullptr;
  HWND frame_ = 0;
  HWND hwnd_ = 0;
  bool running_ = false;
  QScrollBar* scroll_ = nullptr;
};

// The module's holder of the window: the dialog is made at Create and deleted at Destroy.
class CDelayShutterWindow : public CDelayWindow {
 public:
  ~CDelayShutterWindow() override;
  void SetFrame(HWND frame) override { frame_ = frame; }
  void SetDelayCtrl(CDelayTimeCtrl* c) override { ctrl_ = c; }
  void SetShutterCtrl(CShutterCtrl* s) override { shutter_ = s; }
  HWND Create() override;
  HWND Handle() const override { return dlg_ ? dlg_->Handle() : 0; }
  void Destroy() override;
  BOOL GetStoredRect(RECT* out) override;
  void MoveTo(const RECT& screen) override;
  void RefreshProcedures() override {
    if (dlg_) dlg_->RefreshProcedures();
  }
  void SetRunning(bool running) override {
    if (dlg_) dlg_->SetRunning(running);
  }
  CDelayShutterDlg* Dialog() const { return dlg_; }

 private:
  QPointer<CDelayShutterDlg> dlg_;
  HWND frame_ = 0;
  CDelayTimeCtrl* ctrl_ = nullptr;
  CShutterCtrl* shutter_ = nullptr;
  RECT stored_{0, 0, 0, 0};
};

std::unique_ptr<CDelayWindow> MakeDelayShutterWindow();

}  // namespace orvex::flash
