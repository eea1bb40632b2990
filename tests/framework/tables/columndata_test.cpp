// The spectrum table and its ".txp" and ".bip" files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/tables/columndata.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using framework::CColumnData;
using framework::DoubleArray;

// Builds CColumnData tables with AddColumn or ParseText, sends them through the text and binary
// writers, and checks the bytes against golden files or reference writers and the values against
// what a second table reads back. Refusals are checked by return code, by a piece of the error
// text and by what is left in the table or in the file that was there before. The tests share no
// state: tables are local and written files go into a TempFolder made by the test itself. Random
// input comes from generators with fixed seeds, so a run repeats with the same build.
std::string golden(const std::string& name) { return TempFolder::read(std::string(GOLDEN_DIR) + "/" + name); }

// The table of the golden files: frame times 0.5 and 1, x 400 and 401.
CColumnData twoFrames() {
  CColumnData t;
  DoubleArray x{400, 401};
  DoubleArray a{1.25, 2.5}, b{3.0, -4.125};
  // The first call supplies the x values and the second passes null for them, so both columns
  // stand on 400 and 401. EXPECT is used because a fatal ASSERT returns without a value and does
  // not compile in a function that returns a table.
  EXPECT_TRUE(t.AddColumn(0.5, &x, &a));
  EXPECT_TRUE(t.AddColumn(1.0, nullptr, &b));
  return t;
}

// Gives a binary image of three 16-bit numbers, the marker -1 and the two counts, followed by the
// given number of zero floats. That number is independent of the counts, so a test can make them
// disagree. An image that agrees needs n + c + n * c floats: 2 points and 1 column take 2 + 1 + 2
// = 5, or 26 bytes.
std::string bip(int16_t n, int16_t c, size_t floats) {
  std::string image(6 + 4 * floats, '\0');
  int16_t head[3] = {-1, n, c};
  std::memcpy(image.data(), head, 6);
  return image;
}

// Comparing bytes catches a changed separator, line end or digit that a round trip through the
// matching reader would let pass.
TEST(ColumnDataFiles, WritesTheGoldenFilesByteForByte) {
  TempFolder dir;
  CColumnData t = twoFrames();
  ASSERT_EQ(t.SaveFile(dir.file("a.txp").c_str()), 0);
  EXPECT_EQ(TempFolder::read(dir.file("a.txp")), golden("two_frames.txp"));
  ASSERT_EQ(t.SaveFile(dir.file("a.BIP").c_str()), 0);  // the extension in any case
  EXPECT_EQ(TempFolder::read(dir.file("a.BIP")), golden("two_frames.bip"));
  ASSERT_EQ(t.SaveFileNoHeader(dir.file("b.bip").c_str()), 0);  // always text
  EXPECT_EQ(TempFolder::read(dir.file("b.bip")), golden("two_kinds_noheader.txp"));
}

TEST(ColumnDataFiles, ReadsTheGoldenFilesBack) {
  for (const char* name : {"two_frames.txp", "two_frames.bip"}) {
    SCOPED_TRACE(name);
    CColumnData t;
    ASSERT_TRUE(t.LoadFile((std::string(GOLDEN_DIR) + "/" + name).c_str())) << t.ErrorText();
    // The values are exact both in single precision and in six decimals, so the two forms must
    // give back equal doubles and no tolerance is needed.
    EXPECT_EQ(t.HeaderValues(), (DoubleArray{0.5, 1.0}));
    EXPECT_EQ(t.XValues(), (DoubleArray{400, 401}));
    EXPECT_EQ(t.Column(0), (DoubleArray{1.25, 2.5}));
    EXPECT_EQ(t.Column(1), (DoubleArray{3.0, -4.125}));
  }
}

