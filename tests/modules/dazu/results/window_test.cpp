// The result windows over the colour application in this process: frames and panes by
// mode, the graphs a set's series give, double-click rules, the polar plot with its
// overlays, the window's destruction, the sets' answers through the view, and pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QPainter>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <ctime>
#include <fstream>

#include "modules/colour/app/colour_fixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "modules/dazu/results/dazu_results.h"
#include "framework/core/sovbaseapp.h"
#include "modules/colour/common/dazu_fake.h"
#include "modules/colour/common/dazu_texts.h"
#include "modules/dazu/results/graph_dlg.h"
#include "support/temp_folder.h"
#include "platform/cnumber.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using namespace orvex::colour;
using orvex::framework::CListViewEx;
using orvex::framework::kListDoubleClick;

struct ResultWindows : ColourFixture {
  ResultWindows() : ColourFixture(LumivoltProfile()) {}
  void SetUp() override {
    ColourFixture::SetUp();
    sets = std::make_shared<CDazuSets>(app);
    results = std::make_unique<CDazuResults>(app, *sets);
    results->Bind();
    results->openGraphSettings = [this](int i) { opened.push_back("graph" + std::to_string(i)); };
    results->openMeasureCondition = [this](int i) { opened.push_back("condition" + std::to_string(i)); };
    results->openLedGraphDialog = [this](int i) { opened.push_back("led" + std::to_string(i)); };
    results->closeMeasurementWindow = [this](int i) { opened.push_back("close" + std::to_string(i)); };
    app.SetDazuSets(sets);
  }
  void TearDown() override {
    ColourFixture::TearDown();
    app.SetDazuSets(nullptr);
    results.reset();
  }
  CDazuData& data(int i) { return sets->Dialog(i)->data(); }
  // Reopens a set's window after its mode and series are set, at 1000 x 800.
  CIVILFrm* reopen(int i, int mode) {
    results->CloseResultWindow(i);
    data(i).m_nMode = mode;
    results->OpenResultWindow(i, 0);
    CIVILFrm* f = results->Frame(i);
    EXPECT_NE(f, nullptr);
    f->resize(1000, 800);
    drain();
    return f;
  }
  // A mode-0 sweep of n points.
  void sweep(int i, int n) {
    CDazuData& d = data(i);
    std::lock_guard<std::mutex> g(d.lock());
    for (int k = 0; k < n; ++k) {
      const double c = 0.1 * (k + 1);
      d.S(kSeriesCurrentDensity).push_back(c);
      d.S(kSeriesPlannedCurrent).push_back(c * 2);
      d.S(kSeriesCurrent).push_back(c * 2);
      d.S(kSeriesVoltage).push_back(2 + c);
      d.S(kSeriesLuminance).push_back(100 * c * c);
      d.S(kSeriesCurrentEfficiency).push_back(10 + c);
      d.S(kSeriesChromaX).push_back(0.3 + 0.001 * k);
      d.S(kSeriesChromaY).push_back(0.4 - 0.001 * k);
    }
    d.m_nPoint = n;
  }
  // An angular scan: displayed angles and distributions.
  void scan(int i, std::vector<double> angles, std::vector<double> values) {
    CDazuData& d = data(i);
    std::lock_guard<std::mutex> g(d.lock());
    d.S(kSeriesAngle) = angles;
    d.X(kAngleDisp) = angles;
    d.X(kDistLumDisp) = values;
    d.S(kSeriesDistribution) = values;
    d.S(kSeriesLuminance) = values;
    d.m_nPoint = static_cast<int>(angles.size());
  }
  // n spectra of a set's group: points from first in steps, spectrum k a peak of height
  // k x scale at the middle.
  void storeSpectra(int set, int n, int points, double first, double step, double scale) {
    const int group = app.m_aGroupIds[static_cast<size_t>(set)];
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = static_cast<uint16_t>(n);
    ASSERT_TRUE(app.DataPool().AllocGroup(group, &info));
    std::vector<double> x(static_cast<size_t>(points)), y(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = first + step * i;
    ASSERT_TRUE(app.DataPool().SetGroupData(group, GROUPITEM_XAXIS, x.data(), points * static_cast<int>(sizeof(double))));
    const int mid = points / 2;
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < points; ++i) y[static_cast<size_t>(i)] = scale * k * std::exp(-(i - mid) * (i - mid) / 60.0);
      deliver(group, k, BLOCKKIND_SAMPLE, y);
    }
  }
  CChromixSettingParam& settings() { return *app.Settings(); }
  void pairs(int mode, std::vector<std::pair<int, int>> p) {
    for (size_t g = 0; g < p.size(); ++g)
      settings().GraphAxisPairs[static_cast<size_t>(mode * 10) + g] = {p[g].first, p[g].second};
  }
  QImage render(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w->render(&image);
    return image;
  }
  void keep(const QImage& image, const char* name) {
    image.save(QString::fromStdString(folder.file(name)));
    if (const char* dir = std::getenv("DAZU_RESULTS_PNG")) image.save(QString(dir) + "/" + name);
  }
  // The text results' source: set 0 with its group, at 2026/1/5 14:00.
  CTextResultSource textSource() {
    when = std::tm{};
    when.tm_year = 2026 - 1900;
    when.tm_mday = 5;
    when.tm_hour = 14;
    CTextResultSource src;
    src.sets = sets.get();
    src.setIndex = 0;
    src.settings = &settings();
    src.pool = &app.DataPool();
    src.group = app.m_aGroupIds[0];
    src.comment = "panel 7";
    src.when = &when;
    return src;
  }
  // A written text result against its golden file (ORVEX_WRITE_GOLDEN writes it anew).
  void expectGolden(const std::string& path, const char* name) {
    const std::string text = TempFolder::read(path);
    const std::string golden = std::string(DAZU_RESULTS_GOLDEN_DIR) + name;
    if (std::getenv("ORVEX_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, TempFolder::read(golden)) << name;
  }
  std::shared_ptr<CDazuSets> sets;
  std::unique_ptr<CDazuResults> results;
  std::vector<std::string> opened;
  std::tm when{};
};

TEST_F(ResultWindows, FramesPanesAndTitles) {
  auto keys = openWithWindows(2);
  ASSERT_EQ(sets->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    CIVILFrm* f = results->Frame(i);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isWindow());
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f->windowTitle().startsWith("DAZUGraph / "));
    EXPECT_TRUE(sets->HasResultView(i));
  }
  EXPECT_FALSE(sets->HasResultView(2));
  // Modes 0 and 2: one view; modes 1 and 3: the splitter, its table row 0 until Multi Meas.
  for (int mode : {0, 2}) EXPECT_EQ(reopen(1, mode)->splitter(), nullptr) << mode;
  for (int mode : {1, 3}) {
    data(1).m_bMultiMeasure = 0;
    CIVILFrm* f = reopen(1, mode);
    ASSERT_NE(f->splitter(), nullptr);
    EXPECT_EQ(results->m_aDAZUGridView[1], f->table());
    EXPECT_EQ(f->splitter()->sizes().at(1), 0);
    data(1).m_bMultiMeasure = 1;
    f->ResizePanes();
    const QList<int> s = f->splitter()->sizes();
    EXPECT_NEAR(s.at(0) / double(s.at(0) + s.at(1)), 0.625, 0.01);
  }
  EXPECT_EQ(CIVILFrm::RowHeights(800, true), std::make_pair(500, 300));
  EXPECT_EQ(CIVILFrm::RowHeights(800, false), std::make_pair(800, 0));
  EXPECT_EQ(CIVILFrm::RowHeights(7, true), std::make_pair(3, 4));
  EXPECT_EQ(CIVILFrm::RowHeights(1, true), std::make_pair(1, 1));
}

