// The host's application object: paths, language, settings, the device and measure-module
// lists and their binding, the open records, the host command call-back and the file
// commands. It owns nothing that is a window: the windows reach it, and it reaches them,
// through HostUi, so the whole start-up also runs without a desktop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/running.h"
#include "host/settings.h"
#include "host/ui.h"
#include "orvex/aplmod.h"
#include "orvex/device.h"
#include "platform/hostos/instance_lock.h"
#include "platform/language.h"

namespace orvex::host {

// The name of the single-instance lock.
inline constexpr const char* kInstanceName = "Orvex Version 3.0.0";
// The longest the stop of a measurement waits for the device module to report the end.
inline constexpr uint32_t kStopWaitMs = 30000;

class COrvexApp {
 public:
  // executablePath: the program file; every path derives from its folder and base name.
  COrvexApp(HostUi& ui, std::string executablePath);
  ~COrvexApp();
  COrvexApp(const COrvexApp&) = delete;
  COrvexApp& operator=(const COrvexApp&) = delete;
  // The one application object of the process (null before one is made).
  static COrvexApp* instance();

  // Start-up from the lock to the first measurement window; FALSE ends the program.
  // args: the command line after the program name (a document to open).
  BOOL InitInstance(const std::vector<std::string>& args = {});
  // Releases the lock.
  int ExitInstance();
  // Closes every measure module and device and terminates the data pool; a run still going
  // is stopped first and its end awaited (at most kCloseStopMs).
  void CloseAll();
  static constexpr uint32_t kCloseStopMs = 5000;

  BOOL IsJapanese() const { return language_ == platform::Language::Japanese; }
  int MapResourceId(int id) const;
  const std::string& Text(int id) const;

  BOOL ReadHostSettings(const char* ini);
  BOOL ReadModuleList(const char* ini);
  BOOL ReadConditionRegister(const char* path);
  BOOL WriteConditionRegister(const char* path);

  // Puts the host ini of a condition in place and reads it again.
  BOOL ApplyCondition(const char* name);
  // Stores every ini file under the name; FALSE (and the operator told) when a copy
  // failed or the name is no plain folder name.
  BOOL StoreCondition(const char* name);
  // File menu: load a condition, save the state as a condition.
  void OnLoadCondition();
  void OnSaveCondition();
  // Asked when the main frame closes; FALSE keeps the program running.
  BOOL ExitSequence();
  // The splash's confirmation: applies the chosen condition, loads the devices and the
  // measure modules and initialises the data pool; sets the quit flag when no measure
  // module loads.
  BOOL StartWithCondition(const std::string& chosen);

  short LoadDevices();
  short LoadModules();
  BOOL CloseDevices();
  BOOL CloseModules();
  BOOL ActivateModule(tagTOOL_PARAM* previous, tagTOOL_PARAM* next, int createFlag);
  void CopyDeviceIni(const char* condition, tagTOOL_PARAM* entry);
  void CopyModuleIni(const char* condition, tagTOOL_PARAM* entry);
  // The select bar's choices: a device entry by position (creates its control panel) and
  // a measure module by position. FALSE when there is no such entry or nothing was made.
  BOOL SelectDevice(int position);
  BOOL SelectModule(int position, int createFlag);

  // Measurements (codes 400 to 404 and 500): 0 started, -1 refused.
  int StartMeasurement(HINSTANCE module, int moduleNumber, uint16_t code, const tagSOVMES_MEASURE_ITEM* items,
                       int count);
  int StopMeasurement(const tagSOVMES_MEASURE_ITEM* items, int count);
  int AcquireMeasurement(double* destination, int frames, int channel);
  int EndPoint(int kind);
  BOOL IsMeasuring() const { return running_.IsMeasuring(); }
  RunningList& running() { return running_; }
  // The device call-backs on the application object.
  int OnDeviceMessage(int msg, void* buffer, int p1, int p2);
  int OnDeviceData(int event, int channel, int index, void* io);
  // A modal message box from any thread: on a worker thread the user-interface thread
  // shows it while the worker waits.
  int ModalMessage(const std::string& text, UINT style);

  // The host command call-back of the module open record.
  int HostCommand(HINSTANCE module, int moduleNumber, uint16_t code, void* data, int p1, int p2);
  static int CommandProc(HINSTANCE module, int moduleNumber, uint16_t code, void* data, int p1, int p2);
  // The device call-backs of the device open record.
  static int DeviceMessageProc(HINSTANCE module, int msg, void* buffer, int p1, int p2);
  static int DeviceDataProc(HINSTANCE module, int event, int channel, int index, void* io);