TEST(ColumnDataFiles, RoundTripsKeepSixDecimalsAndSinglePrecision) {
  TempFolder dir;
  CColumnData t;
  // The x values strain the text form at both ends: 1e20 is far past the digits a double can hold
  // exactly, and -0.0000004 is written as -0.000000, an error of 4e-7.
  DoubleArray x{380.123456789, 1e20, -0.0000004};
  DoubleArray y{1.0 / 3.0, 123456.789012345, -2.5};
  t.AddColumn(0.1, &x, &y);
  ASSERT_EQ(t.SaveFile(dir.file("r.txp").c_str()), 0);
  ASSERT_EQ(t.SaveFile(dir.file("r.bip").c_str()), 0);
  CColumnData text, binary;
  ASSERT_TRUE(text.LoadFile(dir.file("r.txp").c_str()));
  ASSERT_TRUE(binary.LoadFile(dir.file("r.bip").c_str()));
  for (size_t i = 0; i < x.size(); ++i) {
    // Six decimals are off by at most half a unit of the last one, 5e-7. The relative term leaves
    // room for double rounding in large values: neighbouring doubles near 1e20 lie 16384 apart,
    // and the term allows 1e5 there.
    EXPECT_NEAR(text.XValues()[i], x[i], 5e-7 + std::abs(x[i]) * 1e-15);
    EXPECT_NEAR(text.Column(0)[i], y[i], 5e-7);
    // The binary form stores floats, so the expected value is the original rounded once to float
    // and widened again, and that must match exactly.
    EXPECT_EQ(binary.XValues()[i], static_cast<double>(static_cast<float>(x[i])));
    EXPECT_EQ(binary.Column(0)[i], static_cast<double>(static_cast<float>(y[i])));
  }
}

