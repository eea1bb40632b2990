// The auxiliary files of a DAZU run: the exposure-time table, the time pattern, the level
// list and the correction coefficients; goldens of each (input and parsed table) and the
// malformed files that must be refused or bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modules/dazu/set/aux_files.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;

// The name is appended straight to DAZU_SET_GOLDEN_DIR, so that macro has to end with a path
// separator.
std::string golden(const std::string& name) { return TempFolder::read(std::string(DAZU_SET_GOLDEN_DIR) + name); }
std::string goldenPath(const std::string& name) { return std::string(DAZU_SET_GOLDEN_DIR) + name; }

// Prints 15 significant digits, enough to tell the table values apart while hiding binary
// rounding: 0.1 comes out as 0.1, not 0.10000000000000001. The goldens hold this form, so a change
// of precision here changes what they must contain.
std::string g17(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}

// Writes the mA section, then the mV section, each as its default followed by its limit and time
// pairs in stored order. Because the order is kept, the golden also pins how Load arranges the
// entries. The two arrays are paired by index and must stay in the same order.
std::string render(const ExposureTable& t) {
  std::string out;
  const char* names[] = {"mA", "mV"};
  const ExposureSection* s[] = {&t.current, &t.voltage};
  for (int k = 0; k < 2; ++k) {
    out += std::string("[") + names[k] + "] default " + std::to_string(s[k]->defaultTime) + "\n";
    for (int i = 0; i < s[k]->count(); ++i) out += g17(s[k]->limits[i]) + " " + std::to_string(s[k]->times[i]) + "\n";
  }
  return out;
}

