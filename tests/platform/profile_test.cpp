#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <thread>

#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace {

namespace plat = orvex::platform;
using orvex::test::TempFolder;

class Profile : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string ini(const std::string& text, const std::string& name = "Test.ini") { return dir.write(name, text); }
};

// A settings file that is there but is no regular file of at most kMaxProfileBytes reads
// as empty at once (a FIFO is not waited on, /dev/zero not read without end, a huge file not
// read whole) and is never written: a write would lose what it holds or write through it.
TEST_F(Profile, FilesThatAreNotSettingsFilesReadAsEmptyAndAreNotWritten) {
  struct stat before {};
  for (const orvex::test::BadPath& bad : orvex::test::badPaths(dir, "Test.ini")) {
    SCOPED_TRACE(bad.kind);
    ASSERT_EQ(::lstat(bad.path.c_str(), &before), 0);
    plat::clearFileRefusal();
    EXPECT_EQ(plat::profileInt(bad.path, "Main", "Key", 7), 7);
    EXPECT_EQ(plat::lastFileRefusal().rfind(bad.path + ": ", 0), 0u) << plat::lastFileRefusal();
    EXPECT_EQ(plat::profileString(bad.path, "Main", "Key", "none"), "none");
    EXPECT_DOUBLE_EQ(plat::profileDouble(bad.path, "Main", "Key", 1.5), 1.5);
    EXPECT_TRUE(plat::profileSectionLines(bad.path, "Main").empty());
    EXPECT_TRUE(plat::profileSectionNames(bad.path).empty());
    // (Never tried on a device of the system: a faulty write there would replace it.)
    if (bad.path == "/dev/zero") continue;
    EXPECT_FALSE(plat::writeProfileString(bad.path, "Main", "Key", "v"));
    EXPECT_FALSE(plat::writeProfileSection(bad.path, "Main", {"Key=v"}));
    EXPECT_FALSE(plat::writeProfileInt(bad.path, "Main", "Key", 1));
    struct stat after {};
    ASSERT_EQ(::lstat(bad.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // An unreadable file is not replaced either (unless the process reads everything).
  std::string locked = ini("[Main]\nKey=1\nOther=2\n", "Locked.ini");
  ::chmod(locked.c_str(), 0200);
  if (::access(locked.c_str(), R_OK) != 0) {
    EXPECT_FALSE(plat::writeProfileString(locked, "Main", "Key", "5"));
    ::chmod(locked.c_str(), 0600);
    EXPECT_EQ(TempFolder::read(locked), "[Main]\nKey=1\nOther=2\n");
  }
  // A missing file is created by a write, as ever.
  EXPECT_TRUE(plat::writeProfileString(dir.file("Fresh.ini"), "Main", "Key", "v"));
}

TEST_F(Profile, ReadsLikeThePrivateProfileCalls) {
  std::string f = ini(
      "; comment\r\n"
      "[Main]\r\n"
      "Language = JAPAN  \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Empty=\r\n"
      "language=second\r\n"
      "[main]\r\n"
      "Other=ignored\n"
      "[Unix]\n"
      "Key=lf line\n");
  struct Case {
    const char *section, *key, *def, *expect;
  } cases[] = {
      {"Main", "Language", "", "JAPAN"},     // trimmed; the first of duplicate keys wins
      {"MAIN", "LANGUAGE", "", "JAPAN"},     // sections and keys without regard to case
      {"Main", "Quoted", "", "  spaced  "},  // one pair of matching quotes removed
      {"Main", "Single", "", "x"},
      {"Main", "Empty", "def", ""},          // an empty value is not the default
      {"Main", "Other", "def", "def"},       // the second [main] section is never read
      {"Main", "Missing", "def  ", "def"},   // defaults lose trailing blanks
      {"Nothing", "Key", "d", "d"},
      {"Unix", "Key", "", "lf line"},        // LF-only lines read too
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::profileString(f, c.section, c.key, c.def), c.expect) << c.section << "/" << c.key;
  // A snapshot of the file answers the same, also after the file has changed.
  const std::string copy = ini(TempFolder::read(f), "Snap.ini");
  const plat::ProfileSnapshot snapshot(copy);
  ini("[Main]\nLanguage=changed\n", "Snap.ini");
  for (const auto& c : cases)
    EXPECT_EQ(snapshot.string(c.section, c.key, c.def), c.expect) << c.section << "/" << c.key;
  EXPECT_EQ(snapshot.integer("Main", "Empty", 5), 5);
  EXPECT_EQ(snapshot.integer("Nothing", "Key", 6), 6);
  EXPECT_EQ(plat::ProfileSnapshot(dir.file("none.ini")).string("Main", "Language", "dflt"), "dflt");
  EXPECT_EQ(plat::profileString(dir.file("none.ini"), "Main", "Language", "dflt"), "dflt");
  EXPECT_EQ(plat::profileString(f, "Main", "Language", "", 4), "JAP");
  char buf[4];
  EXPECT_EQ(plat::profileString(f, "Main", "Language", "", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "JAP");
}

// Integers stop at the first non-digit and are clamped to an int, never wrapped (wrapped,
// 99999999999 read 1215752191 and 4294967297 read 1).
TEST_F(Profile, IntegersStopAtTheFirstNonDigitAndClamp) {
  std::string f = ini(
      "[S]\nA=12abc\nB=-5\nC=abc\nD=\nE=  7\nF=+3\nG=4294967295\nH=99999999999\nI=-99999999999\n"
      "J=4294967297\nK=2147483647\nL=-2147483648\nM=2147483648\nN=00000000000000000000000012\n"
      "O=999999999999999999999999999999\n");
  struct Case {
    const char* key;
    int expect;
  } cases[] = {{"A", 12},          {"B", -5},          {"C", 0},          {"D", 99},         {"E", 7},
               {"F", 3},           {"G", INT_MAX},     {"H", INT_MAX},    {"I", INT_MIN},    {"J", INT_MAX},
               {"K", INT_MAX},     {"L", INT_MIN},     {"M", INT_MAX},    {"N", 12},         {"O", INT_MAX},
               {"Missing", 99}};
  for (const auto& c : cases) EXPECT_EQ(plat::profileInt(f, "S", c.key, 99), c.expect) << c.key;
  EXPECT_EQ(plat::clampToField<uint16_t>(plat::profileInt(f, "S", "H", 0)), 65535);
  EXPECT_EQ(plat::clampToField<int16_t>(plat::profileInt(f, "S", "I", 0)), -32768);
  EXPECT_EQ(plat::clampToField<uint8_t>(-5), 0);
  EXPECT_EQ(plat::clampToField<short>(123), 123);
}

// A number that is not finite is no value: the key's default stands, as a missing key gives
// it (printed "%g").
TEST_F(Profile, DoublesThatAreNotFiniteGiveTheDefault) {
  std::string f = ini("[S]\nA=nan\nB=inf\nC=-INF\nD=1e400\nE=-1e999\nF=NaN(1)\nG=infinity\nH=1e308\nI=\nJ=0x10\nK=-2.5xyz\n");
  struct Case {
    const char* key;
    double expect;
  } cases[] = {{"A", 0.25}, {"B", 0.25},  {"C", 0.25}, {"D", 0.25},  {"E", 0.25},       {"F", 0.25},
               {"G", 0.25}, {"H", 1e308}, {"I", 0.0},  {"J", 16.0}, {"K", -2.5},       {"Missing", 0.25}};
  for (const auto& c : cases) EXPECT_EQ(plat::profileDouble(f, "S", c.key, 0.25), c.expect) << c.key;
  EXPECT_EQ(plat::profileDouble(f, "S", "A", 0.1234567), 0.123457);
  double v = 3.0;
  EXPECT_FALSE(plat::profileTextToDouble("nan", v));
  EXPECT_FALSE(plat::profileTextToDouble("1e400", v));
  EXPECT_EQ(v, 3.0);
  EXPECT_TRUE(plat::profileTextToDouble("", v));
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(plat::profileTextToDouble(" 12.5", v));
  EXPECT_EQ(v, 12.5);
}

TEST_F(Profile, WritesKeepOtherLinesAndUseCrLf) {
  std::string f = ini("; header comment\n[A]\nx=1\n; inside\ny=2\n\n[B]\nz=3\n");
  ASSERT_TRUE(plat::writeProfileString(f, "a", "X", "10"));   // replaced in place, key kept as spelled
  ASSERT_TRUE(plat::writeProfileString(f, "A", "w", "new"));  // added after the section's last line
  ASSERT_TRUE(plat::writeProfileString(f, "C", "k", "v"));    // new section at the end
  EXPECT_EQ(TempFolder::read(f),
            "; header comment\r\n[A]\r\nx=10\r\n; inside\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\nk=v\r\n");
  ASSERT_TRUE(plat::writeProfileString(f, "A", "y", nullptr));  // a null value deletes the key
  ASSERT_TRUE(plat::writeProfileString(f, "B", nullptr, nullptr));  // a null key deletes the section
  EXPECT_EQ(TempFolder::read(f), "; header comment\r\n[A]\r\nx=10\r\n; inside\r\nw=new\r\n\r\n[C]\r\nk=v\r\n");
}

TEST_F(Profile, WriteCreatesTheFileAndFindsItWithoutRegardToCase) {
  std::string f = dir.file("New.INI");
  ASSERT_TRUE(plat::writeProfileString(f, "Main", "Key", "v"));
  EXPECT_EQ(TempFolder::read(f), "[Main]\r\nKey=v\r\n");
  // The same file under the other spelling of its extension.
  EXPECT_EQ(plat::profileString(dir.file("New.ini"), "Main", "Key"), "v");
  ASSERT_TRUE(plat::writeProfileString(dir.file("new.ini"), "Main", "Key", "w"));
  EXPECT_EQ(TempFolder::read(f), "[Main]\r\nKey=w\r\n");
  EXPECT_FALSE(plat::writeProfileString(dir.file("no/such/folder.ini"), "Main", "Key", "v"));
}

TEST_F(Profile, SectionReads) {
  std::string f = ini("[ORVEX_DEVICE]\nDetector = Detcore.dll\n;Old=Gone.dll\n\nbare line\nLast=x\n[Next]\nn=1\n");
  std::vector<std::string> want = {"Detector=Detcore.dll", ";Old=Gone.dll", "bare line", "Last=x"};
  EXPECT_EQ(plat::profileSectionLines(f, "orvex_device"), want);
  char block[64];
  size_t n = plat::profileSection(f, "ORVEX_DEVICE", block, sizeof block);
  EXPECT_EQ(n, 52u);
  EXPECT_EQ(std::string(block, n + 1), std::string("Detector=Detcore.dll\0;Old=Gone.dll\0bare line\0Last=x\0\0", 53));
  // A small buffer cuts the block and still ends it with two zero bytes.
  char small[12];
  n = plat::profileSection(f, "ORVEX_DEVICE", small, sizeof small);
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(std::memcmp(small, "Detector=D\0\0", 12), 0);
  auto pairs = plat::profileSectionPairs(f, "ORVEX_DEVICE");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], std::make_pair(std::string("Detector"), std::string("Detcore.dll")));
  std::vector<std::string> names = {"ORVEX_DEVICE", "Next"};
  EXPECT_EQ(plat::profileSectionNames(f), names);
  ASSERT_TRUE(plat::writeProfileSection(f, "orvex_device", {"A=1", "B=2"}));
  EXPECT_EQ(TempFolder::read(f), "[orvex_device]\r\nA=1\r\nB=2\r\n[Next]\r\nn=1\r\n");
}

TEST_F(Profile, TypedHelpers) {
  std::string f = ini("[S]\nT=true\nOne=1\nD=2.5e3\nE=\nR=10,20,300,400\nShort=1,2,3\n");
  EXPECT_TRUE(plat::profileBool(f, "S", "T", false));
  EXPECT_FALSE(plat::profileBool(f, "S", "One", true));
  EXPECT_TRUE(plat::profileBool(f, "S", "Missing", true));
  EXPECT_DOUBLE_EQ(plat::profileDouble(f, "S", "D", 1.0), 2500.0);
  EXPECT_DOUBLE_EQ(plat::profileDouble(f, "S", "E", 1.0), 0.0);
  EXPECT_DOUBLE_EQ(plat::profileDouble(f, "S", "Missing", 1.25), 1.25);
  plat::ProfileRect r;
  ASSERT_TRUE(plat::profileRect(f, "S", "R", r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.height, 400);
  plat::ProfileRect untouched{1, 2, 3, 4};
  EXPECT_FALSE(plat::profileRect(f, "S", "Short", untouched));
  EXPECT_FALSE(plat::profileRect(f, "S", "Missing", untouched));
  EXPECT_EQ(untouched.left, 1);
  ASSERT_TRUE(plat::writeProfileBool(f, "S", "T", false));
  ASSERT_TRUE(plat::writeProfileInt(f, "S", "One", -7));
  ASSERT_TRUE(plat::writeProfileDouble(f, "S", "D", 0.125, "%.3f"));
  ASSERT_TRUE(plat::writeProfileRect(f, "S", "R", {-5, 6, 70, 80}));
  EXPECT_EQ(plat::profileString(f, "S", "T"), "FALSE");
  EXPECT_EQ(plat::profileString(f, "S", "One"), "-7");
  EXPECT_EQ(plat::profileString(f, "S", "D"), "0.125");
  EXPECT_EQ(plat::profileString(f, "S", "R"), "-5,6,70,80");
}

// A batch of writes leaves the same bytes as the writes one by one, touches the file only
// when it ends, and takes only its own thread's writes to its own file.
TEST_F(Profile, BatchedWritesLeaveTheSameBytes) {
  const std::string start = "; header\n[A]\nx=1\n\n[B]\nz=3\n";
  const std::function<void(const std::string&)> writes = [](const std::string& f) {
    plat::writeProfileString(f, "a", "X", "10");
    plat::writeProfileString(f, "A", "w", "new");
    plat::writeProfileString(f, "C", "k", "v");
    plat::writeProfileString(f, "A", "missing", nullptr);
    plat::writeProfileString(f, "A", "x", nullptr);
    plat::writeProfileInt(f, "D", "n", 5);
    plat::writeProfileString(f, "B", nullptr, nullptr);
    plat::writeProfileSection(f, "E", {"p=1", "q=2"});
    plat::writeProfileDouble(f, "E", "r", 0.5, "%g");
  };
  const std::string one = ini(start, "One.ini"), batched = ini(start, "Batched.ini"), other = ini(start, "Other.ini");
  writes(one);
  {
    plat::ProfileWriteBatch batch(batched);
    writes(batched);
    EXPECT_EQ(TempFolder::read(batched), start);  // nothing written yet
    EXPECT_EQ(plat::profileString(batched, "C", "k", "none"), "none");
    plat::writeProfileString(other, "O", "k", "v");  // another file is written at once
    std::thread([&] { plat::writeProfileString(batched, "T", "k", "thread"); }).join();  // and another thread's write
    EXPECT_EQ(plat::profileString(batched, "T", "k"), "thread");
  }
  const std::string expected = TempFolder::read(one);
  EXPECT_EQ(TempFolder::read(other), "; header\r\n[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n\r\n[O]\r\nk=v\r\n");
  EXPECT_EQ(TempFolder::read(batched), expected);  // the batch's lines replace the thread's write
  // A batch without a change writes nothing; one that cannot write says so.
  {
    plat::ProfileWriteBatch batch(one);
    EXPECT_TRUE(batch.flush());
  }
  EXPECT_EQ(TempFolder::read(one), expected);
  plat::ProfileWriteBatch lost(dir.file("no/such/folder.ini"));
  EXPECT_TRUE(plat::writeProfileString(dir.file("no/such/folder.ini"), "Main", "Key", "v"));
  EXPECT_FALSE(lost.flush());
  // A file that is there but refused (a folder) is neither changed in a batch nor written.
  const std::string folder = dir.file("Folder.ini");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  {
    plat::ProfileWriteBatch refused(folder);
    EXPECT_FALSE(plat::writeProfileString(folder, "Main", "Key", "v"));
    EXPECT_TRUE(refused.flush());
  }
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
