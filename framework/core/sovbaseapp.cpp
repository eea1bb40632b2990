/*
 * Runs the application object of a measuring module that a host program drives through numbered
 * events. OpenModule binds the data pool and graph libraries, asks the host for names and device
 * units and reads the settings. From then on DoEventAction routes host events to the handlers, and
 * HostCall carries requests the other way. Handlers find a window's control by its handle in
 * controls_, guarded by controlsLock_, and reach its data through the control's group number in
 * the pool. CloseModule saves the state, destroys the windows, frees the bindings and lastly calls
 * ReleaseModule.
 */
#include "framework/core/sovbaseapp.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "framework/core/strings.h"
#include "framework/numeric/judge.h"
#include "platform/binding.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"

namespace orvex::framework {
namespace {

// The application object constructed last. The constructor sets it and the destructor puts the
// previous one back.
CSovBaseApp* g_app = nullptr;
// One flag serves the whole process, so EntryApp initialises one application object only, even if
// another becomes current later.
std::once_flag g_init;
std::atomic<int> g_japanese{0};
std::atomic<int> g_use1nm{0};

// Copies text into a caller's buffer when it fits with its terminator.
int copyOut(const std::string& text, char* buffer, int length, int tooSmall) {
  // The terminator needs a place too: a text of 7 characters needs a length of 8. With 7 nothing
  // is copied and the caller's tooSmall value is returned.
  if (!buffer || length <= 0 || text.size() >= static_cast<size_t>(length)) return tooSmall;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

// Events carry window handles in their int parameters, and this turns them back into keys.
HWND keyOf(int p) { return static_cast<HWND>(p); }

// Accepts one of the five lowest bits alone. 0x100 is a single bit as well but is rejected.
bool isSingleKindBit(unsigned mask) { return mask == 1 || mask == 2 || mask == 4 || mask == 8 || mask == 16; }

}  // namespace

CSovBaseApp* GetSovBaseApp() { return g_app; }

// Threads that arrive together wait in call_once until InitInstance has returned, so none sees the
// application without its ini paths. Null when no application object exists.
CSovBaseApp* EntryApp() {
  CSovBaseApp* app = g_app;
  if (app) std::call_once(g_init, [app] { app->InitInstance(); });
  return app;
}

int IsJapaneseLanguage() { return g_japanese.load(); }
void SetJapaneseLanguage(int japanese) { g_japanese = japanese ? 1 : 0; }
void SetUse1nmColorData(int flag) { g_use1nm = flag; }
int Use1nmColorData() { return g_use1nm.load(); }

// Puts the ini beside the module, under the module's bare name: "/opt/m/libAbs.so.2" gives
// "/opt/m/Abs.ini", and "Abs.dll" gives "Abs.ini".
std::string ModuleIniPath(const std::string& modulePath) {
  std::string folder(platform::folderPart(modulePath));
  std::string name(platform::fileNamePart(modulePath));
  if (name.rfind("lib", 0) == 0) name = name.substr(3);
  // Cutting at ".so" drops a version suffix with it. Other names lose only what follows the last
  // dot.
  size_t so = name.find(".so");
  if (so != std::string::npos) name = name.substr(0, so);
  else if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
  return folder + name + ".ini";
}

// previous_ is initialised before the body overwrites g_app, so the objects form a chain that the
// destructor can walk back.
CSovBaseApp::CSovBaseApp(FrameworkBuild build) : build_(build), previous_(g_app) { g_app = this; }

CSovBaseApp::~CSovBaseApp() {
  // Inside a destructor this runs this class's own ExitInstance, since the derived part is already
  // gone.
  ExitInstance();
  // A module has one application object; a test may make a second one for a while.
  if (g_app == this) g_app = previous_;
}

BOOL CSovBaseApp::InitInstance() {
  // The address of a function in this module identifies the module's own file rather than the
  // host's executable.
  std::string path = platform::modulePathOf(reinterpret_cast<const void*>(&GetSovBaseApp));
  // The factory file has the same name in the subfolder FactoryDefault. When the module path is
  // unknown, the factory path stays empty.
  std::string ini = ModuleIniPath(path);
  SetIniPaths(ini, path.empty() ? std::string() : std::string(platform::folderPart(ini)) + "FactoryDefault/" +
                                                      std::string(platform::fileNamePart(ini)));
  return 1;
}

void CSovBaseApp::SetIniPaths(const std::string& ini, const std::string& factory) {
  iniPath_ = ini;
  factoryIniPath_ = factory.empty() ? std::string() : platform::resolveNoCase(factory);
  // The language comes from the factory file, not from the user's ini, so factoryIniPath_ must be
  // set before this line.
  SetJapaneseLanguage(platform::languageFromIni(factoryIniPath_) == platform::Language::Japanese);
}

int CSovBaseApp::ExitInstance() {
  module_.reset();
  return 0;
}

// Zero never matches. CloseModule sets the module's number to 0, which makes every entry that
// checks it here refuse from then on.
BOOL CSovBaseApp::IsModuleNumber(int number) const {
  return module_ && module_->nModuleNumber > 0 && number == module_->nModuleNumber;
}

int CSovBaseApp::ShowMessage(int id, const std::string& argument, unsigned flags) {
  std::string text = LoadFrameworkString(id);
  // Only the first "%s" is replaced, and by plain text, so percent signs inside the argument stay
  // as they are.
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  return platform::messageBox(0, text, titleText_, flags);
}

BOOL CSovBaseApp::LoadDataPool() {
  if (dataPool_.Load("Datapool.dll") != 0) {
    ShowMessage(IDS_DLL_LOAD_ERROR, "Datapool.dll");
    return 0;
  }
  char version[128] = {}, date[128] = {};
  dataPool_.GetDLLVersion(version, sizeof version);
  dataPool_.GetDLLDate(date, sizeof date);
  return 1;
}

BOOL CSovBaseApp::FreeDataPool() {
  dataPool_.Free();
  return 1;
}

// An unknown type gives an empty name, which LoadGraphModule reports as a load error.
std::string CSovBaseApp::GraphModuleFile(int type) const {
  switch (type) {
    case kGraph2D: return "Plotline.dll";
    case kGraph3D: return "Plotstack.dll";
    default: return {};
  }
}

// The binding stays owned by graphs_. The pointer ends with FreeGraphModule for that type.
CSovMesSbGraph* CSovBaseApp::GraphBinding(int type) {
  auto it = graphs_.find(type);
  return it == graphs_.end() ? nullptr : it->second.get();
}

BOOL CSovBaseApp::LoadGraphModule(int type) {
  std::string file = GraphModuleFile(type);
  if (file.empty()) {
    ShowMessage(IDS_DLL_LOAD_ERROR, "");
    return 0;
  }
  // The index operator adds an empty entry for a new type. The failure path erases it again, so
  // GraphBinding never finds an entry that did not load.
  auto& binding = graphs_[type];
  if (!binding) binding = std::make_unique<CSovMesSbGraph>();
  // Any type of 0 or more is a graph module (the 2-D module answers 0).
  if (binding->Load(file.c_str()) < 0) {
    graphs_.erase(type);
    ShowMessage(IDS_DLL_LOAD_ERROR, file);
    return 0;
  }
  char version[128] = {}, date[128] = {};
  binding->GetDLLVersion(version, sizeof version);
  binding->GetDLLDate(date, sizeof date);
  return 1;
}

// The 2-D module is required. The 3-D module is loaded only when an existing module object asks
// for it, which OpenModule checks again once the capabilities are set.
BOOL CSovBaseApp::LoadGraphModules() {
  if (!LoadGraphModule(kGraph2D)) return 0;
  if (module_ && module_->bSel3D) return LoadGraphModule(kGraph3D);
  return 1;
}

BOOL CSovBaseApp::FreeGraphModule(int type) {
  auto it = graphs_.find(type);
  if (it != graphs_.end()) {
    it->second->Free();
    graphs_.erase(it);
    return 1;
  }
  // Freeing a known type that isn't loaded counts as success, while an unknown type answers 0.
  return type == kGraph2D || type == kGraph3D ? 1 : 0;
}

// FreeGraphModule erases the entry, so each pass starts again from the first one left.
BOOL CSovBaseApp::FreeGraphModules() {
  // Every binding made, whatever its type.
  while (!graphs_.empty()) FreeGraphModule(graphs_.begin()->first);
  return 1;
}

// Hands out a copy of the list, so callers can loop without the lock, and DestroyUI can remove
// controls while it loops. The controls remain owned by controls_, and a pointer is good only
// until its control is removed.
std::vector<CSovMesControl*> CSovBaseApp::Controls() {
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  std::vector<CSovMesControl*> out;
  for (auto& c : controls_) out.push_back(c.get());
  return out;
}

CSovMesControl* CSovBaseApp::FindControlByUnit(int unit) {
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  for (auto& c : controls_)
    if (c->GetFirstUnit() == unit || c->GetSecondUnit() == unit) return c.get();
  return nullptr;
}

// Either the number or the key may match. A number of 0 or less and a key of 0 count as not given,
// so a control without a window is never found by its empty key. The mutex is recursive because
// DestroyControl and others call this while they hold it.
CSovMesControl* CSovBaseApp::FindControl(int number, HWND key) {
  if (number <= 0 && key == 0) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  for (auto& c : controls_)
    if ((number > 0 && c->nNumber == number) || (key != 0 && c->hWndKey == key)) return c.get();
  return nullptr;
}

CSovMesControl* CSovBaseApp::FindControlByGroup(int group) {
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  for (auto& c : controls_)
    if (c->nGroup == group) return c.get();
  return nullptr;
}

// Takes ownership and returns a plain pointer for use, or null without a control or an open module
// object.
CSovMesControl* CSovBaseApp::AddControl(std::unique_ptr<CSovMesControl> control, CSovMesWindow* frame) {
  if (!control || !module_) return nullptr;
  // The counter only goes up here, so a removed control's number isn't given to the next one.
  control->nNumber = ++module_->nControlCounter;
  control->pFrame = frame;
  control->hWndKey = frame ? frame->WindowHandle() : 0;
  // Number, frame and key are set and the settings read before the control enters the list, so
  // other threads never find one half prepared.
  control->ReadSettings();
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  controls_.push_back(std::move(control));
  return controls_.back().get();
}

// The control is looked up twice because the lock is released in between for CloseTable, and the
// list may change in that time.
BOOL CSovBaseApp::RemoveControl(CSovMesControl* control) {
  {
    std::lock_guard<std::recursive_mutex> guard(controlsLock_);
    if (std::none_of(controls_.begin(), controls_.end(), [&](auto& c) { return c.get() == control; })) return 0;
  }
  // The table's write-back needs the control and its window: it closes first, on the
  // user-interface thread and outside the lock that the device's threads take.
  control->CloseTable();
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  auto it = std::find_if(controls_.begin(), controls_.end(), [&](auto& c) { return c.get() == control; });
  if (it == controls_.end()) return 0;
  controls_.erase(it);
  return 1;
}

// Refuses with 0 while the control measures or a status entry still names its window. The lock
// covers these checks, but not the closing of the table.
BOOL CSovBaseApp::DestroyControl(HWND key) {
  CSovMesControl* c = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(controlsLock_);
    c = FindControl(0, key);
    if (!c) return 0;
    // The hooks may still reach a measuring window on the worker thread.
    if (c->wMeasureState != 0) return 0;
    if (module_)
      for (const auto& s : module_->Statuses())
        if (s.hWnd == key) return 0;
  }
  // Measurements start on this thread only: the control stays idle while its table closes.
  c->CloseTable();
  return RemoveControl(c);
}

// A key of 0 means every window. The loop stops at the first window that refuses, and the ones
// after it stay open. rect is filled only when a single window is named.
BOOL CSovBaseApp::DestroyUI(int number, HWND key, RECT* rect) {
  if (!IsModuleNumber(number)) return 0;
  if (key) return DestroyWindowUI(0, key, rect, 1);
  BOOL result = 1;
  for (CSovMesControl* c : Controls()) {
    if (!result) break;
    result = DestroyWindowUI(0, c->hWndKey, nullptr, 1);
  }
  return result;
}

// Answers 0 and leaves the window alone when no control matches, a measurement state is set or a
// status entry names the window.
BOOL CSovBaseApp::DestroyWindowUI(int number, HWND key, RECT* rect, BOOL close) {
  if (number <= 0 && key == 0) return 0;
  CSovMesControl* c = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(controlsLock_);
    c = FindControl(number, key);
    if (!c) return 0;
    if (c->wMeasureState != 0) return 0;
    if (module_)
      for (const auto& s : module_->Statuses())
        if (s.hWnd == c->hWndKey) return 0;
  }
  WindowLeaving(c);
  // The table's write-back needs the control and its window: it closes first.
  c->CloseTable();
  // The control leaves the list under the lock but lives on in owned, so its frame can still use
  // it while it closes, and no lock is held during that.
  std::unique_ptr<CSovMesControl> owned;
  {
    std::lock_guard<std::recursive_mutex> guard(controlsLock_);
    auto it = std::find_if(controls_.begin(), controls_.end(), [&](auto& p) { return p.get() == c; });
    if (it == controls_.end()) return 0;
    owned = std::move(*it);
    controls_.erase(it);
  }
  // exchange takes the group number and leaves -1 in one step, so the group can't be deleted a
  // second time through this control.
  const int group = owned->nGroup.exchange(-1);
  if (group >= 0) dataPool_.DeleteGroupID(group);
  if (CSovMesWindow* frame = owned->pFrame) {
    // The placement is read before the window closes, since it can't be asked for afterwards. rect
    // stays untouched when the frame gives none.
    RECT placed{0, 0, 0, 0};
    if (frame->GetPlacement(&placed) && rect) *rect = placed;
    // The window tells the host it goes; the control is still there while it lets go of it.
    if (close) frame->CloseByModule();
  }
  owned.reset();
  return 1;
}

