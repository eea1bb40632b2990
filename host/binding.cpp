/*
 * Loads device and measure-module libraries and forwards calls to the functions they export by
 * name. LoadModuleLibrary comes first: it registers a library and returns the handle that the
 * wrappers in dev and apl take. Each wrapper asks entryOf for the function, which answers from a
 * per-name cache and falls back to the locked registry. A wrapper whose function is missing
 * returns a fixed value, -1 or 0, without calling into the module; otherwise the module's own
 * result goes back unchanged.
 */
#include "host/binding.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "platform/binding.h"

namespace orvex::host {
namespace {

// byPath owns the libraries and byHandle only borrows them, so an entry dropped from byPath would
// leave a dangling pointer in byHandle. Both maps are read and changed with lock held.
struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<platform::Library>> byPath;
  std::map<HINSTANCE, platform::Library*> byHandle;
};

// Built on first use, and the language makes that first call thread-safe. As nothing destroys it,
// wrappers called during static destruction still find their libraries.
Registry& registry() {
  // Libraries stay loaded until the process ends: the registry is never destroyed.
  static Registry* r = new Registry;
  return *r;
}

// The caller must hold the registry's lock. An unknown handle gives null and adds nothing to the
// map.
platform::Library* libraryOf(Registry& r, HINSTANCE module) {
  auto it = r.byHandle.find(module);
  return it == r.byHandle.end() ? nullptr : it->second;
}

// The answers of one entry-point name, kept per library. A loaded library is never
// unloaded and its symbols never change, so the first look-up in a library answers every
// later call, a missing entry point (null) as well; a handle no library has is looked up
// again on each call. Slots are filled under the registry's lock and published by the
// count, so a call that finds its library among them takes no lock.
class KeptEntry {
 public:
  explicit constexpr KeptEntry(const char* name) : name_(name) {}

  void* in(HINSTANCE module) {
    if (!module) return nullptr;
    // Pairs with the release store below: a thread that reads a count of 3 also sees slots 0 to 2
    // fully written.
    const int used = used_.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
      if (slots_[i].module == module) return slots_[i].entry;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    platform::Library* library = libraryOf(r, module);
    // Nothing is kept for an unknown handle, because a later load may still register it.
    if (!library) return nullptr;
    // Relaxed is enough here, since the count changes only under the lock now held.
    const int now = used_.load(std::memory_order_relaxed);
    // Another thread may have added this library between the first scan and the lock. Only the
    // slots from used onwards are new; searching them avoids a duplicate slot.
    for (int i = used; i < now; ++i)
      if (slots_[i].module == module) return slots_[i].entry;
    void* entry = library->entry(name_);
    if (now < kSlots) {
      // The slot must be complete before the count rises, because readers without the lock trust
      // every slot below the count. A filled slot is not written again.
      slots_[now] = {module, entry};
      used_.store(now + 1, std::memory_order_release);
    }
    return entry;
  }

 private:
  static constexpr int kSlots = 16;  // libraries past these are looked up on every call
  struct Slot {
    HINSTANCE module;
    void* entry;
  };
  const char* name_;
  Slot slots_[kSlots]{};
  std::atomic<int> used_{0};
};

// An entry point's name as a template argument, so that each name has its kept answers.
template <size_t N>
struct EntryName {
  // N counts the terminating null, so the copy is a complete C string: "DEV_Snap" gives N = 9.
  constexpr EntryName(const char (&text)[N]) { std::copy_n(text, N, name); }
  char name[N];
};

// Each pair of function type and name gets its own static KeptEntry. constinit has it built before
// any code runs, so calls need no initialisation guard. The name pointer stays valid because a
// class-type template argument has static storage. The cast is unchecked: Fn must match the
// exported function's real signature.
template <typename Fn, EntryName name>
Fn entryOf(HINSTANCE m) {
  static constinit KeptEntry kept(name.name);
  return reinterpret_cast<Fn>(kept.in(m));
}

// Narrows handles, channels and codes to the 16 bits the device functions take. -1 stays -1, but a
// value outside the range of short wraps: 70000 becomes 4464.
short h16(int value) { return static_cast<short>(value); }

}  // namespace

// Loading the same file twice returns the first handle. The lock is held across the load, so two
// threads cannot both load one file; the mutex is not recursive, so code run by the load must not
// come back to the registry on the same thread. An unresolved path still goes on to load, which
// receives error. Returns 0 on failure.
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
  // std::move is only a cast, so path() is still read from a live pointer before the assignment
  // takes ownership. The key has to equal what resolveLibrary gives for the file, or the look-up
  // above misses it.
  r.byPath[library->path()] = std::move(library);
  return h;
}

// Takes names known only at run time, so it keeps no answer and asks the library on each call. The
// lock covers just the map look-up; the pointer stays good afterwards because libraries are not
// removed.
void* ModuleEntry(HINSTANCE module, const char* name) {
  if (!module) return nullptr;
  Registry& r = registry();
  platform::Library* library = nullptr;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    library = libraryOf(r, module);
  }
  return library ? library->entry(name) : nullptr;
}

