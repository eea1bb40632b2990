/*
 * Runs the host: copies the ini files of a chosen condition, loads the device and measure-module
 * libraries, opens windows for them and answers the commands they send back. InitInstance takes
 * the instance lock and the settings first, then loads devices before modules, and only then
 * selects the active pair. Calls from the libraries come in through a static function that finds
 * the one application object and passes the command code to HostCommand. The tool lists in
 * settings_ are shared by nearly everything here; activeDevice_ and activeModule_ are positions in
 * them, with -1 for none. CloseAll undoes the start, modules before devices.
 */
#include "host/app.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/tables/columndata.h"
#include "host/binding.h"
#include "host/strings.h"
#include "host/util.h"
#include "orvex/datapool.h"
#include "platform/binding.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/hostos/doc_type.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::host {

namespace {

// The command callback receives no object pointer, so it finds the application here. Null before
// construction and after destruction.
std::atomic<COrvexApp*> g_app{nullptr};

// Copies all or nothing: the text and its closing zero must fit, so a size of 8 takes at most 7
// characters. On failure the buffer is left as it was.
bool copyText(const std::string& text, void* data, int size) {
  if (!data || size <= 0 || text.size() >= static_cast<size_t>(size)) return false;
  std::memcpy(data, text.c_str(), text.size() + 1);
  return true;
}

// Replaces the first "%s" of a message text by arg (the argument never acts as a format).
// The text with its "%s" places filled in order.
std::string withArgument(std::string text, const std::string& arg, const std::string& second = {}) {
  size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, arg);
  // The search goes on behind the inserted argument, so a "%s" inside it stays as text: "%s: %s"
  // with "a%s" and "b" gives "a%s: b". Without a second argument the second place becomes empty.
  at = text.find("%s", at + arg.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// Cuts at the last dot only: "a.b.ini" gives "a.b", and a name without a dot comes back whole.
std::string baseNameOf(const std::string& path) {
  std::string name(platform::fileNamePart(path));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The main frame's print command.
constexpr WPARAM kPrintCommand = 57607;

// The host's own filters, at file type indexes 0 and 1. Each has the "description|pattern|" form
// that GetFileFilter also expects from a module, whose filters start at index 2.
constexpr const char* kFileTypes[2] = {"SOV Binary format ( *.bip )|*.bip|", "SOV Text format ( *.txp )|*.txp|"};

}  // namespace

// The paths are made by plain joining, so dir_ must keep its closing separator. Texts set here use
// the initial language; InitInstance sets them again once the language is known.
COrvexApp::COrvexApp(HostUi& ui, std::string executablePath) : ui_(ui), exePath_(std::move(executablePath)) {
  dir_ = std::string(platform::folderPart(exePath_));
  base_ = baseNameOf(exePath_);
  hostIni_ = dir_ + base_ + ".ini";
  factoryFolder_ = dir_ + "FactoryDefault";
  settingRoot_ = dir_ + "Setting";
  settingRegister_ = settingRoot_ + "/Setting.mng";
  settings_.dataName = dir_ + "Sample";
  settings_.supportOS = HostText(IDS_SUPPORTOS, language_);
  // Registered last, so a callback that finds the object also finds its paths set.
  g_app.store(this);
}

COrvexApp::~COrvexApp() {
  alive_.reset();  // calls still queued for the user-interface thread are dropped
  COrvexApp* self = this;
  // Clears the pointer only if it still names this object; another instance registered since then
  // stays reachable.
  g_app.compare_exchange_strong(self, nullptr);
}

COrvexApp* COrvexApp::instance() { return g_app.load(); }

int COrvexApp::MapResourceId(int id) const { return HostIds().map(id, language_); }

const std::string& COrvexApp::Text(int id) const { return HostText(id, language_); }

int COrvexApp::message(int id, UINT style, const std::string& arg, const std::string& second) {
  return ModalMessage(withArgument(Text(id), arg, second), style);
}

// FALSE means the program must not go on: the lock is taken, the host ini cannot be created, or no
// module could be loaded.
BOOL COrvexApp::InitInstance(const std::vector<std::string>& args) {
  // Nothing is read or written before the lock is held, so a start that is turned away leaves the
  // ini files alone.
  if (!lock_.acquire(kInstanceName)) return FALSE;
  // The language comes before the first possible message, since message texts are looked up by it.
  language_ = platform::languageFromIni(platform::factoryDefaultCopy(dir_, base_ + ".INI"));
  settings_.supportOS = HostText(IDS_SUPPORTOS, language_);
  settings_.copyRight = HostText(IDS_COPYRIGHT, language_);
  hostIni_ = platform::resolveNoCase(hostIni_);
  if (!platform::isFile(hostIni_)) {
    std::string source = platform::factoryDefaultCopy(dir_, base_ + ".ini");
    std::string error;
    // A missing host ini is made from the factory default. Without either there are no settings to
    // start from, so the start ends here.
    if (!CopyFileOver(source, hostIni_, &error)) {
      message(IDS_INI_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION, error);
      return FALSE;
    }
  }
  ReadHostSettings(hostIni_.c_str());
  if (!platform::isFolder(settingRoot_)) MakeFolders(settingRoot_.c_str());
  ReadConditionRegister(settingRegister_.c_str());

  platform::DocumentType type{"application/x-orvex-document", "*.sov", "Orvex.Document", "orvex-document",
                              base_, exePath_};
  std::string error;
  platform::registerDocumentType(type, &error);  // the desktop integration is a convenience only

  if (!args.empty()) commandLineFile_ = args.front();

  // Both open records must be complete before StartWithCondition, because LoadDevices hands
  // devOpen_ to each library it opens and ActivateModule later hands over modOpen_.
  devOpen_ = tagDEVOPENINFO{};
  devOpen_.size = static_cast<int32_t>(sizeof(tagDEVOPENINFO));
  devOpen_.hInstance = platform::instanceOf(reinterpret_cast<const void*>(&COrvexApp::CommandProc));
  devOpen_.hWnd = ui_.mainWindow();
  devOpen_.msgProc = &COrvexApp::DeviceMessageProc;
  devOpen_.dataProc = &COrvexApp::DeviceDataProc;
  modOpen_.hInstance = devOpen_.hInstance;
  modOpen_.hWndParent = ui_.viewWindow();
  modOpen_.hostProc = &COrvexApp::CommandProc;

  StartWithCondition(ui_.chooseCondition(settings_));
  // Set when no module was loaded. Devices may be open by then, so they are closed before the
  // start is given up.
  if (quit_) {
    CloseAll();
    return FALSE;
  }
  selectStartModule(0);

  char filter[1024] = {};
  // Comes after the module is selected, since a file type of 2 or more is answered by the active
  // module.
  if (GetFileFilter(settings_.fileType, filter, sizeof filter)) {
    settings_.defaultExtension = FilterDefaultExtension(filter);
  }
  return TRUE;
}

// The device goes first: ActivateModule makes one window per channel of the active device, so a
// module opened before it would get none.
void COrvexApp::selectStartModule(int createFlag) {
  bool deviceSelected = SelectDevice(0);
  SelectModule(settings_.startApplication, createFlag);
  // The order of the tests matters: the module is asked whether it can monitor (yes is 1) before
  // it is told to start (success is 0). The measurement bar is switched only after both.
  if (deviceSelected && settings_.monitorStart && activeModule() &&
      moduleEvent(activeModule(), APLEV_CAN_MONITOR, nullptr, 0, 0) == 1 &&
      moduleEvent(activeModule(), APLEV_MONITOR, nullptr, 0, 0) == 0)
    settings_.barMeasurement = 1;
}

// Returns true when the caller must give up; the operator has then already been told why.
bool COrvexApp::refuseWhileMeasuring() {
  if (!running_.IsMeasuring()) return false;
  message(IDS_MEASURING, MB_OK);
  return true;
}

int COrvexApp::ExitInstance() {
  lock_.release();
  return 0;
}

void COrvexApp::CloseAll() {
  // A run still going is stopped first, by each module that runs one (its Stop, as the main
  // frame's button sends it), and its end awaited with the windows answered: a module closes
  // its windows only once nothing measures in them, and once the exiting flag is set it can
  // no longer reach the device to stop it.
  if (!exiting_ && running_.IsMeasuring()) {
    std::vector<std::pair<HINSTANCE, int>> asked;
    // The stops are sent in a second loop, so an entry that disappears on a stop cannot shift the
    // index of this one. A module running on two channels has two entries but is asked once:
    // (A,1), (A,1), (B,2) gives two stops.
    for (int i = 0; std::optional<tagDEVICEIDTABLE> e = running_.RunningAt(i); ++i) {
      const std::pair<HINSTANCE, int> m(e->hModule, e->nModule);
      if (m.first && std::find(asked.begin(), asked.end(), m) == asked.end()) asked.push_back(m);
    }
    for (const auto& [m, number] : asked) apl::DoEventAction(m, number, APLEV_STOP, nullptr, 0, 0);
    // The result is not tested: closing goes on even when the time limit passes with a run still
    // going.
    platform::pumpUntil([this] { return !running_.IsMeasuring(); }, kCloseStopMs);
  }
  // From here activeDevice() returns null, so the calls made while closing find no device.
  exiting_ = true;
  CloseModules();
  CloseDevices();
  // The flag and the emptied lists let a second CloseAll pass without closing anything twice.
  if (poolInitialised_) Datapool_Terminate();
  poolInitialised_ = false;
}

// TRUE only says that a path was given; it does not tell whether the file could be read. The same
// holds for the next two readers.
BOOL COrvexApp::ReadHostSettings(const char* ini) {
  if (!ini) return FALSE;
  host::ReadHostSettings(ini, settings_);
  return TRUE;
}

BOOL COrvexApp::ReadModuleList(const char* ini) {
  if (!ini) return FALSE;
  host::ReadModuleList(ini, settings_);
  return TRUE;
}

BOOL COrvexApp::ReadConditionRegister(const char* path) {
  if (!path) return FALSE;
  host::ReadConditionRegister(path, settingRoot_, settings_);
  return TRUE;
}

BOOL COrvexApp::WriteConditionRegister(const char* path) {
  return path && host::WriteConditionRegister(path, settings_);
}

// The factory default has a folder of its own; any other condition is a folder below the setting
// root. Condition "Lab" and base name "cam" give Setting/Lab/cam.ini.
std::string COrvexApp::conditionSource(const std::string& condition, const std::string& baseName) const {
  std::string folder = condition == kFactoryDefault ? factoryFolder_ : platform::joinPath(settingRoot_, condition);
  return platform::resolveNoCase(platform::joinPath(folder, baseName + ".ini"));
}

// The source is found by the target's base name. A failure is only noted, so that loading goes on
// and reportIniCopyFailures can show them all in one message.
void COrvexApp::copyIni(const std::string& condition, const std::string& iniPath) {
  std::string error;
  if (!CopyFileOver(conditionSource(condition, baseNameOf(iniPath)), iniPath, &error))
    iniCopyFailures_.push_back(error);
}

void COrvexApp::reportIniCopyFailures() {
  if (iniCopyFailures_.empty()) return;
  std::string lines;
  for (const std::string& line : iniCopyFailures_) lines += (lines.empty() ? "" : "\n") + line;
  iniCopyFailures_.clear();
  message(IDS_INI_COPY_FAILED, MB_OK | MB_ICONEXCLAMATION, lines);
}

// A null or invalid name falls back to the factory default. The copy overwrites the host ini, so
// it must come before the two reads, which would otherwise give the settings of the earlier
// condition.
BOOL COrvexApp::ApplyCondition(const char* name) {
  std::string condition = name && IsConditionName(name) ? name : kFactoryDefault;
  copyIni(condition, hostIni_);
  ReadHostSettings(hostIni_.c_str());
  ReadModuleList(hostIni_.c_str());
  return TRUE;
}

// The "previous" choice is replaced by the stored name before the check, so a stored name that is
// not valid also ends at the factory default.
BOOL COrvexApp::StartWithCondition(const std::string& chosen) {
  std::string name = chosen == kPreviousSetting ? settings_.previousSetting : chosen;
  if (!IsConditionName(name)) name = kFactoryDefault;
  chosenCondition_ = currentCondition_ = name;
  ApplyCondition(name.c_str());
  LoadDevices();
  short modules = LoadModules();
  // Placed after both loads, since each of them may add failures, and before the return for
  // missing modules, so the failures are shown in that case too.
  reportIniCopyFailures();
  if (modules == 0) {
    message(IDS_NO_MODULE, MB_OK);
    quit_ = TRUE;
    return FALSE;
  }
  // The pool is started only once a module is there; the flag tells CloseAll whether there is a
  // pool to end.
  poolInitialised_ = Datapool_Initialize() == 1;
  return TRUE;
}

// The library itself names the ini file it reads, per channel. LoadDevices calls this before
// opening the device, so the device starts with the values of the condition.
void COrvexApp::CopyDeviceIni(const char* condition, tagTOOL_PARAM* entry) {
  char path[260] = {};
  if (!entry || dev::GetIniPath(entry->hModule, path, sizeof path, entry->nChannel) <= 0) return;
  deviceIniPaths_.push_back(path);
  copyIni(condition ? condition : kFactoryDefault, path);
}

void COrvexApp::CopyModuleIni(const char* condition, tagTOOL_PARAM* entry) {
  char path[260] = {};
  if (!entry || apl::GetIniPath(entry->hModule, path, sizeof path) <= 0) return;
  moduleIniPaths_.push_back(path);
  copyIni(condition ? condition : kFactoryDefault, path);
}

// Turns one entry per library into one entry per channel and returns the number of entries. A
// named device whose library fails to load, or which reports no channels, keeps a single entry.
short COrvexApp::LoadDevices() {
  deviceIniPaths_.clear();
  ToolList loaded;
  int n = 1;
  for (tagTOOL_PARAM entry : settings_.devices) {
    ui_.splashStatus(platform::strformatC("[ %s ] Initializing....", entry.szName));
    entry.hModule = LoadModuleLibrary(dir_, entry.szPath);
    // n counts the entries made so far, so the ids can have gaps: a first device with two channels
    // has 10101 for both, and the next device gets 10103.
    entry.nCommandId = 10100 + n;
    if (entry.hModule) {
      CopyDeviceIni(currentCondition_.c_str(), &entry);
      entry.nHandle = dev::OpenEx(entry.hModule, &devOpen_, 0);
    }
    if (!entry.hasName()) continue;
    if (dev::IsImageGrabber(entry.hModule)) ui_.addSelectBarDevice(entry.szName);
    else ui_.addToolMenuItem(entry.szName, entry.nCommandId);
    int count = entry.hModule ? dev::Parameter(entry.hModule, entry.nHandle, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 0)
                              : 0;
    if (count <= 0) {
      loaded.push_back(entry);
      ++n;  // the next device gets a command id of its own
      continue;
    }
    for (int i = 0; i < count; ++i) {
      tagTOOL_PARAM channel = entry;
      channel.nChannel = dev::Parameter(entry.hModule, entry.nHandle, SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, i, 0);
      loaded.push_back(channel);
      ++n;
    }
  }
  settings_.devices = std::move(loaded);
  if (settings_.devices.empty()) ui_.addSelectBarDevice("Nothing.");
  else ui_.removeToolMenuItem(kToolPlaceholderId);
  // Positions in the old list mean nothing in the new one, so no device is active until
  // SelectDevice.
  activeDevice_ = -1;
  return static_cast<short>(settings_.devices.size());
}

// Unlike a device, a module that cannot be loaded leaves the list. Loading does not open it: that
// happens in ActivateModule, when it is selected.
short COrvexApp::LoadModules() {
  moduleIniPaths_.clear();
  ToolList loaded;
  int n = 1;
  std::string dropped;
  for (tagTOOL_PARAM entry : settings_.modules) {
    ui_.splashStatus(platform::strformatC("[ %s ] Initializing....", entry.szName));
    std::string why;
    entry.hModule = LoadModuleLibrary(dir_, entry.szPath, &why);
    if (!entry.hModule) {
      dropped += (dropped.empty() ? "" : "\n") + std::string(entry.szName) + " (" + entry.szPath + "): " +
                 (why.empty() ? std::string("the library could not be loaded") : why);
      continue;
    }
    CopyModuleIni(currentCondition_.c_str(), &entry);
    // n advances only for loaded modules, so the ids run from 10001 without gaps, in step with the
    // positions in the list.
    entry.nCommandId = 10000 + n++;
    ui_.addSelectBarModule(entry.szName);
    loaded.push_back(entry);
  }
  // The others start; the operator learns which were left out and why, once. (Without any
  // module the start ends with its own message.)
  if (!dropped.empty() && !loaded.empty()) message(IDS_MODULES_DROPPED, MB_OK | MB_ICONEXCLAMATION, dropped);
  settings_.modules = std::move(loaded);
  if (settings_.modules.empty()) ui_.addSelectBarModule("Nothing.");
  activeModule_ = -1;
  return static_cast<short>(settings_.modules.size());
}

BOOL COrvexApp::CloseModules() {
  for (tagTOOL_PARAM& m : settings_.modules)
    if (m.hasName()) apl::CloseModule(m.hModule, m.nHandle);
  settings_.modules.clear();
  clearModuleWindows();
  activeModule_ = -1;
  return TRUE;
}

BOOL COrvexApp::CloseDevices() {
  for (tagTOOL_PARAM& d : settings_.devices) {
    if (!d.hasName()) continue;
    dev::CloseEx(d.hModule, d.nHandle);
    ui_.removeToolMenuItem(d.nCommandId);
  }
  settings_.devices.clear();
  activeDevice_ = -1;
  return TRUE;
}

tagTOOL_PARAM* COrvexApp::activeModule() {
  if (activeModule_ < 0 || activeModule_ >= static_cast<int>(settings_.modules.size())) return nullptr;
  tagTOOL_PARAM* m = &settings_.modules[static_cast<size_t>(activeModule_)];
  return m->hasName() ? m : nullptr;
}

tagTOOL_PARAM* COrvexApp::activeDevice() {
  if (exiting_ || activeDevice_ < 0 || activeDevice_ >= static_cast<int>(settings_.devices.size())) return nullptr;
  tagTOOL_PARAM* d = &settings_.devices[static_cast<size_t>(activeDevice_)];
  return d->hasName() ? d : nullptr;
}

// Closes the old module with its windows, then opens the new one and gives it a window per channel
// of the active device. Without an active device the module is opened with no windows, which still
// counts as success.
BOOL COrvexApp::ActivateModule(tagTOOL_PARAM* previous, tagTOOL_PARAM* next, int createFlag) {
  // Choosing the module that is already active changes nothing; its windows and data stay.
  if (previous && next && *previous == *next) return TRUE;
  if (!ui_.mainWindow()) return FALSE;
  if (previous) {
    apl::CloseModule(previous->hModule, previous->nHandle);
    ui_.removeModuleWindows(previous->nHandle);
    clearModuleWindows();
    focused_ = 0;
  }
  if (next) {
    // The handle is written into the list entry itself, where later events and the closing look
    // for it.
    next->nHandle = apl::OpenModule(next->hModule, &modOpen_);
    if (tagTOOL_PARAM* d = activeDevice()) {
      int count = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 0);
      for (int i = 0; i < count; ++i) {
        int ch = dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, i, 0);
        // A channel without a valid id, or one whose window cannot be made, is passed over and the
        // others go on: ids 1, 0 and 2 give two windows.
        if (ch <= 0) continue;
        int window = apl::CreateUI(next->hModule, next->nHandle, createFlag);
        if (!window) continue;
        ui_.enterModuleWindow(next->nHandle, window);
        addModuleWindow(window);
        // Ties the window to its channel; the window was created without being told which one it
        // serves.
        apl::SetMesLogUnitID(next->hModule, next->nHandle, window, ch);
      }
    }
  }
  return TRUE;
}

