/*
 * Drives the meter through text commands and turns its comma-separated reply into a number.
 * Connect sets the two flags the other calls depend on: inUse_ from the settings and identified_
 * from an answer to *IDN?. Unless both are set, the setters return 0 without touching the port, so
 * Connect has to come first. Most setters go through checked, which sends the text, reads the
 * error queue and shows the box once the lock is free.
 */
#include "source_meter_24xx.h"

#include <strings.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "instrument_settings.h"
#include "platform/clock.h"
#include "platform/cnumber.h"

namespace orvex::dazu {
namespace {

constexpr uint32_t kCommandPauseMs = 100;
constexpr uint32_t kLongPauseMs = 200;
constexpr uint32_t kReadPauseMs = 300;
constexpr uint32_t kSimulatedPauseMs = 500;
constexpr int kIdentifyAttempts = 3;

std::recursive_mutex& meterLock() {
  static std::recursive_mutex lock;
  return lock;
}

const char* text(const char* japanese, const char* english) {
  return instrumentSettings().Japanese ? japanese : english;
}

void showBox(const std::string& box) {
  if (!box.empty()) showInstrumentBox(box);
}

}  // namespace

CSourceMeter24XX::~CSourceMeter24XX() {
  if (connected_ && inUse_) Disconnect();
}

void CSourceMeter24XX::command(const char* text, uint32_t pauseMs) {
  port_.Flush();
  port_.Write(text);
  platform::sleepMs(pauseMs);
}

int CSourceMeter24XX::exchange(const char* text, uint32_t pauseMs, std::string& reply, int size) {
  command(text, pauseMs);
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  // Reads one byte less than the zero-filled buffer holds, so the text stays terminated and an
  // empty read gives an empty reply.
  int r = port_.Read(buffer.data(), size - 1);
  reply = buffer.data();
  return r;
}

// The caller holds meterLock. An empty reply lacks "No error" as well, so silence from the meter
// is reported as an error; otherwise box is left as it was.
void CSourceMeter24XX::checkLocked(std::string& box) {
  if (!identified_) return;
  std::string reply;
  exchange(":STATus:QUEue:NEXT?", kCommandPauseMs, reply, kErrorReplySize);
  if (reply.find("No error") == std::string::npos)
    box = platform::strformatC("%s\n%s", text("Source Meter Error.", "Source Meter Error."), reply.c_str());
}

int CSourceMeter24XX::CheckError() {
  std::string box;
  {
    std::lock_guard<std::recursive_mutex> g(meterLock());
    checkLocked(box);
  }
  showBox(box);
  return 0;
}

// Returns 0 also when the meter reported an error, so the result does not tell whether the command
// was accepted.
int CSourceMeter24XX::checked(const char* text, uint32_t pauseMs) {
  if (!active()) return 0;
  std::string box;
  {
    std::lock_guard<std::recursive_mutex> g(meterLock());
    command(text, pauseMs);
    checkLocked(box);
  }
  showBox(box);
  return 0;
}

int CSourceMeter24XX::Connect(const char* name) {
  if (connected_) return 0;
  const InstrumentSettings& s = instrumentSettings();
  inUse_ = s.UseSourceMeter != 0;
  // With the meter switched off in the settings the object counts as connected without opening a
  // port, and ReadValue delivers simulated values.
  if (!inUse_) {
    identified_ = 0;
    connected_ = 1;
    return 0;
  }
  if (!name || !*name) return 1;
  std::string reply;
  bool timeoutsSet = false;
  // Each attempt closes, reopens and sets up the port again; the loop ends at the first reply that
  // is not empty.
  for (int attempt = 0; attempt < kIdentifyAttempts && reply.empty(); ++attempt) {
    port_.Close();
    port_.Open(s.SourceMeterPort);
    platform::sleepMs(kCommandPauseMs);
    port_.SetupPort(9600, 8, 0, 0, 0, 0);
    port_.SetTerminator("\r");
    timeoutsSet = port_.SetTimeouts(1000) == 1;
    exchange("*IDN?", kLongPauseMs, reply, kReplySize);
  }
  if (reply.empty()) {
    showInstrumentBox(text("SourceMeter is not connected", "SourceMeter is not connected"));
    return 1;
  }
  identified_ = 1;
  size_t at = reply.find("MODEL");
  // Skips the word and the one character after it: in "MODEL 2401" the number starts at 6 and four
  // characters are taken.
  size_t from = at == std::string::npos ? 5 : at + 6;
  std::string model = from < reply.size() ? reply.substr(from, 4) : std::string();
  if (timeoutsSet) {
    connected_ = 1;
    return 0;
  }
  if (strcasecmp(model.c_str(), "2401") == 0) connected_ = 1;
  else CheckError();
  return 1;
}

int CSourceMeter24XX::Disconnect() {
  if (inUse_ && connected_ && identified_) port_.Close();
  connected_ = 0;
  return 0;
}

int CSourceMeter24XX::Preset() {
  if (active()) command(":SYSTEM:PRESET", kCommandPauseMs);
  return 0;
}

int CSourceMeter24XX::SetTerminals(int rear) {
  return checked(rear == 1 ? ":ROUTE:TERMINALS REAR" : ":ROUTE:TERMINALS FRONT", kCommandPauseMs);
}

int CSourceMeter24XX::BeeperOff(int) { return checked(":SYSTEM:BEEPER:STATE OFF", kLongPauseMs); }

int CSourceMeter24XX::SetInterlock(int on) {
  return checked(on == 1 ? ":OUTPUT:INTERLOCK:STATE ON" : ":OUTPUT:INTERLOCK:STATE OFF", kLongPauseMs);
}

int CSourceMeter24XX::SetRemoteSense(int fourWire) {
  return checked(fourWire ? ":SYSTEM:RSENSE ON" : ":SYSTEM:RSENSE OFF", kCommandPauseMs);
}

int CSourceMeter24XX::SetAveraging() {
  if (!instrumentSettings().SourceMeterFilter) return 0;
  for (const char* t : {"SENSE:AVERAGE:TCONTROL REPEAT", "SENSE:AVERAGE:COUNT 3", "SENSE:AVERAGE:STATE ON"})
    checked(t, kCommandPauseMs);
  return 0;
}

int CSourceMeter24XX::SetSourceDelay(double seconds) {
  // The bounds keep the conversion defined; NaN, infinities and huge values become 0. The fraction
  // is dropped and the rest wraps at 16 bits: 2.9 sends 2 and 65537 sends 1.
  long long whole = std::isfinite(seconds) && std::fabs(seconds) < 9e18 ? static_cast<long long>(seconds) : 0;
  unsigned delay = static_cast<uint16_t>(whole);
  return checked(platform::strformatC(":SOURCE:DELAY %u", delay).c_str(), kCommandPauseMs);
}

// The compliance limits the measured quantity: a voltage source gets a current limit, a current
// source a voltage limit. Configure(0.02, 1) sends ":SENSE:CURR:PROTECTION 0.020000" as its fifth
// command.
int CSourceMeter24XX::Configure(double compliance, int voltageSource) {
  if (!active()) return 0;
  std::string number = instrumentNumber(compliance);
  std::vector<std::string> texts =
      voltageSource ? std::vector<std::string>{":SOURCE:FUNC VOLTAGE", ":SOURCE:VOLTAGE:MODE FIXED",
                                               ":SOURCE:VOLTAGE:RANGE:AUTO ON", ":SENSE:FUNC \"CURRENT\"",
                                               ":SENSE:CURR:PROTECTION " + number, ":SENS:CURR:RANG:AUTO ON"}
                    : std::vector<std::string>{":SOURCE:FUNC CURRENT", ":SOURCE:CURRENT:MODE FIXED",
                                               ":SOURCE:CURRENT:RANGE:AUTO ON", ":SENSE:FUNC \"VOLTAGE\"",
                                               ":SENSE:VOLT:PROTECTION " + number, ":SENS:VOLT:RANG:AUTO ON"};
  std::vector<std::string> boxes;
  {
    // One lock covers the six commands and their checks, so no other locked exchange falls between
    // them. With a pause of 100 ms for each command and each check, it is held for at least 1.2 s.
    std::lock_guard<std::recursive_mutex> g(meterLock());
    for (const std::string& t : texts) {
      std::string box;
      command(t.c_str(), kCommandPauseMs);
      checkLocked(box);
      if (!box.empty()) boxes.push_back(box);
    }
  }
  for (const std::string& box : boxes) showBox(box);
  return 0;
}

// The object does not remember the source kind, so voltageSource has to match the value given to
// Configure.
int CSourceMeter24XX::SetLevel(double level, int voltageSource) {
  std::string t = (voltageSource ? ":SOURCE:VOLTAGE:LEV " : ":SOURCE:CURRENT:LEV ") + instrumentNumber(level);
  return checked(t.c_str(), kCommandPauseMs);
}

int CSourceMeter24XX::SetOutput(int on) { return checked(on ? ":OUTPUT ON" : ":OUTPUT OFF", kCommandPauseMs); }

int CSourceMeter24XX::ReadValue(float& value, int which) {
  if (!inUse_ && instrumentSettings().UseSourceMeter == 0) {
    value = static_cast<float>(drawRandom(true));
    platform::sleepMs(kSimulatedPauseMs);
    return 0;
  }
  // On a kNoReading result value keeps its old content, so the caller must test the result before
  // using it.
  if (!active()) return kNoReading;
  std::string reply, box;
  {
    std::lock_guard<std::recursive_mutex> g(meterLock());
    exchange(":READ?", kReadPauseMs, reply, kReplySize);
    checkLocked(box);
  }
  showBox(box);
  size_t comma = reply.find(',');
  std::string field;
  if (which == 1) {
    // In "+1.5E+00,-2.0E-03" the second field is "-2.0E-03"; dropping its first character leaves
    // 0.002. That character is removed without a look at it, so the field has to begin with a
    // sign.
    if (comma == std::string::npos) return kNoReading;
    size_t end = reply.find(',', comma + 1);
    field = reply.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
    if (field.size() < 2) return kNoReading;
    field.erase(0, 1);  // the sign
  } else {
    field = reply.substr(0, comma);
  }
  char* end = nullptr;
  double v = platform::parseDoubleC(field.c_str(), &end);
  if (end == field.c_str()) return kNoReading;  // no number: not a reading
  value = static_cast<float>(v);
  return 0;
}

}  // namespace orvex::dazu