namespace dev {

// A record whose size field differs from this build's structure is refused before the module sees
// it. That refusal and a missing function both give -1.
int OpenEx(HINSTANCE m, const tagDEVOPENINFO* info, int reserved) {
  if (!info || info->size != static_cast<int32_t>(sizeof(tagDEVOPENINFO))) return -1;
  auto fn = entryOf<DEV_OPENEX_PROC, "DEV_OpenEx">(m);
  return fn ? fn(info, reserved) : -1;
}

int CloseEx(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_CLOSEEX_PROC, "DEV_CloseEx">(m);
  return fn ? fn(h16(hdev)) : -1;
}

// The PI_ name is tried only when the DEV_ one is not exported, not when the DEV_ call fails.
int GetDLLVersion(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<DEV_STRING_PROC, "DEV_GetDLLVersion">(m);
  if (!fn) fn = entryOf<DEV_STRING_PROC, "PI_GetDLLVersion">(m);
  return fn ? fn(buffer, size) : -1;
}

int GetDLLDate(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<DEV_STRING_PROC, "DEV_GetDLLDate">(m);
  if (!fn) fn = entryOf<DEV_STRING_PROC, "PI_GetDLLDate">(m);
  return fn ? fn(buffer, size) : -1;
}

int CreateUI(HINSTANCE m, int hdev, HWND parent) {
  auto fn = entryOf<DEV_CREATEUI_PROC, "DEV_CreateUI">(m);
  return fn ? fn(h16(hdev), parent) : 0;
}

int DestroyUI(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_DESTROYUI_PROC, "DEV_DestroyUI">(m);
  return fn ? fn(h16(hdev)) : -1;
}

int SetupPlugIn(HINSTANCE m, int hdev) {
  auto fn = entryOf<DEV_SETUPPLUGIN_PROC, "DEV_SetupPlugIn">(m);
  return fn ? fn(h16(hdev)) : 0;
}

int IsImageGrabber(HINSTANCE m) {
  auto fn = entryOf<DEV_ISIMAGEGRABBER_PROC, "DEV_IsImageGrabber">(m);
  return fn ? fn() : 0;
}

// Prefers the function that takes a channel. The older one has no such argument, so channel is
// dropped and every channel gets the same answer. With neither exported the outputs are left
// untouched.
int GetImageBasicInfo(HINSTANCE m, int hdev, int channel, short* points, short* frames, short* bits, short* heads) {
  if (auto fn = entryOf<SOVAPI_GETIMAGEBASICINFO_PROC, "SOVAPI_GetImageBasicInfo">(m))
    return fn(h16(hdev), h16(channel), points, frames, bits, heads);
  if (auto fn = entryOf<DEV_GETIMAGEBASICINFOEX_PROC, "DEV_GetImageBasicInfoEx">(m))
    return fn(h16(hdev), points, frames, bits, heads);
  return -1;
}

int PreProcessRecordImage(HINSTANCE m, int hdev, int channel, int points, int frames) {
  if (auto fn = entryOf<SOVAPI_PREPROCESSRECORDIMAGE_PROC, "SOVAPI_PreProcessRecordImage">(m))
    return fn(h16(hdev), h16(channel), 0, points, frames, 16, 0);
  if (auto fn = entryOf<DEV_PREPROCESSRECORDIMAGEEX_PROC, "DEV_PreProcessRecordImageEx">(m))
    return fn(h16(hdev), 0, points, frames, 16, 0);
  return -1;
}

int PostProcessRecordImage(HINSTANCE m, int hdev, int channel, int value) {
  if (auto fn = entryOf<SOVAPI_POSTPROCESSRECORDIMAGE_PROC, "SOVAPI_PostProcessRecordImage">(m))
    return fn(h16(hdev), h16(channel), value);
  if (auto fn = entryOf<DEV_POSTPROCESSRECORDIMAGE_PROC, "DEV_PostProcessRecordImage">(m))
    return fn(h16(hdev), value);
  return -1;
}

// On the older function the channel is dropped and its eight trailing arguments are passed as
// zero.
int RecordImageFrame(HINSTANCE m, double* destination, int hdev, int channel, const RECT* region) {
  if (auto fn = entryOf<SOVAPI_RECORDIMAGEFRAME_PROC, "SOVAPI_RecordImageFrame">(m))
    return fn(destination, h16(hdev), h16(channel), region);
  if (auto fn = entryOf<DEV_RECORDIMAGEFRAME_PROC, "DEV_RecordImageFrame">(m))
    return fn(destination, h16(hdev), region, 0, 0, 0, 0, 0, 0, 0, 0);
  return -1;
}

// The two signatures differ by the channel argument, so each name must keep its own type.
int RecordImageFrameBurst(HINSTANCE m, int hdev, int channel) {
  using Burst = short (*)(HDEV, int, int);
  using OldBurst = short (*)(HDEV, int);
  if (auto fn = entryOf<Burst, "SOVAPI_RecordImageFrameBurst">(m)) return fn(h16(hdev), h16(channel), 0);
  if (auto fn = entryOf<OldBurst, "DEV_RecordImageFrameBurst">(m)) return fn(h16(hdev), 0);
  return -1;
}

int Measurement(HINSTANCE m, int hdev, int type, const int* channels, int count, int extra) {
  auto fn = entryOf<SOVAPI_MEASUREMENT_PROC, "SOVAPI_Measurement">(m);
  return fn ? fn(h16(hdev), h16(type), channels, count, extra) : -1;
}

int Parameter(HINSTANCE m, int hdev, int code, int get, void* buffer, int value, int channel) {
  auto fn = entryOf<SOVAPI_PARAMETER_PROC, "SOVAPI_Parameter">(m);
  return fn ? fn(h16(hdev), h16(code), get, buffer, value, h16(channel)) : -1;
}

int Snap(HINSTANCE m, int hdev, int channel) {
  if (auto fn = entryOf<SOVAPI_SNAP_PROC, "SOVAPI_Snap">(m)) return fn(h16(hdev), h16(channel), 0);
  if (auto fn = entryOf<DEV_SNAP_PROC, "DEV_Snap">(m)) return fn(h16(hdev), 0);
  return -1;
}

int GetIniPath(HINSTANCE m, char* buffer, int size, int channel) {
  auto fn = entryOf<DEV_GETINIPATH_PROC, "DEV_GetIniPath">(m);
  return fn ? fn(buffer, size, channel) : 0;
}

int SetIniParameter(HINSTANCE m) {
  auto fn = entryOf<DEV_SETINIPARAMETER_PROC, "DEV_SetIniParameter">(m);
  return fn ? fn() : 0;
}

}  // namespace dev

