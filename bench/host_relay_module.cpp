// The measure module of the relay benchmark: it answers every event at once, so the
// benchmark times the host's relay alone.
#include <atomic>

#include "orvex/aplmod.h"
#include "platform/export.h"

namespace {
std::atomic<long> g_events{0};
}

extern "C" {
ORVEX_EXPORT int AplMod_DoEventAction(int, uint16_t, void*, int, int) {
  g_events.fetch_add(1, std::memory_order_relaxed);
  return 0;
}
ORVEX_EXPORT long BenchRelay_Events(void) { return g_events.load(); }
}
