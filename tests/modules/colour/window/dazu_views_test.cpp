// The DAZU result views of a Lumivolt window (EL kind 0x1000, light distribution 0x2000):
// the bars' item lists choose the drawn series, the analysis list reads the window's own
// set, the frame selection marks the frame in both views, and a changed data set
// (message 2126) redraws the set's result views and the window's own DAZU views.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../common/dazu_fake.h"
#include "colour_window_fixture.h"
#include "modules/colour/bars/dazu_info_bars.h"
#include "modules/colour/common/text_results.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// Sets made by the application as it opens each window, each a sweep of the next mode;
// the redraw requests of the result views are recorded.
class RecordingDazuSets : public FakeDazuSets {
 public:
  std::vector<int> modes = {0, 2};
  std::vector<int> updates;
  bool CreateSet(int index, int, int, HWND) override {
    Add(MakeSweep(modes[static_cast<size_t>(index) % modes.size()]));
    return true;
  }
  void UpdateViews(int index) override { updates.push_back(index); }
};

class DazuViews : public ColourWindowFixture {
 protected:
  DazuViews() : ColourWindowFixture(LumivoltProfile()) {}
  void SetUp() override {
    ColourWindowFixture::SetUp();
    app.SetDazuSets(sets);
    keys = openWithWindows(2);
    ASSERT_EQ(sets->Count(), 2);
    for (HWND k : keys) control(k)->nFrameCount = 3;
  }

  // Chooses a position in a bar's list as the user does (the list gets entries to choose).
  static void choose(CChromixView* v, int id, int position) {
    auto* list = qobject_cast<QComboBox*>(v->InfoBar()->Control(id));
    ASSERT_NE(list, nullptr);
    while (list->count() <= position) list->addItem(QString::number(list->count()));
    list->setCurrentIndex(position);
    emit list->activated(position);
  }
  static std::string infoText(CChromixView* v) {
    auto* box = v->InfoBar()->findChild<QPlainTextEdit*>();
    return box ? box->toPlainText().toStdString() : std::string();
  }

  std::shared_ptr<RecordingDazuSets> sets = std::make_shared<RecordingDazuSets>();
  std::vector<HWND> keys;
};