TEST_F(ResultWindows, SweepGraphsAreTheSetsSeries) {
  auto keys = openWithWindows(1);
  // Graph 1 luminance over current density, 2 voltage over current, 3 x y over voltage,
  // 4 current efficiency over current density.
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  sweep(0, 100);
  CIVILFrm* f = reopen(0, 0);
  CIVILView* v = f->view();
  results->UpdateViews(0);
  const CDazuData& d = data(0);
  const struct {
    int graph, curves;
    DazuSeries x, y;
  } cases[] = {{0, 1, kSeriesCurrentDensity, kSeriesLuminance},
               {1, 1, kSeriesPlannedCurrent, kSeriesVoltage},
               {2, 2, kSeriesVoltage, kSeriesChromaX},
               {3, 1, kSeriesCurrentDensity, kSeriesCurrentEfficiency}};
  for (const auto& c : cases) {
    const auto& lent = v->lent[static_cast<size_t>(c.graph)];
    EXPECT_EQ(lent.x, d.S(c.x)) << c.graph;
    ASSERT_EQ(static_cast<int>(lent.y.size()), c.curves) << c.graph;
    EXPECT_EQ(lent.y[0], d.S(c.y)) << c.graph;
  }
  EXPECT_EQ(v->lent[2].y[1], d.S(kSeriesChromaY));
  // A double-click on graph 3's left eighth: its y axis is logarithmic at the next refresh.
  EXPECT_EQ(v->m_graph[2]->yLog, 0);
  const auto r = v->OnLButtonDblClk(QPoint(10, 600));
  EXPECT_EQ(r.what, CIVILView::Click::LogY);
  EXPECT_EQ(r.graph, 3);
  EXPECT_EQ(v->m_graph[2]->yLog, 0);
  results->UpdateViews(0);
  EXPECT_EQ(v->m_graph[2]->yLog, 1);
  keep(render(f), "mode0_log.png");
  // A graph without a curve keeps what it had.
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 40}});
  settings().GraphAxisPairs[3] = {0, 2};
  results->UpdateViews(0);
  EXPECT_EQ(v->lent[3].y[0], d.S(kSeriesCurrentEfficiency));
}

TEST_F(ResultWindows, DoubleClickRules) {
  auto keys = openWithWindows(1);
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  CIVILFrm* f = reopen(0, 0);
  CIVILView* v = f->view();
  using C = CIVILView::Click;
  // 1000 x 800: band 53, strip 125.
  const struct {
    int x, y;
    C what;
    int graph;
  } mode0[] = {{50, 200, C::LogY, 1},   {300, 390, C::LogX, 1},  {550, 100, C::LogY, 2},
               {800, 380, C::LogX, 2},  {10, 600, C::LogY, 3},   {300, 780, C::LogX, 3},
               {600, 500, C::LogY, 4},  {900, 790, C::LogX, 4},  {300, 200, C::GraphSettings, 0},
               {126, 346, C::GraphSettings, 0}};
  for (const auto& c : mode0) {
    const auto r = v->OnLButtonDblClk(QPoint(c.x, c.y));
    EXPECT_EQ(r.what, c.what) << c.x << "," << c.y;
    EXPECT_EQ(r.graph, c.graph) << c.x << "," << c.y;
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"graph0", "graph0"}));
  // Every flag was toggled once.
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(v->GetDocument()->m_bLogX[static_cast<size_t>(g)], 1);
    EXPECT_EQ(v->GetDocument()->m_bLogY[static_cast<size_t>(g)], 1);
  }
  // A light distribution in graph 1: its strip and its full-width band open the settings.
  pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  scan(0, {-80, -40, 0, 40, 80}, {0.2, 0.7, 1.0, 0.7, 0.2});
  f = reopen(0, 2);
  v = f->view();
  opened.clear();
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(50, 200)).what, C::GraphSettings);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(800, 380)).what, C::GraphSettings);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(10, 600)).what, C::LogY);
  // Mode 3: the header band, the graphs below it, the LED graph dialog elsewhere.
  pairs(2, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  f = reopen(0, 3);
  v = f->view();
  opened.clear();
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(500, 190)).what, C::MeasureCondition);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(10, 300)).what, C::LogY);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(600, 300)).what, C::LogY);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(10, 700)).graph, 3);
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(300, 300)).what, C::LedGraphDialog);
  EXPECT_EQ(opened, (std::vector<std::string>{"condition0", "led0"}));
  // A loaded file's window opens no measure-condition dialog.
  data(0).m_bFromFile = 1;
  opened.clear();
  EXPECT_EQ(v->OnLButtonDblClk(QPoint(500, 190)).what, C::MeasureCondition);
  EXPECT_TRUE(opened.empty());
}

TEST_F(ResultWindows, ScreenAndPaperLayouts) {
  const RECT r{0, 0, 1000, 800};
  CPanelRects led = ScreenLayout(r, 3, 0);
  EXPECT_EQ(led.header.bottom, 160);
  EXPECT_EQ(led.graph[0].top, 161);
  EXPECT_EQ(led.graph[0].bottom, 500);
  EXPECT_EQ(led.graph[0].right, 500);
  EXPECT_EQ(led.graph[1].left, 501);
  EXPECT_EQ(led.text.top, 501);
  EXPECT_EQ(led.text.bottom, 800);
  CPanelRects paper = PaperLayout(r, 3, 0);
  EXPECT_EQ(paper.text.top, 177);
  EXPECT_EQ(paper.text.bottom, 574);
  EXPECT_EQ(paper.graph[0].top, 575);
  EXPECT_EQ(paper.graph[0].left, 3);
  EXPECT_EQ(paper.graph[0].right, 500);
  EXPECT_EQ(paper.graph[1].left, 503);
  EXPECT_EQ(paper.graph[1].right, 1000);
  CPanelRects s = ScreenLayout(r, 0, 0);
  EXPECT_EQ(s.graph[0].right, 500);
  EXPECT_EQ(s.graph[3].left, 501);
  EXPECT_EQ(s.graph[3].top, 401);
  EXPECT_EQ(ScreenLayout(r, 2, 24).graph[0].right, 1000);
  CPanelRects p = PaperLayout(r, 1, 16);
  EXPECT_EQ(p.graph[0].left, 3);
  EXPECT_EQ(p.graph[0].right, 1000);
  EXPECT_EQ(p.graph[1].left, 503);
  EXPECT_EQ(p.graph[2].top, 401);
}

TEST_F(ResultWindows, PolarPlotOverlaysAndMenus) {
  auto keys = openWithWindows(3);
  pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  for (int i = 0; i < 3; ++i) scan(i, {-80, -40, 0, 40, 80}, {0.2, 0.7, 1.0, 0.7, 0.2 + i});
  CIVILFrm* f0 = reopen(0, 2);
  CIVILFrm* f1 = reopen(1, 2);
  reopen(2, 2);
  for (int i = 1; i < 3; ++i) {
    CGraphMembers& m = results->GraphMembers(i);
    m.m_nXItem[0] = 6;
    m.m_nYItem[0] = 0;
  }
  results->UpdateViews(0);
  results->UpdateViews(1);
  CIVILView* v0 = f0->view();
  CIVILView* v1 = f1->view();
  EXPECT_EQ(v0->m_nGraph1Code, 16);
  EXPECT_EQ(v0->m_polar->seriesCount(), 1);
  // The menus over graph 1: Clear in window 0, Add in the others; nothing outside it.
  QImage image = render(f0);
  results->m_nCurrentResult = 0;
  EXPECT_EQ(v0->ContextMenuAt(QPoint(500, 200)), 218);
  EXPECT_EQ(v0->ContextMenuAt(QPoint(500, 600)), 0);
  render(f1);
  results->m_nCurrentResult = 1;
  EXPECT_EQ(v1->ContextMenuAt(QPoint(500, 200)), 217);
  // Window 1's Add Polar Plot: window 0 draws two series; an eleventh is refused.
  EXPECT_TRUE(v1->OnAddPolarPlot());
  EXPECT_EQ(v0->m_polar->seriesCount(), 2);
  EXPECT_EQ(results->polarEntries.back().label.substr(results->polarEntries.back().label.size() - 10), " Intensity");
  EXPECT_EQ(app.m_aPolarEntries, std::vector<int>{1});
  keep(render(f0), "mode2_polar_overlay.png");
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(v1->OnAddPolarPlot());
  EXPECT_FALSE(v1->OnAddPolarPlot());
  EXPECT_EQ(results->polarEntries.size(), 10u);
  v0->OnClearPolarPlot();
  EXPECT_TRUE(results->polarEntries.empty());
  EXPECT_TRUE(app.m_aPolarEntries.empty());
  EXPECT_EQ(v0->m_polar->seriesCount(), 1);
  // Window 0 adds nothing, nor does a set without points.
  results->m_nCurrentResult = 0;
  EXPECT_FALSE(v0->OnAddPolarPlot());
  results->m_nCurrentResult = 2;
  {
    std::lock_guard<std::mutex> g(data(2).lock());
    data(2).X(kAngleDisp).clear();
  }
  EXPECT_FALSE(v1->OnAddPolarPlot());
  // Clear from the host's extra command empties the overlays too.
  results->m_nCurrentResult = 1;
  EXPECT_TRUE(v1->OnAddPolarPlot());
  app.OnExtraCommand(nullptr, HWND{});
  results->UpdateViews(0);
  EXPECT_EQ(v0->m_polar->seriesCount(), 1);
}

