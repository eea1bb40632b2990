// Fuzz target of the power meter's reply: any text of up to one reply buffer is cut into
// its 18 items and the integration time; every item 0-20 must be answered within bounds.
#include <cstdint>
#include <string>

#include "modules/dazu/set/power_meter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reply buffer holds 512 bytes, the last one the terminating zero.
  std::string text(reinterpret_cast<const char*>(data), size < 511 ? size : 511);
  text = text.c_str();  // as the buffer reads: up to its first zero
  const orvex::dazu::PowerMeterReadings r = orvex::dazu::ParsePowerMeterReply(text.c_str());
  if (r.items.size() != 18) __builtin_trap();
  for (int item = -1; item <= 21; ++item) {
    const std::string t = orvex::dazu::PowerMeterItem(r, item);
    if ((item < 0 || item > 20) && !t.empty()) __builtin_trap();
    (void)orvex::dazu::PowerMeterValue(r, item);
  }
  return 0;
}