TEST_F(DazuViews, ItemListsChooseTheDrawnSeries) {
  CSovMesFrm* f = frame(keys[0]);
  // The select bar names the two DAZU buttons.
  auto* elButton = qobject_cast<QPushButton*>(f->SelectBar()->GetControl(kSelectEl, 0));
  auto* adButton = qobject_cast<QPushButton*>(f->SelectBar()->GetControl(kSelectAd, 0));
  ASSERT_NE(elButton, nullptr);
  ASSERT_NE(adButton, nullptr);
  EXPECT_EQ(elButton->text().toStdString(), "EL");
  EXPECT_EQ(adButton->text().toStdString(), "Light distribution");
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  ASSERT_EQ(el->DazuSetIndex(), 0);
  ASSERT_NE(dynamic_cast<CSovELInfoBar*>(el->InfoBar()), nullptr);
  const auto& s = sets->sets[0].series;
  // Mode 0, model 0: luminance, voltage, current efficiency, power efficiency, EQE, x y ...
  struct Case {
    int position;
    int code;
    std::vector<std::vector<double>> curves;
  } cases[] = {
      {0, 0, {s[kSeriesLuminance]}},
      {1, 1, {s[kSeriesVoltage]}},
      {5, 3, {s[kSeriesChromaX], s[kSeriesChromaY]}},
      {3, 15, {s[kSeriesCoeffPowerEfficiency]}},
      {99, 15, {s[kSeriesCoeffPowerEfficiency]}},  // outside the list: nothing changes
      {4, 13, {s[kSeriesEqe]}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    choose(el, 3561, k.position);
    EXPECT_EQ(el->DazuData()->m_nDazuItem, k.code);
    ASSERT_EQ(el->DazuY().size(), k.curves.size());
    for (size_t i = 0; i < k.curves.size(); ++i) {
      EXPECT_EQ(el->DazuY()[i], k.curves[i]);
      EXPECT_EQ(el->DazuX()[i], s[kSeriesCurrent]);  // the set's EL x item (1: current)
    }
    EXPECT_EQ(el->Binding()->GetGraphCount(el->GraphHandle()), static_cast<int>(k.curves.size()));
  }
  // The information names the x and item values at the cursor, which was made at
  // 0.33 x last + 0.65 x first (point 1) and stays there across the updates.
  choose(el, 3561, 0);
  EXPECT_EQ(infoText(el).find("Cursor     0.05 "), 0u) << infoText(el);
  EXPECT_NE(infoText(el).find("Luminance  260.2 cd/m2"), std::string::npos) << infoText(el);

  // The light-distribution view of the angular set draws over the angle.
  CSovMesFrm* f2 = frame(keys[1]);
  f2->OnSelectCommand(kSelectAd);
  CChromixView* ad = view(keys[1], kKindLightDistribution);
  ASSERT_NE(ad, nullptr);
  ASSERT_EQ(ad->DazuSetIndex(), 1);
  const auto& a = sets->sets[1].series;
  choose(ad, 3593, 1);
  EXPECT_EQ(ad->DazuData()->m_nAdItem, 3);
  ASSERT_EQ(ad->DazuY().size(), 2u);
  EXPECT_EQ(ad->DazuX()[0], a[kSeriesAngle]);
  EXPECT_EQ(ad->DazuY()[1], a[kSeriesChromaY]);
  // Each view reads only its own list: the EL list of the other window did not move it.
  EXPECT_EQ(el->DazuData()->m_nDazuItem, 0);
}

// The frame fills the Analyze lists and the cursor-information list from the window's set;
// the selection follows the view's item, an item the list lacks falls back to its first.
TEST_F(DazuViews, FrameFillsTheListsFromTheWindowsSet) {
  auto texts = [](CChromixView* v, int id) {
    std::vector<std::string> t;
    auto* list = qobject_cast<QComboBox*>(v->InfoBar()->Control(id));
    if (list)
      for (int i = 0; i < list->count(); ++i) t.push_back(list->itemText(i).toStdString());
    return t;
  };
  auto current = [](CChromixView* v, int id) {
    auto* list = qobject_cast<QComboBox*>(v->InfoBar()->Control(id));
    return list ? list->currentIndex() : -2;
  };
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  // Mode 0, model 0, first system: L7 from "Luminance".
  std::vector<std::string> l7 = texts(el, 3561);
  ASSERT_EQ(l7.size(), 16u);
  EXPECT_EQ(l7[0], "Luminance");
  EXPECT_EQ(l7[3], "Power efficiency [lm/W]");
  EXPECT_EQ(current(el, 3561), 0);
  // The stored item selects its entry; an item of no list (16) falls back to 0.
  el->DazuData()->m_nDazuItem = 13;
  ASSERT_TRUE(f->BuildELItemList());
  EXPECT_EQ(current(el, 3561), 4);
  el->DazuData()->m_nDazuItem = 16;
  ASSERT_TRUE(f->BuildELItemList());
  EXPECT_EQ(current(el, 3561), 0);
  EXPECT_EQ(el->DazuData()->m_nDazuItem, 0);
  // With a model the luminous flux leads and the fallback is 19.
  app.Settings()->ModelNo = 1;
  el->DazuData()->m_nDazuItem = 16;
  ASSERT_TRUE(f->BuildELItemList());
  EXPECT_EQ(texts(el, 3561)[0], "Luminous Flux");
  EXPECT_EQ(el->DazuData()->m_nDazuItem, 19);
  app.Settings()->ModelNo = 0;
  // No light-distribution view in this window.
  EXPECT_FALSE(f->BuildADItemList());

  CSovMesFrm* f2 = frame(keys[1]);
  f2->OnSelectCommand(kSelectAd);
  CChromixView* ad = view(keys[1], kKindLightDistribution);
  ASSERT_NE(ad, nullptr);
  const std::vector<std::string> adTexts = texts(ad, 3593);
  ASSERT_EQ(adTexts.size(), 12u);
  EXPECT_EQ(adTexts[0], "Luminance");
  EXPECT_EQ(adTexts[11], "Peak FWHM");

  // The time view's cursor-information list: the three cursors (switches off) and then the
  // DAZU entries of the mode-0 set, Luminance first; the stored item is selected.
  f->ToggleTimeView();
  auto* t = dynamic_cast<CChromixView*>(f->GetViewByKind(0x100));
  ASSERT_NE(t, nullptr);
  framework::CSovMesGrpViewData* source =
      framework::FindViewData(control(keys[0]), static_cast<uint16_t>(t->ViewData()->wKind & 0xFF));
  ASSERT_NE(source, nullptr);
  auto& p = source->param;
  p.nInfPeakCnt = p.nInfPeakWavLen = p.nInfPeakFWHM = p.nInfArea = 0;
  p.nInfTroughCnt = p.nInfTroughWavLen = p.nInfTroughFWHM = p.nInfWavLenAt = 0;
  t->ViewData()->nSelected = 20;
  ASSERT_TRUE(f->UpdateCursorInfo());
  const std::vector<std::string> cursor = texts(t, 1801);
  ASSERT_EQ(cursor.size(), 14u);
  EXPECT_EQ(cursor[2], "Cursor_1and2");
  EXPECT_EQ(cursor[3], "Luminance");
  EXPECT_EQ(cursor[4], "Voltage");
  EXPECT_EQ(cursor[13], "CRI");
  EXPECT_EQ(current(t, 1801), 11);
}

// A mask with two special kinds gives the one special pane to the first of them.
TEST_F(DazuViews, FirstSpecialKindTakesThePane) {
  CSovMesFrm* f = frame(keys[0]);
  ASSERT_TRUE(f->SetDisplayMask(static_cast<uint16_t>(1 | kKindChromaticity | kKindEl)));
  EXPECT_NE(f->GetViewByKind(kKindChromaticity), nullptr);
  EXPECT_EQ(f->GetViewByKind(kKindEl), nullptr);
  EXPECT_FALSE(f->BuildELItemList());
  ASSERT_TRUE(f->SetDisplayMask(static_cast<uint16_t>(1 | kKindEl | kKindLightDistribution)));
  EXPECT_NE(f->GetViewByKind(kKindEl), nullptr);
  EXPECT_EQ(f->GetViewByKind(kKindLightDistribution), nullptr);
  EXPECT_TRUE(f->BuildELItemList());
}

TEST_F(DazuViews, AWindowWithoutItsSetChangesNothing) {
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  choose(el, 3561, 1);
  ASSERT_EQ(el->DazuData()->m_nDazuItem, 1);
  // The window's set is gone (the application no longer knows its group).
  app.m_aGroupIds[0] = -99;
  EXPECT_EQ(el->DazuSetIndex(), -1);
  choose(el, 3561, 0);
  EXPECT_EQ(el->DazuData()->m_nDazuItem, 1);
  el->UpdateData(0);
  EXPECT_TRUE(el->DazuY().empty());
  el->RefreshDazuViews();
  EXPECT_TRUE(sets->updates.empty());
}

TEST_F(DazuViews, AnalysisListReadsTheWindowsSet) {
  // Window 0 holds a mode-0 set (code 12 is in its list), window 1 an angular set.
  for (size_t w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    CSovMesFrm* f = frame(keys[w]);
    f->ToggleTimeView();
    auto* t = dynamic_cast<CChromixView*>(f->GetViewByKind(0x100));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->ViewData(), nullptr);
    framework::CSovMesGrpViewData* source =
        framework::FindViewData(control(keys[w]), static_cast<uint16_t>(t->ViewData()->wKind & 0xFF));
    ASSERT_NE(source, nullptr);
    auto& p = source->param;
    p.nInfPeakCnt = p.nInfPeakWavLen = p.nInfPeakFWHM = p.nInfArea = 0;
    p.nInfTroughCnt = p.nInfTroughWavLen = p.nInfTroughFWHM = p.nInfWavLenAt = 0;
    struct Case {
      int position, code;
    } cases[2][3] = {{{3, 12}, {4, 13}, {40, 0}}, {{3, 13}, {0, 0}, {12, 22}}};
    for (const Case& k : cases[w]) {
      SCOPED_TRACE(k.position);
      choose(t, 1801, k.position);
      EXPECT_EQ(t->ViewData()->nSelected, k.code);
      EXPECT_EQ(source->nSelected, k.code);
    }
    // A switched-on analysis takes its place in the list.
    p.nInfPeakCnt = 1;
    choose(t, 1801, 3);
    EXPECT_EQ(t->ViewData()->nSelected, 3);
  }
}

