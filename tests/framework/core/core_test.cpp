// The framework core in-process: entry answers, open and close, events, settings, ids,
// the bindings and the measurement run, over the test host.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <thread>

#include "core_fixture.h"
#include "framework/core/graph_parameter.h"
#include "framework/core/strings.h"
#include "platform/binding.h"
#include "platform/profile.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// The data pool is the host's to initialise; here the tests do it once.
const bool g_pool = InitialiseDataPool();

TEST(FrameworkRecords, MeasureItemIsTheStatusHead) {
  ASSERT_TRUE(g_pool);
  tagSOVMES_DEVICE_STATUS s{7, 3, 12, 2, 1, 4, -1, 9, 1, 0};
  tagSOVMES_MEASURE_ITEM item{};
  EXPECT_EQ(MakeMeasureItem(&item, &s), 1);
  // Compares bytes, so the status record must go on starting with the fields of the measure item,
  // in the same order and sizes.
  EXPECT_EQ(std::memcmp(&item, &s, sizeof item), 0);
  EXPECT_EQ(MakeMeasureItem(nullptr, &s), 0);
  EXPECT_EQ(MakeMeasureItem(&item, nullptr), 0);
  EXPECT_EQ(sizeof(tagSOVMES_OPENMODULE), 16u);  // two 32-bit handles, the call-back at 8
  // The flag goes to bit 16 and the unit stays in the low bits: 65536 + 3 = 65539.
  EXPECT_EQ(UnitParam(true, 3), (1 << 16) | 3);
}

// In the pairs tried here the English id is the Japanese id plus 1, and either id of a pair leads
// to the one for the present language. An id outside the pairs, such as 20007 or 4711, comes back
// unchanged.
TEST(FrameworkIds, PairsMapByLanguage) {
  struct Case {
    int id, japanese, english;
  } cases[] = {{30110, 30109, 30110}, {30109, 30109, 30110}, {20007, 20007, 20007}, {10016, 10015, 10016},
               {2216, 2215, 2216},    {131, 131, 132},       {4711, 4711, 4711},    {20004, 20003, 20004}};
  for (const Case& c : cases) {
    SetJapaneseLanguage(1);
    EXPECT_EQ(SelectResourceID(c.id), c.japanese) << c.id;
    SetJapaneseLanguage(0);
    EXPECT_EQ(SelectResourceID(c.id), c.english) << c.id;
  }
  // Changes with the table: a pair added to or taken from it needs a new number here.
  EXPECT_EQ(ResourcePairCount(), 39);
  EXPECT_EQ(LoadFrameworkString(30102), "DLL Load Error [ %s ]");
  SetJapaneseLanguage(1);
  EXPECT_EQ(LoadFrameworkString(30102), "DLL ロードエラー [ %s ]");
  // The language is shared by the whole process, so it is put back for the tests that follow.
  SetJapaneseLanguage(0);
}

// The Language entry of the factory ini wins over the locale, and its case does not matter. An
// empty entry leaves the choice to the locale. Without a factory path the answer is 0 even under a
// Japanese locale.
TEST(FrameworkLanguage, FactoryCopyDecides) {
  struct Case {
    const char* ini;  // null: no factory path
    const char* locale;
    int japanese;
  } cases[] = {{"[Main]\r\nLanguage=\r\n", "ja_JP.UTF-8", 1}, {"[Main]\r\nLanguage=\r\n", "C", 0},
               {"[Main]\r\nLanguage=jApAn\r\n", "C", 1},       {"[Main]\r\nLanguage=Japanese\r\n", "C", 1},
               {"[Main]\r\nLanguage=English\r\n", "ja_JP.UTF-8", 0}, {nullptr, "ja_JP.UTF-8", 0}};
  TempFolder folder;
  TestApp app;
  for (const Case& c : cases) {
    ::setenv("LC_ALL", c.locale, 1);
    std::string factory = c.ini ? folder.write("FactoryDefault/Fw.ini", c.ini) : std::string();
    app.UseIni(folder.file("Fw.ini"), factory);
    EXPECT_EQ(IsJapaneseLanguage(), c.japanese) << (c.ini ? c.ini : "none") << " " << c.locale;
  }
  ::unsetenv("LC_ALL");
  SetJapaneseLanguage(0);
}

