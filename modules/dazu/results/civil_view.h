// The DAZU result window: its document (the log flags of the four graphs), its frame
// (a top-level window owned by the host's window, without a close box; in modes 1 and 3
// a two-row splitter over the graph view and the result table) and its graph view, which
// builds graphs 1 to 4 or the polar plot from the series catalogue and draws them on the
// screen and on paper.
#pragma once

#include <QSplitter>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "line_graph.h"
#include "modules/dazu/results/graph_settings.h"
#include "modules/dazu/results/grid_view.h"
#include "modules/dazu/results/led_item_texts.h"
#include "modules/dazu/results/series_catalogue.h"
#include "polar_plot.h"

class QPainter;

namespace orvex::dazu {

class CDazuResults;
class CIVILView;

class CIVILDoc {
 public:
  std::array<BOOL, 4> m_bLogX{}, m_bLogY{};
  BOOL m_bClosedByDialog = 0;
  std::vector<CIVILView*> views;
  CIVILView* FirstView() const { return views.empty() ? nullptr : views.front(); }
  // Every view's OnUpdate with the hint (the data-set index).
  void UpdateAllViews(int hint);
};

// Panel rectangles of a view: graphs 1 to 4 and the LED header or text area.
struct CPanelRects {
  std::array<RECT, 4> graph{};
  RECT header{0, 0, 0, 0};
  RECT text{0, 0, 0, 0};
};
// The screen layout over the parent's client rectangle, and the paper layout over a page.
CPanelRects ScreenLayout(const RECT& base, int mode, int graph1Code);
CPanelRects PaperLayout(const RECT& page, int mode, int graph1Code);

class CIVILView : public QWidget, public CLedItemTexts {
 public:
  CIVILView(CDazuResults& results, CIVILDoc* doc, QWidget* parent = nullptr);
  ~CIVILView() override;
  CIVILDoc* GetDocument() const { return doc_; }

  // ---- Life cycle ----
  void OnInitialUpdate() { OnUpdate(0); }
  // The hint is the data-set index: set-up and a full repaint.
  void OnUpdate(int hint);
  // The current result window becomes this view's.
  void OnActivateView();
  // The window goes: the current result window moves; a window not closed by its dialog
  // closes its measurement window.
  void OnDestroy();

  // ---- Set-up ----
  void SetupGraphs();
  void LoadGraphSettings();
  void FillPolarPlot(int code);
  // The LED mode's header, graphs 1 and 2 (spectrum or chromaticity diagram) and text panel.
  void SetupLedGraphs();
  // The LED graph settings the set-up takes (the module's for a measuring set 0).
  struct CLedSettings {
    std::array<int, 22> items{};
    std::array<colour::CDazuPanelRange, 2> spectrum{}, xy{};
    int chromaStandard = 0;
    std::array<double, 4> cornerX{}, cornerY{};
  };
  CLedSettings m_led;
  MeasureConditionRecord m_header;
  BOOL m_bLedReset = 0;  // the LED y-series tables were reset for this run

  // ---- Mouse ----
  enum class Click { None, MeasureCondition, LogY, LogX, GraphSettings, LedGraphDialog };
  struct ClickResult {
    Click what = Click::None;
    int graph = 0;  // 1 to 4 for the log toggles
  };
  // A double-click at a client point: the rule that matched (and its effect done).
  ClickResult OnLButtonDblClk(QPoint point);
  // The context menu a client point offers: 217, 218 or 0 (none).
  int ContextMenuAt(QPoint point) const;
  void OnClearPolarPlot();
  // The set's LED graph dialog with this window's index (the result table opens it too).
  void OpenLedGraphDialog();
  // Adds this window's shown distribution to window 0's overlays; false when refused.
  bool OnAddPolarPlot();

  // ---- Drawing ----
  void OnDraw(QPainter& painter);
  // The page of a data set; 1.
  int DrawToDC(QPainter& painter, const RECT& page, int index);

  // ---- State ----
  std::array<std::unique_ptr<CLineGraph>, 5> m_graph;
  std::unique_ptr<CPolarPlotGrp> m_polar;
  int m_nGraph1Code = 0;
  BOOL m_bGraphsReady = 0;
  CGraphMembers m_settings;  // graphs 1 to 4 as loaded
  RECT m_rcClient{0, 0, 0, 0};
  CPanelRects m_rects;
  // What each graph was given last (its own copies).
  struct Lent {
    std::vector<double> x;
    std::vector<std::vector<double>> y;
    std::vector<const double*> pointers;
    std::vector<double> legend;
  };
  std::array<Lent, 4> lent;
  // The parent's client rectangle (the splitter's, or the view's own without one).
  RECT ParentClientRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void setupLineGraph(int n, int xKind, int code);
  void drawPanels(QPainter& painter, const CPanelRects& rects, bool printing);
  CDazuResults& results_;
  CIVILDoc* doc_;
  bool destroyed_ = false;
};


class CIVILFrm : public QWidget {
 public:
  CIVILFrm(CDazuResults& results, QWidget* owner);
  ~CIVILFrm() override;
  // The panes by the creation index; false when the index has no set.
  bool OnCreateClient();
  int OnCreate();
  BOOL UpdateResultWindow(int ignored = 0);
  void ResizePanes();
  // The splitter's two row heights for a client height h: the table row 0 without
  // Multi Meas, else 3/8 of it (h - h/2 - h/8).
  static std::pair<int, int> RowHeights(int h, bool multiMeasure);
  void FillTable();
  int m_nIndex = 0;
  QSplitter* splitter() const { return splitter_; }
  CIVILView* view() const { return view_; }
  CIVILGridView* table() const { return table_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CDazuResults& results_;
  QSplitter* splitter_ = nullptr;
  CIVILView* view_ = nullptr;
  CIVILGridView* table_ = nullptr;
};

}  // namespace orvex::dazu
