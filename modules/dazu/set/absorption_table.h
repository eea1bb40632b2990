// The self-absorption correction's computations: the correction spectrum from a sample and
// a reference spectrum, and the spectrum tables (".txp") its spectra are saved to and read
// from ("@0" and the header values on the first row, then one row per point: the
// wavelength and the spectrum values, TAB between fields, CR LF after each row).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::dazu {

// n correction values: value i is sample[i] / reference[i] (0 where the reference is 0) over
// the length both spectra have; 1.0 beyond it, and 1.0 everywhere when either is empty.
std::vector<double> ComputeCorrection(size_t n, const std::vector<double>& sample, const std::vector<double>& reference);

// The fields of the row at text (up to CR LF or the end of the length), split at TAB; the
// next row's start, or nullptr when this was the last row.
const char* SplitRow(std::vector<std::string>& fields, const char* text, size_t length);

struct SpectrumTable {
  std::vector<double> header;  // fields 2 onward of the first row
  std::vector<double> x;       // field 1 of every further row
  std::vector<double> values;  // fields 2 onward of every further row, row after row
};
// A table's text up to its first zero byte; a first field other than "@0" reads nothing.
// Fields that are no number read as 0.
SpectrumTable ParseSpectrumTable(std::string_view text);

// The table of one spectrum: "@0\t0.000000" and "%.6f\t%.6f" per point, each row ending in
// CR LF; the shorter length of the two.
std::string SpectrumTableText(const std::vector<double>& x, const std::vector<double>& values);

// False for an empty path; true when the file opens for reading.
bool FileExists(const std::string& path);

}  // namespace orvex::dazu