TEST(FrameworkEntry, IniPathAndTextsNeedRoomForTheTerminator) {
  // The ini lies beside the library: the "lib" prefix goes, and so does everything from ".so" on,
  // a version suffix included.
  EXPECT_EQ(ModuleIniPath("/opt/orvex/libBasix.so"), "/opt/orvex/Basix.ini");
  EXPECT_EQ(ModuleIniPath("/opt/orvex/libChromix.so.1"), "/opt/orvex/Chromix.ini");
  TestApp app;
  app.UseIni("/x/Fw.ini", "");
  char buffer[16];
  // The size counts the terminator, so 9 characters need 10. On success the answer is the length
  // without it. On a buffer that is too small the ini path answers 0, but the version and the date
  // answer -1.
  EXPECT_EQ(app.GetIniPath(buffer, 9), 0);  // "/x/Fw.ini" is 9 characters
  EXPECT_EQ(app.GetIniPath(buffer, 10), 9);
  EXPECT_STREQ(buffer, "/x/Fw.ini");
  EXPECT_EQ(app.GetIniPath(nullptr, 10), 0);
  EXPECT_EQ(app.GetDLLVersion(buffer, 7), -1);  // "1.0.0.1"
  EXPECT_EQ(app.GetDLLVersion(buffer, 8), 7);
  EXPECT_EQ(app.GetDLLDate(buffer, 11), -1);  // "Dec 17 2026"
  EXPECT_EQ(app.GetDLLDate(buffer, 12), 11);
  EXPECT_EQ(app.GetDLLDate(buffer, 0), -1);
}

// Gives the tests CoreFixture under their own suite name. The fixture does not open the module; a
// test calls open() or openWithWindows() itself, after it has prepared the host, the ini or the
// application.
class FrameworkOpen : public CoreFixture {};

TEST_F(FrameworkOpen, AsksTheHostInOrderAndKeepsTheUnits) {
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  // After 100, 101 and 300 the group 301;700;701 comes once for each of the host's two units.
  EXPECT_EQ(host.calls(), "100;101;300;301;700;701;301;700;701;");
  CSovMesModule* m = app.Module();
  // One entry more than the host has units: entry 0 is not a host unit, so a unit's number is also
  // its index here.
  ASSERT_EQ(m->units.size(), 3u);
  EXPECT_EQ(m->units[0]->nIndex, 0);
  EXPECT_EQ(m->units[2]->strName, "Unit 2");
  EXPECT_EQ(m->units[2]->nPoints, 8);
  EXPECT_EQ(m->units[2]->nCount, 3);
  EXPECT_EQ(m->pSetting->strSampleName, "Run");
  EXPECT_EQ(m->pSetting->strSaveDirectory, "/data/");
  EXPECT_EQ(m->bOpen, 1);
  host.clearCalls();
  EXPECT_EQ(host.open(app), APLMOD_MODULE_NUMBER);  // open already: nothing asked
  EXPECT_EQ(host.calls(), "");
  EXPECT_EQ(app.OpenModule(nullptr), -1);
}

TEST_F(FrameworkOpen, EmptyHostAnswersAndNoUnits) {
  host.dataName = std::string(200, 'x');  // a sample name that does not fit, no folder: empty answers
  // Must come before the open, which is when the units are asked for.
  host.setUnits(0);
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  // An empty answer from the host is replaced by a default, "Sample" for the name and "./" for the
  // folder.
  EXPECT_EQ(app.Module()->pSetting->strSampleName, "Sample");
  EXPECT_EQ(app.Module()->pSetting->strSaveDirectory, "./");
  EXPECT_EQ(app.Module()->units.size(), 1u);
  HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
  // With entry 0 alone in the list, no unit number is accepted, 0 included, and a measurement does
  // not start.
  for (int unit : {0, 1, 2}) EXPECT_EQ(app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, unit), 0) << unit;
  EXPECT_EQ(app.StartMeasurement(0, key, kKindsAll, kTypeSingle), 0);
}

// A step that answers 0 makes the open fail as a whole: the data pool and the graph binding are
// released again, and the module number returns to 0, which is also what tells TearDown that there
// is nothing to close.
TEST_F(FrameworkOpen, FailingModuleStepClosesAgain) {
  app.setupAnswer = 0;
  EXPECT_EQ(open(), -1);
  EXPECT_EQ(app.Module()->nModuleNumber, 0);
  EXPECT_FALSE(app.DataPool().IsLoaded());
  EXPECT_EQ(app.GraphBinding(kGraph2D), nullptr);
}

