// Fuzz target of the spectrum-table reader of the absorption correction: any bytes give a
// table (possibly empty; a header row of "@0" alone still reads the rows after it) equal to
// the table its rows give split one by one, and a correction of n values.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "modules/dazu/set/absorption_table.h"
#include "platform/cnumber.h"

namespace {
bool same(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] && std::signbit(a[i]) == std::signbit(b[i])) && !(std::isnan(a[i]) && std::isnan(b[i])))
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const orvex::dazu::SpectrumTable t = orvex::dazu::ParseSpectrumTable(text);
  const std::vector<double> c = orvex::dazu::ComputeCorrection(64, t.values, t.x);
  if (c.size() != 64) __builtin_trap();
  // Row by row: the text up to its first zero, "@0" first, each field as atof reads it.
  if (const size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  orvex::dazu::SpectrumTable want;
  std::vector<std::string> fields;
  const char* end = text.data() + text.size();
  const char* p = text.empty() ? nullptr : orvex::dazu::SplitRow(fields, text.data(), text.size());
  if (!text.empty() && fields[0] == "@0") {
    for (size_t k = 1; k < fields.size(); ++k) want.header.push_back(orvex::platform::toDoubleC(fields[k].c_str()));
    while (p) {
      p = orvex::dazu::SplitRow(fields, p, static_cast<size_t>(end - p));
      want.x.push_back(orvex::platform::toDoubleC(fields[0].c_str()));
      for (size_t k = 1; k < fields.size(); ++k) want.values.push_back(orvex::platform::toDoubleC(fields[k].c_str()));
    }
  }
  if (!same(t.header, want.header) || !same(t.x, want.x) || !same(t.values, want.values)) __builtin_trap();
  return 0;
}
