// The colour frame: its rows, the display-mask rule and the toggles of the colour kinds,
// the select-bar states, the result block of a frame, and the graph settings of the views
// through a save and a load of the colour data file.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSplitter>

#include "colour_window_fixture.h"
#include "framework/window/viewdata_link.h"
#include "modules/colour/bars/dazu_info_bars.h"
#include "modules/colour/common/colour_file.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

class ColourFrame : public ColourWindowFixture {};

TEST_F(ColourFrame, RowsFollowTheCapabilities) {
  struct Case {
    int data, reference, result, time, threeD, xy, lab;
    int rows;
  } cases[] = {
      {1, 1, 1, 1, 1, 1, 1, 3},  // the colour module's own
      {1, 0, 0, 0, 0, 1, 0, 2},  // data and chromaticity: two rows
      {1, 0, 0, 0, 0, 0, 1, 2},
      {1, 0, 0, 0, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 1},
      {1, 1, 0, 0, 0, 0, 0, 2},
  };
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  CChromixModule* m = app.ColourModule();
  for (const Case& k : cases) {
    m->bSelData = k.data;
    m->bSelReference = k.reference;
    m->bSelResult = k.result;
    m->bSelTime = k.time;
    m->bSel3D = k.threeD;
    m->bSelXY = k.xy;
    m->bSelLabLuv = k.lab;
    HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
    ASSERT_NE(key, 0);
    EXPECT_EQ(frame(key)->GetViewCount(), k.rows) << k.data << k.reference << k.xy << k.lab;
    EXPECT_EQ(frame(key)->SelectBar()->GetControl(kSelectXy, 0) != nullptr, k.xy != 0);
    EXPECT_EQ(frame(key)->SelectBar()->GetControl(kSelectLab, 0) != nullptr, k.lab != 0);
    EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, key, nullptr), 1);
  }
}

TEST_F(ColourFrame, DisplayMaskRule) {
  struct Case {
    uint16_t mask, add, remove, expected;
  } cases[] = {
      {0x0001, 0x0400, 0xFF00, 0x0401},  // xy on: with the lowest single kind
      {0x0103, 0x0400, 0xFF00, 0x0401},  // xy replaces the time view
      {0x0401, 0x0000, 0xFF00, 0x0001},  // xy off: the single kinds stay
      {0x0401, 0x0800, 0xFF00, 0x0801},
      {0x0000, 0x0400, 0xFF00, 0x0400},  // a colour diagram alone is kept
      {0x0000, 0x0800, 0xFF00, 0x0800},
      {0x0000, 0x0100, 0xFF00, 0x0000},  // any other special view alone is not
      {0x0001, 0x0000, 0x0001, 0x0000},
      {0x0003, 0x0000, 0x0001, 0x0002},
  };
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesFrm* f = frame(keys[0]);
  for (const Case& k : cases)
    EXPECT_EQ(f->CalcDisplayMask(k.mask, k.add, k.remove), k.expected) << std::hex << k.mask << " " << k.add;
}

