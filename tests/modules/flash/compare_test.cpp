// The flash comparison file's data lines: the golden text for two entries of four points
// with all six file kinds and one missing block, the titles and field counts, a round trip
// to six decimals, and malformed texts (short lines, non-numbers, fewer lines than points).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/flash/files/flash_compare.h"
#include "platform/cnumber.h"
#include "support/compare_files.h"
#include "support/data_pool.h"
#include "support/qt_app.h"

namespace orvex::flash {
namespace {

// Synthetic measured groups are put into the shared data pool, added to a comparison, saved as
// text, and the text is checked field by field, against a stored file and by loading it again.
// Damaged copies of the same text must then be refused without changing the comparison that tried
// to load them. The last test stands apart and holds the number formatter against snprintf. All
// the groups live in the one pool from test::LoadedDataPool(), so the helpers pass group ids
// around, not data.
constexpr int kP = 4;
// These are the pool's block kinds. The checks below tie 10 to the Data columns, 11 to Result and
// 105 to File6, the last of the six extra files.
const int kAllKinds[] = {10, 11, 12, 15, 16, 100, 101, 102, 103, 104, 105};

// The whole part gives the kind and the eighths give entry and point, so a value in the wrong
// column or row can't pass unnoticed. The last term reaches past the sixth decimal for odd kinds:
// kind 11, entry 1, point 2 is 13.6250055, so saving has to round.
double valueOf(int kind, int entry, int point) { return kind + entry / 8.0 + point * 1.25 + 0.0000005 * kind; }

// A measured group of one frame holding every flash kind.
int makeMeasuredGroup(int entry) {
  auto& pool = test::LoadedDataPool();
  const int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kP;
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wEmissionCount = info.wDarkCount = 1;
  for (uint16_t& e : info.wExtraCount) e = 1;
  pool.AllocGroup(id, &info);
  const double x[kP] = {400.0, 400.5, 401.0, 401.5}, calib[kP] = {1.0, 1.5, 2.0, 2.5};
  pool.SetGroupData(id, GROUPITEM_XAXIS, x, sizeof x);
  pool.SetGroupData(id, GROUPITEM_CALIB, calib, sizeof calib);
  for (int kind : kAllKinds)
    if (double* b = pool.GetBlockDataPtr(id, 0, kind))
      for (int i = 0; i < kP; ++i) b[i] = valueOf(kind, entry, i);
  return id;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    // The text ends its lines with CR LF and getline removes just the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Empty fields are kept, also after a final TAB: "a\t\t" gives "a" and two empty strings. The
// field counts below need this, since a missing block shows up as an empty field.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    const size_t tab = line.find('\t', pos);
    out.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
    if (tab == std::string::npos) break;
    pos = tab + 1;
  }
  return out;
}

// A comparison with two entries, Run A and Run B. Each measured group is deleted right after
// AddGroup, so later checks hold only if the comparison keeps its own copy of the values.
struct Filled {
  CFlashCompareMng m;
  Filled() {
    test::qtApp();
    EXPECT_TRUE(m.Init(&test::LoadedDataPool()));
    for (int e = 0; e < 2; ++e) {
      const int g = makeMeasuredGroup(e);
      EXPECT_TRUE(m.AddGroup(g, 0));
      test::LoadedDataPool().DeleteGroupID(g);
      m.SetName(e, std::string("Run ") + static_cast<char>('A' + e));
    }
  }
};

TEST(FlashCompare, GoldenTextTitlesAndRoundTrip) {
  Filled f;
  auto& pool = test::LoadedDataPool();
  const int group = f.m.GetGroupID();
  tagGROUPINFO info{};
  ASSERT_TRUE(pool.GetGroupInformation(group, &info));
  for (int kind : kAllKinds) EXPECT_EQ(pool.GetBlockCount(group, kind), 2) << kind;
  // File6 keeps one block: its second entry is a missing block.
  info.wExtraCount[5] = 1;
  ASSERT_TRUE(pool.SetGroupInformation(group, &info));
  ASSERT_EQ(pool.GetBlockCount(group, 105), 1);
  std::string text;
  ASSERT_TRUE(f.m.SaveText(text));
  const std::string golden = std::string(FLASH_GOLDEN_DIR) + "two_entries.cmp";
  // With the variable set, the stored text is rewritten first, so the comparison below then checks
  // this run against itself. Both streams are binary to keep the CR LF pairs as they are.
  if (std::getenv("ORVEX_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  std::ifstream in(golden, std::ios::binary);
  EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), {}));
  const std::vector<std::string> all = linesOf(text);
  // Three head lines, the names line, the titles line and one line for each of the four points.
  ASSERT_EQ(all.size(), 3u + 2u + kP);
  EXPECT_EQ(all[0], "GTE");
  EXPECT_EQ(all[1], "1.00");
  // 2 + n × (4 + 6 + 1) fields on every data line, none ended by a TAB but a missing block.
  const std::vector<std::string> names = fieldsOf(all[3]), titles = fieldsOf(all[4]);
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[2], "Run A");
  EXPECT_EQ(names[23], "Run B");
  ASSERT_EQ(titles.size(), 24u);
  const char* expected[] = {"Wavelength", "Calibration", "Data-1", "Data-2", "Reference-1", "Reference-2",
                            "Emission-1", "Emission-2", "Dark-1", "Dark-2", "File1-1", "File1-2"};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(titles[i], expected[i]);
  // With two entries, column 2 + 2 × block + entry holds a value, the blocks running Data,
  // Reference, Emission, Dark, File1 to File6, Result. File6 is block 9, so it starts at 20 and
  // its second entry is 21. Result is block 10 and starts at 22.
  EXPECT_EQ(titles[20], "File6-1");
  EXPECT_EQ(titles[22], "Result-1");
  EXPECT_EQ(titles[23], "Result-2");
  for (int j = 0; j < kP; ++j) {
    const std::vector<std::string> v = fieldsOf(all[5 + j]);
    ASSERT_EQ(v.size(), 24u) << j;
    EXPECT_EQ(v[21], "") << j;  // File6 of the second entry
    EXPECT_EQ(v[3], platform::strformatC("%lf", valueOf(10, 1, j)));
    EXPECT_EQ(v[23], platform::strformatC("%lf", valueOf(11, 1, j)));
  }
  // Read back into a new comparison: every value to six decimals; the missing block zeros.
  CFlashCompareMng back;
  ASSERT_TRUE(back.Init(&pool));
  ASSERT_TRUE(back.LoadText(text));
  EXPECT_EQ(back.Names(), f.m.Names());
  const int bg = back.GetGroupID();
  for (int kind : kAllKinds)
    for (int e = 0; e < 2; ++e) {
      const double* b = pool.GetBlockDataPtr(bg, e, kind);
      ASSERT_NE(b, nullptr) << kind;
      // Rounding to six decimals moves a value by up to half a millionth. The extra 0.0001e-7
      // leaves room for the binary error of values that lie on such a half.
      for (int i = 0; i < kP; ++i)
        EXPECT_NEAR(b[i], kind == 105 && e == 1 ? 0.0 : valueOf(kind, e, i), 5.0001e-7) << kind << " " << e << " " << i;
    }
  // 401.5 has an exact binary form and fits in six decimals, so it must come back unchanged.
  EXPECT_EQ(pool.GetGroupDataPtr(bg, GROUPITEM_XAXIS)[3], 401.5);
  EXPECT_EQ(pool.GetGroupDataPtr(bg, GROUPITEM_CALIB)[3], pool.GetGroupDataPtr(group, GROUPITEM_CALIB)[3]);
  // The refusals every comparison file owes.
  test::expectCompareFilesRefused(back, text);
}

