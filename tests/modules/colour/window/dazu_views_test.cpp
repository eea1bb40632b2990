// The DAZU result views of a Lumivolt window (EL kind 0x1000, light distribution 0x2000):
// the bars' item lists choose the drawn series, the analysis list reads the window's own
// set, the frame selection marks the frame in both views, and a changed data set
// (message 2126) redraws the set's result views and the window's own DAZU views.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "../common/dazu_fake.h"
#include "colour_window_fixture.h"
#include "framework/core/sovbaseapp.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/bars/dazu_info_bars.h"
#include "modules/colour/common/dazu_curves.h"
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

  // Pictures of the EL view of window el and the light-distribution view of window ad with
  // their bars, and of el's printed band; checks the printed information's font.
  void pictures(CSovMesFrm* el, CSovMesFrm* ad, const std::string& language);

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

// Text as the information box shows it (line ends without CR).
std::string withoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Each item of the EL view: the two lines of the view data in the item's colours, the
// drawn series, the kept cursor and the information text with the control's units.
TEST_F(DazuViews, ElLinesColoursAndInformationPerItem) {
  app.Settings()->EL1 = 1;  // the axis of the set's EL item (current)
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  CDazuDataSet& set = sets->sets[0];
  const auto& s = set.series;
  struct Case {
    int code, model, condition;
    std::vector<std::vector<double>> y;
    const char* text;
  } cases[] = {
      {0, 0, 0, {s[kSeriesLuminance]}, "Cursor     0.05 mA\r\nLuminance  260.2 cd/m2\r\n"},
      {0, 1, 1, {s[kSeriesLuminance]}, "Cursor     0.05 mA\r\nLuminance  260.2 cd\r\n"},
      {3, 0, 0, {s[kSeriesChromaX], s[kSeriesChromaY]},
       "Cursor     0.05 mA\r\n\r\nxy\r\nView angle\t10\r\n\r\nChromaticity Coordinates x 0.3131\r\n y: 0.3293\r\n"},
      {9, 0, 0, {s[kSeriesCct]}, "Cursor     0.05 mA\r\n\r\nxy\r\nView angle\t10\r\n\r\nCCT  6480 K\r\n"},
      {2, 0, 1, {std::vector<double>(3, 0.0)}, "Cursor     0.05 mA\r\nCurrent efficiency  0 cd/A\r\n"},
      {19, 1, 0, {s[kSeriesLuminous]}, "Cursor     0.05 mA\r\nLuminous Flux  0.031 lm\r\n"},
      {19, 1, 1, {s[kSeriesLuminous]}, "Cursor     0.05 mA\r\nLuminous Intensity  0.031 cd\r\n"},
      {22, 0, 0, {s[kSeriesRadiantFlux]}, "Cursor     0.05 mA\r\nRadiant Flux  3.5e-005 W\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.model << c.condition);
    app.Settings()->ModelNo = c.model;
    set.luminousIntensity = c.condition;
    el->DazuData()->m_nDazuItem = c.code;
    ASSERT_EQ(el->BuildByKind(), 1);
    ASSERT_EQ(el->ViewData()->lines.size(), 2u);
    EXPECT_EQ(el->ViewData()->lines[0]->style.crColor, DazuLineColour(c.code));
    EXPECT_EQ(el->ViewData()->lines[1]->style.crColor, DazuLineColour(c.code + 1));
    EXPECT_EQ(el->DazuY(), c.y);
    EXPECT_EQ(el->DazuX()[0], s[kSeriesCurrent]);
    EXPECT_EQ(el->Binding()->GetGraphCount(el->GraphHandle()), static_cast<int>(c.y.size()));
    EXPECT_EQ(el->MarkedFrame(), 1);  // made once at 0.33 x last + 0.65 x first, then kept
    EXPECT_EQ(infoText(el), withoutCr(c.text));
    // The same text from the cursor-value record at that point.
    framework::tagSOVMES_TIME_ANALYSIS record{};
    record.index = 1;
    record.x = el->DazuX()[0][1];
    record.y = el->DazuY()[0][1];
    const framework::CSovMesGraphParameter param = el->DazuParameter();
    char text[1024];
    ASSERT_EQ(el->FormatELInfo(text, sizeof text, &record, &param), 1);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(el->FormatELInfo(text, 10, &record, &param), 0);  // too small: nothing copied
    EXPECT_EQ(el->FormatELInfo(text, sizeof text, nullptr, &param), 0);
    EXPECT_EQ(el->FormatELInfo(text, sizeof text, &record, nullptr), 0);
    EXPECT_EQ(el->FormatADInfo(text, sizeof text, &record, &param), 0);  // not the light distribution
  }
  app.Settings()->ModelNo = 0;
  set.luminousIntensity = 0;
  // A set without points: two empty lines, nothing drawn, an empty text.
  set.measuredPoints = 0;
  ASSERT_EQ(el->BuildByKind(), 1);
  EXPECT_EQ(el->ViewData()->lines.size(), 2u);
  EXPECT_TRUE(el->DazuY().empty());
  EXPECT_EQ(el->Binding()->GetGraphCount(el->GraphHandle()), 0);
  EXPECT_EQ(infoText(el), "");
}

// A cursor the user dragged in the graph stays there through the updates of the dragging
// (each mouse move updates the view), and the information follows it.
TEST_F(DazuViews, DraggedCursorStays) {
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  ASSERT_EQ(el->MarkedFrame(), 1);
  const int cursor = el->ViewData()->cursors[0].nID;
  ASSERT_GE(cursor, 0);
  // The graph moves its cursor as the mouse drags it.
  ASSERT_TRUE(el->Binding()->UpdateCursorIndex(el->GraphHandle(), cursor, 2));
  el->UpdateData(0);
  EXPECT_EQ(el->MarkedFrame(), 2);
  EXPECT_EQ(el->ViewData()->cursors[0].nPoint, 2);
  EXPECT_NE(infoText(el).find("Luminance  512 cd/m2"), std::string::npos) << infoText(el);
  el->UpdateData(0);
  int index = -1;
  ASSERT_TRUE(el->GetCursor(0, nullptr, &index, nullptr));
  EXPECT_EQ(index, 2);
}

// The light distribution over the angle: the luminance divided by the cosine has no unit,
// the luminous item reads "Luminous efficacy" or "Luminous Intensity", an item without series
// keeps the values its lines had.
TEST_F(DazuViews, LightDistributionUnitsAndKeptLines) {
  CSovMesFrm* f = frame(keys[1]);
  f->OnSelectCommand(kSelectAd);
  CChromixView* ad = view(keys[1], kKindLightDistribution);
  ASSERT_NE(ad, nullptr);
  CDazuDataSet& set = sets->sets[1];
  const auto& s = set.series;
  struct Case {
    int code, divByCos, condition;
    const char* text;
  } cases[] = {
      {0, 1, 0, "Cursor     0 degree\r\nLuminance  260.2 \r\n"},
      {0, 0, 0, "Cursor     0 degree\r\nLuminance  260.2 cd/m2\r\n"},
      {0, 1, 1, "Cursor     0 degree\r\nLuminance  260.2 cd\r\n"},
      {19, 0, 0, "Cursor     0 degree\r\nLuminous efficacy  0.031 lm\r\n"},
      {19, 0, 1, "Cursor     0 degree\r\nLuminous Intensity  0.031 cd\r\n"},
      {3, 0, 0, "Cursor     0 degree\r\n\r\nxy\r\nView angle\t10\r\n\r\nChromaticity\r\nCoordinates x 0.3131 y: 0.3293\r\n"},
      {1, 0, 0, "Cursor     0 degree\r\n"},  // no value line; the x y lines stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.divByCos << c.condition);
    app.Settings()->DivByCos = c.divByCos;
    set.luminousIntensity = c.condition;
    ad->DazuData()->m_nAdItem = c.code;
    ASSERT_EQ(ad->UpdateData(0), 1);
    EXPECT_EQ(ad->DazuX()[0], s[kSeriesAngle]);
    EXPECT_EQ(ad->MarkedFrame(), 1);
    EXPECT_EQ(infoText(ad), withoutCr(c.text));
  }
  EXPECT_EQ(ad->DazuY()[0], s[kSeriesChromaX]);
  EXPECT_EQ(ad->ViewData()->lines[1]->y, s[kSeriesChromaY]);
  app.Settings()->DivByCos = 0;
  set.luminousIntensity = 0;
  // The EL operations leave the light-distribution view alone.
  EXPECT_EQ(ad->UpdateELInfo(), 0);
  EXPECT_EQ(ad->UpdateELData(-1), 0);
  EXPECT_EQ(ad->RefreshELInfo(), 0);
  EXPECT_EQ(ad->UpdateADInfo(), 1);
}

// Which pane a display mask gives the special kinds: the first of them, and the DAZU kinds
// only beside one spectrum kind.
TEST_F(DazuViews, DisplayMaskGivesTheSpecialPane) {
  CSovMesFrm* f = frame(keys[0]);
  struct Case {
    uint16_t mask;
    uint16_t shown;  // the special kind with a pane, 0 for none
  } cases[] = {
      {0x1001, kKindEl},
      {0x1010, kKindEl},
      {0x2004, kKindLightDistribution},
      {0x1020, 0},  // low byte 32
      {0x2020, 0},
      {0x1003, 0},  // two spectrum kinds
      {0x1000, 0},  // none
      {0x1401, kKindChromaticity},
      {0x1420, kKindChromaticity},
      {0x3001, kKindEl},
      {0x3020, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    ASSERT_TRUE(f->SetDisplayMask(c.mask));
    EXPECT_EQ(control(keys[0])->wDisplayMask, c.mask);
    for (uint16_t kind : {kKindChromaticity, kKindEl, kKindLightDistribution})
      EXPECT_EQ(f->GetViewByKind(kind) != nullptr, kind == c.shown) << kind;
    EXPECT_EQ(f->BuildELItemList(), c.shown == kKindEl ? 1 : 0);
    EXPECT_EQ(f->BuildADItemList(), c.shown == kKindLightDistribution ? 1 : 0);
  }
  // A diagram pane keeps the list entry of the stored diagram: the second (uv, Luv) stays
  // the second, any other gives the first.
  const struct {
    uint16_t kind;
    WORD stored, shown;
  } diagrams[] = {{kKindLightness, 0, 2}, {kKindLightness, 1, 3}, {kKindLightness, 2, 2}, {kKindLightness, 3, 3},
                  {kKindLightness, 7, 2}, {kKindChromaticity, 0, 0}, {kKindChromaticity, 1, 1},
                  {kKindChromaticity, 2, 0}, {kKindChromaticity, 3, 1}, {kKindChromaticity, 9, 0}};
  for (const auto& c : diagrams) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.stored);
    control(keys[0])->CreateViewData(c.kind);
    CChromixGrpViewData* data = control(keys[0])->FindViewData(c.kind);
    ASSERT_NE(data, nullptr);
    data->m_wDiagram = c.stored;
    ASSERT_TRUE(f->SetDisplayMask(static_cast<uint16_t>(c.kind | 1)));
    EXPECT_EQ(data->m_wDiagram, c.shown);
  }
  // The EL view data kept its kind and item through the masks that showed no EL pane.
  CChromixGrpViewData* d = control(keys[0])->FindViewData(kKindEl);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->wKind, kKindEl);
}

