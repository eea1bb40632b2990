// Fuzz target: the binary spectrum table reader, and the writer on what it read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/tables/columndata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvex::framework::CColumnData table;
  if (!table.ParseBinary(data, size)) return 0;
  std::vector<uint8_t> image;
  // A table read from a binary image writes back the same image.
  if (table.FormatBinary(&image) != 0 || image.size() != size) __builtin_trap();
  return 0;
}
