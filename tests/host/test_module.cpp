// A small measure module for the host's tests: the twelve AplMod_ entry points, asking
// the host what a measure module asks while it opens, and probes (TestModule_*) through
// which a test reads what the host passed and sets what the module answers. Built twice:
// with all entry points and, with TEST_MODULE_NO_EVENTS, without AplMod_DoEventAction.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvex/aplmod.h"
#include "orvex/device.h"
#include "platform/binding.h"
#include "platform/files.h"

namespace {

std::recursive_mutex g_lock;
std::map<std::string, int> g_ints;
std::map<std::string, std::string> g_texts;
tagSOVMES_OPENMODULE g_open{};
bool g_isOpen = false;
int g_nextWindow = 1;

int& value(const char* name) { return g_ints[name]; }

bool ours(int module) { return g_isOpen && module == APLMOD_MODULE_NUMBER; }

int host(uint16_t code, void* data, int p1, int p2);

HINSTANCE self() { return orvex::platform::instanceOf(reinterpret_cast<const void*>(&host)); }

int host(uint16_t code, void* data, int p1, int p2) {
  return g_open.hostProc ? g_open.hostProc(self(), APLMOD_MODULE_NUMBER, code, data, p1, p2) : 0;
}

#ifndef TEST_MODULE_NO_EVENTS
// The relayed measurement events, as the framework handles them on the worker thread:
// each is logged ("event:p1:p2;"); "frameAnswer" answers 256, "stepAnswer" 260,
// "judgeAnswer" 263; at 257 the event waits while "holdEnd" is set, then the group
// "autoSaveGroup" is saved through the host to the path "autoSave" (when set) with the
// kind mask "autoSaveMask", answer in "autoSaveAnswer".
int measurementEvent(int module, uint16_t event, void* data, int p1, int p2) {
  std::string path;
  int group = 0, mask = 0, answer = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!ours(module)) return -1;
    g_texts["events"] += std::to_string(event) + ":" + std::to_string(p1) + ":" + std::to_string(p2) + ";";
    if (event == APLEV_SEQUENCE_DATA && data) value("judgeCount") = static_cast<const tagRAWFRAME*>(data)->count;
    if (event == APLEV_MEASURE_FRAME || event == APLEV_SEQUENCE_FRAME) answer = value("frameAnswer");
    if (event == APLEV_SEQUENCE_STEP) answer = value("stepAnswer");
    if (event == APLEV_SEQUENCE_DATA) answer = value("judgeAnswer");
    if (event == APLEV_MEASURE_END) {
      path = g_texts["autoSave"];
      group = value("autoSaveGroup");
      mask = value("autoSaveMask");
    }
  }
  // "holdEnd" keeps the end event in hand until the test clears it.
  if (event == APLEV_MEASURE_END)
    for (;;) {
      {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (!value("holdEnd")) break;
      }
      std::this_thread::yield();
    }
  // The host is called without the module's lock: its message boxes wait for the
  // user-interface thread, which may be reading the probes meanwhile.
  if (!path.empty()) {
    int saved = host(OPMCMD_MEMORY_TOFILE, path.data(), group, mask);
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    value("autoSaveAnswer") = saved;
  }
  return answer;
}
#endif

}  // namespace

extern "C" {

ORVEX_EXPORT int TestModule_Int(const char* name) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  return value(name);
}
ORVEX_EXPORT void TestModule_SetInt(const char* name, int v) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  value(name) = v;
}
// Copied into the caller's buffer under the lock: a worker may change the text right after.
// Answers the text's length; a buffer too small for it receives nothing.
ORVEX_EXPORT int TestModule_Text(const char* name, char* buffer, int size) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  const std::string& text = g_texts[name];
  if (buffer && size > 0 && text.size() < static_cast<size_t>(size)) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}
ORVEX_EXPORT void TestModule_SetText(const char* name, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  g_texts[name] = text ? text : "";
}

ORVEX_EXPORT int AplMod_GetDLLVersion(char* buffer, int size) {
  if (!buffer || size < 4) return -1;
  std::strcpy(buffer, "1.0");
  return 3;
}
ORVEX_EXPORT int AplMod_GetDLLDate(char* buffer, int size) {
  if (!buffer || size < 12) return -1;
  std::strcpy(buffer, "Jan  1 2026");
  return 11;
}

