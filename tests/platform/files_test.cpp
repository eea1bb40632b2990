#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_folder.h"

namespace {

namespace plat = orvex::platform;
using orvex::test::TempFolder;

TEST(Files, InsideFolderComparesWholeComponents) {
  struct Case {
    const char *path, *folder;
    bool inside;
  } cases[] = {
      {"/tmp/Dat123", "/tmp/", true},  {"/tmp/Dat123", "/tmp", true}, {"/tmpx/Dat123", "/tmp", false},
      {"/tmp", "/tmp/", false},         {"/tmp/", "/tmp", false},      {"/var/tmp/a", "/tmp", false},
      {"/tmp/a/b", "/tmp/a", true},     {"/a", "/", true},             {"relative", "", false},
  };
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
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", t.path().c_str(), 1);
  EXPECT_EQ(plat::tempPath(), t.path() + "/");
  ::setenv("TMPDIR", (t.path() + "/gone").c_str(), 1);
  EXPECT_EQ(plat::tempPath(), "/tmp/");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

TEST(Files, NamesAreFoundWithoutRegardToCase) {
  TempFolder t;
  std::string upper = t.write("ORVEX.INI", "x");
  EXPECT_EQ(plat::findNoCase(t.path(), "orvex.ini"), upper);
  EXPECT_EQ(plat::resolveNoCase(t.file("Orvex.ini")), upper);
  EXPECT_EQ(plat::resolveNoCase(t.file("Other.ini")), t.file("Other.ini"));
  std::string exact = t.write("orvex.ini", "y");
  EXPECT_EQ(plat::findNoCase(t.path(), "orvex.ini"), exact);  // an exact match wins
  EXPECT_FALSE(plat::findNoCase(t.file("nofolder"), "a"));
}

TEST(Files, PathParts) {
  EXPECT_EQ(plat::fileNamePart("C:\\Orvex\\Detcore.dll"), "Detcore.dll");
  EXPECT_EQ(plat::fileNamePart("/a/b.ini"), "b.ini");
  EXPECT_EQ(plat::folderPart("/a/b.ini"), "/a/");
  EXPECT_EQ(plat::folderPart("b.ini"), "");
  EXPECT_EQ(plat::joinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(plat::joinPath("/a", "b"), "/a/b");
}

}  // namespace
