/*
 * Checks how calibration tables are read from and written to disk. Golden files must come back
 * with known values and, for four of them, be written again byte for byte, while damaged,
 * oversized or missing input must be refused. The refusal tests load good data first, then read
 * bad input into the same object and look for the old values, so a reader has to finish parsing
 * before it replaces anything. Files made by a test live in its TempFolder, and golden files come
 * from DEVICE_FIXTURES.
 */
#include "device/calib_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace {

using namespace orvex::device;
using orvex::test::TempFolder;

// Returns a temporary string, so fixture(name).c_str() may be used only inside the same full
// expression, as the calls below do.
std::string fixture(const std::string& name) { return std::string(DEVICE_FIXTURES) + "/" + name; }

// Reading a golden file and writing it back gives the same bytes.
template <typename T>
void expectRoundTrip(const std::string& name) {
  TempFolder dir;
  T data;
  std::string error;
  // A failed ASSERT returns from this helper only, so the calling test still goes on to its next
  // golden file.
  ASSERT_TRUE(data.Read(fixture(name).c_str(), &error)) << error;
  std::string out = dir.file("copy");
  ASSERT_EQ(data.Write(out.c_str()), kWriteOk);
  // Raw bytes are compared, so line endings, the number of decimals and separators count as much
  // as the values do.
  EXPECT_EQ(TempFolder::read(out), TempFolder::read(fixture(name))) << name;
}

TEST(CalibFiles, GoldenFilesRoundTripByteForByte) {
  expectRoundTrip<CCalibArray>("golden.wc");
  expectRoundTrip<CCalibPairArray>("golden.sc");
  expectRoundTrip<CCalibPairArray>("golden.lmp");
  expectRoundTrip<CGratingInfo>("golden.spc");
}

TEST(CalibFiles, GoldenFilesReadAsLaidOut) {
  CCalibArray wc;
  ASSERT_TRUE(wc.Read(fixture("golden.wc").c_str()));
  EXPECT_EQ(wc.values(), (std::vector<double>{300.0, 300.5, 301.0, 301.5}));

  CCalibPairArray sc;
  ASSERT_TRUE(sc.Read(fixture("golden.sc").c_str()));
  EXPECT_EQ(sc.x(), (std::vector<double>{300, 400, 500}));
  // Exact equality is meant: text such as 0.95 has to parse to the same double as the literal
  // here.
  EXPECT_EQ(sc.y(), (std::vector<double>{0.95, 1.0, 1.125}));

  CGratingInfo spc;
  ASSERT_TRUE(spc.Read(fixture("golden.spc").c_str()));
  EXPECT_EQ(spc.pluginName, "Auxdev.dll");
  EXPECT_EQ(spc.gratingText, "Turret A");
  EXPECT_EQ(spc.entries[0].used, 1);
  EXPECT_EQ(spc.entries[0].name, "600g/mm");
  EXPECT_DOUBLE_EQ(spc.entries[0].dispersion, 0.25);
  EXPECT_EQ(spc.entries[0].centreChannel, 512);
  EXPECT_EQ(spc.entries[1].centreChannel, 500);
  // The golden file fills entries 0 and 1, and the third slot has to read as unused.
  EXPECT_EQ(spc.entries[2].used, 0);

  CBadPixelData bad;
  ASSERT_TRUE(bad.Read(fixture("golden.err").c_str()));
  std::vector<double> l1, l2;
  bad.GetList(1, l1);
  bad.GetList(2, l2);
  EXPECT_EQ(l1, (std::vector<double>{12, 500}));
  EXPECT_EQ(l2, (std::vector<double>{7}));
  // There are two lists, numbered from 1, so asking for a third answers false.
  EXPECT_FALSE(bad.GetList(3, l1));

  CIntensityLineData lines;
  ASSERT_TRUE(lines.Read(fixture("golden_lines.txt").c_str()));
  EXPECT_EQ(lines.name, "Hg");
  EXPECT_EQ(lines.description, "mercury");
  EXPECT_EQ(lines.wavelengths, (std::vector<double>{253.652, 404.656, 435.833}));
}

