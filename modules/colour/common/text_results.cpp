/*
 * Builds the text of the result files piece by piece by appending to a caller's string.
 * FormatResultNumber formats the numbers for both the column tables and the graph blocks, so the
 * exponent rule is kept in one place. The graph blocks also carry the angle lines, which follow
 * the first block.
 */
#include "modules/colour/common/text_results.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace orvex::colour {

namespace {
constexpr const char* kEnd = "\r\n";
}

// Formats into a fixed buffer first and repeats into the string when the text does not fit. The
// first pass uses up args, so the second needs the copy made beforehand. An empty or failed result
// gives an empty string.
std::string FormatResultNumber(const char* format, ...) {
  char text[128];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string s;
  if (n > 0 && static_cast<size_t>(n) < sizeof text) {
    s.assign(text, static_cast<size_t>(n));
  } else if (n > 0) {
    // A long number ("%f" of a large level) is written whole, never cut.
    s.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data(), s.size(), format, again);
    s.resize(static_cast<size_t>(n));
  }
  va_end(again);
  // Exponents of at least three digits.
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if ((s[i] == 'e' || s[i] == 'E') && (s[i + 1] == '+' || s[i + 1] == '-')) {
      size_t digits = 0;
      while (i + 2 + digits < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 2 + digits]))) ++digits;
      // Pads with zeros after the sign: 2.5e-05 has two digits, so one zero goes in and gives
      // 2.5e-005.
      if (digits > 0 && digits < 3) s.insert(i + 2, 3 - digits, '0');
      break;
    }
  }
  return s;
}

std::string FormatPlusMinus(double value) { return std::string("\x81\x7D") + FormatResultNumber("%.3f", value); }

void AppendResultTable(std::string& out, const std::vector<CResultColumn>& columns, size_t rows) {
  std::vector<const CResultColumn*> headed;
  for (const CResultColumn& c : columns)
    if (c.headAlways || (c.values && !c.values->empty())) headed.push_back(&c);
  for (const CResultColumn* c : headed) out += c->heading + "\t";
  out += kEnd;
  for (size_t r = 0; r < rows; ++r) {
    for (const CResultColumn* c : headed) {
      if (c->values && r < c->values->size()) out += FormatResultNumber(c->format, (*c->values)[r]);
      out += "\t";
    }
    out += kEnd;
  }
}

void AppendGraphBlocks(std::string& out, const std::vector<CDisplayedGraph>& graphs, bool voltageSource,
                       const CAngleLines& angles) {
  // Marks graphs already written with an earlier one of their x kind. Kinds 0, 1, 0 give two
  // blocks: graphs 0 and 2, then graph 1.
  std::vector<bool> written(graphs.size(), false);
  for (size_t g = 0; g < graphs.size(); ++g) {
    if (written[g]) continue;
    const CDisplayedGraph& first = graphs[g];
    std::vector<const CDisplayedGraph*> same;
    for (size_t j = g; j < graphs.size(); ++j)
      if (graphs[j].xKind == first.xKind) {
        same.push_back(&graphs[j]);
        written[j] = true;
      }
    out += first.xTitle + "\t";
    for (const CDisplayedGraph* j : same)
      for (const std::string& t : j->curveTitles) out += t + "\t";
    out += kEnd;
    const int precision = first.xKind == 0 || first.xKind == 1 ? (voltageSource ? 6 : 8) : 4;
    for (size_t r = 0; r < first.x.size(); ++r) {
      out += FormatResultNumber("%.*g", precision, first.x[r]) + "\t";
      for (const CDisplayedGraph* j : same)
        for (size_t c = 0; c < j->curves.size(); ++c) {
          const double* curve = j->curves[c];
          // Without a size for the curve, it must hold at least as many values as the first graph
          // has x values.
          const bool inside = c >= j->curveSizes.size() || r < j->curveSizes[c];
          if (curve && inside) out += FormatResultNumber("%.4g", curve[r]);
          out += "\t";
        }
      out += kEnd;
    }
    if (g == 0) {
      const int code = first.seriesCode;
      const int pair = code == 16 ? 0 : code == 20 ? 1 : code == 21 ? 2 : -1;
      if (pair >= 0) {
        const char* suffix = pair == 0 ? "%s" : pair == 1 ? "%s(Cursor1)" : "%s(Area)";
        char name[128];
        if (angles.showViewAngle) {
          std::snprintf(name, sizeof name, suffix, angles.viewAngleText.c_str());
          out += std::string(kEnd) + name + "\t";
          // An angle of -1 means no value, and the name then stands alone. The full angle is
          // written as a half angle to each side: 120 gives 60.000 after the sign.
          if (angles.viewAngle[pair] != -1.0)
            out += FormatPlusMinus(angles.viewAngle[pair] / 2) + "\t" + angles.degreeText;
        }
        if (angles.showTilt) {
          std::snprintf(name, sizeof name, suffix, angles.tiltText.c_str());
          out += std::string(kEnd) + name + "\t";
          if (angles.tilt[pair] != -1.0) out += FormatResultNumber("%.3f", angles.tilt[pair]) + "\t" + angles.degreeText;
        }
      }
      // The angle lines start with a line end instead of closing with one, so the first of these
      // two ends the open line and the second leaves an empty one.
      out += kEnd;
      out += kEnd;
    } else {
      out += kEnd;
    }
  }
}

}  // namespace orvex::colour
