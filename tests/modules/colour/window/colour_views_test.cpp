// The colour views of a measured window: the chromaticity diagram with one mark per shown
// frame (each the colour of its own frame), the lightness diagram of an object-colour run,
// the information texts by RenderingType, no text for an object colour without reference,
// both languages, and pictures of the frame with each diagram (colour_frame_xy.png,
// colour_frame_lab.png beside the test program).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <set>
#include <tuple>

#include "colour_window_fixture.h"
#include "framework/window/viewdata_link.h"
#include "modules/colour/app/resource_ids.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

class ColourViews : public ColourWindowFixture {
 protected:
  // Every frame of the window shown (the choose-data flag).
  void showAllFrames(HWND key) {
    CChromixControl* c = control(key);
    for (int i = 0; i < c->nFrameCount; ++i) framework::SetFrameFlags(c, i, 1);
  }
  std::string infoText(HWND key, uint16_t kind) {
    CChromixView* v = view(key, kind);
    if (!v || !v->ColourBar()) return "<no view>";
    auto* e = qobject_cast<QPlainTextEdit*>(v->ColourBar()->Control(1903));
    return e ? e->toPlainText().toStdString() : "<no box>";
  }
  // The expected colour of one frame as the evaluation gives it.
  tagCOLOR_RESULT colourOf(HWND key, int frame, bool xy) {
    tagCOLOR_RESULT r{};
    r.measType = app.Settings()->ColorMeasType;
    r.observer = 10;
    r.dayLightType = 1;
    if (xy) r.wantXy = 1;
    else r.wantLab = 1;
    EXPECT_TRUE(colour::CalcFrameColor(app.DataPool(), *app.Settings(), nullptr, &r, control(key)->nGroup, frame));
    return r;
  }
  static std::vector<double> scaled(const std::vector<double>& s, const std::vector<double>& factor) {
    std::vector<double> out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] * factor[i];
    return out;
  }
  // Reflectances of a red, a green and a blue sample on the 95-point grid.
  static std::vector<double> reflectance(int which) {
    std::vector<double> r(95);
    for (int i = 0; i < 95; ++i) {
      const double nm = 360.0 + 5.0 * i;
      const double centre = which == 0 ? 620 : which == 1 ? 530 : 450;
      r[static_cast<size_t>(i)] = 0.05 + 0.85 * std::exp(-std::pow((nm - centre) / 40.0, 2));
    }
    return r;
  }
};

TEST_F(ColourViews, FiveShownFramesGiveFiveDistinctXyPoints) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  const int types[] = {0, 2, 3, 5, 6};  // A, C, D50, D65, D75
  std::vector<std::vector<double>> samples;
  for (int t : types) samples.push_back(illuminant(t));
  measure(key, samples);
  CChromixControl* c = control(key);
  ASSERT_EQ(c->nFrameCount, 5);
  showAllFrames(key);
  // Message 2130 is the xy button: the chromaticity view under the spectrum view.
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  EXPECT_EQ(c->wDisplayMask, 0x0401);
  EXPECT_TRUE(frame(key)->IsSelectButtonChecked(kSelectXy));
  CChromixView* xy = view(key, kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  ASSERT_EQ(xy->Points().size(), 5u);
  std::set<std::pair<double, double>> distinct;
  std::set<int> ids;
  for (int f = 0; f < 5; ++f) {
    const CColourDiagramPoint& p = xy->Points()[static_cast<size_t>(f)];
    ASSERT_TRUE(p.valid) << f;
    const tagCOLOR_RESULT r = colourOf(key, f, true);
    EXPECT_DOUBLE_EQ(p.first, r.x) << f;
    EXPECT_DOUBLE_EQ(p.second, r.y) << f;
    distinct.insert({p.first, p.second});
    ids.insert(xy->PointIds()[static_cast<size_t>(f)]);
  }
  EXPECT_EQ(distinct.size(), 5u);
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.count(-1), 0u);
  // Illuminant A lies near x 0.451, D65 near 0.313 (10-degree observer).
  EXPECT_NEAR(xy->Points()[0].first, 0.4512, 0.002);
  EXPECT_NEAR(xy->Points()[3].first, 0.3138, 0.002);
  // The current frame (the first, after the run) is the view's current point; its text is
  // in the bar.
  EXPECT_EQ(c->nCurrentFrame, 0);
  EXPECT_DOUBLE_EQ(xy->CurrentPoint().first, xy->Points()[0].first);
  EXPECT_NE(infoText(key, kKindChromaticity).find("Chromaticity Coordinates"), std::string::npos);
  // A frame no longer shown loses its mark; the current one keeps it.
  framework::SetFrameFlags(c, 1, 0);
  framework::SetFrameFlags(c, 0, 0);
  xy->UpdateData(0);
  EXPECT_EQ(xy->PointIds()[1], -1);
  EXPECT_FALSE(xy->Points()[1].valid);
  EXPECT_GE(xy->PointIds()[0], 0);
  framework::SetFrameFlags(c, 0, 1);
  framework::SetFrameFlags(c, 1, 1);
  xy->UpdateData(0);
  frame(key)->resize(900, 640);
  drain();
  EXPECT_TRUE(renderToPng(frame(key), "colour_frame_xy.png"));
  // The printed page: the spectra in the upper band, the diagram with its points below, and
  // the footer with the window's file-name base (save folder and sample name).
  EXPECT_EQ(c->strFileNameText, c->strFolder.back() == '/' ? c->strFolder + c->strSampleName
                                                           : c->strFolder + "/" + c->strSampleName);
  QImage page(800, 1100, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  EXPECT_EQ(event(APLEV_PRINT, &painter, static_cast<int>(key)), 1);
  painter.end();
  auto inked = [&page](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < page.width(); ++x)
        if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  EXPECT_TRUE(inked(60, 500));
  EXPECT_TRUE(inked(560, 1000));
  EXPECT_TRUE(page.save(QString::fromStdString(
      platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc)) + "/colour_frame_print.png")));
}

