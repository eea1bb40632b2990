// The text results of a DAZU data set: golden "DispMesData.txt" (modes 0 to 3) and
// "AllMesData.txt" (modes 0 to 2) from the test data set, the cases that write nothing or
// the header alone, short series that keep their columns, curve titles, names and units,
// and the Japanese texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dazu_fake.h"
#include "dazu_pool.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/dazu_texts.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using colour::CChromixSettingParam;
using colour::CTextResultSource;

// A fixed time keeps the golden files reproducible. tm_year counts from 1900 and tm_mon from 0, so
// this is 5 January 2026, and its single digits show that the header does not pad: "2026/1/5
// 14:3:9".
std::tm fixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 3;
  t.tm_sec = 9;
  return t;
}

// Holds everything a text writer reads: one data set, the settings, a group of three spectra in
// the shared pool and a temporary folder. Tests alter its members first and then pass source() to
// a writer.
struct TextFixture {
  FakeDazuSets sets;
  CChromixSettingParam settings;
  int group = makeSpectraGroup(3);
  std::tm when = fixedTime();
  TempFolder dir;
  explicit TextFixture(int mode, int model = 0) {
    settings.ModelNo = model;
    settings.WaitTime = 4;
    // The first 20 entries choose the columns of the LED table, and 23 leaves a slot without a
    // column. The last two choose the forms of the two graph panels.
    const int led[22] = {0, 1, 23, 4, 5, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 13, 0, 1};
    for (int i = 0; i < 22; ++i) settings.LEDGraph[static_cast<size_t>(i)] = led[i];
    sets.Add(MakeSweep(mode));
    // The second and third spectra are two and three times the first, so a swapped row or column
    // shows up in the output.
    sets.spectra = {{1200.0, 35000.0, 800.0}, {2400.0, 70000.0, 1600.0}, {3600.0, 105000.0, 2400.0}};
  }
  // The pool outlives the fixture and is shared between tests, so the group has to be given back
  // here.
  ~TextFixture() { dazuPool().DeleteGroupID(group); }
  // The result points into the fixture, which therefore has to outlive it. Later changes to the
  // sets or settings are seen through it, while setIndex and the comment belong to the returned
  // copy.
  CTextResultSource source() {
    CTextResultSource s;
    s.sets = &sets;
    s.setIndex = 0;
    s.settings = &settings;
    s.pool = &dazuPool();
    s.group = group;
    s.comment = "panel 7";
    s.when = &when;
    return s;
  }
};

void checkGolden(const std::string& text, const std::string& name) {
  const std::string golden = std::string(GOLDEN_DIR) + "/" + name;
  // With the variable set, the output becomes the golden file and is then compared with itself, so
  // such a run proves nothing about the content. The temporary stream closes at the end of this
  // statement, before the file is read back. Binary mode keeps CR LF as written.
  if (std::getenv("ORVEX_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, TempFolder::read(golden)) << name;
  // Every line ends in CR LF, and no bare LF or CR stands anywhere.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " at " << i;
    }
  }
  // For a text shorter than two characters, size() - 2 would wrap round and substr would throw.
  // The assertion leaves this function first, though the calling test carries on.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Splits at CR LF and keeps empty lines, but a closing CR LF adds no extra one: "a\r\n\r\nb\r\n"
// gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST(DazuTexts, GoldenDisplayedDataFiles) {
  // Mode 3 goes through the LED writer and appears twice, with and without multiMeasure, because
  // each has its own golden file.
  struct Case {
    int mode, model, multi;
    const char* golden;
  } cases[] = {
      {0, 0, 0, "DispMesData_mode0.txt"}, {1, 3, 0, "DispMesData_mode1.txt"},
      {2, 2, 0, "DispMesData_mode2.txt"}, {3, 2, 1, "DispMesData_mode3.txt"},
      {3, 0, 0, "DispMesData_mode3_single.txt"},
  };
  for (const Case& c : cases) {
    TextFixture f(c.mode, c.model);
    f.sets.sets[0].multiMeasure = c.multi;
    // The header contains the file name without its folder, so this name is part of the golden
    // text, while the changing temporary folder is not.
    const std::string path = f.dir.file("Led01DispMesData.txt");
    const CTextResultSource src = f.source();
    const int ok = c.mode == 3 ? colour::WriteLedDispMesData(path.c_str(), src)
                               : colour::WriteDispMesData(path.c_str(), src);
    ASSERT_EQ(ok, 1) << c.golden;
    checkGolden(TempFolder::read(path), c.golden);
  }
  // Both LED panels on the x y form: two x y panels, no spectrum table.
  TextFixture f(3);
  f.settings.LEDGraph[20] = 2;
  f.settings.LEDGraph[21] = 1;
  const std::string path = f.dir.file("xyDispMesData.txt");
  ASSERT_EQ(colour::WriteLedDispMesData(path.c_str(), f.source()), 1);
  const std::string text = TempFolder::read(path);
  EXPECT_EQ(text.find("WaveLength"), std::string::npos);
  const size_t first = text.find("x y GRAPH\t\r\n0.312\t0.329\t\r\n\r\n");
  // The second search starts at first + 1 so that it cannot find the same panel again. If first
  // were npos, that sum would wrap to 0, hence the assertion.
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("x y GRAPH\t\r\n0.312\t0.329\t\r\n\r\n", first + 1), std::string::npos);
}

