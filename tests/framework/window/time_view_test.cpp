// The time-profile and 3-D views, the cursor information texts and the peak, trough and
// time marks: the quantities of every analysis type against an analysis of each frame, the
// time cursor, the tail during a measurement, the time bar's controls, the slices of the
// stack, the information texts and the marks, and pictures of the three forms.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <cmath>

#include "framework/numeric/spectrum.h"
#include "framework/window/commands.h"
#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

// Checks the time-profile and stack views by comparing what they hold with values worked out from
// the same pool data or by hand. A test calls open() first, because the group it then fills
// belongs to the window's control; show() or an update call makes the views recalculate. The
// cursors of the data view fix the range that the time view analyses, so moving them changes its
// curve. Results are read from the view data, often through references that follow later updates.
class TimeView : public WindowFixture {
 protected:
  // One window with the time-profile (or 3-D) row over a group of frames.
  void open(bool stack = false) {
    app.selTime = 1;
    app.sel3D = stack ? 1 : 0;
    keys = openWithWindows(1);
    // The graph modules are bound when the module opens, before its capabilities are
    // known: the stack module is bound here.
    if (stack && !app.GraphBinding(kGraph3D)) app.LoadGraphModule(kGraph3D);
    c = control(keys[0]);
    f = frame(keys[0]);
  }
  // The last frame becomes the current one. The mask joins view kinds: 0x101 goes with the data
  // view (1) and the time view (0x100), 0x201 with the data view and the stack (0x200).
  void show(uint16_t mask, int frames) {
    c->nFrameCount = frames;
    c->nCurrentFrame = frames - 1;
    c->wDisplayMask = mask;
    f->RecalcAndUpdate();
  }
  CSovBaseView* timeView() { return f->GetViewByKind(0x100); }
  // Views without view data are passed over, and null comes back when no view of kind 1 is left.
  CSovBaseView* dataView() {
    for (int i = 0; i < f->GetViewCount(); ++i)
      if (CSovBaseView* v = f->GetView(i); v->ViewData() && v->Kind() == 1) return v;
    return nullptr;
  }
  // Cursors 1 and 2 of the data view at the two point indices.
  void placeCursors(int index1, int index2) {
    CSovBaseView* d = dataView();
    ASSERT_NE(d, nullptr);
    // MoveCursor takes a distance in points, not a target: going from point 40 to point 60 passes
    // 20. The checks below would notice a cursor that stopped short.
    d->MoveCursor(1, index1 - d->ViewData()->cursors[1].nPoint, 0);
    d->MoveCursor(2, index2 - d->ViewData()->cursors[2].nPoint, 0);
    ASSERT_EQ(d->ViewData()->cursors[1].nPoint, index1);
    ASSERT_EQ(d->ViewData()->cursors[2].nPoint, index2);
  }
  // The pool takes the length in bytes, so 11 times are passed as 88.
  void setTimes(const std::vector<double>& t) {
    app.DataPool().SetGroupData(c->nGroup, GROUPITEM_BLOCKVALUES, t.data(), static_cast<int>(t.size() * 8));
  }
  static QImage picture(QWidget* w) {
    // Pending layout and paint events run first, so that the grab shows the current state.
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // A pixel counts when its red, green and blue each differ by less than 40 from the colour, so
  // slightly blended line edges still count: a difference of 39 is in, 40 is out.
  static int pixelsNear(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QRgb p = image.pixel(x, y);
        if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
            std::abs(qBlue(p) - qBlue(colour)) < 40)
          ++n;
      }
    return n;
  }
  static void save(const QImage& image, const char* name) {
    // Pictures are written only when the environment variable names a directory; otherwise the
    // tests leave no files.
    if (const char* dir = std::getenv("ORVEX_PICTURE_DIR")) image.save(QString(dir) + "/" + name + ".png");
  }
  std::vector<HWND> keys;
  CSovMesControl* c = nullptr;
  TestFrame* f = nullptr;
};

// The quantity each analysis type plots, read independently of the view.
double expectedQuantity(int type, const tagSOVMES_RANGE_ANALYSIS& r) {
  // The index is the analysis type, 0 to 11, and is not checked. Types 0 and 2 both give y1,
  // because type 2 draws a pair of curves and its second one, y2, is compared separately.
  const double table[12] = {r.y1,      r.y2,          r.y1,        r.peakY,      r.peakX,      r.peakWidth,
                            r.area,    r.troughY,     r.troughX,   r.troughWidth, r.levelLeftX, r.levelRightX};
  return table[type];
}