// Answers 0 on every path, so the result doesn't tell whether the setup ran. Any status entry, of
// whichever window, blocks it.
int CSovBaseApp::SetupPlugIn(int number, HWND key) {
  if (!IsModuleNumber(number) || !module_) return 0;
  if (module_->GetStatusCount() > 0) return 0;
  if (CSovMesControl* c = FindControl(0, key); c && c->pFrame) c->pFrame->RunModuleSetup();
  return 0;
}

int CSovBaseApp::HostCall(uint16_t code, void* data, int value1, int value2) {
  if (!module_ || !module_->hostProc) return 0;
  // The print state must be set before the host is called, because Print looks at bComparisonPrint
  // while the host's job runs. value2 says whether the comparison window asked for the page.
  if (code == OPMCMD_PRINT) {
    bComparisonPrint = value2;
    bComparisonPrinted = 0;
    bHostPrint = 0;
  }
  int answer = module_->hostProc(module_->hModuleInstance, module_->nModuleNumber, code, data, value1, value2);
  // The marks last only for this one call. Without the reset the next ordinary print would be
  // taken for a comparison page.
  if (code == OPMCMD_PRINT) {
    bComparisonPrint = 0;
    bHostPrint = 1;
  }
  return answer;
}

// A buffer that is too small gives -1 here and in GetDLLDate, but 0 in GetIniPath.
int CSovBaseApp::GetDLLVersion(char* buffer, int length) { return copyOut(strVersion, buffer, length, -1); }
int CSovBaseApp::GetDLLDate(char* buffer, int length) { return copyOut(strDate, buffer, length, -1); }
int CSovBaseApp::GetIniPath(char* buffer, int length) const { return copyOut(iniPath_, buffer, length, 0); }

