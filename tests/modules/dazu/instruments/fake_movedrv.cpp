// A stand-in for the stage-driver library, for the manager's tests: records its calls and
// succeeds, except Q812_Initialize of any name but "STAGE". Built twice: whole, and
// (FAKE_PARTIAL) without Q812_Initialize and Q812_SetStageSpeed.
#include <mutex>
#include <string>

#include "orvex/wintypes.h"
#include "platform/cnumber.h"

namespace {
// Exports C functions that append their name and arguments to one shared string, which a test
// reads and empties through two extra exports. The mutex guards that string, since calls may come
// from several threads. The log lasts until it is reset, so a test that compares it whole must
// reset it first.
std::mutex lock;
std::string calls;
void note(const std::string& call) {
  std::lock_guard<std::mutex> g(lock);
  calls += call + ";";
}
}  // namespace

// C linkage keeps the names unmangled for lookup by name, and the visibility holds even when the
// build hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT const char* FakeMovedrv_Calls() {
  // Each thread gets its own copy, so the returned pointer stays valid until that thread asks
  // again, whatever is logged meanwhile.
  static thread_local std::string copy;
  std::lock_guard<std::mutex> g(lock);
  copy = calls;
  return copy.c_str();
}
FAKE_EXPORT void FakeMovedrv_Reset() {
  std::lock_guard<std::mutex> g(lock);
  calls.clear();
}

#ifndef FAKE_PARTIAL
FAKE_EXPORT int Q812_Initialize(const char* name) {
  // Logged before the name is judged, so failed attempts show too.
  note(std::string("Initialize ") + name);
  return std::string(name) == "STAGE";
}
FAKE_EXPORT int Q812_SetStageSpeed(int axis, int speed) {
  note(orvex::platform::strformatC("SetStageSpeed %d %d", axis, speed));
  return 1;
}
#endif
FAKE_EXPORT int Q812_Uninitialize() {
  note("Uninitialize");
  return 1;
}
#define AXIS_DOUBLE(name)                                                   \
  FAKE_EXPORT int Q812_##name(int axis, double v) {                        \
    note(orvex::platform::strformatC(#name " %d %g", axis, v));             \
    return 1;                                                               \
  }
AXIS_DOUBLE(SetCurrentPos)
AXIS_DOUBLE(AbsoluteMove)
AXIS_DOUBLE(RelativeMove)
AXIS_DOUBLE(SetBacklashCount)
AXIS_DOUBLE(SetStandardResolution)
AXIS_DOUBLE(SoftLimitCW)
AXIS_DOUBLE(SoftLimitCCW)
#define AXIS_INT(name)                                                      \
  FAKE_EXPORT int Q812_##name(int axis, int v) {                           \
    note(orvex::platform::strformatC(#name " %d %d", axis, v));             \
    return 1;                                                               \
  }
AXIS_INT(SetDriverDivision)
AXIS_INT(Stop)
#define AXIS(name)                                                          \
  FAKE_EXPORT int Q812_##name(int axis) {                                  \
    note(orvex::platform::strformatC(#name " %d", axis));                   \
    return 1;                                                               \
  }
AXIS(MoveToLimitCW)
AXIS(MoveToLimitCCW)
AXIS(MoveToCenterPos)
AXIS(OriginMove)
AXIS(WaitForCompleted)
FAKE_EXPORT int Q812_GetCurrentPos(int axis, double* position) {
  note(orvex::platform::strformatC("GetCurrentPos %d", axis));
  *position = 12.5;
  return 1;
}
// Answers 3000 for any axis and leaves no entry in the log.
FAKE_EXPORT int Q812_GetStageSpeed(int axis, int* speed) {
  *speed = 3000;
  return 1;
}
FAKE_EXPORT void Q812_InterfaceClear() { note("InterfaceClear"); }
