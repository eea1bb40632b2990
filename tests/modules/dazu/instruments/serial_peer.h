// A serial instrument played on the master side of a pseudo-terminal pair: each pause of
// the code under test (on the test clock) first lets the instrument take the commands
// that have arrived and queue its replies, and returns once the port sees them.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/pty_pair.h"

namespace orvex::test {

class SerialPeer : public platform::Clock {
 public:
  // Answers one command (without its terminator); "" sends nothing.
  using Answer = std::function<std::string(const std::string& command)>;

  SerialPeer(PtyPair& pty, char terminator) : pty_(pty), terminator_(terminator) {}
  void setAnswer(Answer a) {
    std::lock_guard<std::mutex> g(lock_);
    answer_ = std::move(a);
  }
  // The descriptor whose input the replies must reach before a pause ends.
  void watch(std::function<int()> fd) {
    std::lock_guard<std::mutex> g(lock_);
    fd_ = std::move(fd);
  }
  std::vector<std::string> commands() const {
    std::lock_guard<std::mutex> g(lock_);
    return commands_;
  }
  void clearCommands() {
    std::lock_guard<std::mutex> g(lock_);
    commands_.clear();
  }

  uint64_t nowMs() override { return now_.load(); }
  void sleepMs(uint32_t ms) override {
    now_ += static_cast<uint64_t>(ms) * stretch_.load();
    slept_ += ms;
    serve();
  }
  uint64_t sleptMs() const { return slept_.load(); }
  // Each pause moves the clock this many times its length (long waits in few polls).
  void stretch(uint32_t factor) { stretch_ = factor; }
  // Lets the instrument take what was sent since the last pause.
  void drain() { serve(); }

 private:
  void serve() {
    std::lock_guard<std::mutex> g(lock_);
    // What was written before the pause (a pty hands it over within a few ms).
    for (int idle = 0; idle < 3;) {
      bool complete = !input_.empty() && (input_.back() == terminator_ || input_.back() == '\n');
      pollfd p{pty_.master, POLLIN, 0};
      if (::poll(&p, 1, complete ? 0 : input_.empty() ? 2 : 5) == 1 && (p.revents & POLLIN)) {
        char buffer[512];
        ssize_t n = ::read(pty_.master, buffer, sizeof buffer);
        if (n > 0) input_.append(buffer, static_cast<size_t>(n));
        idle = 0;
      } else if (complete || (input_.empty() && idle == 0)) {
        break;
      } else {
        ++idle;
      }
    }
    std::string out;
    for (size_t end; (end = input_.find(terminator_)) != std::string::npos;) {
      std::string command = input_.substr(0, end);
      input_.erase(0, end + 1);
      if (!input_.empty() && input_[0] == '\n') input_.erase(0, 1);
      commands_.push_back(command);
      if (answer_) out += answer_(command);
    }
    if (out.empty()) return;
    pty_.give(out);
    int fd = fd_ ? fd_() : -1;
    if (fd >= 0) PtyPair::waitWaiting(fd, static_cast<int>(out.size()));
  }

  PtyPair& pty_;
  char terminator_;
  mutable std::mutex lock_;
  Answer answer_;
  std::string input_;
  std::vector<std::string> commands_;
  std::atomic<uint64_t> now_{0};
  std::atomic<uint64_t> slept_{0};
  std::atomic<uint32_t> stretch_{1};
  std::function<int()> fd_;
};

}  // namespace orvex::test
