#include "host/binding.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/binding.h"

namespace orvex::host {
namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<platform::Library>> byPath;
  std::map<HINSTANCE, platform::Library*> byHandle;
};

Registry& registry() {
  // Libraries stay loaded until the process ends: the registry is never destroyed.
  static Registry* r = new Registry;
  return *r;
}

template <typename Fn>
Fn entryOf(HINSTANCE m, const char* name) {
  return reinterpret_cast<Fn>(ModuleEntry(m, name));
}

short h16(int value) { return static_cast<short>(value); }

}  // namespace

HINSTANCE LoadModuleLibrary(const std::string& folder, const std::string& windowsName, std::string* error) {
  std::string path = platform::resolveLibrary(folder, windowsName);
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!path.empty()) {
    auto it = r.byPath.find(path);
    if (it != r.byPath.end()) return it->second->instance();
  }
  auto library = platform::Library::load(folder, windowsName, error);
  if (!library) return 0;
  HINSTANCE h = library->instance();
  r.byHandle[h] = library.get();
  r.byPath[library->path()] = std::move(library);
  return h;
}

void* ModuleEntry(HINSTANCE module, const char* name) {
  if (!module) return nullptr;
  Registry& r = registry();
  platform::Library* library = nullptr;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byHandle.find(module);
    if (it == r.byHandle.end()) return nullptr;
    library = it->second;
  }
  return library->entry(name);
}

namespace dev {

int OpenEx(HINSTANCE m, const tagDEVOPENINFO* info, int reserved) {
  if (!info || info->size != static_cast<int32_t>(sizeof(tagDEVOPENINFO))) return -1;
  auto fn = entryOf<DEV_OPENEX_PROC>(m, "DEV_OpenEx");
  return fn ? fn(info, reserved) : -1;
}

int CloseEx(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_CLOSEEX_PROC>(m, "DEV_CloseEx");
  return fn ? fn(h16(hdev)) : -1;
}

int GetDLLVersion(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<DEV_STRING_PROC>(m, "DEV_GetDLLVersion");
  if (!fn) fn = entryOf<DEV_STRING_PROC>(m, "PI_GetDLLVersion");
  return fn ? fn(buffer, size) : -1;
}

int GetDLLDate(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<DEV_STRING_PROC>(m, "DEV_GetDLLDate");
  if (!fn) fn = entryOf<DEV_STRING_PROC>(m, "PI_GetDLLDate");
  return fn ? fn(buffer, size) : -1;
}

int CreateUI(HINSTANCE m, int hdev, HWND parent) {
  auto fn = entryOf<DEV_CREATEUI_PROC>(m, "DEV_CreateUI");
  return fn ? fn(h16(hdev), parent) : 0;
}

int DestroyUI(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_DESTROYUI_PROC>(m, "DEV_DestroyUI");
  return fn ? fn(h16(hdev)) : -1;
}

int SetupPlugIn(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_SETUPPLUGIN_PROC>(m, "DEV_SetupPlugIn");
  return fn ? fn(h16(hdev)) : 0;
}

int IsImageGrabber(HINSTANCE m) {
  auto fn = entryOf<DEV_ISIMAGEGRABBER_PROC>(m, "DEV_IsImageGrabber");
  return fn ? fn() : 0;
}

int GetImageBasicInfo(HINSTANCE m, int hdev, int channel, short* points, short* frames, short* bits, short* heads) {
  if (auto fn = entryOf<SOVAPI_GETIMAGEBASICINFO_PROC>(m, "SOVAPI_GetImageBasicInfo"))
    return fn(h16(hdev), h16(channel), points, frames, bits, heads);
  if (auto fn = entryOf<DEV_GETIMAGEBASICINFOEX_PROC>(m, "DEV_GetImageBasicInfoEx"))
    return fn(h16(hdev), points, frames, bits, heads);
  return -1;
}

int PreProcessRecordImage(HINSTANCE m, int hdev, int channel, int points, int frames) {
  if (auto fn = entryOf<SOVAPI_PREPROCESSRECORDIMAGE_PROC>(m, "SOVAPI_PreProcessRecordImage"))
    return fn(h16(hdev), h16(channel), 0, points, frames, 16, 0);
  if (auto fn = entryOf<DEV_PREPROCESSRECORDIMAGEEX_PROC>(m, "DEV_PreProcessRecordImageEx"))
    return fn(h16(hdev), 0, points, frames, 16, 0);
  return -1;
}

int PostProcessRecordImage(HINSTANCE m, int hdev, int channel, int value) {
  if (auto fn = entryOf<SOVAPI_POSTPROCESSRECORDIMAGE_PROC>(m, "SOVAPI_PostProcessRecordImage"))
    return fn(h16(hdev), h16(channel), value);
  if (auto fn = entryOf<DEV_POSTPROCESSRECORDIMAGE_PROC>(m, "DEV_PostProcessRecordImage"))
    return fn(h16(hdev), value);
  return -1;
}

int RecordImageFrame(HINSTANCE m, double* destination, int hdev, int channel, const RECT* region) {
  if (auto fn = entryOf<SOVAPI_RECORDIMAGEFRAME_PROC>(m, "SOVAPI_RecordImageFrame"))
    return fn(destination, h16(hdev), h16(channel), region);
  if (auto fn = entryOf<DEV_RECORDIMAGEFRAME_PROC>(m, "DEV_RecordImageFrame"))
    return fn(destination, h16(hdev), region, 0, 0, 0, 0, 0, 0, 0, 0);
  return -1;
}

int RecordImageFrameBurst(HINSTANCE m, int hdev, int channel) {
  using Burst = short (*)(HDEV, int, int);
  using OldBurst = short (*)(HDEV, int);
  if (auto fn = entryOf<Burst>(m, "SOVAPI_RecordImageFrameBurst")) return fn(h16(hdev), h16(channel), 0);
  if (auto fn = entryOf<OldBurst>(m, "DEV_RecordImageFrameBurst")) return fn(h16(hdev), 0);
  return -1;
}

int Measurement(HINSTANCE m, int hdev, int type, const int* channels, int count, int extra) {
  auto fn = entryOf<SOVAPI_MEASUREMENT_PROC>(m, "SOVAPI_Measurement");
  return fn ? fn(h16(hdev), h16(type), channels, count, extra) : -1;
}

int Parameter(HINSTANCE m, int hdev, int code, int get, void* buffer, int value, int channel) {
  auto fn = entryOf<SOVAPI_PARAMETER_PROC>(m, "SOVAPI_Parameter");
  return fn ? fn(h16(hdev), h16(code), get, buffer, value, h16(channel)) : -1;
}

int Snap(HINSTANCE m, int hdev, int channel) {
  if (auto fn = entryOf<SOVAPI_SNAP_PROC>(m, "SOVAPI_Snap")) return fn(h16(hdev), h16(channel), 0);
  if (auto fn = entryOf<DEV_SNAP_PROC>(m, "DEV_Snap")) return fn(h16(hdev), 0);
  return -1;
}

int GetIniPath(HINSTANCE m, char* buffer, int size, int channel) {
  auto fn = entryOf<DEV_GETINIPATH_PROC>(m, "DEV_GetIniPath");
  return fn ? fn(buffer, size, channel) : 0;
}

int SetIniParameter(HINSTANCE m) {
  auto fn = entryOf<DEV_SETINIPARAMETER_PROC>(m, "DEV_SetIniParameter");
  return fn ? fn() : 0;
}

}  // namespace dev