TEST_F(FrameworkOpen, OlderBuildReadsSettingsAfterCapabilities) {
  // Both builds open alike; the older one asks the capabilities first, whatever they say.
  TestApp older(FrameworkBuild::Older);
  // A second application with its own module. TearDown closes the fixture's application, not this
  // one, so the test closes it itself.
  older.UseIni(folder.file("TestFw.ini"), "");
  EXPECT_EQ(host.open(older), APLMOD_MODULE_NUMBER);
  // The older build does not know this event and answers as it does for an unknown one.
  EXPECT_EQ(older.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_EXTRA_COMMAND, nullptr, 0, 0), -1);
  EXPECT_EQ(older.FittedCursorFractions(), (std::pair{0.65, 0.35}));
  older.CloseModule(APLMOD_MODULE_NUMBER);
}

TEST_F(FrameworkOpen, EventAnswers) {
  std::vector<HWND> keys = openWithWindows(1);
  // Events carry a window as an int parameter, so its key is converted once here.
  int key = static_cast<int>(keys[0]);
  int group = control(keys[0])->nGroup;
  char text[8] = "x";
  // A foreign module number (101) and an unknown event (1) both answer -1. Event 1280 turns a
  // window key into the window's group, and -1 stands for a key that has no window.
  struct Case {
    int module;
    uint16_t event;
    void* data;
    int p1, p2, answer;
  } cases[] = {
      {100, 768, nullptr, 0, 0, 1},     {100, 769, nullptr, 0, 0, 1},  {100, 770, nullptr, 0, 0, 1},
      {100, 771, nullptr, 0, 0, 0},     {100, 772, nullptr, 0, 0, 0},  {100, 773, nullptr, 0, 0, 0},
      {100, 774, nullptr, 0, 0, 1},     {100, 775, nullptr, 0, 0, 0},  {100, 776, nullptr, 0, 0, 1},
      {100, 1, nullptr, 0, 0, -1},      {101, 768, nullptr, 0, 0, -1}, {100, 519, text, 0, 0, 0},
      {100, 519, nullptr, 0, 0, -1},    {100, 524, nullptr, key, 0, 1}, {100, 522, nullptr, 0, 0, -1},
      {100, 1280, nullptr, key, 0, group}, {100, 1280, nullptr, 99999, 0, -1}, {100, 1281, nullptr, key, 0, 0},
      {100, 1281, nullptr, 0, 0, -1},   {100, 2048, nullptr, 0, 0, -1}, {100, 2048, nullptr, 1, 0, 0},
      {100, 1792, nullptr, 0, 0, -1},   {100, 256, nullptr, 1, 0, 0},  {100, 263, text, 1, 0, 0},
      {100, 1029, text, 0, key, 0},     {100, 1029, text, -5, key, 0},  {100, 1029, nullptr, 8, key, 0},
  };
  // The rows run in order on one open module, so a row added here sees whatever the rows before it
  // left behind.
  for (const Case& c : cases)
    EXPECT_EQ(app.DoEventAction(c.module, c.event, c.data, c.p1, c.p2), c.answer)
        << "module " << c.module << " event " << c.event << " p1 " << c.p1;
  // The host sets a comment with the length 4: the whole text is kept.
  char comment[] = "a longer comment";
  // The answer is the length of the text kept, 16 characters, not the 4 passed in.
  EXPECT_EQ(app.DoEventAction(100, 1030, comment, 4, key), 16);
  char out[64] = {};
  EXPECT_EQ(app.DoEventAction(100, 1029, out, sizeof out, key), 16);
  EXPECT_STREQ(out, comment);
  // Room for 5 gives 4 characters and the terminator; the answer counts what was copied.
  EXPECT_EQ(app.DoEventAction(100, 1029, out, 5, key), 4);
  EXPECT_STREQ(out, "a lo");
  // A window that shows nothing prints nothing.
  control(keys[0])->wDisplayMask = 0;
  QImage page(400, 600, QImage::Format_RGB32);
  QPainter painter(&page);
  EXPECT_EQ(app.DoEventAction(100, 1536, &painter, key, 0), 0);
  control(keys[0])->wDisplayMask = 3;
  EXPECT_EQ(app.DoEventAction(100, 1536, &painter, key, 0), 1);
  // Two bands: the date line with the first, the footer with the last.
  const std::string log = app.Window(keys[0])->Log();
  // Cuts one entry out of the log, from its head up to the next ";". A missing entry gives an
  // empty text, so the comparisons below fail instead of reading out of range.
  auto entry = [&log](const char* head) {
    const size_t at = log.find(head);
    return at == std::string::npos ? std::string() : log.substr(at, log.find(';', at) - at);
  };
  // The bands share the height evenly and meet at 271: 271 - 10 and 532 - 271 are both 261.
  EXPECT_EQ(entry("print:1:"), "print:1:5,10,374,271:header");
  EXPECT_EQ(entry("print:2:"), "print:2:5,271,374,532:footer");
}

