// The two panes of the comparison window: CCompareView draws every entry of the shown kind
// as a curve of a 2-D graph control (the application's graph module) with cursors 1 and 2
// on the first curve and analyses all entries between the cursors; CGridView lists the
// entries with their analysis values, one row per entry in the entry's colour.
//
// The graph borrows the arrays of its series, so the view draws copies of each entry's x
// (brought into the x unit shown) and y, kept until the series are removed; the entries'
// stored arrays are never converted.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "framework/compare/compare_mng.h"
#include "framework/compare/list_view_ex.h"
#include "framework/kit/graph_binding.h"

class QPainter;

namespace orvex::framework {

// Posted by the graph view to its frame while a cursor is dragged.
constexpr UINT WM_SOVMES_CMPCURSOR = 1280;
constexpr UINT WM_SOVMES_CMPUPDATE = 1281;
constexpr UINT WM_SOVMES_CMPCLEAR = 1282;
constexpr UINT kCompareGraphId = 8192;
constexpr int kGridListId = 201;
constexpr int kGridColumns = 11;

class CCompareView : public QWidget {
 public:
  explicit CCompareView(QWidget* parent);
  ~CCompareView() override;

  void SetViewData(CCompareViewData* vd) { vd_ = vd; }
  CCompareViewData* ViewData() const { return vd_; }
  HWND Graph() const { return graph_; }
  CSovMesSbGraph* Binding() const { return binding_; }
  HWND Handle() const { return hwnd_; }
  // Each mouse move while a cursor is dragged (the frame posts WM_SOVMES_CMPCURSOR).
  std::function<void(WPARAM, LPARAM)> onCursorDrag;
  // A double-click in the graph (the frame opens its graph setup).
  std::function<void()> onDoubleClick;

  virtual BOOL CreateGraph(CSovMesSbGraph* binding, WORD kind, int extra);
  virtual int DestroyGraph();
  virtual BOOL RedrawGraph(const CSovMesGraphParameter* param) { return vd_ && vd_->kind ? BuildEntryGraphs(param) : FALSE; }
  virtual BOOL RedrawCursors(const CSovMesGraphParameter* param) { return vd_ && vd_->kind ? BuildCurrentGraph(param) : FALSE; }
  BOOL ClearGraph();
  BOOL BuildEntryGraphs(const CSovMesGraphParameter* param);
  BOOL BuildCurrentGraph(const CSovMesGraphParameter* param);
  BOOL BuildEntryGraphs3(const CSovMesGraphParameter* param);
  BOOL UpdateGraph(const RECT* rect);
  BOOL ApplyGraphParameter(const CSovMesGraphParameter* param);
  virtual BOOL GetAxisInfo(WORD kind, int* x, int* y, int* z, std::string* lx, std::string* ly, std::string* lz) const;
  int HitTestCursor(int x, int y);
  BOOL AnalyzeEntries(const CSovMesGraphParameter* param);
  BOOL SetZoomTracker(BOOL on);
  BOOL SetScale(BOOL xFixed, const double* xRange, BOOL yFixed, const double* yRange);
  // The information bar: none here (a module's view shows its own).
  virtual BOOL ShowInfoBar(BOOL) { return 1; }
  BOOL ShowLabels(BOOL on);
  BOOL ShowGrid(BOOL on);
  BOOL ShowCursors(BOOL on);
  BOOL FitCursors();
  BOOL ScrollGraph(int direction);
  BOOL GetScaleRange(double* min, double* max) const;
  BOOL PrintGraph(QPainter* painter, const RECT* rect);
  // A line in the curve style from 0.1 to 0.5 of the rectangle's width at its vertical
  // middle, then "%.3f%s" of value and unit right-aligned after it (the measurement
  // view's legend line; the comparison itself draws no legend). 0.
  virtual int DrawLegendLine(QPainter* painter, const RECT* rect, const tagSOVMES_PLOT_ATTRIB& style, double value,
                             const char* unit);
  // The x unit the graph shows (1 channels when the group is not calibrated).
  int ShownUnitX() const { return unitX_; }
  // The x values drawn for an entry (its stored x in the unit shown).
  const std::vector<double>* DrawnX(int entry) const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // GetAxisInfo's answer: the unit codes, and their names from the axis-unit table, into the
  // outputs given.
  static void StoreAxisInfo(int ux, int uy, int uz, int* x, int* y, int* z, std::string* lx, std::string* ly,
                            std::string* lz);