ORVEX_EXPORT int AplMod_GetIniPath(char* buffer, int size) {
  std::string path = orvex::platform::modulePathOf(reinterpret_cast<const void*>(&host));
  path = path.substr(0, path.rfind('.')) + ".ini";
  if (!buffer || path.size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!record) return -1;
  if (g_isOpen) return APLMOD_MODULE_NUMBER;
  g_open = *record;
  g_isOpen = true;
  ++value("opens");
  value("parent") = static_cast<int>(record->hWndParent);
  char name[128] = {}, folder[260] = {};
  value("sampleNameAnswer") = host(OPMCMD_FILE_SAMPLENAME, name, sizeof name, 0);
  value("defaultDirAnswer") = host(OPMCMD_FILE_DEFAULTDIR, folder, sizeof folder, 0);
  g_texts["sampleName"] = name;
  g_texts["defaultDir"] = folder;
  int units = host(OPMCMD_DEVICE_COUNT, nullptr, 0, 0);
  value("units") = units < 0 ? 0 : units;
  std::string names;
  for (int unit = 1; unit <= units; ++unit) {
    char device[64] = {};
    host(OPMCMD_DEVICE_NAME, device, sizeof device, unit);
    names += std::string(device) + ";";
    value("points") += host(OPMCMD_PARAM_CHANNEL, nullptr, unit, 0);
  }
  g_texts["deviceNames"] = names;
  return APLMOD_MODULE_NUMBER;
}

ORVEX_EXPORT int AplMod_CloseModule(int module) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  g_isOpen = false;
  g_open = {};
  ++value("closes");
  g_texts["windows"].clear();
  return 1;
}

ORVEX_EXPORT int AplMod_CreateUI(int module, int, int createFlag) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module) || value("refuseWindows")) return 0;
  value("lastCreateFlag") = createFlag;
  ++value("windowsCreated");
  return g_nextWindow++;
}

ORVEX_EXPORT int AplMod_DestroyUI(int module, int windowId, int) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  ++value("windowsDestroyed");
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesLogUnitID(int module, int windowId, int channel) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return 0;
  g_texts["windows"] += std::to_string(windowId) + ":" + std::to_string(channel) + ";";
  return 1;
}

ORVEX_EXPORT int AplMod_SetMesDataFile(int module, int windowId, const char* path) {
  if (!ours(module) || !path || !*path) return 0;
  int group = host(OPMCMD_MEMORY_CREATEGROUP, nullptr, 0, 0);
  TestModule_SetInt("dataFileGroup", group);
  return host(OPMCMD_MEMORY_FROMFILE, const_cast<char*>(path), group, 1);
}

ORVEX_EXPORT int AplMod_SetupPlugIn(int module, int) { return ours(module) ? 1 : 0; }

#ifndef TEST_MODULE_NO_EVENTS
ORVEX_EXPORT int AplMod_DoEventAction(int module, uint16_t event, void* data, int p1, int p2) {
  if (event >= APLEV_MEASURE_FRAME && event <= APLEV_SEQUENCE_DATA) return measurementEvent(module, event, data, p1, p2);
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (!ours(module)) return -1;
  value("lastEvent") = event;
  value("lastP1") = p1;
  value("lastP2") = p2;
  switch (event) {
    case APLEV_CAN_MEASURE:
    case APLEV_CAN_REFERENCE:
    case APLEV_CAN_SETUP: return 1;
    case APLEV_CAN_MONITOR: return value("canMonitor");
    case APLEV_MONITOR: ++value("monitorStarts"); return 0;
    case APLEV_CAN_DARK: return 0;
    case APLEV_FILE_FILTER: {
      const std::string& filter = g_texts["filter"];
      if (!data || p1 <= 0 || filter.empty() || filter.size() >= static_cast<size_t>(p1)) return 0;
      std::memcpy(data, filter.c_str(), filter.size() + 1);
      return static_cast<int>(filter.size());
    }
    case APLEV_SAVE_MODULE_FILE:
      g_texts["savedPath"] = data ? static_cast<const char*>(data) : "";
      value("savedGroup") = p1;
      value("savedMask") = p2;
      return value("saveAnswer");
    case APLEV_LOAD_MODULE_FILE:
      g_texts["loadedPath"] = data ? static_cast<const char*>(data) : "";
      // A refusal with its cause, as a module's reader notes it ("loadRefusal").
      if (!g_texts["loadRefusal"].empty()) orvex::platform::noteFileRefused(g_texts["loadedPath"], g_texts["loadRefusal"]);
      return value("loadAnswer");
    case APLEV_WINDOW_CHECK: return value("windowCheck");
    case APLEV_LOAD_STATE: return value("loadState");
    case APLEV_SET_COMMENT: g_texts["comment"] = data ? static_cast<const char*>(data) : ""; return 0;
    case APLEV_SAVE_AS:
      return host(OPMCMD_MEMORY_TOFILE, data, value("saveGroup"), value("saveMaskForSaveAs")) == 1 ? 0 : -1;
    case APLEV_CAN_TABLE:
    case APLEV_CAN_COMPARISON: return 1;
    case APLEV_OPEN_TABLE:
    case APLEV_OPEN_COMPARISON: ++value("opened"); return 0;
    default: return -1;
  }
}
#endif

ORVEX_EXPORT int AplMod_SetIniParameter(void) { return 1; }

}  // extern "C"
