// The host's utility routines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/ui.h"
#include "host/util.h"
#include "host_fixture.h"
#include "platform/cnumber.h"
#include "platform/hostos/doc_type.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace host;

TEST(HostUtil, IniValuesFollowTheirRules) {
  TempFolder dir;
  std::string ini = dir.write("a.ini", "[S]\r\nYes=true\r\nOne=1\r\nD=\r\nT=  text  \r\n");
  // A key that is present outranks the default whatever its text: "1" is not a truth value here
  // and reads as FALSE although the default is TRUE.
  EXPECT_TRUE(ReadIniBool("S", "Yes", FALSE, ini.c_str()));
  EXPECT_FALSE(ReadIniBool("S", "One", TRUE, ini.c_str()));
  EXPECT_TRUE(ReadIniBool("S", "Missing", TRUE, ini.c_str()));
  EXPECT_EQ(ReadIniWord("S", "Missing", 70000, ini.c_str()), 4464);  // the default's low 16 bits
  ASSERT_TRUE(WriteIniWord("S", "W", 70000, ini.c_str()));
  EXPECT_EQ(platform::profileString(ini, "S", "W"), "4464");
  // A key with nothing after its equals sign reads as 0.0; the default 2.5 is used just for a
  // missing key.
  EXPECT_EQ(ReadIniDouble("S", "D", 2.5, ini.c_str()), 0.0);
  EXPECT_EQ(ReadIniDouble("S", "Missing", 2.5, ini.c_str()), 2.5);
  std::string out = "old";
  EXPECT_EQ(ReadIniText("S", "T", "", out, ini.c_str()), 4);
  EXPECT_EQ(out, "text");
}

TEST(HostUtil, TheFiltersDefaultExtensionEndsWithItsPattern) {
  // The expected text is the first pattern from the left, so it keeps the description's spelling:
  // *.PLEL, not the later *.plel. It ends at a blank, a semicolon or a bar. A filter without a
  // pattern gives its first word, an empty one an empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"SOV Color type ( *.PLEL )|*.plel|", "*.PLEL"},
      {"Spectrum data ( *.bip )|*.bip|", "*.bip"},
      {"SOV Color type ( *.COL )|*.col|", "*.COL"},
      {"Tables (*.txp;*.txt)|*.txp;*.txt|", "*.txp"},
      {"*.STD|", "*.STD"},
      {"no pattern", "no"},
      {"", ""},
  };
  for (const auto& [filter, extension] : cases) EXPECT_EQ(FilterDefaultExtension(filter), extension) << filter;
}

TEST(HostUtil, FilesAndPaths) {
  TempFolder dir;
  // No path gives -1 but a missing file gives 0, so 0 does not tell a missing file from an empty
  // one.
  EXPECT_EQ(FileSize(nullptr), -1);
  EXPECT_EQ(FileSize(""), -1);
  EXPECT_EQ(FileSize(dir.file("none").c_str()), 0);
  EXPECT_EQ(FileSize(dir.write("f", "12345").c_str()), 5);
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(MakeFolders((dir.path() + "/a\\b/c").c_str()));
  EXPECT_TRUE(IsFolder((dir.path() + "/a/b/c").c_str()));
  dir.write("Sub/File.TXT", "x");
  char out[512];
  int n = CanonicalPath((dir.path() + "/sub\\file.txt").c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), dir.path() + "/Sub/File.TXT");
  ASSERT_TRUE(SearchInOwnFolder((dir.path() + "/Sub/file.txt").c_str(), out, sizeof out));
  EXPECT_EQ(std::string(out), dir.path() + "/Sub/File.TXT");
  EXPECT_FALSE(SearchInOwnFolder((dir.path() + "/Sub/none.txt").c_str(), out, sizeof out));
  EXPECT_EQ(FreeDiskSpace((dir.path() + "/no/such/folder").c_str()), -1.0);
  EXPECT_GT(FreeDiskSpace(dir.path().c_str()), 0.0);
  // A buffer of 5 bytes holds 4 characters and the closing zero, so the default is cut, and the
  // answer counts the 4 characters copied.
  EXPECT_EQ(RegistryRead("Software\\X", "V", "fallback", out, 5), 4);  // no registry: the default
  EXPECT_STREQ(out, "fall");
  EXPECT_FALSE(IsWindowsNT());
  int record[10] = {148};
  EXPECT_FALSE(GetBrowserVersion(record));
  unsigned char lead = 0x82, plain = 'A';
  EXPECT_TRUE(IsLeadByte(&lead));
  EXPECT_FALSE(IsLeadByte(&plain));
}

