// The millisecond clock and sleep behind every fixed pause and time-out. Tests replace it
// with a ManualClock so that pauses take no real time.
#pragma once

#include <atomic>
#include <cstdint>

#include "export.h"

namespace orvex::platform {

class ORVEX_PLATFORM_API Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, never going back.
  virtual uint64_t nowMs() = 0;
  virtual void sleepMs(uint32_t ms) = 0;
};

// The system's steady clock and a real sleep; the clock in use unless replaced. Tests
// that count or time pauses derive from it.
class ORVEX_PLATFORM_API SystemClock : public Clock {
 public:
  uint64_t nowMs() override;
  void sleepMs(uint32_t ms) override;
};

// The clock in use (the system's steady clock unless replaced).
ORVEX_PLATFORM_API Clock& clock();
// Replaces the clock for the whole process; null restores the system clock. The caller
// keeps the clock alive while it is installed.
ORVEX_PLATFORM_API void setClock(Clock* replacement);

inline uint64_t nowMs() { return clock().nowMs(); }
inline void sleepMs(uint32_t ms) { clock().sleepMs(ms); }
// The 32-bit millisecond tick count (wraps after 49.7 days).
inline uint32_t tickCount() { return static_cast<uint32_t>(nowMs()); }

// A clock that only moves when told to: sleeping advances it at once by the time asked
// for (yielding the processor so that other threads make progress).
class ORVEX_PLATFORM_API ManualClock : public Clock {
 public:
  explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
  uint64_t nowMs() override { return now_.load(); }
  void sleepMs(uint32_t ms) override;
  void advance(uint64_t ms) { now_ += ms; }
  // Total time asked for by all sleeps so far.
  uint64_t sleptMs() const { return slept_.load(); }

 private:
  std::atomic<uint64_t> now_;
  std::atomic<uint64_t> slept_{0};
};

// Installs a clock for the lifetime of the object and restores the previous one.
class ORVEX_PLATFORM_API ScopedClock {
 public:
  explicit ScopedClock(Clock& c);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace orvex::platform
