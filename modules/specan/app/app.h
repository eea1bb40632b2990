// CBandviewApp: the application object of Bandview, the spectrum analyzer module. It makes
// one measurement window per channel (CBandviewControl with its optical switch drivers of
// ini section [OCS], and the frame), starts a single data run with the operator's first
// fiber prompt, steps the switch channel by channel as the frames arrive (automatically or
// after the operator's confirmation), runs the calibration measurement, and handles the
// end of each unit's run with the framework's end step (the reference spectrum taken from
// a reference run).
//
// Threads: the entry points run on the user-interface thread; ProcessMeasureFrame and
// ProcessMeasureEnd on the device's worker thread of the unit. The frame handler moves the
// switch (GPIB exchanges with their pauses) and asks the operator (a message box on the
// user-interface thread, waited for) before it returns; the device takes the next frame
// only after that. A switch that cannot be moved stops the run: the handler answers -1,
// the host stops the channel, and the frames so far stay.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "modules/specan/app/control.h"
#include "framework/files/module_file.h"
#include "modules/specan/app/module.h"

namespace orvex::specan {

class CBandviewFrm;

class CBandviewApp : public framework::CSovBaseApp {
 public:
  CBandviewApp();
  ~CBandviewApp() override;

  CBandviewModule* BandviewModule() { return static_cast<CBandviewModule*>(Module()); }
  CBandviewControl* BandviewControl(HWND key) { return static_cast<CBandviewControl*>(FindControl(0, key)); }
  CBandviewFrm* Frame(HWND key);

  BOOL InitInstance() override;
  std::unique_ptr<framework::CSovMesModule> CreateModuleObject() override;
  int SetupCapabilities() override;
  int ReleaseModule() override;
  int ReadSettings() override;
  int WriteSettings() override;
  // The first four block counts (kinds 10 to 13) become n.
  void PrepareGroupInfo(tagGROUPINFO* info, int n) override;
  void SetBlockCounts(tagGROUPINFO* info, int n) { PrepareGroupInfo(info, n); }
  HWND CreateUI(int number, int reserved, int createFlag) override;
  // A window that leaves (the framework's DestroyWindowUI) writes its switch settings path,
  // closes its "Optical SW" window and gives back its second group.
  void WindowLeaving(framework::CSovMesControl* control) override;
  BOOL StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type) override;
  int ProcessMeasureFrame(int unit, int frame) override;
  int ProcessMeasureEnd(int unit, int frames) override;
  int ProcessMeasureBegin(int, int) override { return 0; }
  int GetFileFilter(char* buffer, int length, int flag) override;
  // Event 1025: ".SPA" in any case the module data file, exactly ".spt" the result table,
  // anything else the framework's save of the group. -1 no path, -10 no module object or
  // no record of the window.
  int WriteModuleFile(const char* path, int group);
  // Event 1026: the module data file into the window of group; the load's code, -10 when
  // the record cannot be applied (the window then stays as it was).
  int ReadModuleFile(const char* path, int group);
  int SaveModuleFile(const char* path, int group, int) override { return WriteModuleFile(path, group); }
  int LoadModuleFile(const char* path, int group) override { return ReadModuleFile(path, group); }
  // The window showing group into a save record and back (the loaded group is copied into
  // the window's and deleted). Apply checks every view record before it changes anything.
  BOOL GetSaveParameter(framework::CSovSaveParameter* record, int group);
  BOOL ApplySaveParameter(framework::CSovSaveParameter* record, int group);
  // The ".spt" table of group: 0 written, -1 when a needed item is missing or the file
  // cannot be written (a failed write leaves any old file whole).
  int WriteResultTable(const char* path, int group);
  // One result spectrum of a finished group (the sums over all its data blocks).
  BOOL CalcResult(uint16_t kind, int group, int channel, std::vector<double>& out);
  int OpenComparison(int flag) override;
  // The printed bands: the shown kinds below the table kind, the table once while CmpAna
  // is on, then the time and 3-D kinds.
  std::vector<uint16_t> PrintedKinds(const framework::CSovMesControl& control) const override;
  // The calibration measurement of the window of unit: its channel count, 0 when the
  // operator declined, -1 when it could not run or a step failed.
  int RunCalibration(int unit);
  // The window's Measure (the measure bar's, and the host's event 513): with a switch the
  // data unit's repeat count becomes the number of selected channels and the switch goes to
  // the first of them before the run starts; without one the framework's run.
  BOOL MeasureWindow(HWND key);
  // The window's Reference: with a switch it goes to the reference channel first.
  BOOL ReferenceWindow(HWND key);
  int OnMeasure(HWND key) override { return MeasureWindow(key) ? 0 : -1; }
  int OnReference(HWND key) override { return ReferenceWindow(key) ? 0 : -1; }
  // The result block of one channel of the window's group (the calibration factors when
  // calibration data are in use).
  BOOL ComputeResultSpectrum(CBandviewControl& control, int group, int channel);
  // [OCS Setting] name = the window's settings path for every switch name (when the window
  // has drivers and a path).
  void WriteSwitchSettingsPath(CBandviewControl* control);

  // Message 30011/30012 with channel + 1; the box's answer (on the user-interface thread,
  // waited for from any other).
  int ShowConnectFiberMessage(int channel, unsigned style);
  // A module message box with one "%d" (or none), on the user-interface thread.
  int ShowModuleMessage(int id, int number, unsigned style);

 private:
  std::mutex framesLock_;
  std::map<HWND, QPointer<CBandviewFrm>> frames_;
};

// The application object of this module.
CBandviewApp* BandviewApp();

}  // namespace orvex::specan
