/*
 * Controls a source meter or a power meter over GPIB with text commands sent through the tmctl
 * library. Connect opens the device, reads its identity and sets one of two role flags; the set
 * and get operations return 0 without sending anything when their role is not set. Transfers go
 * through send, receive and query, where 0 means success. Command sequences break off when the
 * instrument is gone but pass over other errors. The two reading methods supply random values when
 * the settings say that their meter is not used.
 */
#include "tmc_instrument.h"

#include <cstring>

#include "instrument_settings.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/tmctl/tmctl.h"

namespace orvex::dazu {

using namespace orvex::tmctl;

namespace {
constexpr uint32_t kStepPauseMs = 10;
constexpr uint32_t kReadingPauseMs = 500;
// Twenty tenths of a second: a transfer gives up after two seconds.
constexpr int kTimeoutTenths = 20;

double numberOf(const std::string& text) { return platform::toDoubleC(text.c_str()); }

// A transfer that timed out or found no instrument (no listener, a bus error): the instrument
// is not there to answer, so the operation ends at once with that result instead of waiting
// out the time-out of every later transfer.
bool lost(int result) { return result == TMC_TIMEOUT || result == TMC_CONNECT; }
}  // namespace

int CTmcInstrument::send(const std::string& text) { return TmcSend(deviceId_, text.c_str()); }

int CTmcInstrument::sendNumber(const char* header, double value) {
  return send(std::string(header) + " " + instrumentNumber(value));
}

// The order of the texts is the order of sending. The result is that of the last text sent, so an
// earlier error that does not mean a lost instrument is overwritten by the next send.
int CTmcInstrument::sendEach(std::initializer_list<std::string> texts) {
  int r = 0;
  for (const std::string& text : texts)
    if (lost(r = send(text))) break;
  return r;
}

// Asks for one byte less than the buffer holds, so there is room for the closing zero. After 5
// bytes the zero goes to index 5; a count outside the buffer puts it in the last byte. The text is
// thus terminated even when the transfer failed.
int CTmcInstrument::receive(char* buffer, int size) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  int got = 0;
  int r = TmcReceive(deviceId_, buffer, size - 1, &got);
  buffer[got >= 0 && got < size ? got : size - 1] = '\0';
  return r;
}

int CTmcInstrument::receive(std::string& reply) {
  char buffer[kReplySize];
  int r = receive(buffer, kReplySize);
  reply = buffer;
  return r;
}

int CTmcInstrument::query(const char* text, std::string& reply) {
  int r = send(text);  // a failed send shows in the receive, unless the instrument is gone
  if (lost(r)) return r;
  return receive(reply);
}

// Gives the device back after a failure that follows a successful TmcInitialize, and passes the
// result through so that Connect can return it directly. The role flags are not touched: a caller
// that has already set one must clear it first.
int CTmcInstrument::failConnect(int result) {
  TmcFinish(deviceId_);
  deviceId_ = -1;
  return result;
}

// A result of 0 does not prove a new connection: it is also returned when that role is already
// connected or its meter is switched off in the settings.
int CTmcInstrument::Connect(const char* address, int sourceMeter) {
  if ((sourceMeter && sourceMeter_ == 1) || (!sourceMeter && powerMeter_ == 1)) return 0;
  const InstrumentSettings& s = instrumentSettings();
  if ((sourceMeter && s.UseSourceMeter == 0) || (!sourceMeter && s.UsePowerMeter == 0)) return 0;
  int id = -1;
  int r = TmcInitialize(TM_GPIB, address, &id);
  if (r != 0) return r;
  // Has to be stored before the first query, because send, receive and failConnect all work on
  // deviceId_.
  deviceId_ = id;
  if ((r = TmcSetTerm(id, 2, 1)) != 0 || (r = TmcSetTimeout(id, kTimeoutTenths)) != 0 ||
      (r = TmcSetRen(id, 1)) != 0)
    return failConnect(r);
  std::string identity;
  if ((r = query("*IDN?", identity)) != 0) return failConnect(r);
  // The role follows from what the instrument says, not from the argument: an identity containing
  // "760401" makes it the power meter, any other the source meter.
  if (identity.find("760401") != std::string::npos) powerMeter_ = 1;
  else sourceMeter_ = 1;
  if (sourceMeter) {
    // Here any error ends the connection, whereas the commands after it fail Connect only when the
    // instrument is lost.
    if ((r = send(":SYSTem:BEEPer OFF")) != 0) {
      powerMeter_ = sourceMeter_ = 0;
      return failConnect(r);
    }
    r = sendEach({":SOUR:VOLT:RANG:AUTO ON", ":SOUR:CURR:RANG:AUTO ON", ":SENS:RANG:AUTO OFF"});
  } else {
    r = send("*RST");
  }
  // Those results count only when the instrument went away meanwhile.
  if (lost(r)) {
    powerMeter_ = sourceMeter_ = 0;
    return failConnect(r);
  }
  return 0;
}

