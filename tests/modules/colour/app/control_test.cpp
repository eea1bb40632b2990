// The colour control's result point, view data and axes, the module object's flags and
// the open check by ModelNo.
#include <gtest/gtest.h>

#include "colour_fixture.h"
#include "modules/colour/app/control.h"
#include "platform/profile.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// The result is sample over reference, times the calibration factor: 2 * 3 / 2 gives 3.0. A factor
// of 0 counts as 1, so 3 / 2 gives 1.5. A reference as near zero as 5e-7 or -1e-6 gives 0 instead
// of a huge quotient, and still answers 0.
TEST(ColourControl, CalcPointTable) {
  CChromixControl c(false);
  struct Case {
    int item;
    double calibration, sample, reference;
    int answer;
    double result;
  } cases[] = {{5, 0, 3, 5e-7, 0, 0.0}, {5, 0, 3, -1e-6, 0, 0.0},  {5, 0, 3, 2, 0, 1.5},
               {5, 2, 3, 2, 0, 3.0},    {5, -1, 1, 4, 0, -0.25},   {4, 2, 3, 2, -1, 99.0}};
  for (const Case& k : cases) {
    framework::tagSOVMES_POINT_RECORD p{};
    p.dFactor = k.calibration;
    p.dData = k.sample;
    p.dReference = k.reference;
    // A start value that none of the formulas gives. The row for item 4 answers -1 and must still
    // find 99.0 here, so a refused item leaves the record's result alone.
    p.dResult = 99.0;
    // Through the framework's slot, as the data table's recalculation calls it.
    framework::CSovMesControl& base = c;
    EXPECT_EQ(base.CalcPoint(&p, k.item, 0), k.answer);
    EXPECT_DOUBLE_EQ(p.dResult, k.result) << k.item << " " << k.reference;
  }
  // A null record is refused with the same -1 as a wrong item.
  EXPECT_EQ(c.CalcPoint(nullptr, 5, 0), -1);
}

// A new view data object gets its axis units from its kind. The flag given to the constructor
// decides whether kinds 0x1000 and 0x2000 can be made at all.
TEST(ColourControl, ViewDataDefaultsAndAxes) {
  CChromixControl c(true);
  DazuAxisContext none;
  struct Case {
    uint16_t kind;
    int x, y, z;
  } cases[] = {// kind 8 keeps the x unit of the framework's reset (wavelength)
               {1, 3, 6, 0},       {2, 3, 6, 0},       {4, 3, 10, 0},        {8, 3, 10, 0},        {16, 3, 8, 0},
               {0x100, 6, 6, 0},   {0x200, 3, 6, 12},  {0x400, 13, 14, 0},   {0x800, 19, 20, 18},  {0x1000, 25, 26, 0},
               {0x2000, 42, 26, 0}};
  for (const Case& k : cases) {
    // The answer is the kind itself when the view data exists afterwards and 0 when the control
    // refuses the kind. The assert stops the test before the pointer below is used.
    ASSERT_EQ(c.CreateViewData(k.kind, &none), k.kind);
    CChromixGrpViewData* v = c.FindViewData(k.kind);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->XUnit(), k.x) << k.kind;
    EXPECT_EQ(v->YUnit(), k.y) << k.kind;
    EXPECT_EQ(v->ZUnit(), k.z) << k.kind;
    EXPECT_EQ(v->m_wObserver, 10);
  }
  EXPECT_EQ(c.FindViewData(4)->yUnits, (std::vector<int>{10, 11, 9}));
  EXPECT_EQ(c.CreateViewData(4, &none), 4);  // found, not made twice
  // Eleven kinds in the table give eleven objects; the repeated request for kind 4 added none.
  EXPECT_EQ(c.viewData.size(), 11u);
  EXPECT_EQ(c.FindViewData(0x100)->param.strLabelX, "Intensity");

  // None of the expected units is -5, so an output that the call leaves unwritten would show.
  int x = -5, y = -5, z = -5;
  std::string names[3];
  c.FindViewData(1)->nSelected = 19;
  ASSERT_EQ(c.GetAxisInfo(0x101, &x, &y, &z, names, &none), 1);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  EXPECT_EQ(names[0], "Time");
  EXPECT_EQ(names[1], "Distribution Temperature");

  // The EL axis: the first window's settings key, another window's own graph settings.
  DazuAxisContext first;
  first.haveSets = true;
  first.firstMode = 1;
  first.el[1] = 2;
  first.setIndex = 0;
  ASSERT_EQ(c.GetAxisInfo(0x1001, &x, &y, &z, names, &first), 1);
  EXPECT_EQ(x, 27);
  // The copy changes only the set index and the set's own EL item, so the step from unit 27 to 43
  // comes from those two. The settings key in el[1] is still 2 and no longer decides.
  DazuAxisContext second = first;
  second.setIndex = 1;
  second.setELItem = 1;
  c.GetAxisInfo(0x1001, &x, &y, &z, names, &second);
  EXPECT_EQ(x, 43);
  struct Item {
    int item, condition, model, y;
    const char* name;
  } items[] = {{22, 0, 0, 45, "Radiant Flux"}, {22, 1, 0, 46, "Radiant Intensity"}, {19, 1, 1, 44, "Luminous Intensity"},
               {19, 0, 1, 44, "Luminous Flux"}, {5, 0, 0, 31, nullptr}, {16, 0, 0, 26, nullptr}};
  // The condition picks flux (0) or intensity (1). For item 22 it changes unit and name, 45 to 46;
  // for item 19 the unit stays 44 and only the name changes. A null name marks a row whose name is
  // not checked.
  for (const Item& it : items) {
    c.FindViewData(0x1000)->m_nDazuItem = it.item;
    // Each row starts from a fresh copy, so the condition and model of one row cannot reach the
    // next.
    DazuAxisContext ctx = first;
    ctx.firstCondition = it.condition;
    ctx.modelNo = it.model;
    c.GetAxisInfo(0x1001, &x, &y, &z, names, &ctx);
    EXPECT_EQ(y, it.y) << it.item;
    if (it.name) {
      EXPECT_EQ(names[1], it.name) << it.item;
    }
  }
  // Without the EL view data: 0 and the outputs unchanged.
  CChromixControl bare(true);
  bare.CreateViewData(1, &none);
  x = y = z = 77;
  EXPECT_EQ(bare.GetAxisInfo(0x1001, &x, &y, &z, names, &first), 0);
  EXPECT_EQ(x, 77);
  // Chromix knows neither the EL nor the light-distribution kind.
  CChromixControl chromix(false);
  EXPECT_EQ(chromix.CreateViewData(0x1000, &none), 0);
  EXPECT_EQ(chromix.CreateViewData(0x2000, &none), 0);
}

