// The exported entry points of the device module, over the one application object.
#include <algorithm>
#include <cstring>
#include <string>

#include "detcore_app.h"
#include "orvex/device.h"
#include "platform/binding.h"
#include "platform/files.h"

namespace {

using orvex::device::CDetcoreApp;

// The address matters here, not the value: it lies inside this module, so the platform look-ups
// for path, folder and instance can find the module by it.
const char kMarker = 0;

// The module's name without "lib" and ".so" names its ini ("libDetcore.so": "Detcore").
std::string moduleBaseName() {
  std::string name(orvex::platform::fileNamePart(orvex::platform::modulePathOf(&kMarker)));
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);
  // The size test asks for at least one character before the suffix, so a bare ".so" stays as it
  // is, and it keeps size() - 3 from wrapping round on shorter names.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.erase(name.size() - 3);
  // The name is empty when the path gave no file name or just "lib"; the fallback keeps a usable
  // stem for the ini.
  return name.empty() ? std::string("Detcore") : name;
}

// Built by the first entry point that needs it, not at load, and C++ lets just one of several
// racing threads construct it. The version and date queries and the burst stubs answer without
// creating it.
CDetcoreApp& app() {
  static CDetcoreApp instance(orvex::platform::moduleFolderOf(&kMarker), moduleBaseName(),
                              orvex::platform::instanceOf(&kMarker));
  return instance;
}

// Returns -1 for a null buffer and 0 otherwise, so the caller is not told of a cut text: "1.0"
// with len 3 arrives as "1." and its terminator. A len of 0 or less leaves the buffer untouched.
int copyText(const char* text, char* buf, int len) {
  if (!buf) return -1;
  if (len <= 0) return 0;
  size_t n = std::min(strlen(text), static_cast<size_t>(len - 1));
  memcpy(buf, text, n);
  buf[n] = '\0';
  return 0;
}

}  // namespace

extern "C" {

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO* info, int reserved) { return app().OpenEx(info, reserved); }
ORVEX_EXPORT short DEV_CloseEx(HDEV hdev) { return app().CloseEx(hdev); }
ORVEX_EXPORT int DEV_GetDLLVersion(char* buf, int len) { return copyText("1.0", buf, len); }
ORVEX_EXPORT int DEV_GetDLLDate(char* buf, int len) { return copyText("Apr  5 2016", buf, len); }
ORVEX_EXPORT int PI_GetDLLVersion(char* buf, int len) { return copyText("1.0", buf, len); }
ORVEX_EXPORT int DEV_IsImageGrabber(void) { return 1; }
ORVEX_EXPORT int DEV_GetIniPath(char* buf, int len, int) { return app().GetIniPath(buf, len); }
ORVEX_EXPORT int DEV_SetIniParameter(void) { return app().SetIniParameter(); }
ORVEX_EXPORT int DEV_CreateUI(HDEV hdev, HWND) { return app().CreateUI(hdev); }
ORVEX_EXPORT short DEV_DestroyUI(HDEV hdev) { return app().DestroyUI(hdev); }
ORVEX_EXPORT int DEV_SetupPlugIn(HDEV hdev) { return app().SetupPlugIn(hdev); }
ORVEX_EXPORT short SOVAPI_Parameter(HDEV hdev, int code, int get, void* buf, int value, int channel) {
  return app().Parameter(hdev, code, get, buf, value, channel);
}
ORVEX_EXPORT short SOVAPI_Measurement(HDEV hdev, int type, const int* channels, int count, int extra) {
  return app().Measurement(hdev, type, channels, count, extra);
}

// The SOVAPI_ recording calls pick the unit by the caller's channel, while their DEV_ twins take
// no channel and ask for the current unit. Both end in the same method, so a change there reaches
// both families.
ORVEX_EXPORT short SOVAPI_Snap(HDEV hdev, int channel, int) { return app().Snap(hdev, channel, false); }
ORVEX_EXPORT short DEV_Snap(HDEV hdev, int) { return app().Snap(hdev, 0, true); }
ORVEX_EXPORT short SOVAPI_GetImageBasicInfo(HDEV hdev, int unit, short* points, short* frames, short* bits,
                                            short* heads) {
  return app().ImageBasicInfo(hdev, unit, points, frames, bits, heads);
}
// Names unit 0 and not the current unit, as ImageBasicInfo takes no flag for that.
ORVEX_EXPORT short DEV_GetImageBasicInfoEx(HDEV hdev, short* points, short* frames, short* bits, short* heads) {
  return app().ImageBasicInfo(hdev, 0, points, frames, bits, heads);
}
ORVEX_EXPORT short SOVAPI_PreProcessRecordImage(HDEV hdev, int channel, int, int points, int frames, int, int) {
  return app().PreProcessRecordImage(hdev, channel, false, points, frames);
}
ORVEX_EXPORT short DEV_PreProcessRecordImageEx(HDEV hdev, int, int points, int frames, int, int) {
  return app().PreProcessRecordImage(hdev, 0, true, points, frames);
}
ORVEX_EXPORT short SOVAPI_PostProcessRecordImage(HDEV hdev, int channel, int) {
  return app().PostProcessRecordImage(hdev, channel, false);
}
ORVEX_EXPORT short DEV_PostProcessRecordImage(HDEV hdev, int) { return app().PostProcessRecordImage(hdev, 0, true); }
ORVEX_EXPORT short SOVAPI_RecordImageFrame(double* dst, HDEV hdev, int channel, const RECT* region) {
  return app().RecordImageFrame(dst, hdev, channel, false, region);
}
// Just the target, handle and region are passed on; the unnamed integers are accepted and ignored.
ORVEX_EXPORT short DEV_RecordImageFrame(double* dst, HDEV hdev, const RECT* region, int, int, int, int, int, int, int,
                                        int) {
  return app().RecordImageFrame(dst, hdev, 0, true, region);
}
// Burst recording is not offered.
ORVEX_EXPORT short SOVAPI_RecordImageFrameBurst(HDEV, int, int) { return -1; }
ORVEX_EXPORT short DEV_RecordImageFrameBurst(HDEV, int) { return -1; }

}  // extern "C"