// Runs in the folder for the files read from the working directory.
struct InFolder {
  // Declare it after the TempFolder it enters: locals are destroyed in reverse, so the old working
  // directory is back before the folder object goes away. The directory belongs to the whole
  // process, so a test that left it changed would affect the tests after it.
  explicit InFolder(const std::string& dir) {
    char b[4096];
    old = getcwd(b, sizeof b) ? b : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // The negation counts as a use of the result; with GCC a plain cast to void would still warn
  // about chdir.
  ~InFolder() { (void)!chdir(old.c_str()); }
  std::string old;
};

TEST(DazuAuxGolden, FourFilesParseToTheirTables) {
  ExposureTable table;
  ASSERT_TRUE(table.Load(goldenPath("ExpTimeTable.txt")));
  EXPECT_EQ(render(table), golden("ExpTimeTable.expected"));

  TimePattern p;
  // The result is compared with 1 rather than taken as a truth value, since the reader returns an
  // int: 1 for a usable pattern, 0 for a refused one.
  ASSERT_EQ(ReadTimePattern(goldenPath("pattern.tpf"), p), 1);
  std::string out = "steps " + std::to_string(p.count) + " loop " + std::to_string(p.loop) + " planned " +
                    std::to_string(p.PlannedPoints()) + "\n";
  for (const auto& s : p.steps) out += s.output + " " + std::to_string(s.measureNum) + " " + std::to_string(s.sleep) + "\n";
  EXPECT_EQ(out, golden("pattern.expected"));

  out.clear();
  for (double v : ReadLevelList(goldenPath("levels.ini"))) out += g17(v) + "\n";
  EXPECT_EQ(out, golden("levels.expected"));

  std::vector<double> a, c;
  ASSERT_TRUE(ReadCorrectionCoefficients(goldenPath("CorrectCoeff.txt"), a, c));
  out.clear();
  for (size_t i = 0; i < a.size(); ++i) out += g17(a[i]) + " " + g17(c[i]) + "\n";
  EXPECT_EQ(out, golden("CorrectCoeff.expected"));
}

TEST(DazuExposureTable, SortsAndLooksUpByLevel) {
  TempFolder f;
  const std::string mv = "[mV]\nNum=1\nExposureTime1=9\nUnderSource1=1000\nDefault=3\n";
  // The larger limit is written first, so a lookup that took the file's order would answer 100 for
  // the smallest level. The sections give limits in mA and mV, while Lookup is called with amperes
  // and volts.
  f.write("ExpTimeTable.txt",
          "[mA]\nNum=2\nExposureTime1=100\nUnderSource1=10\nExposureTime2=20\nUnderSource2=1\nDefault=5\n" + mv);
  // ExposureTableFile() is resolved against the working directory, so the folder must be entered
  // before Load.
  InFolder in(f.path());
  ExposureTable t;
  ASSERT_TRUE(t.Load(ExposureTableFile()));
  struct Case {
    double level;
    int expected;
  };
  // A limit includes its own value: 0.001 is exactly 1 mA and still gets 20. 0.005 is 5 mA, above
  // 1 but within 10, and gets 100. 0.02 is 20 mA, above both limits, and falls to the default 5.
  for (const Case& c : {Case{0.0005, 20}, Case{0.001, 20}, Case{0.005, 100}, Case{0.02, 5}})
    EXPECT_EQ(t.Lookup(0, c.level), c.expected) << c.level;
  // Section 1 is mV: 1.0 V meets the limit of 1000 exactly, and 1.5 V passes it and takes the
  // default 3.
  EXPECT_EQ(t.Lookup(1, 1.0), 9);
  EXPECT_EQ(t.Lookup(1, 1.5), 3);
}

// One bad section refuses the whole table. Where a fault sits in mA, a valid mV section is
// appended, so the refusal can come only from that fault.
TEST(DazuExposureTable, MalformedTablesAreInvalid) {
  const std::string okMa = "[mA]\nNum=1\nExposureTime1=10\nUnderSource1=1\nDefault=5\n";
  const std::string okMv = "[mV]\nNum=1\nExposureTime1=10\nUnderSource1=1\nDefault=5\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"mV empty", okMa + "[mV]\n"},
      {"no mA", okMv},
      {"Num 0", "[mA]\nNum=0\nDefault=5\n" + okMv},
      {"Num -1", "[mA]\nNum=-1\nDefault=5\n" + okMv},
      {"Num 1e9 with one entry", "[mA]\nNum=1000000000\nExposureTime1=10\nUnderSource1=1\nDefault=5\n" + okMv},
      {"UnderSource3 missing",
       "[mA]\nNum=3\nExposureTime1=1\nUnderSource1=1\nExposureTime2=2\nUnderSource2=2\nExposureTime3=3\nDefault=5\n" + okMv},
      {"ExposureTime 0", "[mA]\nNum=1\nExposureTime1=0\nUnderSource1=1\nDefault=5\n" + okMv},
      {"no Default", "[mA]\nNum=1\nExposureTime1=3\nUnderSource1=1\n" + okMv},
      {"binary", std::string("\0\xff\x01[mA]\x00Num=1", 14)},
  };
  for (const auto& c : cases) {
    TempFolder f;
    ExposureTable t;
    EXPECT_FALSE(t.Load(f.write("ExpTimeTable.txt", c.text))) << c.name;
    EXPECT_FALSE(t.loaded) << c.name;
  }
  // The two valid sections load together, which shows that the cases above fail for their faults
  // and not for the shared text.
  TempFolder f;
  ExposureTable t;
  EXPECT_TRUE(t.Load(f.write("ExpTimeTable.txt", okMa + okMv)));
  EXPECT_TRUE(t.loaded);
}

TEST(DazuExposureTable, FileBesideTheProgramButAnotherWorkingDirectoryIsNotFound) {
  TempFolder program, other;
  program.write("ExpTimeTable.txt", "[mA]\nNum=1\nExposureTime1=10\nUnderSource1=1\nDefault=5\n[mV]\nNum=1\nExposureTime1=10\nUnderSource1=1\nDefault=5\n");
  // Only the other folder is entered; the one holding the table is never the working directory.
  InFolder in(other.path());
  ExposureTable t;
  EXPECT_FALSE(t.Load(ExposureTableFile()));
}

