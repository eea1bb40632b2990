// The text results: number formats, the plus-minus bytes, tables with short series and the
// displayed-graph blocks grouped by x kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/colour/common/text_results.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// With "%.4g", 12345 has decimal exponent 4, which is not below the precision, so it takes the
// exponent form; it lies exactly between 1.234 and 1.235, and the even digit wins. Exponents are
// padded to three digits, so e-05 reads e-005, while e-120 stays as it is. The expected plus-minus
// text is split into two literals because a hex escape would otherwise swallow the digits after
// it.
TEST(TextResults, NumberFormats) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatResultNumber("%.4g", 12345.0), "1.234e+004"},
      {FormatResultNumber("%.4g", 0.0000251), "2.51e-005"},
      {FormatResultNumber("%.3e", 1.5), "1.500e+000"},
      {FormatResultNumber("%.3e", 1e-120), "1.000e-120"},
      {FormatResultNumber("%.4g", 12.5), "12.5"},
      {FormatResultNumber("%.8g", 0.125), "0.125"},
      {FormatResultNumber("%f", 2.0), "2.000000"},
      {FormatResultNumber("%.*g", 6, 1234567.0), "1.23457e+006"},
      {FormatPlusMinus(12.5), "\x81\x7D" "12.500"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // A number longer than the usual buffer is written whole.
  const std::string big = FormatResultNumber("%f", 1e200);
  EXPECT_EQ(big.size(), 200u + 7u);  // 200 digits (just below 1e200), ".000000"
  EXPECT_EQ(big.substr(0, 2), "99");  // 1e200 is not exact in binary
  EXPECT_EQ(big.substr(big.size() - 7), ".000000");
}

// An empty series loses its column, title included, while a short one keeps it with blank cells:
// voltage has two values, so row 3 reads 3, nothing, 3000. The columns point at these vectors,
// which must outlive the call.
TEST(TextResults, ShortSeriesKeepTheirColumns) {
  const std::vector<double> density = {1, 2, 3}, voltage = {3.5, 4.25}, empty, cct = {2856, 2900, 3000};
  std::string out;
  AppendResultTable(out,
                    {{"Current density [mA/cm2]", &density, "%.8g"},
                     {"Voltage [V]", &voltage, "%.6g"},
                     {"Luminance [cd/m2]", &empty, "%.4g"},
                     {"CCT [K]", &cct, "%.4g"}},
                    density.size());
  EXPECT_EQ(out,
            "Current density [mA/cm2]\tVoltage [V]\tCCT [K]\t\r\n"
            "1\t3.5\t2856\t\r\n"
            "2\t4.25\t2900\t\r\n"
            "3\t\t3000\t\r\n");
  // The fourth field set to true keeps the title of an empty series, and zero rows leave the
  // header alone.
  std::string always;
  AppendResultTable(always, {{"Time [s]", &empty, "%.4g", true}}, 0);
  EXPECT_EQ(always, "Time [s]\t\r\n");
}

// Passes on the curve pointers without copying the values, so the caller's arrays must outlive the
// graph and hold a value for each x.
CDisplayedGraph graph(int kind, int code, const char* title, std::vector<double> x, std::vector<const double*> curves) {
  CDisplayedGraph g;
  g.xKind = kind;
  g.seriesCode = code;
  g.xTitle = kind == 0 ? "Current density [mA/cm2]" : "Voltage [V]";
  g.x = std::move(x);
  g.curves = std::move(curves);
  // Counts g.curves because the parameter has already been moved from.
  for (size_t i = 0; i < g.curves.size(); ++i) g.curveTitles.push_back(title);
  return g;
}

// Graphs of one x kind share a block and its x column even when not adjacent: the last graph joins
// the first block past the kind 5 one. Its null curve keeps the title and leaves blank cells.
TEST(TextResults, GraphBlocksByXKind) {
  const double lum[] = {100, 200}, eff[] = {1.5, 2.5}, v[] = {3, 4};
  std::vector<CDisplayedGraph> graphs = {
      graph(0, 0, "Luminance [cd/m2]", {0.5, 1.25}, {lum}),
      graph(0, 2, "Current efficiency [cd/A]", {0.5, 1.25}, {eff}),
      graph(5, 0, "Luminance [cd/m2]", {3, 4}, {lum}),
      graph(0, 1, "Voltage [V]", {0.5, 1.25}, {nullptr}),
  };
  // 0.5 and 1.25 have so few digits that the x precision of either source prints the same text.
  for (bool voltageSource : {true, false}) {
    std::string out;
    AppendGraphBlocks(out, graphs, voltageSource, CAngleLines{});
    EXPECT_EQ(out,
              "Current density [mA/cm2]\tLuminance [cd/m2]\tCurrent efficiency [cd/A]\tVoltage [V]\t\r\n"
              "0.5\t100\t1.5\t\t\r\n"
              "1.25\t200\t2.5\t\t\r\n"
              "\r\n\r\n"
              "Voltage [V]\tLuminance [cd/m2]\t\r\n"
              "3\t100\t\r\n"
              "4\t200\t\r\n"
              "\r\n");
  }
  // x precision: 6 digits with a voltage source, 8 with a current source, 4 for others.
  std::string six, eight, four;
  AppendGraphBlocks(six, {graph(0, 0, "L", {0.123456789}, {v})}, true, CAngleLines{});
  AppendGraphBlocks(eight, {graph(0, 0, "L", {0.123456789}, {v})}, false, CAngleLines{});
  AppendGraphBlocks(four, {graph(5, 0, "L", {0.123456789}, {v})}, true, CAngleLines{});
  // The line break before and the tab after pin the whole cell, so one digit more or less fails.
  EXPECT_NE(six.find("\r\n0.123457\t3\t"), std::string::npos);
  EXPECT_NE(eight.find("\r\n0.12345679\t3\t"), std::string::npos);
  EXPECT_NE(four.find("\r\n0.1235\t3\t"), std::string::npos);
}

// The view angle is written as half its value, 30 giving 15.000, and a negative angle or tilt
// leaves its label without a number.
TEST(TextResults, ViewAngleAndTiltLines) {
  const double d[] = {1};
  struct Case {
    int code;
    double angle, tilt;
    const char* tail;
  } cases[] = {
      {16, 30.0, 2.5, "\r\nView angle\t\x81\x7D" "15.000\tdegree\r\nTilt\t2.500\tdegree\r\n\r\n"},
      {20, -1.0, 1.0, "\r\nView angle(Cursor1)\t\r\nTilt(Cursor1)\t1.000\tdegree\r\n\r\n"},
      {21, 10.0, -1.0, "\r\nView angle(Area)\t\x81\x7D" "5.000\tdegree\r\nTilt(Area)\t\r\n\r\n"},
      {0, 10.0, 1.0, "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    CAngleLines a;
    a.showViewAngle = a.showTilt = true;
    // Code 0 also fills pair 0 with valid values, so the missing lines in its case come from the
    // series code alone.
    const int pair = c.code == 20 ? 1 : c.code == 21 ? 2 : 0;
    a.viewAngle[pair] = c.angle;
    a.tilt[pair] = c.tilt;
    std::string out;
    AppendGraphBlocks(out, {graph(7, c.code, "D", {0}, {d})}, false, a);
    const std::string rows = "Voltage [V]\tD\t\r\n0\t1\t\r\n";
    EXPECT_EQ(out, rows + c.tail) << c.code;
  }
}

}  // namespace
}  // namespace orvex::test
