// Fuzz target: the text spectrum table reader, and the writers on what it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/tables/columndata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "@0";  // every input reaches the text reader
  text.append(reinterpret_cast<const char*>(data), size);
  orvex::framework::CColumnData table;
  if (!table.ParseText(std::string_view(text))) return 0;
  std::string image;
  if (table.FormatText(image, FALSE) == 0) {
    orvex::framework::CColumnData again;
    if (!again.ParseText(image) || again.PointCount() != table.PointCount()) __builtin_trap();
  }
  table.FormatText(image, TRUE);
  std::vector<uint8_t> binary;
  table.FormatBinary(&binary);
  return 0;
}