BOOL COrvexApp::SelectDevice(int position) {
  if (refuseWhileMeasuring()) return FALSE;
  if (position < 0 || position >= static_cast<int>(settings_.devices.size())) return FALSE;
  tagTOOL_PARAM& d = settings_.devices[static_cast<size_t>(position)];
  if (!d.hasName() || !d.hModule) return FALSE;
  // Set before the panel is made, so the device stays active even when it has no panel and the
  // answer is FALSE.
  activeDevice_ = position;
  d.hPanel = static_cast<HWND>(dev::CreateUI(d.hModule, d.nHandle, ui_.mainWindow()));
  return d.hPanel != 0;
}

BOOL COrvexApp::SelectModule(int position, int createFlag) {
  if (refuseWhileMeasuring()) return FALSE;
  if (position < 0 || position >= static_cast<int>(settings_.modules.size())) return FALSE;
  tagTOOL_PARAM* previous = activeModule();
  tagTOOL_PARAM* next = &settings_.modules[static_cast<size_t>(position)];
  if (!ActivateModule(previous, next, createFlag)) return FALSE;
  // Moved only after the switch. While ActivateModule runs, activeModule() still gives the
  // previous module.
  activeModule_ = position;
  return TRUE;
}

// Returns -1 when there is no module, otherwise the module's own answer. What counts as success
// depends on the event.
int COrvexApp::moduleEvent(tagTOOL_PARAM* module, uint16_t event, void* data, int p1, int p2) {
  if (!module || !module->hasName()) return -1;
  return apl::DoEventAction(module->hModule, module->nHandle, event, data, p1, p2);
}

