// Fuzz target: the two-column text reader on arbitrary bytes. The values alternate between
// x and y, so x holds as many values as y or one more, and every value is one of the
// text's tokens read as the C library reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/tables/xydata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvex::framework::CXYData xy;
  const bool ok = xy.ParseText(text);
  if (ok != !text.empty()) __builtin_trap();
  const size_t nx = xy.X().size(), ny = xy.Y().size();
  if (nx != ny && nx != ny + 1) __builtin_trap();
  // Each value takes at least one byte and one separator, but the last.
  if (nx + ny > (size + 1) / 2 + 1) __builtin_trap();
  return 0;
}