  // File commands.
  int SaveToFileCommand(const char* path, int group, uint16_t mask);  // code 607: 1 or 0
  BOOL SaveGroupFile(const char* path, int group, uint16_t mask, tagTOOL_PARAM* module);
  int SaveKindFrames(const char* path, int group, uint16_t mask);
  int SaveFrameKinds(const char* path, int group, uint16_t mask);
  BOOL LoadGroupFile(const char* path, int group, uint16_t mask, tagTOOL_PARAM* module);
  BOOL GetFileFilter(int index, char* buffer, int size);
  BOOL OpenModuleWindow(const char* path);
  BOOL SaveAsToModule(const char* path, char* buffer);
  BOOL SaveSelectedProfile(const char* path);
  BOOL SaveTimeProfile(const char* path);
  BOOL SaveComparison(const char* path);
  BOOL LoadComparison(const char* path);
  // The module's extra command with value for the focused channel (no menu sends it).
  BOOL SendExtraCommand(int value);
  BOOL CanOpenTable();
  void OnTable();
  BOOL CanOpenComparison();
  void OnComparison();
  // The Properties text of the active device's channel; FALSE when there is none.
  BOOL PropertiesText(std::string& out);

  // State.
  tagHOSTSETTING& settings() { return settings_; }
  tagTOOL_PARAM* activeModule();
  tagTOOL_PARAM* activeDevice();
  int focusedChannel() const { return focused_.load(); }
  BOOL quitFlag() const { return quit_; }
  const std::string& hostIni() const { return hostIni_; }
  const std::string& folder() const { return dir_; }
  const std::string& factoryFolder() const { return factoryFolder_; }
  const std::string& settingRoot() const { return settingRoot_; }
  const std::string& chosenCondition() const { return chosenCondition_; }
  const std::string& currentCondition() const { return currentCondition_; }
  const std::string& commandLineFile() const { return commandLineFile_; }
  const std::vector<std::string>& deviceIniPaths() const { return deviceIniPaths_; }
  const std::vector<std::string>& moduleIniPaths() const { return moduleIniPaths_; }
  const tagDEVOPENINFO& deviceOpenRecord() const { return devOpen_; }
  const tagSOVMES_OPENMODULE& moduleOpenRecord() const { return modOpen_; }
  // Why the last file load failed (empty after a success).
  const std::string& lastFileError() const { return fileError_; }

 private:
  int moduleEvent(tagTOOL_PARAM* module, uint16_t event, void* data, int p1, int p2);
  BOOL relayToModule(uint16_t event, void* data);
  tagTOOL_PARAM* deviceOfChannel(int channel);
  tagTOOL_PARAM* deviceOfHandle(int hdev);
  int deviceParameter(int channel, int code, int get, void* buffer, int value);
  void copyIni(const std::string& condition, const std::string& iniPath);
  void reportIniCopyFailures();
  std::string conditionSource(const std::string& condition, const std::string& baseName) const;
  int message(int id, UINT style, const std::string& arg = {}, const std::string& second = {});
  // Moves the columns of a ".bip" or ".txp" table into a group (group_files.cpp).
  class GroupLoad;
  int fillPluginRecord(void* data, int size, const tagTOOL_PARAM* entry);
  int runningEvent(const std::optional<tagDEVICEIDTABLE>& entry, uint16_t event, void* data, int p1, int p2);
  // A frame's destination request or its notice, for the running entry found once (for a
  // synchronised run channel is -1 - its list position).
  int frameEvent(const std::optional<tagDEVICEIDTABLE>& entry, int channel, int frame, void** io, uint16_t doneEvent,
                 int doneIndex);
  void writeGroupFlags(int group, int channel, int frames, bool writeEmpty);
  void endOfRun();
  // Queues fn to the user-interface thread; it is dropped when the application has gone
  // by the time its turn comes (a run's end notice can come just before the exit).
  void postToUi(std::function<void()> fn);
  void stateReport(int msg, const char* text, int on, int unit);
  // The module windows the host made, and the one whose group a file command names (the
  // focused window when none says so).
  void addModuleWindow(int window);
  void forgetModuleWindow(int window);
  void clearModuleWindows();
  int windowOfGroup(tagTOOL_PARAM* module, int group);
  bool refuseWhileMeasuring();
  // Selects the first device and the start module, then starts monitoring when asked.
  void selectStartModule(int createFlag);

  HostUi& ui_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);  // what postToUi's calls look at
  std::string exePath_, dir_, base_;
  std::string hostIni_, factoryFolder_, settingRoot_, settingRegister_;
  std::string chosenCondition_, currentCondition_, commandLineFile_;
  platform::Language language_ = platform::Language::English;
  tagHOSTSETTING settings_;
  std::vector<std::string> deviceIniPaths_, moduleIniPaths_;
  std::vector<std::string> iniCopyFailures_;
  BOOL quit_ = FALSE;
  std::atomic<bool> exiting_{false};
  tagDEVOPENINFO devOpen_{};
  tagSOVMES_OPENMODULE modOpen_{};
  int activeModule_ = -1, activeDevice_ = -1;
  std::atomic<int> focused_{0};
  std::mutex windowsLock_;
  std::vector<int> moduleWindows_;
  int measureMenu_ = 0, absorption_ = 0;
  double distance_ = 0.0;
  std::mutex storedLock_;
  std::string fileError_;
  bool fileErrorShown_ = false;  // the reader showed its own message for fileError_
  platform::InstanceLock lock_;
  bool poolInitialised_ = false;
  RunningList running_;
  std::mutex stateLock_;  // the saturated and adjusting units
  std::vector<int> saturated_;
  std::vector<std::pair<int, std::string>> adjusting_;
  std::string adjustingHeading_;
};

}  // namespace orvex::host
