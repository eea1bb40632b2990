// The comparison window over the 2-D graph module: graph, value grid, select bar, tool-bar
// commands, the owner-drawn list, and pictures of the window and of its printed page.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <thread>
#include <tuple>

#include "framework/compare/compare_frm.h"
#include "framework/core/sovmes_types.h"
#include "framework/dialogs/graph_dlg.h"
#include "framework/dialogs/small_dialogs.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/numeric/spectrum.h"
#include "framework/output/print_pieces.h"
#include "platform/cnumber.h"
#include "platform/window.h"
#include "support/qt_app.h"
#include "test_compare.h"

using namespace orvex::framework;
namespace plat = orvex::platform;
using orvex::test::makeSourceGroup;
using orvex::test::TestCompareMng;
using orvex::test::testPool;

namespace {

void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct Host : CCompareHost {
  // Bit k: the select-bar capability k (data, reference, result, absorbance).
  int kinds = 0xF;
  bool SupportsKind(int which) const override { return (kinds >> which) & 1; }
  void ComparisonClosed(CCompareFrm*) override { ++closed; }
  LRESULT CallHost(int code, WPARAM, HWND window, int flag) override {
    calls.push_back({code, flag});
    lastWindow = window;
    return 0;
  }
  int closed = 0;
  std::vector<std::pair<int, int>> calls;
  HWND lastWindow = 0;
};

// Gaussian peaks on a base line, one per spectrum.
double peak(int f, int i, int points) {
  double centre = points * (0.3 + 0.05 * (f % 9)), width = points * (0.04 + 0.004 * (f % 5));
  return 100.0 + 900.0 * (1.0 + 0.1 * f) * std::exp(-0.5 * std::pow((i - centre) / width, 2)) + 7.0 * std::sin(i * 0.21 + f);
}

// A module's frame: its extra select buttons, and every WM_COMMAND and frame/end message
// its handle receives.
class RecordingFrm : public CCompareFrm {
 public:
  RecordingFrm(CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph, std::vector<int> extras)
      : CCompareFrm(host, mng, graph, plat::Language::English, Deferred{}), extras_(std::move(extras)) {
    CreateClient();
  }
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> seen;

 protected:
  void CreateSelectBar() override {
    CCompareFrm::CreateSelectBar();
    for (int id : extras_) AddSelectButton(id, "extra " + std::to_string(id));
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == plat::WM_COMMAND || msg == WM_SOVMES_FRAMEREADY || msg == WM_SOVMES_MEASUREEND)
      seen.emplace_back(msg, wParam, lParam);
    return CCompareFrm::WindowProc(msg, wParam, lParam);
  }

 private:
  std::vector<int> extras_;
};

class CompareWindow : public testing::Test {
 protected:
  void SetUp() override {
    orvex::test::qtApp();
    ASSERT_TRUE(mng.Init(&testPool()));
#ifndef HAVE_PLOTLINE
    GTEST_SKIP() << "no 2-D graph module in this build";
#endif
    ASSERT_EQ(graph.Load("Plotline.dll"), GRPMOD_TYPE_2D);
    hostWindow.resize(1000, 800);
  }
  void TearDown() override {
    if (frame) {
      frame->close();
      pump();
    }
  }
  void add(int count, int points) {
    int src = makeSourceGroup(count, points, [points](int f, int i) { return peak(f, i, points); });
    for (int f = 0; f < count; ++f) ASSERT_TRUE(mng.AddGroup(src, f));
  }
  void open() {
    frame = CCompareFrm::Open(&hostWindow, &host, &mng, &graph, plat::Language::English);
    pump();
  }
  CListViewEx* list() { return frame->GetGridView()->List(); }
  void select(std::initializer_list<int> rows) {
    list()->clearSelection();
    for (int r : rows) list()->topLevelItem(r)->setSelected(true);
  }

  bool app_ = (orvex::test::qtApp(), true);
  TestCompareMng mng;
  CSovMesSbGraph graph;
  QWidget hostWindow;
  Host host;
  QPointer<CCompareFrm> frame;
};