// The time view's cursor text of a DAZU cursor item: the framework's text with the item's
// value line in place of the intensity line.
TEST_F(DazuViews, CursorItemValueText) {
  CSovMesFrm* f = frame(keys[0]);
  f->ToggleTimeView();
  auto* t = dynamic_cast<CChromixView*>(f->GetViewByKind(0x100));
  ASSERT_NE(t, nullptr);
  sets->sets[0].voltageSource = 1;
  auto& lines = t->ViewData()->lines;
  while (lines.size() < 2) lines.push_back(std::make_unique<framework::CGrpLineData>());
  lines[1]->y = {0.329, 0.3293, 0.3301};
  framework::tagSOVMES_TIME_ANALYSIS r{};
  r.index = 1;
  r.x = 5.0;
  r.y = 0.05;
  framework::CSovMesGraphParameter p;
  p.nUnitTypeX = 12;  // s
  p.nUnitTypeY = 43;  // mA
  const std::string rest =
      "Delta Cursor1     0.00 s\r\n              0.00 mA\r\nDelta Cursor2     0.00 s\r\n"
      "              0.00 mA\r\nDeltaTime     0.00 s\r\n";
  struct Case {
    int code;
    const char* line;
  } cases[] = {
      {5, "Intensity     0.05 mA\r\n"},  // a framework item
      {12, "Luminance  0.05 mA\r\n"},
      {13, "Current  0.05 mA\r\n"},
      {14, "Chromaticity Coordinates x 0.05\r\n y: 0.3293\r\n"},
      {20, "CCT  0.05 mA\r\n"},
      {22, "CRI  0.05 mA\r\n"},
      {23, "Luminous Flux  0.05 mA\r\n"},
  };
  char text[1024];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    t->ViewData()->nSelected = c.code;
    ASSERT_EQ(t->FormatValueText2(text, sizeof text, r, p), 1);
    EXPECT_EQ(std::string(text), std::string("Cursor       5.000 s\r\n") + c.line + rest);
    EXPECT_EQ(t->FormatValueText2(text, 40, r, p), 0);
  }
}

