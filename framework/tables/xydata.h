// Small containers of spectra read or kept by the measure modules: a pair of x and y
// arrays read from two-column text (a lamp spectrum file, for example), and three arrays
// kept side by side (the colour module's isotemperature tables).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "orvex/wintypes.h"

namespace orvex::framework {

class CXYData {
 public:
  CXYData() = default;
  ~CXYData() { Clear(); }

  // Reads two-column text: TAB, CR and LF end a value (an LF right after one of them
  // belongs to the same separator), empty values are skipped, and the values go
  // alternately to x and y, beginning with x, each converted as the C library's atof does
  // (leading digits in the C locale; an unreadable text gives 0.0). The text ends at its
  // first NUL. FALSE for a null path, a file too large to hold or one holding a value that
  // is not a finite number ("nan", "inf", beyond the range of a double), the arrays then
  // unchanged; otherwise both arrays are emptied first and the answer is FALSE when the
  // file yields no byte (missing, unreadable, empty or not a regular file). A refused file
  // is noted with its cause for a message (platform::noteFileRefused).
  BOOL LoadText(const char* path);
  // The same scan over a text in memory (both arrays emptied first); FALSE when the text
  // is empty, or when it holds a value that is not finite (the arrays then unchanged).
  BOOL ParseText(std::string_view text);

  // Replaces both outputs by copies of the stored arrays (a null output is skipped). 1.
  int GetData(std::vector<double>* x, std::vector<double>* y) const;
  int Clear();

  const std::vector<double>& X() const { return x_; }
  const std::vector<double>& Y() const { return y_; }

  // The largest file LoadText takes: 65535 rows (the most a spectrum holds) of up to 128
  // characters each.
  static constexpr size_t kMaxBytes = size_t{8} << 20;

 private:
  std::vector<double> x_, y_;
};

class CTripleArrayData {
 public:
  CTripleArrayData() = default;
  ~CTripleArrayData() { Clear(); }
  int Clear();

  std::vector<double> first, second, third;
};

}  // namespace orvex::framework