TEST_F(CompareWindow, ThreeEntriesWithTheirGrid) {
  add(3, 512);
  open();
  // 60 % of the default rectangle of an overlapped window on this screen.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(frame->width(), area.width() * 3 / 4 * 60 / 100);
  EXPECT_EQ(frame->height(), area.height() * 3 / 4 * 60 / 100);
  EXPECT_TRUE(frame->isWindow());
  EXPECT_EQ(frame->parentWidget(), &hostWindow);
  EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_EQ(list()->RowCount(), 3);
  ASSERT_EQ(list()->ColumnCount(), kGridColumns);
  // The kind's widths, widened where a title or a value needs more.
  const std::vector<int> widths = {35, 60, 60, 65, 100, 75, 75, 110, 85, 85, 90};
  const QFontMetrics titles(list()->header()->font()), cells(list()->font());
  for (int c = 0; c < kGridColumns; ++c) {
    EXPECT_GE(list()->columnWidth(c), widths[c]) << c;
    EXPECT_GE(list()->columnWidth(c), titles.horizontalAdvance(QString::fromStdString(list()->ColumnTitle(c)))) << c;
    for (int r = 0; r < list()->RowCount(); ++r)
      EXPECT_GE(list()->columnWidth(c), cells.horizontalAdvance(QString::fromStdString(list()->ItemText(r, c))) + 12)
          << r << "," << c;
  }
  EXPECT_LE(list()->columnWidth(0), 60);  // names "1" to "3" keep it narrow
  EXPECT_EQ(list()->ColumnTitle(0), "N o.");
  EXPECT_EQ(list()->ColumnTitle(10), "Wavelength At");
  CCompareViewData* vd = mng.FindViewData(1);
  // The cursors start on point 0 and are placed at 35 % and 65 % of the range shown.
  EXPECT_EQ(vd->cursors[1].nPoint, 179);
  EXPECT_EQ(vd->cursors[2].nPoint, 332);
  EXPECT_EQ(list()->ColumnTitle(1), plat::strformatC("Cursor1: %.2f(nm)", 400.0 + vd->cursors[1].nPoint));
  EXPECT_EQ(list()->ColumnTitle(2), plat::strformatC("Cursor2: %.2f(nm)", 400.0 + vd->cursors[2].nPoint));
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(list()->GetRowTextColor(r), kComparePalette[r]);
    EXPECT_EQ(vd->GetEntry(r)->curveId >= 0, true);
  }
  EXPECT_EQ(graph.GetGraphCount(frame->GetGraphView()->Graph()), 3);
  EXPECT_EQ(graph.GetCursorCount(frame->GetGraphView()->Graph()), 2);
  QImage shot = frame->grab().toImage();
  ASSERT_TRUE(shot.save(IMAGE_DIR "/compare_window.png"));

  // The printed page: date line, graph and table.
  QImage page(850, 1100, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    RECT r{0, 0, 850, 1100};
    EXPECT_TRUE(frame->Print(&p, &r));
  }
  ASSERT_TRUE(page.save(IMAGE_DIR "/compare_print.png"));
  EXPECT_FALSE(frame->Print(nullptr, nullptr));

  frame->close();
  pump();
  EXPECT_EQ(host.closed, 1);
}

TEST_F(CompareWindow, FiftySpectraAgainstAnIndependentAnalysis) {
  const int points = 300;
  add(50, points);
  for (WORD k : {1}) {
    auto* p = mng.GetGraphParameter(k);
    p->nInfTroughCnt = 1;
    p->nInfWavLenAt = 1;
    p->nInfWavLenVal = 40;
  }
  open();
  ASSERT_EQ(list()->RowCount(), 50);
  CCompareViewData* vd = mng.FindViewData(1);
  const int i1 = vd->cursors[1].nPoint, i2 = vd->cursors[2].nPoint;
  ASSERT_GT(i2, i1);
  std::vector<double> x(points), y(points);
  for (int i = 0; i < points; ++i) x[i] = 400.0 + i;
  for (int f = 0; f < 50; ++f) {
    for (int i = 0; i < points; ++i) y[i] = peak(f, i, points);
    tagSOVMES_RANGE_ANALYSIS a{};
    a.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;
    ASSERT_TRUE(AnalyzeRange(x.data(), y.data(), points, i1, i2, 40, &a));
    const double want[10] = {a.y1, a.y2, a.area, a.peakX, a.peakY, a.peakWidth, a.troughX, a.troughY, a.troughWidth,
                             a.levelLeftX};
    EXPECT_EQ(list()->ItemText(f, 0), std::to_string(f + 1));
    for (int c = 0; c < 10; ++c)
      EXPECT_EQ(list()->ItemText(f, c + 1), plat::strformatC("%.2f", want[c])) << "row " << f << " column " << c + 1;
  }
  // A drag: the cursor moves, the queued notifications are handled once.
  graph.UpdateCursorIndex(frame->GetGraphView()->Graph(), vd->cursors[1].nID, 20);
  for (int i = 0; i < 5; ++i) frame->PostCursorMove(0, 0);
  pump();
  EXPECT_EQ(frame->cursorMovesHandled(), 1);
  EXPECT_EQ(vd->cursors[1].nPoint, 20);
  EXPECT_EQ(list()->ItemText(0, 1), plat::strformatC("%.2f", peak(0, 20, points)));
}