tagTOOL_PARAM* COrvexApp::deviceOfChannel(int channel) {
  for (tagTOOL_PARAM& d : settings_.devices)
    if (d.hasName() && d.nChannel == channel) return &d;
  return nullptr;
}

tagTOOL_PARAM* COrvexApp::deviceOfHandle(int hdev) {
  for (tagTOOL_PARAM& d : settings_.devices)
    if (d.hasName() && d.nHandle == hdev) return &d;
  return nullptr;
}

// get is 1 to read and 0 to write value. An unknown channel gives 0, which a caller cannot tell
// from a parameter that is 0.
int COrvexApp::deviceParameter(int channel, int code, int get, void* buffer, int value) {
  tagTOOL_PARAM* d = deviceOfChannel(channel);
  return d ? dev::Parameter(d->hModule, d->nHandle, code, get, buffer, value, channel) : 0;
}

// The record has the instance in bytes 0 to 3, the handle in 4 to 7 and at most 127 characters of
// the name from byte 12; bytes 8 to 11 stay zero. Any size but the exact one is refused.
int COrvexApp::fillPluginRecord(void* data, int size, const tagTOOL_PARAM* entry) {
  if (!data || size != OPMCMD_PLUGIN_RECORD_SIZE || !entry) return 0;
  auto* bytes = static_cast<uint8_t*>(data);
  std::memset(bytes, 0, OPMCMD_PLUGIN_RECORD_SIZE);
  uint32_t instance = entry->hModule;
  int32_t handle = entry->nHandle;
  std::memcpy(bytes, &instance, 4);
  std::memcpy(bytes + 4, &handle, 4);
  std::memcpy(bytes + 12, entry->szName, std::min<size_t>(std::strlen(entry->szName), 127));
  return 1;
}