TEST_F(ResultWindows, AnOverlayReadsItsSetAsItIsNow) {
  auto keys = openWithWindows(2);
  pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  scan(0, {-40, 0, 40}, {0.5, 1.0, 0.5});
  scan(1, {-80, -40, 0, 40, 80}, {0.1, 0.6, 1.0, 0.6, 0.1});
  CIVILFrm* f0 = reopen(0, 2);
  reopen(1, 2);
  results->GraphMembers(1).m_nXItem[0] = 6;
  results->m_nCurrentResult = 1;
  ASSERT_TRUE(results->View(1)->OnAddPolarPlot());
  CIVILView* v0 = f0->view();
  ASSERT_EQ(v0->m_polar->seriesCount(), 2);
  EXPECT_EQ(v0->m_polar->series(1)->values(), (std::vector<double>{0.1, 0.6, 1.0, 0.6, 0.1}));
  // The next run of window 1 regrows its series: window 0 reads them anew, at most as
  // many values as the entry counted.
  {
    CDazuData& d = data(1);
    std::lock_guard<std::mutex> g(d.lock());
    d.X(kDistLumDisp) = std::vector<double>{0.3, 0.9};
    d.X(kDistLumDisp).shrink_to_fit();
    d.X(kAngleDisp) = std::vector<double>(200, 5.0);
    d.X(kAngleDisp).shrink_to_fit();
  }
  results->UpdateViews(0);
  ASSERT_EQ(v0->m_polar->seriesCount(), 2);
  EXPECT_EQ(v0->m_polar->series(1)->values(), (std::vector<double>{0.3, 0.9}));
  {
    CDazuData& d = data(1);
    std::lock_guard<std::mutex> g(d.lock());
    d.X(kDistLumDisp).assign(200, 0.4);
  }
  results->UpdateViews(0);
  EXPECT_EQ(v0->m_polar->series(1)->values().size(), 5u);
  keep(render(f0), "mode2_overlay_regrown.png");
  // A closed set's overlay is skipped.
  sets->CloseSet(1);
  results->UpdateViews(0);
  EXPECT_EQ(v0->m_polar->seriesCount(), 1);
  render(f0);
}

TEST_F(ResultWindows, PolarFullScaleOfEveryFill) {
  auto keys = openWithWindows(1);
  pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  settings().LambertianLumen = 1;
  scan(0, {-40, -20, 20, 40}, {300, 1500, 1400, 200});
  CIVILFrm* f = reopen(0, 2);
  CIVILView* v = f->view();
  EXPECT_EQ(v->m_polar->fullScale(), 1500);  // no point at 0 degrees: the largest value
  scan(0, {-40, 0, 40}, {300, 1200, 1300});
  results->UpdateViews(0);
  EXPECT_EQ(v->m_polar->fullScale(), 1200);  // the 0-degree value
  settings().LambertianLumen = 0;
  scan(0, {-40, 0, 40}, {0.3, 1.0, 0.6});
  results->UpdateViews(0);
  EXPECT_EQ(v->m_polar->fullScale(), 1.0);
  // A polar title and full circle in both languages.
  settings().PolarPlot360 = 1;
  scan(0, {-180, -90, 0, 90, 180}, {0.4, 0.8, 1.0, 0.8, 0.4});
  f = reopen(0, 2);
  keep(render(f), "mode2_full_circle.png");
}

TEST_F(ResultWindows, CurveTablesFollowTheSpectra) {
  auto keys = openWithWindows(1);
  // 150 spectra of 64 points: more than any fixed table of a hundred.
  const int n = 150;
  storeSpectra(0, n, 64, 380, 6, 1.0);
  // Graph 1 over the wavelength: one curve per stored spectrum.
  pairs(0, {{4, 0}, {1, 1}, {2, 5}, {0, 2}});
  CIVILFrm* f = reopen(0, 0);
  CIVILView* v = f->view();
  EXPECT_EQ(v->m_nGraph1Code, -1);
  EXPECT_EQ(static_cast<int>(v->lent[0].pointers.size()), n);
  EXPECT_EQ(sets->CurveCount(0, 2, -1), n);
  EXPECT_EQ(static_cast<int>(sets->YData(0, 2, -1).size()), n);
  EXPECT_EQ(v->lent[0].y[149][32], 149);
  keep(render(f), "mode0_spectra.png");
}

TEST_F(ResultWindows, DestroyedWindowClosesItsMeasurementWindow) {
  auto keys = openWithWindows(3);
  // Closed by its dialog: the measurement window stays.
  sets->CloseSet(2);
  EXPECT_EQ(results->Frame(2), nullptr);
  EXPECT_TRUE(opened.empty());
  // Destroyed another way: the measurement window is closed, the current window moves to
  // the first still open.
  results->m_nCurrentResult = 1;
  delete results->Frame(1);
  EXPECT_EQ(opened, (std::vector<std::string>{"close1"}));
  EXPECT_EQ(results->Doc(1), nullptr);
  EXPECT_EQ(results->m_nCurrentResult, 0);
  EXPECT_FALSE(sets->HasResultView(1));
  EXPECT_TRUE(sets->HasResultView(0));
  // Closed from the desktop: the same.
  opened.clear();
  results->Frame(0)->close();
  drain();
  EXPECT_EQ(opened, (std::vector<std::string>{"close0"}));
  EXPECT_EQ(results->Frame(0), nullptr);
  EXPECT_FALSE(sets->HasResultView(0));
}

TEST_F(ResultWindows, SetsAnswerThroughTheirView) {
  auto keys = openWithWindows(1);
  sweep(0, 5);
  reopen(0, 0);
  EXPECT_EQ(sets->XAxisKind(0, 3), 6);
  EXPECT_EQ(sets->YSeriesCode(0, 1, 0, true), 1);
  EXPECT_EQ(sets->XAxisTitle(0, 0), "Current density [mA/cm2]");
  EXPECT_EQ(sets->YAxisTitle(0, 3), "Chromaticity Coordinates x y");
  EXPECT_EQ(sets->CurveCount(0, 0, 3), 2);
  EXPECT_EQ(sets->XData(0, 0), data(0).S(kSeriesCurrentDensity));
  auto first = sets->YData(0, 0, 3);
  ASSERT_EQ(first.size(), 2u);
  // Earlier answers stay valid while later ones are asked.
  for (int i = 0; i < 12; ++i) sets->YData(0, 0, i);
  EXPECT_EQ(*first[0], data(0).S(kSeriesChromaX));
  EXPECT_EQ(*first[1], data(0).S(kSeriesChromaY));
  EXPECT_EQ(sets->XAxisKind(4, 3), 0);
  EXPECT_TRUE(sets->YData(4, 0, 0).empty());
}