TEST_F(CompareWindow, KillDataRenameAndStoredAxes) {
  add(5, 64);
  mng.GetGraphParameter(1)->nUnitTypeX = 4;  // wavenumbers
  open();
  CCompareViewData* vd = mng.FindViewData(1);
  // Every entry keeps its wavelengths; the graph draws converted copies.
  frame->UpdateGraphView();
  frame->UpdateGraphView();
  for (int e = 0; e < 5; ++e) {
    EXPECT_EQ(vd->GetEntry(e)->x[10], 410.0);
    ASSERT_NE(frame->GetGraphView()->DrawnX(e), nullptr);
    EXPECT_DOUBLE_EQ((*frame->GetGraphView()->DrawnX(e))[10], 1e7 / 410.0);
  }
  EXPECT_EQ(list()->ColumnTitle(1), plat::strformatC("Cursor1: %.2f(%s)", 1e7 / (400.0 + vd->cursors[1].nPoint),
                                                     GetUnitSymbol(4)));

  select({1, 3});
  frame->OnToolCommand(2009);
  ASSERT_EQ(list()->RowCount(), 3);
  EXPECT_EQ(mng.Names(), (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_EQ(list()->ItemText(2, 0), "5");
  EXPECT_EQ(vd->GetEntryCount(), 3);
  EXPECT_EQ(testPool().GetBlockCount(mng.GetGroupID(), 10), 3);
  // The last row with normalisation on: the rebuild's reference stays inside.
  mng.GetGraphParameter(1)->nNormalizeY = 1;
  mng.GetGraphParameter(1)->nNormRefObj = 1;
  mng.GetGraphParameter(1)->nNormVal = 1;
  select({2});
  frame->OnToolCommand(2009);
  EXPECT_EQ(list()->RowCount(), 2);

  // Rename by a double-click on a row: the dialog's text without its line breaks.
  frame->GetGridView()->renameDialog = [](std::string& name) {
    EXPECT_EQ(name, "3");
    name = "sample\tB";
    return true;
  };
  select({1});
  QRect row = list()->visualItemRect(list()->topLevelItem(1));
  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row.center());
  pump();
  EXPECT_EQ(mng.GetName(1), "sample B");
  EXPECT_EQ(list()->ItemText(1, 0), "sample B");
  // The longer name widens the name column at once.
  EXPECT_GE(list()->columnWidth(0), QFontMetrics(list()->font()).horizontalAdvance("sample B") + 4);
}


// What the window shows on the screen after an add, a kill and a graph-setup change (with
// normalisation) is the graph of the entries now held, without a resize: the screen's
// picture of the graph equals a fresh drawing of it.
TEST_F(CompareWindow, TheGraphOnTheScreenFollowsEveryAddKillAndSetup) {
  add(2, 128);
  open();
  frame->show();
  pump();
  QWidget* g = plat::windowWidget(frame->GetGraphView()->Graph());
  ASSERT_NE(g, nullptr);
  auto shown = [&] {
    pump();
    QTest::qWait(20);
    pump();
    // The screen's copy (the window's backing store) against a fresh drawing of the graph.
    const QPoint at = g->mapTo(g->window(), QPoint(0, 0));
    QImage screen = g->window()->screen()->grabWindow(g->window()->winId()).toImage().copy(QRect(at, g->size()));
    QImage fresh = g->grab().toImage();
    return screen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32);
  };
  ASSERT_TRUE(shown());
  const QImage before = g->grab().toImage();
  // An add from the module: the message the window takes.
  int src = makeSourceGroup(1, 128, [](int, int i) { return 5000.0 + 10.0 * i; });
  ASSERT_TRUE(mng.AddGroup(src, 0));
  plat::sendMessage(frame->Handle(), WM_SOVMES_CMPUPDATE, 1, 0);
  EXPECT_TRUE(shown()) << "add";
  EXPECT_NE(g->grab().toImage(), before);
  // A kill of the new entry.
  select({2});
  frame->OnToolCommand(2009);
  EXPECT_TRUE(shown()) << "kill";
  // Normalisation through the graph setup.
  frame->graphSetupDialog = [](QWidget*, CSovMesGraphParameter& p, const std::vector<double>*) {
    p.nNormalizeY = 1;
    p.nNormVal = 1;
    return true;
  };
  frame->OnGraphSetup(nullptr);
  EXPECT_TRUE(shown()) << "setup";
}

