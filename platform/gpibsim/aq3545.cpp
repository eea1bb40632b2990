/*
 * Plays an optical channel switch on the simulated bus. Peer::deliver() hands each whole command
 * to message(), which changes the state and queues the reply; the public getters and setters reach
 * the same state from test code. The setters and getters take the lock themselves, while
 * message(), cleared() and channelReply() run with it already held.
 */
#include "platform/gpibsim/aq3545.h"

#include <cctype>

#include "platform/cnumber.h"

namespace orvex::gpibsim {
namespace {

// The decimal number after a one-letter command ("C12", "W1550"); false for other texts.
bool numberAfter(const std::string& text, char letter, int& value) {
  // Allows the letter and one to nine digits, so the sum below cannot overflow.
  if (text.size() < 2 || text.size() > 10 || text[0] != letter) return false;
  long long v = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int Aq3545::channel() const {
  std::lock_guard<std::mutex> g(lock_);
  return channel_;
}

void Aq3545::setChannel(int oneBased) {
  std::lock_guard<std::mutex> g(lock_);
  if (oneBased >= 1 && oneBased <= kChannels) channel_ = oneBased;
}

int Aq3545::wavelength() const {
  std::lock_guard<std::mutex> g(lock_);
  return wavelength_;
}

void Aq3545::setModel(const std::string& model) {
  std::lock_guard<std::mutex> g(lock_);
  model_ = model;
}

void Aq3545::setStuck(bool stuck) {
  std::lock_guard<std::mutex> g(lock_);
  stuck_ = stuck;
}

void Aq3545::setBusyReplies(int k) {
  std::lock_guard<std::mutex> g(lock_);
  busy_ = k < 0 ? 0 : k;
}

std::vector<int> Aq3545::moves() const {
  std::lock_guard<std::mutex> g(lock_);
  return moves_;
}

int Aq3545::unknownCommands() const {
  std::lock_guard<std::mutex> g(lock_);
  return unknown_;
}

// A device clear ends a running busy spell; the channel, the wavelength and the move log stay as
// they are.
void Aq3545::cleared() { busyLeft_ = 0; }

// Each reply uses up one busy answer. With k = 2, "C5" and the next "C?" both get "BUSY", and the
// second "C?" gets "C05".
void Aq3545::channelReply() {
  if (busyLeft_ > 0) {
    --busyLeft_;
    replyLocked("BUSY\r\n");
    return;
  }
  replyLocked(platform::strformatC("C%02d\r\n", channel_));
}

void Aq3545::message(const std::string& text) {
  // The caller holds the lock, so replies go out through replyLocked(); reply() would lock the
  // same mutex again.
  discardRepliesLocked();
  int v = 0;
  if (text == "MODEL?") {
    replyLocked(model_ + "\r\n");
  } else if (text == "C?") {
    channelReply();
  } else if (numberAfter(text, 'C', v)) {
    // Logged before the range check: at channel 3, "C17" adds 17 to the log and answers "C03".
    moves_.push_back(v);
    if (!stuck_ && v >= 1 && v <= kChannels) channel_ = v;
    // Set before the reply, so that the answer to the move itself is the first busy one.
    busyLeft_ = busy_;
    channelReply();
  } else if (text == "RESET") {
    channel_ = 1;
    replyLocked("RESET\r\n");
  } else if (text == "W?") {
    replyLocked(platform::strformatC("W%d\r\n", wavelength_));
  } else if (numberAfter(text, 'W', v)) {
    wavelength_ = v;
    replyLocked(platform::strformatC("W%d\r\n", wavelength_));
  } else if (text == "ERR?") {
    replyLocked("0\r\n");
  } else {
    ++unknown_;
  }
}

}  // namespace orvex::gpibsim