 private:
  LRESULT windowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Works out the unit shown and the label texts into a copy of param.
  CSovMesGraphParameter prepareAxes(const CSovMesGraphParameter* param);
  // x of an entry in the unit shown.
  void convertX(const std::vector<double>& from, std::vector<double>& to) const;
  BOOL addSeries(int index);
  void readCursor(int which);
  int cursorCount() const { return vd_ && vd_->FourCursors() ? 4 : 2; }
  BOOL analyzeTwoRanges(const CSovMesGraphParameter& p, uint16_t request);

  CCompareViewData* vd_ = nullptr;
  CSovMesSbGraph* binding_ = nullptr;
  HWND graph_ = 0, hwnd_ = 0;
  int unitX_ = 3;
  double shiftEx_ = 0.0;
  std::vector<std::vector<double>> drawX_, drawY_;
};

// The quantum-yield table of a four-cursor comparison (the grid of such a view data): per
// entry L = weighted1, E = weighted2, R = weightedAll of its two-range result; entry 0 is the
// reference (quantum yield 0), entry i > 0 gets
//   QY_i = ((E_i - E_0) / (L_0 - L_i)) * (L_0 / R_0) + E_0 / R_0,
// stored in its result; a quotient that is not finite (L_i = L_0, R_0 = 0) is stored as NaN.
constexpr int kQuantumYieldColumns = 10;
BOOL ComputeQuantumYields(CCompareViewData* vd);
// The cell text of a quantum yield: "%.2lf", "---" when not finite, empty for the reference.
std::string QuantumYieldCell(int entry, double value);

class CGridView : public QWidget {
 public:
  explicit CGridView(QWidget* parent);
  ~CGridView() override;

  void SetViewData(CCompareViewData* vd) { vd_ = vd; }
  void SetManager(CCompareMng* m) { mng_ = m; }
  CCompareViewData* ViewData() const { return vd_; }
  CCompareMng* Manager() const { return mng_; }
  CListViewEx* List() const { return list_; }
  HWND Handle() const { return hwnd_; }
  // The rename dialog: shows the name, answers false on cancel (tests replace it).
  std::function<bool(std::string& name)> renameDialog;

  virtual int InitColumnWidths(int kind);
  virtual BOOL CreateList(int kind);
  virtual BOOL ClearList();
  virtual BOOL InsertColumns();
  virtual BOOL AddNewRows();
  virtual BOOL UpdateValues();
  int GetSelectedItem(BOOL visibleOnly) const;
  int GetSelection(BOOL visibleOnly, int* flags, int count) const;
  BOOL Print(QPainter* painter, const RECT* rect);
  static BOOL DrawCell(QPainter* painter, const QRect& rect, const std::string& text, COLORREF colour);
  int DestroyList();
  const std::vector<int>& ColumnWidths() const { return widths_; }
  // The columns as wide as their titles and values need (at least the kind's widths).
  void FitColumns();
  // The double-click of the list: the rename of the selected row.
  void Rename();

  static const char* ColumnTitle(int column);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  std::vector<int> widths_;

 private:
  BOOL updateQuantumYields();

  CCompareViewData* vd_ = nullptr;
  CCompareMng* mng_ = nullptr;
  CListViewEx* list_ = nullptr;
  HWND hwnd_ = 0;
};

}  // namespace orvex::framework
