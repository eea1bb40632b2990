/*
 * Turns text messages into stored settings or replies. ScpiPeer::message offers a query to the
 * instrument's query() first and falls back to settings_, so a subclass handles only the headers
 * it computes itself. Headers are compared exactly, including case. The public accessors take
 * lock_, while message and query rely on the caller holding it.
 */
#include "platform/gpibsim/tmc_peers.h"

#include <cstdio>

#include "platform/cnumber.h"

namespace orvex::gpibsim {

std::string ScpiPeer::setting(const std::string& header) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = settings_.find(header);
  return it == settings_.end() ? std::string() : it->second;
}

void ScpiPeer::setSetting(const std::string& header, const std::string& value) {
  std::lock_guard<std::mutex> g(lock_);
  settings_[header] = value;
}

void ScpiPeer::setIdentity(const std::string& identity) {
  std::lock_guard<std::mutex> g(lock_);
  identity_ = identity;
}

void ScpiPeer::message(const std::string& text) {
  if (text.empty()) return;
  if (text.back() == '?') {
    discardRepliesLocked();  // a new query interrupts an unread reply
    std::string header = text.substr(0, text.size() - 1);
    if (header == "*IDN") return answer(identity_);
    if (query(header)) return;
    auto it = settings_.find(header);
    if (it == settings_.end()) return;  // unknown: silence
    // Only the reply is translated; setting() still returns "ON" or "OFF".
    answer(it->second == "ON" ? "1" : it->second == "OFF" ? "0" : it->second);
    return;
  }
  // The split is at the first space, so later spaces stay in the value. A command without one is
  // stored with an empty value.
  size_t space = text.find(' ');
  if (space == std::string::npos) settings_[text] = "";
  else settings_[text.substr(0, space)] = text.substr(space + 1);
}

namespace {
// Six significant digits with an exponent: 0.001 becomes "1.00000E-03".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5E", v);
  return buf;
}
}  // namespace

// These entries let the matching queries answer before any command has set them.
Gs610::Gs610() : ScpiPeer("YOKOGAWA,765601,91K000001,F1.00") {
  settings_[":SOURce:FUNCtion"] = "CURR";
  settings_[":SENSe:RSENse"] = "OFF";
  settings_[":SENSe:STATe"] = "OFF";
}

void Gs610::setReading(double reading) {
  std::lock_guard<std::mutex> g(lock_);
  reading_ = reading;
}

void Gs610::setReadingFunction(std::function<double(double, bool)> f) {
  std::lock_guard<std::mutex> g(lock_);
  readingOf_ = std::move(f);
}

void Gs610::setCurrentRange(double range) {
  std::lock_guard<std::mutex> g(lock_);
  range_ = range;
}

int Gs610::readings() const {
  std::lock_guard<std::mutex> g(lock_);
  return readings_;
}

bool Gs610::query(const std::string& header) {
  if (header == ":READ") {
    ++readings_;
    if (readingOf_) {
      // Only the first four characters count, so "VOLT" and "VOLTage" both select the voltage
      // level.
      const bool voltage = settings_[":SOURce:FUNCtion"].compare(0, 4, "VOLT") == 0;
      const std::string& text = settings_[voltage ? ":SOURce:VOLTage:LEVel" : ":SOURce:CURRent:LEVel"];
      // readingOf_ runs with lock_ held, so it must not call this object's locking accessors,
      // which would block on the same mutex.
      answer(number(readingOf_(platform::parseDoubleC(text.c_str()), voltage)));
    } else {
      answer(number(reading_));
    }
    return true;
  }
  // Answers range_ even if a command has stored a value under the same header, because query()
  // runs before the settings lookup.
  if (header == ":SOURce:CURRent:RANGe") {
    answer(number(range_));
    return true;
  }
  return false;
}

Wt210::Wt210() : ScpiPeer("YOKOGAWA,760401,0,F1.11"), values_(defaultValues()) {}

std::string Wt210::defaultValues() {
  std::string text;
  // Seventeen numbers from 1 to 17, then three plain fields and a final zero make the 21 fields.
  for (int i = 0; i < 17; ++i) text += number(1.0 + i) + ",";
  return text + "0,1,30," + number(0.0);
}

void Wt210::setValues(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  values_ = text;
}

bool Wt210::query(const std::string& header) {
  if (header == "STATUS:EESR") {
    answer("0");
    return true;
  }
  if (header == "MEASURE:NORMAL:VALUE") {
    answer(values_);
    return true;
  }
  return false;
}

}  // namespace orvex::gpibsim