TEST_F(TimeView, EveryAnalysisTypePlotsItsQuantityPerFrame) {
  open();
  FillGroup(c->nGroup, 10, false);
  show(0x101, 10);
  placeCursors(60, 150);
  CSovBaseView* v = timeView();
  ASSERT_NE(v, nullptr);
  CSovMesGrpViewData* d = v->ViewData();
  ASSERT_EQ(d->lines.size(), 3u);
  EXPECT_EQ(d->GetLine(0)->style.crColor, kCursorColour1);
  EXPECT_EQ(d->GetLine(1)->style.crColor, kCursorColour2);
  // The level must equal the 50.0 given to AnalyzeRange below, or types 10 and 11 would be
  // compared at different heights.
  d->param.nInfWavLenVal = 50;
  // Flags that make AnalyzeRange work out what a type needs: 1 for the peak (types 3 to 5), 2 for
  // the trough (7 to 9), 4 for the level positions (10 and 11), and 0 for cursor values and area.
  const uint16_t modes[12] = {0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 4, 4};
  const double* x = app.DataPool().GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS);
  for (int type = 0; type < 12; ++type) {
    SCOPED_TRACE(type);
    v->SetAnalysisType(type);
    EXPECT_EQ(d->nSelected, type);
    // The choice is mirrored in the data view, so both views must agree on it.
    EXPECT_EQ(dataView()->ViewData()->nSelected, type);
    const CGrpLineData* l0 = d->GetLine(0);
    const CGrpLineData* l1 = d->GetLine(1);
    for (int i = 0; i < 10; ++i) {
      tagSOVMES_RANGE_ANALYSIS r{};
      r.flags = modes[type];
      ASSERT_TRUE(AnalyzeRange(x, app.DataPool().GetBlockDataPtr(c->nGroup, i, BLOCKKIND_SAMPLE), 256, 60, 150, 50.0, &r));
      EXPECT_DOUBLE_EQ(l0->x[static_cast<size_t>(i)], 0.25 * i);
      EXPECT_DOUBLE_EQ(l0->y[static_cast<size_t>(i)], expectedQuantity(type, r)) << "frame " << i;
      if (type == 2) {
        EXPECT_DOUBLE_EQ(l1->y[static_cast<size_t>(i)], r.y2);
      } else {
        EXPECT_DOUBLE_EQ(l1->y[static_cast<size_t>(i)], l0->y.front());
        EXPECT_DOUBLE_EQ(l1->x[static_cast<size_t>(i)], l0->x.front());
      }
    }
    // The quantities of positions are not all alike (the peak moves with the frame).
    if (type == 4) {
      // A view that analysed one frame again and again would give a flat curve; the moving peak
      // rules that out.
      EXPECT_LT(l0->y.front(), l0->y.back());
    }
  }
  // A type past the end is clamped to the last one, 11, rather than refused.
  v->SetAnalysisType(12);
  EXPECT_EQ(d->nSelected, 11);
}

TEST_F(TimeView, ProfileValuesInDisplayUnitsAndErrors) {
  open();
  FillGroup(c->nGroup, 4, false);
  auto* pool = &app.DataPool();
  std::vector<double> v(4), v2(4);
  // Types above 11, type 2 without its second output, no output: refused.
  EXPECT_FALSE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 12, 10, 200, 4, 50, 0, v.data(), nullptr));
  EXPECT_FALSE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 2, 10, 200, 4, 50, 0, v.data(), nullptr));
  EXPECT_FALSE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 0, 10, 200, 4, 50, 0, nullptr, nullptr));
  // A kind without blocks gives 0 for every frame.
  std::fill(v.begin(), v.end(), 7.0);
  // The output was filled with 7 beforehand, so the zeros prove that the call wrote every frame.
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_REFERENCE, 3, 3, 10, 200, 4, 50, 0, v.data(), nullptr));
  EXPECT_EQ(v, std::vector<double>(4, 0.0));
  // The peak position in electron volts and in wavenumbers.
  const double* x = pool->GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS);
  // The expected value is the peak found on the stored axis and converted afterwards. Both the
  // profile and AnalyzeSpectrumRange, which take the unit directly, must arrive at the same number
  // for frame 1.
  for (int unit : {AXISUNIT_ELECTRONVOLT, AXISUNIT_WAVENUMBER}) {
    ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, unit, 4, 10, 200, 4, 50, 0, v.data(), nullptr));
    tagSOVMES_RANGE_ANALYSIS r{};
    r.flags = 1;
    ASSERT_TRUE(AnalyzeRange(x, pool->GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE), 256, 10, 200, 50, &r));
    double converted = r.peakX;
    ConvertXUnit(&converted, 1, static_cast<UINT>(unit), 0.0);
    EXPECT_DOUBLE_EQ(v[1], converted);
    tagSOVMES_RANGE_ANALYSIS s{};
    s.flags = 1;
    ASSERT_TRUE(AnalyzeSpectrumRange(x, pool->GetBlockDataPtr(c->nGroup, 1, BLOCKKIND_SAMPLE), 256, 10, 200, unit, 50,
                                     0, &s));
    EXPECT_DOUBLE_EQ(s.peakX, converted);
  }
}