int CTmcInstrument::Finish() {
  // Without a role there is no open device, so calling this twice does no harm.
  if (!powerMeter_ && !sourceMeter_) return 0;
  int r = TmcFinish(deviceId_);
  powerMeter_ = sourceMeter_ = 0;
  deviceId_ = -1;
  return r;
}

// Only one of the two limits is set per call: nonzero currentLimit builds
// ":SOURce:CURRent:PROTection:..." commands, zero the voltage ones. The closing "MODE FIX" also
// takes the source out of the sweep mode that SetupBipolarSweep selects.
int CTmcInstrument::SetProtection(double limit, int currentLimit) {
  if (!sourceMeter_) return 0;
  std::string q = currentLimit ? ":SOURce:CURRent:PROTection" : ":SOURce:VOLTage:PROTection";
  return sendEach({q + ":STATe ON", q + ":LINKage ON", q + ":ULIMit " + instrumentNumber(limit), ":SOUR:MODE FIX"});
}

int CTmcInstrument::SetupBipolarSweep(double limit, int voltageSource, double amplitude) {
  if (!sourceMeter_) return 0;
  std::string unused;
  // The reply itself is not needed. The query shows that the instrument answers before anything is
  // changed, and any error ends the setup here.
  int r = query(":SOURce:FUNCtion?", unused);
  if (r != 0) return r;
  const char* kind = voltageSource ? "VOLT" : "CURR";
  // The limit applies to the quantity that is not sourced: a voltage source is limited in current,
  // a current source in voltage.
  std::string protection = voltageSource ? ":SOURce:CURRent:PROTection" : ":SOURce:VOLTage:PROTection";
  std::string sweep = std::string(":SOUR:") + kind + ":SWE:";
  // The step spans the whole range, so the sweep has just two levels. An amplitude of 5 gives
  // start -5, step 10 and stop 5, so the output alternates between -5 and 5, repeated without end
  // at the timer's pace. The sweep does not start here; SetOutput triggers it when startSweep is
  // set.
  return sendEach({std::string(":SOUR:MODE SWE;") + kind + ":SWE:SPAC LIN", protection + ":STATe ON",
                   protection + ":LINKage ON", protection + ":ULIMit " + instrumentNumber(limit),
                   voltageSource ? ":SOURce:FUNCtion VOLTage" : ":SOURce:FUNCtion CURRent",
                   sweep + "STAR " + instrumentNumber(-amplitude), sweep + "STEP " + instrumentNumber(2 * amplitude),
                   sweep + "STOP " + instrumentNumber(amplitude), ":SWE:COUN INF", ":TRIG:SOUR TIM", ":SWE:LAST RET"});
}

int CTmcInstrument::SetOutput(int on, int startSweep) {
  if (!sourceMeter_) return 0;
  if (!on) return send(":OUTPut OFF");
  // The output goes on before the sweep is triggered. An error other than a lost instrument does
  // not hold the trigger back, and the result is then the trigger's own.
  int r = send(":OUTPut ON");
  return startSweep && !lost(r) ? send(":SWE:TRIG") : r;
}

int CTmcInstrument::SetRemoteSense(int fourWire) {
  if (!sourceMeter_) return 0;
  return send(fourWire ? ":SENSe:RSENse ON" : ":SENSe:RSENse OFF");
}

int CTmcInstrument::SetSourceShape(int sourceMode) {
  if (!sourceMeter_) return 0;
  // Modes 0 and 2 share the steady shape and 1 is pulsed; another mode sends nothing and still
  // answers 0.
  if (sourceMode == 0 || sourceMode == 2) return send(":SOURce:SHAPe DC");
  if (sourceMode == 1) return send(":SOURce:SHAPe PULSe");
  return 0;
}

int CTmcInstrument::SetMeasureState(int on) {
  if (!sourceMeter_) return 0;
  int r = send(on ? ":SENSe:STATe ON" : ":SENSe:STATe OFF");
  platform::sleepMs(kStepPauseMs);
  return r;
}