TEST_F(DazuViews, SelectedFrameIsMarkedInTheDazuView) {
  for (uint16_t kind : {kKindEl, kKindLightDistribution}) {
    SCOPED_TRACE(kind);
    HWND key = keys[kind == kKindEl ? 0 : 1];
    CSovMesFrm* f = frame(key);
    f->OnSelectCommand(kind == kKindEl ? kSelectEl : kSelectAd);
    CChromixView* v = view(key, kind);
    ASSERT_NE(v, nullptr);
    ASSERT_FALSE(v->DazuY().empty());
    ASSERT_FALSE(v->ViewData()->cursors.empty());
    const int cursor = v->ViewData()->cursors[0].nID;
    ASSERT_GE(cursor, 0);
    EXPECT_EQ(v->MarkedFrame(), 1);  // made at 0.33 x last + 0.65 x first
    f->DataBar()->SetCount(4);
    f->SelectFrame(2);
    EXPECT_EQ(control(key)->nCurrentFrame, 2);
    EXPECT_EQ(v->MarkedFrame(), 2);
    EXPECT_EQ(f->DataBar()->GetScrollPosition(nullptr), 3);
    int index = -1;
    ASSERT_TRUE(v->GetCursor(0, nullptr, &index, nullptr));
    EXPECT_EQ(index, 2);
    const double y2 = v->DazuY()[0][2];
    EXPECT_NE(infoText(v).find(FormatResultNumber("Luminance  %.4g ", y2)), std::string::npos) << infoText(v);
    // A frame above the count, or the current one, changes nothing.
    f->SelectFrame(3);
    f->SelectFrame(2);
    EXPECT_EQ(v->MarkedFrame(), 2);
    f->SelectFrame(1);
    ASSERT_TRUE(v->GetCursor(0, nullptr, &index, nullptr));
    EXPECT_EQ(index, 1);
    // The cursor is kept across updates, whatever the current frame.
    f->SelectFrame(2);
    control(key)->nCurrentFrame = 0;
    v->UpdateData(0);
    EXPECT_EQ(v->MarkedFrame(), 2);
    ASSERT_TRUE(v->GetCursor(0, nullptr, &index, nullptr));
    EXPECT_EQ(index, 2);
  }
}