int CSovBaseApp::SetIniParameter() {
  if (module_) {
    WriteSettings();
    SaveWindowStates();
  }
  return 1;
}

// Returns the module number, or -1 on failure. Opening an open module again changes nothing and
// answers the number it has.
int CSovBaseApp::OpenModule(const tagSOVMES_OPENMODULE* record) {
  if (!record) return -1;
  if (module_ && module_->nModuleNumber > 0) return module_->nModuleNumber;
  if (!module_) module_ = CreateModuleObject();
  if (!module_) return -1;
  if (!LoadDataPool() || !LoadGraphModules()) {
    FreeGraphModules();
    FreeDataPool();
    return -1;
  }
  CSovMesModule& m = *module_;
  // Reset comes before the fields are filled, since it acts on the same object.
  m.Reset();
  m.hModuleInstance = platform::instanceOf(reinterpret_cast<const void*>(&GetSovBaseApp));
  // With the number set, the module counts as open, which lets a failure further down go through
  // CloseModule.
  m.nModuleNumber = APLMOD_MODULE_NUMBER;
  m.hHostInstance = record->hInstance;
  m.hParentWnd = record->hWndParent;
  m.hostProc = record->hostProc;
  m.bOpen = 1;
  if (!m.CreateSettings()) return -1;

  char sample[128] = {};
  HostCall(OPMCMD_FILE_SAMPLENAME, sample, sizeof sample, 0);
  // The host filled the buffer, so the last byte is set to zero to end the text whatever was
  // written.
  sample[sizeof sample - 1] = '\0';
  std::string sampleName = *sample ? sample : "Sample";
  char folder[260] = {};
  HostCall(OPMCMD_FILE_DEFAULTDIR, folder, sizeof folder, 0);
  folder[sizeof folder - 1] = '\0';
  std::string defaultDir = *folder ? folder : "./";
  // A negative answer, or no host procedure at all, counts as no units.
  m.nUnitCount = std::max(0, HostCall(OPMCMD_DEVICE_COUNT, nullptr, 0, 0));

  m.units.clear();
  // Slot 0 holds an empty unit, so the host's numbers, which start at 1, serve directly as
  // indexes: two devices give three entries.
  m.units.push_back(std::make_unique<CDevUnit>());
  for (int i = 1; i <= m.nUnitCount; ++i) {
    auto u = std::make_unique<CDevUnit>();
    u->nIndex = i;
    char name[64] = {};
    HostCall(OPMCMD_DEVICE_NAME, name, 64, i);
    name[63] = '\0';
    u->strName = name;
    u->nPoints = static_cast<int16_t>(GetParamChannel(i));
    u->nCount = static_cast<int16_t>(GetParamCount(i));
    m.units.push_back(std::move(u));
  }
  m.ClearStatus();

  bool ready;
  // The order differs by build. The older one sets the capabilities first and reads the ini even
  // when that failed; the other has the ini values in place before SetupCapabilities runs. In
  // both, PrepareModule runs only after the capabilities succeeded.
  if (IsOlderBuild()) {
    int capabilities = SetupCapabilities();
    ReadSettings();
    ready = capabilities != 0 && PrepareModule() != 0;
  } else {
    ReadSettings();
    ready = SetupCapabilities() != 0 && PrepareModule() != 0;
  }
  // The 3-D graph module is the module's choice, known only once its capabilities are set
  // (the graph modules were loaded before, after the choice of an earlier open).
  if (ready && m.bSel3D && !GraphBinding(kGraph3D)) ready = LoadGraphModule(kGraph3D) != 0;
  if (ready && !m.bSel3D) FreeGraphModule(kGraph3D);
  if (!ready) {
    CloseModule(APLMOD_MODULE_NUMBER);
    return -1;
  }
  // The host's folder is only a fallback for an ini without one. The sample name, in contrast, is
  // always taken from the host.
  if (m.pSetting->strSaveDirectory.empty()) m.pSetting->strSaveDirectory = defaultDir;
  m.pSetting->strSampleName = sampleName;
  if (m.CreateCompareMng(&dataPool_)) m.SetCompareFactor(m.pSetting->dEquivalent);
  return m.nModuleNumber;
}