// Libraries may still call while the program ends; without an application object the answer is 0.
int COrvexApp::CommandProc(HINSTANCE module, int moduleNumber, uint16_t code, void* data, int p1, int p2) {
  COrvexApp* app = instance();
  return app ? app->HostCommand(module, moduleNumber, code, data, p1, p2) : 0;
}

// The meaning of data, p1 and p2 changes with the code: p1 is a buffer size for some commands and
// a channel, group or window for others. Failure is -1 for the file names but 0 for most lookups,
// and so is an unknown code.
int COrvexApp::HostCommand(HINSTANCE module, int moduleNumber, uint16_t code, void* data, int p1, int p2) {
  switch (code) {
    case OPMCMD_FILE_SAMPLENAME:
      return copyText(baseNameOf(settings_.dataName), data, p1) ? static_cast<int>(baseNameOf(settings_.dataName).size())
                                                                 : -1;
    case OPMCMD_FILE_DEFAULTDIR: {
      std::string folder(platform::folderPart(settings_.dataName));
      return copyText(folder, data, p1) ? static_cast<int>(folder.size()) : -1;
    }
    case OPMCMD_PLUGIN: {
      tagTOOL_PARAM* d = deviceOfHandle(static_cast<short>(p2));
      return fillPluginRecord(data, p1, d) ? d->nHandle : 0;
    }
    case OPMCMD_PLUGIN_COUNT:
    case OPMCMD_DEVICE_COUNT:
      // Counts entries, not libraries: a device with two channels counts as two, because
      // LoadDevices made two entries of it.
      return static_cast<int>(std::count_if(settings_.devices.begin(), settings_.devices.end(),
                                            [](const tagTOOL_PARAM& d) { return d.hasName(); }));
    case OPMCMD_PLUGIN_ACTIVE: {
      tagTOOL_PARAM* d = activeDevice();
      // Answers with the channel number, where the lookup by handle above answers with the handle.
      return fillPluginRecord(data, p1, d) ? d->nChannel : 0;
    }
    case OPMCMD_PLUGIN_TYPE: {
      tagTOOL_PARAM* d = deviceOfHandle(static_cast<short>(p1));
      return d ? (dev::IsImageGrabber(d->hModule) ? 1 : 2) : 0;
    }
    case OPMCMD_DEVICE_NAME: return deviceParameter(p2, SOVAPI_PARAM_DEVICE_NAME, 1, data, p1);
    case OPMCMD_TYPE_LIVE:
    case OPMCMD_TYPE_SNAP:
    case OPMCMD_TYPE_SEQUENCE:
      return StartMeasurement(module, moduleNumber, code, static_cast<const tagSOVMES_MEASURE_ITEM*>(data), p1);
    case OPMCMD_TYPE_ABORT: return StopMeasurement(static_cast<const tagSOVMES_MEASURE_ITEM*>(data), p1);
    case OPMCMD_ACQUIRE_MEASUREMENT: return AcquireMeasurement(static_cast<double*>(data), p1, p2);
    case OPMCMD_ACQUIRE_IODATA:
      // Tested separately because deviceParameter gives 0 for an unknown channel, which the next
      // line would turn into -1, the answer for a refused write.
      if (!deviceOfChannel(p1)) return 0;
      return deviceParameter(p1, SOVAPI_PARAM_IODATA, 0, data, p2) != 0 ? 0 : -1;
    case OPMCMD_EVENT_ENDPOINT: return EndPoint(p1);
    case OPMCMD_EVENT_SATURATION: OnDeviceMessage(DEVMSG_SATURATION, nullptr, p1, p2); return 0;
    case OPMCMD_UIEVENT_DESTROYWND:
      ui_.forgetModuleWindow(p1);
      // Both lists must drop the window; if it stayed here, windowOfGroup would go on asking the
      // module about it.
      forgetModuleWindow(p1);
      return 0;
    case OPMCMD_UIEVENT_DARKMES: {
      tagTOOL_PARAM* d = activeDevice();
      if (!d) return 0;
      int channel = p1;
      ui_.waitCursor(true);
      // Measures the one channel named in p1, on the active device. The call returns only with its
      // answer, hence the wait cursor around it.
      int answer = dev::Measurement(d->hModule, d->nHandle, SOVAPI_MEAS_DARK, &channel, 1, p2);
      ui_.waitCursor(false);
      return answer;
    }
    case OPMCMD_PRINT: platform::sendMessage(ui_.mainWindow(), platform::WM_COMMAND, kPrintCommand, 0); return 0;
    case OPMCMD_MEMORY_COUNT: return Datapool_GetGroupCount();
    case OPMCMD_MEMORY_GROUPID: return Datapool_GetGroupIDFromIndex(p1);
    case OPMCMD_MEMORY_CREATEGROUP: return Datapool_CreateGroupID();
    case OPMCMD_MEMORY_DELETEGROUP: return Datapool_DeleteGroupID(p1);
    case OPMCMD_MEMORY_ALLOCMEM: return Datapool_AllocGroup(p1, static_cast<const tagGROUPINFO*>(data));
    case OPMCMD_MEMORY_DELETEMEM: return Datapool_ClearGroup(p1);
    case OPMCMD_MEMORY_DELETEONE: return Datapool_DeleteBlockData(p1, p2);
    case OPMCMD_MEMORY_TOFILE: return SaveToFileCommand(static_cast<const char*>(data), p1, static_cast<uint16_t>(p2));
    case OPMCMD_MEMORY_FROMFILE:
      return LoadGroupFile(static_cast<const char*>(data), p1, static_cast<uint16_t>(p2), activeModule()) ? 1 : 0;
    case OPMCMD_MEMORY_FILEFILTER: {
      if (!data || p1 <= 0) return 1;
      auto* out = static_cast<char*>(data);
      std::memset(out, 0, static_cast<size_t>(p1));
      size_t used = 0;
      for (const char* text : kFileTypes) {
        size_t len = std::strlen(text);
        // The strict comparison keeps one byte for the closing zero. The texts have 34 and 32
        // characters, so 67 bytes hold both, while 66 hold only the first. A text that does not
        // fit is left out whole.
        if (len < static_cast<size_t>(p1) - used) {
          std::memcpy(out + used, text, len);
          used += len;
        }
      }
      return 1;
    }
    case OPMCMD_PARAM_CHANNEL: return deviceParameter(p1, SOVAPI_PARAM_CHANNEL, 1, nullptr, 0);
    case OPMCMD_PARAM_GETCOUNT: return deviceParameter(p1, SOVAPI_PARAM_COUNT, 1, nullptr, 0);
    case OPMCMD_PARAM_SETCOUNT: return deviceParameter(p1, SOVAPI_PARAM_COUNT, 0, nullptr, p2);
    case OPMCMD_PARAM_GETEXPOTIME: return deviceParameter(p1, SOVAPI_PARAM_EXPOTIME, 1, nullptr, 0);
    case OPMCMD_PARAM_SETEXPOTIME: return deviceParameter(p1, SOVAPI_PARAM_EXPOTIME, 0, nullptr, p2);
    case OPMCMD_PARAM_SETAVERAGE: return deviceParameter(p1, SOVAPI_PARAM_AVERAGE, 0, nullptr, p2);
    case OPMCMD_PARAM_GETAVERAGE: return deviceParameter(p1, SOVAPI_PARAM_AVERAGE, 1, nullptr, 0);
    case OPMCMD_PARAM_SETSHUTTER: return deviceParameter(p1, SOVAPI_PARAM_SHUTTER, 0, nullptr, p2);
    case OPMCMD_PARAM_SETINTERVAL: return deviceParameter(p1, SOVAPI_PARAM_INTERVAL, 0, nullptr, p2);
    case OPMCMD_PARAM_CHECKINTERVAL: return deviceParameter(p1, SOVAPI_PARAM_CHECKINTERVAL, 0, nullptr, p2);
    // The window remembered here is the one that later save, table and comparison commands are
    // sent to, since they carry no window of their own.
    case OPMCMD_UIEVENT_FOCUS: focused_ = p1; return 0;
    case OPMCMD_IMAGE_PARAMETERS:
      return data && p1 ? deviceParameter(p2, SOVAPI_PARAM_IMAGE_PARAMETERS, 1, data, p1) : 0;
    case OPMCMD_MEAS_CONDITION:
      if (data && p1) {
        char name[255] = {};
        std::memcpy(name, currentCondition_.data(), std::min<size_t>(currentCondition_.size(), 254));
        std::memcpy(data, name, sizeof name);
      }
      return 0;
    case OPMCMD_MEASURE_MENU: {
      // This value and the two below share one lock, held only for the assignment.
      std::lock_guard<std::mutex> guard(storedLock_);
      measureMenu_ = p1;
      return 0;
    }
    case OPMCMD_ABSORPTION: {
      std::lock_guard<std::mutex> guard(storedLock_);
      absorption_ = p1;
      return 0;
    }
    case OPMCMD_MEASURE_DISTANCE:
      if (data) {
        std::lock_guard<std::mutex> guard(storedLock_);
        distance_ = platform::toDoubleC(static_cast<const char*>(data));
      }
      return 0;
    default: return 0;
  }
}