TEST_F(FrameworkOpen, HostCallsAndWrappers) {
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  host.clearCalls();
  app.GetParamChannel(3);
  app.GetParamCount(3);
  app.SetParamCount(3, 5);
  app.GetParamExpoTime(3);
  app.SetParamExpoTime(3, 100);
  app.SetParamAverage(3, 2);
  app.GetParamAverage(3);
  app.SetParamShutter(3, 1);
  app.SetParamInterval(3, 250);
  app.CheckParamInterval(3, 250);
  // An entry is code, unit and value. The getters pass 0 as the value, and the codes run from 700
  // to 709 in the order of the calls above.
  EXPECT_EQ(host.parameterCalls(), "700:3:0;701:3:0;702:3:5;703:3:0;704:3:100;705:3:2;706:3:0;707:3:1;708:3:250;709:3:250;");
  // Marks the next print as one of the comparison. HostCall raises bComparisonPrint while the host
  // runs and clears both flags afterwards; the fixture's onCall records what the host would see in
  // between.
  app.bComparisonPrinted = 1;
  EXPECT_EQ(app.bHostPrint, 1);
  app.HostCall(OPMCMD_PRINT, nullptr, 7, 1);
  EXPECT_EQ(printFlagDuringCall, 1);
  EXPECT_EQ(app.bComparisonPrint, 0);
  EXPECT_EQ(app.bComparisonPrinted, 0);
  // While the module asks for the print the job is not the host's own; after it, it is.
  EXPECT_EQ(hostPrintDuringCall, 0);
  EXPECT_EQ(app.bHostPrint, 1);
  // The host beeps and shows its notice for sign 2: done, go on.
  EXPECT_EQ(app.NotifyEndPoint(2, 1), 1);
  // Looks for the code anywhere in the list, so other calls made by the notice do not matter.
  EXPECT_NE(host.calls().find("500;"), std::string::npos);
  // Without the host's call-back nothing is called.
  app.Module()->hostProc = nullptr;
  host.clearCalls();
  EXPECT_EQ(app.HostCall(OPMCMD_DEVICE_COUNT, nullptr, 0, 0), 0);
  EXPECT_EQ(host.calls(), "");
  // Put back so that the module has its host again when TearDown closes it.
  app.Module()->hostProc = &ModuleHost::proc;
}

// The module's own types, "STD" in either case and "spt", are saved with mask 0 whatever the
// window shows. For a foreign type the mask is taken from the kinds shown: 0x0103 gives 3, as the
// high bit is dropped. When nothing exportable is shown, as with 0x0000 or 0x0020, the host is not
// asked to save.
TEST_F(FrameworkOpen, SaveAsChoosesTheKindMask) {
  std::vector<HWND> keys = openWithWindows(1);
  int key = static_cast<int>(keys[0]);
  // A frame of each kind, for the export the host asks of the module for a foreign type.
  tagGROUPINFO info{};
  info.wPoints = 2;
  app.PrepareGroupInfo(&info, 1);
  ASSERT_TRUE(app.DataPool().AllocGroup(control(keys[0])->nGroup, &info));
  const double x[2] = {500, 501};
  app.DataPool().SetGroupData(control(keys[0])->nGroup, GROUPITEM_XAXIS, x, sizeof x);
  // A mask of -1 in the table means that no save reached the host.
  struct Case {
    const char* name;
    uint16_t shown;
    bool writeFails;
    int answer, mask;
  } cases[] = {{"a.STD", 0x0003, false, 0, 0},  {"a.std", 0x0000, false, 0, 0},  {"a.spt", 0x0104, false, 0, 0},
               {"a.txp", 0x0003, false, 0, 3},  {"a.txp", 0x0010, false, 0, 16}, {"a.txp", 0x0103, false, 0, 3},
               {"a.txp", 0x0003, true, -1, 3},  {"a.txp", 0x0000, false, -1, -1}, {"a.txp", 0x0020, false, -1, -1}};
  for (const Case& c : cases) {
    const std::string path = folder.file(c.name);
    control(keys[0])->wDisplayMask = c.shown;
    host.tableWriteFails = c.writeFails;
    // Saves and messages pile up over the rows, so both are emptied before the next event.
    host.clearSaves();
    messages.clear();
    EXPECT_EQ(app.DoEventAction(100, 518, const_cast<char*>(path.c_str()), key, 0), c.answer) << c.name << " " << c.shown;
    const std::vector<ModuleHost::Save> saves = host.saves();
    EXPECT_EQ(saves.empty() ? -1 : saves.back().mask, c.mask) << c.name << " " << c.shown;
    // The module shows a message just when it has nothing to save. A write that fails in the host
    // answers -1 without one.
    EXPECT_EQ(messages.empty(), c.mask != -1);
  }
  EXPECT_EQ(app.DoEventAction(100, 518, nullptr, key, 0), -1);
  EXPECT_EQ(app.DoEventAction(100, 518, const_cast<char*>("/d/a.txp"), 0, 0), -1);
}

