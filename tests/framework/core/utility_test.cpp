// The framework's helpers on Linux: whole-file writes that replace a file only when whole,
// path checks, profile values and the clipboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <thread>

#include "framework/core/utility.h"
#include "platform/window.h"
#include "support/qt_app.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Drives the file, profile, clipboard and folder helpers and checks both their answers and what
// they leave behind. The file tests work in a TempFolder and look at results with
// TempFolder::read, so a write is judged apart from the framework's own reader. State that belongs
// to the whole process, such as the file-size limit, the SIGXFSZ action, the clipboard and the
// folder-browse handler, is put back or emptied before the test ends, because a later test in the
// same run would see it. Tests that use the clipboard or widgets call qtApp() first.
TEST(FrameworkFiles, WholeWritesAndReads) {
  TempFolder folder;
  std::string path = folder.file("a.bin");
  uint32_t n = 99;
  EXPECT_FALSE(WriteBufferToFile(path.c_str(), nullptr, 4, &n));
  EXPECT_FALSE(WriteBufferToFile("", "abcd", 4, &n));
  // The refused write with a null source must leave no contents under the path.
  EXPECT_FALSE(TempFolder::read(path).size());
  ASSERT_TRUE(WriteBufferToFile(path.c_str(), "abcd", 4, &n));
  EXPECT_EQ(n, 4u);
  // Zero-filled, so the four bytes read are followed by the terminator EXPECT_STREQ needs.
  char buffer[8] = {};
  ASSERT_TRUE(ReadFileToBuffer(path.c_str(), buffer, 8, &n));
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(GetFileSizeByName(path.c_str()), 4);
  // An empty path answers -1 but a missing file answers 0, so a size of 0 does not prove that the
  // file exists.
  EXPECT_EQ(GetFileSizeByName(""), -1);
  EXPECT_EQ(GetFileSizeByName(folder.file("none").c_str()), 0);
  EXPECT_FALSE(ReadFileToBuffer(folder.file("none").c_str(), buffer, 8, &n));
  // A folder that takes no new file keeps the old one.
  EXPECT_FALSE(WriteBufferToFile(folder.file("no/such/folder/a.bin").c_str(), "xy", 2, &n));
}

// Paths that are no regular file read nothing at once (a FIFO was waited on), and a file
// larger than an int counts measures 0 (it once measured as a 2 GiB file and was read cut).
TEST(FrameworkFiles, OnlyRegularFilesAreReadAndMeasured) {
  TempFolder folder;
  for (const BadPath& bad : badPaths(folder, "a.bin")) {
    SCOPED_TRACE(bad.kind);
    char buffer[8] = {};
    uint32_t n = 99;
    // The huge file is the one bad path that can be read: its first 8 bytes fill the buffer, yet
    // its size is still answered as 0.
    const bool huge = bad.kind == std::string("huge sparse file");
    EXPECT_EQ(ReadFileToBuffer(bad.path.c_str(), buffer, 8, &n) != 0, huge);
    EXPECT_EQ(GetFileSizeByName(bad.path.c_str()), 0);
  }
}