TEST(HostUtil, WholeFileWritesReplaceAtomically) {
  TempFolder dir;
  std::string target = dir.write("t.bin", "old");
  size_t written = 0;
  ASSERT_TRUE(WriteWholeFile(target.c_str(), "new data", 8, &written));
  EXPECT_EQ(written, 8u);
  EXPECT_EQ(TempFolder::read(target), "new data");
  EXPECT_FALSE(WriteWholeFile(target.c_str(), "x", 0, &written));
  EXPECT_FALSE(WriteWholeFile((dir.path() + "/missing/t.bin").c_str(), "x", 1, &written));
  // Through a symbolic link the file behind it is replaced and the link stays.
  std::filesystem::create_symlink(target, dir.file("link"));
  ASSERT_TRUE(WriteWholeFile(dir.file("link").c_str(), "via", 3, nullptr));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
  EXPECT_EQ(TempFolder::read(target), "via");
  char buffer[8] = {};
  int read = 0;
  EXPECT_TRUE(ReadWholeFile(target.c_str(), buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 3);
  EXPECT_FALSE(ReadWholeFile(dir.file("none").c_str(), buffer, sizeof buffer, &read));
  std::string error;
  EXPECT_FALSE(CopyFileOver(dir.file("none"), target, &error));
  EXPECT_NE(error.find("none"), std::string::npos);
  EXPECT_EQ(TempFolder::read(target), "via");
  // An empty source is a valid copy and empties the target, although WriteWholeFile refuses a
  // length of zero.
  ASSERT_TRUE(CopyFileOver(dir.write("empty", ""), target));
  EXPECT_EQ(TempFolder::read(target), "");
}

TEST(HostUtil, TableNumbersMatchTheCLibrary) {
  // strformatC is the reference. The values include a negative zero, two next to a rounding border
  // of the sixth decimal, one that rounds to zero, the largest double and the smallest above zero.
  for (double v : {0.0, -0.0, 1.5, 0.0000005, 0.0000015, 2.5e-7, 123456.7890125, -1e20, 1.7976931348623157e308,
                   5e-324, 1.0 / 3.0}) {
    std::string fast;
    platform::appendFixedC(fast, v, 6);
    EXPECT_EQ(fast, platform::strformatC("%.6f", v)) << v;
  }
  // The overload with a length must agree with the zero-terminated one on broken, overlong and
  // underflowing numbers too. A nan text cannot join the list: NaN differs from itself, so
  // EXPECT_EQ would fail even when both agree.
  for (const char* text : {"12.5", "-0.000001", "1.", ".5", "-", ".", "1.2.3", " 7", "+3", "1e5", "0x1p3", "inf",
                           "12abc", "99999999999999999999999", "0.30000000000000004441", "1e-400"}) {
    EXPECT_EQ(platform::toDoubleC(text, std::strlen(text)), platform::toDoubleC(text)) << text;
  }
}

TEST(HostUtil, TilingCountsWindowsPerColumn) {
  struct Case {
    int n;
    int q;
    std::vector<int> perColumn;
  };
  // The surplus windows do not keep to one side: of 5 windows the extra one goes to the first
  // column, of 7 to the last and of 10 to the first again.
  for (const Case& c : {Case{1, 1, {1}}, Case{2, 1, {2}}, Case{3, 1, {3}}, Case{4, 2, {2, 2}}, Case{5, 2, {3, 2}},
                        Case{6, 2, {3, 3}}, Case{7, 3, {2, 2, 3}}, Case{8, 3, {2, 3, 3}}, Case{10, 3, {4, 3, 3}}}) {
    SCOPED_TRACE(c.n);
    int q = 0;
    std::vector<RECT> rects = TileLayout(RECT{0, 0, 600, 600}, c.n, TRUE, &q);
    EXPECT_EQ(q, c.q);
    ASSERT_EQ(rects.size(), static_cast<size_t>(c.n));
    std::vector<int> perColumn(static_cast<size_t>(q), 0);
    // Columns start at multiples of 600 / q, so the left edge gives the column: with q 3, left 400
    // gives 400 * 3 / 600 = 2.
    for (const RECT& r : rects) ++perColumn[static_cast<size_t>(r.left * q / 600)];
    EXPECT_EQ(perColumn, c.perColumn);
  }
  std::vector<RECT> rows = TileLayout(RECT{0, 0, 300, 200}, 2, FALSE);
  EXPECT_EQ(rows[1].left, 150);  // rows: the windows of a row share its width
  EXPECT_EQ(rows[1].bottom, 200);
  EXPECT_EQ(TileWindows(0, nullptr, nullptr, 0, TRUE), -1);
  // Each window starts 100 further right. The fourth starts at 300, exactly 75 % of 400, and is
  // still allowed; a fifth starts over at 0.
  std::vector<RECT> cascade = CascadeLayout(RECT{0, 0, 400, 400}, 4, 100);
  EXPECT_EQ(cascade[0].right, 300);
  EXPECT_EQ(cascade[2].left, 200);
  EXPECT_EQ(cascade[3].left, 300);
  EXPECT_EQ(CascadeLayout(RECT{0, 0, 400, 400}, 5, 100)[4].left, 0);  // 400 would pass 75 %
}

// Two escapes are stacked: a backslash in the path is escaped for the quotes and both characters
// are then doubled, so one becomes four, while a quote sign, $ or ` ends up behind two.
TEST(DocumentType, ProgramPathsAreQuotedForTheDesktopEntry) {
  EXPECT_EQ(platform::desktopExec("/opt/Orvex/Orvex"), "\"/opt/Orvex/Orvex\" %f");
  // Inside the quotes " ` $ \\ take a backslash, every backslash is doubled as a string
  // value, and % is written %%; a line break cannot start a new key.
  EXPECT_EQ(platform::desktopExec("/a b/$x`\"%\\\n"), "\"/a b/\\\\$x\\\\`\\\\\"%%\\\\\\\\ \" %f");
  EXPECT_EQ(platform::xmlEscape("<a&'\">"), "&lt;a&amp;&apos;&quot;&gt;");
}

TEST(HostUtil, LastErrorShowsTheSystemText) {
  qtApp();
  host::HeadlessUi ui;
  // The failed lookup leaves ENOENT as the last error, which ShowLastError picks up through its
  // code 0. A call in between that changes the last error would break the test.
  EXPECT_FALSE(FileExists("/no/such/file"));
  EXPECT_EQ(ShowLastError(ui, 0, nullptr, MB_OK), IDOK);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, std::strerror(ENOENT));
  EXPECT_EQ(ui.messages[0].caption, "LastError");
  EXPECT_EQ(ui.messages[0].style, MB_OK | MB_TASKMODAL);
  ShowLastError(ui, EACCES, "Save", MB_OK);
  EXPECT_EQ(ui.messages[1].text, std::strerror(EACCES));
}

TEST(HostUtil, BlocksGrowAndZeroFill) {
  void* block = GrowHeapBlock(nullptr, 24, 2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapBlockSize(block), 48u);
  static_cast<char*>(block)[0] = 7;
  // The last argument is the number of elements to add, not the new total: 2 + 1 elements of 24
  // bytes make 72.
  block = GrowHeapBlock(block, 24, 1);
  EXPECT_EQ(HeapBlockSize(block), 72u);
  EXPECT_EQ(static_cast<char*>(block)[0], 7);
  EXPECT_EQ(static_cast<char*>(block)[71], 0);
  // The null result must not be stored in block, whose pointer is still needed for the release
  // below.
  EXPECT_EQ(GrowHeapBlock(block, 24, -4), nullptr);  // negative size: refused, block kept
  FreeHeapBlock(block);
  EXPECT_EQ(GlobalAllocLock(0, -1), nullptr);
  void* g = GlobalAllocLock(0, 10);
  EXPECT_EQ(HeapBlockSize(g), 10u);
  GlobalUnlockFree(g);
  GlobalUnlockFree(nullptr);
}

}  // namespace
}  // namespace orvex::test