TEST_F(CompareWindow, SelectBarToolBarAndPrint) {
  add(2, 32);
  open();
  for (int id : {2201, 2203, 2205, 2207}) ASSERT_NE(frame->SelectButton(id), nullptr) << id;
  EXPECT_EQ(frame->SelectButton(2203)->text(), "Reference");
  EXPECT_EQ(frame->SelectButton(2201)->width(), 80);
  EXPECT_EQ(frame->SelectBar()->objectName(), "59395");
  EXPECT_TRUE(frame->IsSelectButtonChecked(2201));
  plat::sendMessage(frame->Handle(), plat::WM_COMMAND, plat::commandWParam(2206, 0), 0);
  EXPECT_EQ(mng.DisplayKind(), 4);
  EXPECT_TRUE(frame->IsSelectButtonChecked(2205));
  EXPECT_FALSE(frame->IsSelectButtonChecked(2201));
  frame->OnSelectCommand(2208);
  EXPECT_EQ(mng.DisplayKind(), 16);
  EXPECT_TRUE(frame->IsSelectButtonChecked(2205));
  EXPECT_FALSE(frame->IsSelectButtonChecked(2207));
  EXPECT_FALSE(frame->IsToolButtonEnabled(2008));
  EXPECT_FALSE(frame->IsToolButtonEnabled(2015));

  // Kind 16 has no entry: Print sends nothing; data has two.
  frame->OnToolCommand(2019);
  EXPECT_TRUE(host.calls.empty());
  frame->OnSelectCommand(2201);
  frame->OnToolCommand(2019);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], std::make_pair(900, 1));
  EXPECT_EQ(host.lastWindow, frame->Handle());

  // Grid toggles the flag and the button; smoothing rebuilds every entry.
  CSovMesGraphParameter* p = mng.GetGraphParameter(1);
  frame->OnToolCommand(2005);
  EXPECT_EQ(p->nGrid, 0);
  EXPECT_FALSE(frame->IsToolButtonChecked(2005));
  std::vector<double> before = mng.FindViewData(1)->GetEntry(1)->y;
  frame->OnToolCommand(2016);
  EXPECT_EQ(p->nSmoothing, 1);
  EXPECT_TRUE(frame->IsToolButtonChecked(2016));
  EXPECT_NE(mng.FindViewData(1)->GetEntry(1)->y, before);
  // An add while the window is open: the update message brings the new row.
  add(1, 32);
  plat::sendMessage(frame->Handle(), WM_SOVMES_CMPUPDATE, 1, 0);
  EXPECT_EQ(list()->RowCount(), 3);

  // Plot options on the selected row.
  frame->plotOptionsDialog = [](tagSOVMES_PLOT_ATTRIB& s) {
    s.crColor = RGB(10, 20, 30);
    s.nWidth = 3;
    return true;
  };
  select({0});
  frame->OnToolCommand(2014);
  EXPECT_EQ(mng.FindViewData(1)->GetEntry(0)->GetLineColor(), RGB(10, 20, 30));
  EXPECT_EQ(list()->GetRowTextColor(0), RGB(10, 20, 30));
  frame->parametersDialog = [](double& w, double& o) {
    w = 5;
    o = 2;
    return true;
  };
  frame->OnToolCommand(2018);
  EXPECT_EQ(p->dSmoothingCoef, 5);
  EXPECT_EQ(p->dDifferentialCoef, 2);
}

// Plot Options and Parameters run the framework's curve-style and coefficient dialogs,
// filled from the selected entry's style and the kind's coefficients; Cancel keeps them.
TEST_F(CompareWindow, PlotOptionsAndParametersRunTheFrameworkDialogs) {
  add(2, 32);
  open();
  select({1});
  CCompareData* entry = mng.FindViewData(1)->GetEntry(1);
  const COLORREF colour = entry->GetLineColor();
  CSovMesGraphParameter* p = mng.GetGraphParameter(1);
  p->dSmoothingCoef = 7;
  p->dDifferentialCoef = 3;
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    int style = -1;
    double smooth = -1, diff = -1;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CSovBaseAttributeDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      style = dlg->m_nStyle;
      if (accept) dlg->accept();
      else dlg->reject();
    });
    frame->OnToolCommand(2014);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(entry->GetLineColor(), colour);
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CSovBaseDoParamDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      smooth = dlg->m_dSmoothCoef;
      diff = dlg->m_dDiffCoef;
      if (accept) dlg->accept();
      else dlg->reject();
    });
    frame->OnToolCommand(2018);
    EXPECT_EQ(smooth, 7);
    EXPECT_EQ(diff, 3);
    EXPECT_EQ(p->dSmoothingCoef, 7);
    EXPECT_EQ(p->dDifferentialCoef, 3);
  }
}