// Form 0 sets both delays, the timer and the pulse width; form 1 leaves out the pulse width; any
// other form ignores the timing values and selects the immediate trigger. A pause separates the
// steps, and a lost instrument ends them at once.
int CTmcInstrument::SetTiming(const SourceTiming& timing, int form) {
  if (!sourceMeter_) return 0;
  int r;
  if (form == 0 || form == 1) {
    if (lost(r = sendNumber(":SOURce:DELay", timing.sourceDelay))) return r;
    platform::sleepMs(kStepPauseMs);
    if (lost(r = sendNumber(":SENSe:DELay", timing.senseDelay))) return r;
    platform::sleepMs(kStepPauseMs);
    r = sendEach({":TRIG:SOUR TIM", ":TRIGger:TIMer " + instrumentNumber(timing.timerPeriod)});
    if (lost(r)) return r;
    if (form == 0) {
      platform::sleepMs(kStepPauseMs);
      if (lost(r = sendNumber(":SOURce:PULSe:WIDTh", timing.pulseWidth))) return r;
    }
  } else {
    r = send(":TRIG:SOUR IMM");
  }
  platform::sleepMs(kStepPauseMs);
  return r;
}

int CTmcInstrument::GetRemoteSense(int& fourWire) {
  if (!sourceMeter_) return 0;
  std::string reply;
  int r = query(":SENSe:RSENse?", reply);
  // The reply is compared with its line feed, so only exactly "1\n" counts as four-wire. After an
  // error the caller's value stays as it was.
  if (r == 0) fourWire = reply == "1\n" ? 1 : 0;
  return r;
}

int CTmcInstrument::GetMeasureState(int& state) {
  if (!sourceMeter_) return 0;
  std::string reply;
  int r = query(":SENSe:STATe?", reply);
  if (r == 0) state = static_cast<int>(platform::parseLongC(reply.c_str()));
  return r;
}

int CTmcInstrument::GetTiming(SourceTiming& timing) {
  if (!sourceMeter_) return 0;
  static const char* const kQueries[] = {":SOURce:DELay?", ":SENSe:DELay?", ":TRIGger:TIMer?",
                                         ":SOURce:PULSe:WIDTh?"};
  // Runs parallel to kQueries: the reply to query i goes into field i, so both lists must keep the
  // same order. An error part-way leaves the fields already read updated and the rest unchanged.
  double* fields[] = {&timing.sourceDelay, &timing.senseDelay, &timing.timerPeriod, &timing.pulseWidth};
  for (int i = 0; i < 4; ++i) {
    std::string reply;
    int r = query(kQueries[i], reply);
    if (r != 0) return r;
    *fields[i] = numberOf(reply);
  }
  return 0;
}

int CTmcInstrument::GetProtection(double& limit, int current) {
  if (!sourceMeter_) return 0;
  std::string reply;
  int r = query(current ? ":SOURce:CURRent:PROTection:ULIMit?" : ":SOURce:VOLTage:PROTection:ULIMit?", reply);
  if (r == 0) limit = numberOf(reply);
  return r;
}

// Sources one quantity and measures the other: a voltage level goes with current sensing and the
// reverse. Automatic ranging is switched on only for SourceMode 0.
int CTmcInstrument::SetLevel(double level, int voltageSource) {
  if (!sourceMeter_) return 0;
  const char* range = instrumentSettings().SourceMode == 0 ? ":SENS:RANG:AUTO ON" : ":SENS:RANG:AUTO OFF";
  if (voltageSource)
    return sendEach({range, ":SOURce:FUNCtion VOLTage", ":SOURce:VOLTage:LEVel " + instrumentNumber(level),
                     ":SENSe:FUNCtion CURRent"});
  return sendEach({range, ":SOURce:FUNCtion CURRent", ":SOURce:CURRent:LEVel " + instrumentNumber(level),
                   ":SENSe:FUNCtion VOLTage"});
}

// Without a connected source meter, a random value stands in if the settings do not use one; if
// they do, the result is kNoReading. With measuring switched off the value is 0 and nothing is
// sent.
int CTmcInstrument::ReadValue(float& value) {
  const InstrumentSettings& s = instrumentSettings();
  if (!sourceMeter_) {
    if (s.UseSourceMeter != 0) return kNoReading;
    value = static_cast<float>(drawRandom(true));
    platform::sleepMs(kReadingPauseMs);
    return 0;
  }
  if (s.MeasureOnOff == 0) {
    value = 0.0f;
    return 0;
  }
  std::string range;
  if (lost(query(":SOURce:CURRent:RANGe?", range))) return kNoReading;  // other errors: no range
  if (lost(send(":READ?"))) return kNoReading;
  // The range is compared with the one at the previous reading, because a change calls for a
  // second ":READ?".
  double r = numberOf(range);
  if (r != lastCurrentRange_) {
    // The first reading after a range change is replaced by a fresh one.
    platform::sleepMs(kReadingPauseMs);
    if (lost(send(":READ?"))) return kNoReading;
    // Stored only once the second request went out, so if the instrument is lost before that, the
    // next call still sees a range change.
    lastCurrentRange_ = r;
  }
  std::string reply;
  if (receive(reply) != 0) return kNoReading;
  value = static_cast<float>(numberOf(reply));
  return 0;
}