TEST_F(TimeView, FourCursorProfileTakesEveryCodesQuantity) {
  open();
  FillGroup(c->nGroup, 4, false);
  auto* pool = &app.DataPool();
  const double* x = pool->GetGroupDataPtr(c->nGroup, GROUPITEM_XAXIS);
  // Points of cursors 1 to 4, in the same order as the four indices given to AnalyzeTwoRanges
  // below.
  const int index[4] = {10, 120, 130, 200};
  std::vector<double> v(4), v2(4);
  for (int code = 0; code < kTwoRangeTypeCount; ++code) {
    SCOPED_TRACE(code);
    EXPECT_NE(TwoRangeTypeText(code), nullptr);
    ASSERT_TRUE(CalcProfileValuesTwoRanges(pool, c->nGroup, BLOCKKIND_SAMPLE, AXISUNIT_WAVELENGTH, code, index, 4, 50,
                                           0, v.data(), v2.data()));
    for (int f = 0; f < 4; ++f) {
      tagSOVMES_RANGE_RESULT r{};
      // The mode must come from the code, since it decides which parts of the result are worked
      // out.
      r.flags = TwoRangeModeOf(code);
      ASSERT_TRUE(AnalyzeTwoRanges(x, pool->GetBlockDataPtr(c->nGroup, f, BLOCKKIND_SAMPLE), 256, 10, 120, 130, 200, 50,
                                   &r));
      // Indexed by code: 0 to 3 are y at the four cursors, 4 is the pair of cursors 1 and 2, 5 to
      // 7 the peak, 8 the sum, 9 to 11 the trough, 12 and 13 the level positions. Code 4 repeats
      // y1 here because its y2 goes to the second output.
      const double expected[kTwoRangeTypeCount] = {r.y1,       r.y2,        r.y3,         r.y4,         r.y1,
                                                   r.peak1Y,   r.peak1X,    r.peak1Width, r.sum1,       r.trough1Y,
                                                   r.trough1X, r.trough1Width, r.levelLeftX, r.levelRightX};
      EXPECT_EQ(v[static_cast<size_t>(f)], expected[code]) << f;
      if (code == 4) {
        EXPECT_EQ(v2[static_cast<size_t>(f)], r.y2);
      }
    }
  }
  EXPECT_STREQ(TwoRangeTypeText(2), "Cursor3");
  EXPECT_STREQ(TwoRangeTypeText(4), "Cursor_1and2");
  EXPECT_EQ(TwoRangeTypeText(14), nullptr);
  // Code 4 needs its second output; a kind without blocks gives 0.
  EXPECT_FALSE(CalcProfileValuesTwoRanges(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 4, index, 4, 50, 0, v.data(), nullptr));
  std::fill(v.begin(), v.end(), 7.0);
  ASSERT_TRUE(CalcProfileValuesTwoRanges(pool, c->nGroup, BLOCKKIND_REFERENCE, 3, 5, index, 4, 50, 0, v.data(), nullptr));
  EXPECT_EQ(v, std::vector<double>(4, 0.0));
  // Another code plots y at cursor 1.
  tagSOVMES_RANGE_RESULT r{};
  r.y1 = 3.5;
  EXPECT_EQ(TwoRangeQuantity(99, r), 3.5);
}

// With four cursors the time view plots the two-range codes 0 .. 13 at the data view's four
// cursors, and its analysis list holds the codes that are switched on.
TEST_F(TimeView, FourCursorWindowPlotsTheTwoRangeCodes) {
  // The mode is switched on before open(), so that the window is created with all four cursors.
  app.SetFourCursors(true);
  open();
  FillGroup(c->nGroup, 6, false);
  show(0x101, 6);
  CSovBaseView* v = timeView();
  CSovBaseView* data = dataView();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(data, nullptr);
  ASSERT_GE(data->ViewData()->cursors.size(), 5u);
  int index[4];
  // Slot 0 is skipped: cursors 1 to 4 stand in slots 1 to 4, which is why at least five entries
  // are needed.
  for (int k = 0; k < 4; ++k) index[k] = data->ViewData()->cursors[static_cast<size_t>(k + 1)].nPoint;
  EXPECT_LT(index[2], index[0]);  // the second range around the first (25 and 75 %)
  EXPECT_GT(index[3], index[1]);
  CSovMesGrpViewData* d = v->ViewData();
  d->param.nInfWavLenVal = 50;
  auto* pool = &app.DataPool();
  std::vector<double> out(6), out2(6);
  for (int code = 0; code < kTwoRangeTypeCount; ++code) {
    SCOPED_TRACE(code);
    v->SetAnalysisType(code);
    ASSERT_EQ(d->nSelected, code);
    // The data view's own x unit is passed, so that the codes for positions are compared in the
    // unit the window shows.
    ASSERT_TRUE(CalcProfileValuesTwoRanges(pool, c->nGroup, BLOCKKIND_SAMPLE, data->ViewData()->param.nUnitTypeX, code,
                                           index, 6, 50, 0, out.data(), out2.data()));
    for (int i = 0; i < 6; ++i) {
      EXPECT_DOUBLE_EQ(d->GetLine(0)->y[static_cast<size_t>(i)], out[static_cast<size_t>(i)]) << i;
      if (code == 4) {
        EXPECT_DOUBLE_EQ(d->GetLine(1)->y[static_cast<size_t>(i)], out2[static_cast<size_t>(i)]) << i;
      }
    }
    // Save and copy as data take both lines of the paired item alone.
    EXPECT_EQ(v->OutputCurves().size(), code == 4 ? 2u : 1u);
    // The axes: time against the spectrum's x unit for the wavelength codes, else its y unit.
    int ux = 0, uy = 0, uz = -1;
    std::string nx, ny, nz;
    ASSERT_TRUE(GetAxisInfo(c, d->wKind, &ux, &uy, &uz, &nx, &ny, &nz));
    const CSovMesGraphParameter& sp = FindViewData(c, 1)->param;
    // Codes 6, 7 and 10 to 13 are positions or widths along x; the rest are heights or sums. Code
    // 11, the trough's width, therefore takes the x unit and code 9, its height, the y unit.
    const bool wavelength = code == 6 || code == 7 || code >= 10;
    EXPECT_EQ(ux, 12);
    EXPECT_EQ(uy, wavelength ? sp.nUnitTypeX : sp.nUnitTypeY);
    // With equal units the check above could not tell the two cases apart.
    EXPECT_NE(sp.nUnitTypeX, sp.nUnitTypeY);
    EXPECT_EQ(uz, 0);
    EXPECT_EQ(ny, GetUnitLabel(static_cast<UINT>(uy)));
  }
  // The analysis list: the cursors and their first pair, then the switched-on items.
  CSovMesGraphParameter& p = FindViewData(c, 1)->param;
  // Peak, area and trough are switched off and the level positions stay on, which removes codes 5
  // to 11 from the list and leaves 12 and 13.
  p.nInfPeakCnt = p.nInfPeakWavLen = p.nInfPeakFWHM = p.nInfArea = 0;
  p.nInfTroughCnt = p.nInfTroughWavLen = p.nInfTroughFWHM = 0;
  p.nInfWavLenAt = 1;
  // Code 13 stands at position 6 of the shortened list. It must survive the rebuild as a code,
  // which would fail if positions were stored.
  d->nSelected = 13;
  ASSERT_TRUE(f->UpdateCursorInfo());
  auto* combo = qobject_cast<QComboBox*>(v->InfoBar()->Control(1801));
  ASSERT_NE(combo, nullptr);
  std::vector<int> codes;
  for (int i = 0; i < combo->count(); ++i) {
    codes.push_back(AnalysisTypeOfEntry(v->InfoBar(), i));
    EXPECT_EQ(combo->itemText(i).toStdString(), TwoRangeTypeText(codes.back()));
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 12, 13}));
  EXPECT_EQ(d->nSelected, 13);
  p.nInfPeakCnt = p.nInfPeakWavLen = p.nInfPeakFWHM = p.nInfArea = 1;
  p.nInfTroughCnt = p.nInfTroughWavLen = p.nInfTroughFWHM = 1;
  ASSERT_TRUE(f->UpdateCursorInfo());
  // The level switch is still on from above, so now every one of the 14 codes is listed.
  EXPECT_EQ(combo->count(), kTwoRangeTypeCount);
  v->SetAnalysisType(14);
  EXPECT_EQ(d->nSelected, 13);
  // Without a wavelength calibration the time information gives the positions (peak
  // wavelength, code 6) in channels, and the counts (peak counts, code 5) as counts.
  tagGROUPINFO info{};
  info.wPoints = 256;
  info.wSampleCount = 6;
  // The group is emptied before it is allocated again with a new layout; bWavelength stays 0 from
  // the empty initialiser.
  app.DataPool().ClearGroup(c->nGroup);
  ASSERT_TRUE(app.DataPool().AllocGroup(c->nGroup, &info));
  char text[1024];
  for (const int code : {5, 6}) {
    SCOPED_TRACE(code);
    v->SetAnalysisType(code);
    ASSERT_TRUE(v->InfoBar()->GetInfoText(text, sizeof text));
    EXPECT_EQ(std::string(text).find(" Ch.") != std::string::npos, code == 6) << text;
  }
  app.SetFourCursors(false);
}

