// Delay times of the current procedure: the delay list (start, end and step, or a time
// table file), its conversion to seconds with time zero, and the sends through the delay
// plug-in (CDelayPlugIn). The window set by SetWindow is told of each change with
// WM_FLASH_DELAYCHANGED (sent: the sender waits while it is handled).
//
// Without an open generator the operator types each delay in the Delay dialog: the
// controller keeps the dialog's state (unit, value, whether the unit may be chosen) and
// shows it through the asker the module's windows install.
//
// Threads: the user-interface thread edits; during a run the device's worker thread sets
// delay indices and asks the Delay dialog (the asker runs the dialog on the user-interface
// thread and waits). One lock guards the list, the binding and the settings it reads.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "modules/flash/core/delay_plugin.h"
#include "modules/flash/core/procedure.h"

namespace orvex::flash {

constexpr UINT WM_FLASH_DELAYCHANGED = 0x601;

// A delay time table: the first line names the unit ("ps", "ns", "us", "ms" or "s", any
// case), every further line one value (the C library's text-to-double: a line that is not a
// number gives 0); CR LF or LF. 0 (outputs untouched) when the file cannot be read, has no
// first line or names no unit; a value that is not finite or more than kMaxDelayEntries
// values give an empty list. At most 8 MiB.
BOOL ReadTimeTable(const std::string& path, std::vector<double>& list, int& unit, std::string* why = nullptr);
// The same over a text held in memory.
BOOL ParseTimeTable(std::string_view text, std::vector<double>& list, int& unit, std::string* why = nullptr);

// The Delay dialog's state.
struct CManualDelay {
  int nUnit = 4;
  double dValue = 0.0;
  BOOL bUnitSelectable = 1;
  void Reset() {
    nUnit = 4;
    dValue = 0.0;
    bUnitSelectable = 1;
  }
  double GetValue(BOOL inSeconds) const { return inSeconds ? ToSeconds(dValue, nUnit) : dValue; }
  std::string GetText() const;
};

class CDelayTimeCtrl {
 public:
  // Shows the Delay dialog modally over parent with the state: 1 OK (state updated), 0 Cancel.
  using DelayAsker = std::function<int(HWND parent, CManualDelay& state)>;

  BOOL Attach(CFlashSettingParam* settings);
  BOOL Detach();
  BOOL Reconnect();
  BOOL SetWindow(HWND window);
  BOOL SetDelayIndex(int index);
  int GetDelayIndex();
  double GetDelay(int index, BOOL addTimeZero, BOOL inSeconds);
  std::string GetDelayText(int index);
  int GetCount();
  std::vector<double> List();
  void SetDelayChannel(int channel);
  BOOL GetDelayChannel(int* channel);
  BOOL SetGateWidth(double value, int unit);
  BOOL GetGateWidth(double* value, int* unit);
  void SetGateChannel(int channel);
  BOOL GetGateChannel(int* channel);
  BOOL SetStart(double v);
  BOOL SetEnd(double v);
  BOOL SetStep(double v);
  BOOL GetStart(double* v);
  BOOL GetEnd(double* v);
  BOOL GetStep(double* v);
  BOOL SetUnit(int unit);
  BOOL GetListUnit(int* unit);
  BOOL SetUseTimeTable(int flag);
  BOOL GetUseTimeTable(int* flag);
  BOOL SetTimeTableFile(const std::string& path);
  BOOL GetTimeTableFile(std::string* path);
  BOOL SetTimeZero(double seconds);
  double GetTimeZero();
  // "Set Time0": the generator's delay of the delay channel becomes time zero; start and end
  // go down by the current entry; the list is built again. Nothing changes when the read
  // fails (0).
  BOOL SetTimeZeroFromGenerator();
  BOOL SetSelect(int index);
  int GetSelect();
  int GetProcedureCount();
  std::string GetProcedureName(int index);
  int GetUnitCount() const { return kDelayUnitCount; }
  const char* GetUnitName(int unit) const { return DelayUnitName(unit); }
  BOOL BuildList();
  BOOL ApplyCurrent();
  int IsGeneratorOpen() const { return plugIn_.IsOpen(); }
  BOOL ResetManualDelay();
  // The Delay dialog with the unit selectable for the first delay of a run, fixed after.
  int AskManualDelay(HWND parent, BOOL firstDelay);
  void SetManualUnit(int unit) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    manual_.nUnit = unit;
  }
  double GetManualDelay(BOOL inSeconds);
  std::string GetManualDelayText();
  void SetDelayAsker(DelayAsker asker) { asker_ = std::move(asker); }
  CManualDelay& ManualDelay() { return manual_; }

  CDelayPlugIn& PlugIn() { return plugIn_; }
  CFlashSettingParam* Settings() const { return settings_; }

 private:
  CDelaySettings* current();
  void notify(WPARAM what);
  BOOL setIndexLocked(CDelaySettings& d, int index);
  BOOL setGateLocked(CDelaySettings& d, double value, int unit);
  BOOL buildLocked(CDelaySettings& d);
  template <typename T>
  BOOL getField(T CDelaySettings::*field, T* out);
  BOOL setRange(double CDelaySettings::*field, double v);

  std::recursive_mutex lock_;
  CFlashSettingParam* settings_ = nullptr;
  CDelayPlugIn plugIn_;
  HWND window_ = 0;
  std::vector<double> list_;
  CManualDelay manual_;
  DelayAsker asker_;
};

}  // namespace orvex::flash
