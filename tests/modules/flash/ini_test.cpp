// The flash keys of the module ini: a golden file written from defaults, reading with
// missing sections, default procedures keeping only their delay keys, a long section list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modules/flash/core/flash_ini.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace orvex::flash {
namespace {

// Binary mode keeps the "\r\n" line ends, so two files compare byte for byte. A file that cannot
// be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// GoogleTest builds a new fixture for each test, so no test sees another's ini. dir must stay
// declared before ini, whose initialiser calls dir.path().
struct FlashIni : ::testing::Test {
  test::TempFolder dir;
  std::string ini = dir.path() + "/Strobix.ini";
  CFlashProcedure user(const char* name) {
    CFlashProcedure p;
    p.SetDefaults();
    p.strName = name;
    return p;
  }
};

TEST_F(FlashIni, WrittenFromDefaults) {
  CFlashSettingParam s;
  CFlashProcedure p = user("First");
  // Seven significant digits, one more than the ini keeps, so the rounding to 1.23457e-06 shows
  // both in the text and on reading back.
  p.delay.dTimeZero = 1.234567e-6;
  s.AddProcedure(&p);
  // p can be reused because AddProcedure stored a copy; the first entry keeps its name and its
  // TimeZero.
  p = user("Second");
  p.steps[1].nUnit = 2;
  p.operands[0].nIndex = -1;
  p.operands[0].strFilePath = "/data/lamp.txp";
  s.AddProcedure(&p);
  s.nSelect = 1;
  CFlashIniState state;
  state.delayDialog = RECT{10, 20, 310, 220};
  state.bOpenDelayDialog = 0;
  WriteFlashSettings(ini, s, state);
  const std::string golden = std::string(FLASH_GOLDEN_DIR) + "Strobix_defaults.ini";
  // With FLASH_WRITE_GOLDEN set, the golden file is replaced by the present output, and the
  // comparison below then matches it by construction. The temporary stream closes at the end of
  // this statement, before the file is read again.
  if (std::getenv("FLASH_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << slurp(ini);
  EXPECT_EQ(slurp(ini), slurp(golden));
  EXPECT_NE(slurp(ini).find("Delay_TimeZero=1.23457e-06\r\n"), std::string::npos);
  // The RECT holds edges but the ini holds left, top, width and height: 310 - 10 = 300 and 220 -
  // 20 = 200. Reading adds them back.
  EXPECT_NE(slurp(ini).find("DelayDialog=10,20,300,200\r\n"), std::string::npos);

  // Read back: the same procedures; TimeZero as written (six digits).
  CFlashSettingParam back;
  CFlashIniState read;
  ReadFlashSettings(ini, back, read);
  ASSERT_EQ(back.procedures.size(), 2u);
  EXPECT_EQ(back.nSelect, 1);
  EXPECT_EQ(back.GetProcedureAt(0)->delay.dTimeZero, 1.23457e-06);
  EXPECT_EQ(back.GetProcedureAt(1)->steps[1].nUnit, 2);
  EXPECT_EQ(back.GetProcedureAt(1)->operands[0].nIndex, -1);
  EXPECT_EQ(back.GetProcedureAt(1)->operands[0].strFilePath, "/data/lamp.txp");
  EXPECT_EQ(back.GetProcedureAt(1)->operators, (std::vector<int>{1, 1, 1, 1, 3}));
  EXPECT_EQ(read.delayDialog.left, 10);
  EXPECT_EQ(read.delayDialog.top, 20);
  EXPECT_EQ(read.delayDialog.right, 310);
  EXPECT_EQ(read.delayDialog.bottom, 220);
}

TEST_F(FlashIni, MissingSectionsAreSkippedAndTheNextWriteRenumbers) {
  CFlashSettingParam s;
  CFlashProcedure a = user("One"), b = user("Three");
  WriteProcedure(ini, a, "Meas1");
  WriteDelayKeys(ini, a, "Meas1");
  WriteProcedure(ini, b, "Meas3");
  WriteDelayKeys(ini, b, "Meas3");
  // Count is written by hand and covers numbers 1 to 3, although no Meas2 section exists. The
  // reader has to pass over the gap and not stop there.
  platform::writeProfileString(ini, "Measurement List", "Count", "3");
  CFlashIniState state;
  ReadFlashSettings(ini, s, state);
  ASSERT_EQ(s.procedures.size(), 2u);
  EXPECT_EQ(s.GetProcedureAt(0)->strName, "One");
  EXPECT_EQ(s.GetProcedureAt(1)->strName, "Three");
  // Sections are numbered by position in the list, so "Three", now the second entry, goes to Meas2
  // and Count drops to 2.
  WriteFlashSettings(ini, s, state);
  EXPECT_EQ(platform::profileInt(ini, "Measurement List", "Count", 0), 2);
  EXPECT_EQ(platform::profileString(ini, "Meas2", "MeasName"), "Three");
  // Meas3 stays in the file, unread.
  EXPECT_EQ(platform::profileString(ini, "Meas3", "MeasName"), "Three");
}

TEST_F(FlashIni, DefaultProceduresKeepOnlyTheirDelayKeys) {
  // No "Measurement List" count is written here, yet the default section is found. Keys left out
  // of it take the reader's fallback values.
  platform::writeProfileString(ini, "Default Meas1", "MeasName", "Factory");
  platform::writeProfileString(ini, "Default Meas1", "Info2_UnitID", "1");
  CFlashSettingParam s;
  CFlashIniState state;
  ReadFlashSettings(ini, s, state);
  ASSERT_EQ(s.procedures.size(), 1u);
  CFlashProcedure* p = s.GetProcedureAt(0);
  EXPECT_EQ(p->bDefault, 1);
  EXPECT_EQ(p->strName, "Factory");
  // The ini defaults of the delay and step keys.
  EXPECT_EQ(p->delay.dStart, -10.0);
  EXPECT_EQ(p->delay.dEnd, 30.0);
  EXPECT_EQ(p->delay.dTimeZero, -10.0);
  EXPECT_EQ(p->delay.dCurrentDelay, 0.49);
  EXPECT_EQ(p->steps[1].bPauseFlag, 1);
  // The reader's fallback is 300, while a procedure fresh from SetDefaults has 700. The two sets
  // of defaults are separate and must not be merged.
  EXPECT_EQ(p->steps[1].judge.dCursor2, 300.0);
  EXPECT_EQ(p->steps[1].wKind, 10);  // from the step position
  // One edit of each kind: the name is dropped by the write and reads back as "Factory", while the
  // delay step is a delay key and survives as 2.5.
  p->strName = "Edited";
  p->delay.dStep = 2.5;
  WriteFlashSettings(ini, s, state);
  CFlashSettingParam again;
  ReadFlashSettings(ini, again, state);
  ASSERT_EQ(again.procedures.size(), 1u);
  EXPECT_EQ(again.GetProcedureAt(0)->strName, "Factory");
  EXPECT_EQ(again.GetProcedureAt(0)->delay.dStep, 2.5);
  // No flash section at all: no procedure, Select 0.
  CFlashSettingParam none;
  ReadFlashSettings(dir.path() + "/Empty.ini", none, state);
  EXPECT_TRUE(none.procedures.empty());
  EXPECT_EQ(none.nSelect, 0);
  // Select 0 does not mean that a procedure exists; with an empty list the pointer is null, so
  // callers have to test the pointer.
  EXPECT_EQ(none.GetProcedure(), nullptr);
}

TEST_F(FlashIni, SectionsBeyondTheFirstKilobyteOfNamesAreRead) {
  // Each name has 28 to 30 characters, about 3.5 kB in total, and all are written before Meas1. A
  // reader with a fixed 1 kB name buffer would miss the sections that matter.
  for (int i = 0; i < 120; ++i)
    platform::writeProfileString(ini, ("Graph Setup Section Number " + std::to_string(i)).c_str(), "K", "1");
  CFlashProcedure p = user("Late");
  WriteProcedure(ini, p, "Meas1");
  platform::writeProfileString(ini, "Measurement List", "Count", "1");
  std::vector<std::string> names;
  ReadIniSectionNames(ini, names);
  // The 120 filler sections plus Meas1 and "Measurement List".
  EXPECT_EQ(names.size(), 122u);
  EXPECT_EQ(IniSectionExists(ini, "Meas1"), 1);
  // Section names are matched with case.
  EXPECT_EQ(IniSectionExists(ini, "meas1"), 0);
  CFlashSettingParam s;
  CFlashIniState state;
  ReadFlashSettings(ini, s, state);
  ASSERT_EQ(s.procedures.size(), 1u);
  EXPECT_EQ(s.GetProcedureAt(0)->strName, "Late");
}

}  // namespace
}  // namespace orvex::flash