TEST(FlashCompare, MalformedTextsLeaveTheComparison) {
  Filled f;
  std::string text;
  ASSERT_TRUE(f.m.SaveText(text));
  std::vector<std::string> all = linesOf(text);
  auto join = [](const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  };
  // The index counts from the first line of the text: 3 is the names line, 4 the titles and 5 to 8
  // the points. In the case with "x", the first eight characters of "11.250005" are replaced,
  // leaving "x5" in the third field, so the field count stays right and the number alone is bad.
  struct Case {
    const char* what;
    size_t line;
    std::string replacement;  // "" drops the line
  } cases[] = {
      {"a point line one field short", 6, all[6].substr(0, all[6].rfind('\t'))},
      {"a point line of two fields", 7, "400.0\t1.0"},
      {"an empty point line", 5, "\t"},
      {"a value that is not a number", 6, "400.5\t1.5\tx" + all[6].substr(all[6].find('\t', all[6].find('\t') + 1) + 1 + 8)},
      {"an x value that is not a number", 8, "abc" + all[8].substr(all[8].find('\t'))},
      {"a names line one name short", 3, "\t\tRun A"},
      {"a title of another kind", 4, "Wavelength\tCalibration\tFoo-1"},
      {"a title past the entries", 4, "Wavelength\tCalibration\tData-3"},
      {"fewer lines than points", 8, ""},
  };
  const std::vector<std::string> before = f.m.Names();
  const int groupBefore = f.m.GetGroupID();
  for (const Case& c : cases) {
    std::vector<std::string> lines = all;
    if (c.replacement.empty()) lines.erase(lines.begin() + static_cast<long>(c.line));
    else lines[c.line] = c.replacement;
    // A refused text has to leave the old state in place, so the names and the group id are
    // compared after each attempt, not once at the end.
    EXPECT_FALSE(f.m.LoadText(join(lines))) << c.what;
    EXPECT_EQ(f.m.Names(), before) << c.what;
    EXPECT_EQ(f.m.GetGroupID(), groupBefore) << c.what;
  }
  // The unchanged lines, joined the same way, still load. This shows that the refusals came from
  // the edits and not from join, and that the failed attempts left the object usable.
  EXPECT_TRUE(f.m.LoadText(join(all)));
}