TEST_F(ResultWindows, PrintedPage) {
  auto keys = openWithWindows(1);
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  sweep(0, 20);
  reopen(0, 0);
  QImage page(2000, 1500, QImage::Format_ARGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    EXPECT_EQ(sets->Print(0, &p, RECT{0, 0, 2000, 1500}), 1);
  }
  keep(page, "mode0_page.png");
  // Something was drawn in each quarter.
  auto inked = [&](int x0, int y0) {
    for (int y = y0; y < y0 + 750; y += 3)
      for (int x = x0; x < x0 + 1000; x += 3)
        if (page.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, 0) && inked(1000, 0) && inked(0, 750) && inked(1000, 750));
  EXPECT_EQ(sets->Print(3, nullptr, RECT{0, 0, 10, 10}), 0);
  // The application's print of a set: an image and a PDF page.
  app.m_nPrintSet = 0;
  QImage image(2000, 1500, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    EXPECT_EQ(app.Print(&p, keys[0], nullptr), 1);
  }
  EXPECT_EQ(image, page);
  const std::string pdf = folder.file("result.pdf");
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(150);
    QPainter p(&writer);
    EXPECT_EQ(app.Print(&p, keys[0], nullptr), 1);
  }
  EXPECT_GT(TempFolder::read(pdf).size(), 2000u);
  EXPECT_EQ(TempFolder::read(pdf).substr(0, 5), "%PDF-");
}

TEST_F(ResultWindows, LedPanels) {
  auto keys = openWithWindows(1);
  // 101 spectra of a multi-measurement, more than any fixed table of a hundred.
  storeSpectra(0, 101, 81, 380, 5, 0.05);
  sweep(0, 5);
  CChromixSettingParam& st = settings();
  st.LEDGraph[20] = 0;  // graph 1: spectrum
  st.LEDGraph[21] = 1;  // graph 2: x y
  st.LEDGraphFixedX1 = 1;
  st.LEDGraphMinX1 = 380;
  st.LEDGraphMaxX1 = 780;
  st.LEDGraphFixedY1 = 0;
  data(0).m_bMultiMeasure = 0;
  sets->Dialog(0)->headMeasDlg().title = "Sample A";
  CIVILFrm* f = reopen(0, 3);
  CIVILView* v = f->view();
  EXPECT_EQ(v->m_graph[4]->GetKind(), 11);
  EXPECT_EQ(v->m_header.title, "Sample A");
  EXPECT_EQ(v->m_graph[0]->GetKind(), 9);
  EXPECT_EQ(v->m_graph[1]->GetKind(), 7);
  EXPECT_EQ(v->m_graph[2]->GetKind(), 8);
  // One spectrum without Multi Meas; the y rule over values all below 10: 0 to 10.5.
  EXPECT_EQ(v->lent[0].pointers.size(), 1u);
  EXPECT_EQ(v->m_graph[0]->fixedY, 1);
  EXPECT_EQ(v->m_graph[0]->yMin, 0);
  EXPECT_DOUBLE_EQ(v->m_graph[0]->yMax, 10.5);
  // Idle: a mark per point.
  EXPECT_EQ(v->m_graph[1]->MarkCount(), 5);
  EXPECT_DOUBLE_EQ(v->m_graph[1]->MarkAt(4)->x(), 0.304);
  keep(render(f), "led_header_both_kinds.png");
  // Measuring: the mark of the current point; monitoring: the head mark at the latest x, y.
  data(0).m_bMeasuring = 1;
  data(0).m_nPoint = 5;
  {
    std::lock_guard<std::mutex> g(data(0).lock());
    data(0).S(kSeriesChromaX).push_back(0.5);
    data(0).S(kSeriesChromaY).push_back(0.2);
    data(0).m_nPoint = 6;
  }
  results->UpdateViews(0);
  EXPECT_EQ(v->m_graph[1]->MarkCount(), 6);
  EXPECT_DOUBLE_EQ(v->m_graph[1]->MarkAt(5)->x(), 0.5);
  data(0).m_bMeasuring = 0;
  data(0).m_bMonitoring = 1;
  data(0).m_colorResult.x = 0.41;
  data(0).m_colorResult.y = 0.39;
  results->UpdateViews(0);
  EXPECT_DOUBLE_EQ(v->m_graph[1]->MarkAt(0)->x(), 0.41);
  data(0).m_bMonitoring = 0;
  // Multi Meas: every spectrum, and a y range from the data when it exceeds 10.
  data(0).m_bMultiMeasure = 1;
  results->UpdateViews(0);
  ASSERT_EQ(v->lent[0].pointers.size(), 101u);
  EXPECT_DOUBLE_EQ(v->m_graph[0]->yMax, 10.5);
  st.LEDGraphFixedX1 = 0;
  st.LEDGraph[20] = 1;
  st.LEDGraph[21] = 0;
  results->UpdateViews(0);
  EXPECT_EQ(v->m_graph[1]->fixedX, 0);
  keep(render(f), "led_multi_spectra.png");
  // The page: header, text area above the graphs.
  QImage page(2000, 1500, QImage::Format_ARGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    EXPECT_EQ(sets->Print(0, &p, RECT{0, 0, 2000, 1500}), 1);
  }
  keep(page, "led_page.png");
}

