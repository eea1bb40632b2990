// A simulated bus with an AQ3545 at address 5 ("DEV5"), the GPIB library talking to it, and a
// manual clock so that the drivers' pauses take no time and can be counted.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/aq3545.h"
#include "platform/gpibsim/bus.h"

namespace orvex::test {

struct SwitchBus : ::testing::Test {
  SwitchBus() : use(bus), clockUse(clock) {
    bus.attach(5, peer);
    bus.setLogging(true);
  }
  // The texts the drivers wrote to the switch, CR LF removed.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (auto s : bus.sent(5)) {
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  int onlineCalls(int value) const {
    int n = 0;
    for (const auto& t : bus.log())
      if (t.kind == gpibsim::Transfer::Online && t.address == 5 && t.bytes.find(std::to_string(value)) != std::string::npos) ++n;
    return n;
  }
  gpibsim::Bus bus;
  std::shared_ptr<gpibsim::Aq3545> peer = std::make_shared<gpibsim::Aq3545>();
  gpib::ScopedBackend use;
  platform::ManualClock clock;
  platform::ScopedClock clockUse;
};

}  // namespace orvex::test
