/*
 * Computes a correction factor per sample from two spectra, and reads and writes spectrum tables
 * as tab-separated text. Parsing tries the framework's reader first and falls back to SplitRow,
 * which hands back the start of each next row until the text is used up. The functions keep no
 * state between calls.
 */
#include "absorption_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/tables/columndata.h"
#include "platform/cnumber.h"

namespace orvex::dazu {

// Divides sample by reference over their common length; entries beyond it stay 1 and a zero
// reference gives 0. With n = 4, sample {2, 3, 5} and reference {4, 0} the result is {0.5, 0, 1,
// 1}.
std::vector<double> ComputeCorrection(size_t n, const std::vector<double>& sample, const std::vector<double>& reference) {
  std::vector<double> c(n, 1.0);
  if (sample.empty() || reference.empty()) return c;
  const size_t common = std::min({n, sample.size(), reference.size()});
  for (size_t i = 0; i < common; ++i) c[i] = reference[i] == 0.0 ? 0.0 : sample[i] / reference[i];
  return c;
}

// Only CR followed by LF ends a row; either one alone stays in the field. A CR LF at the very end
// returns null, so no empty row follows it.
const char* SplitRow(std::vector<std::string>& fields, const char* text, size_t length) {
  fields.clear();
  if (!text) return nullptr;
  const char* end = text + length;
  const char* p = text;
  std::string field;
  while (p < end) {
    if (*p == '\r' && p + 1 < end && p[1] == '\n') {
      fields.push_back(field);
      return p + 2 < end ? p + 2 : nullptr;
    }
    if (*p == '\t') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(*p);
    }
    ++p;
  }
  fields.push_back(field);
  return nullptr;
}

namespace {
double number(const std::string& s) {
  if (s.empty()) return 0.0;
  return platform::toDoubleC(s.c_str());
}
}  // namespace

SpectrumTable ParseSpectrumTable(std::string_view text) {
  SpectrumTable t;
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (text.empty()) return t;
  // The framework's table reader splits rows and fields the same way and reads each field
  // as atof does; when every row has every column its columns give the values row after row.
  // A ragged table is read row by row below.
  {
    framework::CColumnData table;
    if (table.ParseText(text)) {
      const size_t rows = static_cast<size_t>(table.PointCount());
      const int columns = table.ColumnCount();
      bool whole = true;
      for (int k = 0; k < columns && whole; ++k) whole = table.Column(k).size() == rows;
      if (whole) {
        t.header.assign(table.HeaderValues().begin(), table.HeaderValues().end());
        t.x.assign(table.XValues().begin(), table.XValues().end());
        t.values.resize(rows * static_cast<size_t>(columns));
        for (int k = 0; k < columns; ++k) {
          const std::vector<double>& column = table.Column(k);
          // Values lie row after row: with 3 columns, row 2 of column 1 goes to index 7.
          for (size_t i = 0; i < rows; ++i) t.values[i * static_cast<size_t>(columns) + static_cast<size_t>(k)] = column[i];
        }
        return t;
      }
    }
  }
  std::vector<std::string> fields;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  p = SplitRow(fields, p, static_cast<size_t>(end - p));
  // The first field must be exactly "@0"; any other text gives an empty table.
  if (fields.empty() || fields[0] != "@0") return t;
  for (size_t k = 1; k < fields.size(); ++k) t.header.push_back(number(fields[k]));
  while (p) {
    p = SplitRow(fields, p, static_cast<size_t>(end - p));
    if (fields.empty()) continue;
    t.x.push_back(number(fields[0]));
    // Short rows are not padded, so in a ragged table row i need not start at i times the column
    // count.
    for (size_t k = 1; k < fields.size(); ++k) t.values.push_back(number(fields[k]));
  }
  return t;
}

// Writes a single value column under a header of 0, and drops the surplus of the longer vector.
std::string SpectrumTableText(const std::vector<double>& x, const std::vector<double>& values) {
  std::string out = "@0\t0.000000\r\n";
  const size_t n = std::min(x.size(), values.size());
  for (size_t i = 0; i < n; ++i) out += platform::strformatC("%.6f\t%.6f\r\n", x[i], values[i]);
  return out;
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace orvex::dazu
