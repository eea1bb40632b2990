// libDelaydev.so ("delaydev.dll"): the exported entry points over the one application
// object, which is built when the library is loaded (with the plug-in's windows) and saves
// its settings when the library is unloaded.
#include <cstdint>

#include "orvex/plugin.h"
#include "platform/files.h"
#include "plugins/delaydev/delaydev_app.h"
#include "plugins/delaydev/windows/dialog_manager.h"

namespace {

using orvex::delaydev::CDelaydevApp;

struct Application {
  Application() { orvex::delaydev::setDialogManagerFactory(&orvex::delaydev::makeDialogManager); }
  CDelaydevApp app{orvex::platform::hostProgramFolder()};
  ~Application() { app.ExitInstance(); }
};
Application theApp;

// The body of both parameter entry points: they have no effect.
int parameterNoOp(intptr_t) { return -1; }

}  // namespace

extern "C" {

ORVEX_EXPORT int DEV_OpenEx(const tagDEVOPENINFO* info, int /*reserved*/) { return theApp.app.DEV_OpenEx(info); }
ORVEX_EXPORT int DEV_CloseEx(int handle) { return theApp.app.DEV_CloseEx(handle); }
ORVEX_EXPORT HWND DEV_SetupPlugIn(int handle) { return theApp.app.DEV_SetupPlugIn(handle); }
ORVEX_EXPORT HWND DEV_CreateUI(int handle, HWND /*window*/) { return theApp.app.DEV_CreateUI(handle); }
ORVEX_EXPORT int DEV_DestroyUI(int handle) { return theApp.app.DEV_DestroyUI(handle); }
ORVEX_EXPORT int PI_CapabilityHandler(int /*handle*/, int code, int index, void* ptr, int arg, intptr_t /*reserved*/) {
  return theApp.app.CapabilityHandler(code, index, ptr, arg);
}
ORVEX_EXPORT int PI_ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr) {
  return theApp.app.ActionHandler(code, action, param, lenOrPacked, ptr);
}
// "_DG535_LoadParameter@4" and "_DG535_SaveParameter@4" (found without the decoration,
// see platform/binding.h).
ORVEX_EXPORT int _DG535_LoadParameter(intptr_t arg) { return parameterNoOp(arg); }
ORVEX_EXPORT int _DG535_SaveParameter(intptr_t arg) { return parameterNoOp(arg); }

}  // extern "C"