// An item without a column title ("---") writes neither title nor cell: every later cell
// stays under its own title.
TEST(DazuTexts, LedItemWithoutTitleHasNoColumn) {
  TextFixture f(3);
  // Clears the fixture's own choice of columns, so that the items 0, 21 and 9 set below are the
  // only candidates.
  for (size_t i = 0; i < 20; ++i) f.settings.LEDGraph[i] = 23;
  f.settings.LEDGraph[0] = 0;
  f.settings.LEDGraph[1] = 21;
  f.settings.LEDGraph[2] = 9;
  const std::string path = f.dir.file("noColumnDispMesData.txt");
  ASSERT_EQ(colour::WriteLedDispMesData(path.c_str(), f.source()), 1);
  const std::string text = TempFolder::read(path);
  // The sweep's cells carry their item number as value. Had item 21 written a cell without a
  // title, 21.0 would stand under Col9 and push 9.0 out of its column.
  EXPECT_NE(text.find("Col0\tCol9\t\r\n0.0\t9.0\t\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("21.0"), std::string::npos);
}

TEST(DazuTexts, GoldenAllDataFiles) {
  struct Case {
    int mode, model;
    const char* golden;
  } cases[] = {{0, 0, "AllMesData_mode0.txt"}, {1, 1, "AllMesData_mode1.txt"}, {2, 0, "AllMesData_mode2.txt"}};
  for (const Case& c : cases) {
    TextFixture f(c.mode, c.model);
    const std::string path = f.dir.file("Led01AllMesData.txt");
    ASSERT_EQ(colour::WriteAllMesData(path.c_str(), f.source()), 1) << c.golden;
    const std::string text = TempFolder::read(path);
    checkGolden(text, c.golden);
    // The main table (after the header's empty line and the title): every row has as many
    // cells as the heading, the short CRI series an empty one.
    const std::vector<std::string> lines = linesOf(text);
    // The first empty line ends the header. Skipping it and the title gives the heading's index:
    // an empty line at 5 puts the heading at 7.
    size_t heading = 0;
    while (heading < lines.size() && !lines[heading].empty()) ++heading;
    heading += 2;
    ASSERT_LT(heading + 3, lines.size());
    // Each cell is closed by a tab, even an empty one, so the number of tabs is the number of
    // cells.
    const auto tabs = [](const std::string& s) { return std::count(s.begin(), s.end(), '\t'); };
    for (size_t r = heading + 1; r <= heading + 3; ++r) EXPECT_EQ(tabs(lines[r]), tabs(lines[heading])) << c.golden;
  }
}

// Where nothing, or the header alone, is written (the save then answers -4).
TEST(DazuTexts, FailuresWriteNothingOrTheHeader) {
  enum Writer { kDisp, kLed, kAll };
  // An unmeasured set, an index outside the list or a folder that cannot be opened leaves no file.
  // A set without a view leaves the header behind. The writers return 0 in both situations, so the
  // result alone does not tell whether a file exists.
  struct Case {
    Writer writer;
    int measured;
    bool view;
    bool badFolder;
    int set;
    bool file, headerOnly;
  } cases[] = {
      {kDisp, 0, true, false, 0, false, false}, {kAll, 0, true, false, 0, false, false},
      {kDisp, 3, false, false, 0, true, true},  {kLed, 3, false, false, 0, true, true},
      {kDisp, 3, true, true, 0, false, false},  {kLed, 3, true, true, 0, false, false},
      {kAll, 3, true, true, 0, false, false},   {kDisp, 3, true, false, 5, false, false},
      {kAll, 3, true, false, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    TextFixture f(c.writer == kLed ? 3 : 0);
    f.sets.sets[0].measuredPoints = c.measured;
    f.sets.views[0] = c.view;
    CTextResultSource src = f.source();
    // The fixture holds a single set at index 0, so 5 and -1 test both sides of the valid range.
    src.setIndex = c.set;
    const std::string path = c.badFolder ? f.dir.file("missing/xDispMesData.txt") : f.dir.file("xDispMesData.txt");
    const int r = c.writer == kDisp ? colour::WriteDispMesData(path.c_str(), src)
                  : c.writer == kLed ? colour::WriteLedDispMesData(path.c_str(), src)
                                     : colour::WriteAllMesData(path.c_str(), src);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(std::filesystem::exists(path), c.file);
    if (c.headerOnly) {
      const colour::CDazuDataSet& d = f.sets.sets[0];
      // The expected header is built from the same source and path as the file, so the test does
      // not depend on the header's wording.
      const std::string header = c.writer == kLed ? colour::LedMesDataHeader(src, d, path)
                                                  : colour::MesDataHeader(src, d, path);
      EXPECT_EQ(TempFolder::read(path), header);
    }
  }
}

TEST(DazuTexts, NamesUnitsTitlesAndLanguages) {
  // The last four characters, ".OLE", give way to the suffix with no separator between, and both
  // kinds of slash are left as they are.
  EXPECT_EQ(colour::TextResultPath("D:\\Data\\Led01.OLE", "DispMesData.txt"), "D:\\Data\\Led01DispMesData.txt");
  EXPECT_EQ(colour::TextResultPath("C:\\a.OLE", "DispMesData.txt"), "C:\\aDispMesData.txt");
  EXPECT_EQ(colour::TextResultPath("/data/run.OLE", "AllMesData.txt"), "/data/runAllMesData.txt");
  struct Unit {
    int index;
    bool voltage;
    const char* text;
  } units[] = {{0, true, "uV"}, {1, true, "mV"}, {2, true, "V"}, {0, false, "uA"},
               {1, false, "mA"}, {2, false, "A"}, {3, false, "kept"}, {-1, true, "kept"}};
  for (const Unit& u : units) {
    // The preset text shows that an index outside 0 to 2 leaves the string untouched instead of
    // clearing it.
    std::string t = "kept";
    colour::GetLevelUnitText(u.index, &t, u.voltage);
    EXPECT_EQ(t, u.text);
  }
  // Spectrum titles: EL<n> with the label's value and unit, no title past the label series.
  TextFixture f(0);
  // Three labels stand against four requested curves, so the fourth gets no title. The -1 in the
  // call asks for spectrum titles, which do not use the last argument.
  f.sets.sets[0].series[colour::kSeriesCurrentDensity] = {0.5, 1.25, 12.5};
  std::string line;
  ASSERT_TRUE(colour::AppendCurveTitles(line, 4, -1, f.source(), f.sets.sets[0], "ignored"));
  EXPECT_EQ(line,
            "EL1 Intensity [counts] at 0.5 [mA/cm2]\tEL2 Intensity [counts] at 1.25 [mA/cm2]\t"
            "EL3 Intensity [counts] at 12.5 [mA/cm2]\t");
  line.clear();
  // With a voltage source the label comes from the voltage series instead of the current density:
  // 3.125 [V] for the first curve.
  f.sets.sets[0].voltageSource = 1;
  ASSERT_TRUE(colour::AppendCurveTitles(line, 1, -1, f.source(), f.sets.sets[0], ""));
  EXPECT_EQ(line, "EL1 Intensity [counts] at 3.125 [V]\t");
  line.clear();
  ASSERT_TRUE(colour::AppendCurveTitles(line, 3, 3, f.source(), f.sets.sets[0], "extra"));
  EXPECT_EQ(line, "Chromaticity Coordinates x\tChromaticity Coordinates y\textra\t");
  f.sets.views[0] = false;
  // The line starts non-empty to show that a failed call appends nothing and does not clear what
  // was there.
  line = "x";
  EXPECT_FALSE(colour::AppendCurveTitles(line, 3, 0, f.source(), f.sets.sets[0], "t"));
  EXPECT_EQ(line, "x");
  // Japanese texts.
  colour::SetColourLanguage(1);
  f.sets.views[0] = true;
  const std::string header = colour::MesDataHeader(f.source(), f.sets.sets[0], "/x/aDispMesData.txt");
  // The language is global state, so it goes back to 0 as soon as the header is built; later tests
  // expect the English texts.
  colour::SetColourLanguage(0);
  EXPECT_NE(header.find("\r\n電流効率 [cd/A]\r\n"), std::string::npos);
  EXPECT_NE(header.find("全光束係数 EXTQ\t0.875\r\n"), std::string::npos);
  EXPECT_NE(header.find("素子面積 (cm2)\t0.04\r\n"), std::string::npos);
  EXPECT_NE(header.find("\r\nMonitor\t"), std::string::npos);  // one text in both languages
  EXPECT_EQ(header.substr(0, header.find("\r\n")), "2026/1/5 14:3:9\taDispMesData.txt\tCondition A\tpanel 7");
}

}  // namespace
}  // namespace orvex::test
