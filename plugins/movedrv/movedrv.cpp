// libMovedrv.so ("Movedrv.dll"): the Q812 stage controller over "GPIB-32.DLL".
//
// Each command is one text line ("\r\n") written after a 50 ms pause; replies are read one
// byte per call after another 50 ms pause, up to the line end, after which a device clear
// drops the rest. A failed transfer clears the device and fails the call. One lock covers
// each exchange (a command, or a query with its reply), so that a stop from another
// thread gets in between the polls of a motion wait.
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "orvex/movedrv.h"
#include "orvex/wintypes.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/gpib/gpib_api.h"

namespace {

namespace plat = orvex::platform;
using orvex::gpib::Status;

constexpr uint32_t kPauseMs = 50;
constexpr double kPositionLimit = 99999999.0;
constexpr int kPositionReply = 1024;
constexpr int kMotionReply = 32;
constexpr uint64_t kMotionBoundMs = 300 * 1000;  // a motion that never ends is given up
constexpr int kPresetSpeeds[10] = {10, 50, 100, 500, 1000, 2000, 5000, 10000, 20000, 50000};

struct Driver {
  orvex::gpib::Api api{plat::moduleFolderOf(reinterpret_cast<const void*>(&kPauseMs))};
  std::atomic<int> ud{-1};
  std::mutex exchange;
  double backlash[7] = {};
  std::atomic<int> stops[7] = {};  // counts Q812_Stop per axis: a wait ends when its count moves
};

Driver& driver() {
  static Driver d;
  return d;
}

bool validAxis(int axis) { return axis >= 1 && axis <= 6; }
bool initialised() { return driver().ud.load() != -1; }
bool usable(int axis) { return validAxis(axis) && initialised(); }
void yieldOnce() { std::this_thread::yield(); }

bool failed(const Status& st) { return (st.sta & ERR) != 0; }

// Writes text and its line end (the caller holds the exchange lock).
bool sendLocked(const std::string& text) {
  Driver& d = driver();
  std::string buffer = text + "\r\n";
  plat::sleepMs(kPauseMs);
  if (failed(d.api.wrt(d.ud, buffer.data(), static_cast<long>(buffer.size())))) {
    d.api.clr(d.ud);
    return false;
  }
  return true;
}

// Reads one line of at most size - 1 bytes into reply.
bool receiveLocked(std::string& reply, int size) {
  Driver& d = driver();
  plat::sleepMs(kPauseMs);
  reply.clear();
  while (static_cast<int>(reply.size()) < size - 1) {
    char c = 0;
    if (failed(d.api.rd(d.ud, &c, 1))) {
      d.api.clr(d.ud);
      return false;
    }
    if (c == '\r' || c == '\n') {
      d.api.clr(d.ud);  // drops the rest of the line
      return true;
    }
    reply += c;
  }
  return true;
}

bool send(const std::string& text) {
  std::lock_guard<std::mutex> g(driver().exchange);
  return sendLocked(text);
}

bool query(const std::string& text, std::string& reply, int size) {
  std::lock_guard<std::mutex> g(driver().exchange);
  return sendLocked(text) && receiveLocked(reply, size);
}

// A setting command: sent, then the thread yields once.
int setting(const std::string& text) {
  bool ok = send(text);
  yieldOnce();
  return ok ? 1 : 0;
}

// Waits until the axis stands still: polls "MOTION?" until its reply begins with "0".
// Fails on a transfer failure, after the bound on the clock, or when the axis is stopped.
bool waitStill(int axis) {
  if (!validAxis(axis)) return false;
  Driver& d = driver();
  int stops = d.stops[axis].load();
  uint64_t start = plat::nowMs();
  std::string text = plat::strformatC("AXIs%d:MOTION?", axis);
  for (;;) {
    std::string reply;
    if (!query(text, reply, kMotionReply)) return false;
    if (!reply.empty() && reply[0] == '0') return d.stops[axis].load() == stops;
    if (d.stops[axis].load() != stops) return false;
    if (plat::nowMs() - start >= kMotionBoundMs) return false;
  }
}

bool position(int axis, double& out) {
  std::string reply;
  if (!query(plat::strformatC("AXIs%d:POSition?", axis), reply, kPositionReply)) return false;
  out = plat::toDoubleC(reply.c_str());
  return true;
}

bool travel(int axis, double distance, int direction) {
  return send(plat::strformatC("AXIs%d:PULSe %8lf:GO %d", axis, distance, direction)) && waitStill(axis);
}

bool commandAndWait(const std::string& text, int axis) { return send(text) && waitStill(axis); }

int relativeMove(int axis, double distance) {
  double start = 0, end = 0;
  if (!position(axis, start)) return 0;
  if (distance >= 0) {
    if (!travel(axis, distance, 0)) return 0;
  } else {
    double b = driver().backlash[axis];
    if (!travel(axis, b + std::fabs(distance), 1)) return 0;
    if (b > 0 && !travel(axis, b, 0)) return 0;
  }
  if (!position(axis, end)) return 0;
  // The controller lands on whole units: the same tolerance as an absolute move.
  return std::fabs((end - start) - distance) <= 1.0 ? 1 : 0;
}

}  // namespace

