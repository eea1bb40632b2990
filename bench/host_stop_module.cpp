// The measure module of the stop benchmark: it ends each channel's run as the framework
// does (the unit's parameter text asked of the host, 16 KiB), and keeps the time of each
// frame's first notice and of each end it has handled, so the benchmark times the host and the
// device module alone.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "orvex/aplmod.h"
#include "platform/export.h"

namespace {

OPMCMDPROC g_host = nullptr;
HINSTANCE g_self = 0;
std::atomic<int> g_frames{0}, g_ends{0}, g_lastIndex{-1};
std::atomic<int64_t> g_lastFrameNs{0}, g_lastEndNs{0};
std::atomic<int> g_framesOf[17];  // frame notices per channel 1 .. 16

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

extern "C" {
ORVEX_EXPORT int AplMod_OpenModule(const tagSOVMES_OPENMODULE* record) {
  g_host = record ? record->hostProc : nullptr;
  return APLMOD_MODULE_NUMBER;
}
ORVEX_EXPORT int AplMod_CloseModule(int) { return 1; }
ORVEX_EXPORT int AplMod_DoEventAction(int module, uint16_t event, void*, int p1, int p2) {
  if (event == APLEV_MEASURE_FRAME) {
    // The first notice of each frame (the end repeats the last one's).
    if (g_lastIndex.exchange(p2) != p2) g_lastFrameNs = nowNs();
    ++g_frames;
    if (p1 >= 1 && p1 <= 16) ++g_framesOf[p1];
  } else if (event == APLEV_MEASURE_END) {
    std::vector<char> text(16384, '\0');
    if (g_host) g_host(g_self, module, OPMCMD_IMAGE_PARAMETERS, text.data(), static_cast<int>(text.size()), p1);
    g_lastEndNs = nowNs();
    ++g_ends;
  }
  return 0;
}
// Counts since the last reset, and the times (steady clock, ns) of the last frame notice and
// the last handled end.
ORVEX_EXPORT void BenchStop_Reset(void) {
  g_frames = 0;
  g_ends = 0;
  g_lastIndex = -1;
  for (auto& n : g_framesOf) n = 0;
}
ORVEX_EXPORT int BenchStop_Frames(void) { return g_frames.load(); }
ORVEX_EXPORT int BenchStop_FramesOf(int channel) { return channel >= 1 && channel <= 16 ? g_framesOf[channel].load() : 0; }
ORVEX_EXPORT int BenchStop_Ends(void) { return g_ends.load(); }
ORVEX_EXPORT int64_t BenchStop_LastFrameNs(void) { return g_lastFrameNs.load(); }
ORVEX_EXPORT int64_t BenchStop_LastEndNs(void) { return g_lastEndNs.load(); }
}
