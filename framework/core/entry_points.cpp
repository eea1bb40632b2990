// The twelve AplMod_ entry points of one measure module. This file is compiled into
// every module's own library (orvex_measure_module), so each module exports exactly
// these names and each reaches its own application object. Every export answers its
// failure value while the module has no application object.
#include "framework/core/sovbaseapp.h"

using orvex::framework::CSovBaseApp;
using orvex::framework::EntryApp;

extern "C" {

ORVEX_EXPORT int AplMod_GetDLLVersion(char* buffer, int size) {
  CSovBaseApp* app = EntryApp();
  return app ? app->GetDLLVersion(buffer, size) : -1;
}

ORVEX_EXPORT int AplMod_GetDLLDate(char* buffer, int size) {
  CSovBaseApp* app = EntryApp();
  return app ? app->GetDLLDate(buffer, size) : -1;
}

ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record) {
  CSovBaseApp* app = EntryApp();
  return app ? app->OpenModule(record) : -1;
}

ORVEX_EXPORT int AplMod_CloseModule(int module) {
  CSovBaseApp* app = EntryApp();
  return app ? app->CloseModule(module) : 0;
}

ORVEX_EXPORT int AplMod_CreateUI(int module, int reserved, int createFlag) {
  CSovBaseApp* app = EntryApp();
  return app ? static_cast<int>(app->CreateUI(module, reserved, createFlag)) : 0;
}

ORVEX_EXPORT int AplMod_DestroyUI(int module, int windowId, int) {
  CSovBaseApp* app = EntryApp();
  // The window's rectangle has no room in the int argument; the module fills none here.
  return app ? app->DestroyUI(module, static_cast<HWND>(windowId), nullptr) : 0;
}

ORVEX_EXPORT int AplMod_SetMesLogUnitID(int module, int windowId, int channel) {
  CSovBaseApp* app = EntryApp();
  return app ? app->SetMesLogUnitID(module, static_cast<HWND>(windowId), channel) : 0;
}

ORVEX_EXPORT int AplMod_SetMesDataFile(int module, int windowId, const char* path) {
  CSovBaseApp* app = EntryApp();
  return app ? app->SetMesDataFile(module, static_cast<HWND>(windowId), path) : 0;
}

ORVEX_EXPORT int AplMod_SetupPlugIn(int module, int focusedChannel) {
  CSovBaseApp* app = EntryApp();
  return app ? app->SetupPlugIn(module, static_cast<HWND>(focusedChannel)) : 0;
}

ORVEX_EXPORT int AplMod_DoEventAction(int module, uint16_t event, void* data, int p1, int p2) {
  CSovBaseApp* app = EntryApp();
  return app ? app->DoEventAction(module, event, data, p1, p2) : -1;
}

ORVEX_EXPORT int AplMod_GetIniPath(char* buffer, int size) {
  CSovBaseApp* app = EntryApp();
  return app ? app->GetIniPath(buffer, size) : 0;
}

ORVEX_EXPORT int AplMod_SetIniParameter(void) {
  CSovBaseApp* app = EntryApp();
  return app ? app->SetIniParameter() : 1;
}

}  // extern "C"
