// CDelaydevApp: the one application object of the Delaydev plug-in (one DG535 per
// process). It owns the command layer over the GPIB device, the plug-in's record of the
// instrument state and the dialog manager of the plug-in's windows, and keeps the
// settings file "Delaydev.INI" beside the host program.
//
// For the windows: every change from a window goes through the operations below with the
// plug-in's own record (record()); they answer 0 success, a positive error status of the
// instrument, -1 no communication, -2 a null record. The windows register their dialog
// manager through setDialogManagerFactory; until one is registered the plug-in has no
// windows (DEV_SetupPlugIn and DEV_CreateUI answer 0, DEV_DestroyUI -1).
//
// No entry point shows a box: what the plug-in has to say goes to the standard error
// stream as lines beginning "Delaydev: ". A settings value that is not a finite number in
// its range is refused with a line naming the key, and the value in force stays (the
// pauses are 0 to CGpibDevice::kMaxSleepMs). An open that fails says why, and leaves no
// command layer, no record and the settings file, the pauses and the default references
// as they were; that includes an instrument that stops answering (or answers without END)
// while the open reads its state or sends the file's.
#pragma once

#include <memory>
#include <string>

#include "orvex/plugin.h"
#include "plugins/delaydev/dg535_control.h"
#include "plugins/delaydev/dg535_param.h"

namespace orvex::delaydev {

class CDelaydevApp;

// The hidden window that owns the delay window and the setup window.
class DialogManager {
 public:
  virtual ~DialogManager() = default;
  // Creates the hidden child window of the host window; false on failure.
  virtual bool create(HWND hostWindow) = 0;
  // Shows the setup window or the delay window (created on demand) with parent; its
  // handle, 0 on failure.
  virtual HWND showSetupWindow(HWND parent) = 0;
  virtual HWND showDelayWindow(HWND parent) = 0;
  // Ends the setup window as a dialog (IDOK), hiding it; false when there is no setup
  // window object.
  virtual bool endSetupWindow() = 0;
  // The refresh message to both windows, or to the delay window only.
  virtual void refresh(bool delayWindowOnly) = 0;
  // Rows A-D of the delay window shown (nonzero) or hidden.
  virtual void setRowFlags(const int flags[4]) = 0;
  virtual void rowFlags(int flags[4]) const = 0;
  // Screen positions given at open; the known positions asked for at unload (false: none).
  virtual void setDelayWindowPosition(int x, int y) = 0;
  virtual void setSetupWindowPosition(int x, int y) = 0;
  virtual bool delayWindowPosition(int& x, int& y) const = 0;
  virtual bool setupWindowPosition(int& x, int& y) const = 0;
  // Destroys the hidden window and the windows it owns.
  virtual void destroy() = 0;
};

// Makes the dialog manager for the application and its record; null on failure. The
// windows' sources register theirs from a static initializer of the plug-in (it is asked
// for at the first successful connection, never earlier); null takes it away again.
using DialogManagerFactory = std::unique_ptr<DialogManager> (*)(CDelaydevApp& app, tagDG535PARAM& record);
void setDialogManagerFactory(DialogManagerFactory factory);

class CDelaydevApp {
 public:
  // profileFolder: where "Delaydev.INI" lives (the host program's folder).
  explicit CDelaydevApp(const std::string& profileFolder);
  ~CDelaydevApp();
  CDelaydevApp(const CDelaydevApp&) = delete;
  CDelaydevApp& operator=(const CDelaydevApp&) = delete;

  // ---- entry points -------------------------------------------------------------
  int DEV_OpenEx(const tagDEVOPENINFO* info);
  int DEV_CloseEx(int handle) const;
  HWND DEV_SetupPlugIn(int handle);
  HWND DEV_CreateUI(int handle);
  int DEV_DestroyUI(int handle);
  int CapabilityHandler(int code, int index, void* ptr, int arg);
  int ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr);
  // Library unload: saves the settings and releases everything.
  void ExitInstance();

  // ---- operations for the windows and the entry points ---------------------------
  int Open(HWND hostWindow);
  int WriteDelay(tagDG535PARAM* record, int channel);
  int ApplyDelayText(int delayIndex, const char* secondsText);
  int ReadDelay(tagDG535PARAM* record, int channel);
  int WriteOutputItem(tagDG535PARAM* record, int channel, int item);
  int WriteTriggerItem(tagDG535PARAM* record, int item);
  int WriteDelays(tagDG535PARAM* record);
  int ReadDelays(tagDG535PARAM* record);
  int WriteAll(tagDG535PARAM* record);
  int SingleShot();
  void RefreshWindows();
  void RefreshDelayWindow();
  void NotifyBusy(int busy);
  void LoadSettings();
  void SaveSettings();
  // 1 when the set was loaded and sent, 0 when the instrument refused it (the previous
  // delays are back) or could not be reached.
  int LoadDelaySet(const char* section);
  void SaveDelaySet(const char* section);

  // ---- state --------------------------------------------------------------------
  tagDG535PARAM* record() { return record_.get(); }
  CDG535Control* control() { return control_.get(); }
  DialogManager* dialogManager() { return dialogs_.get(); }
  int handle() const { return handle_; }
  HWND hostWindow() const { return hostWindow_; }
  const tagDEVOPENINFO& openRecord() const { return openInfo_; }
  const std::string& profile() const { return profile_; }

 private:
  bool matches(int handle) const { return static_cast<int16_t>(handle & 0xFFFF) == handle_; }
  int setValue(int channel, const double* seconds);
  int getValue(int channel, double* seconds);
  int execute(const char* text);

  std::string profile_;
  HWND hostWindow_ = 0;
  std::unique_ptr<DialogManager> dialogs_;
  std::unique_ptr<CDG535Control> control_;
  std::unique_ptr<tagDG535PARAM> record_;
  int handle_ = -1;
  tagDEVOPENINFO openInfo_{};
  int miscSleepMs_ = 80;  // read, not used
};

}  // namespace orvex::delaydev
