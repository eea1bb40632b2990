/*
 * Parses one text command at a time: the first two characters pick the command, and the
 * comma-separated rest are its values. The number of values tells a query from a setting, and a
 * setting reaches s_ only after its values pass their checks. Failures give no reply; they add
 * bits to es_, which a bare "ES" reads and clears. The public accessors take lock_, while message,
 * refuseMessage and command do not, so their caller must already hold it.
 */
#include "platform/gpibsim/dg535.h"

#include <cmath>
#include <vector>

#include "platform/cnumber.h"

namespace orvex::gpibsim {
namespace {

constexpr int kUnknown = 1, kCount = 2, kRange = 4, kMode = 8;
constexpr double kMaxDelay = 999.999999999995;

// Values after the two-letter command, separated by commas.
std::vector<std::string> values(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 2;
  while (i < text.size() && text[i] == ' ') ++i;
  // Only blanks after the command means no values at all, so "TM " is a query just like "TM".
  if (i >= text.size()) return out;
  size_t start = i;
  for (;; ++i) {
    // The end of the text closes the last value as a comma would. Empty fields are kept and
    // counted: "DT 2,,5" gives three values, the second empty.
    if (i == text.size() || text[i] == ',') {
      out.push_back(text.substr(start, i - start));
      if (i == text.size()) break;
      start = i + 1;
    }
  }
  return out;
}

bool number(const std::string& t, double& v) {
  char* end = nullptr;
  v = platform::parseDoubleC(t.c_str(), &end);
  // The whole text must be consumed, so "5x" is refused.
  return end && end != t.c_str() && *end == '\0';
}

bool integer(const std::string& t, int& v) {
  double d;
  // "2.0" passes as 2 and "2.5" fails. The bound on the magnitude keeps the cast to int defined.
  if (!number(t, d) || d != std::floor(d) || std::fabs(d) > 1e9) return false;
  v = static_cast<int>(d);
  return true;
}

bool isDelay(int ch) { return ch == 2 || ch == 3 || ch == 5 || ch == 6; }

// The table is not symmetric: 3 may refer to 2 but not 2 to 3, and 6 to 5 but not 5 to 6. No
// channel may refer to itself.
bool allowedRef(int ch, int ref) {
  switch (ch) {
    case 2: return ref == 1 || ref == 5 || ref == 6;
    case 3: return ref == 1 || ref == 2 || ref == 5 || ref == 6;
    case 5: return ref == 1 || ref == 2;
    case 6: return ref == 1 || ref == 2 || ref == 3 || ref == 5;
  }
  return false;
}

// Judges by command and value count alone, not by ranges. "DT 2" is a query because its one value
// is the channel, while "TM 1" already sets something.
bool isSetting(const std::string& text) {
  if (text.size() < 2) return false;
  std::string cmd = text.substr(0, 2);
  size_t n = values(text).size();
  if (cmd == "SS") return true;
  if (cmd == "DT" || cmd == "TZ" || cmd == "OM" || cmd == "OA" || cmd == "OO" || cmd == "OP" || cmd == "TR")
    return n >= 2;
  if (cmd == "TM" || cmd == "TL" || cmd == "TS" || cmd == "BC" || cmd == "BP") return n >= 1;
  return false;
}

}  // namespace

Dg535::State Dg535::state() const {
  std::lock_guard<std::mutex> g(lock_);
  return s_;
}

// Replaces the whole state without range checks; es_ and shots_ keep their values.
void Dg535::setState(const State& s) {
  std::lock_guard<std::mutex> g(lock_);
  s_ = s;
}

int Dg535::singleShots() const {
  std::lock_guard<std::mutex> g(lock_);
  return shots_;
}

int Dg535::errorStatus() const {
  std::lock_guard<std::mutex> g(lock_);
  return es_;
}

Peer::Refusal Dg535::refuseMessage(const std::string& text, int value) {
  if (!isSetting(text)) return Refusal::Deliver;  // queries are answered as always
  // The bits join those already pending, and the refused command never reaches command(), so s_
  // stays as it was.
  es_ |= value;
  return Refusal::Refused;
}

void Dg535::message(const std::string& text) { command(text); }

void Dg535::command(const std::string& text) {
  if (text.size() < 2) {
    es_ |= kUnknown;
    return;
  }
  std::string cmd = text.substr(0, 2);
  std::vector<std::string> v = values(text);
  auto answer = [&](const std::string& r) { replyLocked(r); };
  auto fmt = [](double x) { return platform::strformatC("%.3f", x); };
  int ch = 0, iv = 0;
  double dv = 0;

  // "ES" or "SS" followed by a value matches no branch and ends as an unknown command.
  if (cmd == "ES" && v.empty()) {
    answer(std::to_string(es_));
    es_ = 0;
  } else if (cmd == "SS" && v.empty()) {
    if (s_.triggerMode == 2) ++shots_;
    else es_ |= kMode;
  } else if (cmd == "DT") {
    // One value queries and three set, so two is a count error. "DT 3,2,0.5" puts channel 3 half a
    // second after channel 2.
    if (v.empty() || v.size() == 2 || v.size() > 3) {
      es_ |= kCount;
    } else if (!integer(v[0], ch) || !isDelay(ch)) {
      es_ |= kRange;
    } else if (v.size() == 1) {
      // A delay of 0.5 from reference 1 is answered as "1,+0.500000000000".
      answer(platform::strformatC("%d,%+.12f", s_.delayRef[ch], s_.delay[ch]));
    } else if (!integer(v[1], iv) || !allowedRef(ch, iv) || !number(v[2], dv) || std::fabs(dv) > kMaxDelay) {
      // Everything is checked before either field is written, so a bad delay cannot leave a new
      // reference behind.
      es_ |= kRange;
    } else {
      s_.delayRef[ch] = iv;
      s_.delay[ch] = dv;
    }
  } else if (cmd == "TZ" || cmd == "OM" || cmd == "OA" || cmd == "OO" || cmd == "OP") {
    // Only "TZ" accepts channel 0, whose value lives in inputImpedance instead of the per-channel
    // array.
    int lowest = cmd == "TZ" ? 0 : 1;
    if (v.empty() || v.size() > 2) {
      es_ |= kCount;
    } else if (!integer(v[0], ch) || ch < lowest || ch > 7) {
      es_ |= kRange;
    } else if (v.size() == 1) {
      if (cmd == "TZ") answer(std::to_string(ch == 0 ? s_.inputImpedance : s_.impedance[ch]));
      else if (cmd == "OM") answer(std::to_string(s_.mode[ch]));
      else if (cmd == "OA") answer(platform::strformatC("%.2f", s_.amplitude[ch]));
      else if (cmd == "OO") answer(platform::strformatC("%.2f", s_.offset[ch]));
      else answer(std::to_string(s_.polarity[ch]));
    } else if (cmd == "OA" || cmd == "OO") {
      // Amplitude and offset share the range -3 to 4, but an amplitude of zero is refused.
      if (!number(v[1], dv) || dv < -3.0 || dv > 4.0 || (cmd == "OA" && dv == 0.0)) es_ |= kRange;
      else (cmd == "OA" ? s_.amplitude : s_.offset)[ch] = dv;
    } else {
      int top = cmd == "OM" ? 3 : 1;
      if (!integer(v[1], iv) || iv < 0 || iv > top) es_ |= kRange;
      else if (cmd == "TZ") (ch == 0 ? s_.inputImpedance : s_.impedance[ch]) = iv;
      else if (cmd == "OM") s_.mode[ch] = iv;
      else s_.polarity[ch] = iv;
    }
  } else if (cmd == "TR") {
    if (v.empty() || v.size() > 2) es_ |= kCount;
    else if (!integer(v[0], ch) || ch < 0 || ch > 1) es_ |= kRange;
    else if (v.size() == 1) answer(fmt(s_.rate[ch]));
    else if (!number(v[1], dv) || dv < 0.001 || dv > 1000000.0) es_ |= kRange;
    else s_.rate[ch] = dv;
  } else if (cmd == "TL") {
    if (v.size() > 1) es_ |= kCount;
    else if (v.empty()) answer(platform::strformatC("%.2f", s_.level));
    else if (!number(v[0], dv) || dv < -2.56 || dv > 2.56) es_ |= kRange;
    else s_.level = dv;
  } else if (cmd == "TM" || cmd == "TS" || cmd == "BC" || cmd == "BP") {
    // Field and limits are picked by three parallel chains, so a command added here needs its case
    // in each. "BC 1" fails against the lower limit 2, while "BP 4" just passes.
    int* field = cmd == "TM" ? &s_.triggerMode : cmd == "TS" ? &s_.slope : cmd == "BC" ? &s_.burstCount : &s_.burstPeriod;
    int lo = cmd == "BC" ? 2 : cmd == "BP" ? 4 : 0;
    int hi = cmd == "TM" ? 4 : cmd == "TS" ? 1 : cmd == "BC" ? 32766 : 32767;
    if (v.size() > 1) es_ |= kCount;
    else if (v.empty()) answer(std::to_string(*field));
    else if (!integer(v[0], iv) || iv < lo || iv > hi) es_ |= kRange;
    else *field = iv;
  } else {
    es_ |= kUnknown;
  }
}

}  // namespace orvex::gpibsim
