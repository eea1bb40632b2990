// The measure modules' save by extension, the plain rows, and the two-column text reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/tables/columndata.h"
#include "framework/tables/xydata.h"
#include "platform/files.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using framework::CColumnData;
using framework::CTripleArrayData;
using framework::CXYData;
using framework::DoubleArray;

// Checks how the ending of a file name picks the layout a table is saved in, how an optional
// free-space query can stop that save, and how two-column text is read into CXYData. Saved bytes
// are compared with those of SaveFile and SaveFileNoHeader and with golden files, and refused
// saves must leave no file behind. The free-space tests share g_free, which has to be set before a
// save that asks freeSpaceOf. The reading tests fill the arrays first, so that it shows whether a
// failed load kept or emptied them.
std::string golden(const std::string& name) { return TempFolder::read(std::string(GOLDEN_DIR) + "/" + name); }

// Three points, two columns with header values 0.5 and 1.5.
CColumnData threePoints() {
  CColumnData t;
  DoubleArray x{400, 500.5, 600};
  // The second column holds a sign, the smallest step six decimals can show and a seven-digit
  // number, so a change in number format shows in the bytes.
  DoubleArray a{1, 2, 3.25}, b{-1, 0.000001, 1e6};
  EXPECT_TRUE(t.AddColumn(0.5, &x, &a));
  EXPECT_TRUE(t.AddColumn(1.5, nullptr, &b));
  return t;
}

// Drops everything up to and including the first CR LF. The text must contain one: otherwise find
// gives npos, and adding 2 wraps round to 1.
std::string afterFirstRow(const std::string& text) { return text.substr(text.find("\r\n") + 2); }

