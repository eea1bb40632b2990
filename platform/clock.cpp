/*
 * Serves the process-wide clock through an atomic pointer in which null means the built-in steady
 * clock, itself created on first use.
 */
#include "clock.h"

#include <chrono>
#include <thread>

namespace orvex::platform {
uint64_t SystemClock::nowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

SystemClock& systemClock() {
  static SystemClock c;
  return c;
}

std::atomic<Clock*> current{nullptr};

}  // namespace

Clock& clock() {
  Clock* c = current.load(std::memory_order_acquire);
  return c ? *c : systemClock();
}

void setClock(Clock* replacement) { current.store(replacement, std::memory_order_release); }

void ManualClock::sleepMs(uint32_t ms) {
  slept_ += ms;
  now_ += ms;
  std::this_thread::yield();
}

// Scopes can nest: each puts back the clock it found, so they must end in reverse order of
// creation.
ScopedClock::ScopedClock(Clock& c) : previous_(current.load()) { setClock(&c); }
ScopedClock::~ScopedClock() { setClock(previous_); }

}  // namespace orvex::platform