TEST_F(ColourFrame, TogglesAndSelectButtons) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  CSovMesFrm* f = frame(key);
  CChromixControl* c = control(key);
  measure(key, {illuminant(0), illuminant(5)});
  // Light-source colour: Lab/Luv, Reference and Result disabled.
  EXPECT_FALSE(f->IsSelectButtonEnabled(kSelectLab));
  EXPECT_FALSE(f->IsSelectButtonEnabled(2203));
  EXPECT_FALSE(f->IsSelectButtonEnabled(2205));
  EXPECT_TRUE(f->IsSelectButtonEnabled(kSelectXy));
  f->OnSelectCommand(2209);  // Time
  EXPECT_EQ(c->wDisplayMask, 0x0101);
  EXPECT_TRUE(f->IsSelectButtonChecked(2209));
  // xy replaces the time view; the time button pops up.
  f->OnSelectCommand(2214);
  EXPECT_EQ(c->wDisplayMask, 0x0401);
  EXPECT_TRUE(f->IsSelectButtonChecked(kSelectXy));
  EXPECT_FALSE(f->IsSelectButtonChecked(2209));
  ASSERT_NE(f->GetViewByKind(0x0001), nullptr);
  ASSERT_NE(view(key, kKindChromaticity), nullptr);
  EXPECT_EQ(f->GetView(1), view(key, kKindChromaticity));
  // The bar of the view lists the diagrams and shows the observer.
  CSovColorInfoBar* bar = view(key, kKindChromaticity)->ColourBar();
  ASSERT_NE(bar, nullptr);
  WORD diagram = 9, observer = 0;
  ASSERT_TRUE(bar->GetDiagramObserver(&diagram, &observer));
  EXPECT_EQ(diagram, 0);
  EXPECT_EQ(observer, 10);
  // xy again: no special view, the single kinds stay.
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  EXPECT_EQ(c->wDisplayMask, 0x0001);
  EXPECT_FALSE(f->IsSelectButtonChecked(kSelectXy));
  EXPECT_EQ(view(key, kKindChromaticity), nullptr);
  // Lab from xy: the view changes its graph family.
  f->ToggleXyView();
  f->ToggleLabView();
  EXPECT_EQ(c->wDisplayMask, 0x0801);
  EXPECT_TRUE(f->IsSelectButtonChecked(kSelectLab));
  EXPECT_FALSE(f->IsSelectButtonChecked(kSelectXy));
  ASSERT_NE(view(key, kKindLightness), nullptr);
  EXPECT_EQ(view(key, kKindLightness)->Diagram(), kDiagramLab);
  // The DAZU toggles: Chromix has neither their buttons nor their views; the panes stay sound.
  EXPECT_EQ(f->SelectBar()->GetControl(kSelectEl, 0), nullptr);
  EXPECT_EQ(f->SelectBar()->GetControl(kSelectAd, 0), nullptr);
  f->OnSelectCommand(2224);
  EXPECT_EQ(c->wDisplayMask, 0x1001);
  EXPECT_EQ(view(key, kKindLightness), nullptr);
  f->ToggleAdView();
  EXPECT_EQ(c->wDisplayMask, 0x2001);
  f->OnSelectCommand(2301);
  EXPECT_EQ(c->wDisplayMask, 0x0001);
  f->ToggleLabView();
  // Unknown select ids do nothing.
  f->OnSelectCommand(2299);
  EXPECT_EQ(c->wDisplayMask, 0x0801);
  // Object colour enables Lab/Luv.
  app.Settings()->ColorMeasType = 2;
  f->ApplyKindMask();
  EXPECT_TRUE(f->IsSelectButtonEnabled(kSelectLab));
}

TEST_F(ColourFrame, AFrameResultIsSampleOverReference) {
  std::vector<HWND> keys = openWithWindows(1);
  CChromixControl* c = control(keys[0]);
  measure(keys[0], {illuminant(5)});
  std::vector<double> reference(95, 0.0), sample = illuminant(5);
  for (int i = 0; i < 95; ++i) reference[static_cast<size_t>(i)] = i % 3 == 0 ? 0.0 : 2.0;
  deliver(c->nGroup, 0, BLOCKKIND_REFERENCE, reference);
  EXPECT_EQ(frame(keys[0])->OnGroupFrame(c->nGroup, 0), 1);
  const double* result = app.DataPool().GetBlockDataPtr(c->nGroup, 0, BLOCKKIND_RESULT);
  ASSERT_NE(result, nullptr);
  for (int i = 0; i < 95; ++i)
    EXPECT_DOUBLE_EQ(result[i], i % 3 == 0 ? 0.0 : sample[static_cast<size_t>(i)] / 2.0) << i;
  // A frame outside the group changes nothing.
  EXPECT_EQ(frame(keys[0])->OnGroupFrame(c->nGroup, 7), 1);
  EXPECT_EQ(frame(keys[0])->OnGroupFrame(-5, 0), 1);
}

TEST_F(ColourFrame, GraphSettingsGoThroughTheDataFile) {
  app.SetFileCodec(std::make_shared<file::CChromixFileCodec>());
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(0), illuminant(5)});
  frame(key)->ToggleXyView();
  CChromixControl* c = control(key);
  // The spectrum view's settings live with the frame's view data, the chromaticity view's
  // with the control's.
  framework::CSovMesGrpViewData* spectrum = framework::FindViewData(c, 1);
  ASSERT_NE(spectrum, nullptr);
  spectrum->param.strTitle = "Lamp spectra";
  spectrum->param.nGrid = 0;
  spectrum->param.dScaleFixedMaxX = 812.5;
  CChromixGrpViewData* xy = c->FindViewData(kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  xy->param.strTitle = "Chromaticity";
  xy->param.nLabels = 0;
  TempFolder dir;
  const std::string path = dir.file("two.COL");
  ASSERT_EQ(event(1025, const_cast<char*>(path.c_str()), c->nGroup), 0);
  // A window for the file (the host's mode 1) takes the file.
  HWND loaded = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 1);
  ASSERT_NE(loaded, 0);
  CChromixControl* l = control(loaded);
  ASSERT_EQ(event(1026, const_cast<char*>(path.c_str()), l->nGroup), 0);
  framework::CSovMesGrpViewData* spectrumBack = framework::FindViewData(l, 1);
  ASSERT_NE(spectrumBack, nullptr);
  EXPECT_EQ(spectrumBack->param.strTitle, "Lamp spectra");
  EXPECT_EQ(spectrumBack->param.nGrid, 0);
  EXPECT_EQ(spectrumBack->param.dScaleFixedMaxX, 812.5);
  EXPECT_EQ(spectrumBack->param.listB, spectrum->param.listB);
  CChromixGrpViewData* xyBack = l->FindViewData(kKindChromaticity);
  ASSERT_NE(xyBack, nullptr);
  EXPECT_EQ(xyBack->param.strTitle, "Chromaticity");
  EXPECT_EQ(xyBack->param.nLabels, 0);
  EXPECT_EQ(l->wDisplayMask, 0x0401);
  tagGROUPINFO info{};
  ASSERT_TRUE(app.DataPool().GetGroupInformation(l->nGroup, &info));
  EXPECT_EQ(info.wSampleCount, 2);
}