TEST(DazuTimePattern, UsableAndUnusablePatterns) {
  // A null argument leaves its key out altogether, which differs from writing it with an empty
  // value. Step sections count from 0, unlike the exposure entries, which count from 1.
  auto step = [](int i, const char* out, const char* num, const char* sleep) {
    std::string s = "[TimeMeasure" + std::to_string(i) + "]\n";
    if (out) s += std::string("Output=") + out + "\n";
    if (num) s += std::string("MeasureNum=") + num + "\n";
    if (sleep) s += std::string("Sleep=") + sleep + "\n";
    return s;
  };
  // A MeasureNum of 0 is accepted only with an explicit OFF in either letter case; ON or a missing
  // Output with 0 refuses the pattern. Counts outside their range are refused, not clamped.
  const struct {
    const char* name;
    std::string text;
    int expected;
  } cases[] = {
      {"two steps", "[TimeCount]\nNum=2\nLoop=3\n" + step(0, "ON", "5", "2") + step(1, "OFF", "0", "10"), 1},
      {"off lower case", "[timecount]\nnum=1\nloop=1\n" + step(0, "off", "0", "1"), 1},
      {"on lower case with 0", "[TimeCount]\nNum=1\nLoop=1\n" + step(0, "on", "0", "1"), 0},
      {"missing Output and 0", "[TimeCount]\nNum=1\nLoop=1\n" + step(0, nullptr, "0", "1"), 0},
      {"Num 0", "[TimeCount]\nNum=0\nLoop=1\n", 0},
      {"Num -1", "[TimeCount]\nNum=-1\nLoop=1\n", 0},
      {"Num 1e9", "[TimeCount]\nNum=1000000000\nLoop=1\n" + step(0, "ON", "1", "0"), 0},
      {"Num 30001", "[TimeCount]\nNum=30001\nLoop=1\n" + step(0, "ON", "1", "0"), 0},
      {"Num above the steps", "[TimeCount]\nNum=3\nLoop=1\n" + step(0, "ON", "1", "0"), 0},
      {"Loop 0", "[TimeCount]\nNum=1\nLoop=0\n" + step(0, "ON", "1", "0"), 0},
      {"Loop -1", "[TimeCount]\nNum=1\nLoop=-1\n" + step(0, "ON", "1", "0"), 0},
      {"Loop 30001", "[TimeCount]\nNum=1\nLoop=30001\n" + step(0, "ON", "1", "0"), 0},
      {"MeasureNum -1", "[TimeCount]\nNum=1\nLoop=1\n" + step(0, "ON", "-1", "0"), 0},
      {"Sleep -1", "[TimeCount]\nNum=1\nLoop=1\n" + step(0, "ON", "1", "-1"), 0},
      {"CR only", "[TimeCount]\rNum=1\rLoop=1\r[TimeMeasure0]\rMeasureNum=1\r", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    TempFolder f;
    TimePattern p;
    // 77 is a marker no case contains: if a refused read had already written its count, the check
    // below would see it.
    p.count = 77;
    EXPECT_EQ(ReadTimePattern(f.write("p.tpf", c.text), p), c.expected) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(p.count, 77) << c.name << ": the old pattern stays";
    }
  }
  TempFolder f;
  TimePattern p;
  ASSERT_EQ(ReadTimePattern(f.write("p.tpf", cases[0].text), p), 1);
  // Each pass gives 5 points for the ON step and 1 for the OFF step, so 3 passes make 18, and one
  // more point makes 19.
  EXPECT_EQ(p.PlannedPoints(), 19);
}

TEST(DazuTimePattern, PlanDoesNotWrap) {
  TempFolder f;
  TimePattern p;
  // The largest loop count accepted meets the largest int. Output and Sleep are left out, which is
  // allowed as long as MeasureNum is not 0.
  ASSERT_EQ(ReadTimePattern(f.write("p.tpf", "[TimeCount]\nNum=1\nLoop=30000\n[TimeMeasure0]\nMeasureNum=2147483647\n"), p), 1);
  // The braces make the product 64-bit; in int it would overflow. The expected value is
  // 64424509410001.
  EXPECT_EQ(p.PlannedPoints(), int64_t{30000} * 2147483647 + 1);
}