namespace apl {

int GetDLLVersion(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC, "AplMod_GetDLLVersion">(m);
  return fn ? fn(buffer, size) : -1;
}

int GetDLLDate(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC, "AplMod_GetDLLDate">(m);
  return fn ? fn(buffer, size) : -1;
}

int OpenModule(HINSTANCE m, const tagSOVMES_OPENMODULE* record) {
  auto fn = entryOf<APLMOD_OPENMODULE_PROC, "AplMod_OpenModule">(m);
  return fn ? fn(record) : -1;
}

int CloseModule(HINSTANCE m, int module) {
  auto fn = entryOf<APLMOD_CLOSEMODULE_PROC, "AplMod_CloseModule">(m);
  return fn ? fn(module) : 0;
}

int CreateUI(HINSTANCE m, int module, int createFlag) {
  auto fn = entryOf<APLMOD_CREATEUI_PROC, "AplMod_CreateUI">(m);
  return fn ? fn(module, 0, createFlag) : 0;
}

int DestroyUI(HINSTANCE m, int module, int windowId) {
  auto fn = entryOf<APLMOD_DESTROYUI_PROC, "AplMod_DestroyUI">(m);
  return fn ? fn(module, windowId, 0) : 0;
}

int SetMesLogUnitID(HINSTANCE m, int module, int windowId, int channel) {
  auto fn = entryOf<APLMOD_SETMESLOGUNITID_PROC, "AplMod_SetMesLogUnitID">(m);
  return fn ? fn(module, windowId, channel) : 0;
}

int SetMesDataFile(HINSTANCE m, int module, int windowId, const char* path) {
  auto fn = entryOf<APLMOD_SETMESDATAFILE_PROC, "AplMod_SetMesDataFile">(m);
  return fn ? fn(module, windowId, path) : 0;
}

int SetupPlugIn(HINSTANCE m, int module, int focusedChannel) {
  auto fn = entryOf<APLMOD_SETUPPLUGIN_PROC, "AplMod_SetupPlugIn">(m);
  return fn ? fn(module, focusedChannel) : 0;
}

// Module numbers and events go through without h16, unlike the device handles in dev. -1 stands
// for a missing handler, so a caller cannot tell it from a module that answers -1.
int DoEventAction(HINSTANCE m, int module, uint16_t event, void* data, int p1, int p2) {
  auto fn = entryOf<APLMOD_DOEVENTACTION_PROC, "AplMod_DoEventAction">(m);
  return fn ? fn(module, event, data, p1, p2) : -1;
}

// Shares its function type with the version and date calls, but a missing function gives 0 here
// and -1 there.
int GetIniPath(HINSTANCE m, char* buffer, int size) {
  auto fn = entryOf<APLMOD_STRING_PROC, "AplMod_GetIniPath">(m);
  return fn ? fn(buffer, size) : 0;
}

int SetIniParameter(HINSTANCE m) {
  auto fn = entryOf<APLMOD_SETINIPARAMETER_PROC, "AplMod_SetIniParameter">(m);
  return fn ? fn() : 0;
}

}  // namespace apl
}  // namespace orvex::host