TEST_F(ColourViews, TheInformationListsTheRenderingIndicesByRenderingType) {
  struct Case {
    int type;
    std::vector<int> listed, absent;
  } cases[] = {{1, {1, 8, 9, 15}, {}}, {2, {9, 12, 15}, {1, 8}}, {3, {}, {1, 8, 9, 15}}};
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(0)});
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  for (const Case& k : cases) {
    app.Settings()->RenderingType = k.type;
    view(key, kKindChromaticity)->UpdateInfoByKind();
    const std::string text = infoText(key, kKindChromaticity);
    EXPECT_NE(text.find(" Ra "), std::string::npos) << k.type << text;
    EXPECT_NE(text.find("Distribution Temperature"), std::string::npos) << k.type;
    for (int r : k.listed) EXPECT_NE(text.find(" R" + std::to_string(r) + " : "), std::string::npos) << k.type << r;
    for (int r : k.absent) EXPECT_EQ(text.find(" R" + std::to_string(r) + " : "), std::string::npos) << k.type << r;
  }
  // The u'v' diagram of the bar: u'v' and the Tcp of light-source colour.
  CChromixView* v = view(key, kKindChromaticity);
  ASSERT_TRUE(v->ColourBar()->SetDiagramObserver(1, 2));
  v->OnInfoCommand(1900, 1);
  EXPECT_EQ(v->Diagram(), kDiagramUvPrime);
  EXPECT_EQ(v->Observer(), 2);
  const std::string text = infoText(key, kKindChromaticity);
  EXPECT_NE(text.find("Tcp"), std::string::npos) << text;
  EXPECT_NE(text.find("duv"), std::string::npos) << text;
  EXPECT_EQ(text.find("Dominant"), std::string::npos) << text;
}

TEST_F(ColourViews, AnObjectColourWithoutReferenceShowsNoText) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  // A light-source run first: its text is in the bar.
  measure(key, {illuminant(5)});
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  const std::string before = infoText(key, kKindChromaticity);
  ASSERT_NE(before.find("Tristimulus"), std::string::npos);
  // Object colour on the one unit without a stored reference: the frames have no reference.
  app.Settings()->ColorMeasType = 2;
  measure(key, {illuminant(5), illuminant(0)});
  CChromixView* xy = view(key, kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  EXPECT_FALSE(xy->UpdateColorInfo());
  EXPECT_EQ(infoText(key, kKindChromaticity), before);
  showAllFrames(key);
  xy->UpdateData(0);
  for (const CColourDiagramPoint& p : xy->Points()) EXPECT_FALSE(p.valid);
}

