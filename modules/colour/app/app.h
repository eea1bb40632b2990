// The colour module's application object: the one instance behind a colour module's
// entry points, shared by Chromix (the colour module alone) and Lumivolt (the colour
// module with the DAZU extension); the profile tells them apart.
//
// It makes one measurement window (through the window factory) and one control per
// channel, starts and stops colour measurements through the host, handles every frame and
// every unit's end on the device's worker threads (the pairing of the sample and the
// reference unit of a window, the frame's result block, the end-point judgement and, in
// Lumivolt, the DAZU step), binds the XY graph module, keeps the colour settings and the
// lamp spectra, and saves and loads the colour data file through its codec.
//
// Threads: the entry points and the command events run on the user-interface thread;
// ProcessMeasureFrame and ProcessMeasureEnd on the device's worker threads, one per unit.
// Two units of a window wait for each other through the module's statuses, yielding the
// processor between reads and never holding the status lock while they wait. The DAZU
// lock is held only around the DAZU step.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "modules/colour/app/colour_window.h"
#include "modules/colour/app/control.h"
#include "modules/colour/app/dazu_sets.h"
#include "modules/colour/app/module.h"
#include "modules/colour/app/profile.h"
#include "modules/colour/app/save_parameter.h"

namespace orvex::colour {

class CChromixApp;

// Makes the measurement window of a new control (mode 1: a window for a loaded file);
// null when it cannot. The application owns the window.
using ColourWindowFactory =
    std::function<std::unique_ptr<CColourWindow>(CChromixApp& app, CChromixControl& control, int mode)>;

// The graph-module type of the XY graph module.
constexpr int kGraphXY = 3;

// The angle correction factor at an angle: linear between the two table entries whose
// closed range holds |angle| (the first such segment), 1.0 outside the table or with
// fewer than two entries.
double AngleCorrectionFactor(const std::vector<double>& angles, const std::vector<double>& coeffs, double angle);

class CChromixApp : public framework::CSovBaseApp {
 public:
  explicit CChromixApp(const ColourProfile& profile);
  ~CChromixApp() override;

  const ColourProfile& Profile() const { return profile_; }
  CChromixModule* ColourModule() { return static_cast<CChromixModule*>(Module()); }
  CChromixSettingParam* Settings();
  CChromixControl* ColourControl(HWND key);
  CColourWindow* Window(HWND key);

  void SetWindowFactory(ColourWindowFactory f) { windowFactory_ = std::move(f); }
  void SetFileCodec(std::shared_ptr<IColourFileCodec> codec) { codec_ = std::move(codec); }
  void SetDazuSets(std::shared_ptr<IDazuSets> sets) { dazu_ = std::move(sets); }
  IDazuSets* DazuSets() { return dazu_.get(); }
  // The DAZU set of the window that shows a group; -1 when no set belongs to it.
  int DazuSetOfGroup(int group) const;
  void SetComparisonFactory(ColourComparisonFactory f) { comparisonFactory_ = std::move(f); }

  // Framework slots.
  BOOL InitInstance() override;
  std::unique_ptr<framework::CSovMesModule> CreateModuleObject() override;
  std::string GraphModuleFile(int type) const override;
  BOOL LoadGraphModules() override;
  // The comparison window, which draws in the graph modules, is closed first.
  BOOL FreeGraphModules() override;
  int SetupCapabilities() override;
  int PrepareModule() override;
  int ReleaseModule() override;
  BOOL RemoveControl(framework::CSovMesControl* control) override;
  void PrepareGroupInfo(tagGROUPINFO* info, int count) override;
  int ReadSettings() override;
  int WriteSettings() override;
  HWND CreateUI(int number, int reserved, int mode) override;
  BOOL DestroyUI(int number, HWND key, RECT* rect) override;
  int SetupPlugIn(int number, HWND key) override;
  int GetFileFilter(char* buffer, int length, int forOpen) override;
  int SaveModuleFile(const char* path, int group, int mask) override;
  int LoadModuleFile(const char* path, int group) override;
  int OnSaveAs(const char* path, HWND key) override;
  int OnExtraCommand(void* data, HWND key) override;
  int Print(QPainter* painter, HWND key, const RECT* rect) override;
  // Event 2048: the colour comparison window, titled with the profile's window title (the
  // PL/EL build's a child of the host's view at its top-left corner).
  int OpenComparison(int flag) override;
  // The PL/EL build's events besides the framework's: 523 a comparison file, 524 a
  // quantum-yield set (open dialogs; -1 when the file is refused, 523 answers 0 and 524 -1
  // on Cancel), 2304 (data the path, p1 the window) saves the set with the window's
  // comment, 4096 (p1 the window) clears the comparison; 768, 769, 770 and 775 answer 1.
  int DoEventAction(int number, uint16_t event, void* data, int p1, int p2) override;
  int OnLoadComparison() override;
  virtual int OnLoadQuantumYield();
  virtual int OnSaveQuantumYield(const char* path, HWND key);
  virtual int OnClearComparison(HWND key);
  BOOL StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) override;
  BOOL StopMeasurement(int number, HWND key) override;
  int ProcessMeasureFrame(int unit, int frame) override;
  int ProcessMeasureEnd(int unit, int count) override;
  int ProcessMeasureBegin(int, int) override { return 0; }
  int ProcessSequenceBegin(int, int) override { return 0; }
  int ProcessSequenceStep(int, int) override { return 0; }
  int ProcessSequenceFrame(int, int) override { return 0; }
  int ProcessSequenceEnd(int, int) override { return 0; }

  // The window that shows a group: its state into a save record, and back.
  BOOL FillSaveParameter(CChromixSaveParameter* record, int group);
  BOOL ApplySaveParameter(CChromixSaveParameter* record, int group);
  // Adds every sample block of the control's group to the colour comparison; 0 without
  // control.
  int AddGroupToComparison(CChromixControl* control, int flag, int count);
  // Closes one window (by number or handle); 0 when none or while it measures.
  int CloseMeasureWindow(int number, HWND key, RECT* rect, bool close);
  // The result block of frame b of the unit's run (FrameReceived of the colour frame):
  // block 11 = CalcPoint(item 5) of the calibration, block 10 and block 12 per point.
  void ComputeResultFrame(CChromixControl* control, int frame, int unit);
  // LampReferSpectrum from LampReferFile (a spectrum file the host reads): its sample
  // block placed on the colour grid; empty without a file or when it cannot be read.
  int BuildLampReferSpectrum();

  // What a control's EL and light-distribution axes depend on (the DAZU sets and settings);
  // the views pass it to CChromixControl::GetAxisInfo.
  DazuAxisContext AxisContext(CChromixControl* control);

  // The DAZU extension's state (Lumivolt).
  std::vector<int> m_aGroupIds;
  std::vector<int> m_aPolarEntries;
  int m_nClosedSets = 0, m_nCurrentSet = 0, m_nPrintSet = 0;
  std::atomic<int> m_bDataUnsaved{0};
  std::vector<double> m_aCorrectAngles, m_aCorrectCoeffs;
  std::mutex m_lockDAZU;
  std::atomic<bool> dazuLockHeld{false};

 private:
  const ColourProfile& profile_;
  ColourWindowFactory windowFactory_;
  std::shared_ptr<IColourFileCodec> codec_;
  std::shared_ptr<IDazuSets> dazu_;
  ColourComparisonFactory comparisonFactory_;
  std::mutex windowsLock_;
  std::map<HWND, std::unique_ptr<CColourWindow>> windows_;
};

}  // namespace orvex::colour