TEST_F(TimeView, CacheReusesUnchangedFramesAndSeesRewrittenOnes) {
  open();
  FillGroup(c->nGroup, 6, false);
  auto* pool = &app.DataPool();
  TimeProfileCache cache;
  std::vector<double> first(6), again(6);
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 3, 10, 200, 6, 50, 0, first.data(), nullptr, &cache));
  // The counters describe the latest call and are not totals: the second call reuses 6, and the
  // one after a single rewrite computes 1.
  EXPECT_EQ(cache.computed, 6);
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 3, 10, 200, 6, 50, 0, again.data(), nullptr, &cache));
  EXPECT_EQ(cache.reused, 6);
  EXPECT_EQ(first, again);
  // A frame written again in place is analysed again.
  std::vector<double> y(256, 5.0);
  // Point 100 lies inside the range 10 to 200 and stands far above the constant 5, so the peak
  // height (type 3) of frame 2 must become 4321.
  y[100] = 4321.0;
  ASSERT_GE(pool->SetBlockData(c->nGroup, 2, y.data(), 256 * 8, BLOCKKIND_SAMPLE), 0);
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 3, 10, 200, 6, 50, 0, again.data(), nullptr, &cache));
  EXPECT_EQ(cache.computed, 1);
  EXPECT_DOUBLE_EQ(again[2], 4321.0);
  // Another range, type or level analyses every frame.
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 3, 10, 201, 6, 50, 0, again.data(), nullptr, &cache));
  EXPECT_EQ(cache.computed, 6);
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 4, 10, 201, 6, 50, 0, again.data(), nullptr, &cache));
  EXPECT_EQ(cache.computed, 6);
  // Frames from volatileFrom on are always analysed.
  cache.volatileFrom = 4;
  ASSERT_TRUE(CalcProfileValues(pool, c->nGroup, BLOCKKIND_SAMPLE, 3, 4, 10, 201, 6, 50, 0, again.data(), nullptr, &cache));
  EXPECT_EQ(cache.computed, 2);
  EXPECT_EQ(cache.reused, 4);
}

