// The exported entry points of the spectrograph plug-in, over its one application object.
//
// The DEV_ family is what the device module calls: it numbers the gratings from 1 in the
// order of its lists, while this plug-in numbers them from 0 in the order of
// [Installed Grating] (the numbers its own settings keep). DEV_SendCommand and
// DEV_GetCurrentParameter convert at that boundary, so the device module's first grating
// is the first installed one; the SPECT_ and PI_ families use the plug-in's own numbers.
#include <string>

#include "auxdev_app.h"
#include "orvex/spectrograph.h"
#include "platform/binding.h"

namespace {

using orvex::auxdev::CAuxdevApp;

// "Auxdev.ini" beside the host program, or in the current folder when that is unknown.
std::string profilePath() {
  const std::string folder = orvex::platform::programFolder();
  return folder.empty() ? std::string("./Auxdev.ini") : folder + "Auxdev.ini";
}

CAuxdevApp& app() {
  static CAuxdevApp instance(profilePath());
  return instance;
}

const char kVersion[] = "0.1.0.2";
const char kDate[] = "MAR 17 2000";
const char kDeviceName[] = "R418K";

}  // namespace

extern "C" {

// ---- The device module's entry points

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO*, const char*) { return app().Open(); }

ORVEX_EXPORT short DEV_CloseEx(short, int) { return app().Close(); }

ORVEX_EXPORT short DEV_GetCurrentParameter(short, int, tagSPECTPARAMETER* out) {
  const short result = app().GetCurrentParameter(out);
  if (result == 0) out->grating += 1;
  return result;
}

ORVEX_EXPORT const tagSPECTENTRY* DEV_GetParameterEntryTable(short, int, int id, short* count) {
  return app().GetParameterEntryTable(id, count);
}

ORVEX_EXPORT short DEV_SendCommand(short, int, const tagSPECTPARAMETER* command) {
  if (!command) return -3;
  tagSPECTPARAMETER own = *command;
  own.grating -= 1;
  return app().SendCommand(&own);
}

ORVEX_EXPORT HWND DEV_CreateUI(short, HWND) { return 0; }

ORVEX_EXPORT short DEV_DestroyUI(short) {
  app().DestroyPanel();
  return 0;
}

ORVEX_EXPORT short DEV_SetupPlugIn(short) { return 0; }

// ---- The plug-in's own family

ORVEX_EXPORT short SPECT_Open() { return app().Open(); }

ORVEX_EXPORT short SPECT_Close(short) { return app().Close(); }

ORVEX_EXPORT HWND SPECT_CreateUI(HWND parent) { return app().CreatePanel(parent); }

ORVEX_EXPORT short SPECT_DestroyUI() {
  app().DestroyPanel();
  return 0;
}

ORVEX_EXPORT HWND SPECT_SetupDialog(HWND parent) { return app().OpenSetupDialog(parent); }

ORVEX_EXPORT int SPECT_GetCurrentParameter(tagSPECTPARAMETER* out) { return app().GetCurrentParameter(out); }

ORVEX_EXPORT int SPECT_SendCommand(const tagSPECTPARAMETER* command) { return app().SendCommand(command); }

ORVEX_EXPORT const tagSPECTENTRY* SPECT_GetParameterEntryTable(int id, short* count) {
  return app().GetParameterEntryTable(id, count);
}

ORVEX_EXPORT double SPECT_GetParameterLimits(int id, int which) { return app().GetParameterLimits(id, which); }

ORVEX_EXPORT int SPECT_GetDeviceParameter(int, int) { return 0; }

ORVEX_EXPORT int SPECT_GetDeviceName(char* buffer, int length) {
  return orvex::auxdev::copyText(kDeviceName, buffer, length);
}

ORVEX_EXPORT int PI_GetDLLVersion(char* buffer, int length) { return orvex::auxdev::copyText(kVersion, buffer, length); }

ORVEX_EXPORT int SPECT_GetDLLVersion(char* buffer, int length) { return PI_GetDLLVersion(buffer, length); }

ORVEX_EXPORT int PI_GetDLLDate(char* buffer, int length) { return orvex::auxdev::copyText(kDate, buffer, length); }

ORVEX_EXPORT int SPECT_GetDLLDate(char* buffer, int length) { return PI_GetDLLDate(buffer, length); }

ORVEX_EXPORT int SPECT_SaveParameter(const char* section, const tagSPECTPARAMETER* values) {
  return app().SaveParameter(section, values);
}

ORVEX_EXPORT int SPECT_LoadParameter(const char* section, tagSPECTPARAMETER* out) {
  return app().LoadParameter(section, out);
}

ORVEX_EXPORT int PI_CapabilityHandler(int handle, int code, int index, void* ptr, int arg, int extra) {
  return app().CapabilityHandler(handle, code, index, ptr, arg, extra);
}

ORVEX_EXPORT int SPECT_CapabilityHandler(int handle, int code, int index, void* ptr, int arg, int extra) {
  return PI_CapabilityHandler(handle, code, index, ptr, arg, extra);
}

ORVEX_EXPORT unsigned short PI_ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr) {
  return app().ActionHandler(code, action, param, lenOrPacked, ptr);
}

ORVEX_EXPORT unsigned short SPECT_ActionHandler(int code, int action, int param, int lenOrPacked, void* ptr) {
  return PI_ActionHandler(code, action, param, lenOrPacked, ptr);
}

}  // extern "C"
