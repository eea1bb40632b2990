// The PL/EL build's measurement window: one run on a 1024-point axis of 300 to 900 nm (an
// excitation line and an emission band) shows four cursors in the spectrum view fitted to
// the run, and pictures of it in both languages (glowmod_window_en.png,
// glowmod_window_ja.png beside the test program).
#include <QPushButton>
#include <QSplitter>
#include <cmath>

#include "colour_window_fixture.h"
#include "framework/numeric/cursor_analysis.h"

namespace orvex::test {
namespace {

class GlowmodWindow : public ColourWindowFixture {
 protected:
  GlowmodWindow() : ColourWindowFixture(colour::GlowmodProfile()) {}
  void SetUp() override {
    ColourWindowFixture::SetUp();
    for (ModuleHost::Unit& u : host.units) {
      u.points = 1024;
      u.axis = wideAxis();
    }
  }
  static std::vector<double> wideAxis() {
    std::vector<double> x(1024);
    for (int i = 0; i < 1024; ++i) x[static_cast<size_t>(i)] = 300.0 + 600.0 * i / 1023.0;
    return x;
  }
  static std::vector<double> spectrum() {
    std::vector<double> y(1024);
    const std::vector<double> x = wideAxis();
    for (size_t i = 0; i < y.size(); ++i) {
      const double a = (x[i] - 450.0) / 6.0, b = (x[i] - 620.0) / 35.0;
      y[i] = 20.0 + 3000.0 * std::exp(-a * a) + 800.0 * std::exp(-b * b);
    }
    return y;
  }
  // The window's chromaticity view, switched on (null without the frame).
  colour::CChromixView* showXy(HWND key) {
    colour::CSovMesFrm* f = frame(key);
    if (!f) return nullptr;
    f->ToggleXyView();
    drain();
    return view(key, colour::kKindChromaticity);
  }
  // A picture of the window with its diagram. This build does not make the panes equal for
  // the diagram: they are set for the picture.
  bool pictureWithXy(colour::CSovMesFrm* f, const char* name) {
    f->resize(900, 800);
    if (QSplitter* split = f->Splitter()) split->setSizes(QList<int>(split->count(), 700 / std::max(1, split->count())));
    drain();
    return renderToPng(f, name);
  }
  void runAndPicture(const char* name) {
    std::vector<HWND> keys = openWithWindows(1);
    const HWND key = keys[0];
    measure(key, {spectrum()});
    colour::CChromixView* data = view(key, 1);
    ASSERT_NE(data, nullptr);
    const auto& cursors = data->ViewData()->cursors;
    ASSERT_GE(cursors.size(), 5u);
    // Cursors 1 to 4 are placed, fitted to the first run: 3 and 4 at 25 and 75 % of the
    // points, 1 and 2 between them.
    for (int c = 1; c <= 4; ++c) EXPECT_GE(cursors[static_cast<size_t>(c)].nID, 0) << c;
    EXPECT_EQ(cursors[3].nPoint, 256);
    EXPECT_EQ(cursors[4].nPoint, 767);
    EXPECT_GT(cursors[1].nPoint, cursors[3].nPoint);
    EXPECT_LT(cursors[2].nPoint, cursors[4].nPoint);
    EXPECT_LT(cursors[1].nPoint, cursors[2].nPoint);
    // The information keeps both ranges; its text and one-range record are of range 1.
    ASSERT_TRUE(data->UpdateSpectrumInfo());
    const framework::CGrpLineData* line = data->ViewData()->GetLine(0);
    ASSERT_NE(line, nullptr);
    const int n = static_cast<int>(line->y.size());
    const auto& p = data->ViewData()->param;
    uint16_t mode = 0;
    if (p.nInfPeakCnt || p.nInfPeakWavLen || p.nInfPeakFWHM) mode |= framework::ANALYZE_PEAKWIDTH;
    if (p.nInfTroughCnt || p.nInfTroughWavLen || p.nInfTroughFWHM) mode |= framework::ANALYZE_TROUGHWIDTH;
    if (p.nInfWavLenAt) mode |= framework::ANALYZE_LEVEL;
    framework::tagSOVMES_RANGE_RESULT two{};
    two.flags = mode;
    ASSERT_TRUE(framework::AnalyzeTwoRanges(line->x.data(), line->y.data(), n, cursors[1].nPoint, cursors[2].nPoint,
                                            cursors[3].nPoint, cursors[4].nPoint, p.nInfWavLenVal, &two));
    EXPECT_EQ(data->RangeResult().weighted2, two.weighted2);
    EXPECT_EQ(data->RangeResult().peak2X, two.peak2X);
    EXPECT_EQ(data->RangeResult().x4, two.x4);
    framework::tagSOVMES_RANGE_ANALYSIS one{};
    one.flags = mode;
    ASSERT_TRUE(framework::AnalyzeRange(line->x.data(), line->y.data(), n, cursors[1].nPoint, cursors[2].nPoint,
                                        p.nInfWavLenVal, &one));
    const framework::tagSOVMES_RANGE_ANALYSIS& shown = data->SpectrumAnalysis();
    EXPECT_EQ(shown.area, one.area);
    EXPECT_EQ(shown.peakX, one.peakX);
    EXPECT_EQ(shown.peakWidth, one.peakWidth);
    EXPECT_EQ(shown.y2, one.y2);
    EXPECT_EQ(shown.levelLeftX, one.levelLeftX);
    frame(key)->resize(900, 640);
    drain();
    EXPECT_TRUE(renderToPng(frame(key), name));
  }
};

// The select bar's nine entries: Data, Absorbance, two empty entries, Time, 3D, XY,
// Lab/Luv and 2100; the buttons the module offers fill them from the left, the empty
// entries always take one each (Reference and Result are not on the bar).
TEST_F(GlowmodWindow, SelectBarOfNineEntries) {
  ASSERT_EQ(open(), APLMOD_MODULE_NUMBER);
  colour::CChromixModule* m = app.ColourModule();
  const std::vector<UINT> made = {2201, 2207, 0, 0, 2209, 2211, colour::kSelectXy, colour::kSelectLab, 2100};
  struct Case {
    int absorbance, time, xy;
    std::vector<UINT> hosted;  // by position, 0 an empty entry
  } cases[] = {
      {0, 1, 1, {2201, 0, 0, 2209, 2211, colour::kSelectXy, colour::kSelectLab}},
      {1, 1, 1, {2201, 2207, 0, 0, 2209, 2211, colour::kSelectXy, colour::kSelectLab}},
      {1, 0, 0, {2201, 2207, 0, 0, 2211, colour::kSelectLab}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.absorbance << k.time << k.xy);
    m->bSelAbsorbance = k.absorbance;
    m->bSelTime = k.time;
    m->bSelXY = k.xy;
    HWND key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
    ASSERT_NE(key, 0);
    framework::CCustomToolBar* bar = frame(key)->SelectBar();
    ASSERT_NE(bar, nullptr);
    std::vector<UINT> slotIds, hosted;
    for (int i = 0; i < bar->SlotCount(); ++i) slotIds.push_back(bar->SlotId(i));
    for (int i = 0; i < bar->HostedCount(); ++i) {
      QPushButton* b = bar->GetControl(static_cast<UINT>(i), framework::MF_BYPOSITION);
      hosted.push_back(b ? b->property("controlId").toUInt() : 0u);
      if (b) {
        EXPECT_EQ(b->width(), 80);
      }
    }
    std::vector<UINT> expectedSlots = made;
    for (size_t i = 0; i < k.hosted.size(); ++i)
      if (k.hosted[i]) expectedSlots[i] = k.hosted[i];
    EXPECT_EQ(slotIds, expectedSlots);
    EXPECT_EQ(hosted, k.hosted);
    EXPECT_EQ(bar->GetControl(2203, 0), nullptr);
    EXPECT_EQ(bar->GetControl(2205, 0), nullptr);
    EXPECT_EQ(app.DestroyUI(APLMOD_MODULE_NUMBER, key, nullptr), 1);
  }
}

// A display-mask change keeps the pane heights after the single-kind views and the rows
// it empties; it makes them equal after giving the time view its data.
TEST_F(GlowmodWindow, PanesAreMadeEqualOnlyForTheTimeAnd3DViews) {
  std::vector<HWND> keys = openWithWindows(1);
  colour::CSovMesFrm* f = frame(keys[0]);
  ASSERT_NE(f, nullptr);
  ASSERT_GE(f->GetViewCount(), 2);
  f->resize(900, 700);
  f->show();
  drain();
  QSplitter* split = f->Splitter();
  ASSERT_NE(split, nullptr);
  split->setSizes(f->GetViewCount() == 2 ? QList<int>{150, 350} : QList<int>{100, 150, 250});
  const QList<int> before = split->sizes();
  ASSERT_NE(before[0], before[1]);
  f->SetDisplayMask(0x0001);  // no run yet: no cursor information to update
  EXPECT_EQ(split->sizes(), before);
  f->SetDisplayMask(0x0101);
  const QList<int> after = split->sizes();
  EXPECT_LE(std::abs(after[0] - after[1]), 1);
  f->hide();
}

// The chromaticity view takes its axis names and units from the control's axis
// information: "X" and "Y" (13, 14) for the xy diagram, "U" and "V" (19, 20) for u'v'; the
// current frame's colour point stays for the information bar. Picture: glowmod_xy_en.png.
TEST_F(GlowmodWindow, ChromaticityAxesFromTheAxisInformation) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {spectrum(), spectrum()});
  colour::CSovMesFrm* f = frame(key);
  colour::CChromixView* xy = showXy(key);
  ASSERT_NE(xy, nullptr);
  ASSERT_NE(xy->ColourData(), nullptr);
  struct Case {
    uint16_t diagram;
    int x, y;
    const char *nameX, *nameY;
  };
  for (const Case c : {Case{1, 19, 20, "U", "V"}, Case{0, 13, 14, "X", "Y"}}) {
    SCOPED_TRACE(c.diagram);
    xy->ColourData()->m_wDiagram = c.diagram;
    ASSERT_TRUE(xy->BuildByKind());
    const framework::CSovMesGraphParameter& p = xy->ViewData()->param;
    EXPECT_EQ(p.nUnitTypeX, c.x);
    EXPECT_EQ(p.nUnitTypeY, c.y);
    EXPECT_EQ(p.strLabelX, c.nameX);
    EXPECT_EQ(p.strLabelY, c.nameY);
    EXPECT_TRUE(xy->CurrentPoint().valid);
  }
  EXPECT_TRUE(pictureWithXy(f, "glowmod_xy_en.png"));
}