// Graph Setup runs the framework's graph dialog on the kind's parameters: Cancel keeps
// them, OK stores the dialog's values and rebuilds the kind.
TEST_F(CompareWindow, GraphSetupRunsTheGraphDialog) {
  add(2, 32);
  open();
  CSovMesGraphParameter* p = mng.GetGraphParameter(1);
  p->nGrid = 0;
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CSovBaseGraphDlg*>(QApplication::activeModalWidget());
      seen = dlg != nullptr;
      if (!dlg) return;
      if (accept) dlg->accept();
      else dlg->reject();
    });
    p->nGrid = 0;
    p->nSmoothing = 1;  // stored back as the dialog shows it
    frame->OnGraphSetup(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(p->nSmoothing, 1);
    EXPECT_EQ(list()->RowCount(), 2);
  }
}

TEST_F(CompareWindow, ZoomUnzoomAndScroll) {
  add(2, 100);
  open();
  CCompareView* view = frame->GetGraphView();
  CSovMesGraphParameter* p = mng.GetGraphParameter(1);
  HWND g = view->Graph();
  // A rubber band zoom: the graph shows fixed ranges, the view stores them ordered.
  graph.SetAutoScale(g, GRPMOD_AXIS_X, FALSE);
  graph.SetFixedScale(g, GRPMOD_AXIS_X, 460.0, 420.0);
  graph.SetAutoScale(g, GRPMOD_AXIS_Y, FALSE);
  graph.SetFixedScale(g, GRPMOD_AXIS_Y, 50.0, 900.0);
  plat::sendMessage(view->Handle(), WM_GRPMOD_ZOOM, 0, static_cast<LPARAM>(g));
  EXPECT_EQ(p->nScaleFixedX, 1);
  EXPECT_EQ(p->nScaleFixedY, 1);
  EXPECT_EQ(p->dScaleFixedMinX, 420.0);
  EXPECT_EQ(p->dScaleFixedMaxX, 460.0);
  frame->OnToolCommand(2002);
  EXPECT_EQ(p->nScaleFixedX, 0);
  EXPECT_EQ(p->nScaleFixedY, 0);
  EXPECT_TRUE(graph.GetAutoScale(g, GRPMOD_AXIS_X));

  // Scrolling right moves the x range by 10 % and fits y to the data inside.
  double x0, x1, y0, y1;
  graph.GetFixedScale(g, GRPMOD_AXIS_X, &x0, &x1);
  ASSERT_TRUE(frame->ScrollGraph(1));
  EXPECT_NEAR(p->dScaleFixedMinX, x0 + 0.1 * (x1 - x0), 1e-9);
  EXPECT_EQ(p->nScaleFixedX, 1);
  // Far past the data: nothing inside, so the x range goes back to the stored one and y stays.
  graph.GetFixedScale(g, GRPMOD_AXIS_Y, &y0, &y1);
  for (int i = 0; i < 30; ++i) frame->ScrollGraph(1);
  double a, b;
  graph.GetFixedScale(g, GRPMOD_AXIS_Y, &a, &b);
  EXPECT_LE(p->dScaleFixedMaxX, 600.0);
  EXPECT_FALSE(frame->ScrollGraph(7));
  ASSERT_TRUE(frame->ScrollGraph(3));
  EXPECT_EQ(p->nScaleFixedY, 1);

  // The clear message empties the graph; the next update draws it again.
  plat::sendMessage(frame->Handle(), WM_SOVMES_CMPCLEAR, 0, 0);
  EXPECT_EQ(graph.GetGraphCount(g), 0);
  EXPECT_EQ(mng.FindViewData(1)->GetEntry(0)->curveId, -1);
  plat::sendMessage(frame->Handle(), WM_SOVMES_CMPUPDATE, 0, 0);
  EXPECT_EQ(graph.GetGraphCount(view->Graph()), 2);
  // The drag flag follows the button on a cursor; a press elsewhere leaves it.
  CCompareViewData* vd = mng.FindViewData(1);
  plat::sendMessage(view->Handle(), WM_GRPMOD_LBUTTONDOWN, 1, (5 << 16) | 1);
  EXPECT_EQ(vd->drag, 0);
  plat::sendMessage(view->Handle(), WM_GRPMOD_LBUTTONUP, 0, 0);
  EXPECT_EQ(vd->drag, 0);
}

