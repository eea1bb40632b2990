// A small device module for the host's tests. Its channels come from its own ini
// ([Main] Ids, comma-separated channel ids, default "1,2"), read at DEV_OpenEx, so a test
// sees which ini the host put in place before the open. Its measurements run like the
// real module's: one worker thread per channel (single and live) or one for a
// synchronised run, asking the host for the x axis, the frame times and a destination
// block per frame, then reporting the end. Settings through TestDevice_SetStat: "frames"
// (single and synchronised runs, default 3), "points" (16), "frameMs" (pause per frame on
// the platform clock, 10), "refuseStart" (SOVAPI_Measurement starts nothing). Built twice: with the current
// entry points and, with TEST_DEVICE_OLD_NAMES, with only the older DEV_ names for snaps
// and record copies.
#include <atomic>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvex/device.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/profile.h"

namespace {

std::mutex g_lock;
std::map<std::string, int> g_stats;
std::vector<int> g_ids;
bool g_open = false;
tagDEVOPENINFO g_info{};
std::vector<std::thread> g_workers;
std::atomic<bool> g_closing{false};
std::atomic<int> g_active{0};

void bump(const char* what, int by = 1) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_stats[what] += by;
}

std::string iniPath() {
  std::string path = orvex::platform::modulePathOf(reinterpret_cast<const void*>(&bump));
  size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".INI";
}

int stat(const char* what, int def) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_stats.find(what);
  return it == g_stats.end() ? def : it->second;
}

HINSTANCE self() { return orvex::platform::instanceOf(reinterpret_cast<const void*>(&bump)); }

int data(int event, int channel, int index, void* io) {
  return g_info.dataProc ? g_info.dataProc(self(), event, channel, index, io) : 3;
}

// The x axis, the frame times and the frame values a channel writes.
void fillAxes(int channel, int points, int frames) {
  double* x = nullptr;
  if (data(DEVDATA_XAXIS, channel, 0, &x) == 0 && x)
    for (int i = 0; i < points; ++i) x[i] = 400.0 + 10.0 * i;
  double* t = nullptr;
  if (data(DEVDATA_TIMES, channel, 0, &t) == 0 && t)
    for (int f = 0; f < frames; ++f) t[f] = 0.5 * f;
}

void fillFrame(void* dst, int channel, int frame, int points) {
  if (!dst) return;
  auto* y = static_cast<double*>(dst);
  for (int i = 0; i < points; ++i) y[i] = channel * 1000.0 + frame * 10.0 + i;
}

// A single (frames) or live (until stopped, always frame 0) run of one channel.
void runChannel(int channel, bool live) {
  const int points = stat("points", 16), frames = live ? INT_MAX : stat("frames", 3);
  data(DEVDATA_START, channel, 0, nullptr);
  fillAxes(channel, points, live ? 1 : frames);
  int done = 0;
  for (int f = 0; f < frames && !g_closing; ++f) {
    int k = live ? 0 : f;
    void* dst = nullptr;
    int answer = data(DEVDATA_FRAME, channel, k, &dst);
    if (answer == 1) break;
    if (answer == 0) fillFrame(dst, channel, k, points);
    if (!live) ++done;
    data(DEVDATA_FRAME, channel, k, nullptr);  // its answer stops nothing: the next request does
    orvex::platform::sleepMs(static_cast<uint32_t>(stat("frameMs", 10)));
  }
  data(DEVDATA_FRAME, channel, done, nullptr);  // the closing notice with the frame count
  data(DEVDATA_END, channel, done, nullptr);
  --g_active;
}

// A synchronised run of all channels on one thread.
void runSequence(std::vector<int> channels) {
  const int points = stat("points", 16), frames = stat("frames", 3);
  data(DEVDATA_SYNC_START, channels[0], 0, nullptr);
  for (int c : channels) fillAxes(c, points, frames);
  int done = 0;
  for (int f = 0; f < frames && !g_closing; ++f) {
    bool stop = false;
    for (size_t p = 0; p < channels.size() && !stop; ++p) {
      int index = f << 16 | static_cast<int>(p);
      if (data(DEVDATA_SYNC_STEP, channels[p], index, nullptr) == 1) stop = true;
      void* dst = nullptr;
      if (!stop && data(DEVDATA_SYNC_FRAME, channels[p], index, &dst) == 0) fillFrame(dst, channels[p], f, points);
      if (!stop && data(DEVDATA_SYNC_FRAME, channels[p], index, nullptr) == 1) stop = true;
    }
    if (stop) break;
    ++done;
    orvex::platform::sleepMs(static_cast<uint32_t>(stat("frameMs", 10)));
  }
  data(DEVDATA_SYNC_END, channels[0], done, nullptr);
  --g_active;
}

// The workers may wait for the user-interface thread (a message box of an auto-save), so
// the wait pumps its messages.
void joinWorkers() {
  orvex::platform::pumpUntil([] { return g_active.load() == 0; }, UINT32_MAX);
  for (std::thread& t : g_workers)
    if (t.joinable()) t.join();
  g_workers.clear();
}

}  // namespace

extern "C" {

ORVEX_EXPORT void TestDevice_SetStat(const char* what, int value) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_stats[what] = value;
}

// Waits for the workers of the last measurement to end.
ORVEX_EXPORT void TestDevice_Join(void) { joinWorkers(); }

ORVEX_EXPORT int TestDevice_Stat(const char* what) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_stats[what];
}

ORVEX_EXPORT short DEV_OpenEx(const tagDEVOPENINFO* info, int) {
  bump("open");
  if (info) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_info = *info;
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
  g_closing = true;
  joinWorkers();
  g_closing = false;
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
    case SOVAPI_PARAM_STOP:
      bump(("stop:" + std::to_string(channel)).c_str());
      return get ? -1 : 1;
    case SOVAPI_PARAM_IMAGE_PARAMETERS: {
      const char text[] = "[Unit]\r\nName=Test\r\n";
      if (!buf || value < static_cast<int>(sizeof text)) return 0;
      std::memcpy(buf, text, sizeof text);
      return 1;
    }
    default: return -1;
  }
}

ORVEX_EXPORT short SOVAPI_Measurement(HDEV hdev, int type, const int* channels, int count, int extra) {
  if (hdev != 1 || !channels || count <= 0 || stat("refuseStart", 0)) return SOVAPI_MEAS_NOT_STARTED;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_stats["lastType"] = type;
    g_stats["lastCount"] = count;
    g_stats["lastExtra"] = extra;
  }
  if (type == SOVAPI_MEAS_DARK) {
    bump("dark");
    return 1;
  }
  joinWorkers();  // the workers of the previous run have reported their end
  std::vector<int> list(channels, channels + count);
  if (type == SOVAPI_MEAS_SEQUENCE) {
    ++g_active;
    g_workers.emplace_back(runSequence, list);
  } else {
    // One worker per channel, each listed once.
    std::vector<int> seen;
    for (int c : list) {
      if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
      seen.push_back(c);
      ++g_active;
      g_workers.emplace_back(runChannel, c, type == SOVAPI_MEAS_LIVE);
    }
  }
  return SOVAPI_MEAS_STARTED;
}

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
ORVEX_EXPORT short SOVAPI_PreProcessRecordImage(HDEV hdev, int channel, int, int points, int frames, int, int) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_stats["recordPoints"] = points;
  g_stats["recordFrames"] = frames;
  return hdev == 1 && channel > 0 ? 0 : -1;
}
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