// One XY line per measured unit of the window: the sample unit and, in an object-colour
// run of two units, the reference unit, each at the colour of its own spectrum in the
// current frame (evaluated as a light source). A unit taken out of the window, or not
// measured by the light-source type, loses its line. Picture: glowmod_units_en.png.
TEST_F(GlowmodWindow, ChromaticityLinePerMeasuredUnit) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  colour::CChromixControl* c = control(key);
  ASSERT_NE(c, nullptr);
  app.Settings()->ColorMeasType = 2;  // as an older ini may hold
  c->SetSecondUnit(2);
  std::vector<double> band(1024);
  const std::vector<double> x = wideAxis();
  for (size_t i = 0; i < band.size(); ++i) band[i] = 10.0 + 1500.0 * std::exp(-std::pow((x[i] - 540.0) / 40.0, 2));
  measure(key, {spectrum()}, {band});
  colour::CSovMesFrm* f = frame(key);
  colour::CChromixView* xy = showXy(key);
  ASSERT_NE(xy, nullptr);
  ASSERT_TRUE(xy->BuildByKind());
  // What the light-source evaluation gives for the sample spectrum of the current frame.
  auto lightColour = [&] {
    colour::CChromixSettingParam light = *app.Settings();
    light.ColorMeasType = 1;
    colour::tagCOLOR_RESULT r{};
    r.measType = 1;
    r.observer = static_cast<uint16_t>(xy->Observer());
    r.dayLightType = static_cast<int16_t>(light.DayLightType);
    r.wantXy = 1;
    EXPECT_TRUE(colour::CalcFrameColor(app.DataPool(), light, app.ColourModule()->isoTable, &r, c->nGroup,
                                       c->nCurrentFrame));
    return r;
  };
  ASSERT_EQ(xy->UnitLines().size(), 2u);
  const auto& sample = xy->UnitLines()[0];
  const auto& reference = xy->UnitLines()[1];
  EXPECT_EQ(sample.unit, 1);
  EXPECT_EQ(sample.blockKind, BLOCKKIND_SAMPLE);
  EXPECT_EQ(reference.unit, 2);
  EXPECT_EQ(reference.blockKind, BLOCKKIND_REFERENCE);
  ASSERT_TRUE(sample.point.valid);
  ASSERT_TRUE(reference.point.valid);
  EXPECT_GE(sample.id, 0);
  EXPECT_GE(reference.id, 0);
  EXPECT_NE(sample.id, reference.id);
  const colour::tagCOLOR_RESULT sampleColour = lightColour();
  EXPECT_DOUBLE_EQ(sample.point.first, sampleColour.x);
  EXPECT_DOUBLE_EQ(sample.point.second, sampleColour.y);
  const colour::CColourDiagramPoint referencePoint = reference.point;
  EXPECT_GT(std::abs(referencePoint.first - sample.point.first), 1e-3);
  EXPECT_TRUE(pictureWithXy(f, "glowmod_units_en.png"));

  // The reference unit leaves the window: its line goes; the sample unit's stays.
  c->SetSecondUnit(0);
  ASSERT_TRUE(xy->UpdateData(0));
  ASSERT_EQ(xy->UnitLines().size(), 1u);
  EXPECT_EQ(xy->UnitLines()[0].unit, 1);
  EXPECT_GE(xy->UnitLines()[0].id, 0);

  // A light-source run of the band on the sample unit: its point is the reference unit's
  // earlier one and the current frame's colour; with two units again, the light-source type
  // measures the sample unit alone.
  c->SetSecondUnit(2);
  app.Settings()->ColorMeasType = 1;
  measure(key, {band});
  ASSERT_TRUE(xy->BuildByKind());
  ASSERT_EQ(xy->UnitLines().size(), 1u);
  EXPECT_EQ(xy->UnitLines()[0].unit, 1);
  EXPECT_GE(xy->UnitLines()[0].id, 0);
  const colour::tagCOLOR_RESULT bandColour = lightColour();
  EXPECT_DOUBLE_EQ(xy->UnitLines()[0].point.first, bandColour.x);
  EXPECT_DOUBLE_EQ(xy->UnitLines()[0].point.second, bandColour.y);
  EXPECT_DOUBLE_EQ(xy->UnitLines()[0].point.first, referencePoint.first);
  EXPECT_DOUBLE_EQ(xy->UnitLines()[0].point.second, referencePoint.second);
  EXPECT_DOUBLE_EQ(xy->CurrentPoint().first, bandColour.x);
}

TEST_F(GlowmodWindow, FourCursorsInEnglish) { runAndPicture("glowmod_window_en.png"); }

TEST_F(GlowmodWindow, FourCursorsInJapanese) {
  colour::SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  runAndPicture("glowmod_window_ja.png");
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
}

}  // namespace
}  // namespace orvex::test