TEST_F(ColourViews, TheLightnessDiagramOfAnObjectColourRun) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  app.Settings()->ColorMeasType = 2;
  CChromixControl* c = control(key);
  c->SetSecondUnit(2);
  frame(key)->ApplyKindMask();
  EXPECT_TRUE(frame(key)->IsSelectButtonEnabled(kSelectLab));
  const std::vector<double> d65 = illuminant(5);
  measure(key, {scaled(d65, reflectance(0)), scaled(d65, reflectance(1)), scaled(d65, reflectance(2))}, {d65});
  ASSERT_EQ(c->nFrameCount, 3);
  showAllFrames(key);
  frame(key)->OnSelectCommand(kSelectLab);
  EXPECT_EQ(c->wDisplayMask, 0x0801);
  CChromixView* lab = view(key, kKindLightness);
  ASSERT_NE(lab, nullptr);
  EXPECT_EQ(lab->Diagram(), kDiagramLab);
  ASSERT_EQ(lab->Points().size(), 3u);
  for (int f = 0; f < 3; ++f) {
    const CColourDiagramPoint& p = lab->Points()[static_cast<size_t>(f)];
    ASSERT_TRUE(p.valid) << f;
    const tagCOLOR_RESULT r = colourOf(key, f, false);
    EXPECT_DOUBLE_EQ(p.first, r.a) << f;
    EXPECT_DOUBLE_EQ(p.second, r.b) << f;
    EXPECT_DOUBLE_EQ(p.lightness, r.L) << f;
    EXPECT_GE(lab->PointIds()[static_cast<size_t>(f)], 0);
  }
  // Red, green and blue samples: a* positive, negative; b* negative for the blue one.
  EXPECT_GT(lab->Points()[0].first, 20.0);
  EXPECT_LT(lab->Points()[1].first, -20.0);
  EXPECT_LT(lab->Points()[2].second, -20.0);
  EXPECT_NE(infoText(key, kKindLightness).find("CIELAB Color Space"), std::string::npos);
  frame(key)->resize(900, 640);
  drain();
  EXPECT_TRUE(renderToPng(frame(key), "colour_frame_lab.png"));
  // L*u*v* from the bar: the other family of the same graph module.
  ASSERT_TRUE(lab->ColourBar()->SetDiagramObserver(1, 10));
  lab->OnInfoCommand(1900, 1);
  EXPECT_EQ(lab->Diagram(), kDiagramLuv);
  EXPECT_DOUBLE_EQ(lab->Points()[0].first, colourOf(key, 0, false).uStar);
  EXPECT_NE(infoText(key, kKindLightness).find("CIELUV Color Space"), std::string::npos);
}

TEST_F(ColourViews, AMonitorRunMovesTheCurrentMark) {
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(5)});
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  CChromixControl* c = control(key);
  CChromixView* xy = view(key, kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  ASSERT_EQ(event(APLEV_MONITOR, nullptr, static_cast<int>(key)), 0);
  std::vector<double> x = axis();
  app.DataPool().SetGroupData(c->nGroup, GROUPITEM_XAXIS, x.data(), static_cast<int>(x.size() * sizeof(double)));
  // Each live frame overwrites frame 0; the window shows each as it is announced.
  for (int t : {0, 5, 2}) {
    std::thread live([&] {
      deliver(c->nGroup, 0, BLOCKKIND_SAMPLE, illuminant(t));
      EXPECT_EQ(app.ProcessMeasureFrame(1, 0), 0);
    });
    live.join();
    drain();
    EXPECT_EQ(c->wMeasureState, framework::kTypeLive);
    EXPECT_TRUE(xy->CurrentPoint().valid) << t;
    EXPECT_DOUBLE_EQ(xy->CurrentPoint().first, colourOf(key, 0, true).x) << t;
    EXPECT_GE(xy->PointIds()[0], 0);
  }
  std::thread end([&] { app.ProcessMeasureEnd(1, 3); });
  end.join();
  drain();
  EXPECT_EQ(c->wMeasureState, 0);
  EXPECT_EQ(clock.sleptMs(), 3u * 30u);
}