namespace apl {

int GetDLLVersion(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC>(m, "AplMod_GetDLLVersion");
  return fn ? fn(buffer, size) : -1;
}

int GetDLLDate(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC>(m, "AplMod_GetDLLDate");
  return fn ? fn(buffer, size) : -1;
}

int OpenModule(HINSTANCE m, const tagSOVMES_OPENMODULE* record) {
  auto fn = entryOf<APLMOD_OPENMODULE_PROC>(m, "AplMod_OpenModule");
  return fn ? fn(record) : -1;
}

int CloseModule(HINSTANCE m, int module) {
  auto fn = entryOf<APLMOD_CLOSEMODULE_PROC>(m, "AplMod_CloseModule");
  return fn ? fn(module) : 0;
}

int CreateUI(HINSTANCE m, int module, int createFlag) {
  auto fn = entryOf<APLMOD_CREATEUI_PROC>(m, "AplMod_CreateUI");
  return fn ? fn(module, 0, createFlag) : 0;
}

int DestroyUI(HINSTANCE m, int module, int windowId) {
  auto fn = entryOf<APLMOD_DESTROYUI_PROC>(m, "AplMod_DestroyUI");
  return fn ? fn(module, windowId, 0) : 0;
}

int SetMesLogUnitID(HINSTANCE m, int module, int windowId, int channel) {
  auto fn = entryOf<APLMOD_SETMESLOGUNITID_PROC>(m, "AplMod_SetMesLogUnitID");
  return fn ? fn(module, windowId, channel) : 0;
}

int SetMesDataFile(HINSTANCE m, int module, int windowId, const char* path) {
  auto fn = entryOf<APLMOD_SETMESDATAFILE_PROC>(m, "AplMod_SetMesDataFile");
  return fn ? fn(module, windowId, path) : 0;
}

int SetupPlugIn(HINSTANCE m, int module, int focusedChannel) {
  auto fn = entryOf<APLMOD_SETUPPLUGIN_PROC>(m, "AplMod_SetupPlugIn");
  return fn ? fn(module, focusedChannel) : 0;
}

int DoEventAction(HINSTANCE m, int module, uint16_t event, void* data, int p1, int p2) {
  auto fn = entryOf<APLMOD_DOEVENTACTION_PROC>(m, "AplMod_DoEventAction");
  return fn ? fn(module, event, data, p1, p2) : -1;
}

int GetIniPath(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC>(m, "AplMod_GetIniPath");
  return fn ? fn(buffer, size) : 0;
}

int SetIniParameter(HINSTANCE m) {
  auto fn = entryOf<APLMOD_SETINIPARAMETER_PROC>(m, "AplMod_SetIniParameter");
  return fn ? fn() : 0;
}

}  // namespace apl
}  // namespace orvex::host
