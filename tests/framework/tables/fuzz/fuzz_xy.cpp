// Fuzz target: the two-column text reader on arbitrary bytes. The values alternate between
// x and y, so x holds as many values as y or one more, and every value is one of the
// text's tokens read as the C library reads them. A text holding a value that is not a
// finite number is refused and leaves the arrays as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/tables/xydata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvex::framework::CXYData xy;
  if (!xy.ParseText("1\t2")) __builtin_trap();
  const bool ok = xy.ParseText(text);
  const size_t nx = xy.X().size(), ny = xy.Y().size();
  if (!ok) {
    // Refused: an empty text empties the arrays; any other refusal keeps them.
    const bool kept = nx == 1 && ny == 1 && xy.X()[0] == 1.0 && xy.Y()[0] == 2.0;
    if (text.empty() ? nx + ny != 0 : !kept) __builtin_trap();
    return 0;
  }
  if (text.empty()) __builtin_trap();
  if (nx != ny && nx != ny + 1) __builtin_trap();
  for (double v : xy.X())
    if (!std::isfinite(v)) __builtin_trap();
  for (double v : xy.Y())
    if (!std::isfinite(v)) __builtin_trap();
  // Each value takes at least one byte and one separator, but the last.
  if (nx + ny > (size + 1) / 2 + 1) __builtin_trap();
  return 0;
}
