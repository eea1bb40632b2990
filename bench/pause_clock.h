// The real clock, keeping per thread the time its pauses really took (a pause of 30 ms
// lasts a little longer; that is the pause's, not the hook's): a hook's own time is the
// time it took less t_pausedMs (reset by the caller before the hook).
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace orvex::bench {

inline thread_local double t_pausedMs = 0.0;

class PauseClock : public platform::SystemClock {
 public:
  void sleepMs(uint32_t ms) override {
    const auto t0 = std::chrono::steady_clock::now();
    SystemClock::sleepMs(ms);
    t_pausedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

}  // namespace orvex::bench
