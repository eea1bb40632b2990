// The data bar of a Lumivolt window (the colour data bar): "Send to Comparison analysis"
// as 3009 feeding the window's comparison switch, the shown point's set level or angle with
// its unit in the EL and light-distribution views, the frame time otherwise, the scroll
// range and page, and the sample number typed in; pictures of the bar over the EL view in
// both languages (dazu_data_bar_en.png, dazu_data_bar_ja.png beside the test program).
// A Chromix window keeps the framework's bar.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "../common/dazu_fake.h"
#include "colour_window_fixture.h"
#include "framework/numeric/spectrum.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

class SweepSets : public FakeDazuSets {
 public:
  bool CreateSet(int index, int, int, HWND) override {
    CDazuDataSet d = MakeSweep(index % 2 == 0 ? 0 : 2);
    d.series[kSeriesPlannedCurrent] = {0.02, 0.05, 0.1};
    d.series[kSeriesAngle] = {-80.0, 0.0, 12.3456};
    Add(d);
    return true;
  }
};

class DazuDataBar : public ColourWindowFixture {
 protected:
  DazuDataBar() : ColourWindowFixture(LumivoltProfile()) {}
  void SetUp() override {
    ColourWindowFixture::SetUp();
    app.SetDazuSets(sets);
  }
  void TearDown() override {
    SetColourLanguage(0);
    framework::SetJapaneseLanguage(0);
    ColourWindowFixture::TearDown();
  }
  static std::string text(framework::CSovBaseDataBar* bar, int id) { return bar->ControlText(id); }

  // The window of a measured three-point current sweep in the EL view, its bar on point 2.
  void picture(const std::string& name, const std::string& compareText) {
    const HWND key = openWithWindows(1)[0];
    measure(key, {illuminant(0), illuminant(5), illuminant(0)});
    CSovMesFrm* f = frame(key);
    f->OnSelectCommand(kSelectEl);
    framework::CSovBaseDataBar* bar = f->DataBar();
    ASSERT_NE(bar, nullptr);
    f->SelectFrame(1);
    EXPECT_EQ(text(bar, 3009), compareText);
    EXPECT_EQ(text(bar, 3008), "0.050");
    EXPECT_EQ(text(bar, 3012), "mA");
    f->resize(1000, 640);
    f->show();
    drain();
    EXPECT_TRUE(renderToPng(f, name));
  }

  std::shared_ptr<SweepSets> sets = std::make_shared<SweepSets>();
};

TEST_F(DazuDataBar, BrowseValuePerKind) {
  std::vector<HWND> keys = openWithWindows(2);
  const HWND key = keys[0];
  measure(key, {illuminant(0), illuminant(5), illuminant(0), illuminant(5)});
  CSovMesFrm* f = frame(key);
  framework::CSovBaseDataBar* bar = f->DataBar();
  ASSERT_NE(dynamic_cast<CChromixDataBar*>(bar), nullptr);
  const double* times = app.DataPool().GetGroupDataPtr(control(key)->nGroup, GROUPITEM_BLOCKVALUES);
  ASSERT_NE(times, nullptr);
  const std::string timeUnit = framework::GetUnitSymbol(static_cast<UINT>(control(key)->GetTimeUnitCode()));
  auto fixed3 = [](double v) { return platform::strformatC("%.3f", v); };
  struct Case {
    UINT select;  // the select button pressed first (0: none)
    int position;
    std::string value, unit;
  } cases[] = {
      {0, 2, fixed3(times[1]), timeUnit},
      {kSelectEl, 1, "0.020", "mA"},
      {0, 3, "0.100", "mA"},
      {0, 4, "", "mA"},  // the fourth spectrum has no set point
      {kSelectAd, 3, "12.346", "degree"},
      {0, 1, "-80.000", "degree"},
      {kSelectAd, 4, fixed3(times[3]), timeUnit},  // the view closed: the frame time
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.select << " position " << k.position);
    if (k.select) f->OnSelectCommand(k.select);
    bar->SetPosition(k.position);
    EXPECT_EQ(text(bar, 1502), platform::strformatC("%2d / %d", k.position, 4));
    EXPECT_EQ(text(bar, 3008), k.value);
    EXPECT_EQ(text(bar, 3012), k.unit);
  }
  // A voltage source: the set voltage in V.
  sets->sets[0].voltageSource = 1;
  sets->sets[0].series[kSeriesPlannedVoltage] = {2.5, 3.25, 4.0};
  f->OnSelectCommand(kSelectEl);
  bar->SetPosition(2);
  EXPECT_EQ(text(bar, 3008), "3.250");
  EXPECT_EQ(text(bar, 3012), "V");
}