TEST_F(FrameworkOpen, SettingsRoundTrip) {
  // These entries have to be in the ini before openWithWindows, because the settings are read
  // while the module opens.
  platform::writeProfileString(folder.file("TestFw.ini"), "Main", "NextClear", "TRUE");
  platform::writeProfileString(folder.file("TestFw.ini"), "Main", "SampleNo", "57");
  platform::writeProfileString(folder.file("TestFw.ini"), "Judgement_2", "JudgeCursor2", "650");
  platform::writeProfileString(folder.file("TestFw.ini"), "MesControl_1", "GraphMode", "3");
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesSettingParam& s = *app.Module()->pSetting;
  // NextClear is TRUE, so the stored number 57 is dropped and counting starts again at 0.
  EXPECT_EQ(s.nSampleNo, 0);
  // Sections count from 1 and conditions from 0, so Judgement_2 is conditions[1]. The section
  // holds no first cursor, which therefore has its default, 400.
  EXPECT_EQ(s.judge.conditions[1].dCursor1, 400.0);
  EXPECT_EQ(s.judge.conditions[1].dCursor2, 650.0);
  EXPECT_EQ(app.Window(keys[0])->mask, 3);
  s.dThreshold = 1234.5678;
  s.judge.conditions[2].nEnabled = 1;
  control(keys[0])->bUseDefault = 1;
  EXPECT_EQ(app.SetIniParameter(), 1);
  std::string ini = folder.file("TestFw.ini");
  // The file keeps a shortened number: 1234.5678 becomes 1234.57, and that is what the read at the
  // end returns.
  EXPECT_EQ(platform::profileString(ini, "Main", "Threshold"), "1234.57");
  EXPECT_EQ(platform::profileString(ini, "Judgement_3", "JudgeEnabale"), "TRUE");
  EXPECT_EQ(platform::profileString(ini, "Judgement_1", "JudgeCursor1"), "400");
  EXPECT_EQ(platform::profileString(ini, "MesControl_1", "UseDefault"), "TRUE");
  EXPECT_EQ(platform::profileString(ini, "Main", "SaveDirectory"), "/data/");
  EXPECT_NE(app.Window(keys[0])->Log().find("bars:TOOLBAR1;"), std::string::npos);
  // Overwritten so that the value checked below can come from nowhere but the file.
  s.dThreshold = 1.0;
  app.ReadSettings();
  EXPECT_EQ(s.dThreshold, 1234.57);
}

TEST_F(FrameworkOpen, AModuleWithThe3DViewGetsTheStackGraph) {
  app.with3D = 1;
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  ASSERT_NE(app.GraphBinding(kGraph2D), nullptr);
  ASSERT_NE(app.GraphBinding(kGraph3D), nullptr);
  // The close is needed between the two opens: an open module keeps what it has, and the change of
  // with3D would not be seen.
  EXPECT_NE(app.CloseModule(APLMOD_MODULE_NUMBER), 0);
  EXPECT_EQ(app.GraphBinding(kGraph3D), nullptr);
  app.with3D = 0;
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  EXPECT_EQ(app.GraphBinding(kGraph3D), nullptr);
}

