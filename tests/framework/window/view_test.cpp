// The spectrum view: cursor placement and fitting in both framework builds, the
// normalisation of the frames, the visible y range, the arrow keys, the information bars
// and pictures of windows with data and reference rows.
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdlib>

#include "window_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::framework;

class View : public WindowFixture {
 protected:
  // One window showing the kinds of mask over a group of frames; the data view.
  CSovBaseView* show(int frames, uint16_t mask, int points = 256, double x0 = 400.0, double step = 1.0,
                     const std::function<void(CSovMesControl*)>& before = {}) {
    keys = openWithWindows(1);
    c = control(keys[0]);
    f = frame(keys[0]);
    FillGroup(c->nGroup, frames, true, points, x0, step);
    c->nFrameCount = frames;
    c->nCurrentFrame = frames - 1;
    c->wDisplayMask = mask;
    if (before) before(c);
    f->RecalcAndUpdate();
    return f->GetViewByKind(1);
  }
  std::vector<double> raw(int frame, int points = 256) {
    std::vector<double> y(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) y[static_cast<size_t>(i)] = TestSpectrum(BLOCKKIND_SAMPLE, frame, i, points);
    return y;
  }
  std::vector<HWND> keys;
  CSovMesControl* c = nullptr;
  TestFrame* f = nullptr;
};

TEST_F(View, FreshCursorsFitTheVisibleRange) {
  CSovBaseView* v = show(3, 1);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->GraphHandle(), 0u);
  CSovMesGrpViewData* d = v->ViewData();
  EXPECT_GE(d->cursors[1].nID, 0);
  EXPECT_GE(d->cursors[2].nID, 0);
  EXPECT_EQ(d->cursors[1].nPoint, 0);
  EXPECT_EQ(d->cursors[2].nPoint, 255);
  EXPECT_EQ(d->nUpdated, 1);
  int i1, i2;
  double x1, y1, x2, y2;
  ASSERT_TRUE(v->GetCursors(&i1, &x1, &y1, &i2, &x2, &y2));
  EXPECT_EQ(i1, 0);
  EXPECT_DOUBLE_EQ(x1, 400.0);
  EXPECT_DOUBLE_EQ(y1, TestSpectrum(BLOCKKIND_SAMPLE, 2, 0, 256));
  EXPECT_EQ(i2, 255);
  EXPECT_DOUBLE_EQ(x2, 655.0);
}

TEST_F(View, OlderBuildFitsTheCursorsInsideTheRange) {
  WinApp older(FrameworkBuild::Older);
  older.UseIni(folder.file("Older.ini"), "");
  ASSERT_EQ(host.open(older, viewHandle), APLMOD_MODULE_NUMBER);
  HWND key = older.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
  older.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, 1);
  CSovMesControl* oc = older.FindControl(0, key);
  tagGROUPINFO info{};
  info.wPoints = 256;
  info.wSampleCount = 1;
  info.bWavelength = 1;
  auto& pool = older.DataPool();
  pool.ClearGroup(oc->nGroup);
  ASSERT_TRUE(pool.AllocGroup(oc->nGroup, &info));
  std::vector<double> x(256), y(256, 1.0);
  for (int i = 0; i < 256; ++i) x[static_cast<size_t>(i)] = 400 + i;
  pool.SetGroupData(oc->nGroup, GROUPITEM_XAXIS, x.data(), 256 * 8);
  pool.SetBlockData(oc->nGroup, 0, y.data(), 256 * 8, BLOCKKIND_SAMPLE);
  oc->nFrameCount = 1;
  older.Frame(key)->RecalcAndUpdate();
  CSovMesGrpViewData* d = older.Frame(key)->GetViewByKind(1)->ViewData();
  double lo = 0, hi = 0;
  CSovBaseView* v = older.Frame(key)->GetViewByKind(1);
  ASSERT_TRUE(v->Binding()->GetFixedScale(v->GraphHandle(), 0, &lo, &hi));
  EXPECT_NEAR(d->cursors[1].dPosition, lo + 0.35 * (hi - lo), 1.0);
  EXPECT_NEAR(d->cursors[2].dPosition, lo + 0.65 * (hi - lo), 1.0);
  older.CloseModule(APLMOD_MODULE_NUMBER);
}