// Window settings live in a section named after the window's number, so nNumber has to be set
// before each read or write.
TEST(ColourControl, WindowSettingsAndStoredReference) {
  TempFolder folder;
  CChromixControl c(false);
  c.iniPath = folder.write("C.ini", "[MesControl_2]\r\nGraphType=3\r\n");
  c.nNumber = 2;
  c.m_nObserverAngle = 2;
  c.ReadSettings();
  EXPECT_EQ(c.m_nDiagram, 3);
  EXPECT_EQ(c.m_nObserverAngle, 10);  // a missing key reads 10, whatever the member held
  // Number 5 has no section yet. The diagram falls back to 0 and does not keep the 3 read for
  // window 2.
  c.nNumber = 5;
  c.ReadSettings();
  EXPECT_EQ(c.m_nDiagram, 0);
  c.m_nDiagram = 1;
  c.m_nObserverAngle = 2;
  c.WriteSettings();
  EXPECT_EQ(platform::profileString(c.iniPath, "MesControl_5", "GraphType"), "1");
  EXPECT_EQ(platform::profileString(c.iniPath, "MesControl_5", "Luminous"), "2");

  double values[3] = {1, 2, 3};
  c.SetStoredReference(values, 3);
  double out[5] = {9, 9, 9, 9, 9};
  // The copy stops at the stored length: three values go into a buffer of five, the count says 3,
  // and the last two entries keep their 9.
  EXPECT_EQ(c.CopyStoredReference(out, 5), 3u);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 9);
  EXPECT_TRUE(dynamic_cast<CMeasColUnit*>(c.MeasUnit()) != nullptr);

  CChromixGrpViewData v;
  framework::CGrpLineList list;
  list.push_back(std::make_unique<framework::CGrpLineData>());
  list.push_back(std::make_unique<framework::CGrpLineData>());
  list[0]->x = {1.0};
  list[0]->style.nWidth = 7;
  // Asked for 2, the list of two grows to four lines. Lines already there lose their points but
  // keep their style, such as width 7; an added line has index -1.
  EXPECT_EQ(v.ResizeList(list, 2), 1);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0]->x.empty());
  EXPECT_EQ(list[0]->style.nWidth, 7);
  EXPECT_EQ(list[3]->nIndex, -1);
  // A reset keeps the diagram choice.
  v.m_wDiagram = 3;
  v.Reset();
  EXPECT_EQ(v.m_wDiagram, 3);
  // A negative count answers 0 and leaves the list as it was.
  EXPECT_EQ(v.ResizeList(list, -1), 0);
  EXPECT_EQ(list.size(), 4u);
}