// The data lines' numbers: the integer formatting gives "%.6f"'s text for exact halves
// (odd multiples of 1/128 round to even), values next to a rounding step, both signs, the
// ends of its range, and random values over every magnitude; outside its range it declines.
TEST(FlashCompare, SixDecimalsAsTheCLibraryGivesThem) {
  auto printed = [](double v) {
    // The largest double prints as 309 digits, so with sign, point and six decimals it needs 317
    // characters and the terminator.
    char text[400];
    std::snprintf(text, sizeof text, "%.6f", v);
    return std::string(text);
  };
  auto fast = [](double v) {
    char text[32];
    // The result is the end of the written text, or null when the value is declined. The string is
    // built from the two pointers, so no terminator is needed. Below 1e12 the longest text is 20
    // characters: sign, 12 digits, point and 6 decimals.
    char* end = WriteFixed6(text, v);
    return end ? std::string(text, end) : std::string("(declined)");
  };
  // 0.0078125 lies exactly between two results and goes to the even 0.007812, while 0.0234375 goes
  // up to 0.023438. The value -1e-7 keeps its sign and prints as -0.000000.
  const double cases[] = {0.0078125, 0.0234375, -0.0078125, 1.0 / 128 * 999, 0.5, 1.5, 2.5, 0.0000005, 0.0000015,
                          -1e-7, 1e-7, 0.000000499999, 999999.9999995, 123456.0000005, 1e12 - 1e-3, 999999999999.9,
                          std::ldexp(1.0, -67), -std::ldexp(1.0, -66), 57.000000000001, 1063.123456789, 1.0, -2.0,
                          0.1, 0.7, 1e-6, 9.9999995e-7};
  for (double v : cases) EXPECT_EQ(fast(v), printed(v)) << std::hexfloat << v;
  // Both zeros, infinity and NaN are outside the range too. 1e12 is the first value refused at the
  // top, and 2^-70 is refused at the bottom, where 2^-67 above is still taken.
  for (double v : {0.0, -0.0, 1e12, -1e12, 1e300, std::ldexp(1.0, -70), 4.9e-324, std::nan(""), HUGE_VAL})
    EXPECT_EQ(fast(v), "(declined)") << v;
  // The fixed start makes each run use the same generator. It must not be zero, because shifts and
  // XOR would then give zero for ever.
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    // Dropping 11 bits leaves 53, and dividing by 2^53 gives a fraction from 0 to just under 1.
    // The exponent runs from -66 to 39, so the size stays below 2^39, about 5.5e11 and inside the
    // upper limit.
    const double v = std::ldexp(static_cast<double>(next() >> 11) / 9007199254740992.0, static_cast<int>(next() % 106) - 66) *
                     ((next() & 1) ? -1 : 1);
    char text[32];
    if (char* end = WriteFixed6(text, v)) {
      ASSERT_EQ(std::string(text, end), printed(v)) << std::hexfloat << v;
      ++checked;
    }
  }
  // Declined values are skipped in the loop, so a formatter that refused everything would pass it.
  // This bound allows for the tiny values that fall below the range and no more than 5 percent in
  // all.
  EXPECT_GT(checked, 190000);
}

}  // namespace
}  // namespace orvex::flash
