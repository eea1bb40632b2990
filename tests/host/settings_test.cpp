// Module sections, the host ini and the condition register.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/settings.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using host::ParseModuleSection;
using host::ToolList;

// Builds a section in the form the parser is handed: each line ends with a null and one more null
// closes the block, so {"A=a.dll", "B=b.dll"} becomes A=a.dll, null, B=b.dll, null, null. With no
// lines, only the closing null is left, followed by the string's own terminator.
std::string block(const std::vector<std::string>& lines) {
  std::string b;
  for (const std::string& line : lines) b += line + '\0';
  return b + '\0';
}

// Joins name and path back into the ini form, so one vector comparison checks count, order and
// both texts. The other fields of an entry, such as hModule or nChannel, are not compared.
std::vector<std::string> names(const ToolList& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(std::string(e.szName) + "=" + e.szPath);
  return out;
}

TEST(ModuleSection, ParsesLinesUntilAMalformedOne) {
  // D0 to D100 is one entry more than the list takes, so the last one kept must be D99.
  std::vector<std::string> hundredAndOne;
  for (int i = 0; i < 101; ++i) hundredAndOne.push_back("D" + std::to_string(i) + "=x.dll");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  // A malformed line stops the parse, while a semicolon line is only skipped: after "C" the valid
  // D=d.dll is lost, but after ";A=a.dll" the B entry still arrives. Only the first equals sign
  // splits a line, so A=x=y.dll gives the path x=y.dll.
  const std::vector<Case> cases = {
      {"two entries", {"A=a.dll", "B=b.dll"}, {"A=a.dll", "B=b.dll"}},
      {"third line without equals ends it", {"A=a.dll", "B=b.dll", "C", "D=d.dll"}, {"A=a.dll", "B=b.dll"}},
      {"equals as last character ends it", {"A=a.dll", "B=", "C=c.dll"}, {"A=a.dll"}},
      {"semicolon key adds nothing", {";A=a.dll", "B=b.dll"}, {"B=b.dll"}},
      {"value keeps further equals", {"A=x=y.dll"}, {"A=x=y.dll"}},
      {"empty key is kept", {"=a.dll"}, {"=a.dll"}},
      {"empty section", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolList list(3);  // emptied first
    // The block is a temporary that lives until this call returns, so the pointer must not be kept
    // for a later statement.
    ParseModuleSection(block(c.lines).data(), list);
    EXPECT_EQ(names(list), c.expected);
  }
  ToolList list;
  ParseModuleSection(block(hundredAndOne).data(), list);
  ASSERT_EQ(list.size(), 100u);
  EXPECT_STREQ(list.back().szName, "D99");
  // A null section counts as an empty one and has to clear the hundred entries left by the call
  // before.
  ParseModuleSection(nullptr, list);
  EXPECT_TRUE(list.empty());
}

// Names keep 127 characters and paths 259. The comparison reads each field up to its first null,
// so it also fails if a cut text is left without a terminator.
TEST(ModuleSection, LongNamesAndPathsAreCutToTheirFields) {
  ToolList list;
  std::string longName(300, 'n'), longPath(400, 'p');
  ParseModuleSection(block({longName + "=" + longPath}).data(), list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::string(list[0].szName), longName.substr(0, 127));
  EXPECT_EQ(std::string(list[0].szPath), longPath.substr(0, 259));
}

TEST(ModuleSection, EntriesCompareByEveryField) {
  host::tagTOOL_PARAM a, b;
  a.setName("X");
  b.setName("X");
  EXPECT_TRUE(a == b);
  b.nChannel = 2;
  EXPECT_FALSE(a == b);
  // Back to 0, the value a still has, so that the rectangle is the only difference in the last
  // check.
  b.nChannel = 0;
  b.rect.right = 1;
  EXPECT_FALSE(a == b);
}

TEST(HostIni, ReadsItsSectionsAndKeys) {
  TempFolder dir;
  // ImageName holds the name of another key, not a path: Logo leads to Logo=splash.bmp.
  // ProductNumber and the measurement bar have no key here, so their fields must keep the values
  // they had before the read.
  std::string ini = dir.write("Orvex.ini",
                              "[About]\r\nSoftwareName=Orvex\r\nSupportOS=Linux\r\n"
                              "[SplashImage]\r\nImageName=Logo\r\nLogo=splash.bmp\r\n"
                              "[ORVEX_DEVICE]\r\nDet=Detcore.dll\r\n"
                              "[Standard Measurement]\r\nDataName=/data/Run\r\n"
                              "[Main]\r\nMonitorStart=false\r\nShowSelectBar=1\r\nFileType=1\r\n"
                              "[ORVEX_APPLICATION]\r\nStd=Basix.dll\r\nAbs=Densimod.dll\r\n"
                              "[ApplicationEx]\r\nStartApplication=1\r\n");
  host::tagHOSTSETTING s;
  s.productNumber = "kept";
  host::ReadHostSettings(ini, s);
  host::ReadModuleList(ini, s);
  EXPECT_EQ(s.softwareName, "Orvex");
  EXPECT_EQ(s.productNumber, "kept");
  EXPECT_EQ(s.supportOS, "Linux");
  EXPECT_EQ(s.splashImagePath, "splash.bmp");
  EXPECT_EQ(names(s.devices), (std::vector<std::string>{"Det=Detcore.dll"}));
  EXPECT_EQ(names(s.modules), (std::vector<std::string>{"Std=Basix.dll", "Abs=Densimod.dll"}));
  EXPECT_EQ(s.dataName, "/data/Run");
  EXPECT_FALSE(s.monitorStart);
  EXPECT_FALSE(s.showSelectBar);  // only "TRUE" is true
  EXPECT_TRUE(s.showMeasurementBar);
  EXPECT_EQ(s.fileType, 1);
  EXPECT_EQ(s.startApplication, 1);

  // Any handle other than zero marks an entry as loaded; no library is opened here. Std is
  // therefore written and Abs, still at zero, is left out.
  s.modules[0].hModule = 5;  // only loaded modules are written back
  // Both values were read as 1, so finding 0 in the new file shows that the current settings are
  // written.
  s.startApplication = 0;
  s.fileType = 0;
  std::string out = dir.file("out.ini");
  ASSERT_TRUE(host::WriteModuleList(out, s));
  ASSERT_TRUE(host::WriteMainKeys(out, s));
  EXPECT_EQ(platform::profileSectionLines(out, "ORVEX_APPLICATION"), (std::vector<std::string>{"Std=Basix.dll"}));
  EXPECT_EQ(platform::profileString(out, "ApplicationEx", "StartApplication"), "0");
  EXPECT_EQ(platform::profileString(out, "Main", "FileType"), "0");
  // The fallback text comes back only when the key is missing, which shows that MonitorStart is
  // not among the keys written.
  EXPECT_EQ(platform::profileString(out, "Main", "MonitorStart", "absent"), "absent");
}

TEST(ConditionRegister, FallsBackToFactoryDefaultAndListsFolders) {
  TempFolder dir;
  std::string root = dir.file("Setting");
  std::filesystem::create_directories(root + "/Blue");
  std::filesystem::create_directories(root + "/Red");
  struct Case {
    const char* name;
    std::string selected, previous;
    std::string expectSelected, expectPrevious;
    std::vector<std::string> expectList;
  };
  // A name counts only if it is a folder directly under the root. "../Setting/Red" does lead to an
  // existing folder, so a plain existence check would accept it. An empty previous name stays
  // empty and drops PreviousSetting from the list, whereas a deleted one becomes FactoryDefault
  // and keeps it.
  const std::vector<Case> cases = {
      {"existing folders", "Red", "Blue", "Red", "Blue", {"FactoryDefault", "PreviousSetting", "Blue", "Red"}},
      {"deleted folders", "Gone", "Gone", "FactoryDefault", "FactoryDefault",
       {"FactoryDefault", "PreviousSetting", "Blue", "Red"}},
      {"no previous", "Red", "", "Red", "", {"FactoryDefault", "Blue", "Red"}},
      {"names that leave the root", "../Setting/Red", "/etc", "FactoryDefault", "FactoryDefault",
       {"FactoryDefault", "PreviousSetting", "Blue", "Red"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mng = dir.write("Setting/Setting.mng", "[Selected setting]\r\nSelectSetting=" + c.selected +
                                                           "\r\nPreviousSetting=" + c.previous +
                                                           "\r\nStartWaitTime=3\r\nPreviousStart=TRUE\r\n");
    host::tagHOSTSETTING s;
    host::ReadConditionRegister(mng, root, s);
    EXPECT_EQ(s.selectSetting, c.expectSelected);
    EXPECT_EQ(s.previousSetting, c.expectPrevious);
    EXPECT_EQ(s.startWaitTime, 3);
    EXPECT_TRUE(s.previousStart);
    std::vector<std::string> list = s.conditions;
    // The one or two fixed entries must come first in their order; only the folder names behind
    // them are sorted, as a directory listing promises no order.
    std::sort(list.begin() + (c.expectPrevious.empty() ? 1 : 2), list.end());
    EXPECT_EQ(list, c.expectList);
  }
}

TEST(ConditionRegister, DefaultsWithoutAFileAndWritesTheFourKeys) {
  TempFolder dir;
  host::tagHOSTSETTING s;
  // Neither the file nor the root folder exists, so the fields checked below hold their defaults
  // and the list has no folder names.
  host::ReadConditionRegister(dir.file("none.mng"), dir.file("Setting"), s);
  EXPECT_EQ(s.selectSetting, "FactoryDefault");
  EXPECT_EQ(s.startWaitTime, 10);
  EXPECT_FALSE(s.previousStart);
  EXPECT_EQ(s.conditions, (std::vector<std::string>{"FactoryDefault"}));
  // No folder Red exists here: writing stores the name as it stands, and only reading checks it.
  s.previousSetting = "Red";
  s.startWaitTime = 4;
  std::string mng = dir.file("out.mng");
  ASSERT_TRUE(host::WriteConditionRegister(mng, s));
  // Comparing the whole section also fixes the order of the keys, the spelling FALSE and that no
  // fifth key is added.
  EXPECT_EQ(platform::profileSectionLines(mng, "Selected setting"),
            (std::vector<std::string>{"SelectSetting=FactoryDefault", "PreviousSetting=Red", "StartWaitTime=4",
                                      "PreviousStart=FALSE"}));
}

}  // namespace
}  // namespace orvex::test