// The result table of a multi-measurement: standards, one row per point, the four
// statistics computed apart from the series, row colours, an item without a column, and a
// double-click opening the LED graph dialog.
TEST_F(ResultWindows, ResultTableRowsAndStatistics) {
  auto keys = openWithWindows(1);
  sweep(0, 5);
  {
    std::lock_guard<std::mutex> g(data(0).lock());
    data(0).S(kSeriesLuminous) = {1.0, 2.0, 4.0, 8.0, 16.0};
    for (size_t k = 0; k < 15; ++k) data(0).cri[k] = {80.0 + k, 81.0 + k, 82.0 + k, 83.0 + k, 84.0 + k};
  }
  CChromixSettingParam& st = settings();
  st.LEDGraph.fill(23);
  const int items[5] = {0, 21, 4, 7, 12};
  for (size_t i = 0; i < 5; ++i) st.LEDGraph[i] = items[i];
  st.StandardChk.fill(0);
  st.StandardChk[0] = 1;
  data(0).set.ledJudge[0] = 3.0;
  data(0).set.ledJudge[1] = 2.0;  // 1 < v < 5: 1, 8 and 16 are marked
  data(0).m_bMultiMeasure = 1;
  data(0).m_nMultiCount = 5;
  CIVILFrm* f = reopen(0, 3);
  CIVILGridView* t = f->table();
  ASSERT_NE(t->m_pList, nullptr);
  CListViewEx* l = t->m_pList;
  ASSERT_EQ(l->ColumnCount(), 5);  // "N o." and four items ("---" gives none)
  EXPECT_EQ(l->ColumnTitle(0), "N o.");
  EXPECT_EQ(l->ColumnTitle(1), "Luminous Flux lm");
  EXPECT_EQ(l->ColumnTitle(2), "Chromaticity x Chromaticity y");
  EXPECT_EQ(l->ColumnTitle(4), "Current uA");  // 0.2 mA, point 0's unit
  EXPECT_EQ(t->m_nValueColumns, 4);
  EXPECT_EQ((std::vector<int>(t->m_aColumnKind.begin(), t->m_aColumnKind.begin() + 5)), (std::vector<int>{0, 0, 1, 3, 0}));
  EXPECT_EQ(t->m_aColumnWidth, (std::vector<int>{45, 100, 100, 100, 100}));
  ASSERT_EQ(l->RowCount(), 10);
  const char* titles[10] = {"Standard", "1", "2", "3", "4", "5", "AVG", "MAX", "MIN", "STDEV"};
  for (int r = 0; r < 10; ++r) EXPECT_EQ(l->ItemText(r, 0), titles[r]);
  EXPECT_EQ(l->ItemText(0, 1), "3.00\xC2\xB1" "2.00");
  EXPECT_EQ(l->ItemText(0, 2), "---");
  EXPECT_EQ(l->ItemText(1, 1), "* 1.000");
  EXPECT_EQ(l->ItemText(2, 1), "2.000");
  EXPECT_EQ(l->ItemText(1, 2), "0.300\t0.400");
  // Cells are the view's texts; the statistics computed apart (the marked cells count).
  for (int r = 1; r <= 5; ++r) {
    std::string cell;
    f->view()->FormatCellText(12, cell, r - 1);
    EXPECT_EQ(l->ItemText(r, 4), cell);
  }
  const double lum[5] = {1, 2, 4, 8, 16};
  double sum = 0, dev = 0;
  for (double v : lum) sum += v;
  for (double v : lum) dev += (v - sum / 5) * (v - sum / 5);
  EXPECT_EQ(l->ItemText(6, 1), platform::strformatC("%.3f", sum / 5));
  EXPECT_EQ(l->ItemText(7, 1), "16.00");
  EXPECT_EQ(l->ItemText(8, 1), "1.00");
  EXPECT_EQ(l->ItemText(9, 1), platform::strformatC("%.3f", std::sqrt(dev / 5)));
  EXPECT_EQ(l->ItemText(6, 2), "0.302 0.398");
  EXPECT_EQ(l->ItemText(7, 2), "0.304 0.400");
  EXPECT_EQ(l->ItemText(6, 3), "90.00 91.00 92.00 93.00 94.00 95.00 96.00 ");
  EXPECT_EQ(l->ItemText(8, 3), "88.00 89.00 90.00 91.00 92.00 93.00 94.00 ");
  EXPECT_EQ(l->ItemText(9, 3).substr(0, 5), platform::strformatC("%.2f ", std::sqrt(2.0)));
  // Row colours: black, the spectra pair, the ten-colour table, black statistics.
  EXPECT_EQ(l->GetRowTextColor(0), RGB(0, 0, 0));
  EXPECT_EQ(l->GetRowTextColor(1), RGB(0, 128, 0));
  EXPECT_EQ(l->GetRowTextColor(2), RGB(0, 0, 255));
  EXPECT_EQ(l->GetRowTextColor(3), CurveColor(3));
  EXPECT_EQ(l->GetRowTextColor(9), RGB(0, 0, 0));
  // Printed into a page's rectangle: clipped to it, rows stopping above its bottom.
  {
    QImage page(2000, 1500, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter p(&page);
    const RECT r{100, 100, 1500, 420};
    EXPECT_EQ(t->Print(&p, &r), 1);
    EXPECT_EQ(t->Print(nullptr, &r), 0);
    p.end();
    EXPECT_EQ(page.pixelColor(1000, 500), QColor(Qt::gray));
    EXPECT_EQ(page.pixelColor(1600, 200), QColor(Qt::gray));
    EXPECT_NE(page.pixelColor(1400, 410), QColor(Qt::gray));
    keep(page, "led_table_printed.png");
    // The printed page of the set: the table in place of the text panel.
    QImage whole(2000, 1500, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter q(&whole);
    f->view()->DrawToDC(q, RECT{0, 0, 2000, 1500}, 0);
    q.end();
    keep(whole, "led_table_page.png");
  }
  // A double-click opens the LED graph dialog of the set.
  int opened = -1;
  results->openLedGraphDialog = [&](int i) { opened = i; };
  t->WindowProc(kListDoubleClick, 0, 0);
  EXPECT_EQ(opened, 0);
  // One point: AVG, MAX and MIN are the point, STDEV 0; no point: titles only.
  data(0).m_nPoint = 1;
  f->UpdateResultWindow();
  l = t->m_pList;
  ASSERT_EQ(l->RowCount(), 6);
  EXPECT_EQ(l->ItemText(2, 1), "1.000");
  EXPECT_EQ(l->ItemText(3, 1), "1.00");
  EXPECT_EQ(l->ItemText(5, 1), "0.000");
  data(0).m_nPoint = 0;
  f->UpdateResultWindow();
  l = t->m_pList;
  ASSERT_EQ(l->RowCount(), 5);
  EXPECT_EQ(l->ItemText(1, 0), "AVG");
  EXPECT_EQ(l->ItemText(1, 1), "");
  // Without Multi Meas: columns, no rows.
  data(0).m_bMultiMeasure = 0;
  f->UpdateResultWindow();
  EXPECT_EQ(t->m_pList->ColumnCount(), 5);
  EXPECT_EQ(t->m_pList->RowCount(), 0);
}

// The table printed into a 2000 x 1500 page and into a PDF, in both languages: columns
// that reach past the rectangle's right edge are clipped, rows that would end below its
// bottom are left out; each row in its colour, marks and statistics as on the screen.
TEST_F(ResultWindows, TablePrintedToImageAndPdf) {
  auto keys = openWithWindows(1);
  constexpr int kPoints = 40;
  sweep(0, kPoints);
  {
    std::lock_guard<std::mutex> g(data(0).lock());
    auto& lum = data(0).S(kSeriesLuminous);
    lum.clear();
    for (int k = 0; k < kPoints; ++k) lum.push_back(1.0 + 0.25 * k);
    for (size_t k = 0; k < 15; ++k) {
      data(0).cri[k].clear();
      for (int p = 0; p < kPoints; ++p) data(0).cri[k].push_back(80.0 + k + 0.1 * p);
    }
  }
  CChromixSettingParam& st = settings();
  st.LEDGraph.fill(23);
  const int items[6] = {0, 4, 12, 11, 7, 6};
  for (size_t i = 0; i < 6; ++i) st.LEDGraph[i] = items[i];
  st.StandardChk.fill(0);
  st.StandardChk[0] = 1;
  data(0).set.ledJudge[0] = 3.0;
  data(0).set.ledJudge[1] = 1.0;  // 2 < v < 4 within, the others marked
  data(0).m_bMultiMeasure = 1;
  for (int japanese : {0, 1}) {
    framework::SetJapaneseLanguage(japanese);
    results->SetJapanese(japanese != 0);
    CIVILFrm* f = reopen(0, 3);
    CIVILGridView* t = f->table();
    ASSERT_EQ(t->m_pList->RowCount(), kPoints + 5);
    EXPECT_EQ(t->m_pList->ItemText(0, 0), japanese ? "規格値" : "Standard");
    const RECT r{100, 100, 1900, 1400};
    QImage page(2000, 1500, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter p(&page);
    ASSERT_EQ(t->Print(&p, &r), 1);
    p.end();
    // Outside the rectangle nothing; the fifteen-value column reaches its right edge.
    for (QPoint at : {QPoint(1950, 700), QPoint(1000, 1450), QPoint(50, 700), QPoint(1000, 50)})
      EXPECT_EQ(page.pixelColor(at), QColor(Qt::gray)) << at.x() << "," << at.y();
    int ink = 0;
    for (int y = 100; y < 1400; ++y)
      if (page.pixelColor(1895, y).lightness() < 128) ++ink;
    EXPECT_GT(ink, 0) << "the last column is cut at the edge";
    // Rows: the header 4 h, then 2 h each; the last printed row ends above the bottom and
    // the next one would not (some rows are left out).
    const int w = std::min(2000, 1500) / 220;
    QFont font(QStringLiteral("Monospace"));
    font.setFixedPitch(true);
    font.setPixelSize(2 * w);
    const int h = QFontMetrics(font).height();
    const int rows = (1300 - 4 * h) / (2 * h);
    ASSERT_LT(rows, kPoints + 5);
    int lastInk = 0;
    for (int y = 100; y < 1400; ++y)
      for (int x = 110; x < 160; ++x)
        if (page.pixelColor(x, y) == QColor(Qt::black)) lastInk = y;
    EXPECT_LE(lastInk, 100 + 4 * h + rows * 2 * h);
    EXPECT_GT(lastInk, 100 + 4 * h + (rows - 1) * 2 * h - 1);
    keep(page, japanese ? "led_table_printed_2000_ja.png" : "led_table_printed_2000.png");
    // The same into a PDF page of that many dots.
    const std::string pdf = folder.file(japanese ? "led_table_ja.pdf" : "led_table.pdf");
    {
      QPdfWriter writer(QString::fromStdString(pdf));
      writer.setResolution(200);
      writer.setPageSize(QPageSize(QSizeF(10, 7.5), QPageSize::Inch));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter q(&writer);
      const RECT all{0, 0, q.device()->width(), q.device()->height()};
      EXPECT_EQ(t->Print(&q, &all), 1);
    }
    EXPECT_GT(TempFolder::read(pdf).size(), 2000u);
    if (const char* dir = std::getenv("DAZU_RESULTS_PNG")) std::ofstream(std::string(dir) + "/" + (japanese ? "led_table_ja.pdf" : "led_table.pdf"), std::ios::binary) << TempFolder::read(pdf);
    // The window with its table, as a picture.
    f->resize(1400, 900);
    f->ResizePanes();
    drain();
    keep(render(f), japanese ? "led_table_window_ja.png" : "led_table_window.png");
  }
  framework::SetJapaneseLanguage(0);
  results->SetJapanese(false);
}

TEST(ResultTable, CellValues) {
  struct Case {
    const char* text;
    int kind;
    std::vector<double> values;
  } cases[] = {
      {"* 1.500", 0, {1.5}}, {"12.50", 0, {12.5}}, {"abc", 0, {0}}, {"0.313\t0.329", 1, {0.313, 0.329}},
      {"* 0.313 0.329", 1, {0.313, 0.329}}, {"1 2 3 ", 3, {1, 2, 3, 0, 0, 0, 0}}, {"", 2, std::vector<double>(15, 0.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(TableCellValues(c.text, c.kind), c.values) << c.text;
}

// The table's own row drawing: a selection shows on the point rows only (not on the
// standard row nor on the statistics rows), row 0 has a black line under it, the others a
// button-face line, and a text too wide for its column ends in "...".
TEST(ResultTable, OnlyPointRowsShowTheirSelection) {
  QWidget parent;
  parent.resize(400, 300);
  CIVILListViewEx list(&parent);
  list.setGeometry(0, 0, 400, 300);
  list.InsertColumn(0, "N o.", 45);
  list.InsertColumn(1, "Luminous Flux lm", 100);
  list.InsertColumn(2, "CRI R9 - R15", 100);
  const char* titles[] = {"Standard", "1", "2", "3", "AVG", "MAX", "MIN", "STDEV"};
  for (int r = 0; r < 8; ++r) {
    list.InsertRow(r, titles[r]);
    list.AddRowTextColor(RGB(0, 0, 0), FALSE);
    list.SetItemText(r, 1, "1.0");
    list.SetItemText(r, 2, "90.00 91.00 92.00 93.00 94.00 95.00 96.00 ");
  }
  list.selectAll();
  parent.show();
  QCoreApplication::processEvents();
  const QImage image = list.viewport()->grab().toImage();
  const QColor highlight = list.palette().color(QPalette::Highlight), base = list.palette().color(QPalette::Base);
  ASSERT_NE(highlight, base);
  for (int r = 0; r < 8; ++r) {
    const QRect row = list.visualItemRect(list.topLevelItem(r));
    EXPECT_EQ(list.ShowsSelection(r), r >= 1 && r <= 3) << r;
    // Right of the short text of column 1.
    EXPECT_EQ(image.pixelColor(45 + 90, row.center().y()), r >= 1 && r <= 3 ? highlight : base) << "row " << r;
    EXPECT_EQ(image.pixelColor(45 + 50, row.bottom()), r == 0 ? QColor(Qt::black) : list.palette().color(QPalette::Button))
        << "row " << r;
  }
  // The long text is cut: its last pixels of ink stay clear of the column's right inset.
  const QRect row = list.visualItemRect(list.topLevelItem(4));
  int rightmost = -1;
  for (int x = 145; x < 245; ++x)
    for (int y = row.top() + 1; y < row.bottom(); ++y)
      if (image.pixelColor(x, y).lightness() < 128) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 160);
  EXPECT_LE(rightmost, 245 - 6);
  EXPECT_EQ(CListViewEx::ShortenText(QFontMetrics(list.font()), list.ItemText(4, 2), 100, 12).substr(0, 6), "90.00 ");
  EXPECT_NE(CListViewEx::ShortenText(QFontMetrics(list.font()), list.ItemText(4, 2), 100, 12), list.ItemText(4, 2));
}

TEST_F(ResultWindows, JapanesePictures) {
  auto keys = openWithWindows(2);
  framework::SetJapaneseLanguage(1);
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  sweep(0, 30);
  data(0).m_nSourceMode = 0;
  CIVILFrm* f = reopen(0, 0);
  f->view()->GetDocument()->m_bLogY[0] = 1;
  results->UpdateViews(0);
  EXPECT_EQ(f->view()->m_graph[0]->yLog, 1);
  std::string title;
  f->view()->GetXAxisTitle(0, &title);
  EXPECT_EQ(title, "電流密度 [mA/cm2]");
  keep(render(f), "mode0_log_ja.png");
  // Mode 1 split with Multi Meas.
  pairs(1, {{0, 0}, {1, 5}, {2, 3}, {0, 2}});
  data(1).m_bMultiMeasure = 1;
  sweep(1, 30);
  CIVILFrm* f1 = reopen(1, 1);
  f1->ResizePanes();
  keep(render(f1), "mode1_split_ja.png");
  // Mode 2: the polar half circle with window 1's overlay.
  pairs(2, {{6, 0}, {1, 1}, {2, 5}, {0, 2}});
  scan(0, {-80, -60, -40, -20, 0, 20, 40, 60, 80}, {0.17, 0.5, 0.77, 0.94, 1.0, 0.94, 0.77, 0.5, 0.17});
  scan(1, {-80, -40, 0, 40, 80}, {0.3, 0.8, 1.0, 0.8, 0.3});
  f = reopen(0, 2);
  reopen(1, 2);
  results->GraphMembers(1).m_nXItem[0] = 6;
  results->m_nCurrentResult = 1;
  ASSERT_TRUE(results->View(1)->OnAddPolarPlot());
  keep(render(f), "mode2_polar_overlay_ja.png");
  framework::SetJapaneseLanguage(0);
}

// "DispMesData.txt" and "AllMesData.txt" of modes 0 to 2 through the sets' own catalogue.
TEST_F(ResultWindows, TextResultGoldens) {
  auto keys = openWithWindows(1);
  const struct {
    int mode, model;
    const char *disp, *all;
  } cases[] = {{0, 0, "DispMesData_mode0.txt", "AllMesData_mode0.txt"},
               {1, 3, "DispMesData_mode1.txt", "AllMesData_mode1.txt"},
               {2, 2, "DispMesData_mode2.txt", "AllMesData_mode2.txt"}};
  for (const auto& c : cases) {
    settings().ModelNo = c.model;
    settings().WaitTime = 4;
    CDazuDataSet set = MakeSweep(c.mode);
    const int items[20] = {0, 0, 1, 1, 2, 5, 4, 0, 5, 2, 0, 4, 3, 6, 0, 12, 1, 9, 2, 3};
    for (size_t i = 0; i < 20; ++i) set.graphItems[i] = items[i];
    if (c.mode == 2) set.graphItems[0] = 6;
    ASSERT_TRUE(sets->LoadDataSet(0, set));
    data(0).m_bFromFile = 1;
    data(0).m_nPoint = 3;
    storeSpectra(0, 3, 4, 400, 100, 1000.0);
    reopen(0, c.mode);
    const CTextResultSource src = textSource();
    for (const char* name : {c.disp, c.all}) {
      const std::string path = folder.file(name);
      const int ok = name == c.disp ? WriteDispMesData(path.c_str(), src) : WriteAllMesData(path.c_str(), src);
      ASSERT_EQ(ok, 1) << name;
      expectGolden(path, name);
    }
  }
}

// "DispMesData.txt" of the LED mode through the result texts: flux and intensity, with
// Multi Meas and without, "---" items (21; 20 under an intensity condition), 23, and the
// effective power across the watt boundary (one unit for the column, point 0's).
TEST_F(ResultWindows, LedTextResultGoldens) {
  auto keys = openWithWindows(1);
  const struct {
    int condition, multi;
    const char* name;
  } cases[] = {{0, 1, "DispMesData_led_flux_multi.txt"},
               {1, 1, "DispMesData_led_intensity_multi.txt"},
               {0, 0, "DispMesData_led_flux_single.txt"},
               {1, 0, "DispMesData_led_intensity_single.txt"}};
  CChromixSettingParam& st = settings();
  st.ModelNo = 3;
  st.WaitTime = 4;
  st.WattMeasure = 0;
  st.LEDGraph.fill(23);
  const int items[14] = {0, 21, 4, 14, 12, 23, 20, 19, 5, 9, 7, 17, 11, 1};
  for (size_t i = 0; i < 14; ++i) st.LEDGraph[i] = items[i];
  st.LEDGraph[20] = 0;  // the spectra
  st.LEDGraph[21] = 1;  // the chromaticity list
  st.StandardChk.fill(0);
  st.StandardChk[0] = 1;  // luminous 1.5 +- 1: 0.25 is marked
  for (const auto& c : cases) {
    CDazuDataSet set = MakeSweep(3);
    set.chromaStandard = 0;
    set.alternativeSeries = 0;
    set.multiMeasure = c.multi;
    set.luminousIntensity = c.condition;
    auto& sr = set.series;
    sr[kSeriesLuminous] = {0.25, 1.5, 2.125};
    sr[kSeriesChromaX] = {0.3126, 0.3, 0.2874};
    sr[kSeriesChromaY] = {0.3291, 0.33, 0.34};
    sr[kSeriesElectricPower] = {0.98, 1.02, 1.5};
    sr[kSeriesCurrent] = {20.0, 1250.0, 0.5};
    sr[kSeriesVoltage] = {2.875, 3.0, 3.125};
    sr[kSeriesRadiantFlux] = {0.001, 0.0025, 0.004};
    sr[kSeriesRadiantIntensity] = {0.0125, 0.025, 0.05};
    sr[kSeriesEqe] = {5.5, 5.375, 5.25};
    sr[kSeriesRa] = {81.5, 82.25, 83.0};
    sr[kSeriesCct] = {5600.5, 5700.25, 5800.0};
    sr[kSeriesPeakWavelength] = {450.5, 451.0, 451.5};
    set.ledJudge[0] = 1.5;
    set.ledJudge[1] = 1.0;
    ASSERT_TRUE(sets->LoadDataSet(0, set));
    {
      std::lock_guard<std::mutex> g(data(0).lock());
      data(0).m_bFromFile = 0;
      data(0).m_nPoint = 3;
      data(0).m_bMultiMeasure = c.multi;  // the dialog's choice (LED mode took the setting's on the load)
      for (size_t k = 0; k < 15; ++k) data(0).cri[k] = {70.0 + k, 71.5 + k, 72.25 + k};
      data(0).X(kMeterItem17) = {50.0, 50.0, 60.0};
      data(0).X(kMeterItem18) = {49.75, 50.25, 59.5};
    }
    storeSpectra(0, 3, 4, 400, 100, 1000.0);
    reopen(0, 3);
    ASSERT_EQ(data(0).m_nCondition != 0, c.condition != 0) << c.name;
    const std::string path = folder.file(c.name);
    ASSERT_EQ(WriteLedDispMesData(path.c_str(), textSource()), 1) << c.name;
    expectGolden(path, c.name);
    // The whole table from one copy of the set reads as the answers one by one.
    const std::vector<int> asked(items, items + 14);
    const IDazuSets::LedTable table = sets->LedTableTexts(0, asked, 0, 3);
    ASSERT_EQ(table.cells.size(), 3u);
    for (size_t k = 0; k < asked.size(); ++k) {
      EXPECT_EQ(table.titles[k], sets->ColumnTitle(0, asked[k])) << c.name << " item " << asked[k];
      for (int r = 0; r < 3; ++r) EXPECT_EQ(table.cells[static_cast<size_t>(r)][k], sets->CellText(0, asked[k], r));
    }
  }
  EXPECT_TRUE(sets->LedTableTexts(4, {0, 1}, 0, 3).titles.empty());
}

// A text result of more points than one reading of the set takes (1024): every row and
// the chromaticity list are those the answers give one by one, across the parts' seams.
TEST_F(ResultWindows, LedTextResultOfManyPointsReadsInParts) {
  auto keys = openWithWindows(1);
  constexpr int kPoints = 1100;
  sweep(0, kPoints);
  storeSpectra(0, kPoints, 4, 400, 100, 1.0);
  CChromixSettingParam& st = settings();
  st.LEDGraph.fill(23);
  st.LEDGraph[0] = 12;
  st.LEDGraph[1] = 4;
  st.LEDGraph[2] = 11;
  st.LEDGraph[20] = st.LEDGraph[21] = 1;  // two chromaticity lists
  data(0).m_bMultiMeasure = 1;
  reopen(0, 3);
  const std::string path = folder.file("DispMesData.txt");
  ASSERT_EQ(WriteLedDispMesData(path.c_str(), textSource()), 1);
  const std::string text = TempFolder::read(path);
  std::string expected = "N o.\t" + sets->ColumnTitle(0, 12) + sets->ColumnTitle(0, 4) + sets->ColumnTitle(0, 11) + "\r\n";
  std::string chroma;
  for (int i = 0; i < kPoints; ++i) {
    expected += std::to_string(i + 1) + "\t" + sets->CellText(0, 12, i) + "\t" + sets->CellText(0, 4, i) + "\t" +
                sets->CellText(0, 11, i) + "\t\r\n";
    chroma += sets->CellText(0, 4, i) + "\t";
  }
  EXPECT_NE(text.find(expected + "\r\n"), std::string::npos);
  const size_t list = text.find("x y GRAPH\t\r\n" + chroma + "\r\n");
  ASSERT_NE(list, std::string::npos);
  EXPECT_NE(text.find("x y GRAPH\t\r\n" + chroma + "\r\n", list + 1), std::string::npos);
  EXPECT_EQ(sets->LedTableTexts(0, {12, 4}, 1023, 2).cells,
            (std::vector<std::vector<std::string>>{{sets->CellText(0, 12, 1023), sets->CellText(0, 4, 1023)},
                                                   {sets->CellText(0, 12, 1024), sets->CellText(0, 4, 1024)}}));
}

// The text result written on the measurement's worker (its end-of-run save) while the
// window refills its table: both read the set from copies of their own and give the same
// texts; a worker's title finds its unit from point 0 without the window's strings.
TEST_F(ResultWindows, TableTextsOnAWorkerWhileTheWindowRefills) {
  auto keys = openWithWindows(1);
  sweep(0, 20);
  {
    std::lock_guard<std::mutex> g(data(0).lock());
    data(0).S(kSeriesLuminous) = std::vector<double>(20, 2.5);
    data(0).S(kSeriesElectricPower) = std::vector<double>(20, 0.98);
  }
  CChromixSettingParam& st = settings();
  st.WattMeasure = 0;
  st.LEDGraph.fill(23);
  const std::vector<int> items = {0, 4, 11, 12, 14};
  for (size_t i = 0; i < items.size(); ++i) st.LEDGraph[i] = items[i];
  data(0).m_bMultiMeasure = 1;
  CIVILFrm* f = reopen(0, 3);
  const IDazuSets::LedTable expected = sets->LedTableTexts(0, items, 0, 20);
  EXPECT_EQ(expected.titles[4], "Effective Power mW\t");
  std::atomic<bool> stop{false};
  std::atomic<int> asked{0}, differing{0};
  std::thread worker([&] {
    while (!stop || asked < 3) {
      const IDazuSets::LedTable t = sets->LedTableTexts(0, items, 0, 20);
      if (t.titles != expected.titles || t.cells != expected.cells) ++differing;
      ++asked;
    }
  });
  for (int k = 0; k < 20; ++k) {
    f->UpdateResultWindow();
    ASSERT_EQ(f->table()->m_pList->ItemText(20, 5), expected.cells[19][4]);
  }
  stop = true;
  worker.join();
  EXPECT_GE(asked.load(), 3);
  EXPECT_EQ(differing.load(), 0);
}

// A run appends points on its own thread while the window repaints: every set-up copies
// the series under the set's lock, and the last repaint shows every point.
TEST_F(ResultWindows, RepaintWhileTheRunWrites) {
  auto keys = openWithWindows(1);
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  CIVILFrm* f = reopen(0, 0);
  CDazuData& d = data(0);
  std::atomic<bool> done{false};
  std::thread run([&] {
    for (int k = 0; k < 400; ++k) {
      std::lock_guard<std::mutex> g(d.lock());
      const double c = 0.01 * (k + 1);
      d.S(kSeriesCurrentDensity).push_back(c);
      d.S(kSeriesPlannedCurrent).push_back(c);
      d.S(kSeriesVoltage).push_back(2 + c);
      d.S(kSeriesLuminance).push_back(c * c);
      d.S(kSeriesCurrentEfficiency).push_back(c);
      d.S(kSeriesChromaX).push_back(0.3);
      d.S(kSeriesChromaY).push_back(0.4);
      d.m_nPoint = k + 1;
    }
    done = true;
  });
  int paints = 0;
  while (!done || paints < 3) {
    results->UpdateViews(0);
    render(f);
    ++paints;
  }
  run.join();
  results->UpdateViews(0);
  EXPECT_EQ(f->view()->lent[0].x.size(), 400u);
  EXPECT_EQ(f->view()->lent[2].y[1].size(), 400u);
}

QComboBox* comboOf(QWidget* d, int id) { return framework::findControl<QComboBox>(d, id); }
void choose(QWidget* d, int id, int index) {
  QComboBox* c = comboOf(d, id);
  c->setCurrentIndex(index);
  emit c->activated(index);
}

TEST_F(ResultWindows, GraphDialogLists) {
  auto keys = openWithWindows(1);
  settings().MeasureMenu = 0;
  // ModelNo 1: five X items; a stored X item 5 on graph 2 stays 5 and selects nothing.
  settings().ModelNo = 1;
  pairs(0, {{0, 0}, {5, 0}, {1, 1}, {0, 2}});
  data(0).m_nMode = 0;
  data(0).m_bAngularMenu = 0;
  {
    CIVILGraphDlg dlg(*results, 0, false);
    dlg.show();
    EXPECT_EQ(comboOf(&dlg, 3570)->count(), 5);
    EXPECT_EQ(dlg.members().m_nXItem[1], 5);
    EXPECT_EQ(comboOf(&dlg, 3570)->currentIndex(), -1);
    EXPECT_EQ(comboOf(&dlg, 3629)->count(), 3);
    dlg.OnCancel();
  }
  // With the angular mode offered a graph-1 X item of 7 becomes 5 (Time), graph 2's 7 the limit 6.
  settings().ModelNo = 0;
  pairs(0, {{7, 0}, {7, 0}, {1, 1}, {0, 2}});
  data(0).m_bAngularMenu = 1;
  data(0).m_nMode = 2;
  {
    CIVILGraphDlg dlg(*results, 0, false);
    dlg.show();
    EXPECT_EQ(dlg.members().m_nXItem[0], 5);
    EXPECT_EQ(dlg.members().m_nXItem[1], 6);
    EXPECT_EQ(comboOf(&dlg, 3568)->currentText(), "Time");
    EXPECT_EQ(comboOf(&dlg, 3568)->count(), 7);
    // Current to WaveLength leaves one Y item, "EL Intensity", selected.
    choose(&dlg, 3572, 1);
    choose(&dlg, 3573, 3);
    choose(&dlg, 3572, 4);
    EXPECT_EQ(comboOf(&dlg, 3573)->count(), 1);
    EXPECT_EQ(comboOf(&dlg, 3573)->currentText(), "EL Intensity");
    EXPECT_EQ(dlg.members().m_nYItem[2], 0);
    // The light-distribution group: graph 1 over the angle with one of the first three items.
    EXPECT_FALSE(dlg.LightGroupShown());
    choose(&dlg, 3568, 6);
    EXPECT_EQ(comboOf(&dlg, 3569)->itemText(0), "Light distribution(Luminance)");
    choose(&dlg, 3569, 2);
    EXPECT_TRUE(dlg.LightGroupShown());
    EXPECT_TRUE(dlg.GetDlgItem(3810)->isVisibleTo(&dlg));
    choose(&dlg, 3569, 3);
    EXPECT_FALSE(dlg.LightGroupShown());
    EXPECT_FALSE(dlg.GetDlgItem(3805)->isVisibleTo(&dlg));
    dlg.OnCancel();
  }
  EXPECT_EQ(CIVILGraphDlg::GetXComboId(4), 3576);
  EXPECT_EQ(CIVILGraphDlg::GetYComboId(10), 3585);
  EXPECT_EQ(CIVILGraphDlg::GetXComboId(11), 3568);
}

TEST_F(ResultWindows, GraphDialogRangesCancelFileAndIni) {
  auto keys = openWithWindows(1);
  settings().ModelNo = 0;
  settings().MeasureMenu = 0;
  pairs(0, {{0, 0}, {1, 1}, {2, 5}, {0, 2}});
  reopen(0, 0);
  for (bool jp : {false, true}) {
    CIVILGraphDlg dlg(*results, 0, jp);
    dlg.show();
    framework::findControl<QCheckBox>(&dlg, 3646)->setChecked(true);
    framework::findControl<QLineEdit>(&dlg, 3647)->setText("5");
    framework::findControl<QLineEdit>(&dlg, 3649)->setText("5");
    messages.clear();
    dlg.OnOK();
    EXPECT_EQ(messages, jp ? "グラフ3 Y軸表示範囲エラー\n" : "Graph3 Y Axis range error.\n");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    // An unchecked range is not tested; X before Y, graph 1 before graph 4.
    framework::findControl<QCheckBox>(&dlg, 3646)->setChecked(false);
    framework::findControl<QCheckBox>(&dlg, 3650)->setChecked(true);
    framework::findControl<QCheckBox>(&dlg, 3652)->setChecked(true);
    messages.clear();
    dlg.OnOK();
    EXPECT_EQ(messages, jp ? "グラフ4 X軸表示範囲エラー\n" : "Graph4 X Axis range error.\n");
    dlg.OnCancel();
  }
  // Cancel writes no settings.
  {
    CIVILGraphDlg dlg(*results, 0, false);
    dlg.show();
    choose(&dlg, 3569, 2);
    dlg.OnCancel();
    EXPECT_EQ(settings().GraphAxisPairs[0][1], 0);
  }
  // OK writes the mode's settings and refreshes the window; they survive the ini.
  {
    CIVILGraphDlg dlg(*results, 0, false);
    dlg.show();
    choose(&dlg, 3569, 2);
    framework::findControl<QCheckBox>(&dlg, 3632)->setChecked(true);
    framework::findControl<QLineEdit>(&dlg, 3633)->setText("0.5");
    framework::findControl<QLineEdit>(&dlg, 3636)->setText("2.5");
    results->View(0)->m_bGraphsReady = 1;
    const int updates = window(keys[0])->dazuUpdates;
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(window(keys[0])->dazuUpdates, updates + 1);  // the window's EL views follow
  }
  EXPECT_EQ(settings().GraphAxisPairs[0][1], 2);
  EXPECT_EQ(settings().ScaleFixed[ScaleIndex(0, 0, 0)], 1);
  EXPECT_EQ(results->View(0)->m_graph[0]->fixedX, 1);
  EXPECT_EQ(results->View(0)->m_graph[0]->xMin, 0.5);
  ASSERT_EQ(app.WriteSettings(), 1);
  settings().GraphAxisPairs[0][1] = 9;
  settings().ScaleMax[ScaleIndex(0, 0, 0)] = 0;
  ASSERT_EQ(app.ReadSettings(), 1);
  EXPECT_EQ(settings().GraphAxisPairs[0][1], 2);
  EXPECT_EQ(settings().ScaleMax[ScaleIndex(0, 0, 0)], 2.5);
  // A loaded file's dialog edits the members only.
  data(0).m_bFromFile = 1;
  {
    CIVILGraphDlg dlg(*results, 0, false);
    dlg.show();
    EXPECT_EQ(dlg.members().m_nYItem[0], 2);  // kept, not reloaded
    choose(&dlg, 3569, 4);
    dlg.OnOK();
  }
  EXPECT_EQ(settings().GraphAxisPairs[0][1], 2);
  EXPECT_EQ(results->GraphMembers(0).m_nYItem[0], 4);
}

}  // namespace
}  // namespace orvex::test
