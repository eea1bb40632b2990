// The building blocks of the colour text results ("DispMesData.txt", "AllMesData.txt"): numbers
// with exponents of at least three digits, the plus-minus sign as the two bytes 0x81 0x7D,
// tables whose every heading and cell ends in a TAB and whose lines end in CR LF, and the
// blocks of the displayed graphs grouped by their x axis.
#pragma once

#include <string>
#include <vector>

namespace orvex::colour {

// printf in the C locale; an exponent gets at least three digits (1.234e+003, 2.5e-005).
std::string FormatResultNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "±%.3f" of the value with the sign as 0x81 0x7D.
std::string FormatPlusMinus(double value);

// One column of an all-data table: its heading, its series and the value format.
struct CResultColumn {
  std::string heading;
  const std::vector<double>* values = nullptr;
  const char* format = "%.4g";
  bool headAlways = false;  // a heading even when the series is empty
};

// The heading line of the columns whose series holds a value (or that are headed always),
// then rows rows: in every headed column the value of that row, or an empty cell when its
// series is shorter, each followed by a TAB, so a value stays under its own heading.
void AppendResultTable(std::string& out, const std::vector<CResultColumn>& columns, size_t rows);

// One graph of the DAZU result window as the displayed-data file writes it.
struct CDisplayedGraph {
  int xKind = 0;
  int seriesCode = 0;
  std::string xTitle;
  std::vector<double> x;
  std::vector<std::string> curveTitles;     // one per curve, each written with a TAB after it
  std::vector<const double*> curves;        // one per curve; null for a curve without data
  // The number of values of each curve (when given): a row past a curve's end is an empty
  // cell, never a read past its data.
  std::vector<size_t> curveSizes;
};

// The view-angle and tilt lines after the first block (light-distribution series codes 16,
// 20 and 21 of graph 0).
struct CAngleLines {
  bool showViewAngle = false, showTilt = false;
  double viewAngle[3] = {-1.0, -1.0, -1.0};  // plain, cursor 1, area
  double tilt[3] = {-1.0, -1.0, -1.0};
  std::string viewAngleText = "View angle", tiltText = "Tilt", degreeText = "degree";
};

// One block per distinct x kind, in the order of the first graph that has it: the x title
// and the curve titles of every graph of that kind, then one row per x value of the first
// such graph ("%.*g" with 6 or 8 digits for current density and current by the source, 4
// otherwise; "%.4g" values, an empty cell for a curve without data or without that row).
void AppendGraphBlocks(std::string& out, const std::vector<CDisplayedGraph>& graphs, bool voltageSource,
                       const CAngleLines& angles);

}  // namespace orvex::colour