TEST_F(ColourViews, JapaneseBarsAndTexts) {
  colour::SetColourLanguage(1);
  framework::SetJapaneseLanguage(1);
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(0)});
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  CChromixView* xy = view(key, kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  EXPECT_EQ(xy->ColourBar()->TemplateId(), 209);
  const std::string text = infoText(key, kKindChromaticity);
  EXPECT_EQ(text.find("Tristimulus"), std::string::npos) << text;
  EXPECT_FALSE(text.empty());
  auto* data = frame(key)->SelectBar()->GetControl(2201, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text().toStdString(), "データ");
  colour::SetColourLanguage(0);
  framework::SetJapaneseLanguage(0);
  // English again: a new window takes the English bar.
  HWND second = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
  app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, second, 2);
  measure(second, {illuminant(0)});
  platform::sendMessage(second, WM_SOVMES_TOGGLEXY, 0, 0);
  ASSERT_NE(view(second, kKindChromaticity), nullptr);
  EXPECT_EQ(view(second, kKindChromaticity)->ColourBar()->TemplateId(), 210);
  EXPECT_NE(infoText(second, kKindChromaticity).find("Tristimulus Values"), std::string::npos);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// The range the sample view analyses (its cursors and level) reaches the window, where a
// DAZU set's step reads it on its own thread.
TEST_F(ColourViews, TheSampleViewsAnalysedRangeReachesTheWindow) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(5)});
  colour::CColourFrameWindow* w = link(key);
  CChromixView* v = view(key, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  v->UpdateInfoByKind();
  int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  double ap = 0, bp = 0;
  ASSERT_TRUE(v->AnalysedRange(&a1, &a2, &ap));
  ASSERT_TRUE(w->AnalysisRange(&b1, &b2, &bp));
  EXPECT_EQ(std::make_tuple(b1, b2, bp), std::make_tuple(a1, a2, ap));
  ASSERT_GT(v->ViewData()->cursors.size(), 2u);
  // Cursor 1 moved: the window has the new index.
  v->MoveCursor(1, 3, FALSE);
  v->UpdateInfoByKind();
  ASSERT_TRUE(v->AnalysedRange(&a1, &a2, &ap));
  ASSERT_TRUE(w->AnalysisRange(&b1, &b2, &bp));
  EXPECT_EQ(b1, a1);
  EXPECT_EQ(b2, a2);
  EXPECT_EQ(a1, v->ViewData()->cursors[1].nPoint);
  EXPECT_DOUBLE_EQ(v->SpectrumAnalysis().y1, illuminant(5)[static_cast<size_t>(a1)]);
}

// The printed information of the colour diagrams: the current frame's colour text with its
// heading, drawn beside the graph; nothing without a colour of the frame.
TEST_F(ColourViews, ThePrintedInformationOfTheDiagrams) {
  std::vector<HWND> keys = openWithWindows(1);
  const HWND key = keys[0];
  measure(key, {illuminant(5)});
  platform::sendMessage(key, WM_SOVMES_TOGGLEXY, 0, 0);
  CChromixView* xy = view(key, kKindChromaticity);
  ASSERT_NE(xy, nullptr);
  char text[16384];
  ASSERT_EQ(xy->FormatXYInfo(text, sizeof text), 1);
  const std::string printed = text;
  EXPECT_NE(printed.find("Illuminant color type\r\n : Illuminant color\r\n"), std::string::npos) << printed;
  // The bar shows the same text without the heading.
  EXPECT_NE(printed.find(infoText(key, kKindChromaticity).substr(0, 18)), std::string::npos);
  EXPECT_EQ(xy->FormatXYInfo(text, 20), 0);
  EXPECT_EQ(xy->FormatLabInfo(text, sizeof text), 0);  // not the lightness view
  QImage page(600, 400, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  int height = 0;
  EXPECT_EQ(xy->DrawInformation(&painter, RECT{300, 0, 600, 400}, kKindChromaticity, &height), 1);
  EXPECT_GT(height, 0);
  // A frame without colour (no spectrum) prints nothing.
  control(key)->nCurrentFrame = 5;
  EXPECT_EQ(xy->DrawInformation(&painter, RECT{300, 0, 600, 400}, kKindChromaticity, &height), 0);
  EXPECT_EQ(height, 0);
}

}  // namespace
}  // namespace orvex::test