// Answers 0 when the number doesn't match or a window refuses to go. In the second case the module
// stays open, with its settings already saved.
int CSovBaseApp::CloseModule(int number) {
  if (!IsModuleNumber(number)) return 0;
  // The window states are read from the controls, so they must be saved before DestroyUI removes
  // them.
  SaveWindowStates();
  WriteSettings();
  if (!DestroyUI(number, 0, nullptr)) return 0;
  {
    std::lock_guard<std::recursive_mutex> guard(controlsLock_);
    controls_.clear();
  }
  // From here on IsModuleNumber refuses host calls that come in while the bindings are taken down.
  module_->nModuleNumber = 0;
  // The comparison window draws through the graph modules' bindings: it closes before they go.
  module_->DeleteCompareMng();
  // Both results are stored first, so the data pool is freed whatever the graph modules answer.
  BOOL graphs = FreeGraphModules();
  BOOL pool = FreeDataPool();
  return graphs && pool ? ReleaseModule() : 0;
}

// Connects a window to a device unit with an empty group: a new one when the control has none,
// otherwise its own group cleared.
int CSovBaseApp::SetMesLogUnitID(int number, HWND key, int unit) {
  if (!IsModuleNumber(number)) return 0;
  CSovMesControl* c = FindControl(0, key);
  if (!c) return 0;
  if (c->pFrame) c->pFrame->ResetViews();
  ++c->nDataGeneration;
  if (c->nGroup < 1) {
    c->nGroup = dataPool_.CreateGroupID();
  } else {
    dataPool_.ClearGroup(c->nGroup);
    if (c->pFrame) c->pFrame->SetTitleText(titleText_.c_str());
  }
  // This check comes after the clearing, so an invalid unit answers 0 but still leaves the window
  // without its former data.
  if (unit <= 0 || unit > module_->nUnitCount) return 0;
  c->SetFirstUnit(unit);
  if (module_->bCanReference) c->SetSecondUnit(unit);
  if (c->pFrame) {
    c->pFrame->SetDisplayMask(c->wDisplayMask);
    CDevUnit* u = module_->GetDevUnit(unit);
    c->pFrame->SetTitleText(module_->nUnitCount > 0 && u ? u->strName.c_str() : titleText_.c_str());
    c->pFrame->RecalcAndUpdate();
  }
  return c->nGroup > 0 ? 1 : 0;
}