TEST_F(View, PlacedCursorsLieInsideTheData) {
  // Indices kept from a larger group lie beyond this one: the cursors stand at their
  // placement positions, a third and two thirds of the way.
  CSovBaseView* v = show(2, 1, 21, 500.0, 1.0, [](CSovMesControl* control) {
    CreateViewData(control, 1);
    CSovMesGrpViewData* d = FindViewData(control, 1);
    d->cursors[1].nPoint = 5000;
    d->cursors[2].nPoint = 6000;
  });
  CSovMesGrpViewData* d = v->ViewData();
  EXPECT_NEAR(d->cursors[1].dPosition, 0.67 * 500 + 0.33 * 520, 0.51);
  EXPECT_NEAR(d->cursors[2].dPosition, 0.33 * 500 + 0.67 * 520, 0.51);
  EXPECT_GT(d->cursors[1].nPoint, 0);
  EXPECT_LT(d->cursors[2].nPoint, 20);
}

TEST_F(View, NormalisationModes) {
  CSovBaseView* v = show(4, 1);
  CSovMesGrpViewData* d = v->ViewData();
  for (int i = 0; i < 4; ++i) SetFrameFlags(c, i, 1);
  auto run = [&](int mode, int refObj, int frame, int c1, int c2) {
    CSovMesGraphParameter p = d->param;
    p.nNormalizeY = 1;
    p.nNormModeY = mode;
    p.nNormRefObj = refObj;
    p.nNormVal = 100;
    d->cursors[1].nPoint = c1;
    d->cursors[2].nPoint = c2;
    EXPECT_TRUE(v->SetGraphData(&app.DataPool(), c->nGroup, 1, frame, p));
  };
  auto y = [&](int frame) { return d->GetFrameData(frame)->y; };
  auto argmax = [](const std::vector<double>& a) { return static_cast<int>(std::max_element(a.begin(), a.end()) - a.begin()); };
  // 0, each frame's own peak between the cursors.
  run(0, 0, 3, 0, 255);
  for (int i = 0; i < 4; ++i) {
    std::vector<double> v = y(i);
    ASSERT_FALSE(v.empty()) << i;
    EXPECT_NEAR(*std::max_element(v.begin(), v.end()), 100.0, 1e-9) << i;
  }
  // 0 with the current frame's peak, the current frame outside the frames: unnormalised.
  run(0, 1, -1, 0, 255);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(y(i), raw(i)) << i;
  // 1, the trough.
  run(1, 0, 3, 0, 255);
  for (int i = 0; i < 4; ++i) {
    std::vector<double> v = y(i);
    ASSERT_FALSE(v.empty()) << i;
    EXPECT_NEAR(*std::min_element(v.begin(), v.end()), 100.0, 1e-9) << i;
  }
  // 2, the point of the largest maximum of all frames.
  run(2, 0, 3, 0, 255);
  int at = argmax(raw(3));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y(i).at(static_cast<size_t>(at)), 100.0, 1e-9) << i;
  // 3 and 4, the cursors; an index beyond the points counts as the last point.
  run(3, 0, 3, 40, 5000);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y(i).at(40), 100.0, 1e-9) << i;
  run(4, 0, 3, 40, 5000);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y(i).at(255), 100.0, 1e-9) << i;
  // 5: no normalisation.
  run(5, 0, 3, 0, 255);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(y(i), raw(i)) << i;
  // Line 0 is the current frame's record.
  EXPECT_EQ(d->GetLine(0)->y, raw(3));
}

