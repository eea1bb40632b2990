// Fuzz target: the delay time table reader on arbitrary text. A table that reads has a
// known unit, at most 65535 values, every one finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modules/flash/core/delay_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<double> list;
  int unit = -9;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!orvex::flash::ParseTimeTable(text, list, unit)) {
    if (unit != -9 || !list.empty()) __builtin_trap();
    return 0;
  }
  if (unit < 0 || unit > 4 || list.size() > orvex::flash::kMaxDelayEntries) __builtin_trap();
  for (double v : list)
    if (!std::isfinite(v)) __builtin_trap();
  return 0;
}