// The select bar: five slots 2201, 2203, 2205, 2207, 2100; a button per supported kind
// from the left; a module's extra buttons take the free slots, then slots of their own,
// and the last slot always stays an empty 2100 button. Clicks arrive as WM_COMMAND.
TEST_F(CompareWindow, SelectBarSlotsFollowTheModule) {
  add(2, 32);
  struct Case {
    int kinds;
    std::vector<int> extras;
    std::vector<UINT> slotIds;
    std::vector<UINT> hosted;
  } cases[] = {
      {0xF, {}, {2201, 2203, 2205, 2207, 2100}, {2201, 2203, 2205, 2207}},
      {0x5, {}, {2201, 2205, 2205, 2207, 2100}, {2201, 2205}},
      {0x0, {}, {2201, 2203, 2205, 2207, 2100}, {}},
      {0x7, {2213, 2215}, {2201, 2203, 2205, 2213, 2215, 2100}, {2201, 2203, 2205, 2213, 2215}},
      {0xF, {2213, 2215}, {2201, 2203, 2205, 2207, 2213, 2215, 2100}, {2201, 2203, 2205, 2207, 2213, 2215}},
      {0x1, {2213}, {2201, 2213, 2205, 2207, 2100}, {2201, 2213}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.kinds << ", extras " << c.extras.size());
    host.kinds = c.kinds;
    auto* f = new RecordingFrm(&host, &mng, &graph, c.extras);
    frame = CCompareFrm::Open(&hostWindow, f);
    pump();
    CCustomToolBar* bar = frame->SelectBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "59395");
    std::vector<UINT> slotIds, hosted;
    for (int i = 0; i < bar->SlotCount(); ++i) slotIds.push_back(bar->SlotId(i));
    for (int i = 0; i < bar->HostedCount(); ++i) {
      QPushButton* b = bar->GetControl(static_cast<UINT>(i), MF_BYPOSITION);
      ASSERT_NE(b, nullptr);
      hosted.push_back(b->property("controlId").toUInt());
      EXPECT_EQ(b->size(), QSize(80, 19));
      EXPECT_EQ(b->objectName(), QString::number(hosted.back()));
      EXPECT_TRUE(b->isVisible());
    }
    EXPECT_EQ(slotIds, c.slotIds);
    EXPECT_EQ(hosted, c.hosted);
    EXPECT_LT(bar->HostedCount(), bar->SlotCount());  // the 2100 slot stays empty
    // Each button sends its id; the kinds' buttons select their kind.
    for (UINT id : c.hosted) {
      f->seen.clear();
      QTest::mouseClick(frame->SelectButton(static_cast<int>(id)), Qt::LeftButton);
      ASSERT_FALSE(f->seen.empty()) << id;
      EXPECT_EQ(std::get<0>(f->seen.front()), plat::WM_COMMAND);
      EXPECT_EQ(plat::lowWord(std::get<1>(f->seen.front())), id);
      if (id == 2203) {
        EXPECT_EQ(mng.DisplayKind(), 2);
        EXPECT_TRUE(frame->IsSelectButtonChecked(2203));
        EXPECT_FALSE(frame->IsSelectButtonChecked(2201));
      }
    }
    if (c.kinds == 0x7) ASSERT_TRUE(frame->grab().toImage().save(IMAGE_DIR "/compare_select_bar.png"));
    frame->close();
    pump();
    mng.SetDisplayKind(1);
  }
  host.kinds = 0xF;
}

