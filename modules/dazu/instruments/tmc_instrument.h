// One connection with a Yokogawa instrument over TMCTL: told apart by its identification
// as the WT210 power meter ("760401" in the reply) or the GS610 source-measure unit, with
// the text commands of each. An operation of the instrument that is not connected
// returns 0 and sends nothing; the readings are then simulated only where the settings
// say the instrument is not used, and fail otherwise. An operation gives up at the first
// transfer that times out or finds no instrument and answers its failure at once (one
// time-out, not one per command); it shows nothing, so that its caller shows its message
// once. No lock: calls on one connection must not overlap.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

namespace orvex::dazu {

// Seconds: source delay, sense (measure) delay, trigger timer period, pulse width.
struct SourceTiming {
  double sourceDelay = 0.0;
  double senseDelay = 0.0;
  double timerPeriod = 0.0;
  double pulseWidth = 0.0;
};
static_assert(sizeof(SourceTiming) == 32);

class CTmcInstrument {
 public:
  static constexpr int kReplySize = 100;
  // The WT210 reading needs a buffer of this size (its reply runs to about 240 bytes).
  static constexpr int kPowerMeterReplySize = 512;
  // The results of a reading that could not be taken.
  static constexpr int kNoReading = -1;
  static constexpr int kNoPowerReading = 1;

  int Connect(const char* address, int sourceMeter);
  int Finish();

  // GS610
  int SetProtection(double limit, int currentLimit);
  int SetupBipolarSweep(double limit, int voltageSource, double amplitude);
  int SetOutput(int on, int startSweep);
  int SetRemoteSense(int fourWire);
  int SetSourceShape(int sourceMode);
  int SetMeasureState(int on);
  int SetTiming(const SourceTiming& timing, int form);
  int GetRemoteSense(int& fourWire);
  int GetMeasureState(int& state);
  int GetTiming(SourceTiming& timing);
  int GetProtection(double& limit, int current);
  int SetLevel(double level, int voltageSource);
  int ReadValue(float& value);

  // WT210
  int SetPowerMeterMode(int mode);
  int SetAveraging(int on);
  int SetAveragingType(int exponential, int count);
  // buffer: at least kPowerMeterReplySize bytes; receives a zero-terminated text.
  int ReadPowerMeter(char* buffer);

  int deviceId() const { return deviceId_; }
  bool isPowerMeter() const { return powerMeter_ == 1; }
  bool isSourceMeter() const { return sourceMeter_ == 1; }
  double lastCurrentRange() const { return lastCurrentRange_; }

 private:
  int send(const std::string& text);
  int sendNumber(const char* header, double value);
  // Sends the texts in order, ending at the first that finds the instrument gone (a time-out,
  // no listener, a bus error); the result of the last send made.
  int sendEach(std::initializer_list<std::string> texts);
  // At most size - 1 bytes, zero-terminated.
  int receive(char* buffer, int size);
  int receive(std::string& reply);
  int query(const char* text, std::string& reply);
  int failConnect(int result);

  int deviceId_ = -1;
  int powerMeter_ = 0;
  int sourceMeter_ = 0;
  double lastCurrentRange_ = 0.0;
};

}  // namespace orvex::dazu