TEST_F(DazuViews, ChangedSetRedrawsItsViews) {
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  ASSERT_EQ(el->DazuY().size(), 1u);
  // The set's luminance changed (a new point), then the extension posts 2126.
  sets->sets[0].series[kSeriesLuminance] = {1.0, 2.0, 3.0};
  link(keys[1])->PostDAZUUpdate(0);  // posted to another window: it redraws set 0's views only
  drain();
  EXPECT_EQ(sets->updates, std::vector<int>{0});
  EXPECT_EQ(el->DazuY()[0][0], 105.5);
  link(keys[0])->PostDAZUUpdate(0);
  drain();
  EXPECT_EQ(sets->updates, (std::vector<int>{0, 0}));
  EXPECT_EQ(el->DazuY()[0], (std::vector<double>{1.0, 2.0, 3.0}));
  // Indexes outside the sets do nothing.
  for (int bad : {-1, 2, 1000}) link(keys[0])->PostDAZUUpdate(bad);
  drain();
  EXPECT_EQ(sets->updates.size(), 2u);
  // The view asks its own set's result views to redraw.
  el->RefreshDazuViews();
  EXPECT_EQ(sets->updates.back(), 0);

  // The picture: the EL view of the luminance with its frame cursor on the second frame.
  f->SelectFrame(1);
  f->resize(900, 600);
  f->show();
  drain();
  EXPECT_TRUE(renderToPng(f, "dazu_el_view.png"));
}

}  // namespace
}  // namespace orvex::test