// The factor is interpolated linearly between table angles: 15 lies halfway between 0 and 30, so
// 1.0 and 1.5 give 1.25. The sign of the angle is dropped, so -45 reads as 45 and gives 2.0. The
// last angle, 60, still counts; beyond it the factor is 1.
TEST(ColourControl, AngleCorrectionFactorTable) {
  std::vector<double> x{0, 30, 60}, y{1.0, 1.5, 2.5};
  struct Case {
    double angle, factor;
  } cases[] = {{0, 1.0}, {15, 1.25}, {30, 1.5}, {-45, 2.0}, {60, 2.5}, {61, 1.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AngleCorrectionFactor(x, y, c.angle), c.factor) << c.angle;
  // One entry makes no interval to interpolate in, so the factor is 1 even at that entry's own
  // angle.
  EXPECT_DOUBLE_EQ(AngleCorrectionFactor({10}, {3}, 10), 1.0);
}

class ChromixOpen : public ColourFixture {};

TEST_F(ChromixOpen, CapabilitiesAndEvents) {
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  struct Case {
    uint16_t event;
    int answer;
  } cases[] = {{768, 1}, {769, 1}, {770, 1}, {773, 1}, {774, 1}, {775, 1}, {776, 1},
               {258, 0}, {259, 0}, {260, 0}, {261, 0}, {262, 0}, {263, -1}, {524, -1}};
  for (const Case& c : cases) EXPECT_EQ(event(c.event, nullptr, 0, 0), c.answer) << c.event;
  auto* m = app.ColourModule();
  EXPECT_EQ(m->bSelAbsorbance, 0);
  EXPECT_EQ(m->bSelXY, 1);
  EXPECT_EQ(m->bSelEL, 0);
  char buffer[64] = {};
  // The answer is the text's length without its terminator.
  EXPECT_EQ(app.GetDLLDate(buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "Oct 17 2005");
  std::string filter = "SOV Color type ( *.COL )|*.col|";
  char f[64] = {};
  EXPECT_EQ(event(1024, f, static_cast<int>(filter.size())), 0);  // no room for the terminator
  EXPECT_STREQ(f, "");
  // One byte more than the text is the smallest buffer that works; the answer still leaves the
  // terminator out.
  EXPECT_EQ(event(1024, f, static_cast<int>(filter.size()) + 1), static_cast<int>(filter.size()));
  EXPECT_EQ(f, filter);
  EXPECT_EQ(event(1024, nullptr, 64), 0);
  // Save (1025) and load (1026) both refuse a null path.
  EXPECT_EQ(event(1025, nullptr, 1), -1);
  EXPECT_EQ(event(1026, nullptr, 1), -1);
}

TEST_F(ChromixOpen, BothLanguagesAndAMissingXYModule) {
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  char f[64] = {};
  // The filter's pair is the framework's: both flags come from the same language test.
  SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  EXPECT_GT(event(1024, f, sizeof f), 0);
  EXPECT_STREQ(f, "SOV 色データ形式 ( *.COL )|*.col|");
  SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
  EXPECT_EQ(event(2048, nullptr, 0), -1);
  EXPECT_EQ(event(2048, nullptr, 1), 0);
  // The module has to be closed first, so that the next open loads the XY module again under its
  // new name.
  app.CloseModule(APLMOD_MODULE_NUMBER);
  app.xyModule = "Nowhere.dll";
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    // Emptied on each pass, so the comparison also shows that a failed open reports exactly one
    // message.
    messages.clear();
    EXPECT_EQ(open(), -1);
    EXPECT_EQ(messages, japanese ? "DLL ロードエラー [ Nowhere.dll ]\n" : "DLL Load Error [ Nowhere.dll ]\n");
  }
  framework::SetJapaneseLanguage(0);
}

class LumivoltOpen : public ColourFixture {
 protected:
  LumivoltOpen() : ColourFixture(LumivoltProfile()) {}
};

// ModelNo 0 and 2 turn on the luminous and angular modes and the angle windows; 1, 5 and -1 turn
// on EQE instead, and 5 and -1 also LED.
TEST_F(LumivoltOpen, ModelNumberChoosesTheModes) {
  struct Case {
    int model, luminous, eqe, angular, led, angleWindows;
  } cases[] = {{0, 1, 0, 1, 0, 1}, {2, 1, 0, 1, 0, 1}, {1, 0, 1, 0, 0, 0}, {5, 0, 1, 0, 1, 0}, {-1, 0, 1, 0, 1, 0}};
  for (const Case& c : cases) {
    // Written before the open, because the modes are chosen while the module opens. The close at
    // the end of the loop lets the next model take effect.
    platform::writeProfileInt(app.IniPath(), "DAZUDlg", "ModelNo", c.model);
    ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
    CChromixSettingParam* s = app.Settings();
    EXPECT_EQ(s->LuminousModeEnabled, c.luminous) << c.model;
    EXPECT_EQ(s->EQEModeEnabled, c.eqe) << c.model;
    EXPECT_EQ(s->AngularModeEnabled, c.angular) << c.model;
    EXPECT_EQ(s->LEDModeEnabled, c.led) << c.model;
    EXPECT_EQ(app.ColourModule()->bNewWindowsAngle, c.angleWindows) << c.model;
    EXPECT_EQ(app.ColourModule()->bSelEL, 1);
    // The same event is refused with -1 in the Chromix profile.
    EXPECT_EQ(event(524, nullptr, 0), 0);
    app.CloseModule(APLMOD_MODULE_NUMBER);
  }
}

}  // namespace
}  // namespace orvex::test