// Writes 4096 bytes under a limit of 1024, so the write fails midway, then checks that the old
// contents survive and nothing else stays in the folder.
TEST(FrameworkFiles, PartialWriteKeepsTheOldFile) {
  TempFolder folder;
  std::string path = folder.write("a.bin", "old contents");
  std::string big(4096, 'n');
  // The file-size limit cuts the write short, as a full disk would.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // The default action of SIGXFSZ ends the process; ignored, the signal lets the write fail with
  // an error instead.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. With the hard limit untouched, an ordinary process may raise
  // it again afterwards.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  uint32_t n = 0;
  BOOL ok = WriteBufferToFile(path.c_str(), big.data(), static_cast<int>(big.size()), &n);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // Checked only after the limit and the signal action are back, so the test's own output is not
  // cut by them.
  EXPECT_FALSE(ok);
  EXPECT_LT(n, big.size());
  EXPECT_EQ(TempFolder::read(path), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

TEST(FrameworkFiles, SavePathNeedsAnAbsoluteFileName) {
  struct Case {
    const char* path;
    BOOL ok;
  } cases[] = {{"/tmp/a.STD", 1}, {"relative/a.STD", 0}, {"//server/share/a", 1}, {"/tmp/", 0}, {"", 0}};
  // A path passes when it begins with a slash and ends in a name: "/tmp/" has nothing after its
  // last separator, and "relative/a.STD" has no root.
  for (const Case& c : cases) EXPECT_EQ(CheckSavePath(c.path, 10, false), c.ok) << c.path;
  EXPECT_TRUE(CheckSavePath("/tmp/a.STD", 1000, true));
  // Holds on a disk of any size: with less than 4294967295 bytes free the check must refuse, and
  // with more the second operand is false.
  EXPECT_FALSE(CheckSavePath("/tmp/a.STD", 0xFFFFFFFFu, true) && GetDriveFreeSpace("/tmp/a.STD") < 4294967295.0);
  EXPECT_GT(GetDriveFreeSpace("/tmp/a"), 0.0);
}

// Only the word "true", in any case, reads as true. "yes" and "1" read as false even with a
// default of TRUE, because the default serves missing keys only.
TEST(FrameworkProfile, BoolsAndDoubles) {
  TempFolder folder;
  std::string ini = folder.write("p.ini", "[S]\r\nA=tRuE\r\nB=yes\r\nC=1\r\nD=\r\nE=2.5\r\n");
  EXPECT_TRUE(ReadProfileBool("S", "A", FALSE, ini));
  EXPECT_FALSE(ReadProfileBool("S", "B", TRUE, ini));
  EXPECT_FALSE(ReadProfileBool("S", "C", TRUE, ini));
  EXPECT_FALSE(ReadProfileBool("S", "missing", FALSE, ini));
  EXPECT_TRUE(ReadProfileBool("S", "missing", TRUE, ini));
  // The default itself is cut to six significant digits, so 0.1234567 comes back as 0.123457.
  EXPECT_DOUBLE_EQ(ReadProfileDouble("S", "missing", 0.1234567, ini), 0.123457);
  // A key that is present but empty gives 0.0, not the default 5.0.
  EXPECT_EQ(ReadProfileDouble("S", "D", 5.0, ini), 0.0);
  EXPECT_EQ(ReadProfileDouble("S", "E", 5.0, ini), 2.5);
  ASSERT_TRUE(WriteProfileDouble("S", "F", 1234.5678, ini));
  std::string text;
  // Six significant digits turn 1234.5678 into "1234.57"; the answer is the length of that text,
  // 7.
  EXPECT_EQ(ReadProfileString("S", "F", "", text, ini), 7);
  EXPECT_EQ(text, "1234.57");
}

TEST(FrameworkClipboard, TextAndFiles) {
  qtApp();
  TempFolder folder;
  std::string from = folder.write("from.txp", "@0 data");
  std::string target = folder.file("to.txp");
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_TRUE(CClipboardHelper::SetStrings({"a\t1\r\n", "b\t2\r\n"}));
  std::string io;
  EXPECT_EQ(CClipboardHelper::GetText(&io), 1);
  EXPECT_EQ(io, "a\t1\r\nb\t2\r\n");
  EXPECT_EQ(CClipboardHelper::PasteFiles(&target), 1);  // no file list
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(from))});
  // The clipboard takes ownership of the QMimeData, so the test must not delete it.
  clipboard->setMimeData(data);
  EXPECT_TRUE(CClipboardHelper::IsFormatAvailable("text/uri-list"));
  // GetText uses its string both ways: it enters as the path for a pasted file and leaves as the
  // text. The earlier call overwrote it, so the path is set again.
  io = target;
  EXPECT_EQ(CClipboardHelper::GetText(&io), 0);
  EXPECT_EQ(TempFolder::read(target), "@0 data");
  // Away from the desktop's thread there is no clipboard: told apart from a copy.
  int answer = 0;
  // Joined before answer is read, so the two threads never touch it at once.
  std::thread([&] { answer = CClipboardHelper::PasteFiles(&target); }).join();
  EXPECT_EQ(answer, -1);
  EXPECT_TRUE(CClipboardHelper::Empty());
}

TEST(FrameworkFolders, BrowseOffersTheStartWithoutItsSeparator) {
  TempFolder folder;
  std::string seen, title, prompt;
  CFolderSelect::SetHandler([&](const std::string& start, const std::string& t, const std::string& p) {
    seen = start, title = t, prompt = p;
    return std::optional<std::string>(folder.path());
  });
  CFolderSelect select(0, nullptr, nullptr, 5, 0);
  select.SetPath((folder.path() + "/").c_str());
  EXPECT_EQ(select.Browse(), 1);
  EXPECT_EQ(seen, folder.path());
  EXPECT_EQ(title, "Select Folder");
  EXPECT_EQ(prompt, "Please select folder.");
  EXPECT_EQ(std::string(select.GetPath()), folder.path());
  // An empty optional stands for a cancelled dialog, which Browse answers with 2 instead of 1.
  CFolderSelect::SetHandler([](const std::string&, const std::string&, const std::string&) {
    return std::optional<std::string>();
  });
  select.SetTitle("Folder");
  EXPECT_EQ(select.Browse(), 2);
  // Removed so that no later test meets a handler that cancels each request.
  CFolderSelect::SetHandler({});
}

TEST(FrameworkFolders, FrameAncestorIsTheSizableWindow) {
  qtApp();
  QWidget top;
  QWidget child(&top);
  HWND topKey = platform::registerWindow(&top, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  HWND childKey = platform::registerWindow(&child, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_EQ(FindFrameAncestor(childKey), topKey);
  // A fixed size makes the minimum and maximum equal, so the window can no longer be resized and
  // the search finds no frame.
  top.setFixedSize(100, 100);
  EXPECT_EQ(FindFrameAncestor(childKey), 0u);
  EXPECT_EQ(FindFrameAncestor(0), 0u);
}

}  // namespace
}  // namespace orvex::test