// The printed band of the EL view: the information at the cursor beside the graph, its
// font width the smaller side of the rectangle over 30; pictures of the view and the page.
void DazuViews::pictures(CSovMesFrm* el, CSovMesFrm* ad, const std::string& language) {
  if (!el->GetViewByKind(kKindEl)) el->OnSelectCommand(kSelectEl);
  if (!ad->GetViewByKind(kKindLightDistribution)) ad->OnSelectCommand(kSelectAd);
  // The light distribution of x and y (two lines); the lists show the items drawn.
  auto* distribution = dynamic_cast<CChromixView*>(ad->GetViewByKind(kKindLightDistribution));
  ASSERT_NE(distribution, nullptr);
  distribution->DazuData()->m_nAdItem = 3;
  EXPECT_TRUE(ad->BuildADItemList());
  distribution->UpdateData(0);
  EXPECT_TRUE(el->BuildELItemList());
  for (CSovMesFrm* f : {el, ad}) {
    f->resize(900, 600);
    f->show();
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(renderToPng(el, "dazu_el_view_" + language + ".png"));
  EXPECT_TRUE(renderToPng(ad, "dazu_ad_view_" + language + ".png"));
  auto* v = dynamic_cast<CChromixView*>(el->GetViewByKind(kKindEl));
  ASSERT_NE(v, nullptr);
  v->ViewData()->param.nInfoPanel = 1;
  QImage page(1100, 780, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    const RECT header{5, 5, 1090, 40}, band{5, 50, 1090, 560}, footer{5, 580, 1090, 770};
    EXPECT_EQ(el->PrintKind(painter, kKindEl, &header, band, &footer), 1);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(v->DrawInformation(&painter, RECT{0, 0, 300, 200}, kKindEl, &a), 1);
    EXPECT_EQ(v->DrawInformation(&painter, RECT{0, 0, 200, 300}, kKindEl, &b), 1);
    EXPECT_EQ(v->DrawInformation(&painter, RECT{0, 0, 300, 300}, kKindEl, &c), 1);
    page.fill(Qt::white);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);  // the same smaller side, the same font
    EXPECT_GT(c, a);  // a larger font
    el->PrintKind(painter, kKindEl, &header, band, &footer);
  }
  const QString name = QString::fromStdString(
      platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc)) + "/dazu_el_printed_" + language + ".png");
  EXPECT_TRUE(page.save(name));
}

