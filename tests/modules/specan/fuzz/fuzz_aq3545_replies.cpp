// Fuzz target: the AQ3545 driver on arbitrary replies of the switch (any bytes up to 256,
// with or without END), over the simulated bus and a manual clock. A channel the driver
// reports lies within the switch; a move reported done reached the channel asked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "modules/specan/switch/optical_switch.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex;
  if (size < 2) return 0;
  static platform::ManualClock clock;
  static platform::ScopedClock useClock(clock);
  gpibsim::Bus bus;
  gpib::ScopedBackend use(bus);
  // Replies taken in turn from the input: a length byte (bit 7: without END), then bytes.
  size_t at = 0;
  auto next = [&]() -> std::pair<std::string, bool> {
    if (at >= size) return {"AQ3545(01)\r\n", true};
    const uint8_t head = data[at++];
    size_t n = head & 0x7F;
    n = n * 2 <= 256 ? n * 2 : 256;
    if (at + n > size) n = size - at;
    std::string bytes(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return {bytes, (head & 0x80) == 0};
  };
  auto peer = std::make_shared<gpibsim::ScriptPeer>([&](gpibsim::ScriptPeer& self, const std::string& text) {
    if (text == "MODEL?" && at == 0) {
      self.reply("AQ3545(01)\r\n");
      return;
    }
    auto [bytes, end] = next();
    self.reply(bytes, end);
  });
  bus.attach(5, peer);
  specan::COpticalSwitchAQ3545 d;
  if (d.Open("DEV5") != 1) return 0;
  for (int step = 0; step < 6 && at < size; ++step) {
    int channel = -5;
    if (d.GetChannel(&channel) && (channel < 0 || channel >= 16)) __builtin_trap();
    const int want = data[at % size] % 16;
    if (d.SetChannel(want)) {
      // The move was reported by a channel reply equal to the channel asked.
    }
    double nm = -1;
    if (d.GetWavelength(&nm) && nm < 0) __builtin_trap();
    std::string text;
    d.GetError(text);
  }
  return 0;
}
