// tagDG535PARAM: the plug-in's copy of the whole DG535 state (four delays with their
// reference channels and signs, the trigger, seven outputs), with checking setters and
// the conversion between a delay's five time fields and seconds.
//
// Channel numbers (indexes throughout the plug-in): 0 trigger input, 1 T0, 2 A, 3 B,
// 4 AB, 5 C, 6 D, 7 CD. The delays are those of 2, 3, 5, 6 (delay index 0-3).
// Setters store nothing and answer 0 when they refuse a value; 1 when it was taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvex::delaydev {

// Units of a delay's time fields.
enum DelayUnit { kSeconds = 0, kMilli = 1, kMicro = 2, kNano = 3, kPico = 4 };

// The delay index (0-3) of a DG535 channel; -1 for a channel without a delay.
int delayIndexOf(int channel);
// The DG535 channel of a delay index 0-3 (2, 3, 5, 6); 0 for any other index.
int delayChannelOf(int index);
// True when ref is an allowed reference of the delay channel.
bool isAllowedReference(int channel, int ref);

struct tagDG535PARAM {
  int16_t time[5][4];     // [unit][delay index]: 0-999, picoseconds a multiple of 5
  int32_t refChannel[4];  // the channel each delay counts from
  int32_t sign[4];        // 1 "+", 0 "-"
  int32_t triggerMode;    // 0 Internal, 1 External, 2 SingleShot, 3 Burst, 4 Line
  double rate[2];         // 0 internal trigger rate, 1 burst rate (Hz), 0.001-1000000
  int32_t burstCount;     // 2-32766
  int32_t burstPeriod;    // 4-32767
  int32_t inputImpedance; // trigger input: 0 50 ohm, 1 high impedance
  int32_t slope;          // 0 "-", 1 "+"
  double level;           // external trigger level (V), -2.56 to 2.56
  int32_t outImpedance[8];  // by channel (entry 0 unused): 0 50 ohm, 1 high impedance
  int32_t outMode[8];       // 0 TTL, 1 NIM, 2 ECL, 3 VAR
  double outAmplitude[8];   // V, -3 to 4, not 0
  double outOffset[8];      // V, -3 to 4
  int32_t outPolarity[8];   // 0 "-", 1 "+"

  // A record with the defaults (references from the default reference table).
  static tagDG535PARAM defaults();

  int setTime(int channel, int unit, int16_t value);
  int16_t getTime(int channel, int unit) const;
  int setReference(int channel, int ref);  // also updates the default reference table
  int getReference(int channel) const;
  int setSign(int channel, int value);
  int getSign(int channel) const;
  int setTriggerMode(int v);
  int setRate(int index, double v);
  int setBurstCount(int v);
  int setBurstPeriod(int v);
  int setInputImpedance(int v);
  int setSlope(int v);
  int setLevel(double v);
  int setOutImpedance(int channel, int v);
  int setOutMode(int channel, int v);
  int setOutAmplitude(int channel, double v);
  int setOutOffset(int channel, double v);
  int setOutPolarity(int channel, int v);

  // The delay in seconds, "%.12lf"; empty (and false) for a channel without a delay.
  std::string delayText(int channel) const;
  double delaySeconds(int channel) const;
  // Parses a seconds text into the delay's five fields: 1 when all five were taken
  // unchanged, else 0. A short fraction counts from the point ("1.5" is 1 s 500 ms).
  int setDelayText(int channel, const char* text);
  // Takes every value of other through the checking setters.
  void copyFrom(const tagDG535PARAM& other);
};

static_assert(sizeof(tagDG535PARAM) == 344, "the record keeps its layout");
static_assert(offsetof(tagDG535PARAM, rate) == 80 && offsetof(tagDG535PARAM, outImpedance) == 120,
              "the record keeps its layout");

}  // namespace orvex::delaydev