TEST_F(TimeView, TimeCursorLiesInsideTheFrameTimes) {
  open();
  FillGroup(c->nGroup, 11, false);
  std::vector<double> t(11);
  // The times start at 1000, so a cursor placed at a fraction of the end time alone, such as 0.33
  // x 1010 = 333.3, would fall outside them.
  for (int i = 0; i < 11; ++i) t[static_cast<size_t>(i)] = 1000.0 + i;
  setTimes(t);
  show(0x101, 11);
  CSovBaseView* v = timeView();
  ASSERT_NE(v, nullptr);
  const tagSOVMES_CURSOR_ATTRIB& a = v->ViewData()->cursors[0];
  ASSERT_GE(a.nID, 0);
  // 0.67 x 1000 + 0.33 x 1010 = 1003.3, the point of frame 3.
  EXPECT_EQ(a.nPoint, 3);
  EXPECT_GE(a.dPosition, 1000.0);
  EXPECT_LE(a.dPosition, 1010.0);
  // The tolerance admits both the calculated 1003.3 and the time of the chosen frame, 1003, which
  // is 0.3 away.
  EXPECT_NEAR(a.dPosition, 1003.3, 0.31);
  // Starting from -2 shows that a -1 for a missing cursor was really written by the call.
  int ti = -2, i1 = -2, i2 = -2;
  double tx = 0, ty = 0;
  ASSERT_TRUE(v->GetTimeCursors(&ti, &tx, &ty, &i1, nullptr, nullptr, &i2, nullptr, nullptr));
  EXPECT_EQ(ti, 3);
  // The time reported is that of frame 3 itself, not the calculated position between two frames.
  EXPECT_DOUBLE_EQ(tx, 1003.0);
  EXPECT_DOUBLE_EQ(ty, v->ViewData()->GetLine(0)->y[3]);
  // The time view has no graph cursors 1 and 2.
  EXPECT_EQ(i1, -1);
  EXPECT_EQ(i2, -1);
  // Equal frame times place no cursor.
  FillGroup(c->nGroup, 11, false);
  setTimes(std::vector<double>(11, 5.0));
  show(0x101, 11);
  // A negative nID marks a cursor that is not placed. Equal times leave no span to divide.
  EXPECT_LT(timeView()->ViewData()->cursors[0].nID, 0);
}

TEST_F(TimeView, PointsBeyondTheMeasuredFramesLieOnTheLastOne) {
  open();
  FillGroup(c->nGroup, 10, false);
  show(0x101, 10);
  placeCursors(60, 150);
  tagSOVMES_DEVICE_STATUS s{keys[0], 1, c->nGroup, 1, kTypeSingle, 0, 4, 10, kStateStarted, 0};
  // With this status entered, the view treats the window as measuring and stops the curve at the
  // current frame. The current frame is set before SetAnalysisType, which recalculates the curve.
  ASSERT_TRUE(app.Module()->AddStatus(&s));
  c->nCurrentFrame = 3;
  CSovBaseView* v = timeView();
  v->SetAnalysisType(3);
  const CGrpLineData* l0 = v->ViewData()->GetLine(0);
  // Four frames measured, the current one is 3: the curve stops at the frame before it.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(l0->x[static_cast<size_t>(i)], 0.25 * i);
  // 0.5 is 0.25 x 2, the time of frame 2, the last one before the current frame 3. The remaining
  // points are folded onto it, so no line runs on to times not yet measured.
  for (int i = 3; i < 10; ++i) EXPECT_DOUBLE_EQ(l0->x[static_cast<size_t>(i)], 0.5) << i;
  for (int i = 4; i < 10; ++i) EXPECT_DOUBLE_EQ(l0->y[static_cast<size_t>(i)], l0->y[3]) << i;
  // The tail shares its time with point 2 but has a y value of its own.
  EXPECT_NE(l0->y[3], l0->y[2]);
  // A unit without frames yet draws nothing new.
  app.Module()->ClearStatus();
  s.nFrame = -1;
  ASSERT_TRUE(app.Module()->AddStatus(&s));
  EXPECT_FALSE(v->UpdateTimeProfile(&app.DataPool(), c->nGroup, 60, 150));
  app.Module()->ClearStatus();
}

TEST_F(TimeView, StaleEqualIndicesAreReadFromTheSpectrumView) {
  open();
  FillGroup(c->nGroup, 6, false);
  show(0x101, 6);
  placeCursors(60, 150);
  CSovBaseView* v = timeView();
  v->SetAnalysisType(6);
  // A copy is needed, because UpdateData rewrites the line in place.
  const std::vector<double> area = v->ViewData()->GetLine(0)->y;
  // Stored indices equal while the positions differ: the graph's indices are used.
  CSovMesGrpViewData* source = dataView()->ViewData();
  // Only the indices are overwritten and the positions stay apart, which is how stale indices are
  // recognised. An area taken from point 5 to point 5 would differ from the one saved above.
  source->cursors[1].nPoint = source->cursors[2].nPoint = 5;
  ASSERT_NE(source->cursors[1].dPosition, source->cursors[2].dPosition);
  v->UpdateData(0);
  EXPECT_EQ(v->ViewData()->GetLine(0)->y, area);
}

TEST_F(TimeView, TimeBarControlsSetTheAnalysis) {
  open();
  FillGroup(c->nGroup, 10, false);
  show(0x101, 10);
  CSovBaseView* v = timeView();
  CSovInfoBar* bar = v->InfoBar();
  ASSERT_NE(bar, nullptr);
  auto* percent = qobject_cast<QLineEdit*>(bar->Control(1803));
  ASSERT_NE(percent, nullptr);
  // Entered text and stored percentage: values outside 0 to 100 are clamped, so 150 becomes 100
  // and -5 becomes 0.
  const std::pair<const char*, int> levels[] = {{"150", 100}, {"-5", 0}, {"42", 42}};
  for (const auto& [text, stored] : levels) {
    percent->setText(text);
    // WM_COMMAND carries the notification code in the high word and the control's id, 1803, in the
    // low word.
    platform::sendMessage(v->WindowHandle(), platform::WM_COMMAND, (0x200u << 16) | 1803u, 0);
    EXPECT_EQ(v->ViewData()->param.nInfWavLenVal, stored) << text;
  }
  // The check box is set before the command is sent, because the handler takes the new state from
  // the control.
  bar->SetCheck(1802, 0);
  v->OnInfoCommand(1802, 0);
  EXPECT_EQ(v->ViewData()->param.nAutoDeltaTime, 0);
  bar->SetCheck(1802, 1);
  v->OnInfoCommand(1802, 0);
  EXPECT_EQ(v->ViewData()->param.nAutoDeltaTime, 1);
  // A list without the quantities switched off: the entry's own type is taken.
  auto* list = qobject_cast<QComboBox*>(bar->Control(1801));
  ASSERT_NE(list, nullptr);
  list->clear();
  for (const char* t : {"Cursor1", "Cursor2", "Area", "Trough Counts", "Wavelength at [2]"}) bar->AddComboString(1801, t);
  // List position and expected type. The shortened list makes them differ, as with "Area" at
  // position 2 but type 6, so the type has to come from the entry and not from its position.
  const std::pair<int, int> picks[] = {{2, 6}, {3, 7}, {4, 11}, {0, 0}};
  for (const auto& [position, type] : picks) {
    list->setCurrentIndex(position);
    platform::sendMessage(v->WindowHandle(), platform::WM_COMMAND, (1u << 16) | 1801u, 0);
    EXPECT_EQ(v->ViewData()->nSelected, type) << position;
    EXPECT_EQ(dataView()->ViewData()->nSelected, type);
  }
}