extern "C" {

ORVEX_EXPORT int Q812_Initialize(const char* deviceName) {
  Driver& d = driver();
  if (initialised() || !deviceName) return 0;
  int ud = d.api.find(deviceName);
  if (ud < 0) {
    d.ud = -1;
    return 0;
  }
  d.ud = ud;
  d.api.clr(ud);
  if (!waitStill(1)) return 0;
  d.api.tmo(ud, T3s);
  for (int axis = 1; axis <= 6; ++axis) send(plat::strformatC("AXIs%d:UNIT %d", axis, 3));
  return 1;
}

ORVEX_EXPORT int Q812_Uninitialize(void) {
  Driver& d = driver();
  if (!initialised()) return 1;
  std::lock_guard<std::mutex> g(d.exchange);
  if (failed(d.api.onl(d.ud, 0))) return 0;
  d.ud = -1;
  return 1;
}

ORVEX_EXPORT void Q812_InterfaceClear(void) {
  Driver& d = driver();
  {
    std::lock_guard<std::mutex> g(d.exchange);
    d.api.clr(d.ud);
  }
  plat::sleepMs(kPauseMs);
}

ORVEX_EXPORT int Q812_SetDriverDivision(int axis, int division) {
  if (!usable(axis)) return 0;
  return setting(plat::strformatC("AXIs%d:DRiverDIVision %d", axis, division));
}

ORVEX_EXPORT int Q812_SetCurrentPos(int axis, double position) {
  if (!usable(axis) || !(position >= -kPositionLimit && position <= kPositionLimit)) return 0;
  return send(plat::strformatC("AXIs%d:POSition %lf", axis, position)) ? 1 : 0;
}

ORVEX_EXPORT int Q812_GetCurrentPos(int axis, double* out) {
  if (!usable(axis) || !out) return 0;
  return position(axis, *out) ? 1 : 0;
}

ORVEX_EXPORT int Q812_AbsoluteMove(int axis, double target) {
  if (!usable(axis) || !std::isfinite(target)) return 0;
  double current = 0;
  if (!position(axis, current)) return 0;
  double b = current > target ? driver().backlash[axis] : 0.0;
  if (target - b < -kPositionLimit || target > kPositionLimit) return 0;
  if (!commandAndWait(plat::strformatC("AXIs%d:GOABSolute %8lf", axis, target - b), axis)) return 0;
  if (b > 0 && !travel(axis, b, 0)) return 0;
  double end = 0;
  if (!position(axis, end)) return 0;
  return std::fabs(end - target) <= 1.0 ? 1 : 0;
}

ORVEX_EXPORT int Q812_RelativeMove(int axis, double distance) {
  if (!usable(axis) || !std::isfinite(distance)) return 0;
  return relativeMove(axis, distance);
}

ORVEX_EXPORT int Q812_SetStageSpeed(int axis, int speed) {
  if (!usable(axis)) return 0;
  int preset = 0;
  for (int p = 1; p < 10; ++p)
    if (std::abs(kPresetSpeeds[p] - speed) < std::abs(kPresetSpeeds[preset] - speed)) preset = p;
  // A command the bus refused fails the call; a speed outside its range is not sent.
  bool ok = send(plat::strformatC("AXIs%d:Lspeed%d %d", axis, preset, 700));
  if (speed >= 1 && speed <= 999999) ok = send(plat::strformatC("AXIs%d:Fspeed%d %d", axis, preset, speed)) && ok;
  ok = send(plat::strformatC("AXIs%d:Rate%d %d", axis, preset, 700)) && ok;
  ok = send(plat::strformatC("AXIs%d:SELectSPeed %d", axis, preset)) && ok;
  yieldOnce();
  return ok ? 1 : 0;
}

ORVEX_EXPORT int Q812_GetStageSpeed(int axis, int* speed) {
  if (!usable(axis) || !speed) return 0;
  std::string reply;
  if (!query(plat::strformatC("AXIs%d:Fspeed%d?", axis, 0), reply, kPositionReply)) return 0;
  *speed = plat::toIntC(reply.c_str());
  return 1;
}

ORVEX_EXPORT int Q812_SetBacklashCount(int axis, double backlash) {
  if (!validAxis(axis) || !(backlash >= 0.0)) return 0;
  driver().backlash[axis] = backlash;
  return 1;
}

ORVEX_EXPORT int Q812_MoveToLimitCW(int axis) {
  if (!usable(axis)) return 0;
  return commandAndWait(plat::strformatC("AXIs%d:PULSe 99999999:GO 0", axis), axis) ? 1 : 0;
}

ORVEX_EXPORT int Q812_MoveToLimitCCW(int axis) {
  if (!usable(axis)) return 0;
  return commandAndWait(plat::strformatC("AXIs%d:PULSe 99999999:GO 1", axis), axis) ? 1 : 0;
}

ORVEX_EXPORT int Q812_MoveToCenterPos(int axis) {
  if (!usable(axis)) return 0;
  double cw = 0, ccw = 0;
  if (!Q812_MoveToLimitCW(axis) || !position(axis, cw)) return 0;
  if (!Q812_MoveToLimitCCW(axis) || !position(axis, ccw)) return 0;
  return relativeMove(axis, std::fabs(cw - ccw) * 0.5);
}

ORVEX_EXPORT int Q812_Stop(int axis, int mode) {
  if (axis < 0 || axis > 6 || !initialised()) return 0;
  Driver& d = driver();
  if (axis == 0) {
    for (int a = 1; a <= 6; ++a) ++d.stops[a];
  } else {
    ++d.stops[axis];
  }
  return setting(axis == 0 ? plat::strformatC("STOP %d", mode) : plat::strformatC("AXIs%d:STOP %d", axis, mode));
}

ORVEX_EXPORT int Q812_SetStandardResolution(int axis, double resolution) {
  if (axis < 0 || axis > 6 || !initialised()) return 0;
  return setting(plat::strformatC("AXIs%d:STANDARDresolution %lf", axis, resolution));
}

ORVEX_EXPORT int Q812_OriginMove(int axis) {
  if (!usable(axis)) return 0;
  return commandAndWait(plat::strformatC("AXIs%d:GO 2", axis), axis) ? 1 : 0;
}

ORVEX_EXPORT int Q812_SoftLimitCW(int axis, double point) {
  if (!usable(axis)) return 0;
  return commandAndWait(plat::strformatC("AXIs%d:CWSoftLimitEnable 1:CWSoftLimitPoint %f", axis, point), axis) ? 1 : 0;
}

ORVEX_EXPORT int Q812_SoftLimitCCW(int axis, double point) {
  if (!usable(axis)) return 0;
  return commandAndWait(plat::strformatC("AXIs%d:CCWSoftLimitEnable 1:CCWSoftLimitPoint %f", axis, point), axis) ? 1
                                                                                                             : 0;
}

ORVEX_EXPORT int Q812_WaitForCompleted(int axis) { return waitStill(axis) ? 1 : 0; }

}  // extern "C"