TEST(ColumnDataText, SplitsRowsOnlyAtCrLf) {
  struct Case {
    const char* name;
    std::string text;
    DoubleArray headers, x;
    std::vector<DoubleArray> columns;
  };
  // Rows may differ in length, so columns may too: in the first case the row of 4 and 5 adds
  // nothing to the second column, which stays {3}. In the NUL case the empty rest between the last
  // CR LF and the NUL counts as a row and appends x 0. Its length of 17 is given because a plain
  // literal would end at the NUL, and the literal is split there because \0 followed by 5 would be
  // read as one octal escape.
  const Case cases[] = {
      {"no header values", "@0\r\n1\t2\t3\r\n4\t5\r\n", {}, {1, 4}, {{2, 5}, {3}}},
      {"fewer header values than columns", "@0\t9\r\n1\t2\t3\r\n", {9}, {1}, {{2}, {3}}},
      {"empty line appends x 0", "@0\t1\r\n1\t2\r\n\r\n3\t4\r\n", {1}, {1, 0, 3}, {{2, 4}}},
      {"lone LF stays in the field", "@0\t1\r\n1\t2\n3\t4\r\n", {1}, {1}, {{2}, {4}}},
      {"NUL ends the text", std::string("@0\t1\r\n1\t2\r\n\0" "5\t6\r\n", 17), {1}, {1, 0}, {{2}}},
      {"empty and odd fields give 0", "@0\t\tx\r\n 7\t1.5e1abc\t\r\n", {0, 0}, {7}, {{15}, {0}}},
      {"last row without CR LF", "@0\t2\r\n5\t6", {2}, {5}, {{6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColumnData t;
    // The view carries the full length, so the bytes after a NUL do reach the parser and it has to
    // stop by itself.
    ASSERT_TRUE(t.ParseText(std::string_view(c.text)));
    EXPECT_EQ(t.HeaderValues(), c.headers);
    EXPECT_EQ(t.XValues(), c.x);
    // Fatal on purpose: the loop below indexes the table's columns by the expected count.
    ASSERT_EQ(t.ColumnCount(), static_cast<int>(c.columns.size()));
    for (size_t k = 0; k < c.columns.size(); ++k) EXPECT_EQ(t.Column(static_cast<int>(k)), c.columns[k]);
  }
}

TEST(ColumnDataText, SecondLoadReplacesTheFirst) {
  CColumnData t;
  ASSERT_TRUE(t.ParseText("@0\t1\t2\t3\r\n1\t2\t3\t4\r\n"));
  // The second text has fewer columns than the first, so header values or columns left over from
  // the first load would show in the counts.
  ASSERT_TRUE(t.ParseText("@0\t8\r\n5\t6\r\n"));
  EXPECT_EQ(t.HeaderValues(), (DoubleArray{8}));
  EXPECT_EQ(t.XValues(), (DoubleArray{5}));
  EXPECT_EQ(t.ColumnCount(), 1);
}

// Keeps what a binary read hands over, taking columns into its own arrays where asked to
// (every third one is handed over instead).
struct KeepingSink : framework::ColumnSink {
  explicit KeepingSink(bool direct) : direct(direct) {}
  // Has to run before the other two methods, because it creates the empty columns that they index.
  // The x and header values are copied, so the checks can use them after the read.
  bool begin(const CColumnData& table, int count) override {
    x = table.XValues();
    headers = table.HeaderValues();
    columns.assign(static_cast<size_t>(count), {});
    return true;
  }
  // Null declines the direct write, and the column then arrives through column(). With direct set,
  // columns 2, 5, 8 and so on are declined, so one read mixes both ways. Otherwise the vector is
  // sized first, since the caller writes count values through the pointer. The pointer stays good
  // because the vectors are not resized again during the read.
  double* target(int index, int count) override {
    if (!direct || index % 3 == 2) return nullptr;
    columns[static_cast<size_t>(index)].resize(static_cast<size_t>(count));
    return columns[static_cast<size_t>(index)].data();
  }
  // Copies the values during the call, so nothing here depends on how long the caller's buffer
  // lives.
  bool column(int index, const double* values, int count) override {
    columns[static_cast<size_t>(index)].assign(values, values + count);
    return true;
  }
  bool direct;
  DoubleArray x, headers;
  std::vector<DoubleArray> columns;
};

// A binary table read for a sink, a few columns at a time, hands over what the whole-file
// reading holds.
TEST(ColumnDataFiles, BinaryTablesReadForASinkGiveTheWholeTable) {
  TempFolder dir;
  // The shapes sit around the piece size: 33 columns of 2048 points leave a second piece of one
  // column, 100 leave a last piece of 4, and 5 columns of 32767 points split into 2, 2 and 1. A
  // slip in the column index at a piece boundary shows as a wrong column.
  struct Shape {
    int points, columns;
  };
  // 2048 points: 32 columns to a piece; 32767: 2 to a piece.
  for (const Shape shape : {Shape{1, 1}, Shape{7, 100}, Shape{2048, 1}, Shape{2048, 33}, Shape{2048, 100},
                            Shape{32767, 1}, Shape{32767, 5}}) {
    const int points = shape.points, columns = shape.columns;
    {
      SCOPED_TRACE(std::to_string(points) + " x " + std::to_string(columns));
      CColumnData t;
      DoubleArray x(static_cast<size_t>(points));
      for (int i = 0; i < points; ++i) x[i] = static_cast<float>(200 + 0.25 * i);
      for (int k = 0; k < columns; ++k) {
        DoubleArray y(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i) y[i] = static_cast<float>(std::sin(i * 0.1 + k) * 1000);
        ASSERT_TRUE(t.AddColumn(static_cast<float>(0.5 * k), k == 0 ? &x : nullptr, &y));
      }
      const std::string path = dir.file("g.bip");
      ASSERT_EQ(t.SaveFile(path.c_str()), 0);
      CColumnData whole;
      ASSERT_TRUE(whole.LoadFile(path.c_str())) << whole.ErrorText();
      // Both ways of delivery are run on the same file: with true, two columns of three are
      // written straight into the sink's vectors; with false, all of them pass through column().
      for (bool direct : {true, false}) {
        KeepingSink sink(direct);
        CColumnData streamed;
        ASSERT_TRUE(streamed.LoadFile(path.c_str(), &sink)) << streamed.ErrorText();
        EXPECT_EQ(sink.x, whole.XValues());
        EXPECT_EQ(sink.headers, whole.HeaderValues());
        ASSERT_EQ(static_cast<int>(sink.columns.size()), whole.ColumnCount());
        // Stops at the first column that differs, as one wrong offset would otherwise print up to
        // a hundred long arrays.
        for (int k = 0; k < whole.ColumnCount(); ++k) ASSERT_EQ(sink.columns[k], whole.Column(k)) << k;
      }
    }
  }
}

TEST(ColumnDataFiles, RefusesMalformedFilesWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The counts 2 and 1 ask for 5 floats and the image has them, 26 bytes in all. Dropping the last
  // byte makes it 25, so the refusal can come from the length alone.
  std::string wrongSize = bip(2, 1, 2 + 1 + 2);
  wrongSize.pop_back();
  // The huge counts ask for 6 + 4 * (32767 + 32767 + 32767 * 32767) = 4294967298 bytes, more than
  // a 32-bit size can hold, while the file has 22. The size must be compared before memory is
  // taken for the values.
  const Case cases[] = {
      {"empty file", "", "too short"},
      {"text not starting with @0", "x0\t1\r\n", "no binary marker"},
      {"@0 followed by a blank", "@0 \t1\r\n1\t2\r\n", "\"@0\""},
      {"@0 followed by a digit", "@01\r\n", "\"@0\""},
      {"at sign and letter O", "@O\r\n1\t2\r\n", "no binary marker"},
      {"binary shorter than its counts", wrongSize, "does not match"},
      {"binary longer than its counts", bip(1, 1, 3) + "x", "does not match"},
      {"binary with zero points", bip(0, 1, 1), "bad counts"},
      {"binary with negative columns", bip(2, -3, 2), "bad counts"},
      {"binary with huge counts and few bytes", bip(32767, 32767, 4), "does not match"},
      {"binary header only", bip(1, 1, 0), "does not match"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColumnData t;
    // Text and binary cases share the name bad.x, which has neither known extension, so the reader
    // has to tell the two forms apart by their first bytes.
    EXPECT_FALSE(t.LoadFile(dir.write("bad.x", c.bytes).c_str()));
    // Looks for a fragment of the reason, which leaves the rest of the message free to change.
    EXPECT_NE(t.ErrorText().find(c.reason), std::string::npos) << t.ErrorText();
    // Read for a sink (column by column, as a group is loaded) the reason is the same.
    KeepingSink sink(true);
    CColumnData streamed;
    EXPECT_FALSE(streamed.LoadFile(dir.file("bad.x").c_str(), &sink));
    EXPECT_EQ(streamed.ErrorText(), t.ErrorText());
  }
  CColumnData t;
  EXPECT_FALSE(t.LoadFile(dir.file("missing.txp").c_str()));
  EXPECT_FALSE(t.LoadFile(nullptr));
  // A FIFO or a folder is refused at once, never waited on.
  ASSERT_EQ(::mkfifo(dir.file("fifo.txp").c_str(), 0600), 0);
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the whole test
  // run here.
  EXPECT_FALSE(t.LoadFile(dir.file("fifo.txp").c_str()));
  EXPECT_NE(t.ErrorText().find("not a regular file"), std::string::npos) << t.ErrorText();
  EXPECT_FALSE(t.LoadFile(dir.path().c_str()));
  EXPECT_NE(t.ErrorText().find("not a regular file"), std::string::npos) << t.ErrorText();
}

TEST(ColumnDataFiles, FailedBinaryParseLeavesTheTableAlone) {
  CColumnData t = twoFrames();
  // Counts of 5 and 5 need 35 floats and the image holds one. The length has to be checked before
  // the old columns are dropped, or the table would end up empty or half filled.
  std::string bad = bip(5, 5, 1);
  EXPECT_FALSE(t.ParseBinary(bad.data(), bad.size()));
  EXPECT_EQ(t.ColumnCount(), 2);
  EXPECT_EQ(t.PointCount(), 2);
}

TEST(ColumnDataFormat, RefusesWhatItCannotWriteAndKeepsTheOldFile) {
  TempFolder dir;
  std::string keep = dir.write("old.txp", "previous");
  std::string keepBip = dir.write("old.bip", "previous");
  CColumnData empty;
  // The codes tell the layers apart: -1 is a null argument and -10 a table that cannot be laid
  // out. SaveFile reports the latter as -2, while SaveFileNoHeader passes -10 on.
  EXPECT_EQ(empty.SaveFile(keep.c_str()), -2);
  EXPECT_EQ(empty.SaveFile(keepBip.c_str()), -2);
  std::string image;
  EXPECT_EQ(empty.FormatText(image, TRUE), -10);
  std::vector<uint8_t> binary;
  EXPECT_EQ(empty.FormatBinary(&binary), -10);
  EXPECT_EQ(empty.FormatBinary(nullptr), -1);
  EXPECT_EQ(empty.SaveFile(nullptr), -1);
  EXPECT_EQ(empty.SaveFileNoHeader(nullptr), -1);

  CColumnData noHeaders;  // columns without header values
  DoubleArray x{1, 2}, y{3, 4};
  noHeaders.AddColumn(&x, &y);
  EXPECT_EQ(noHeaders.SaveFile(keep.c_str()), -2);
  EXPECT_EQ(noHeaders.FormatText(image, FALSE), -10);

  CColumnData ragged;  // a column shorter than the x values would be read past its end
  // The second row has a single column value, so the second column ends as {3} beside x values {1,
  // 4}.
  ASSERT_TRUE(ragged.ParseText("@0\t1\t2\r\n1\t2\t3\r\n4\t5\r\n"));
  EXPECT_EQ(ragged.FormatText(image, FALSE), -10);
  EXPECT_EQ(ragged.FormatBinary(&binary), -10);
  EXPECT_EQ(ragged.SaveFile(keep.c_str()), -2);
  EXPECT_EQ(ragged.SaveFileNoHeader(keep.c_str()), -10);

  CColumnData tooMany;  // more points than the binary form's signed 16-bit count
  // 32768 is one more than a signed 16-bit number can hold and would be stored as -32768, so the
  // table must be refused before its counts are written.
  DoubleArray bigX(32768, 1.0), bigY(32768, 2.0);
  tooMany.AddColumn(0.0, &bigX, &bigY);
  EXPECT_EQ(tooMany.FormatBinary(&binary), -10);
  EXPECT_EQ(tooMany.SaveFile(keepBip.c_str()), -2);

  // Checked once at the end, because none of the refused saves above may have touched either file,
  // not even by truncating it.
  EXPECT_EQ(TempFolder::read(keep), "previous");
  EXPECT_EQ(TempFolder::read(keepBip), "previous");
}

TEST(ColumnDataFormat, HeaderValuesLimitTheColumnsWritten) {
  CColumnData t;
  ASSERT_TRUE(t.ParseText("@0\t1\r\n1\t2\t3\r\n"));
  std::vector<uint8_t> binary;
  ASSERT_EQ(t.FormatBinary(&binary), 0);
  // The sum is the head, one x, one header value and one column value, 18 bytes. The value 3 of
  // the second column is left out; with it the image would take 22.
  EXPECT_EQ(binary.size(), 6u + 4 + 4 + 4);  // one column: as many as header values
}

TEST(ColumnDataFiles, FailedSaveKeepsThePreviousFile) {
  TempFolder dir;
  std::string target = dir.write("keep.txp", "previous");
  // Without write permission on the folder no file can be created or renamed in it, although the
  // old file itself could still be opened for writing. A save that overwrote the file in place
  // would therefore succeed and be noticed by its code.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  CColumnData t = twoFrames();
  int code = t.SaveFile(target.c_str());
  // Restored before any check, so that the folder can be emptied and removed whatever the checks
  // find.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  // Root is not bound by the permission bits and the save may then succeed, so the code is only
  // demanded of other users. The next check accepts either outcome as long as file and code agree.
  if (::geteuid() != 0) {
    EXPECT_EQ(code, -2);
  }
  EXPECT_EQ(TempFolder::read(target), code == 0 ? golden("two_frames.txp") : "previous");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(ColumnDataAccess, ColumnOperationsFollowTheirBounds) {
  CColumnData t = twoFrames();
  DoubleArray x, y;
  double header = -1;
  EXPECT_FALSE(t.GetColumn(2, &header, x, y));
  EXPECT_FALSE(t.GetColumn(-1, x, y));
  ASSERT_TRUE(t.GetColumn(1, &header, x, y));
  EXPECT_EQ(header, 1.0);
  EXPECT_EQ(y, (DoubleArray{3.0, -4.125}));
  DoubleArray out{9};
  EXPECT_FALSE(t.GetColumnData(5, out));
  // A failed read also empties the caller's array, so the 9 put in above must be gone.
  EXPECT_TRUE(out.empty());
  DoubleArray empty;
  EXPECT_FALSE(t.AddColumn(2.0, &x, &empty));
  double h = 7;
  // The table has columns 0 and 1. Index 2 is refused, which shows that SetColumn replaces a
  // column and does not append one.
  EXPECT_FALSE(t.SetColumn(2, &h, x, y));
  ASSERT_TRUE(t.SetColumn(0, &h, DoubleArray{1, 2}, DoubleArray{5, 6}));
  // The x values are shared by all columns, so setting column 0 replaces them for column 1 as
  // well.
  EXPECT_EQ(t.XValues(), (DoubleArray{1, 2}));
  EXPECT_EQ(t.HeaderValues()[0], 7.0);
  // Copied before Clear, to show that the copy has its own arrays and keeps both columns.
  CColumnData copy(t);
  t.Clear();
  EXPECT_EQ(copy.ColumnCount(), 2);
  EXPECT_FALSE(t.GetXValues(out));
  EXPECT_FALSE(t.GetHeaderValues(out));
}

// The writers as they were first built, kept as the reference: every value through the
// C library's "%.6f", the binary layout assembled value by value.
std::string referenceText(const CColumnData& t, bool noHeaderValues) {
  auto fixed = [](std::string& out, double v) {
    // The largest double has 309 digits before the point; with sign, point, six decimals and the
    // closing zero that makes 318 characters, which fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    out += buffer;
  };
  std::string out = "@0";
  // The header values decide how many columns are written, even where they are left out of the
  // first line. A table without them gets all its columns.
  size_t c = t.HeaderValues().size();
  if (!noHeaderValues)
    for (double h : t.HeaderValues()) out += '\t', fixed(out, h);
  if (c == 0) c = static_cast<size_t>(t.ColumnCount());
  out += "\r\n";
  for (size_t i = 0; i < t.XValues().size(); ++i) {
    fixed(out, t.XValues()[i]);
    for (size_t k = 0; k < c; ++k) out += '\t', fixed(out, t.Column(static_cast<int>(k))[i]);
    out += "\r\n";
  }
  return out;
}

std::string referenceBinary(const CColumnData& t) {
  std::string out;
  // Appends the bytes of its argument in the machine's own order, and the argument's type decides
  // how many: 2 for int16_t, 4 for float. The casts at the calls are therefore part of the layout.
  auto put = [&out](auto v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
  const size_t n = t.XValues().size(), c = t.HeaderValues().size();
  put(int16_t{-1}), put(static_cast<int16_t>(n)), put(static_cast<int16_t>(c));
  for (double v : t.XValues()) put(static_cast<float>(v));
  for (double v : t.HeaderValues()) put(static_cast<float>(v));
  // Columns follow one another whole, with the points in the inner loop, unlike the text form,
  // which goes row by row.
  for (size_t k = 0; k < c; ++k)
    for (size_t i = 0; i < n; ++i) put(static_cast<float>(t.Column(static_cast<int>(k))[i]));
  return out;
}

// The C library's reading of one "%.6f" text.
double cValue(double v) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return std::strtod(buffer, nullptr);
}

// Random groups as a measurement stores them (single-precision values of every size, frame
// times, x in nm or channel numbers), written by SaveFile and by SaveTableFile from borrowed
// arrays, compared with the reference writers' bytes and read back. A large text table is
// formatted piece by piece on helper threads: its pieces must come out whole and in order.
TEST(ColumnDataFiles, RandomGroupsRoundTripExactlyAndMatchTheReferenceWriters) {
  TempFolder dir;
  std::mt19937 random(1907);
  struct Shape {
    int points, frames;
  };
  for (const Shape shape : {Shape{1, 1}, Shape{32767, 1}, Shape{1, 1000}, Shape{3, 7}, Shape{2048, 40}, Shape{517, 93},
                            Shape{3000, 120}}) {  // the last one large enough to be written in several pieces
    SCOPED_TRACE(std::to_string(shape.points) + " x " + std::to_string(shape.frames));
    // The power of ten runs from -9 to 9, so some values vanish in six decimals and others have
    // nine digits before the point. Rounding to float first lets the binary file be compared
    // exactly.
    auto value = [&random]() {
      const double magnitude = std::pow(10.0, std::uniform_int_distribution<int>(-9, 9)(random));
      return static_cast<double>(static_cast<float>(std::uniform_real_distribution<double>(-1, 1)(random) * magnitude));
    };
    const bool channels = random() % 2;
    DoubleArray x(static_cast<size_t>(shape.points));
    for (int i = 0; i < shape.points; ++i) x[i] = channels ? i : static_cast<float>(200.0 + 0.4567 * i);
    CColumnData t;
    for (int f = 0; f < shape.frames; ++f) {
      DoubleArray y(static_cast<size_t>(shape.points));
      for (double& v : y) v = value();
      ASSERT_TRUE(t.AddColumn(static_cast<float>(0.1 * f), f == 0 ? &x : nullptr, &y));
    }
    const std::string txp = dir.file("g.txp"), bip = dir.file("g.bip"), noHeader = dir.file("n.txp");
    ASSERT_EQ(t.SaveFile(txp.c_str()), 0);
    ASSERT_EQ(t.SaveFile(bip.c_str()), 0);
    ASSERT_EQ(t.SaveFileNoHeader(noHeader.c_str()), 0);
    ASSERT_EQ(TempFolder::read(txp), referenceText(t, false));
    ASSERT_EQ(TempFolder::read(bip), referenceBinary(t));
    ASSERT_EQ(TempFolder::read(noHeader), referenceText(t, true));
    std::vector<const double*> columns;
    for (int k = 0; k < t.ColumnCount(); ++k) columns.push_back(t.Column(k).data());
    // The view is made of bare pointers into x, the table and the pointer list, so all three must
    // stay alive and unchanged until both saves are done.
    const framework::TableView view{t.HeaderValues().data(), t.HeaderValues().size(), x.data(), x.size(),
                                    columns.data(), columns.size()};
    ASSERT_EQ(framework::SaveTableFile(txp.c_str(), view), 0);
    ASSERT_EQ(framework::SaveTableFile(bip.c_str(), view), 0);
    ASSERT_EQ(TempFolder::read(txp), referenceText(t, false));
    ASSERT_EQ(TempFolder::read(bip), referenceBinary(t));

    CColumnData binary, text;
    ASSERT_TRUE(binary.LoadFile(bip.c_str())) << binary.ErrorText();
    ASSERT_TRUE(text.LoadFile(txp.c_str())) << text.ErrorText();
    ASSERT_EQ(binary.XValues(), t.XValues());  // single-precision values come back exactly
    ASSERT_EQ(binary.HeaderValues(), t.HeaderValues());
    ASSERT_EQ(text.ColumnCount(), t.ColumnCount());
    for (int k = 0; k < t.ColumnCount(); ++k) {
      ASSERT_EQ(binary.Column(k), t.Column(k)) << k;
      // Text keeps six decimals, so the expected value is the C library's reading of that text.
      // Bits are compared because == takes -0 and 0 as equal: -1e-9 is written as -0.000000 and
      // must come back with its sign.
      for (int i = 0; i < shape.points; ++i)
        ASSERT_EQ(std::bit_cast<uint64_t>(text.Column(k)[i]), std::bit_cast<uint64_t>(cValue(t.Column(k)[i])))
            << k << ", " << i;
    }
    for (int i = 0; i < shape.points; ++i) ASSERT_EQ(text.XValues()[i], cValue(x[i]));
  }
}

// Every kind of field a text table may hold reads as the C library reads it alone.
TEST(ColumnDataText, FieldsReadAsTheCLibraryReadsThem) {
  // The list aims at the limits of a fast digit reader: 9007199254740993 is 2^53 + 1 and has no
  // double of its own, the 20-digit number passes the signed 64-bit range, and 1e-400 underflows.
  // A lone CR or LF stays inside its field.
  std::vector<std::string> fields = {"12.5", "-0.000000", "1.", ".5", "-", ".", "", "1.2.3", " 7", "+3", "1e5",
                                     "0x1p3", "inf", "-nan", "12abc", "00000000000000000001.5",
                                     "9007199254740993", "9007199254740992.5", "1234567890123456789",
                                     "12345678901234567890", "0.00000000000000000000001", "0.0000000000000000000001",
                                     "99999999999999999999999", "1e-400", "123456789.12345678", "7\r8", "5\n6"};
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string digits = std::to_string(random() % 100000000);
    // The point may fall before the first digit or after the last, which gives forms such as .5
    // and 5. as well.
    size_t point = random() % (digits.size() + 1);
    std::string f = (random() % 3 == 0 ? "-" : "") + digits.substr(0, point) + (random() % 5 ? "." : "") +
                    digits.substr(point) + std::string(random() % 4, '0' + random() % 10);
    fields.push_back(f);
  }
  std::string text = "@0\r\n";
  // One field to a row with its index as x, so position i in column 0 belongs to field i. The
  // count check below catches a field that was lost or that split its row.
  for (size_t i = 0; i < fields.size(); ++i) text += std::to_string(i) + "\t" + fields[i] + "\r\n";
  CColumnData t;
  ASSERT_TRUE(t.ParseText(text));
  ASSERT_EQ(t.Column(0).size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    double expected = std::strtod(fields[i].c_str(), nullptr);
    // Comparing bits also works for NaN, which is unequal to itself under ==, and tells -0.0 from
    // 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(t.Column(0)[i]), std::bit_cast<uint64_t>(expected)) << '"' << fields[i] << '"';
  }
}

// A text file is read in pieces of 1 MB: rows across the ends of pieces, rows longer than a
// piece, a CR LF split between two pieces, a NUL and a refused first field give the same
// table as the whole text parsed at once.
TEST(ColumnDataText, FilesReadInPiecesGiveTheTableOfTheWholeText) {
  constexpr size_t kPiece = 1 << 20;
  std::mt19937 random(4);
  // Adds whole rows until the size is reached, so the result may run past it by part of a row.
  // Rows carry one to four values, which leaves columns of unequal length.
  auto rows = [&](size_t bytes, const char* end) {
    std::string out;
    while (out.size() < bytes) {
      out += std::to_string(random() % 100000) + "." + std::to_string(random() % 1000000);
      for (int k = 0, n = 1 + static_cast<int>(random() % 4); k < n; ++k)
        out += "\t" + std::to_string(static_cast<int>(random() % 2000000) - 1000000) + ".25";
      out += end;
    }
    return out;
  };
  std::string split = "@0\t1\t2\r\n";
  // The header line takes 8 bytes, so the x field gets 1048576 - 1 - 8 - 2 = 1048565 digits. With
  // the tab and the 1 that makes 1048575 bytes before the CR, and the LF opens the second piece.
  split += std::string(kPiece - 1 - split.size() - 2, '7') + "\t1\r\n";  // CR the last byte of the first piece
  split += rows(kPiece, "\r\n");
  // In the second case the middle part ends its lines with LF alone, which does not end a row, so
  // about 2.5 MB form one row that spans several pieces.
  const std::string cases[] = {
      "@0\t0.5\t1.5\r\n" + rows(5 * kPiece / 2, "\r\n"),
      "@0\t0.5\r\n" + rows(kPiece / 3, "\r\n") + rows(5 * kPiece / 2, "\n") + "\r\n" + rows(1000, "\r\n"),
      split,
      "@0\t3\r\n" + rows(3 * kPiece / 2, "\r\n") + std::string(1, '\0') + rows(kPiece, "\r\n"),
      "@0\t3\r\n" + rows(kPiece + 5, "\r\n").substr(0, kPiece + 3),  // ends inside a row
      "@0x\t3\r\n" + rows(kPiece * 2, "\r\n"),                        // refused, as a whole text is
  };
  TempFolder dir;
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(c);
    const std::string path = dir.write("t" + std::to_string(c) + ".txp", cases[c]);
    CColumnData file, whole;
    const BOOL read = file.LoadFile(path.c_str());
    // The results are compared and not required to be true, since the last case must be refused by
    // both readers, with the same error text.
    ASSERT_EQ(read, whole.ParseText(std::string_view(cases[c])));
    EXPECT_EQ(file.ErrorText(), whole.ErrorText());
    EXPECT_EQ(file.HeaderValues(), whole.HeaderValues());
    EXPECT_EQ(file.XValues(), whole.XValues());
    ASSERT_EQ(file.ColumnCount(), whole.ColumnCount());
    for (int k = 0; k < file.ColumnCount(); ++k) EXPECT_EQ(file.Column(k), whole.Column(k)) << k;
  }
}

}  // namespace
}  // namespace orvex::test