TEST(ColumnDataSaveByExtension, WritesWhatTheHostWriterWrites) {
  TempFolder dir;
  const CColumnData t = threePoints();
  ASSERT_EQ(t.SaveFile(dir.file("host.txp").c_str()), 0);
  ASSERT_EQ(t.SaveFile(dir.file("host.bip").c_str()), 0);
  ASSERT_EQ(t.SaveFileNoHeader(dir.file("host_nohead.txp").c_str()), 0);
  const std::string hostTxp = TempFolder::read(dir.file("host.txp"));
  const std::string hostBip = TempFolder::read(dir.file("host.bip"));
  // The .txt ending drops the whole first row, whatever the flag says. The flag matters for .txp,
  // where it leaves out the header values, and unknown or absent endings are written as .txp is.
  // Endings count in any case.
  struct Case {
    const char* name;
    BOOL noHeader;
    std::string expected;
  } cases[] = {
      {"a.txp", FALSE, hostTxp},
      {"a.bip", FALSE, hostBip},
      {"b.BiP", TRUE, hostBip},  // the binary table always has its header values
      {"a.txt", FALSE, afterFirstRow(hostTxp)},
      {"b.TXT", TRUE, afterFirstRow(hostTxp)},
      {"a.dat", FALSE, hostTxp},
      {"noext", FALSE, hostTxp},
      {"b.txp", TRUE, TempFolder::read(dir.file("host_nohead.txp"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(t.SaveByExtension(dir.file(c.name).c_str(), c.noHeader), 0);
    EXPECT_EQ(TempFolder::read(dir.file(c.name)), c.expected);
    // The older build's path through the whole layout in memory writes the same bytes.
    const std::string older = std::string("old_") + c.name;
    // Passing a free-space function selects the older path, and the answer of 1e12 bytes is far
    // above the size of this table, so the space check cannot stop the save.
    ASSERT_EQ(t.SaveByExtension(dir.file(older).c_str(), c.noHeader, [](const char*) { return 1e12; }), 0);
    EXPECT_EQ(TempFolder::read(dir.file(older)), c.expected);
  }
  // Three 16-bit numbers, then 3 x values, 2 header values and 2 * 3 column values as floats: 6 +
  // 4 * 11 = 50.
  EXPECT_EQ(hostBip.size(), 50u);
  // The marker -1 and the counts 3 and 2, low byte first. The length 6 is given because the
  // literal contains zero bytes.
  EXPECT_EQ(hostBip.substr(0, 6), std::string("\xFF\xFF\x03\x00\x02\x00", 6));
}

TEST(ColumnDataSaveByExtension, MatchesTheGoldenFiles) {
  TempFolder dir;
  const CColumnData t = threePoints();
  const struct {
    const char* name;
    BOOL noHeader;
    const char* golden;
  } cases[] = {{"a.txt", FALSE, "three_points.txt"},
               {"a.txp", FALSE, "three_points.txp"},
               {"b.txp", TRUE, "three_points_noheader.txp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(t.SaveByExtension(dir.file(c.name).c_str(), c.noHeader), 0);
    EXPECT_EQ(TempFolder::read(dir.file(c.name)), golden(c.golden));
  }
  std::string rows;
  // FormatRows fills a string with the same bytes that the .txt ending puts in a file.
  ASSERT_EQ(t.FormatRows(rows), 0);
  EXPECT_EQ(rows, golden("three_points.txt"));
}

TEST(ColumnDataSaveByExtension, ReportsWhatCouldNotBeWritten) {
  TempFolder dir;
  const CColumnData full = threePoints();
  CColumnData empty;
  CColumnData noHeaders;  // columns without header values
  DoubleArray x{1, 2}, y{3, 4};
  ASSERT_TRUE(noHeaders.AddColumn(&x, &y));
  CColumnData shortColumn;
  DoubleArray longX{1, 2, 3}, shortY{5};
  // AddColumn accepts two values, and then one, beside three x values. The uneven table can
  // therefore exist, and it is the writers that have to refuse it.
  ASSERT_TRUE(shortColumn.AddColumn(0.0, &longX, &y));
  ASSERT_TRUE(shortColumn.AddColumn(0.0, nullptr, &shortY));
  const std::string missingFolder = dir.file("none/a.txp");
  const struct {
    const char* what;
    const CColumnData* table;
    const char* path;
    BOOL noHeader;
    int expected;
  } cases[] = {
      {"null path", &full, nullptr, FALSE, -1},
      {"null path, no header", &full, nullptr, TRUE, -1},
      {"empty table", &empty, "e.txp", FALSE, -2},
      {"empty table, no header", &empty, "e.txp", TRUE, -10},
      {"empty table as rows", &empty, "e.txt", TRUE, -10},
      {"empty table as binary", &empty, "e.bip", FALSE, -2},
      {"no header values", &noHeaders, "n.txp", FALSE, -2},
      {"no header values, binary", &noHeaders, "n.bip", TRUE, -10},
      {"short column", &shortColumn, "s.txt", TRUE, -10},
      {"short column, header", &shortColumn, "s.txp", FALSE, -2},
      {"missing folder", &full, missingFolder.c_str(), FALSE, -2},
      {"missing folder, no header", &full, missingFolder.c_str(), TRUE, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Relative names are placed in the temporary folder and absolute ones are taken as they are. A
    // null path becomes an empty string here just to have a value, and the call below still passes
    // null.
    const std::string path = c.path && c.path[0] != '/' ? dir.file(c.path) : (c.path ? c.path : "");
    EXPECT_EQ(c.table->SaveByExtension(c.path ? path.c_str() : nullptr, c.noHeader), c.expected);
    if (c.path) EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Columns without header values are written as plain rows, all of them.
  std::string rows;
  ASSERT_EQ(noHeaders.FormatRows(rows), 0);
  EXPECT_EQ(rows, "1.000000\t3.000000\r\n2.000000\t4.000000\r\n");
}

double freeSpaceOf(const char*);
// The query receives nothing but a path, so the figure it should report travels through this
// global.
double g_free = 0;
double freeSpaceOf(const char*) { return g_free; }

TEST(ColumnDataSaveByExtension, OlderBuildNeedsMoreFreeSpaceThanTheLayout) {
  TempFolder dir;
  const CColumnData t = threePoints();
  const size_t bip = 50, txp = golden("three_points.txp").size();
  const struct {
    const char* name;
    double free;
    int expected;
  } cases[] = {
      {"a.bip", static_cast<double>(bip), -4},  // the size must be smaller than the space
      {"b.bip", static_cast<double>(bip + 1), 0},
      {"a.txp", static_cast<double>(txp), -4},
      {"b.txp", static_cast<double>(txp + 1), 0},
      {"c.txp", -1.0, -4},  // space unknown counts as full
      {"d.txp", 0.0, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_free = c.free;
    EXPECT_EQ(t.SaveByExtension(dir.file(c.name).c_str(), FALSE, freeSpaceOf), c.expected);
    // A refusal for lack of space must come before the file is created.
    EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), c.expected == 0);
  }
  // The real query: a path that names no place has no known space, a folder of ours has.
  EXPECT_LT(framework::TableFreeSpace("./a.txp"), 0.0);
  EXPECT_LT(framework::TableFreeSpace("a.txp"), 0.0);
  EXPECT_LT(framework::TableFreeSpace(nullptr), 0.0);
  EXPECT_GT(framework::TableFreeSpace(dir.file("a.txp").c_str()), 0.0);
  // The real query gives a negative figure for a relative path, so the save ends with -4 just as
  // it does for the -1 above.
  EXPECT_EQ(t.SaveByExtension("relative.txp", FALSE, framework::TableFreeSpace), -4);
  EXPECT_FALSE(std::filesystem::exists("relative.txp"));
}

TEST(XYDataText, ReadsTwoColumnTextAndItsMalformedForms) {
  const struct {
    const char* what;
    std::string text;
    BOOL result;
    std::vector<double> x, y;
  } cases[] = {
      {"two rows, CR LF", "1\t2\r\n3\t4\r\n", TRUE, {1, 3}, {2, 4}},
      {"LF only, no last line end", "1\t2\n3\t4", TRUE, {1, 3}, {2, 4}},
      {"CR only", "1\t2\r3\t4\r", TRUE, {1, 3}, {2, 4}},
      {"trailing value without partner", "1\t2\r\n3\r\n", TRUE, {1, 3}, {2}},
      {"blank lines and doubled tabs skipped", "\r\n\r\n1\t\t2\n\n\n3\t4\r\n", TRUE, {1, 3}, {2, 4}},
      {"unreadable text gives 0", "abc\t2\r\nx5\t-\r\n", TRUE, {0, 0}, {2, 0}},
      {"leading digits only", "12abc\t3.5e1z\r\n", TRUE, {12}, {35}},
      {"space inside a value", "1 2\t3\r\n", TRUE, {1}, {3}},
      {"decimal point is a dot", "1,5\t2.25\r\n", TRUE, {1}, {2.25}},
      {"NUL ends the text", std::string("1\t2\r\n3\0\t4\r\n", 11), TRUE, {1, 3}, {2}},
      {"only separators", "\r\n\t\n", TRUE, {}, {}},
      {"empty", "", FALSE, {}, {}},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CXYData data;
    EXPECT_EQ(data.ParseText(c.text), c.result);
    EXPECT_EQ(data.X(), c.x);
    EXPECT_EQ(data.Y(), c.y);
    CXYData fromFile;
    const DoubleArray old{9};
    // Filled beforehand so that old values would show. Even the empty file, whose load fails, must
    // leave both arrays empty.
    fromFile.ParseText("9\t9");
    EXPECT_EQ(fromFile.LoadText(dir.write("f.txt", c.text).c_str()), c.result);
    EXPECT_EQ(fromFile.X(), c.x);
    EXPECT_EQ(fromFile.Y(), c.y);
  }
}

// A table holding a value that is not a finite number (once kept as a value), or a path
// that is no table file, is refused at once with the arrays as they were (a path that
// yields no byte empties them, as a missing file does); the refusal names the file.
TEST(XYDataText, NonFiniteValuesAndPathsThatAreNotTablesAreRefused) {
  TempFolder dir;
  struct Case {
    std::string what, path;
    bool keeps;
  };
  std::vector<Case> cases;
  // The first row is good and the second is not, so the refusal comes after values were already
  // read, and these must not reach the arrays. 1e400 is written as a number but overflows to
  // infinity.
  for (const char* value : {"nan", "inf", "-INF", "1e400", "-1e999"})
    cases.push_back({value, dir.write(std::string("v") + value + ".txt", std::string("1\t2\r\n3\t") + value + "\r\n"), true});
  // Of these paths the huge sparse file alone is expected to keep the old arrays. The std::string
  // makes the comparison one of contents and not of pointers.
  for (const BadPath& bad : badPaths(dir, "t.txt")) cases.push_back({bad.kind, bad.path, bad.kind == std::string("huge sparse file")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CXYData data;
    ASSERT_TRUE(data.ParseText("9\t8"));
    // Cleared for each case, so that a message left by the previous one cannot satisfy the check
    // below.
    platform::clearFileRefusal();
    EXPECT_FALSE(data.LoadText(c.path.c_str()));
    EXPECT_EQ(data.X(), c.keeps ? DoubleArray{9} : DoubleArray{});
    EXPECT_EQ(data.Y(), c.keeps ? DoubleArray{8} : DoubleArray{});
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // message begins with the path.
    EXPECT_EQ(platform::lastFileRefusal().rfind(c.path + ": ", 0), 0u) << platform::lastFileRefusal();
  }
  CXYData data;
  ASSERT_TRUE(data.ParseText("9\t8"));
  EXPECT_FALSE(data.ParseText("1\tnan\r\n"));
  EXPECT_EQ(data.X(), DoubleArray{9});
}

TEST(XYDataText, FailuresAndCopies) {
  TempFolder dir;
  CXYData data;
  ASSERT_TRUE(data.ParseText("1\t2\r\n3\t4\r\n"));
  EXPECT_FALSE(data.LoadText(nullptr));  // arrays unchanged
  EXPECT_EQ(data.X(), (DoubleArray{1, 3}));
  std::vector<double> x{7}, y{8, 9};
  // The arrays passed in already hold values of different lengths; GetData must replace them and
  // not append.
  EXPECT_EQ(data.GetData(&x, &y), 1);
  EXPECT_EQ(x, (DoubleArray{1, 3}));
  EXPECT_EQ(y, (DoubleArray{2, 4}));
  EXPECT_EQ(data.GetData(nullptr, nullptr), 1);
  for (const std::string& path : {dir.file("missing.txt"), dir.path()}) {
    SCOPED_TRACE(path);
    // Filled again for each path, or the second round would find the arrays empty from the first
    // and prove nothing.
    ASSERT_TRUE(data.ParseText("1\t2"));
    EXPECT_FALSE(data.LoadText(path.c_str()));  // emptied: no byte came
    EXPECT_TRUE(data.X().empty());
    EXPECT_TRUE(data.Y().empty());
  }
  // The arrays are already empty after the loop, and Clear still reports 1.
  EXPECT_EQ(data.Clear(), 1);
  CTripleArrayData triple;
  // The three arrays are left with lengths 1, 0 and 2, as Clear must not depend on their being
  // equal.
  triple.first = {1};
  triple.third = {2, 3};
  EXPECT_EQ(triple.Clear(), 1);
  EXPECT_TRUE(triple.first.empty() && triple.second.empty() && triple.third.empty());
}

}  // namespace
}  // namespace orvex::test
