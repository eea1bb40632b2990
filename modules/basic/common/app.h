// The application object of the three basic modules (CAbsApp, CRefApp, CStdApp): one class
// on the older framework build, told apart by the module's profile.
//
// It makes one measurement window (CSovMesFrm) with one control (CBasicControl) per
// channel, refuses a single data run of a window whose data and reference share one unit
// while no reference is stored (30113/30114), handles every frame and every unit's end on
// the device's worker threads (judgement, the partner waits, the reference substitution,
// the monitor hand-shake, the result blocks, the comparison, the automatic save and the
// stored reference), and saves and loads the module data file.
//
// Threads: the entry points run on the user-interface thread; ProcessMeasureFrame and
// ProcessMeasureEnd on the device's worker threads, one per unit. Two units of one window
// wait for each other by polling the module's statuses (each poll takes the status lock
// for that read alone; no lock is held while waiting). The stored reference has a lock of
// its own (CBasicControl).
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "framework/core/sovbaseapp.h"
#include "framework/files/module_file.h"
#include "modules/basic/common/control.h"
#include "modules/basic/common/frame.h"
#include "modules/basic/common/module.h"
#include "modules/basic/common/profile.h"

namespace orvex::basic {

// The module data file of a basic module: tag "ABS ", "REF " or "STD ", version 110.
class CBasicSave : public framework::CSovSave {
 public:
  explicit CBasicSave(const BasicProfile& profile) : profile_(profile) {}
  const char* GetFileTag() override { return profile_.fileTag; }
  int GetFileVersion() override { return 110; }

 private:
  const BasicProfile& profile_;
};

class CBasicApp : public framework::CSovBaseApp {
 public:
  explicit CBasicApp(const BasicProfile& profile);
  ~CBasicApp() override;

  const BasicProfile& Profile() const { return profile_; }
  CBasicModule* BasicModule() { return static_cast<CBasicModule*>(Module()); }
  CBasicControl* BasicControl(HWND key);
  CSovMesFrm* Frame(HWND key);

  BOOL InitInstance() override;
  std::unique_ptr<framework::CSovMesModule> CreateModuleObject() override;
  int SetupCapabilities() override;
  int PrepareModule() override { return 1; }
  // Resets and deletes the module object (with its comparison); 1.
  int ReleaseModule() override;
  void PrepareGroupInfo(tagGROUPINFO* info, int frames) override;
  int GetFileFilter(char* buffer, int length, int forOpen) override;
  int SaveModuleFile(const char* path, int group, int mask) override;
  int LoadModuleFile(const char* path, int group) override;
  int OpenComparison(int flag) override;
  BOOL StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) override;
  int ProcessMeasureFrame(int unit, int frame) override;
  int ProcessMeasureEnd(int unit, int frames) override;
  int ProcessMeasureBegin(int, int) override { return 0; }
  int ProcessSequenceStep(int, int) override { return 0; }
  int ProcessSequenceFrame(int, int) override { return 0; }
  int ProcessSequenceEnd(int, int) override { return 0; }
  int ProcessSequenceBegin(int, int) override { return 0; }
  HWND CreateUI(int number, int reserved, int createFlag) override;
  BOOL DestroyUI(int number, HWND key, RECT* rect) override;
  int SetupPlugIn(int number, HWND key) override;

  // The window that shows group: its state into a save record, and back (the entry's
  // sources become -1, file sources; the standard module's 0).
  using CSovBaseApp::FillSaveParameter;
  BOOL FillSaveParameter(framework::CSovSaveParameter* record, int group);
  BOOL ApplySaveParameter(framework::CSovSaveParameter* record, int group);

  // Runs the window's setup dialog (set by the deliverable); none: nothing happens.
  std::function<void(CBasicApp& app, CSovMesFrm& frame, QWidget* parent)> setupDialog;

  // Counters of the end steps (what the tests and the bench read).
  std::atomic<int> comparisonAdds{0}, autoSaves{0};

 private:
  // Waits (yielding) until done() or the partner has no status; false when it has none.
  bool waitForPartner(int partner, const std::function<bool(const framework::tagSOVMES_DEVICE_STATUS&)>& done);
  void substituteReference(CBasicControl* control, int group, int frame);

  const BasicProfile& profile_;
  std::mutex framesLock_;
  // A frame may go with its parent (the host's view) before the module is told: the
  // pointer then reads null.
  std::map<HWND, QPointer<CSovMesFrm>> frames_;
};

// The application classes of the three deliverables.
class CAbsApp : public CBasicApp {
 public:
  CAbsApp();
};
class CRefApp : public CBasicApp {
 public:
  CRefApp();
};
class CStdApp : public CBasicApp {
 public:
  CStdApp();
};

}  // namespace orvex::basic
