// The flash module's application object (Strobix, on the framework's older build): one
// measurement window per channel, each with a CFlashControl; the Measure command runs the
// current procedure as one synchronised sequence over the delay list (items Dark,
// Reference, Emission, Data; the delay set through Delaydev before each step, the delay
// value stored as the frame time, shutters, pauses and the spectrum check of every raw
// exposure); Reference and Monitor run the framework's plain single and live runs over the
// Data and Reference entries.
//
// Threads: the entry points run on the user-interface thread; events 256 to 263 on the
// device's worker thread. The worker reaches windows only by posts (frame ready, end,
// sequence begin) and by blocking calls onto the user-interface thread (the delay and
// shutter notices, the Pause and Delay dialogs through the run's dialog gate, messages).
// The statuses are the framework's, each operation under its status lock; a stop copies
// them under that lock and first answers an open run dialog as Cancel.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "framework/core/sovbaseapp.h"
#include "modules/flash/core/control.h"
#include "modules/flash/core/flash_ini.h"
#include "modules/flash/core/module.h"
#include "modules/flash/core/run_dialogs.h"

namespace orvex::flash {

// The window messages of a run: the sequence began (posted by the worker), and the delay of
// the frame whose spectrum has the greatest maximum (wParam double* seconds, lParam int* frame).
constexpr UINT WM_SOVMES_SEQUENCEBEGIN = 2128;
constexpr UINT WM_FLASH_FINDTIMEZERO = 2225;

// The result block (kind 11) of frame of group: per point the six operand values (kinds 10,
// 12, 15, 16 and 100 + k for the k-th file operand), the control's formula, times the
// calibration value when the control's calibration flag is on and the group has one. 1;
// nothing is computed when a block is missing.
int CalcResultSpectrum(framework::CSovMesSbMem& pool, CFlashControl& control, int group, int frame);

// The block kind of a step role (1 → 10, 2 → 12, 3 → 15, 4 → 16); 0 for another role.
int KindOfRole(int role);

class CFlashApp : public framework::CSovBaseApp {
 public:
  CFlashApp();
  ~CFlashApp() override;

  BOOL InitInstance() override;
  std::unique_ptr<framework::CSovMesModule> CreateModuleObject() override { return std::make_unique<CFlashModule>(); }
  CFlashModule* FlashModule() { return static_cast<CFlashModule*>(Module()); }
  CFlashSettingParam* Settings() { return FlashModule() ? FlashModule()->Settings() : nullptr; }
  CFlashControl* FlashControl(HWND key) { return static_cast<CFlashControl*>(FindControl(0, key)); }

  int SetupCapabilities() override { return 1; }
  int PrepareModule() override;
  int ReleaseModule() override;
  int ReadSettings() override;
  int WriteSettings() override;
  void PrepareGroupInfo(tagGROUPINFO* info, int count) override;
  HWND CreateUI(int number, int reserved, int createFlag) override;
  int GetFileFilter(char* buffer, int length, int forOpen) override;
  int OpenComparison(int flag) override;

  // Measure, Reference and Monitor of a window (number and key 0: the first window).
  BOOL StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) override;
  BOOL StopMeasurement(int number, HWND key) override;
  // The host's Measure (513) takes the window's Measure path (MeasureWindow).
  int OnMeasure(HWND key) override;
  // The window's Measure: with the generator open the unit's count becomes the delay list's
  // length (702, refused when the host sets another); the procedure run. 1 started.
  BOOL MeasureWindow(CFlashControl* control);
  BOOL StartProcedureRun(CFlashControl* control);

  int ProcessMeasureFrame(int unit, int frame) override;
  int ProcessMeasureEnd(int unit, int count) override;
  int ProcessMeasureBegin(int, int) override { return 0; }
  int ProcessSequenceBegin(int p1, int p2) override;
  int ProcessSequenceStep(int p1, int p2) override;
  int ProcessSequenceFrame(int p1, int p2) override;
  int ProcessSequenceEnd(int p1, int p2) override;
  int ProcessSequenceData(int p1, void* data, int p2) override;

  // The run's dialogs: the Pause dialog (data name, delay text) and the spectrum judgement
  // (AutoJudge 1) shown through the gate; none installed: Pause goes on, judgement refuses.
  using PauseAsker = std::function<std::function<void()>(HWND parent, const std::string& name,
                                                         const std::string& delay, std::function<void(int)> done)>;
  using DelayShower = std::function<std::function<void()>(HWND parent, CManualDelay state,
                                                          std::function<void(int, CManualDelay)> done)>;
  void SetPauseAsker(PauseAsker asker) { pauseAsker_ = std::move(asker); }
  void SetDelayShower(DelayShower shower) { delayShower_ = std::move(shower); }
  CRunDialogGate& RunDialogs() { return gate_; }

  // A message of the module's string table (id mapped to the language) on the user-interface
  // thread; the box's answer.
  int ShowFlashMessage(int id, const std::string& argument, unsigned flags);

  // The folder Delaydev is looked for in; empty: the module's own.
  std::string delayFolder;
  // How long a partner of a plain run is waited for at most (ms, platform clock).
  uint32_t partnerWaitMs = 10000;

 private:
  int processFrame(const framework::tagSOVMES_DEVICE_STATUS& found, int index, int frame, bool sequence);
  int endRun(framework::tagSOVMES_DEVICE_STATUS s, bool sequence);
  bool waitPartner(int partner, int next);
  BOOL startPlain(CFlashControl* control, uint16_t kinds, uint16_t type);
  void loadFileOperands(CFlashControl* control, int group, const tagGROUPINFO& info);

  CRunDialogGate gate_;
  PauseAsker pauseAsker_;
  DelayShower delayShower_;
  CFlashIniState iniState_;
};

}  // namespace orvex::flash
