// A pseudo-terminal pair for serial-port tests: the port under test opens the slave by
// its name (mapped to a port number through a [SerialPorts] ini), the test plays the
// instrument on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace orvex::test {

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string name;

  PtyPair() {
    char buffer[128] = {};
    if (::openpty(&master, &slave, buffer, nullptr, nullptr) != 0) return;
    name = buffer;
    ::close(slave);  // the port under test opens it by name
    slave = -1;
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
  }
  bool ok() const { return master >= 0; }

  // What the port under test sends (waits up to a second for count bytes, or for any
  // when count is 0).
  std::string take(size_t count = 0, int waitMs = 1000) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1 && (p.revents & POLLIN)) {
        char buffer[512];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
      }
      if (count ? got.size() >= count : !got.empty()) break;
    }
    return got;
  }
  // Bytes for the port under test; returns once fd (the port's descriptor) sees them all.
  void give(const std::string& bytes, int fd = -1) {
    ssize_t n = ::write(master, bytes.data(), bytes.size());
    (void)n;
    if (fd >= 0) waitWaiting(fd, static_cast<int>(bytes.size()));
  }
  static void waitWaiting(int fd, int atLeast) {
    for (int i = 0; i < 1000; ++i) {
      int waiting = 0;
      if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting >= atLeast) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

}  // namespace orvex::test