TEST_F(FrameworkOpen, CloseReleasesEveryGraphBinding) {
  // Adds a graph module of type 3 and leaves the files of the other types as TestApp names them.
  struct PairApp : TestApp {
    std::string GraphModuleFile(int type) const override { return type == 3 ? "Plotpair.dll" : TestApp::GraphModuleFile(type); }
  };
  PairApp pair;
  pair.UseIni(folder.file("Pair.ini"), "");
  // The second round shows that everything released by a close can be bound again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(host.open(pair), APLMOD_MODULE_NUMBER);
    ASSERT_NE(pair.GraphBinding(kGraph2D), nullptr);
    EXPECT_EQ(pair.GraphBinding(kGraph2D)->ModuleType(), 0);  // the 2-D module answers 0
    ASSERT_TRUE(pair.LoadGraphModule(3));
    // The type a module reports is its own and need not equal the slot it is loaded into: slot 3
    // holds a module that answers 2.
    EXPECT_EQ(pair.GraphBinding(3)->ModuleType(), 2);
    EXPECT_NE(pair.CloseModule(APLMOD_MODULE_NUMBER), 0);
    EXPECT_EQ(pair.GraphBinding(3), nullptr);
    EXPECT_EQ(pair.GraphBinding(kGraph2D), nullptr);
    EXPECT_FALSE(pair.DataPool().IsLoaded());
  }
  EXPECT_FALSE(pair.LoadGraphModule(7));
}

TEST_F(FrameworkOpen, DataFileIntoAWindow) {
  host.addTable("/d/s.txp", {500, 501, 502, 503}, {{1, 2, 3, 4}});
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  HWND key = app.CreateUI(100, 0, 1);
  EXPECT_EQ(app.SetMesDataFile(100, key, "/d/missing.txp"), 0);
  // A file that cannot be loaded leaves the window without a group.
  EXPECT_EQ(control(key)->nGroup, -1);
  EXPECT_EQ(app.SetMesDataFile(100, key, "/d/s.txp"), 1);
  EXPECT_EQ(control(key)->nFrameCount, 1);  // the host loads a table of one column as one frame
  // Without a loaded file the same event answers 0, as in EventAnswers.
  EXPECT_EQ(app.DoEventAction(100, 775, nullptr, 0, 0), 1);
  // The title is the file name without its folder.
  EXPECT_EQ(app.Window(key)->title, "s.txp");
  EXPECT_EQ(app.SetMesDataFile(100, key, ""), 0);
}