int CSovBaseApp::LoadFileIntoGroup(int group, uint16_t mode, const char* path) {
  // Group 0 is let through here, although the callers treat only numbers above 0 as valid.
  if (!path || group < 0) return 0;
  return HostCall(OPMCMD_MEMORY_FROMFILE, const_cast<char*>(path), group, mode);
}

// Loads a file into the window's group and answers 1 when done. A null or empty path only clears
// the window and answers 0.
int CSovBaseApp::SetMesDataFile(int number, HWND key, const char* path) {
  if (!IsModuleNumber(number)) return 0;
  CSovMesControl* c = FindControl(0, key);
  if (!c) return 0;
  if (c->pFrame) {
    c->pFrame->ResetViews();
    c->pFrame->SetTitleText(path ? path : "");
  }
  ++c->nDataGeneration;
  if (c->nGroup > 0) {
    dataPool_.ClearGroup(c->nGroup);
  } else {
    c->nGroup = dataPool_.CreateGroupID();
    if (c->nGroup <= 0) {
      platform::messageBox(0, "Error! MemGroup", "[SovXXX]", 0);
      return 0;
    }
  }
  if (!path || !*path) return 0;
  if (LoadFileIntoGroup(c->nGroup, 1, path) != 1) {
    // A group whose load failed is given back and the control marked as having none, so the next
    // load creates a new one.
    dataPool_.DeleteGroupID(c->nGroup);
    c->nGroup = -1;
    return 0;
  }
  // Starts as zeros, so if the information can't be read the frame count becomes 0 instead of a
  // random value.
  tagGROUPINFO info{};
  dataPool_.GetGroupInformation(c->nGroup, &info);
  c->nCurrentFrame = 0;
  c->nFrameCount = GetMaxBlockCount(&info);
  // APLEV_CAN_TABLE answers with this flag, so the table command becomes available with the first
  // file loaded.
  module_->bDataLoaded = 1;
  c->SetDeltaLambdaAllowed(info.bDeltaLambda == 0);
  if (c->pFrame) {
    c->pFrame->SetDisplayMask(c->wDisplayMask);
    c->pFrame->UpdateAllViews();
    c->pFrame->SetTitleText(std::string(platform::fileNamePart(path)).c_str());
    c->pFrame->RecalcAndUpdate();
  }
  return 1;
}

// The start commands answer 0 when the run started and -1 when it was refused.
int CSovBaseApp::OnMonitor(HWND key) {
  if (!module_->bCanMonitor) return -1;
  return StartMeasurement(0, key, kKindsAll, kTypeLive) ? 0 : -1;
}
int CSovBaseApp::OnMeasure(HWND key) {
  if (!module_->bCanMeasure) return -1;
  return StartMeasurement(0, key, kKindsAll, kTypeSingle) ? 0 : -1;
}
int CSovBaseApp::OnReference(HWND key) {
  if (!module_->bCanReference) return -1;
  // The run takes one frame on each reference unit; each window gives its unit back the
  // repeat count it had when the run ends (or at once when nothing starts).
  std::vector<std::pair<CSovMesControl*, int>> counts;
  for (CSovMesControl* c : chosenControls(0, key))
    if (const int r = c->GetSecondUnit(); r > 0) {
      counts.emplace_back(c, GetParamCount(r));
      if (c->pFrame) c->pFrame->RememberReferenceCount(counts.back().second);
    }
  if (StartMeasurement(0, key, kKindsReference, kTypeSingle)) return 0;
  for (auto& [c, count] : counts) SetParamCount(c->GetSecondUnit(), count);
  return -1;
}
int CSovBaseApp::OnMeasureKind4(HWND key) { return StartMeasurement(0, key, 4, kTypeSingle) ? 0 : -1; }
int CSovBaseApp::OnMeasureKind8(HWND key) { return StartMeasurement(0, key, 8, kTypeSingle) ? 0 : -1; }
int CSovBaseApp::OnStop(HWND key) { return StopMeasurement(0, key) ? 0 : -1; }

// Writes the window's group through the host. The module's own extension and ".spt" go out with
// mask 0, and other extensions need a selection of kinds taken from what the window shows.
int CSovBaseApp::OnSaveAs(const char* path, HWND key) {
  if (!path || !*path || !key || dataFileExt_.empty()) return -1;
  CSovMesControl* c = FindControl(0, key);
  if (!c) return -1;
  // Only the file name is searched, so a dot in a folder name isn't taken for the extension.
  std::string name(platform::fileNamePart(path));
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  int mask = 0;
  if (!platform::equalsNoCase(ext, dataFileExt_) && !platform::equalsNoCase(ext, ".spt")) {
    unsigned shown = c->wDisplayMask;
    // One shown kind among the lowest five bits is passed as it is. Several are cut to the low
    // byte: 0x106 gives 0x06. Nothing shown, or a single other bit such as 0x100, brings up the
    // message and -1.
    if (std::popcount(shown) == 1 && isSingleKindBit(shown)) {
      mask = static_cast<int>(shown);
    } else if (std::popcount(shown) > 1) {
      mask = static_cast<int>(shown & 0xFF);
    } else {
      ShowMessage(IDS_ONE_SPECTRUM);
      return -1;
    }
  }
  // The host answers 1 when the file was written; the command answers 0 when done.
  return HostCall(OPMCMD_MEMORY_TOFILE, const_cast<char*>(path), c->nGroup, mask) == 1 ? 0 : -1;
}

