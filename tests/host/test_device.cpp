// A small device module for the host's tests. Its channels come from its own ini
// ([Main] Ids, comma-separated channel ids, default "1,2"), read at DEV_OpenEx, so a test
// sees which ini the host put in place before the open. Built twice: with the current
// entry points and, with TEST_DEVICE_OLD_NAMES, with only the older DEV_ names for snaps
// and record copies.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "orvex/device.h"
#include "platform/binding.h"
#include "platform/profile.h"

namespace {

std::mutex g_lock;
std::map<std::string, int> g_stats;
std::vector<int> g_ids;
bool g_open = false;

void bump(const char* what, int by = 1) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_stats[what] += by;
}

std::string iniPath() {
  std::string path = orvex::platform::modulePathOf(reinterpret_cast<const void*>(&bump));
  size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".INI";
}

}  // namespace

extern "C" {

ORVEX_EXPORT int TestDevice_Stat(const char* what) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_stats[what];
}

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO* info, int) {
  bump("open");
  if (info) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_stats["recordSize"] = info->size;
    g_stats["hasDataProc"] = info->dataProc != nullptr;
  }
  std::string ids = orvex::platform::profileString(iniPath(), "Main", "Ids", "1,2");
  g_ids.clear();
  for (const char* p = ids.c_str(); *p;) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) break;
    g_ids.push_back(static_cast<int>(v));
    p = *end == ',' ? end + 1 : end;
  }
  g_open = true;
  return 1;
}

ORVEX_EXPORT short DEV_CloseEx(HDEV hdev) {
  if (hdev != 1) return -1;
  bump("close");
  g_open = false;
  return 0;
}

ORVEX_EXPORT int DEV_IsImageGrabber(void) { return 1; }

ORVEX_EXPORT int DEV_GetIniPath(char* buf, int len, int) {
  std::string path = iniPath();
  if (!buf || path.size() >= static_cast<size_t>(len)) return 0;
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

ORVEX_EXPORT int DEV_CreateUI(HDEV hdev, HWND) {
  bump("createUI");
  return hdev == 1 ? 77 : 0;
}

ORVEX_EXPORT short SOVAPI_Parameter(HDEV hdev, int code, int get, void* buf, int value, int channel) {
  if (hdev != 1 || !g_open) return 0;
  switch (code) {
    case SOVAPI_PARAM_CHANNEL_COUNT: return get ? static_cast<short>(g_ids.size()) : -1;
    case SOVAPI_PARAM_CHANNEL_ID:
      return get && value >= 0 && value < static_cast<int>(g_ids.size()) ? static_cast<short>(g_ids[value]) : -1;
    case SOVAPI_PARAM_DEVICE_NAME: {
      char name[64];
      int n = std::snprintf(name, sizeof name, "TestDev_%d", channel);
      if (!buf || n >= value) return 0;
      std::memcpy(buf, name, static_cast<size_t>(n) + 1);
      return static_cast<short>(n);
    }
    case SOVAPI_PARAM_CHANNEL: return 16;
    case SOVAPI_PARAM_COUNT: return 1;
    case SOVAPI_PARAM_CORRECTION: return 0xB;
    case SOVAPI_PARAM_IMAGE_PARAMETERS: {
      const char text[] = "[Unit]\r\nName=Test\r\n";
      if (!buf || value < static_cast<int>(sizeof text)) return 0;
      std::memcpy(buf, text, sizeof text);
      return 1;
    }
    default: return -1;
  }
}

ORVEX_EXPORT short SOVAPI_Measurement(HDEV hdev, int, const int*, int, int) { return hdev == 1 ? -1 : 0; }

#ifdef TEST_DEVICE_OLD_NAMES
ORVEX_EXPORT short DEV_Snap(HDEV hdev, int) {
  bump("devSnap");
  return hdev == 1 ? 0 : -1;
}
ORVEX_EXPORT short DEV_RecordImageFrame(double* dst, HDEV hdev, const RECT* region, int, int, int, int, int, int, int,
                                        int) {
  bump("devRecord");
  if (dst) dst[0] = 5.0;
  return hdev == 1 && region ? 0 : -1;
}
#else
ORVEX_EXPORT short SOVAPI_Snap(HDEV hdev, int channel, int) {
  bump("sovSnap");
  return hdev == 1 && channel > 0 ? 0 : -1;
}
ORVEX_EXPORT short SOVAPI_RecordImageFrame(double* dst, HDEV hdev, int, const RECT* region) {
  bump("sovRecord");
  if (dst) dst[0] = 7.0;
  return hdev == 1 && region ? 0 : -1;
}
#endif

}  // extern "C"