TEST_F(DazuViews, PrintedInformationAndPictures) {
  app.Settings()->EL1 = 1;
  pictures(frame(keys[0]), frame(keys[1]), "en");
  // A view with nothing drawn prints no information.
  CChromixView* v = view(keys[0], kKindEl);
  ASSERT_NE(v, nullptr);
  sets->sets[0].measuredPoints = 0;
  v->UpdateData(0);
  QImage image(300, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  int used = -1;
  EXPECT_EQ(v->DrawInformation(&painter, RECT{0, 0, 300, 200}, kKindEl, &used), 0);
  EXPECT_EQ(used, 0);
}

class DazuViewsInJapanese : public DazuViews {
 protected:
  void SetUp() override {
    colour::SetColourLanguage(1);
    framework::SetJapaneseLanguage(1);
    DazuViews::SetUp();
  }
  void TearDown() override {
    DazuViews::TearDown();
    colour::SetColourLanguage(0);
    framework::SetJapaneseLanguage(0);
  }
};

TEST_F(DazuViewsInJapanese, ListsTextsAndPictures) {
  app.Settings()->EL1 = 1;
  CSovMesFrm* f = frame(keys[0]);
  f->OnSelectCommand(kSelectEl);
  CChromixView* el = view(keys[0], kKindEl);
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(el->InfoBar()->TemplateId(), 10017);
  auto* list = qobject_cast<QComboBox*>(el->InfoBar()->Control(3561));
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count(), 5);
  EXPECT_NE(list->itemText(0).toStdString(), "Luminance");
  el->DazuData()->m_nDazuItem = 9;
  el->UpdateData(0);
  EXPECT_EQ(infoText(el), withoutCr("Cursor     0.05 mA\r\n\r\nxy色度系\r\n視野角\t10\r\n\r\nCCT  6480 K\r\n"));
  pictures(f, frame(keys[1]), "ja");
}

}  // namespace
}  // namespace orvex::test
