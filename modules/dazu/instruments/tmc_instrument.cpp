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
constexpr int kTimeoutTenths = 20;

double numberOf(const std::string& text) { return platform::toDoubleC(text.c_str()); }
}  // namespace

int CTmcInstrument::send(const std::string& text) { return TmcSend(deviceId_, text.c_str()); }

int CTmcInstrument::sendNumber(const char* header, double value) {
  return send(std::string(header) + " " + instrumentNumber(value));
}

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
  send(text);
  return receive(reply);
}

int CTmcInstrument::failConnect(int result) {
  TmcFinish(deviceId_);
  deviceId_ = -1;
  return result;
}

int CTmcInstrument::Connect(const char* address, int sourceMeter) {
  if ((sourceMeter && sourceMeter_ == 1) || (!sourceMeter && powerMeter_ == 1)) return 0;
  const InstrumentSettings& s = instrumentSettings();
  if ((sourceMeter && s.UseSourceMeter == 0) || (!sourceMeter && s.UsePowerMeter == 0)) return 0;
  int id = -1;
  int r = TmcInitialize(TM_GPIB, address, &id);
  if (r != 0) return r;
  deviceId_ = id;
  if ((r = TmcSetTerm(id, 2, 1)) != 0 || (r = TmcSetTimeout(id, kTimeoutTenths)) != 0 ||
      (r = TmcSetRen(id, 1)) != 0)
    return failConnect(r);
  std::string identity;
  if ((r = query("*IDN?", identity)) != 0) return failConnect(r);
  if (identity.find("760401") != std::string::npos) powerMeter_ = 1;
  else sourceMeter_ = 1;
  if (sourceMeter) {
    if ((r = send(":SYSTem:BEEPer OFF")) != 0) {
      powerMeter_ = sourceMeter_ = 0;
      return failConnect(r);
    }
    send(":SOUR:VOLT:RANG:AUTO ON");
    send(":SOUR:CURR:RANG:AUTO ON");
    send(":SENS:RANG:AUTO OFF");
  } else {
    send("*RST");
  }
  return 0;
}

int CTmcInstrument::Finish() {
  if (!powerMeter_ && !sourceMeter_) return 0;
  int r = TmcFinish(deviceId_);
  powerMeter_ = sourceMeter_ = 0;
  deviceId_ = -1;
  return r;
}

int CTmcInstrument::SetProtection(double limit, int currentLimit) {
  if (!sourceMeter_) return 0;
  std::string q = currentLimit ? ":SOURce:CURRent:PROTection" : ":SOURce:VOLTage:PROTection";
  send(q + ":STATe ON");
  send(q + ":LINKage ON");
  sendNumber((q + ":ULIMit").c_str(), limit);
  return send(":SOUR:MODE FIX");
}

int CTmcInstrument::SetupBipolarSweep(double limit, int voltageSource, double amplitude) {
  if (!sourceMeter_) return 0;
  std::string unused;
  int r = query(":SOURce:FUNCtion?", unused);
  if (r != 0) return r;
  const char* kind = voltageSource ? "VOLT" : "CURR";
  std::string protection = voltageSource ? ":SOURce:CURRent:PROTection" : ":SOURce:VOLTage:PROTection";
  send(std::string(":SOUR:MODE SWE;") + kind + ":SWE:SPAC LIN");
  send(protection + ":STATe ON");
  send(protection + ":LINKage ON");
  sendNumber((protection + ":ULIMit").c_str(), limit);
  send(voltageSource ? ":SOURce:FUNCtion VOLTage" : ":SOURce:FUNCtion CURRent");
  std::string sweep = std::string(":SOUR:") + kind + ":SWE:";
  sendNumber((sweep + "STAR").c_str(), -amplitude);
  sendNumber((sweep + "STEP").c_str(), 2 * amplitude);
  sendNumber((sweep + "STOP").c_str(), amplitude);
  send(":SWE:COUN INF");
  send(":TRIG:SOUR TIM");
  return send(":SWE:LAST RET");
}

int CTmcInstrument::SetOutput(int on, int startSweep) {
  if (!sourceMeter_) return 0;
  if (!on) return send(":OUTPut OFF");
  int r = send(":OUTPut ON");
  return startSweep ? send(":SWE:TRIG") : r;
}

int CTmcInstrument::SetRemoteSense(int fourWire) {
  if (!sourceMeter_) return 0;
  return send(fourWire ? ":SENSe:RSENse ON" : ":SENSe:RSENse OFF");
}

int CTmcInstrument::SetSourceShape(int sourceMode) {
  if (!sourceMeter_) return 0;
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

int CTmcInstrument::SetTiming(const SourceTiming& timing, int form) {
  if (!sourceMeter_) return 0;
  int r;
  if (form == 0 || form == 1) {
    sendNumber(":SOURce:DELay", timing.sourceDelay);
    platform::sleepMs(kStepPauseMs);
    sendNumber(":SENSe:DELay", timing.senseDelay);
    platform::sleepMs(kStepPauseMs);
    send(":TRIG:SOUR TIM");
    r = sendNumber(":TRIGger:TIMer", timing.timerPeriod);
    if (form == 0) {
      platform::sleepMs(kStepPauseMs);
      r = sendNumber(":SOURce:PULSe:WIDTh", timing.pulseWidth);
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

int CTmcInstrument::SetLevel(double level, int voltageSource) {
  if (!sourceMeter_) return 0;
  send(instrumentSettings().SourceMode == 0 ? ":SENS:RANG:AUTO ON" : ":SENS:RANG:AUTO OFF");
  if (voltageSource) {
    send(":SOURce:FUNCtion VOLTage");
    sendNumber(":SOURce:VOLTage:LEVel", level);
    return send(":SENSe:FUNCtion CURRent");
  }
  send(":SOURce:FUNCtion CURRent");
  sendNumber(":SOURce:CURRent:LEVel", level);
  return send(":SENSe:FUNCtion VOLTage");
}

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
  query(":SOURce:CURRent:RANGe?", range);
  send(":READ?");
  double r = numberOf(range);
  if (r != lastCurrentRange_) {
    // The first reading after a range change is replaced by a fresh one.
    platform::sleepMs(kReadingPauseMs);
    send(":READ?");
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
  return send(platform::strformatC(exponential ? "CONFigure:AVERAGING:TYPE EXPonent,%d"
                                               : "CONFigure:AVERAGING:TYPE LINEAR,%d",
                                   count));
}

int CTmcInstrument::ReadPowerMeter(char* buffer) {
  if (!powerMeter_) {
    if (instrumentSettings().UsePowerMeter != 0) return kNoPowerReading;
    double f[21];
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
  for (const char* text : kSetup) send(text);
  receive(buffer, kPowerMeterReplySize);  // clears the event register before the wait
  send("COMMUNICATE:WAIT 1");
  send("MEASURE:NORMAL:VALUE?");
  return receive(buffer, kPowerMeterReplySize);
}

}  // namespace orvex::dazu