TEST_F(TimeView, StackSamplesLongGroupsEvenly) {
  open(true);
  ASSERT_NE(app.GraphBinding(kGraph3D), nullptr);
  const struct {
    int frames;
    // The source frames of the first slices. With 1000 frames the step is 1000 / 301 = 3.32, so
    // slice 4 shows frame 13 (13.29 cut off) and the last slice, 299, shows frame 993.
    std::vector<int> firstFrames;
    int slices;
  } cases[] = {{1000, {0, 3, 6, 9, 13, 16}, 300}, {300, {0, 1, 2, 3, 4, 5}, 300}, {7, {0, 1, 2}, 7}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.frames);
    FillGroup(c->nGroup, k.frames, false, 64);
    show(0x201, k.frames);
    CSovBaseView* v = f->GetViewByKind(0x200);
    ASSERT_NE(v, nullptr);
    CSovMesGrpViewData* d = v->ViewData();
    ASSERT_EQ(static_cast<int>(d->frames.size()), k.frames);
    int shown = 0;
    // The list has one slot per frame, but slots without a slice carry a negative index. For 1000
    // frames 300 of them are in use.
    for (const auto& r : d->frames) shown += r->nIndex >= 0 ? 1 : 0;
    EXPECT_EQ(shown, k.slices);
    // Up to 300 frames every frame has its slice; beyond that the step grows so that the slices
    // spread over the whole group.
    const double step = k.frames <= 300 ? 1.0 : k.frames / 301.0;
    for (int s = 0; s < k.slices; ++s) {
      const int frame = static_cast<int>(s * step);
      if (s < static_cast<int>(k.firstFrames.size())) {
        EXPECT_EQ(frame, k.firstFrames[static_cast<size_t>(s)]);
      }
      ASSERT_EQ(d->frames[static_cast<size_t>(s)]->y.size(), 64u);
      // The value at point 20 is compared with the generated spectrum of the expected frame, so
      // that a slice taken from another frame is noticed.
      EXPECT_DOUBLE_EQ(d->frames[static_cast<size_t>(s)]->y[20], TestSpectrum(BLOCKKIND_SAMPLE, frame, 20, 64)) << s;
    }
  }
  // Frames without a block of the kind are left out.
  auto& pool = app.DataPool();
  tagGROUPINFO info{};
  info.wPoints = 64;
  // Three sample blocks against five references: frames 3 and 4 exist in the group but have no
  // sample to draw, so their slots stay unused.
  info.wSampleCount = 3;
  info.wReferenceCount = 5;
  info.bWavelength = 1;
  pool.ClearGroup(c->nGroup);
  ASSERT_TRUE(pool.AllocGroup(c->nGroup, &info));
  WriteAxis(c->nGroup, 64, 400, 1, 5);
  for (int i = 0; i < 5; ++i) WriteFrame(c->nGroup, i, 64, true);
  show(0x201, 5);
  CSovMesGrpViewData* d = f->GetViewByKind(0x200)->ViewData();
  ASSERT_EQ(d->frames.size(), 5u);
  for (int s = 0; s < 5; ++s) EXPECT_EQ(d->frames[static_cast<size_t>(s)]->nIndex >= 0, s < 3) << s;
}