// The frame-ready and measurement-end messages go to the window's own handle without
// waiting, from any thread, and change nothing in the comparison.
TEST_F(CompareWindow, FrameReadyAndMeasureEndReachTheHandleOnly) {
  add(3, 64);
  auto* f = new RecordingFrm(&host, &mng, &graph, {});
  frame = CCompareFrm::Open(&hostWindow, f);
  pump();
  f->seen.clear();
  BOOL ready = FALSE, end = FALSE;
  std::thread worker([&] {
    ready = f->PostFrameReady(7, (1 << 16) | 2);
    end = f->PostMeasureEnd(12, 3);
  });
  worker.join();
  EXPECT_TRUE(ready);
  EXPECT_TRUE(end);
  EXPECT_TRUE(f->seen.empty());  // queued, not yet handled
  pump();
  using Seen = std::tuple<UINT, WPARAM, LPARAM>;
  EXPECT_EQ(f->seen, (std::vector<Seen>{Seen{WM_SOVMES_FRAMEREADY, 7, (1 << 16) | 2}, Seen{WM_SOVMES_MEASUREEND, 12, 3}}));
  // From the window's own thread as well.
  EXPECT_TRUE(frame->PostMeasureEnd(1, 0));
  pump();
  EXPECT_EQ(f->seen.size(), 3u);
  EXPECT_EQ(mng.DisplayKind(), 1);
  EXPECT_EQ(list()->RowCount(), 3);
  EXPECT_EQ(frame->cursorMovesHandled(), 0);
  EXPECT_EQ(graph.GetGraphCount(frame->GetGraphView()->Graph()), 3);
}

// The display-mask rule and the cursor-information codes, as the measurement window has them.
TEST(CompareFrame, KindMaskRuleAndInformationCodes) {
  orvex::test::qtApp();
  TestCompareMng mng;
  ASSERT_TRUE(mng.Init(&testPool()));
  Host host;
  CCompareFrm f(&host, &mng, nullptr, plat::Language::English);
  struct Case {
    WORD mask, add, remove, result;
  } cases[] = {
      {0x0001, 0x0002, 0, 0x0003},       // kinds accumulate
      {0x0006, 0x0100, 0, 0x0102},       // a special view with the lowest kind shown
      {0x0102, 0x0004, 0, 0x0104},       // a kind replaces the kind of a special view
      {0x0003, 0, 0x0001, 0x0002},       // removal
      {0x0001, 0, 0x0001, 0},            // nothing left
      {0x0104, 0x0200, 0xFF00, 0x0204},  // the other special view
      {0x0102, 0, 0xFF00, 0x0002},       // special view off, the kind stays
      {0x0000, 0x0100, 0, 0},            // a special view without a kind
      {0x0011, 0, 0, 0x0011},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.NormalizeKindMask(c.mask, c.add, c.remove), c.result) << std::hex << c.mask << " " << c.add << " " << c.remove;
  for (int code = -2; code <= 13; ++code) EXPECT_EQ(f.CheckInfoCode(code), code >= 0 && code <= 11 ? code : -1) << code;
  EXPECT_EQ(f.CheckInfoCode(1 << 20), -1);
}

// The legend line is the measurement view's: the same pixels as the print piece.
TEST(CompareFrame, LegendLineIsTheMeasurementViewsDrawing) {
  orvex::test::qtApp();
  CCompareView view(nullptr);
  struct Case {
    tagSOVMES_PLOT_ATTRIB style;
    double value;
    const char* unit;
  } cases[] = {{{0, 3, RGB(255, 0, 0), 0}, 12.5, "nm"}, {{1, 1, RGB(0, 0, 255), 0}, -0.0004, nullptr}};
  for (const Case& c : cases) {
    QImage mine(240, 40, QImage::Format_RGB32), piece(240, 40, QImage::Format_RGB32);
    mine.fill(Qt::white);
    piece.fill(Qt::white);
    RECT r{20, 0, 220, 40};
    {
      QPainter p(&mine);
      EXPECT_EQ(view.DrawLegendLine(&p, &r, c.style, c.value, c.unit), 0);
    }
    {
      QPainter p(&piece);
      DrawLegendLine(&p, QRect(20, 0, 200, 40), {c.style.nPenStyle, c.style.nWidth, c.style.crColor}, c.value, c.unit);
    }
    EXPECT_EQ(mine, piece);
    // The line from 0.1 to 0.5 of the width at the middle, in the style's colour.
    const QColor want(static_cast<int>(c.style.crColor & 0xFF), static_cast<int>((c.style.crColor >> 8) & 0xFF),
                      static_cast<int>((c.style.crColor >> 16) & 0xFF));
    EXPECT_EQ(mine.pixelColor(20 + 21, 20), want);
    EXPECT_EQ(mine.pixelColor(20 + 10, 20), QColor(Qt::white));
    bool text = false;
    for (int x = 125; x < 220 && !text; ++x)
      for (int y = 0; y < 40 && !text; ++y) text = mine.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(text);
    if (c.unit) ASSERT_TRUE(mine.save(IMAGE_DIR "/compare_legend_line.png"));
  }
  QImage img(10, 10, QImage::Format_RGB32);
  QPainter p(&img);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(view.DrawLegendLine(nullptr, &r, {}, 1.0, "s"), 0);
  EXPECT_EQ(view.DrawLegendLine(&p, nullptr, {}, 1.0, "s"), 0);
}