int CSovBaseApp::SaveDataFile(int number, HWND key) {
  CSovMesControl* c = FindControl(number, key);
  if (!c || !c->pFrame) return -1;
  char name[260] = {};
  c->pFrame->GetFileName(name, sizeof name);
  // Passes on the host's own answer, where 1 means written, unlike OnSaveAs, which turns that into
  // 0.
  return HostCall(OPMCMD_MEMORY_TOFILE, name, c->nGroup, c->wDisplayMask & 0xFF);
}

int CSovBaseApp::SaveDataFileByGroup(int group) {
  CSovMesControl* c = FindControlByGroup(group);
  return c ? SaveDataFile(c->nNumber, c->hWndKey) : -1;
}

int CSovBaseApp::OnSaveSelectedProfile(void* data, HWND key) {
  // data is only tested for null here; its content isn't read.
  CSovMesControl* c = data && key ? FindControl(0, key) : nullptr;
  if (!c) return -1;
  unsigned mask = c->wDisplayMask;
  // Isolates the lowest bit set: a mask of 0x0C gives 0x04. An empty mask stays 0.
  unsigned kind = mask ? (mask & (~mask + 1)) : mask;
  if (kind >= 0x100) kind &= 0xFF00;
  // 1 written; Cancel and a failed write both leave the command undone.
  return c->SaveDataAs(static_cast<uint16_t>(kind)) == 1 ? 0 : -1;
}

namespace {
// The save or open dialog of a comparison file.
std::optional<std::string> askComparisonFile(bool open, HWND parent) {
  platform::FileDialogRequest request;
  request.open = open;
  request.parent = parent;
  request.defaultExtension = "cmp";
  request.filter = LoadFrameworkString(IDS_FILTER_COMPARISON);
  // Only the save dialog asks before it overwrites a file.
  request.flags = platform::OFN_HIDEREADONLY | (open ? 0u : platform::OFN_OVERWRITEPROMPT);
  return platform::fileDialog(request);
}
}  // namespace

int CSovBaseApp::OnSaveComparison() {
  if (!module_ || !module_->pCompareMng || module_->ComparisonGroup() <= 0) return -1;
  std::optional<std::string> path = askComparisonFile(false, module_->hParentWnd);
  // Cancelling counts as done, so no message appears and the answer is 0.
  if (!path) return 0;
  if (module_->SaveComparison(*path)) return 0;
  platform::messageBox(0, LoadFrameworkString(IDS_SAVE_DATA_FAILURE) + "\n" + *path, titleText_, platform::MB_OK);
  return -1;
}

int CSovBaseApp::OnLoadComparison() {
  if (!module_ || !module_->pCompareMng || module_->ComparisonGroup() <= 0) return -1;
  std::optional<std::string> path = askComparisonFile(true, module_->hParentWnd);
  if (!path) return 0;
  // Clears a cause left by an earlier file, which would otherwise show up in this message.
  platform::clearFileRefusal();
  if (module_->LoadComparison(*path)) return 0;
  // The comparison shown stays as it was; the message names the file and the cause.
  const std::string refusal = platform::lastFileRefusal();
  platform::messageBox(0, LoadFrameworkString(IDS_GET_DATA_FAILURE) + "\n" + (refusal.empty() ? *path : refusal),
                       titleText_, platform::MB_OK);
  return -1;
}

int CSovBaseApp::OnSaveTimeProfile(HWND key) {
  CSovMesControl* c = FindControl(0, key);
  // Works only while the time profile's bit, 0x100, is among the kinds shown.
  if (!c || !(c->wDisplayMask & 0x100)) return -1;
  return c->SaveDataAs(0x100) == 1 ? 0 : -1;
}

