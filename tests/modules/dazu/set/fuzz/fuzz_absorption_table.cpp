// Fuzz target of the spectrum-table reader of the absorption correction: any bytes give a
// table (possibly empty; a header row of "@0" alone still reads the rows after it) and a
// correction of n values.
#include <cstdint>
#include <string_view>

#include "modules/dazu/set/absorption_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const orvex::dazu::SpectrumTable t = orvex::dazu::ParseSpectrumTable(text);
  const std::vector<double> c = orvex::dazu::ComputeCorrection(64, t.values, t.x);
  if (c.size() != 64) __builtin_trap();
  return 0;
}