BOOL COrvexApp::GetFileFilter(int index, char* buffer, int size) {
  if (!buffer || size <= 0 || index < 0) return FALSE;
  if (index < 2) return copyText(kFileTypes[index], buffer, size);
  tagTOOL_PARAM* module = activeModule();
  if (!module) return FALSE;
  // The module is told 1024, one less than the real size, so the last byte stays zero and the text
  // has an end.
  char text[1025] = {};
  if (moduleEvent(module, APLEV_FILE_FILTER, text, 1024, 0) <= 0) return FALSE;
  // Pair k - 1 (from 1) of the module's "description|pattern|" pairs.
  std::string all(text);
  size_t start = 0;
  for (int pair = 1;; ++pair) {
    size_t first = all.find('|', start);
    if (first == std::string::npos) return FALSE;
    size_t second = all.find('|', first + 1);
    if (second == std::string::npos) return FALSE;
    // Index 3 asks for pair 2: in "A|*.a|B|*.b|" the first pass moves start to 6 and the second
    // returns "B|*.b|". Too few pairs, or a last one without its closing bar, end in FALSE above.
    if (pair == index - 1) return copyText(all.substr(start, second + 1 - start), buffer, size);
    start = second + 1;
  }
}

// Makes a window in the active module and, when a path is given, loads the file into it. A null
// path leaves an empty window and is a success.
BOOL COrvexApp::OpenModuleWindow(const char* path) {
  tagTOOL_PARAM* module = activeModule();
  if (!module) return FALSE;
  // A new window (File New, Open, a dropped file) waits until the measurement has ended.
  if (refuseWhileMeasuring()) return FALSE;
  int window = apl::CreateUI(module->hModule, module->nHandle, 1);
  if (!window) {
    ui_.messageBox("Miss!. Create Window.", settings_.softwareName, MB_OK);
    return FALSE;
  }
  ui_.enterModuleWindow(module->nHandle, window);
  addModuleWindow(window);
  if (!path) return TRUE;
  // Cleared before the load, so that the reason shown afterwards belongs to this file and not to
  // an earlier one.
  fileError_.clear();
  fileErrorShown_ = false;
  if (apl::SetMesDataFile(module->hModule, module->nHandle, window, path)) return TRUE;
  // Nothing of the failed file stays: the window, its Window-menu entry; the operator
  // learns which file and why (unless the reader already said so).
  ui_.dropModuleWindow(window);
  apl::DestroyUI(module->hModule, module->nHandle, window);
  forgetModuleWindow(window);
  if (!fileErrorShown_)
    message(IDS_OPEN_FILE_FAILED, MB_OK | MB_ICONEXCLAMATION, path,
            fileError_.empty() ? std::string("The measure module could not read the file.") : fileError_);
  return FALSE;
}