namespace {
// Setting takes the text up to its terminator and ignores length. Getting cuts the text to fit: 10
// stored characters and a length of 8 give 7 characters, a terminator and the answer 7. copyOut,
// by contrast, copies nothing when the text is too long.
int textOf(std::string& stored, BOOL get, char* text, int length) {
  if (!get) {
    stored = text;
    return static_cast<int>(stored.size());
  }
  if (length <= 0) return 0;
  size_t n = std::min(stored.size(), static_cast<size_t>(length - 1));
  std::memcpy(text, stored.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}
}  // namespace

int CSovBaseApp::Comment(BOOL get, char* text, int length, HWND key) {
  CSovMesControl* c = text && key ? FindControl(0, key) : nullptr;
  return c ? textOf(c->strComment, get, text, length) : 0;
}

int CSovBaseApp::Information(BOOL get, char* text, int length, HWND key) {
  CSovMesControl* c = text && key ? FindControl(0, key) : nullptr;
  return c ? textOf(c->strInformation, get, text, length) : 0;
}

int CSovBaseApp::FileName(BOOL get, char* buffer, int length, HWND key) {
  CSovMesControl* c = buffer && key ? FindControl(0, key) : nullptr;
  if (!c || !c->pFrame) return 0;
  return get ? c->pFrame->GetFileName(buffer, length) : c->pFrame->SetFileName(buffer, length);
}

int CSovBaseApp::GetGroupOfWindow(HWND key) {
  CSovMesControl* c = key ? FindControl(0, key) : nullptr;
  // Answers -1 both for an unknown window and for a window without a group.
  return c && c->nGroup >= 0 ? c->nGroup.load() : -1;
}

int CSovBaseApp::GetLoadState(HWND key) {
  // The lock is held until the frame number is read, so the control can't be removed between the
  // search and the reading.
  std::lock_guard<std::recursive_mutex> guard(controlsLock_);
  CSovMesControl* c = FindControl(0, key);
  return c ? c->nCurrentFrame.load() : -1;
}

int CSovBaseApp::OpenTable(HWND key) {
  if (!key) return -1;
  CSovMesControl* c = FindControlByGroup(GetGroupOfWindow(key));
  return c ? c->OpenTable(&dataPool_, c->nGroup) : -1;
}

// Any nonzero flag answers 0, even when there is no module to open the window.
int CSovBaseApp::OpenComparison(int flag) {
  if (!flag) return -1;
  if (module_) module_->OpenCompareWindow(module_->hParentWnd, GraphBinding(kGraph2D), titleText_, IsJapaneseLanguage());
  return 0;
}

int CSovBaseApp::AddToComparison(CSovMesControl* control, int arg) {
  if (!control) return 0;
  module_->AddToComparison(control->nGroup, arg);
  return 1;
}

int CSovBaseApp::Judge(CSovMesSbMem* binding, int group, int frame, BOOL reference, int unit,
                       const CSovMesJudgeData* judge, int* sign) {
  // The sign is cleared first, so the caller's variable never keeps an old verdict. The qualified
  // name in the call is needed because this member hides the free function Judge.
  if (sign) *sign = 0;
  return framework::Judge(binding, group, frame, reference, unit, judge, sign, FourCursors());
}

int CSovBaseApp::NotifyEndPoint(int sign, int unit) { return HostCall(OPMCMD_EVENT_ENDPOINT, nullptr, sign, unit); }

std::pair<double, double> CSovBaseApp::FittedCursorFractions() const {
  // The older build uses the same two fractions in the opposite order.
  return IsOlderBuild() ? std::pair{0.65, 0.35} : std::pair{0.35, 0.65};
}

// Goes from the lowest bit to the highest, which also sets the order on the page: 0x0103 gives 1,
// 2 and 0x100.
std::vector<uint16_t> CSovBaseApp::PrintedKinds(const CSovMesControl& control) const {
  std::vector<uint16_t> kinds;
  for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
    if (control.wDisplayMask & bit) kinds.push_back(static_cast<uint16_t>(bit));
  return kinds;
}

int CSovBaseApp::Print(QPainter* painter, HWND key, const RECT* rect) {
  CSovMesControl* c = FindControl(0, key);
  if (!c || !c->pFrame || !painter) return 0;
  RECT page{};
  if (rect) {
    page = *rect;
  } else {
    // The page is the painter's window: the event's int cannot carry a rectangle.
    QRect w = painter->window();
    page = RECT{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()};
  }
  if (bComparisonPrint) {
    // The host's print job asked for by the comparison window: its page, once.
    if (!bComparisonPrinted && module_ && module_->hCompareWnd) module_->PrintCompareWindow(painter, &page);
    bComparisonPrinted = 1;
    return 1;
  }
  int width = page.right - page.left, height = page.bottom - page.top;
  // A margin of 2 percent on each side: a width of 1000 loses 20 left and right and keeps 960.
  int dx = static_cast<int>(width * 0.02), dy = static_cast<int>(height * 0.02);
  page = RECT{page.left + dx, page.top + dy, page.right - dx, page.bottom - dy};
  int H = std::abs(page.bottom - page.top) - 10;
  // T is the strip for the date line and F the least height of the footer. A page 2000 high keeps
  // 1920 inside its margins, so H is 1910, T is 19 and F is 133.
  int T = static_cast<int>(H * 0.01), F = static_cast<int>(H * 0.07);
  const std::vector<uint16_t> kinds = PrintedKinds(*c);
  // Besides having nothing to draw, an empty list would make the division by count below fail.
  if (kinds.empty()) return 0;
  int count = static_cast<int>(kinds.size());
  int W = std::abs(page.right - page.left);
  // A long information text takes the room it needs from the graphs (at most two fifths of
  // the page; beyond that it is drawn smaller).
  F = std::max(F, std::min(c->pFrame->PrintFooterHeight(*painter, W - 20), H * 2 / 5));
  // The kinds share the rest evenly. With H 1910, T 19 and F 133, two kinds get 879 each.
  int B = (H - F - T) / count;
  RECT header{5, 5, W - 10, T};
  RECT footer{5, T + count * B + 5, W - 15, T + count * B + 5 + F};
  painter->save();
  // After the shift all rectangles count from the corner inside the margins; save and restore keep
  // it from the caller's painter.
  painter->translate(page.left, page.top);
  // The first view printed draws the date line; kinds without a view draw nothing.
  bool headerDrawn = false;
  for (int i = 0; i < count; ++i) {
    int A = T + 5 + i * B;
    RECT band{5, A, W - 10, A + B};
    if (c->pFrame->PrintKind(*painter, kinds[static_cast<size_t>(i)], headerDrawn ? nullptr : &header, band,
                             i == count - 1 ? &footer : nullptr))
      headerDrawn = true;
  }
  painter->restore();
  return 1;
}

// Measuring and sequence events are handled here, and everything else goes on to commandEvent. A
// wrong module number and an unknown event both answer -1.
int CSovBaseApp::DoEventAction(int number, uint16_t event, void* data, int p1, int p2) {
  if (!IsModuleNumber(number)) return -1;
  switch (event) {
    case APLEV_MEASURE_FRAME: return OnMeasureFrame(p1, p2);
    case APLEV_MEASURE_END: return OnMeasureEnd(p1, p2);
    case APLEV_MEASURE_BEGIN: return OnMeasureBegin(p1, p2);
    case APLEV_SEQUENCE_BEGIN: return OnSequenceBegin(p1, p2);
    case APLEV_SEQUENCE_STEP: return OnSequenceStep(p1, p2);
    case APLEV_SEQUENCE_FRAME: return OnSequenceFrame(p1, p2);
    case APLEV_SEQUENCE_END: return OnSequenceEnd(p1, p2);
    case APLEV_SEQUENCE_DATA: return OnSequenceData(p1, data, p2);
    default: return commandEvent(event, data, p1, p2);
  }
}

// Uses module_ without a test, so it depends on the check in DoEventAction. The window key comes
// in p1 for most commands, but the text commands carry the buffer length in p1 and the key in p2.
int CSovBaseApp::commandEvent(uint16_t event, void* data, int p1, int p2) {
  CSovMesModule& m = *module_;
  auto* text = static_cast<char*>(data);
  switch (event) {
    case APLEV_MONITOR: return OnMonitor(keyOf(p1));
    case APLEV_MEASURE: return OnMeasure(keyOf(p1));
    case APLEV_REFERENCE: return OnReference(keyOf(p1));
    case APLEV_MEASURE_KIND4: return OnMeasureKind4(keyOf(p1));
    case APLEV_MEASURE_KIND8: return OnMeasureKind8(keyOf(p1));
    case APLEV_STOP: return OnStop(keyOf(p1));
    case APLEV_SAVE_AS: return OnSaveAs(text, keyOf(p1));
    case APLEV_IGNORED: return OnIgnoredEvent(data);
    case APLEV_SAVE_SELECTED_PROFILE: return OnSaveSelectedProfile(data, keyOf(p1));
    case APLEV_SAVE_TIME_PROFILE: return OnSaveTimeProfile(keyOf(p1));
    case APLEV_SAVE_COMPARISON: return OnSaveComparison();
    case APLEV_LOAD_COMPARISON: return OnLoadComparison();
    case APLEV_EXTRA_COMMAND: return IsOlderBuild() ? -1 : OnExtraCommand(data, keyOf(p1));
    // The query events answer the flags themselves, so 0 means not available rather than an error.
    case APLEV_CAN_MEASURE: return m.bCanMeasure;
    case APLEV_CAN_MONITOR: return m.bCanMonitor;
    case APLEV_CAN_REFERENCE: return m.bCanReference;
    case APLEV_CAN_KIND4:
    case APLEV_CAN_KIND8: return 0;
    case APLEV_CAN_DARK: return m.bCanDark;
    case APLEV_CAN_SETUP: return m.bCanSetup;
    case APLEV_CAN_TABLE: return m.bDataLoaded;
    case APLEV_CAN_COMPARISON: return m.bOpen;
    case APLEV_FILE_FILTER: return GetFileFilter(text, p1, p2);
    case APLEV_SAVE_MODULE_FILE: return SaveModuleFile(text, p1, p2);
    case APLEV_LOAD_MODULE_FILE: return LoadModuleFile(text, p1);
    case APLEV_GET_FILE_NAME: return FileName(1, text, p1, keyOf(p2));
    case APLEV_SET_FILE_NAME: return FileName(0, text, p1, keyOf(p2));
    case APLEV_GET_COMMENT: return Comment(1, text, p1, keyOf(p2));
    case APLEV_SET_COMMENT: return Comment(0, text, p1, keyOf(p2));
    case APLEV_GET_INFORMATION: return Information(1, text, p1, keyOf(p2));
    case APLEV_SET_INFORMATION: return Information(0, text, p1, keyOf(p2));
    case APLEV_WINDOW_CHECK: return GetGroupOfWindow(keyOf(p1));
    case APLEV_LOAD_STATE: return GetLoadState(keyOf(p1));
    case APLEV_PRINT:
      // p2 cannot carry a rectangle: the page is the painter's window.
      return Print(static_cast<QPainter*>(data), keyOf(p1), nullptr);
    case APLEV_OPEN_TABLE: return OpenTable(keyOf(p1));
    case APLEV_OPEN_COMPARISON: return OpenComparison(p1);
    default: return -1;
  }
}

// The largest of the seven named counts serves as the number of frames, since the kinds in a group
// may hold different numbers of blocks. The extra counts are left out.
int GetMaxBlockCount(const tagGROUPINFO* info) {
  if (!info) return 0;
  return std::max({info->wSampleCount, info->wResultCount, info->wReferenceCount, info->wResult2Count,
                   info->wResult3Count, info->wEmissionCount, info->wDarkCount});
}

// Maps kinds 10 to 16 to their counts. Other kinds, 100 to 105 included, answer 0.
int KindBlockCount(const tagGROUPINFO& info, int kind) {
  switch (kind) {
    case 10: return info.wSampleCount;
    case 11: return info.wResultCount;
    case 12: return info.wReferenceCount;
    case 13: return info.wResult2Count;
    case 14: return info.wResult3Count;
    case 15: return info.wEmissionCount;
    case 16: return info.wDarkCount;
    default: return 0;
  }
}

// Joins lines and drops all blanks. The first line break becomes a carriage return and later ones
// become ", ": "A 1\r\nB\r\nC" gives "A1\rB, C".
std::string JoinTextLines(const std::string& text) {
  std::string out;
  bool first = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += first ? "\r" : ", ";
      first = false;
      // Skips the line feed of the pair just handled. A line feed on its own is copied, while a
      // lone carriage return is dropped.
      ++i;
    } else if (ch != ' ' && ch != '\r') {
      out += ch;
    }
  }
  return out;
}

}  // namespace orvex::framework
