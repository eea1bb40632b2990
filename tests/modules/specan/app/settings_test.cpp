// Bandview's settings and tables: the module's ini keys and switch names, the window's
// section, the ini helpers on good and malformed texts, the file filter's bounds, the
// channel operations on a driver's table, the view settings of the coupler kinds, the
// bilingual ids and the measure buttons' states.
#include <QPushButton>

#include "bandview_fixture.h"
#include "framework/core/strings.h"
#include "framework/window/viewdata_link.h"
#include "modules/specan/app/helpers.h"
#include "modules/specan/app/strings.h"

namespace orvex::test {
namespace {

using specan::ChannelTable;

// Checks how Bandview's stored settings become live state and return to the ini file, and how its
// tables, texts and buttons answer. An ini text has to be written before the module opens, since
// opening reads the module's keys and creating the window reads its own section; closing the
// module or calling WriteSettings writes them back. The ini helpers are also called directly with
// malformed input. The later tests change the driver's channel table, the language or the second
// unit and look at what the window then reports.
TEST_F(BandviewFixture, ModuleKeysAndSwitchNamesComeFromTheIniAndGoBack) {
  // The switch section is a list of bare lines, not of keys with values: the comment line is
  // dropped and the blanks around DUMMY are trimmed.
  ini("[Main]\nAutoMeasure=TRUE\nUseCalib=TRUE\nCalibFile=/c/cal.txp\n[OCS]\n; the switches\n  DUMMY  \nDEV5\n"
      "[OCS Setting]\nDUMMY=\n");
  ASSERT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
  auto* m = static_cast<specan::CBandviewModule*>(app.Module());
  EXPECT_EQ(m->switchNames, (std::vector<std::string>{"DUMMY", "DEV5"}));
  EXPECT_EQ(m->autoMeasure, 1);
  EXPECT_EQ(m->useCalib, 1);
  EXPECT_EQ(m->calibFile, "/c/cal.txp");
  EXPECT_EQ(event(APLEV_CAN_TABLE, nullptr, 0), 1);
  HWND key = host.createWindows(app, 1).front();
  EXPECT_EQ(control(key)->switchManager.GetDriverCount(), 2);
  EXPECT_EQ(m->switchPresent.load(), 1);
  // One path serves all switches: on closing it is written under each switch name, replacing the
  // empty DUMMY entry and adding the missing DEV5.
  control(key)->switchManager.settingsPath = folder.file("switches.ini");
  m->autoMeasure = 0;
  app.CloseModule(APLMOD_MODULE_NUMBER);
  const std::string file = folder.file("Bandview.ini");
  EXPECT_EQ(platform::profileString(file, "Main", "AutoMeasure"), "FALSE");
  EXPECT_EQ(platform::profileString(file, "OCS Setting", "DEV5"), folder.file("switches.ini"));
  EXPECT_EQ(platform::profileString(file, "OCS Setting", "DUMMY"), folder.file("switches.ini"));
}

TEST_F(BandviewFixture, WindowSectionKeysWithDefaultsAndAMalformedRectangle) {
  // ResultType 9999 is not a known kind and falls back to 4097; the window position has three
  // numbers instead of four and is read as all zeros.
  ini("[MesControl_1]\nResultType=9999\nGraphAttr01=255\nDispOCS=TRUE\nOCSWindowPos=5,6,7\n");
  ASSERT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
  HWND key = host.createWindows(app, 1).front();
  specan::CBandviewControl& c = *control(key);
  EXPECT_EQ(c.resultType, 4097);
  // Keys count from 01 and the array from 0, so GraphAttr01 is entry 0 and GraphAttr05 is entry 4.
  // Entries absent from the file keep their default colours.
  EXPECT_EQ(c.graphColours[0], 255u);
  EXPECT_EQ(c.graphColours[4], RGB(0, 0, 255));
  EXPECT_EQ(c.graphColours[20], RGB(0, 128, 0));
  EXPECT_TRUE(c.switchManager.GetShowWindow());
  // Filled with ones so that the zeros below must come from GetWindowRect.
  RECT r{1, 1, 1, 1};
  c.switchManager.GetWindowRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
  c.switchManager.SetWindowRect(RECT{10, 20, 300, 400});
  c.resultType = 4100;
  c.WriteSettings();
  EXPECT_EQ(platform::profileString(app.IniPath(), "MesControl_1", "OCSWindowPos"), "10,20,300,400");
  EXPECT_EQ(platform::profileString(app.IniPath(), "MesControl_1", "ResultType"), "4100");
  // A default is written out too, although the file had no such key: blue is stored as the decimal
  // 16711680.
  EXPECT_EQ(platform::profileString(app.IniPath(), "MesControl_1", "GraphAttr05"), std::to_string(RGB(0, 0, 255)));
}

TEST_F(BandviewFixture, IniHelpersOnGoodAndMalformedTexts) {
  // B is one number short, C has no numbers, D has a trailing letter and F overflows a 32-bit
  // value. E shows that a sign and blanks around the numbers are accepted.
  const std::string file = folder.write("h.ini", "[S]\nA=10,20,300,400\nB=1,2,3\nC=a,b,c,d\nD=1,2,3,4x\nE= -1, 2 ,3,4\n"
                                                  "F=99999999999,1,1,1\n[OCS]\n;x\n  one  \n\ntwo=three\n");
  const RECT def{7, 8, 9, 10};
  struct Case {
    const char* key;
    RECT want;
  };
  const Case cases[] = {{"A", {10, 20, 300, 400}}, {"B", def}, {"C", def}, {"D", def},
                        {"E", {-1, 2, 3, 4}},      {"F", def}, {"Missing", def}};
  for (const Case& c : cases) {
    RECT r{};
    // A bad or missing text still counts as success and yields the whole default: B gives
    // 7,8,9,10, not 1,2,3 with a default at the end. Only a null section or a null target returns
    // false.
    EXPECT_TRUE(specan::ReadProfileRect("S", c.key, &def, &r, file.c_str()));
    EXPECT_EQ(r.left, c.want.left) << c.key;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.key;
  }
  RECT r{};
  EXPECT_FALSE(specan::ReadProfileRect(nullptr, "A", &def, &r, file.c_str()));
  EXPECT_FALSE(specan::ReadProfileRect("S", "A", &def, nullptr, file.c_str()));
  // The old entry proves that the list is replaced, not appended to.
  std::vector<std::string> lines{"old"};
  EXPECT_EQ(specan::ReadSectionLines("OCS", &lines, file.c_str()), 2);
  // A line with an equals sign is kept whole; comment and blank lines are not counted.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two=three"}));
  EXPECT_EQ(specan::ReadSectionLines("None", &lines, file.c_str()), 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(specan::ReadSectionLines(nullptr, &lines, file.c_str()), 0);
}

TEST_F(BandviewFixture, FileFilterNeedsRoomForItsTerminator) {
  const std::string full = "SOV SpectrumAnalyzer type ( *.SPA )|*.spa|SOV SpectrumAnalyzer Result ( *.spt )|*.spt|";
  // Exactly the text plus its terminating zero. One byte less returns 0 and leaves the buffer
  // untouched, as the 'x' shows; the returned length leaves out the terminator.
  std::vector<char> buffer(full.size() + 1, 'x');
  EXPECT_EQ(app.GetFileFilter(buffer.data(), static_cast<int>(full.size()), 0), 0);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(app.GetFileFilter(buffer.data(), static_cast<int>(buffer.size()), 0), static_cast<int>(full.size()));
  EXPECT_EQ(std::string(buffer.data()), full);
  // 42 is the length of the first description and pattern pair alone, up to and including its
  // second bar.
  EXPECT_EQ(app.GetFileFilter(buffer.data(), static_cast<int>(buffer.size()), 1), 42);
  EXPECT_EQ(app.GetFileFilter(nullptr, 100, 0), 0);
  EXPECT_EQ(app.GetFileFilter(buffer.data(), 0, 0), 0);
}

TEST_F(BandviewFixture, ChannelOperationsOnTheCurrentDriversTable) {
  HWND key = openWith("DUMMY", true);
  specan::CBandviewControl& c = *control(key);
  // GetNthChannel turns a position in the selection into a channel: with 1, 3 and 4 selected,
  // position 2 is channel 4. A position outside the selection gives -1.
  select(key, {1, 3, 4});
  EXPECT_EQ(c.CountSelectedChannels(), 3);
  EXPECT_EQ(c.GetNthChannel(0), 1);
  EXPECT_EQ(c.GetNthChannel(1), 3);
  EXPECT_EQ(c.GetNthChannel(2), 4);
  EXPECT_EQ(c.GetNthChannel(3), -1);
  EXPECT_EQ(c.GetNthChannel(32), -1);
  EXPECT_EQ(c.GetNthChannel(-1), -1);
  EXPECT_EQ(c.SelectNthChannel(2), 4);
  // Without a driver there is no table: the calls that return a channel or a count give -1, those
  // that report success give 0.
  c.switchManager.RemoveAll();
  ChannelTable t;
  EXPECT_EQ(c.CountSelectedChannels(), -1);
  EXPECT_EQ(c.GetNthChannel(0), -1);
  EXPECT_EQ(c.SelectNthChannel(0), -1);
  EXPECT_EQ(c.GetReferenceChannel(), -1);
  EXPECT_EQ(c.SetSwitchChannel(1), 0);
  EXPECT_EQ(c.GetChannelTable(t), 0);
}

// The failed move does not change the selection, so position 0 still names channel 2.
TEST_F(BandviewFixture, SelectingAChannelThatTheSwitchCannotReachFails) {
  HWND key = openWith("DEV5", true);
  select(key, {2});
  peer->setStuck(true);
  EXPECT_EQ(control(key)->SelectNthChannel(0), -1);
  EXPECT_EQ(control(key)->GetNthChannel(0), 2);
}

TEST_F(BandviewFixture, CouplerViewSettings) {
  HWND key = openWith("", false);
  specan::CBandviewControl& c = *control(key);
  framework::CSovMesGrpViewData* result = framework::FindViewData(&c, 4);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->param.nUnitTypeX, 3);
  EXPECT_EQ(result->param.nUnitTypeY, 10);
  // Unit 10, the one in use on the Y axis, comes first in the list.
  EXPECT_EQ(result->param.listB, (std::vector<int>{10, 11, 9}));
  ASSERT_EQ(result->cursors.size(), 5u);
  EXPECT_EQ(result->cursors[3].crColor, RGB(255, 0, 0));
  EXPECT_EQ(result->cursors[4].crColor, RGB(0, 0, 255));
  EXPECT_EQ(result->cursors[4].nID, -1);
  framework::CSovMesGrpViewData* time = framework::FindViewData(&c, 0x100);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->param.nUnitTypeX, 12);
  int x = 0, y = 0, z = 0;
  std::string zName;
  // The outputs that are not wanted are passed as null; only the Z name is asked for.
  ASSERT_TRUE(c.GetBandviewAxisInfo(0x200, &x, &y, &z, nullptr, nullptr, &zName));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(zName, "OCS");
  EXPECT_EQ(framework::FindViewData(&c, 0x80), nullptr);
}

// Ids come in pairs, the odd one Japanese and the next even one English. Either id leads to the
// text of the current language, and an id without a pair is returned unchanged.
TEST(BandviewStrings, ThirtyPairsAndBothLanguages) {
  EXPECT_EQ(specan::BandviewPairCount(), 30);
  framework::SetJapaneseLanguage(1);
  EXPECT_EQ(specan::SelectBandviewResourceID(30022), 30021);
  EXPECT_EQ(specan::SelectBandviewResourceID(211), 211);
  EXPECT_EQ(specan::SelectBandviewResourceID(2102), 2101);  // the framework's pair
  EXPECT_EQ(specan::LoadBandviewString(30021), "光スイッチをチャンネル No. %d に切り替えられませんでした。");
  framework::SetJapaneseLanguage(0);
  EXPECT_EQ(specan::SelectBandviewResourceID(30021), 30022);
  EXPECT_EQ(specan::SelectBandviewResourceID(4242), 4242);
  EXPECT_EQ(specan::LoadBandviewString(30011), "Please connect the fiber of No. %d.\nOK?");
  EXPECT_EQ(specan::LoadBandviewString(2121), "Calibration");
  // The same odd id is loaded under both languages; equal texts would mean that one half of a pair
  // is absent or was never translated.
  for (int id = 30011; id <= 30021; id += 2) {
    framework::SetJapaneseLanguage(1);
    const std::string ja = specan::LoadBandviewString(id);
    // The language is shared state, so each turn ends in English, and so does the test.
    framework::SetJapaneseLanguage(0);
    EXPECT_FALSE(ja.empty()) << id;
    EXPECT_NE(ja, specan::LoadBandviewString(id)) << id;
  }
}

TEST_F(BandviewFixture, MeasureButtonsFollowTheUnitsAndTheRun) {
  HWND key = openWith("DUMMY", true);
  specan::CBandviewFrm* f = app.Frame(key);
  ASSERT_NE(f, nullptr);
  const int ids[7] = {2101, 2103, 2105, 2121, 2107, 2109, 2123};
  for (int id : ids) {
    ASSERT_NE(f->MeasureBar()->GetControl(static_cast<UINT>(id), 0), nullptr) << id;
    EXPECT_TRUE(f->MeasureBar()->GetControl(static_cast<UINT>(id), 0)->isEnabled()) << id;
  }
  EXPECT_EQ(f->MeasureBar()->GetControl(2121, 0)->text().toStdString(), "Calibration");
  // Changing the unit does not refresh the bar by itself here; UpdateMeasureButtons is called to
  // carry the new state to the buttons.
  control(key)->SetSecondUnit(0);
  f->UpdateMeasureButtons();
  for (int id : ids) EXPECT_FALSE(f->MeasureBar()->GetControl(static_cast<UINT>(id), 0)->isEnabled()) << id;
  control(key)->SetSecondUnit(1);
  storeReference(key);
  // Five selected channels become the repeat count 5 when the run starts.
  select(key, {0, 1, 2, 3, 4});
  f->OnMeasure();
  EXPECT_EQ(host.units[0].repeat, 5);
  f->UpdateMeasureButtons();
  for (int id : ids)
    EXPECT_EQ(f->MeasureBar()->GetControl(static_cast<UINT>(id), 0)->isEnabled(), id == 2101) << id;
  EXPECT_EQ(f->MeasureBar()->GetControl(2101, 0)->text().toStdString(), "Stop");
  EXPECT_TRUE(f->MeasureBar()->GetControl(2101, 0)->isChecked());
  f->OnMeasure();  // stops
  drain();
  EXPECT_FALSE(host.running(1));
}

}  // namespace
}  // namespace orvex::test