TEST_F(TimeView, InformationTexts) {
  open();
  FillGroup(c->nGroup, 2, false);
  show(0x101, 2);
  CSovBaseView* v = dataView();
  // The results are filled in by hand, so the text depends on the formatting alone and not on an
  // analysis.
  tagSOVMES_RANGE_ANALYSIS r{};
  r.x1 = 500;
  r.y1 = 1234.5;
  r.x2 = 600;
  r.y2 = 10;
  r.peakY = 2000;
  r.peakX = 548.25;
  r.peakWidth = 12.5;
  r.area = 99999.5;
  r.troughY = 5;
  r.troughX = 590;
  r.troughWidth = 3.25;
  r.levelPercent = 50;
  r.levelLeftX = 540;
  r.levelRightX = 556.5;
  CSovMesGraphParameter p;
  p.nUnitTypeX = AXISUNIT_WAVELENGTH;
  const std::string nm = GetUnitSymbol(AXISUNIT_WAVELENGTH);
  // All eight item switches are turned off, and on again further down, so both the shortest and
  // the longest text are checked.
  for (int* flag : {&p.nInfPeakCnt, &p.nInfPeakWavLen, &p.nInfPeakFWHM, &p.nInfArea, &p.nInfTroughCnt,
                    &p.nInfTroughWavLen, &p.nInfTroughFWHM, &p.nInfWavLenAt})
    *flag = 0;
  const std::string cursors = "Cursor1   1234.50\r\n           500.00 " + nm + "\r\nCursor2     10.00\r\n           600.00 " +
                              nm + "\r\n";
  char buffer[1024];
  ASSERT_TRUE(v->FormatValueText(buffer, sizeof buffer, r, p));
  EXPECT_EQ(std::string(buffer), cursors);
  for (int* flag : {&p.nInfPeakCnt, &p.nInfPeakWavLen, &p.nInfPeakFWHM, &p.nInfArea, &p.nInfTroughCnt,
                    &p.nInfTroughWavLen, &p.nInfTroughFWHM, &p.nInfWavLenAt})
    *flag = 1;
  const std::string all = cursors + "Peak\r\n   Cnt   2000.00\r\n   WL     548.25 " + nm + "\r\n   FWHM    12.50 " + nm +
                          "\r\nArea    99999.50\r\nTrough\r\n   Cnt      5.00\r\n   WL     590.00 " + nm +
                          "\r\n   FWHM     3.25 " + nm + "\r\nWavelength at 50 %\r\n          540.00 " + nm +
                          "\r\n          556.50 " + nm + "\r\n";
  ASSERT_TRUE(v->FormatValueText(buffer, sizeof buffer, r, p));
  EXPECT_EQ(std::string(buffer), all);
  // Too small a buffer takes nothing.
  buffer[0] = 'x';
  // A size equal to the text's length leaves no room for the closing zero, so the call must refuse
  // and leave the buffer as it was.
  EXPECT_FALSE(v->FormatValueText(buffer, static_cast<int>(all.size()), r, p));
  EXPECT_EQ(buffer[0], 'x');
  // Without a wavelength calibration the positions are channels while a frame is current.
  tagGROUPINFO info{};
  info.wPoints = 256;
  info.wSampleCount = 2;
  app.DataPool().ClearGroup(c->nGroup);
  ASSERT_TRUE(app.DataPool().AllocGroup(c->nGroup, &info));
  // The parameters still name wavelength as the x unit; the missing calibration of the group is
  // what changes the label to channels.
  ASSERT_TRUE(v->FormatValueText(buffer, sizeof buffer, r, p));
  EXPECT_NE(std::string(buffer).find("548.25 Ch.\r\n"), std::string::npos) << buffer;

  tagSOVMES_TIME_ANALYSIS t{};
  t.x = 2.5;
  t.y = 1234.5678;
  // Values 0 and 1 are x and y of the first delta cursor, 2 and 3 those of the second.
  t.value[0] = 1.25;
  t.value[1] = 2000;
  t.value[2] = 3.75;
  t.value[3] = 1000;
  CSovMesGraphParameter tp;
  tp.nUnitTypeX = 12;
  tp.nUnitTypeY = AXISUNIT_INTENSITY;
  const std::string s = GetUnitSymbol(12), cnt = GetUnitSymbol(AXISUNIT_INTENSITY);
  ASSERT_TRUE(v->FormatValueText2(buffer, sizeof buffer, t, tp));
  EXPECT_EQ(std::string(buffer), "Cursor       2.500 " + s + "\r\nIntensity  1234.57 " + cnt + "\r\nDelta Cursor1     1.25 " +
                                     s + "\r\n           2000.00 " + cnt + "\r\nDelta Cursor2     3.75 " + s +
                                     "\r\n           1000.00 " + cnt + "\r\nDeltaTime     2.50 " + s + "\r\n");
  SetJapaneseLanguage(1);
  ASSERT_TRUE(v->FormatValueText2(buffer, sizeof buffer, t, tp));
  // The language setting lies outside the view, so it is put back before the text is compared.
  SetJapaneseLanguage(0);
  // The Japanese text gives the cursor line fewer digits: 2.5 instead of 2.500, and 1235 instead
  // of 1234.57.
  EXPECT_EQ(std::string(buffer), "Cursor     2.5 " + s + "\r\nIntensity  1235 " + cnt + "\r\nΔCursor1     1.25 " + s +
                                     "\r\n           2000.00 " + cnt + "\r\nΔCursor2     3.75 " + s +
                                     "\r\n           1000.00 " + cnt + "\r\nDeltaTime     2.50 " + s + "\r\n");
}

TEST_F(TimeView, TimeInformationAndMarksFollowTheProfile) {
  open();
  FillGroup(c->nGroup, 10, false);
  show(0x101, 10);
  placeCursors(60, 150);
  CSovBaseView* v = timeView();
  // The parameters come first, because SetAnalysisType recalculates the curve, the time analysis
  // and the marks with them.
  v->ViewData()->param.nAutoDeltaTime = 1;
  v->ViewData()->param.nInfWavLenVal = 50;
  v->SetAnalysisType(3);
  const CGrpLineData* l0 = v->ViewData()->GetLine(0);
  const tagSOVMES_TIME_ANALYSIS& t = v->TimeAnalysis();
  // The highest point is searched here in the finished curve, independently of the view's own
  // analysis; the first delta cursor has to lie on it.
  const int maxAt = static_cast<int>(std::max_element(l0->y.begin(), l0->y.end()) - l0->y.begin());
  EXPECT_DOUBLE_EQ(t.value[0], l0->x[static_cast<size_t>(maxAt)]);
  EXPECT_DOUBLE_EQ(t.value[1], l0->y[static_cast<size_t>(maxAt)]);
  const auto& marks = v->ViewData()->timeMarks;
  ASSERT_GE(marks.size(), 2u);
  EXPECT_GE(marks[0].nID, 0);
  EXPECT_GE(marks[1].nID, 0);
  EXPECT_DOUBLE_EQ(marks[0].dPosition, t.value[0]);
  char text[1024];
  ASSERT_TRUE(v->InfoBar()->GetInfoText(text, sizeof text));
  EXPECT_NE(std::string(text).find("Delta Cursor1"), std::string::npos) << text;
  // The spectrum view's bar shows its cursor lines.
  ASSERT_TRUE(dataView()->InfoBar()->GetInfoText(text, sizeof text));
  // Searching backwards from position 0 matches only at the very start of the text.
  EXPECT_EQ(std::string(text).rfind("Cursor1", 0), 0u) << text;
  QImage image = picture(f);
  save(image, "time_profile_marks");
  EXPECT_GT(pixelsNear(image, kCursorColour1), 50);
}