TEST(FrameworkDataPool, BindingRulesAndUnboundWrappers) {
  ASSERT_TRUE(g_pool);
  // Not bound yet, so the wrappers must answer without a library behind them: -1 for ids, counts
  // and block writes, null for data pointers and 0 for the BOOL calls.
  CSovMesSbMem pool;
  EXPECT_EQ(pool.CreateGroupID(), -1);
  EXPECT_EQ(pool.GetBlockDataPtr(1, 0, 10), nullptr);
  EXPECT_EQ(pool.GetGroupDataPtr(1, 8), nullptr);
  EXPECT_EQ(pool.GetBlockCount(1, 10), -1);
  EXPECT_EQ(pool.GetBlockMaxCount(1), -1);
  EXPECT_EQ(pool.SetBlockData(1, 0, "", 0, 10), -1);
  EXPECT_EQ(pool.SetBlock(1, -1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0), -1);
  EXPECT_EQ(pool.GetDLLVersion(nullptr, 0), -1);
  for (BOOL r : {pool.DeleteGroupID(1), pool.ClearGroup(1), pool.CopyGroup(1, 2), pool.AllocGroup(1, nullptr),
                 pool.GetGroupInformation(1, nullptr), pool.SetGroupInformation(1, nullptr), pool.DeleteBlockData(1, 0),
                 pool.SetGroupData(1, 8, nullptr, 0), pool.AddBlockCount(1, 1)})
    EXPECT_EQ(r, 0);
  EXPECT_EQ(pool.Load(nullptr), -1);
  EXPECT_EQ(pool.Load("DatapoolNoGetBlock.dll"), -1);  // lacks one name the framework never calls
  EXPECT_FALSE(pool.IsLoaded());
  EXPECT_EQ(pool.Load("NoSuchPool.dll"), -1);
  // Load answers 0 for success and -1 for failure, the reverse of the BOOL wrappers, where 0 is
  // the failure.
  ASSERT_EQ(pool.Load("Datapool.dll"), 0);
  EXPECT_EQ(pool.Load("DatapoolNoGetBlock.dll"), 0);  // bound: kept
  int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = 4;
  info.wSampleCount = 3;
  info.wExtraCount[5] = 0xFFFE;
  ASSERT_TRUE(pool.AllocGroup(id, &info));
  EXPECT_EQ(pool.AddBlockCount(id, 2), 0);  // 0xFFFE + 2 needs 17 bits: nothing written
  // Reads the counts back: one count that would overflow stops the whole addition, so the samples
  // are still 3.
  pool.GetGroupInformation(id, &info);
  EXPECT_EQ(info.wSampleCount, 3);
  info.wExtraCount[5] = 0;
  pool.SetGroupInformation(id, &info);
  EXPECT_EQ(pool.AddBlockCount(id, 2), 1);

  // The application's judgement reads the frame through this binding.
  int judged = pool.CreateGroupID();
  tagGROUPINFO shape{};
  shape.wPoints = 5;
  shape.wSampleCount = 1;
  // The information asks for one sample block, so block 0 exists and its pointer can be fetched
  // below before any data has been set.
  ASSERT_TRUE(pool.AllocGroup(judged, &shape));
  const double x[5] = {400, 450, 500, 550, 600}, y[5] = {1, 2, 9, 2, 1};
  pool.SetGroupData(judged, GROUPITEM_XAXIS, x, sizeof x);
  CSovMesJudgeData set;
  set.nCount = 1;
  set.conditions[0].nEnabled = 1;
  set.conditions[0].nDevice = 1;
  set.conditions[0].nType = CSovMesJudgeCondition::TYPE_CURSOR1;
  set.conditions[0].nCase = CSovMesJudgeCondition::CASE_ABOVE;
  set.conditions[0].dValue = 5;
  set.conditions[0].nSign = CSovMesJudgeCondition::SIGN_BEEP;
  set.conditions[0].dCursor1 = 500;
  set.conditions[0].dCursor2 = 550;
  const double* gotX = pool.GetGroupDataPtr(judged, GROUPITEM_XAXIS);
  const double* gotY = pool.GetBlockDataPtr(judged, 0, BLOCKKIND_SAMPLE);
  ASSERT_TRUE(gotX && gotY);
  // The pointer leads to the pool's own memory, so the values written here are what Judge reads.
  std::copy(y, y + 5, const_cast<double*>(gotY));
  TestApp app;
  int sign = -1;
  // The curve is 9 at cursor 1 (500), which is above 5, so the condition is met and its sign is
  // handed out. The answer is 1 for met, 0 for not met and -1 when the frame does not exist.
  EXPECT_EQ(app.Judge(&pool, judged, 0, FALSE, 1, &set, &sign), 1);
  EXPECT_EQ(sign, CSovMesJudgeCondition::SIGN_BEEP);
  set.conditions[0].dValue = 20;  // 9 at 500 nm is not above 20
  EXPECT_EQ(app.Judge(&pool, judged, 0, FALSE, 1, &set, &sign), 0);
  EXPECT_EQ(app.Judge(&pool, judged, 1, FALSE, 1, &set, &sign), -1);  // no such frame
  pool.GetGroupInformation(id, &info);
  // The addition that succeeded made 3 + 2 = 5. A count of 0 stays 0, so kinds the group does not
  // have are not created.
  EXPECT_EQ(info.wSampleCount, 5);
  EXPECT_EQ(info.wReferenceCount, 0);
  pool.DeleteGroupID(id);
  EXPECT_EQ(pool.Free(), 0);
  EXPECT_FALSE(pool.IsLoaded());
}