class LumivoltFrame : public ColourWindowFixture {
 protected:
  LumivoltFrame() : ColourWindowFixture(LumivoltProfile()) {}
};

// What a DAZU run asks of its window: a select button's state and press, the Measure
// button released.
TEST_F(LumivoltFrame, TheWindowPressesSelectButtonsAndReleasesMeasure) {
  std::vector<HWND> keys = openWithWindows(1);
  CColourWindow* w = app.Window(keys[0]);
  CSovMesFrm* f = frame(keys[0]);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(w->IsSelectButtonChecked(kSelectEl));
  w->PressSelectButton(kSelectEl);
  EXPECT_TRUE(w->IsSelectButtonChecked(kSelectEl));
  EXPECT_EQ(control(keys[0])->wDisplayMask, 0x1001);
  QPushButton* measure = f->MeasureBar()->GetControl(2101, 0);
  ASSERT_NE(measure, nullptr);
  w->CheckMeasureButton(2101, 1);
  EXPECT_TRUE(measure->isChecked());
  w->CheckMeasureButton(2101, 0);
  EXPECT_FALSE(measure->isChecked());
}

TEST_F(LumivoltFrame, TheDazuButtonsAndViews) {
  std::vector<HWND> keys = openWithWindows(1);
  CSovMesFrm* f = frame(keys[0]);
  ASSERT_NE(f, nullptr);
  // Model 0: the luminous and the angular menus are on, so both buttons exist.
  ASSERT_NE(f->SelectBar()->GetControl(kSelectEl, 0), nullptr);
  ASSERT_NE(f->SelectBar()->GetControl(kSelectAd, 0), nullptr);
  CChromixControl* c = control(keys[0]);
  // Entering and leaving a DAZU view puts the data bar on its first position.
  f->DataBar()->SetCount(5);
  f->DataBar()->SetPosition(4);
  f->OnSelectCommand(kSelectEl);
  EXPECT_EQ(f->DataBar()->GetScrollPosition(nullptr), 1);
  EXPECT_EQ(c->wDisplayMask, 0x1001);
  EXPECT_TRUE(f->IsSelectButtonChecked(kSelectEl));
  auto* el = f->GetViewByKind(0x1000);
  ASSERT_NE(el, nullptr);
  EXPECT_NE(dynamic_cast<CSovELInfoBar*>(el->InfoBar()), nullptr);
  f->OnSelectCommand(kSelectAd);
  EXPECT_EQ(c->wDisplayMask, 0x2001);
  EXPECT_FALSE(f->IsSelectButtonChecked(kSelectEl));
  EXPECT_TRUE(f->IsSelectButtonChecked(kSelectAd));
  auto* ad = f->GetViewByKind(0x2000);
  ASSERT_NE(ad, nullptr);
  EXPECT_NE(dynamic_cast<CSovADInfoBar*>(ad->InfoBar()), nullptr);
  f->DataBar()->SetCount(5);
  f->DataBar()->SetPosition(3);
  f->ToggleAdView();
  EXPECT_EQ(c->wDisplayMask, 0x0001);
  EXPECT_EQ(f->DataBar()->GetScrollPosition(nullptr), 1);
  // Outside the DAZU views the position stays.
  f->DataBar()->SetPosition(3);
  f->ToggleXyView();
  EXPECT_EQ(f->DataBar()->GetScrollPosition(nullptr), 3);
}

}  // namespace
}  // namespace orvex::test
