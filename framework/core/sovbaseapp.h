// The module application behind the twelve AplMod_ entry points.
//
// How a measure module is built (orvex_measure_module in cmake/Orvex.cmake):
// - the framework core is this static library (OrvexFrameworkCore), compiled with hidden
//   visibility: it exports nothing of its own;
// - each module's own sources get one more source, framework/core/entry_points.cpp, which
//   defines the twelve AplMod_ exports; they are the only names a module exports, and each
//   module's copy reaches its own application object;
// - every module defines exactly one application object, a global instance of its class
//   derived from CSovBaseApp; the framework reaches it through GetSovBaseApp. The first
//   entry point called runs InitInstance (ini path, factory path, language); unloading
//   the module destroys the object, which runs ExitInstance.
//
// Two builds of the framework: a module chooses when it constructs its application
// object (FrameworkBuild). They behave alike except that the older build
// - answers -1 to event 524 (it has no OnExtraCommand),
// - runs SetupCapabilities before ReadSettings when the module opens,
// - checks the free space of the target before writing a module data file or an export
//   (CheckSavePath),
// - places the fitted cursors at 0.35 and 0.65 of the visible range (FittedCursorFractions).
// The beep at the end of a measurement is the same console beep in both.
//
// Threads: the host calls every entry point on its user-interface thread, except
// AplMod_DoEventAction with the device events 256 to 263, which arrive on the device's
// worker threads and go unchanged to the eight module hooks. The list of controls is
// locked for every look-up and change; HostCall may run on either thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/model.h"
#include "framework/core/sbmem.h"
#include "framework/kit/graph_binding.h"
#include "orvex/aplmod.h"
#include "orvex/datapool.h"
#include "platform/language.h"

class QPainter;

namespace orvex::framework {

enum class FrameworkBuild { Current, Older };

// The graph-module types of the bindings the application makes.
constexpr int kGraph2D = 1;
constexpr int kGraph3D = 2;

class CSovBaseApp {
 public:
  explicit CSovBaseApp(FrameworkBuild build = FrameworkBuild::Current);
  virtual ~CSovBaseApp();
  CSovBaseApp(const CSovBaseApp&) = delete;
  CSovBaseApp& operator=(const CSovBaseApp&) = delete;

  // Ini path (the module file's folder and name without "lib" and ".so", then ".ini"),
  // the factory copy (sub-folder FactoryDefault) and the language. Answers 1.
  virtual BOOL InitInstance();
  virtual int ExitInstance();

