/*
 * Splits a command line into sub-commands for one axis and applies them from left to right.
 * message handles the stop of all axes and the axis prefix; axisCommand changes settings, queues
 * replies or starts a move through moveTo. No clock is involved: a move stores its final position
 * at once, and only "MOTION?" polls use up its busy time. The public accessors take lock_, while
 * the command path expects its caller to hold it.
 */
#include "platform/gpibsim/q812.h"

#include <algorithm>
#include <cmath>

#include "platform/cnumber.h"

namespace orvex::gpibsim {
namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number after prefix (and blanks); false when there is none.
bool valueAfter(const std::string& s, const char* prefix, double& v) {
  if (!startsWith(s, prefix)) return false;
  const char* p = s.c_str() + std::char_traits<char>::length(prefix);
  char* end = nullptr;
  v = platform::parseDoubleC(p, &end);
  // Infinities and NaN are refused, so the rounding, clamping and conversions that follow get
  // finite numbers.
  return end != p && std::isfinite(v);
}

// The whole number a controller register holds (bounded to its width).
int whole(double v) { return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0)); }

}  // namespace

// Returns a copy; a number outside 1-6 gives a default Axis.
Q812::Axis Q812::axis(int n) const {
  std::lock_guard<std::mutex> g(lock_);
  return n >= 1 && n <= 6 ? axes_[n] : Axis{};
}

void Q812::setAxis(int n, const Axis& a) {
  std::lock_guard<std::mutex> g(lock_);
  if (n >= 1 && n <= 6) axes_[n] = a;
}

void Q812::setMotionPolls(int polls) {
  std::lock_guard<std::mutex> g(lock_);
  polls_ = polls;
}

int Q812::unknownCommands() const {
  std::lock_guard<std::mutex> g(lock_);
  return unknown_;
}

// The offset is added after rounding and clamping, so the axis can land on a fraction or past a
// limit: target 12.6 with offset 0.5 ends at 13.5. The soft limits are not consulted.
void Q812::moveTo(int n, double target) {
  Axis& a = axes_[n];
  a.position = std::clamp(std::round(target), a.ccwLimit, a.cwLimit) + a.landingOffset;
  a.moving = polls_;
}

void Q812::message(const std::string& text) {
  if (startsWith(text, "STOP ")) {
    for (int n = 1; n <= 6; ++n) {
      axes_[n].moving = 0;
      ++axes_[n].stops;
    }
    return;
  }
  // The size test comes first so that the indexes 4 and 5 exist. Sub-commands start at index 6,
  // after the colon.
  if (!startsWith(text, "AXIs") || text.size() < 6 || text[5] != ':' || text[4] < '0' || text[4] > '6') {
    ++unknown_;
    return;
  }
  int n = text[4] - '0';
  // The step width lasts for one line only: "PULSe" must come before "GO 0" or "GO 1" in the same
  // line, otherwise the step is 0.
  double pulse = 0.0;
  size_t start = 6;
  // Equality is allowed, so a trailing colon yields an empty sub-command, which counts as unknown.
  while (start <= text.size()) {
    size_t colon = text.find(':', start);
    std::string sub = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (n == 0) {
      // Axis 0 takes only the resolution (it is meaningless for every other command).
      if (!startsWith(sub, "STANDARDresolution")) ++unknown_;
    } else {
      axisCommand(n, sub, pulse);
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
}

void Q812::axisCommand(int n, const std::string& sub, double& pulse) {
  Axis& a = axes_[n];
  double v = 0;
  int preset = -1;
  // Matches name plus one digit and leaves the digit in preset. For "Fspeed3 500" preset becomes 3
  // and the caller parses " 500" from index 7.
  auto presetOf = [&](const char* name) {
    size_t len = std::char_traits<char>::length(name);
    if (!startsWith(sub, name) || sub.size() <= len || sub[len] < '0' || sub[len] > '9') return false;
    preset = sub[len] - '0';
    return true;
  };
  if (sub == "MOTION?") {
    // The answer is taken before the countdown: moving = 2 answers 1, 1, then 0. A negative count
    // is never lowered, so it stays busy.
    bool busy = a.moving != 0;
    if (a.moving > 0) --a.moving;
    replyLocked(busy ? "1\r\n" : "0\r\n");
  } else if (sub == "POSition?") {
    replyLocked(platform::strformatC("%.6f\r\n", a.position));
  } else if (valueAfter(sub, "POSition ", v)) {
    a.position = v;
  } else if (valueAfter(sub, "GOABSolute ", v)) {
    moveTo(n, v);
  } else if (valueAfter(sub, "PULSe ", v)) {
    pulse = v;
  } else if (sub == "GO 0" || sub == "GO 1") {
    // From position 10 with pulse 5, "GO 0" aims at 15 and "GO 1" at 5.
    double target = a.position + (sub == "GO 0" ? pulse : -pulse);
    moveTo(n, target);
  } else if (sub == "GO 2") {
    moveTo(n, 0.0);
  } else if (valueAfter(sub, "STOP ", v)) {
    // The position stays at the move's end point, since moveTo has already stored it.
    a.moving = 0;
    ++a.stops;
  } else if (valueAfter(sub, "UNIT ", v)) {
    a.unit = whole(v);
  } else if (valueAfter(sub, "DRiverDIVision ", v)) {
    a.division = whole(v);
  } else if (valueAfter(sub, "STANDARDresolution ", v)) {
    a.resolution = v;
  } else if (valueAfter(sub, "CWSoftLimitEnable ", v)) {
    a.cwSoftLimitOn = v != 0;
  } else if (valueAfter(sub, "CWSoftLimitPoint ", v)) {
    a.cwSoftLimit = v;
  } else if (valueAfter(sub, "CCWSoftLimitEnable ", v)) {
    a.ccwSoftLimitOn = v != 0;
  } else if (valueAfter(sub, "CCWSoftLimitPoint ", v)) {
    a.ccwSoftLimit = v;
  } else if (valueAfter(sub, "SELectSPeed ", v)) {
    a.selected = whole(v);
  } else if (presetOf("Fspeed") && sub.size() == 8 && sub[7] == '?') {
    replyLocked(std::to_string(a.fspeed[preset]) + "\r\n");
  } else if (presetOf("Fspeed") && valueAfter(sub.substr(7), " ", v)) {
    a.fspeed[preset] = whole(v);
  } else if (presetOf("Lspeed") && valueAfter(sub.substr(7), " ", v)) {
    a.lspeed[preset] = whole(v);
  } else if (presetOf("Rate") && valueAfter(sub.substr(5), " ", v)) {
    a.rate[preset] = whole(v);
  } else {
    ++unknown_;
  }
}

}  // namespace orvex::gpibsim
