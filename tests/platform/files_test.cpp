/*
 * Checks the path and file helpers against real files in temporary folders, made by the tests that
 * need them. Reading is tried with good and refused paths, and replacing is checked by the content
 * and permission bits read back from the disk. The refusal note belongs to a thread, while TMPDIR
 * and the host program folder belong to the whole process, so the tests that change these two put
 * them back before they end.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace {

namespace plat = orvex::platform;
using orvex::test::TempFolder;

// Only regular files no larger than the reader's bound are read; folders, FIFOs, devices,
// loops of symbolic links and oversized files are refused at once, each with its reason.
TEST(Files, OnlyRegularFilesAreRead) {
  orvex::test::TempFolder dir;
  struct Case {
    std::string path;
    bool ok;
    std::string why;
  };
  std::vector<Case> cases = {
      {dir.write("a.txt", "abc\r\n"), true, ""},
      {dir.write("empty.txt", ""), true, ""},
      {dir.file("missing"), false, "No such file"},
      {"/dev/null", false, "not a regular file (a device)"},
      {"", false, "no file name"},
  };
  for (const orvex::test::BadPath& bad : orvex::test::badPaths(dir, "x.txt"))
    cases.push_back({bad.path, false, orvex::test::badPathReason(bad, 1u << 20)});
  // The oversized file has to come last from badPaths: 3 GiB, or 3221225472 bytes, against the
  // bound of 1u << 20, or 1048576.
  EXPECT_EQ(cases.back().why, "too large (3221225472 bytes; at most 1048576)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The text starts filled, so that a refusal that leaves the caller's old content in place is
    // caught.
    std::string text = "stale", why;
    EXPECT_EQ(plat::readRegularFile(c.path, text, &why, 1u << 20), c.ok);
    if (c.ok) EXPECT_EQ(text, orvex::test::TempFolder::read(c.path));
    else EXPECT_TRUE(text.empty());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    plat::FileImage image;
    EXPECT_EQ(plat::readRegularFile(c.path, image, &why, 1u << 20), c.ok);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::string text, why;
  // a.txt holds five bytes, "abc" and CR LF. A bound of 4 refuses it and 5 accepts it, so a file
  // exactly as large as the bound is still read.
  EXPECT_FALSE(plat::readRegularFile(dir.file("a.txt"), text, &why, 4));
  EXPECT_EQ(why, "too large (5 bytes; at most 4)");
  EXPECT_TRUE(plat::readRegularFile(dir.file("a.txt"), text, &why, 5));
  // A caller's buffer: no memory refuses the file.
  size_t read = 0;
  // The size is within the bound of 5, so the refusal can only come from the null that the
  // callback returns.
  EXPECT_FALSE(plat::readRegularFileInto(dir.file("a.txt"), 5, [](size_t) -> void* { return nullptr; }, read, &why));
  EXPECT_EQ(why, "no memory for its 5 bytes");
}

// A refusal noted on one thread is that thread's, "<file>: <cause>", until cleared.
TEST(Files, RefusalsAreNotedPerThread) {
  plat::clearFileRefusal();
  plat::noteFileRefused("/d/a.cmp", "the file is cut short");
  EXPECT_EQ(plat::lastFileRefusal(), "/d/a.cmp: the file is cut short");
  std::string other = "unset";
  // The join comes before other is read, so the two threads never touch it at once.
  std::thread([&] { other = plat::lastFileRefusal(); }).join();
  EXPECT_EQ(other, "");
  plat::clearFileRefusal();
  EXPECT_EQ(plat::lastFileRefusal(), "");
}

// A replacement is whole or not at all, keeps an existing file's permissions and goes to a
// symbolic link's target.
TEST(Files, ReplacingContents) {
  orvex::test::TempFolder dir;
  std::string file = dir.write("a.ini", "old");
  ::chmod(file.c_str(), 0640);
  EXPECT_TRUE(plat::replaceFileContents(file, "new", 3));
  EXPECT_EQ(orvex::test::TempFolder::read(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits in the comparison, so a replacement may not gain one
  // of them either.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ::symlink(file.c_str(), dir.file("link").c_str());
  EXPECT_TRUE(plat::replaceFileContents(dir.file("link"), "linked", 6, false));
  EXPECT_EQ(orvex::test::TempFolder::read(file), "linked");
  EXPECT_FALSE(plat::replaceFileContents(dir.file("no/such/folder/x"), "x", 1));
  EXPECT_FALSE(plat::replaceFileContents(dir.path(), "x", 1));  // a folder is not replaced
  EXPECT_FALSE(plat::replaceFileContents("", "x", 1));
}

TEST(Files, InsideFolderComparesWholeComponents) {
  struct Case {
    const char *path, *folder;
    bool inside;
  } cases[] = {
      {"/tmp/Dat123", "/tmp/", true},  {"/tmp/Dat123", "/tmp", true}, {"/tmpx/Dat123", "/tmp", false},
      {"/tmp", "/tmp/", false},         {"/tmp/", "/tmp", false},      {"/var/tmp/a", "/tmp", false},
      {"/tmp/a/b", "/tmp/a", true},     {"/a", "/", true},             {"relative", "", false},
  };
  // A plain prefix test would take /tmpx/Dat123 to be in /tmp. A folder is not inside itself, and
  // a trailing slash on either side does not change that.
  for (const auto& c : cases) EXPECT_EQ(plat::isInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(Files, TempDirsAreUniquePrivateFolders) {
  TempFolder parent;
  std::string a = plat::makeTempDir(parent.path(), "Dat");
  std::string b = plat::makeTempDir(parent.path(), "Dat");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(plat::isInsideFolder(a, parent.path()));
  EXPECT_EQ(plat::fileNamePart(a).substr(0, 3), "Dat");
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(plat::makeTempDir(parent.file("missing"), "Dat").empty());
}

TEST(Files, TempPathFollowsTmpdir) {
  TempFolder t;
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv may change or free the text that getenv points to.
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", t.path().c_str(), 1);
  EXPECT_EQ(plat::tempPath(), t.path() + "/");
  ::setenv("TMPDIR", (t.path() + "/gone").c_str(), 1);
  // A TMPDIR that names no existing folder is passed over for /tmp/.
  EXPECT_EQ(plat::tempPath(), "/tmp/");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  TempFolder t;
  std::string upper = t.write("ORVEX.INI", "x");
  EXPECT_EQ(plat::findNoCase(t.path(), "orvex.ini"), upper);
  EXPECT_EQ(plat::resolveNoCase(t.file("Orvex.ini")), upper);
  // With no match in any case, the path comes back as it was given.
  EXPECT_EQ(plat::resolveNoCase(t.file("Other.ini")), t.file("Other.ini"));
  // From here two names match without regard to case, which needs a file system that tells them
  // apart.
  std::string exact = t.write("orvex.ini", "y");
  EXPECT_EQ(plat::findNoCase(t.path(), "orvex.ini"), exact);  // an exact match wins
  EXPECT_FALSE(plat::findNoCase(t.file("nofolder"), "a"));
}

TEST(Files, PathParts) {
  EXPECT_EQ(plat::fileNamePart("C:\\Orvex\\Detcore.dll"), "Detcore.dll");
  EXPECT_EQ(plat::fileNamePart("/a/b.ini"), "b.ini");
  EXPECT_EQ(plat::folderPart("/a/b.ini"), "/a/");
  EXPECT_EQ(plat::folderPart("b.ini"), "");
  // Slashes on both sides of the joint become one, and a missing one is added.
  EXPECT_EQ(plat::joinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(plat::joinPath("/a", "b"), "/a/b");
}

TEST(Files, HostProgramFolderIsTheExecutablesUnlessReplaced) {
  std::string exe = plat::hostProgramFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), '/');
  EXPECT_TRUE(plat::isFolder(exe));
  plat::setHostProgramFolder("/tmp/elsewhere");
  EXPECT_EQ(plat::hostProgramFolder(), "/tmp/elsewhere/");
  // This call drops the replacement, which would otherwise stay in force for later tests in the
  // process.
  plat::setHostProgramFolder("");
  EXPECT_EQ(plat::hostProgramFolder(), exe);
}

}  // namespace