void COrvexApp::addModuleWindow(int window) {
  std::lock_guard<std::mutex> guard(windowsLock_);
  moduleWindows_.push_back(window);
}

void COrvexApp::forgetModuleWindow(int window) {
  std::lock_guard<std::mutex> guard(windowsLock_);
  moduleWindows_.erase(std::remove(moduleWindows_.begin(), moduleWindows_.end(), window), moduleWindows_.end());
}

void COrvexApp::clearModuleWindows() {
  std::lock_guard<std::mutex> guard(windowsLock_);
  moduleWindows_.clear();
}

// Finds the window that shows a group by asking the module about each one; when none matches, the
// focused window is returned.
int COrvexApp::windowOfGroup(tagTOOL_PARAM* module, int group) {
  std::vector<int> windows;
  {
    std::lock_guard<std::mutex> guard(windowsLock_);
    // The list is copied so that the module is asked without the lock. An event handler that
    // closes a window comes back through forgetModuleWindow, which would wait forever for a lock
    // held here.
    windows = moduleWindows_;
  }
  for (int window : windows)
    if (moduleEvent(module, APLEV_WINDOW_CHECK, nullptr, window, 0) == group) return window;
  return focused_;
}

// Sends an event for the focused window. The module is first asked about that window, and a
// negative answer stops the command; after that only 0 counts as success.
BOOL COrvexApp::relayToModule(uint16_t event, void* data) {
  tagTOOL_PARAM* module = activeModule();
  if (!module || moduleEvent(module, APLEV_WINDOW_CHECK, nullptr, focused_, 0) < 0) return FALSE;
  return moduleEvent(module, event, data, focused_, 0) == 0;
}