TEST_F(DazuDataBar, ComparisonButtonScrollingAndSampleNumber) {
  const HWND key = openWithWindows(1)[0];
  CSovMesFrm* f = frame(key);
  framework::CSovBaseDataBar* bar = f->DataBar();
  ASSERT_NE(bar, nullptr);
  // 3009 is the comparison button, and the window's switch follows it.
  EXPECT_EQ(bar->Control(3010), nullptr);
  auto* compare = qobject_cast<QPushButton*>(bar->Control(3009));
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(text(bar, 3009), "Send to Comparison analysis");
  EXPECT_FALSE(link(key)->IsSendToComparison());
  compare->click();
  EXPECT_TRUE(link(key)->IsSendToComparison());
  EXPECT_TRUE(f->IsSendToCompareChecked());
  compare->click();
  EXPECT_FALSE(link(key)->IsSendToComparison());
  // One spectrum: the scroll bar is off at " 1 / 1".
  auto* scroll = qobject_cast<QScrollBar*>(bar->Control(1501));
  ASSERT_NE(scroll, nullptr);
  bar->SetCount(1);
  EXPECT_FALSE(scroll->isEnabled());
  EXPECT_EQ(text(bar, 1502), " 1 / 1");
  // 1 to 40: pages of 2 ((40 - 1) / 20 is 1, raised to 2), clamped at the ends.
  bar->SetCount(40);
  EXPECT_TRUE(scroll->isEnabled());
  bar->SetPosition(1);
  struct Step {
    int code, position;
  } steps[] = {{framework::SB_PAGERIGHT, 3}, {framework::SB_PAGERIGHT, 5}, {framework::SB_LINELEFT, 4},
               {framework::SB_RIGHT, 40},   {framework::SB_PAGERIGHT, 40}, {framework::SB_PAGELEFT, 38},
               {framework::SB_LEFT, 1},     {framework::SB_PAGELEFT, 1}};
  for (const Step& s : steps) {
    bar->OnHScroll(s.code, 0);
    EXPECT_EQ(bar->GetScrollPosition(nullptr), s.position) << s.code;
  }
  // The number typed in becomes the settings' sample number when the field is left; the
  // field keeps what was typed until the number is shown again.
  auto* number = qobject_cast<QLineEdit*>(bar->Control(1601));
  ASSERT_NE(number, nullptr);
  number->setText("12");
  emit number->editingFinished();
  ASSERT_NE(app.Settings(), nullptr);
  EXPECT_EQ(app.Settings()->nSampleNo, 12);
  EXPECT_EQ(text(bar, 1601), "12");
  bar->SetSampleNumber(12);
  EXPECT_EQ(text(bar, 1601), "0012");
}

TEST_F(DazuDataBar, PictureInEnglish) { picture("dazu_data_bar_en.png", "Send to Comparison analysis"); }

TEST_F(DazuDataBar, PictureInJapanese) {
  SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  picture("dazu_data_bar_ja.png", "比較解析へ送る");
}

class ChromixDataBar : public ColourWindowFixture {};

TEST_F(ChromixDataBar, FrameworkBarWithItsButton) {
  const HWND key = openWithWindows(1)[0];
  CSovMesFrm* f = frame(key);
  framework::CSovBaseDataBar* bar = f->DataBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(dynamic_cast<CChromixDataBar*>(bar), nullptr);
  EXPECT_EQ(bar->Control(3009), nullptr);
  auto* compare = qobject_cast<QPushButton*>(bar->Control(3010));
  ASSERT_NE(compare, nullptr);
  compare->click();
  EXPECT_TRUE(link(key)->IsSendToComparison());
  // No DAZU kinds on the select bar.
  EXPECT_EQ(f->SelectBar()->GetControl(kSelectEl, 0), nullptr);
  EXPECT_EQ(f->SelectBar()->GetControl(kSelectAd, 0), nullptr);
  // No DAZU entries in the time view's cursor-information list.
  f->ToggleTimeView();
  framework::CSovBaseView* t = f->GetViewByKind(0x100);
  ASSERT_NE(t, nullptr);
  auto* list = qobject_cast<QComboBox*>(t->InfoBar()->Control(1801));
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->count(), 0);
  EXPECT_LE(list->count(), 12);
  EXPECT_EQ(list->findText("CCT"), -1);
}

}  // namespace
}  // namespace orvex::test
