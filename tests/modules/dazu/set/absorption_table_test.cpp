// The absorption correction's spectrum tables and correction spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "framework/tables/columndata.h"
#include "modules/dazu/set/absorption_table.h"
#include "platform/cnumber.h"

namespace orvex::dazu {
namespace {

std::string golden(const char* name) {
  std::ifstream f(std::string(DAZU_SET_GOLDEN_DIR) + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(AbsorptionTable, ASavedSampleIsTheGoldenTableAndReadsBack) {
  const std::vector<double> x = {400, 500, 600}, v = {1, 2, 3};
  const std::string text = SpectrumTableText(x, v);
  EXPECT_EQ(text, golden("sample3.txp"));
  const SpectrumTable t = ParseSpectrumTable(text);
  EXPECT_EQ(t.header, std::vector<double>({0.0}));
  EXPECT_EQ(t.x, x);
  EXPECT_EQ(t.values, v);
  // The host's table reader reads the same.
  framework::CColumnData host;
  ASSERT_TRUE(host.ParseText(text));
  std::vector<double> hx, hy, hh;
  ASSERT_TRUE(host.GetColumn(0, hx, hy));
  ASSERT_TRUE(host.GetHeaderValues(hh));
  EXPECT_EQ(hx, t.x);
  EXPECT_EQ(hy, t.values);
  EXPECT_EQ(hh, t.header);
  // Nothing to save: the header alone.
  EXPECT_EQ(SpectrumTableText({}, {}), "@0\t0.000000\r\n");
}

TEST(AbsorptionTable, MalformedTables) {
  const std::string mb(1 << 20, '7');
  const struct {
    std::string text;
    std::vector<double> x, values;
  } cases[] = {
      {"400\t1\r\n500\t2\r\n", {}, {}},                       // no "@0"
      {"@0\t0\n400\t1\n500\t2\n", {}, {}},                    // LF only: one row, its "@0" field not alone
      {"@0\t0\r400\t1\r", {}, {}},                            // CR only
      {"@0\r\n400 1\r\n", {400}, {}},                         // no TAB
      {"@0\t0\r\n", {}, {}},                                  // header only
      {"", {}, {}},                                           // empty
      {"@0\t0\t0\r\n400\t1\t2\r\n", {400}, {1, 2}},           // three columns
      {"@0\t0\r\n400\t1\t\r\n", {400}, {1, 0}},               // trailing TAB
      {"@0\t0\r\n400\t1\r\n500\t2", {400, 500}, {1, 2}},      // no final CR LF
      {std::string("@0\t0\r\n400\t1\r\n\0\xff\xfe", 16), {400}, {1}},  // binary after the zero
      {"\x01\x02\x80\xff", {}, {}},                           // binary
      {"@0\t0\r\n" + mb + "\t1\r\n", {HUGE_VAL}, {1}},  // 1-MB line
  };
  for (const auto& c : cases) {
    const SpectrumTable t = ParseSpectrumTable(c.text);
    SCOPED_TRACE(c.text.substr(0, 24));
    ASSERT_EQ(t.x.size(), c.x.size());
    if (!c.x.empty() && std::isfinite(c.x[0])) EXPECT_EQ(t.x, c.x);
    EXPECT_EQ(t.values, c.values);
  }
}

// The table as its rows split at CR LF and their fields at TAB, each field read as the C locale reads
// it: the same header, x and values for fields of every kind, whole and ragged tables.
TEST(AbsorptionTable, ReadsAsItsRowsSplit) {
  const std::string tables[] = {
      "@0\t0.5\r\n400\t1\r\n500.25\t-2.5\r\n",
      "@0\t1\t2\r\n1e3\t 5\t+2\r\nabc\t0x10\t-\r\n1.5.5\tnan\tinf\r\n",
      "@0\t0\r\n12345678901234567890123\t0.1234567890123456789012345\r\n-0\t.5\r\n",
      "@0\t0\r\n400\t1\r\n\r\n500\t2\r\n",           // an empty row
      "@0\t0\r\n400\t1\t9\r\n500\t2\r\n",             // ragged: a wider row first
      "@0\t0\t0\r\n400\t1\r\n500\t2\t3\r\n",         // ragged: a shorter row first
      "@0\t0\r\n4\n00\t1\r2\r\n",                       // lone LF and CR inside fields
      "@0\r\n400\r\n500\r\n",                             // x only
  };
  auto rowByRow = [](const std::string& text) {
    SpectrumTable want;
    std::vector<std::string> fields;
    const char* p = SplitRow(fields, text.data(), text.size());
    if (fields.empty() || fields[0] != "@0") return want;
    for (size_t k = 1; k < fields.size(); ++k) want.header.push_back(platform::toDoubleC(fields[k].c_str()));
    while (p) {
      p = SplitRow(fields, p, static_cast<size_t>(text.data() + text.size() - p));
      want.x.push_back(platform::toDoubleC(fields[0].c_str()));
      for (size_t k = 1; k < fields.size(); ++k) want.values.push_back(platform::toDoubleC(fields[k].c_str()));
    }
    return want;
  };
  auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i] && std::signbit(a[i]) == std::signbit(b[i])) && !(std::isnan(a[i]) && std::isnan(b[i])))
        return false;
    return true;
  };
  auto check = [&](const std::string& text) {
    SCOPED_TRACE(text);
    const SpectrumTable want = rowByRow(text), t = ParseSpectrumTable(text);
    EXPECT_TRUE(same(t.header, want.header));
    EXPECT_TRUE(same(t.x, want.x));
    EXPECT_TRUE(same(t.values, want.values));
  };
  for (const std::string& text : tables) check(text);
  // Tables of random rows of numbers, blanks and separators (a fixed seed).
  std::mt19937 random(43);
  const std::string pieces[] = {"0", "7", "12.5", "-3", "1e3", "4.", ".25", "x", " ", "\t", "\r\n", "\r", "\n", "-", "+1"};
  for (int n = 0; n < 3000; ++n) {
    std::string text = "@0";
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    check(text);
    if (::testing::Test::HasFailure()) break;
  }
}

// Sample / reference point by point over their common length, 1.0 beyond it (a 401-row table
// on a group of 1024 points), 0 where the reference is 0, all 1.0 without both.
TEST(AbsorptionTable, CorrectionOfNPoints) {
  EXPECT_EQ(ComputeCorrection(3, {}, {1, 2, 3}), std::vector<double>(3, 1.0));
  EXPECT_EQ(ComputeCorrection(3, {1, 2, 3}, {}), std::vector<double>(3, 1.0));
  EXPECT_EQ(ComputeCorrection(3, {1, 2, 3}, {2, 0, 4}), std::vector<double>({0.5, 0.0, 0.75}));
  std::vector<double> sample(401, 3.0), reference(401, 2.0);
  const std::vector<double> c = ComputeCorrection(1024, sample, reference);
  ASSERT_EQ(c.size(), 1024u);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[400], 1.5);
  EXPECT_EQ(c[401], 1.0);
  EXPECT_EQ(c[1023], 1.0);
  // A longer table than the group: n values.
  EXPECT_EQ(ComputeCorrection(2, {4, 4, 4}, {2, 2, 2}), std::vector<double>({2.0, 2.0}));
}

TEST(AbsorptionTable, FileExists) {
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("/nonexistent/absorption.txp"));
  EXPECT_TRUE(FileExists(std::string(DAZU_SET_GOLDEN_DIR) + "sample3.txp"));
}

}  // namespace
}  // namespace orvex::dazu