int CTmcInstrument::SetPowerMeterMode(int mode) {
  if (!powerMeter_) return 0;
  return send(mode == 0 ? "CONFigure:MODE RMS" : mode == 1 ? "CONFigure:MODE VMEan" : "CONFigure:MODE DC");
}

int CTmcInstrument::SetAveraging(int on) {
  if (!powerMeter_) return 0;
  return send(on ? "CONFigure:AVERAGING:STATE ON" : "CONFigure:AVERAGING:STATE OFF");
}

int CTmcInstrument::SetAveragingType(int exponential, int count) {
  if (!powerMeter_) return 0;
  // With exponential set and a count of 8 this sends "CONFigure:AVERAGING:TYPE EXPonent,8".
  return send(platform::strformatC(exponential ? "CONFigure:AVERAGING:TYPE EXPonent,%d"
                                               : "CONFigure:AVERAGING:TYPE LINEAR,%d",
                                   count));
}

// The buffer must hold kPowerMeterReplySize bytes, since both the simulated and the real reply are
// written up to that size. A meter that the settings expect but that is not connected gives
// kNoPowerReading.
int CTmcInstrument::ReadPowerMeter(char* buffer) {
  if (!powerMeter_) {
    if (instrumentSettings().UsePowerMeter != 0) return kNoPowerReading;
    double f[21];
    // Scales the draws so that 32767 becomes 100. The text gets 21 comma-separated fields; those
    // at index 17 to 19 are cut to whole numbers.
    for (int i = 0; i < 21; ++i) f[i] = drawRandom(i == 0) / 32767.0 * 100.0;
    platform::formatC(buffer, kPowerMeterReplySize,
                      "%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%.2E,%d,%d,%d,%.2E",
                      f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13],
                      f[14], f[15], f[16], static_cast<int>(f[17]), static_cast<int>(f[18]),
                      static_cast<int>(f[19]), f[20]);
    return 0;
  }
  static const char* const kSetup[] = {
      "MEASURE:ITEM:PRESET NORMAL",     "MEASURE:ITEM:VA:ELEMENT1 ON",   "MEASURE:ITEM:VAR:ELEMENT1 ON",
      "MEASURE:ITEM:PF:ELEMENT1 ON",    "MEASURE:ITEM:DEGR:ELEMENT1 ON", "MEASURE:ITEM:VHZ:ELEMENT1 ON",
      "MEASURE:ITEM:AHZ:ELEMENT1 ON",   "MEASURE:ITEM:WH:ELEMENT1 ON",   "MEASURE:ITEM:WHP:ELEMENT1 ON",
      "MEASURE:ITEM:WHM:ELEMENT1 ON",   "MEASURE:ITEM:AH:ELEMENT1 ON",   "MEASURE:ITEM:AHP:ELEMENT1 ON",
      "MEASURE:ITEM:AHM:ELEMENT1 ON",   "MEASURE:ITEM:VPK:ELEMENT1 ON",  "MEASURE:ITEM:APK:ELEMENT1 ON",
      "MEASURE:ITEM:TIME ON",           "MEASURE:ITEM:MATH ON",          "STATUS:FILTER1 FALL",
      "STATUS:EESR?"};
  // Only the reading's result counts, unless the meter went away on the way: then its result
  // at once (about 23 time-outs otherwise).
  int r = 0;
  // The last text is a query, so its reply must be fetched before the next one is sent. That reply
  // lands in the caller's buffer and is overwritten by the reading at the end.
  for (const char* text : kSetup)
    if (lost(r = send(text))) return r;
  if (lost(r = receive(buffer, kPowerMeterReplySize))) return r;  // clears the event register before the wait
  if (lost(r = sendEach({"COMMUNICATE:WAIT 1", "MEASURE:NORMAL:VALUE?"}))) return r;
  return receive(buffer, kPowerMeterReplySize);
}

}  // namespace orvex::dazu