  virtual BOOL IsModuleNumber(int number) const;
  virtual int SetupCapabilities() { return 0; }
  virtual BOOL LoadDataPool();
  virtual BOOL FreeDataPool();
  virtual BOOL LoadGraphModule(int type);
  virtual BOOL LoadGraphModules();
  virtual BOOL FreeGraphModule(int type);
  virtual BOOL FreeGraphModules();
  virtual int PrepareModule() { return 1; }
  virtual int ReleaseModule() { return 1; }
  virtual CSovMesControl* FindControlByUnit(int unit);
  virtual CSovMesControl* FindControl(int number, HWND key);
  virtual CSovMesControl* FindControlByGroup(int group);
  virtual BOOL RemoveControl(CSovMesControl* control);
  virtual BOOL StartMeasurement(int number, HWND key, uint16_t kinds, uint16_t type);
  virtual BOOL StopMeasurement(int number, HWND key);
  virtual int SaveDataFileByGroup(int group);
  virtual int SaveDataFile(int number, HWND key);
  virtual const char* GetDataFileExt() const { return dataFileExt_.c_str(); }
  virtual void PrepareGroupInfo(tagGROUPINFO* info, int count) {}
  // Judges a frame of the group against the unit's conditions over the bound data pool
  // (framework/numeric/judge.h): the 1-based position of the first condition that holds,
  // 0 when none does, -1 when the frame cannot be judged.
  virtual int Judge(CSovMesSbMem* binding, int group, int frame, BOOL reference, int unit,
                    const CSovMesJudgeData* judge, int* sign);
  virtual int NotifyEndPoint(int sign, int unit);
  virtual BOOL CountPhotons(int group, int frame, BOOL reference, double threshold);
  virtual int ReadSettings();
  virtual int WriteSettings();
  virtual int SaveWindowStates();
  // The eight relays of the device events.
  virtual int OnMeasureFrame(int unit, int frame) { return ProcessMeasureFrame(unit, frame); }
  virtual int OnMeasureEnd(int unit, int count) { return ProcessMeasureEnd(unit, count); }
  virtual int OnMeasureBegin(int p1, int p2) { return ProcessMeasureBegin(p1, p2); }
  virtual int OnSequenceBegin(int p1, int p2) { return ProcessSequenceBegin(p1, p2); }
  virtual int OnSequenceStep(int p1, int p2) { return ProcessSequenceStep(p1, p2); }
  virtual int OnSequenceFrame(int p1, int p2) { return ProcessSequenceFrame(p1, p2); }
  virtual int OnSequenceEnd(int p1, int p2) { return ProcessSequenceEnd(p1, p2); }
  virtual int OnSequenceData(int p1, void* data, int p2) { return ProcessSequenceData(p1, data, p2); }
  // Commands.
  virtual int OnMonitor(HWND key);
  virtual int OnMeasure(HWND key);
  virtual int OnReference(HWND key);
  virtual int OnMeasureKind4(HWND key);
  virtual int OnMeasureKind8(HWND key);
  virtual int OnStop(HWND key);
  virtual int OnSaveAs(const char* path, HWND key);
  virtual int OnIgnoredEvent(void* data) { return data ? 0 : -1; }
  virtual int OnSaveSelectedProfile(void* data, HWND key);
  virtual int OnSaveTimeProfile(HWND key);
  // File > Save and Load Comparison analysis: the save or open dialog (".cmp", filter
  // 20007), then the module object's SaveComparison or LoadComparison. -1 without a module
  // object or a comparison (its manager with a group), or when the file could not be
  // written or read; 0 when done or cancelled.
  virtual int OnSaveComparison();
  virtual int OnLoadComparison();
  virtual int OnExtraCommand(void* data, HWND key) { return 1; }
  virtual int Comment(BOOL get, char* text, int length, HWND key);
  virtual int Information(BOOL get, char* text, int length, HWND key);
  virtual int GetFileFilter(char* buffer, int length, int forOpen) { return 0; }
  // Event 1025: a path of another type than the module's own goes to SaveGroupByExtension;
  // the module's own type is the module's to write (the framework's answers 0).
  virtual int SaveModuleFile(const char* path, int group, int mask);
  // Writes the spectra of group to path as an export chosen by its extension (".bip",
  // ".txt", otherwise the text table): with one kind in the low byte of mask every frame of
  // it, headed by the frame times; else the current frame of each kind named (every kind
  // for none). 0 written; -1 no path, -2 no group, x axis or block, -10 nothing to write,
  // the save's answer (-3, -4) when the file could not be written.
  virtual int SaveGroupByExtension(const char* path, int group, int mask);
  virtual int LoadModuleFile(const char* path, int group) { return 0; }
  // The window's automatic file name (get) or a new one (set); 0 without window.
  virtual int FileName(BOOL get, char* buffer, int length, HWND key);
  // The group of the window (the host asks it before it sends a file command), or -1.
  virtual int GetGroupOfWindow(HWND key);
  virtual int GetLoadState(HWND key);
  virtual int Print(QPainter* painter, HWND key, const RECT* rect);
  // The kinds of a window's printed page, a band each from the top: every kind of its
  // display mask from the lowest bit up.
  virtual std::vector<uint16_t> PrintedKinds(const CSovMesControl& control) const;
  virtual int OpenTable(HWND key);
  // Event 2048: -1 for flag 0; otherwise the module's comparison window is shown (made when
  // none is open) and the answer is 0, also when the module has no comparison.
  virtual int OpenComparison(int flag);
  // The eight module hooks; the framework's answer -1.
  virtual int ProcessMeasureFrame(int unit, int frame) { return -1; }
  virtual int ProcessMeasureEnd(int unit, int count) { return -1; }
  virtual int ProcessMeasureBegin(int p1, int p2) { return -1; }
  virtual int ProcessSequenceStep(int p1, int p2) { return -1; }
  virtual int ProcessSequenceFrame(int p1, int p2) { return -1; }
  virtual int ProcessSequenceEnd(int p1, int p2) { return -1; }
  virtual int ProcessSequenceBegin(int p1, int p2) { return -1; }
  virtual int ProcessSequenceData(int p1, void* data, int p2) { return -1; }
  // Entry points.
  virtual int GetDLLVersion(char* buffer, int length);
  virtual int GetDLLDate(char* buffer, int length);
  virtual int OpenModule(const tagSOVMES_OPENMODULE* record);
  virtual int CloseModule(int number);
  virtual HWND CreateUI(int number, int reserved, int createFlag) { return 0; }
  // rect (may be null) receives the window's rectangle; the export passes null.
  // The framework's: 0 for another module number; with key that window goes
  // (DestroyWindowUI with the close flag), without every window of the list in turn while
  // each one goes (1 when all went, also for none).
  virtual BOOL DestroyUI(int number, HWND key, RECT* rect);
  // One window leaves: 0 for number <= 0 without key, when no control has the number or
  // key, or while the window measures (the device's threads still write into it). The
  // control leaves the list (WindowLeaving first), its group is deleted from the data pool
  // (-1), rect (may be null) receives the window's rectangle in the host view's client
  // coordinates while the window exists, with close the window gets WM_CLOSE; the control
  // is deleted; 1.
  virtual BOOL DestroyWindowUI(int number, HWND key, RECT* rect, BOOL close);
  // What a module stores of a window that leaves, before its control leaves the list.
  virtual void WindowLeaving(CSovMesControl* control) {}
  virtual int SetMesLogUnitID(int number, HWND key, int unit);
  virtual int SetMesDataFile(int number, HWND key, const char* path);
  // The framework's: 0 for another module number and while a measurement runs (any device
  // status); otherwise the window of key runs its setup with no parent; 0.
  virtual int SetupPlugIn(int number, HWND key);
  virtual int DoEventAction(int number, uint16_t event, void* data, int p1, int p2);
  virtual int FillSaveParameter() { return -1; }
  virtual int AddToComparison(CSovMesControl* control, int arg);
  int GetIniPath(char* buffer, int length) const;
  int SetIniParameter();