BOOL COrvexApp::SaveAsToModule(const char* path, char* buffer) {
  tagTOOL_PARAM* module = activeModule();
  if (!module || moduleEvent(module, APLEV_WINDOW_CHECK, nullptr, focused_, 0) < 0) return FALSE;
  // The comment goes first so that the module has it when it writes the file. Here the window is
  // the second number, not the first as in the save event, and the answer is not tested.
  moduleEvent(module, APLEV_SET_COMMENT, buffer, 4, focused_);
  return moduleEvent(module, APLEV_SAVE_AS, const_cast<char*>(path), focused_, 0) == 0;
}

BOOL COrvexApp::SaveSelectedProfile(const char* path) {
  return relayToModule(APLEV_SAVE_SELECTED_PROFILE, const_cast<char*>(path));
}
BOOL COrvexApp::SaveTimeProfile(const char* path) {
  return relayToModule(APLEV_SAVE_TIME_PROFILE, const_cast<char*>(path));
}
BOOL COrvexApp::SaveComparison(const char* path) {
  return relayToModule(APLEV_SAVE_COMPARISON, const_cast<char*>(path));
}
BOOL COrvexApp::LoadComparison(const char* path) {
  return relayToModule(APLEV_LOAD_COMPARISON, const_cast<char*>(path));
}
// The module gets the address of a local value, which is valid only until this call returns.
BOOL COrvexApp::SendExtraCommand(int value) { return relayToModule(APLEV_EXTRA_COMMAND, &value); }