TEST(CalibFiles, PairReaderAcceptsAnyTokenLayout) {
  TempFolder dir;
  // Tabs, CR and LF in any mix just separate numbers, and the numbers pair up in order. The last
  // text has a lone CR, a blank line and a double tab, yet still gives (1,2) and (3,4).
  for (const char* text : {"1\t2\r\n3\t4\r\n", "1\n2\n3\n4\n", "1\t2\t3\t4", "1\r\t2\r\n\r\n3\t\t4"}) {
    CCalibPairArray p;
    ASSERT_TRUE(p.Read(dir.write("p.sc", text).c_str())) << text;
    EXPECT_EQ(p.x(), (std::vector<double>{1, 3})) << text;
    EXPECT_EQ(p.y(), (std::vector<double>{2, 4})) << text;
  }
}

// A bad file is refused with a message that names it, and what was loaded stays.
TEST(CalibFiles, BadFilesAreRefusedAndChangeNothing) {
  TempFolder dir;
  struct Case {
    const char* what;
    // A std::string with a stated length lets the binary case carry raw bytes: 5 characters of
    // 300.0, CR LF and 3 bytes make 10.
    std::string text;
  } valueCases[] = {
      {"garbled", "300.0\r\n3O1.0\r\n"},
      {"binary", std::string("300.0\r\n\x01\x02\xff", 10)},
      {"empty", ""},
      {"not a number", "300.0\r\nnan\r\n"},
      {"infinite", "300.0\r\n-inf\r\n"},
      {"beyond a double", "300.0\r\n1e400\r\n"},
      {"hexadecimal", "300.0\r\n0x1p4\r\n"},
  };
  // Apart from the empty text, each case opens with a valid 300.0, so the reader has already met a
  // good value when it reaches the bad line. The four golden values must still be there
  // afterwards. Forms that strtod would take, such as nan, -inf and 0x1p4, are refused as well.
  for (const auto& c : valueCases) {
    CCalibArray wc;
    ASSERT_TRUE(wc.Read(fixture("golden.wc").c_str()));
    std::string error;
    std::string path = dir.write("bad.wc", c.text);
    EXPECT_FALSE(wc.Read(path.c_str(), &error)) << c.what;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(wc.values().size(), 4u) << c.what;
  }

  CCalibPairArray sc;
  ASSERT_TRUE(sc.Read(fixture("golden.sc").c_str()));
  std::string error;
  // Three numbers leave 400.0 without its partner, which is an error and not a shorter table.
  EXPECT_FALSE(sc.Read(dir.write("cut.sc", "300.0\t1.0\r\n400.0").c_str(), &error));
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
  EXPECT_EQ(sc.x().size(), 3u);

  std::string golden = TempFolder::read(fixture("golden.spc"));
  // The cases are cuts of the golden text, or that text with one part changed or one line added.
  // The title in this format is spelled Infomation, as the writer test below shows, so the
  // spelling Information counts as a different title and is refused.
  const std::string spcCases[] = {
      golden.substr(0, 40),                             // cut inside the title line
      golden.substr(0, golden.find("DLL")),             // only the title
      "#SOV Spectroscope Grating Information\r\n" + golden.substr(golden.find("DLL")),  // title differs
      golden + "No.1,bad,zero point one,5\r\n",         // garbled entry
      golden.substr(0, golden.size() - 9),              // entry line cut before its channel
      golden + "No.1,big,0.1,1e20\r\n",                // centre channel beyond an int
      golden + "No.1,nan,0.1,nan\r\n",                 // centre channel not a number
      golden + "No.1,half,0.1,500.5\r\n",              // centre channel not whole
  };
  for (const auto& text : spcCases) {
    CGratingInfo spc;
    ASSERT_TRUE(spc.Read(fixture("golden.spc").c_str()));
    // The string still holds the message of the refusal before, which would satisfy the check for
    // a non-empty error.
    error.clear();
    EXPECT_FALSE(spc.Read(dir.write("bad.spc", text).c_str(), &error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(spc.pluginName, "Auxdev.dll") << text;
    EXPECT_EQ(spc.entries[1].centreChannel, 500) << text;
  }

  CIntensityLineData lines;
  ASSERT_TRUE(lines.Read(fixture("golden_lines.txt").c_str()));
  // A first line alone, without the line that names the lamp, is not enough.
  EXPECT_FALSE(lines.Read(dir.write("l.txt", "// Spectral lines for wavelength calibration //\r\n").c_str()));
  EXPECT_FALSE(lines.Read(dir.write("l.txt", TempFolder::read(fixture("golden_lines.txt")) + "abc\r\n").c_str()));
  EXPECT_EQ(lines.wavelengths.size(), 3u);

  CBadPixelData bad;
  ASSERT_TRUE(bad.Read(fixture("golden.err").c_str()));
  // A third section makes the whole file invalid; it is not dropped while the first two are kept.
  EXPECT_FALSE(bad.Read(dir.write("b.err", "[SENSOR1]\n1\n[SENSOR2]\n2\n[SENSOR3]\n3\n").c_str()));
  std::vector<double> l1;
  bad.GetList(1, l1);
  EXPECT_EQ(l1, (std::vector<double>{12, 500}));
}

TEST(CalibFiles, OversizedAndMissingFilesAreRefused) {
  TempFolder dir;
  std::string big = dir.file("big.wc");
  {
    std::ofstream(big) << "1.0\r\n";
  }
  // Growing the file by resize gives it a size one byte over the limit without writing the content
  // out.
  std::filesystem::resize_file(big, kMaxCalibrationFileBytes + 1);
  CCalibArray wc;
  // The values 0, 1, 2 are the known state that the five refused reads below must leave alone.
  wc.MakeIndex(3);
  std::string error;
  EXPECT_FALSE(wc.Read(big.c_str(), &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_FALSE(wc.Read(dir.file("none.wc").c_str(), &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  EXPECT_FALSE(wc.Read(nullptr, &error));
  EXPECT_FALSE(wc.Read(dir.path().c_str(), &error));  // a folder
  // A FIFO is refused at once instead of waiting for a writer that never comes.
  std::string fifo = dir.file("fifo.wc");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(wc.Read(fifo.c_str(), &error));
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
  EXPECT_EQ(wc.values(), (std::vector<double>{0, 1, 2}));
}

TEST(CalibFiles, WriterResults) {
  TempFolder dir;
  CCalibArray empty;
  EXPECT_EQ(empty.Write(dir.file("e.wc").c_str()), kWriteNothing);
  EXPECT_FALSE(std::filesystem::exists(dir.file("e.wc")));
  CCalibPairArray pairs;
  EXPECT_EQ(pairs.Write(dir.file("e.sc").c_str()), kWriteNothing);
  CCalibArray wc;
  wc.MakeIndex(2);
  // The table holds two values here, so kWriteNothing cannot be the answer and the path decides
  // the result.
  EXPECT_EQ(wc.Write(nullptr), kWriteNoPath);
  EXPECT_EQ(wc.Write(dir.file("no/such/folder.wc").c_str()), kWriteFailed);
  // A failed write leaves the old file as it was.
  std::string keep = dir.write("keep.wc", "old");
  // The folder loses its write permission, not the file. Overwriting keep.wc in place would still
  // work, so kWriteFailed shows that the writer needs to create or replace an entry in the folder.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  int result = wc.Write(keep.c_str());
  // Restored before any check, so that the later write and the removal of the folder can work.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  // Root is not bound by permission bits, so the write may succeed and nothing can be checked.
  if (getuid() != 0) {
    EXPECT_EQ(result, kWriteFailed);
    EXPECT_EQ(TempFolder::read(keep), "old");
  }
  // The pair writer writes the shorter array's count.
  pairs.Set({1, 2, 3}, {4, 5});
  ASSERT_EQ(pairs.Write(dir.file("s.sc").c_str()), kWriteOk);
  EXPECT_EQ(TempFolder::read(dir.file("s.sc")), "1.000000\t4.000000\r\n2.000000\t5.000000\r\n");
}

TEST(CalibFiles, BadPixelSections) {
  TempFolder dir;
  CBadPixelData bad;
  std::vector<double> l1, l2;
  ASSERT_TRUE(bad.Read(dir.write("a.err", "[sensor2]\r\n4\r\n5\r\n").c_str()));
  bad.GetList(1, l1);
  bad.GetList(2, l2);
  EXPECT_EQ(l1, (std::vector<double>{4, 5}));  // the first section always fills list 1
  EXPECT_TRUE(l2.empty());
  // Numbers ahead of any header go to list 1, and a first header after them continues that list,
  // giving 3 and then 4. The 4 and 5 of the read before are gone.
  ASSERT_TRUE(bad.Read(dir.write("b.err", "3\r\n[SENSOR1]\r\n4\r\n").c_str()));
  bad.GetList(1, l1);
  EXPECT_EQ(l1, (std::vector<double>{3, 4}));
}

TEST(CalibFiles, GratingEntriesAndAxis) {
  TempFolder dir;
  CGratingInfo info;
  info.pluginName = "Auxdev.dll";
  ASSERT_TRUE(info.SetEntry(0, 1, "A", 0.5, 2));
  ASSERT_TRUE(info.SetEntry(2, 1, "C", 1.5, 1));
  // The slots are 0 to 2.
  EXPECT_FALSE(info.SetEntry(3, 1, "D", 1, 1));
  ASSERT_EQ(info.Write(dir.file("g.spc").c_str()), kWriteOk);
  EXPECT_EQ(TempFolder::read(dir.file("g.spc")),
            "#SOV Spectroscope Grating Infomation\r\nDLL\tAuxdev.dll\r\nNo.1,\r\nNo.1,A,0.5,2\r\nNo.1,C,1.5,1\r\n");
  CGratingInfo back;
  ASSERT_TRUE(back.Read(dir.file("g.spc").c_str()));
  EXPECT_EQ(back.entries[0].name, "A");
  EXPECT_EQ(back.entries[1].name, "C");  // entries are known by their order only
  EXPECT_EQ(back.entries[2].used, 0);

  std::vector<double> axis;
  // Channel i lies at 500.0 + (i - 2) * 0.5, from the centre channel 2 and dispersion 0.5 of entry
  // 0: channel 0 gives 499.0 and channel 4 gives 501.0.
  ASSERT_TRUE(info.BuildAxis(0, 500.0, 5, axis));
  EXPECT_EQ(axis, (std::vector<double>{499.0, 499.5, 500.0, 500.5, 501.0}));
  axis.clear();
  ASSERT_TRUE(info.BuildAxis(0, 500.0, 2, axis));  // channels equal to the centre
  // The axis runs up to and including the centre channel, so 2 channels give three values here.
  // One channel, below the centre, is refused.
  EXPECT_EQ(axis, (std::vector<double>{499.0, 499.5, 500.0}));
  EXPECT_FALSE(info.BuildAxis(0, 500.0, 1, axis));
  EXPECT_FALSE(info.BuildAxis(1, 500.0, 5, axis));  // unused entry
  EXPECT_FALSE(info.BuildAxis(-1, 500.0, 5, axis));
}

TEST(CalibFiles, SpectralLineTitleWithTwoWordsKeepsTheFirst) {
  TempFolder dir;
  CIntensityLineData lines;
  ASSERT_TRUE(lines.Read(
      dir.write("l.txt", "// Spectral lines for wavelength calibration //\n// Hg Ar : lamp //\n[Hg nm]\n1\n\n2\n").c_str()));
  EXPECT_EQ(lines.name, "Hg");
  EXPECT_EQ(lines.description, "");
  // The blank line between 1 and 2 is kept as a wavelength of 0, so the positions in the list
  // follow the lines.
  EXPECT_EQ(lines.wavelengths, (std::vector<double>{1, 0, 2}));
}

TEST(CalibFiles, NeutralTables) {
  CCalibArray a;
  EXPECT_FALSE(a.MakeIndex(0));
  ASSERT_TRUE(a.MakeIndex(3));
  EXPECT_EQ(a.values(), (std::vector<double>{0, 1, 2}));
  CCalibPairArray p;
  p.MakeIndex(2);
  EXPECT_EQ(p.x(), (std::vector<double>{0, 1}));
  // The neutral pair table counts up in x and holds 1 in y at each point.
  EXPECT_EQ(p.y(), (std::vector<double>{1, 1}));
}

}  // namespace