  // The module object, made by CreateModuleObject when OpenModule finds none.
  virtual std::unique_ptr<CSovMesModule> CreateModuleObject() { return std::make_unique<CSovMesModule>(); }
  // The library of a graph type; empty for a type the module does not bind.
  virtual std::string GraphModuleFile(int type) const;

  // Host commands: (module instance, module number, code, data, value1, value2) to the
  // host's call-back; 0 without module object or call-back.
  int HostCall(uint16_t code, void* data, int value1, int value2);
  int GetParamChannel(int unit) { return HostCall(OPMCMD_PARAM_CHANNEL, nullptr, unit, 0); }
  int GetParamCount(int unit) { return HostCall(OPMCMD_PARAM_GETCOUNT, nullptr, unit, 0); }
  int SetParamCount(int unit, int v) { return HostCall(OPMCMD_PARAM_SETCOUNT, nullptr, unit, v); }
  int GetParamExpoTime(int unit) { return HostCall(OPMCMD_PARAM_GETEXPOTIME, nullptr, unit, 0); }
  int SetParamExpoTime(int unit, int v) { return HostCall(OPMCMD_PARAM_SETEXPOTIME, nullptr, unit, v); }
  int SetParamAverage(int unit, int v) { return HostCall(OPMCMD_PARAM_SETAVERAGE, nullptr, unit, v); }
  int GetParamAverage(int unit) { return HostCall(OPMCMD_PARAM_GETAVERAGE, nullptr, unit, 0); }
  int SetParamShutter(int unit, int v) { return HostCall(OPMCMD_PARAM_SETSHUTTER, nullptr, unit, v); }
  int SetParamInterval(int unit, int v) { return HostCall(OPMCMD_PARAM_SETINTERVAL, nullptr, unit, v); }
  int CheckParamInterval(int unit, int v) { return HostCall(OPMCMD_PARAM_CHECKINTERVAL, nullptr, unit, v); }