// With four cursors 5 and 6 take cursors 3 and 4 (clamped like 3 and 4); 3 and 4 keep
// cursors 1 and 2; 7 leaves the frames as they are.
TEST_F(View, FourCursorNormalisationAtCursorsThreeAndFour) {
  app.SetFourCursors(true);
  CSovBaseView* v = show(2, 1);
  CSovMesGrpViewData* d = v->ViewData();
  ASSERT_GE(d->cursors.size(), 5u);
  for (int i = 0; i < 2; ++i) SetFrameFlags(c, i, 1);
  struct Case {
    int mode;
    int at;  // -1: unnormalised
  } cases[] = {{3, 10}, {4, 20}, {5, 30}, {6, 255}, {7, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    CSovMesGraphParameter p = d->param;
    p.nNormalizeY = 1;
    p.nNormModeY = k.mode;
    p.nNormVal = 100;
    d->cursors[1].nPoint = 10;
    d->cursors[2].nPoint = 20;
    d->cursors[3].nPoint = 30;
    d->cursors[4].nPoint = 7000;
    EXPECT_TRUE(v->SetGraphData(&app.DataPool(), c->nGroup, 1, 1, p));
    for (int i = 0; i < 2; ++i) {
      if (k.at < 0) EXPECT_EQ(d->GetFrameData(i)->y, raw(i)) << i;
      else EXPECT_NEAR(d->GetFrameData(i)->y.at(static_cast<size_t>(k.at)), 100.0, 1e-9) << i;
    }
  }
  app.SetFourCursors(false);
}

TEST_F(View, VisibleRangeOfNegativeData) {
  CSovBaseView* v = show(1, 1, 256, 400.0, 1.0, [](CSovMesControl* control) { control->dFactor = -1.0; });
  double mn = 0, mx = 0;
  ASSERT_TRUE(v->GetScaleRange(&mn, &mx));
  std::vector<double> r = raw(0);
  EXPECT_DOUBLE_EQ(mx, -*std::min_element(r.begin(), r.end()));
  EXPECT_DOUBLE_EQ(mn, -*std::max_element(r.begin(), r.end()));
  EXPECT_LT(mx, 0.0);
  // Scrolling right by a tenth keeps the x range's width and fits y to what is visible.
  double lo = 0, hi = 0, lo2 = 0, hi2 = 0;
  v->Binding()->GetFixedScale(v->GraphHandle(), 0, &lo, &hi);
  ASSERT_TRUE(v->ScrollGraph(1));
  v->Binding()->GetFixedScale(v->GraphHandle(), 0, &lo2, &hi2);
  EXPECT_NEAR(lo2 - lo, 0.1 * (hi - lo), 1e-6);
  EXPECT_EQ(v->ViewData()->param.nScaleFixedX, 1);
  EXPECT_FALSE(v->ScrollGraph(4));
}

TEST_F(View, ArrowKeysMoveTheCursors) {
  CSovBaseView* v = show(1, 1);
  CSovMesGrpViewData* d = v->ViewData();
  ASSERT_EQ(d->cursors[1].nPoint, 0);
  v->KeyDown(Qt::Key_Right, false);
  EXPECT_EQ(d->cursors[1].nPoint, 1);
  v->KeyDown(Qt::Key_Right, false);  // held: ten points a repeat
  EXPECT_EQ(d->cursors[1].nPoint, 11);
  v->KeyDown(Qt::Key_Left, false);
  EXPECT_EQ(d->cursors[1].nPoint, 1);
  v->KeyDown(Qt::Key_Left, false);
  EXPECT_EQ(d->cursors[1].nPoint, 0);
  v->KeyUp();
  v->KeyDown(Qt::Key_Down, false);
  EXPECT_EQ(d->cursors[2].nPoint, 255);
  v->KeyDown(Qt::Key_Up, false);
  EXPECT_EQ(d->cursors[2].nPoint, 245);
  d->param.nCursorPosFix = 1;
  v->KeyDown(Qt::Key_Up, false);
  EXPECT_EQ(d->cursors[2].nPoint, 245);
}

TEST_F(View, DragZoomAndScrollKeepTheirSettings) {
  CSovBaseView* v = show(2, 1);
  CSovMesGrpViewData* d = v->ViewData();
  CSovMesSbGraph* g = v->Binding();
  HWND graph = v->GraphHandle();
  // A press on cursor 2 starts a drag; with fixed cursor positions every move puts the
  // cursor back to its stored index.
  v->MoveCursor(2, -100, 0);
  ASSERT_EQ(d->cursors[2].nPoint, 155);
  d->param.nCursorPosFix = 1;
  QWidget* w = platform::windowWidget(graph);
  ASSERT_NE(w, nullptr);
  QCoreApplication::processEvents();
  w->repaint();
  int hit = -1, hx = 0;
  for (int x = w->width() - 1; x > 0 && hit < 0; --x) {
    hit = g->GetOnCursor(graph, x, w->height() / 2);
    hx = x;
  }
  ASSERT_EQ(hit, d->cursors[2].nID);
  const LPARAM at = (static_cast<LPARAM>(w->height() / 2) << 16) | static_cast<LPARAM>(hx);
  v->WindowProc(WM_GRPMOD_LBUTTONDOWN, 0, at);
  EXPECT_EQ(d->nCursorDrag, 1);
  g->UpdateCursorIndex(graph, d->cursors[2].nID, 120);  // the mouse moved it
  v->WindowProc(WM_GRPMOD_MOUSEMOVE, 0, at);
  EXPECT_EQ(g->GetCursorIndex(graph, d->cursors[2].nID), 155);
  v->WindowProc(WM_GRPMOD_LBUTTONUP, 0, at);
  EXPECT_EQ(d->nCursorDrag, 0);
  // Without the fix a drag keeps where the cursor went.
  d->param.nCursorPosFix = 0;
  v->WindowProc(WM_GRPMOD_LBUTTONDOWN, 0, at);
  g->UpdateCursorIndex(graph, d->cursors[2].nID, 120);
  v->WindowProc(WM_GRPMOD_MOUSEMOVE, 0, at);
  v->WindowProc(WM_GRPMOD_LBUTTONUP, 0, at);
  EXPECT_EQ(d->cursors[2].nPoint, 120);
  // A zoom done in the graph fixes both axes at the zoomed ranges.
  g->SetAutoScale(graph, 0, 0);
  g->SetFixedScale(graph, 0, 520.0, 450.0);
  g->SetAutoScale(graph, 1, 0);
  g->SetFixedScale(graph, 1, 100.0, 900.0);
  v->WindowProc(WM_GRPMOD_ZOOM, 0, static_cast<LPARAM>(graph));
  EXPECT_EQ(d->param.nScaleFixedX, 1);
  EXPECT_EQ(d->param.nScaleFixedY, 1);
  EXPECT_DOUBLE_EQ(d->param.dScaleFixedMinX, 450.0);
  EXPECT_DOUBLE_EQ(d->param.dScaleFixedMaxX, 520.0);
  EXPECT_DOUBLE_EQ(d->param.dScaleFixedMinY, 100.0);
  // The next refresh keeps the zoomed range.
  v->UpdateData(0);
  double lo = 0, hi = 0;
  g->GetFixedScale(graph, 0, &lo, &hi);
  EXPECT_DOUBLE_EQ(std::min(lo, hi), 450.0);
  // A scroll into a region without data goes back to the stored x range.
  g->SetFixedScale(graph, 0, 900.0, 1000.0);
  ASSERT_TRUE(v->ScrollGraph(1));
  g->GetFixedScale(graph, 0, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 450.0);
  EXPECT_DOUBLE_EQ(hi, 520.0);
  // Up and down move y by a tenth of its height.
  double y0 = 0, y1 = 0;
  g->GetFixedScale(graph, 1, &y0, &y1);
  ASSERT_TRUE(v->ScrollGraph(3));
  EXPECT_DOUBLE_EQ(d->param.dScaleFixedMinY, y0 + 0.1 * (y1 - y0));
}

TEST_F(View, AGroupWithoutCalibrationIsShownOverChannels) {
  CSovBaseView* v = show(1, 1, 256, 400.0, 1.0, [this](CSovMesControl* control) {
    tagGROUPINFO info{};
    app.DataPool().GetGroupInformation(control->nGroup, &info);
    info.bWavelength = 0;
    app.DataPool().SetGroupInformation(control->nGroup, &info);
  });
  const std::vector<double>& x = v->ViewData()->GetLine(0)->x;
  ASSERT_EQ(x.size(), 256u);
  EXPECT_DOUBLE_EQ(x.front(), 0.0);
  EXPECT_DOUBLE_EQ(x.back(), 255.0);
}

TEST_F(View, LatestCursorPositionsApplyOnceOnTheFirstShow) {
  CSovBaseView* v = show(1, 1, 256, 400.0, 1.0, [](CSovMesControl* control) {
    CreateViewData(control, 1);
    CSovMesGrpViewData* d = FindViewData(control, 1);
    d->param.nCursorPosNextUse = 1;
    d->param.nCursorPosVal1 = 30;
    d->param.nCursorPosVal2 = 200;
  });
  CSovMesGrpViewData* d = v->ViewData();
  EXPECT_EQ(d->cursors[1].nPoint, 30);
  EXPECT_EQ(d->cursors[2].nPoint, 200);
  EXPECT_EQ(d->nFixedApplied, 1);
  v->MoveCursor(1, 5, 0);
  f->RecalcAndUpdate();  // the graph is built again: the cursors keep where they were moved
  EXPECT_EQ(d->cursors[1].nPoint, 35);
  EXPECT_EQ(d->cursors[2].nPoint, 200);
}

TEST_F(View, InformationBars) {
  QWidget owner;
  std::string heard;
  CSovTimeInfoBar bar(207, &owner, [&](int id, int code) { heard += std::to_string(id) + ":" + std::to_string(code) + ";"; });
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bar.AddComboString(1801, ("q" + std::to_string(i)).c_str()), i);
  auto* list = qobject_cast<QComboBox*>(bar.Control(1801));
  ASSERT_NE(list, nullptr);
  bar.SetCurSel(1801, 20);
  EXPECT_EQ(list->currentIndex(), -1);
  bar.SetCurSel(1801, -3);
  EXPECT_EQ(list->currentIndex(), 0);
  bar.SelectString(1801, "q1");
  EXPECT_EQ(list->currentIndex(), 1);
  emit list->activated(3);
  EXPECT_EQ(heard, "1801:1;");
  bar.SetInt(1803, 250);
  EXPECT_EQ(bar.GetInt(1803), 250);
  bar.SetCheck(1802, 5);
  EXPECT_TRUE(bar.IsChecked(1802));
  EXPECT_FALSE(bar.IsChecked(4711));
  EXPECT_EQ(bar.AddComboString(4711, "x"), -1);
  char text[32];
  EXPECT_FALSE(bar.GetInfoText(text, sizeof text));
  EXPECT_TRUE(bar.SetInfoText("Peak 512.0"));
  EXPECT_TRUE(bar.GetInfoText(text, sizeof text));
  EXPECT_STREQ(text, "Peak 512.0");
  EXPECT_FALSE(bar.SetInfoText(nullptr));
  CSovWaveInfoBar wave(205, &owner, {});
  EXPECT_FALSE(wave.GetInfoText(text, sizeof text));
  EXPECT_NE(wave.Control(1700), nullptr);
  EXPECT_EQ(wave.Control(1800), nullptr);
  // The pop-up menu of a view.
  auto items = CSovBaseView::MenuItems();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].first, 40003);
  EXPECT_EQ(items[6].second, "Send to Comparison analysis");
}