// Five peaks between the cursors, heights 100, 500, 300, 400, 200 at points 30 .. 150.
std::vector<double> fivePeaks(int points) {
  const double at[5] = {30, 60, 90, 120, 150}, height[5] = {100, 500, 300, 400, 200};
  std::vector<double> y(static_cast<size_t>(points), 20.0);
  // Each peak is a bell about 4 points wide on a base of 20. At 30 points apart they hardly touch,
  // so the maxima stay exactly at the listed points, such as 520 at point 60.
  for (int i = 0; i < points; ++i)
    for (int k = 0; k < 5; ++k) y[static_cast<size_t>(i)] += height[k] * std::exp(-std::pow((i - at[k]) / 4.0, 2));
  return y;
}

TEST_F(TimeView, PeakAndTroughMarksBetweenTheCursors) {
  open();
  auto& pool = app.DataPool();
  tagGROUPINFO info{};
  info.wPoints = 200;
  info.wSampleCount = 1;
  info.bWavelength = 1;
  pool.ClearGroup(c->nGroup);
  ASSERT_TRUE(pool.AllocGroup(c->nGroup, &info));
  // The axis starts at 500 and rises by 0.5 per point, so point 60 lies at 530.
  WriteAxis(c->nGroup, 200, 500.0, 0.5, 1);
  std::vector<double> y = fivePeaks(200);
  ASSERT_GE(pool.SetBlockData(c->nGroup, -1, y.data(), 200 * 8, BLOCKKIND_SAMPLE), 0);
  show(0x001, 1);
  CSovBaseView* v = dataView();
  ASSERT_NE(v, nullptr);
  CSovMesGraphParameter& p = v->ViewData()->param;
  p.nLblPeakCnt = p.nLblPeakWavLen = 1;
  // At most three marks, the highest first: 500, 400 and 300 at points 60, 120 and 90. The two
  // lower peaks get none.
  p.nLblPeakNumMax = 3;
  p.nLblThreshold = 0;
  placeCursors(10, 190);
  // Marks that are not in use keep their entry with a negative nID, so the size of the list does
  // not tell how many are shown.
  auto ids = [](const std::vector<tagSOVMES_CURSOR_ATTRIB>& marks) {
    int n = 0;
    for (const auto& m : marks) n += m.nID >= 0 ? 1 : 0;
    return n;
  };
  // This reference follows the view's list through the later updates.
  const auto& peaks = v->ViewData()->peakMarks;
  ASSERT_EQ(ids(peaks), 3);
  EXPECT_EQ(peaks[0].nPoint, 60);
  EXPECT_EQ(peaks[1].nPoint, 120);
  EXPECT_EQ(peaks[2].nPoint, 90);
  EXPECT_DOUBLE_EQ(peaks[0].dPosition, 530.0);
  QImage image = picture(f);
  save(image, "spectrum_peak_marks");
  // Only the last peak between the cursors: two marks go, the list keeps its length.
  placeCursors(140, 170);
  EXPECT_EQ(ids(peaks), 1);
  EXPECT_EQ(peaks.size(), 3u);
  EXPECT_EQ(peaks[0].nPoint, 150);
  // Peaks below the threshold get none; troughs above it get none.
  placeCursors(10, 190);
  // With the base added, the peaks are 520, 420, 320, 220 and 120 high, so exactly three of them
  // reach 250.
  p.nLblThreshold = 250;
  p.nLblTroughCnt = 1;
  // Changed parameters show in the marks only after this update.
  v->UpdateData(0);
  EXPECT_EQ(ids(peaks), 3);
  for (const auto& m : peaks)
    if (m.nID >= 0) {
      EXPECT_GE(y[static_cast<size_t>(m.nPoint)], 250.0);
    }
  const auto& troughs = v->ViewData()->troughMarks;
  EXPECT_EQ(ids(troughs), 3);
  for (const auto& m : troughs)
    if (m.nID >= 0) {
      EXPECT_LE(y[static_cast<size_t>(m.nPoint)], 250.0);
    }
  // No label flag: every mark goes.
  p.nLblPeakCnt = p.nLblPeakWavLen = p.nLblTroughCnt = 0;
  v->UpdateData(0);
  EXPECT_EQ(ids(peaks), 0);
  EXPECT_EQ(ids(troughs), 0);
}

TEST_F(TimeView, PictureOfTheStack) {
  open(true);
  FillGroup(c->nGroup, 40, false);
  // With 40 frames the stack is below its limit of 300 slices, so every frame is in the picture.
  show(0x201, 40);
  CSovBaseView* v = f->GetViewByKind(0x200);
  ASSERT_NE(v, nullptr);
  QImage image = picture(f);
  save(image, "stack_3d");
  EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace orvex::test
