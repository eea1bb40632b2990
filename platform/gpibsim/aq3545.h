// An AQ3545 optical channel switch (16 channels) on the simulated bus. Commands end in
// CR LF; every reply ends in CR LF with END:
//   "MODEL?"  the model text ("AQ3545(01)" unless set otherwise)
//   "C?"      "C%02d" of the 1-based channel
//   "C%d"     moves to the channel when it lies within 1-16, answers the channel reached
//             ("C%02d"; the old one for a channel outside the range)
//   "RESET"   back to channel 1, answers "RESET"
//   "W?"      "W%d" of the wavelength in nm; "W%d" stores it and answers the same text
//   "ERR?"    "0" (no error)
// Anything else is counted and gets no reply. Knobs: a stuck switch answers every move
// with the old channel; after each move the next k channel replies (to the move and to
// "C?") are a text that is no channel reply ("BUSY"); every move asked is logged.
#pragma once

#include <string>
#include <vector>

#include "platform/gpibsim/bus.h"

namespace orvex::gpibsim {

class ORVEX_PLATFORM_API Aq3545 : public Peer {
 public:
  static constexpr int kChannels = 16;

  // The 1-based channel the switch is at.
  int channel() const;
  void setChannel(int oneBased);
  int wavelength() const;
  void setModel(const std::string& model);
  void setStuck(bool stuck);
  void setBusyReplies(int k);
  // The 1-based channels asked with "C%d", in order (also refused ones).
  std::vector<int> moves() const;
  int unknownCommands() const;

 protected:
  void message(const std::string& text) override;
  void cleared() override;

 private:
  void channelReply();
  std::string model_ = "AQ3545(01)";
  int channel_ = 1;
  int wavelength_ = 1310;
  bool stuck_ = false;
  int busy_ = 0, busyLeft_ = 0;
  std::vector<int> moves_;
  int unknown_ = 0;
};

}  // namespace orvex::gpibsim