// Pixels may differ by this much per channel (font rasterisation) and this share of pixels
// may differ more: the plot pictures' tolerance.
constexpr int kChannelTolerance = 48;
constexpr double kPixelShare = 0.004;

void expectMatchesGolden(const QImage& image, const char* name) {
  QString path = QString(GOLDEN_DIR) + name + ".png";
  if (std::getenv("ORVEX_UPDATE_GOLDEN")) image.save(path);
  QImage golden(path);
  ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(golden.size(), image.size());
  int off = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb a = image.pixel(x, y), b = golden.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > kChannelTolerance || std::abs(qGreen(a) - qGreen(b)) > kChannelTolerance ||
          std::abs(qBlue(a) - qBlue(b)) > kChannelTolerance)
        ++off;
    }
  EXPECT_LE(off, static_cast<int>(kPixelShare * image.width() * image.height())) << name;
  if (off) image.save(QString("/tmp/") + name + "-actual.png");
}

QImage picture(QWidget* w) {
  QCoreApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(View, PictureOfDataAndReferenceRows) {
  show(10, 3);
  ASSERT_EQ(f->GetView(0)->Kind(), 1);
  ASSERT_EQ(f->GetView(1)->Kind(), 2);
  expectMatchesGolden(picture(f), "window_data_reference");
}

TEST_F(View, PictureOfDisplayedFramesBesideTheCurrentOne) {
  show(10, 1, 256, 400.0, 1.0, [](CSovMesControl* control) { control->nCurrentFrame = 9; });
  tagSOVMES_PLOT_ATTRIB blue{0, 1, RGB(0, 0, 255), 0};
  for (int i : {0, 4}) {
    SetFrameFlags(c, i, 1);
    f->GetViewByKind(1)->ViewData()->GetFrameData(i)->style = blue;
  }
  f->RefreshKindViews();
  CSovBaseView* v = f->GetViewByKind(1);
  v->MoveCursor(1, 100, 0);
  v->MoveCursor(2, -80, 0);
  EXPECT_EQ(v->ViewData()->cursors[1].nPoint, 100);
  EXPECT_EQ(v->ViewData()->cursors[2].nPoint, 175);
  expectMatchesGolden(picture(f), "window_displayed_frames");
}

}  // namespace
}  // namespace orvex::test