TEST(FrameworkGraphParameter, CopyKeepsTextsAndLists) {
  CSovMesGraphParameter a;
  a.strLabelX = "Wavelength";
  a.strLabelY = "Counts";
  a.listA = {9};
  CSovMesGraphParameter b;
  b.Copy(a);
  EXPECT_EQ(b.strLabelX, "Wavelength");
  EXPECT_EQ(b.strLabelY, "Counts");
  // The copied list replaces the default 1 to 5 instead of being added to it.
  EXPECT_EQ(b.listA, std::vector<int>{9});
  EXPECT_EQ(b.nCursorPosVal2, 665);
  EXPECT_EQ(CSovMesGraphParameter().listA, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(FrameworkModel, StatusOperations) {
  CSovMesModule m;
  // The second number is the unit, 3, by which the statuses are found; the third is the group, 5.
  tagSOVMES_DEVICE_STATUS s{1, 3, 5, 1, 1, 0, -1, 2, 1, 0};
  EXPECT_EQ(m.AddStatus(&s), 1);
  tagSOVMES_DEVICE_STATUS other = s;
  other.nGroup = 9;
  EXPECT_EQ(m.AddStatus(&other), 0);  // the unit has one: kept
  tagSOVMES_DEVICE_STATUS out{};
  EXPECT_EQ(m.GetStatus(3, &out), 1);
  EXPECT_EQ(out.nGroup, 5);
  EXPECT_EQ(m.GetStatus(4, &out), 0);
  EXPECT_EQ(m.GetStatus(3, nullptr), 0);
  // Setting does not add: a unit without a status is refused.
  EXPECT_EQ(m.SetStatus(4, &s), 0);
  EXPECT_EQ(m.AddStatus(nullptr), 0);
  EXPECT_EQ(m.RemoveStatus(3), 1);
  EXPECT_EQ(m.RemoveStatus(3), 0);
  EXPECT_EQ(m.GetStatusCount(), 0);
  char label[8];
  // Eight bytes hold 7 characters and the terminator, so the label is cut. A number without a
  // label gives null.
  EXPECT_STREQ(CSovUtility::GetLabel(4, label, sizeof label), "Peak Wa");
  EXPECT_EQ(CSovUtility::GetLabel(12, label, sizeof label), nullptr);
  // The blanks of the text are dropped. The first line break becomes "\r", the next one ", ", and
  // a "\r" standing alone disappears, which joins "C3" and "D".
  EXPECT_EQ(JoinTextLines("A: 1\r\nB: 2\r\nC 3\rD"), "A:1\rB:2, C3D");
}

// The block counts of a group's information by data-pool kind, and the largest of them.
TEST(FrameworkModel, BlockCountsByKind) {
  tagGROUPINFO info{};
  // The counts all differ, so a kind mapped to the wrong field is caught. They follow the order of
  // the kinds below, which makes the expected count i + 1.
  info.wSampleCount = 1, info.wResultCount = 2, info.wReferenceCount = 3, info.wResult2Count = 4;
  info.wResult3Count = 5, info.wEmissionCount = 6, info.wDarkCount = 7;
  const int kinds[] = {BLOCKKIND_SAMPLE, BLOCKKIND_RESULT, BLOCKKIND_REFERENCE, BLOCKKIND_RESULT2,
                       BLOCKKIND_RESULT3, BLOCKKIND_EMISSION, BLOCKKIND_DARK};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(KindBlockCount(info, kinds[i]), i + 1) << kinds[i];
  // A number that is no known block kind counts as 0 blocks.
  EXPECT_EQ(KindBlockCount(info, 9), 0);
  EXPECT_EQ(KindBlockCount(info, 17), 0);
  EXPECT_EQ(GetMaxBlockCount(&info), 7);
  EXPECT_EQ(GetMaxBlockCount(nullptr), 0);
}

// Many threads on the status array at once: every operation sees it whole.
TEST(FrameworkModel, StatusesUnderConcurrentHooks) {
  CSovMesModule m;
  for (int unit = 1; unit <= 8; ++unit) {
    tagSOVMES_DEVICE_STATUS s{1, unit, unit, 1, 2, 0, -1, 1, 1, 0};
    m.AddStatus(&s);
  }
  std::vector<std::thread> threads;
  // One thread per unit. Reading and writing back a status are two separate calls, so two threads
  // on the same unit could overwrite each other's frame; the lock inside the calls would not
  // prevent that.
  for (int unit = 1; unit <= 8; ++unit)
    threads.emplace_back([&m, unit] {
      for (int i = 0; i < 2000; ++i) {
        tagSOVMES_DEVICE_STATUS s{};
        ASSERT_TRUE(m.GetStatus(unit, &s));
        s.nFrame = i;
        m.SetStatus(unit, &s);
        m.SetStatusState(unit, static_cast<uint16_t>(i % 2 ? 2 : 4));
      }
    });
  // The threads use m by reference, so they must have ended before the statuses are read and
  // before m goes away.
  for (auto& t : threads) t.join();
  // The last pass of the loop writes 1999, and the changes of state in between must not have
  // touched the frame.
  for (const auto& s : m.Statuses()) EXPECT_EQ(s.nFrame, 1999);
}

}  // namespace
}  // namespace orvex::test
