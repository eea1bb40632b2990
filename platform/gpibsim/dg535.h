// A DG535 digital delay generator on the simulated bus: the text commands of its delays,
// outputs and trigger, the error-status register "ES" and the single shot "SS".
//
// Setting commands take effect when every value lies in its range; otherwise nothing
// changes and "ES" reports the reason (bits: 1 unknown command, 2 wrong number of values,
// 4 value out of range, 8 wrong trigger mode for "SS"). "ES" answers the status and clears
// it. Under the error-status fault (FaultKind::ErrorStatus) every setting command is
// refused with the fault's value.
#pragma once

#include <string>

#include "platform/gpibsim/bus.h"

namespace orvex::gpibsim {

class ORVEX_PLATFORM_API Dg535 : public Peer {
 public:
  // Channel numbers: 0 trigger input, 1 T0, 2 A, 3 B, 4 AB, 5 C, 6 D, 7 CD.
  struct State {
    int delayRef[8] = {0, 0, 1, 1, 0, 1, 1, 0};  // by channel; delays exist for 2, 3, 5, 6
    double delay[8] = {};                        // seconds from the reference, signed
    int triggerMode = 0;                         // 0 internal ... 4 line
    double rate[2] = {0.001, 0.001};             // internal rate, burst rate (Hz)
    int inputImpedance = 0;                      // trigger input, 0 50 ohm, 1 high
    double level = 0.0;                          // external trigger level (V)
    int slope = 1;
    int burstCount = 2;
    int burstPeriod = 4;
    int impedance[8] = {};  // output termination by channel 1-7
    int mode[8] = {};       // 0 TTL, 1 NIM, 2 ECL, 3 VAR
    double amplitude[8] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    double offset[8] = {};
    int polarity[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  };

  State state() const;
  void setState(const State& s);
  int singleShots() const;
  // The status "ES" reports next.
  int errorStatus() const;

 protected:
  void message(const std::string& text) override;
  Refusal refuseMessage(const std::string& text, int value) override;

 private:
  void command(const std::string& text);
  State s_;
  int es_ = 0;
  int shots_ = 0;
};

}  // namespace orvex::gpibsim