BOOL COrvexApp::CanOpenTable() {
  // The module test is needed: without a module moduleEvent gives -1, which would pass as a yes
  // here.
  return activeModule() && moduleEvent(activeModule(), APLEV_CAN_TABLE, nullptr, focused_, 0) != 0;
}
// Needs no test of its own, as moduleEvent does nothing when there is no module.
void COrvexApp::OnTable() { moduleEvent(activeModule(), APLEV_OPEN_TABLE, nullptr, focused_, 0); }
BOOL COrvexApp::CanOpenComparison() {
  return activeModule() && moduleEvent(activeModule(), APLEV_CAN_COMPARISON, nullptr, focused_, 0) != 0;
}
void COrvexApp::OnComparison() { moduleEvent(activeModule(), APLEV_OPEN_COMPARISON, nullptr, focused_, 0); }

BOOL COrvexApp::PropertiesText(std::string& out) {
  tagTOOL_PARAM* d = activeDevice();
  if (!d) return FALSE;
  std::vector<char> buffer(16384, '\0');
  if (!dev::Parameter(d->hModule, d->nHandle, SOVAPI_PARAM_IMAGE_PARAMETERS, 1, buffer.data(),
                      static_cast<int>(buffer.size()), d->nChannel))
    return FALSE;
  // Ends the text even when the device has filled the whole buffer. On the FALSE returns above,
  // out keeps its old content.
  buffer.back() = '\0';
  out = buffer.data();
  return TRUE;
}

}  // namespace orvex::host
