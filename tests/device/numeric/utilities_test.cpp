// Memory, file, ini and sound helpers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <string>

#include "device/numeric/numeric.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace {

using orvex::test::TempFolder;

// Exercises the helpers for memory, whole-file writes, file lookup, ini values and the beep
// through their return codes and visible effects. Each file test works in a TempFolder of its own.
// Two tests change process-wide state, one the file size limit and its signal, the other the
// current folder; both undo it before checking the result, so a failed check cannot carry it into
// later tests. Ini writes are read back with profileString, not with the ReadProfile helpers, so
// an error shared by writer and reader would still show.
TEST(LockedMemory, ZeroFillsOnRequestAndFreesNull) {
  auto* p = static_cast<unsigned char*>(AllocLockedMemory(GMEM_ZEROINIT, 4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  FreeLockedMemory(p);
  void* empty = AllocLockedMemory(0, 0);
  // A request for zero bytes still yields a real pointer, so null can be kept for failure.
  EXPECT_NE(empty, nullptr);
  FreeLockedMemory(empty);
  FreeLockedMemory(nullptr);
}

TEST(WholeFileWrite, ReplacesTheFileAndCountsTheBytes) {
  TempFolder dir;
  std::string path = dir.write("cal.wc", std::string(100, 'x'));
  int written = -1;
  // The 6 new bytes must replace all 100 old ones with no tail left, and the line break must go
  // through untranslated.
  EXPECT_EQ(WriteBufferToFile(path.c_str(), "ab\r\ncd", 6, &written), 1);
  EXPECT_EQ(written, 6);
  EXPECT_EQ(TempFolder::read(path), "ab\r\ncd");
  // The length decides how much is written, not a terminator: the data starts with a zero byte.
  // The byte count may be null.
  EXPECT_EQ(WriteBufferToFile(dir.file("new.bin").c_str(), "\0\1", 2, nullptr), 1);
  EXPECT_EQ(TempFolder::read(dir.file("new.bin")), std::string("\0\1", 2));
}

TEST(WholeFileWrite, FailuresGiveZero) {
  TempFolder dir;
  std::string keep = dir.write("keep.txt", "old");
  struct Case {
    const char* name;
    std::string path;
    const char* data;
    int length;
  } cases[] = {
      {"empty path", "", "abc", 3},
      {"null data", dir.file("a"), nullptr, 3},
      {"nothing to write", dir.file("b"), "abc", 0},
      {"negative length", keep, "abc", -3},
      {"missing folder", dir.file("no/such/file"), "abc", 3},
      {"a folder", dir.path(), "abc", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int written = -1;
    EXPECT_EQ(WriteBufferToFile(c.path.c_str(), c.data, c.length, &written), 0);
    // written starts at -1, so this shows that a failed call sets the count to 0 too.
    EXPECT_EQ(written, 0);
  }
  EXPECT_EQ(WriteBufferToFile(nullptr, "abc", 3, nullptr), 0);
  // This file was the target of the negative length row, which must be refused before the file is
  // touched.
  EXPECT_EQ(TempFolder::read(keep), "old");
}

// A write that fails part way leaves the old contents whole and reports the failure; a
// symbolic link keeps pointing at a file that now holds the new contents.
TEST(WholeFileWrite, ReplacesSafely) {
  TempFolder dir;
  std::string keep = dir.write("keep.txt", "old contents");
  const std::string big(4096, 'n');
  {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit drops, so it can be raised again afterwards. Writing 4096 bytes then
    // fails once 1000 are down. SIGXFSZ has to be ignored meanwhile, because its default action
    // ends the process instead of letting the write return an error.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int written = -1;
    // The result is kept and checked only after the limit is restored, since the limit applies to
    // every file the process writes, including redirected test output.
    int result = WriteBufferToFile(keep.c_str(), big.data(), static_cast<int>(big.size()), &written);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(written, 0);
  }
  EXPECT_EQ(TempFolder::read(keep), "old contents");
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename(), "keep.txt");  // no temporary left

  std::filesystem::create_symlink(keep, dir.file("link.txt"));
  // Renaming a new file over the link's own path would turn the link into a plain file, so the
  // write has to reach the file it points to.
  EXPECT_EQ(WriteBufferToFile(dir.file("link.txt").c_str(), "new", 3, nullptr), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
  EXPECT_EQ(TempFolder::read(keep), "new");
}

TEST(FileQueries, ExistenceAndSize) {
  TempFolder dir;
  std::string path = dir.write("Lamp.LMP", "12345");
  EXPECT_EQ(FileExists(path.c_str()), 1);
  EXPECT_EQ(FileExists(dir.file("lamp.lmp").c_str()), 1);  // names match without regard to case
  EXPECT_EQ(GetFileSizeByName(path.c_str()), 5);
  EXPECT_EQ(GetFileSizeByName(dir.write("empty", "").c_str()), 0);
  // A missing file and a folder both give size 0, the same as an empty file, so only FileExists
  // tells them apart. The size is -1 only when the name itself is null or empty.
  for (const std::string& bad : {dir.file("missing"), dir.path()}) {
    EXPECT_EQ(FileExists(bad.c_str()), 0) << bad;
    EXPECT_EQ(GetFileSizeByName(bad.c_str()), 0) << bad;
  }
  EXPECT_EQ(FileExists(nullptr), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(GetFileSizeByName(nullptr), -1);
  EXPECT_EQ(GetFileSizeByName(""), -1);
}

TEST(FileQueries, SearchFindsTheFileInItsFolderOrTheCurrentOne) {
  TempFolder dir;
  std::string path = dir.write("Detlink.dll", "x");
  char out[512] = "untouched";
  ASSERT_EQ(SearchFileInDirectory(dir.file("DETLINK.DLL").c_str(), out, sizeof out), 1);
  // The search ignores case, but the path returned carries the name as it is on disk, not as it
  // was asked for.
  EXPECT_EQ(std::string(out), path);
  EXPECT_EQ(SearchFileInDirectory(dir.file("missing.dll").c_str(), out, sizeof out), 0);
  EXPECT_EQ(SearchFileInDirectory(dir.path().c_str(), out, sizeof out), 0);  // a folder is no file
  char small[8] = "small";
  // The path does not fit in 8 bytes; the call fails and leaves the buffer alone rather than
  // cutting the path short.
  EXPECT_EQ(SearchFileInDirectory(path.c_str(), small, sizeof small), 0);
  EXPECT_STREQ(small, "small");
  EXPECT_EQ(SearchFileInDirectory(nullptr, out, sizeof out), 0);
  EXPECT_EQ(SearchFileInDirectory(path.c_str(), nullptr, 512), 0);

  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // A bare name is looked up in the current folder, and the result is still the full path.
  BOOL found = SearchFileInDirectory("detlink.dll", out, sizeof out);
  std::filesystem::current_path(previous);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(std::string(out), path);
}

TEST(ProfileHelpers, WritesInTheSharedFormats) {
  TempFolder dir;
  std::string ini = dir.file("Detcore.ini");
  EXPECT_EQ(WriteProfileBool("Main", "Simulate", TRUE, ini.c_str()), 1);
  EXPECT_EQ(WriteProfileBool("Main", "SovUsb", FALSE, ini.c_str()), 1);
  EXPECT_EQ(WriteProfileInteger("Main", "Count", -5, ini.c_str()), 1);
  // The caller's format decides the digits stored: "%.3f" rounds 3.14159 to 3.142, and "%g" below
  // keeps six significant digits.
  EXPECT_EQ(WriteProfileDouble("Main", "Step", 3.14159, ini.c_str(), "%.3f"), 1);
  EXPECT_EQ(WriteProfileDouble("Main", "Gain", 0.000012345678, ini.c_str(), "%g"), 1);
  using orvex::platform::profileString;
  EXPECT_EQ(profileString(ini, "Main", "Simulate"), "TRUE");
  EXPECT_EQ(profileString(ini, "Main", "SovUsb"), "FALSE");
  EXPECT_EQ(profileString(ini, "Main", "Count"), "-5");
  EXPECT_EQ(profileString(ini, "Main", "Step"), "3.142");
  EXPECT_EQ(profileString(ini, "Main", "Gain"), "1.23457e-05");

  // A missing name writes nothing (and never removes the section).
  EXPECT_EQ(WriteProfileBool("Main", nullptr, TRUE, ini.c_str()), 0);
  EXPECT_EQ(WriteProfileInteger(nullptr, "Count", 1, ini.c_str()), 0);
  EXPECT_EQ(WriteProfileDouble("Main", "Step", 1.0, nullptr, "%g"), 0);
  EXPECT_EQ(profileString(ini, "Main", "Count"), "-5");
  EXPECT_EQ(WriteProfileInteger("Main", "Count", 1, dir.file("no/such/x.ini").c_str()), 0);
}

TEST(ProfileHelpers, ReadsWithTheRenderedDefaults) {
  TempFolder dir;
  std::string ini = dir.write("Detcore.ini",
                              "[Main]\r\nLower=true\r\nYes=yes\r\nNumber=42\r\nEmpty=\r\nReal=2.5\r\n"
                              "Text=12abc\r\n");
  const char* f = ini.c_str();
  EXPECT_EQ(ReadProfileBool("Main", "Lower", FALSE, f), 1);
  // The default serves only for a missing key. "yes" is present but is not "true", so it reads as
  // 0 despite the default TRUE.
  EXPECT_EQ(ReadProfileBool("Main", "Yes", TRUE, f), 0);
  EXPECT_EQ(ReadProfileBool("Main", "Missing", TRUE, f), 1);
  // Any nonzero default counts as TRUE, so 7 comes back as 1.
  EXPECT_EQ(ReadProfileBool("Main", "Missing", 7, f), 1);
  EXPECT_EQ(ReadProfileBool("Main", "Missing", FALSE, f), 0);

  EXPECT_EQ(ReadProfileInteger("Main", "Number", 0, f), 42);
  EXPECT_EQ(ReadProfileInteger("Main", "Text", 0, f), 12);
  // A default passes through 16 bits: -1 becomes 65535, and 70000 becomes 70000 - 65536 = 4464.
  EXPECT_EQ(ReadProfileInteger("Main", "Missing", -1, f), 65535);
  EXPECT_EQ(ReadProfileInteger("Main", "Missing", 70000, f), 70000 & 0xFFFF);
  EXPECT_EQ(ReadProfileInteger("Main", "Missing", 123, f), 123);
  // A key with an empty value counts as present, so the result is 0 and not the default 9.
  EXPECT_EQ(ReadProfileInteger("Main", "Empty", 9, f), 0);

  EXPECT_EQ(ReadProfileDouble("Main", "Real", 0.0, f), 2.5);
  EXPECT_EQ(ReadProfileDouble("Main", "Empty", 9.0, f), 0.0);
  EXPECT_EQ(ReadProfileDouble("Main", "Missing", 1.23456789, f), 1.23457);  // six digits of "%g"

  // Without a file name the rendered default comes back.
  EXPECT_EQ(ReadProfileInteger("Main", "Number", -1, nullptr), 65535);
  EXPECT_EQ(ReadProfileBool("Main", "Lower", TRUE, ""), 1);
  EXPECT_EQ(ReadProfileDouble(nullptr, "Real", 1.23456789, f), 1.23457);
}

TEST(System, NeverTheOldPlatformFamily) { EXPECT_EQ(IsWindows9x(), 0); }

TEST(System, BeepTakesItsDurationOnlyWhenItSounds) {
  orvex::platform::ManualClock clock;
  orvex::platform::ScopedClock use(clock);
  EXPECT_EQ(PlayBeep(-1, 20, 100), 0);  // below the tone range
  EXPECT_EQ(PlayBeep(-1, 40000, 100), 0);
  // Refused frequencies, one too low and one too high, must return without waiting.
  EXPECT_EQ(clock.sleptMs(), 0u);
  // Whether a tone can sound depends on the machine, so either answer is accepted; only the time
  // slept has to agree with it.
  BOOL sounded = PlayBeep(-1, 3200, 100);
  EXPECT_EQ(clock.sleptMs(), sounded ? 100u : 0u);
}

}  // namespace