TEST(DazuLevelList, FieldsRepeatAndCountsAreBounded) {
  // Value i comes from field i modulo the number of fields, so five values from 1,2,3 end with
  // 1,2. An empty or missing List acts as a single field that reads as 0. A Num outside 1 to 10000
  // yields an empty list, not a shortened one.
  const struct {
    const char* name;
    std::string text;
    std::vector<double> expected;
  } cases[] = {
      {"repeats", "[Log]\nNum=5\nList=1,2,3\n", {1, 2, 3, 1, 2}},
      {"single", "[Log]\nNum=1\nList=0.5\n", {0.5}},
      {"not a number", "[Log]\nNum=2\nList=x,2\n", {0, 2}},
      {"short list, empty", "[Log]\nNum=3\nList=\n", {0, 0, 0}},
      {"missing List", "[Log]\nNum=2\n", {0, 0}},
      {"Num 0", "[Log]\nNum=0\nList=1\n", {}},
      {"Num -1", "[Log]\nNum=-1\nList=1\n", {}},
      {"Num 2e9", "[Log]\nNum=2000000000\nList=1\n", {}},
      {"Num 10001", "[Log]\nNum=10001\nList=1\n", {}},
      {"missing", "", {}},
  };
  for (const auto& c : cases) {
    TempFolder f;
    EXPECT_EQ(ReadLevelList(f.write("l.ini", c.text)), c.expected) << c.name;
  }
  TempFolder f;
  EXPECT_EQ(ReadLevelList(f.file("none.ini")).size(), 0u);
  // 10000 is the last count accepted; the case with 10001 above gives nothing.
  EXPECT_EQ(ReadLevelList(f.write("l.ini", "[Log]\nNum=10000\nList=1\n")).size(), 10000u);
  // A one-megabyte List line.
  std::string list = "[Log]\nNum=3\nList=" + std::string(1000000, '7') + ",2\n";
  // Only the second value is compared: it shows that the field after the very long one is still
  // found. The third repeats the first.
  const auto big = ReadLevelList(f.write("big.ini", list));
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[1], 2.0);
}

TEST(DazuCorrectionCoefficients, LinesAndEndings) {
  // Every line adds to both vectors, with 0 for a missing or unreadable number, so angles and
  // coefficients stay paired by index.
  const struct {
    const char* name;
    std::string text;
    std::vector<double> angles, coeffs;
  } cases[] = {
      {"CR LF", "0\t1\r\n10\t0.5\r\n", {0, 10}, {1, 0.5}},
      {"CR only", "0\t1\r10\t0.5\r", {0, 10}, {1, 0.5}},
      {"no TAB", "5\n", {5}, {0}},
      {"no final end", "1\t2", {1}, {2}},
      {"empty", "", {}, {}},
      {"binary", std::string("\x01\x02\t\xff\n", 5), {0}, {0}},
  };
  for (const auto& c : cases) {
    TempFolder f;
    // The vectors start with a 9 to show that reading replaces their contents instead of
    // appending. An empty file still succeeds and leaves both empty.
    std::vector<double> a{9}, k{9};
    EXPECT_TRUE(ReadCorrectionCoefficients(f.write("CorrectCoeff.txt", c.text), a, k)) << c.name;
    EXPECT_EQ(a, c.angles) << c.name;
    EXPECT_EQ(k, c.coeffs) << c.name;
  }
  TempFolder f;
  std::vector<double> a{9}, k{9};
  InFolder in(f.path());
  // The folder is still empty here, so the file is missing. Unlike an empty file this returns
  // false, yet the old 9s are cleared as well, where a refused time pattern keeps its old values.
  EXPECT_FALSE(ReadCorrectionCoefficients(CorrectionFile(), a, k));
  EXPECT_TRUE(a.empty() && k.empty());
  std::string line(1 << 20, '1');
  f.write("CorrectCoeff.txt", "2\t" + line + "\n3\t4\n");
  EXPECT_TRUE(ReadCorrectionCoefficients(CorrectionFile(), a, k));
  // Both lines must be counted despite the first one's megabyte of digits; its own coefficient is
  // not compared.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(k[1], 4.0);
}

}  // namespace
}  // namespace orvex::test