  // Windows: a module's CreateUI registers its new control (it reads its ini section and
  // gets the next number); its DestroyUI removes it while the window still exists.
  // DestroyControl refuses a window that measures (0) and answers 1 when the control is
  // gone. Removing a control (DestroyControl, RemoveControl) first closes its data table
  // with the table's write-back.
  CSovMesControl* AddControl(std::unique_ptr<CSovMesControl> control, CSovMesWindow* frame);
  BOOL DestroyControl(HWND key);
  std::vector<CSovMesControl*> Controls();

  // 0 for a null path or a negative group, else the host's answer to loading the file.
  int LoadFileIntoGroup(int group, uint16_t mode, const char* path);
  // The window-less run of a window whose units both come from files ends here.
  void EndFileRun(CSovMesControl* control);

  CSovMesModule* Module() { return module_.get(); }
  void SetModule(std::unique_ptr<CSovMesModule> m) { module_ = std::move(m); }
  CSovMesSbMem& DataPool() { return dataPool_; }
  CSovMesSbGraph* GraphBinding(int type);
  FrameworkBuild Build() const { return build_; }
  // The four-cursor option (two cursor ranges, the two-range analysis and judgement): a
  // module chooses it when it constructs its application object; two cursors otherwise.
  void SetFourCursors(bool on) { fourCursors_ = on; }
  bool FourCursors() const { return fourCursors_; }
  bool IsOlderBuild() const { return build_ == FrameworkBuild::Older; }
  // The fitted cursors' places in the visible range.
  std::pair<double, double> FittedCursorFractions() const;
  const std::string& IniPath() const { return iniPath_; }
  const std::string& FactoryIniPath() const { return factoryIniPath_; }
  const std::string& TitleText() const { return titleText_; }
  // A message box with a framework or module text (id mapped to the language first).
  int ShowMessage(int id, const std::string& argument = {}, unsigned flags = 0);

  // Module texts.
  std::string strVersion, strDate;
  int bComparisonPrint = 0, bComparisonPrinted = 0;
  // The print-source flag: 1 when the host asked for the print job, 0 while the module
  // itself asks the host to print (OPMCMD_PRINT).
  int bHostPrint = 1;

 protected:
  void SetDataFileExt(const char* ext) { dataFileExt_.assign(ext ? ext : ""); }
  // The module's title (windows without a unit name, message boxes).
  void SetModuleTitle(const char* text) { titleText_.assign(text ? text : ""); }
  void SetIniPaths(const std::string& ini, const std::string& factory);

 private:
  int commandEvent(uint16_t event, void* data, int p1, int p2);
  std::vector<CSovMesControl*> chosenControls(int number, HWND key);

  FrameworkBuild build_;
  bool fourCursors_ = false;
  CSovBaseApp* previous_;
  std::unique_ptr<CSovMesModule> module_;
  CSovMesSbMem dataPool_;
  std::map<int, std::unique_ptr<CSovMesSbGraph>> graphs_;
  std::recursive_mutex controlsLock_;
  std::vector<std::unique_ptr<CSovMesControl>> controls_;
  std::string iniPath_, factoryIniPath_, dataFileExt_;
  std::string titleText_ = "[SovXXX]";
};

// The application object of this module; null before it is constructed.
CSovBaseApp* GetSovBaseApp();
// The same after InitInstance has run once (what every entry point calls).
CSovBaseApp* EntryApp();
// Process-wide language of this module: 1 Japanese.
int IsJapaneseLanguage();
void SetJapaneseLanguage(int japanese);
// The module-wide 1-nm flag of the colour calculation.
void SetUse1nmColorData(int flag);
int Use1nmColorData();
// The largest block count of the kinds 10 to 16; 0 for a null pointer.
int GetMaxBlockCount(const tagGROUPINFO* info);
// The block count of data-pool kind 10 to 16 in a group's information; 0 for other kinds.
int KindBlockCount(const tagGROUPINFO& info, int kind);
// Block 0 of kind 10 of a spectrum file, through a temporary group; 0 on failure.
BOOL LoadSpectrumFromFile(std::vector<double>& out, const char* path, int index);
// The first CR LF becomes CR, every later CR LF ", "; blanks and lone CRs are dropped.
std::string JoinTextLines(const std::string& text);
// The ini path rule: folder + name without "lib" and ".so" + ".ini".
std::string ModuleIniPath(const std::string& modulePath);

}  // namespace orvex::framework