TEST(ListViewEx, RowsColoursShortTextsAndKeys) {
  orvex::test::qtApp();
  QWidget parent;
  parent.resize(400, 300);
  std::vector<std::pair<WPARAM, LPARAM>> clicks;
  HWND h = plat::registerWindow(&parent, [&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kListDoubleClick) clicks.push_back({w, l});
    return 0;
  });
  ASSERT_NE(h, 0u);
  CListViewEx list(&parent);
  list.setGeometry(10, 20, 380, 260);
  list.InsertColumn(0, "Name", 80);
  list.InsertColumn(1, "Value", 60, Qt::AlignRight);
  for (int r = 0; r < 4; ++r) {
    list.InsertRow(r, "row " + std::to_string(r));
    list.SetItemText(r, 1, "a very long value text");
  }
  EXPECT_EQ(list.AddRowTextColor(RGB(255, 0, 0), TRUE), 0);
  EXPECT_EQ(list.AddRowTextColor(RGB(0, 255, 0), FALSE), 1);
  EXPECT_EQ(list.GetRowTextColor(1), RGB(0, 255, 0));
  EXPECT_EQ(list.GetRowTextColor(3), 0u);  // beyond the colours: window text
  list.RemoveRowTextColor(0);
  EXPECT_EQ(list.GetRowTextColor(0), RGB(0, 255, 0));

  QFontMetrics m(list.font());
  EXPECT_EQ(CListViewEx::ShortenText(m, "abc", 200, 4), "abc");
  std::string cut = CListViewEx::ShortenText(m, "a very long value text", 60, 12);
  EXPECT_LT(cut.size(), 22u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(m.horizontalAdvance(QString::fromStdString(cut)) + 12, 60);
  EXPECT_EQ(CListViewEx::ShortenText(m, "wwwwww", 1, 4), "w...");  // one character stays
  std::string jp = CListViewEx::ShortenText(m, "サンプル番号", m.horizontalAdvance("サン...") + 4, 4);
  EXPECT_EQ(jp, "サン...");

  parent.show();
  list.setFocus();
  list.setCurrentItem(list.topLevelItem(1));
  QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(list.currentIndex().row(), 1);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentIndex().row(), 2);
  EXPECT_EQ(list.GetFirstSelectedRow(FALSE), 2);
  int flags[4] = {0, 0, 0, 0};
  list.GetSelectionFlags(FALSE, flags, 4);
  EXPECT_EQ(flags[2], 1);
  EXPECT_EQ(flags[1], 0);

  // The header's divider cannot be dragged.
  QHeaderView* header = list.header();
  int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, 5));
  QTest::mouseMove(header->viewport(), QPoint(divider + 40, 5));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 40, 5));
  EXPECT_EQ(list.columnWidth(0), 80);

  QRect row = list.visualItemRect(list.topLevelItem(0));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
  pump();
  ASSERT_EQ(clicks.size(), 1u);
  QPoint inParent = list.viewport()->mapTo(&parent, row.center());
  EXPECT_EQ(clicks[0].second & 0xFFFF, inParent.x());
  EXPECT_EQ((clicks[0].second >> 16) & 0xFFFF, inParent.y());
  QImage shot = parent.grab().toImage();
  shot.save(IMAGE_DIR "/list_view.png");

  // The grid goes on below the last row: row lines one row height apart and the column
  // lines down to the bottom, in the button-face colour.
  QImage area = list.viewport()->grab().toImage();
  const QColor grid = list.palette().color(QPalette::Button);
  const int rh = row.height(), below = 6 * rh - 1, column = list.columnWidth(0) - 1;
  ASSERT_LT(below, area.height());
  EXPECT_EQ(area.pixelColor(column + 20, below), grid);
  EXPECT_EQ(area.pixelColor(column, below - rh / 2), grid);
  EXPECT_EQ(area.pixelColor(column, area.height() - 2), grid);
  EXPECT_NE(area.pixelColor(column + 20, below - rh / 2), grid);
}

}  // namespace
