// The comparison window of a measure module: a pop-up owned by the host's window, with a
// tool bar, the data-kind select bar and a status bar, split into the comparison graph
// (top) and the value grid (bottom). It shows one data kind at a time from the module's
// comparison manager and tells the module when it closes.
//
// Window messages (on its handle): WM_SOVMES_CMPCURSOR 1280 (a cursor drag moved; queued
// at most once at a time), WM_SOVMES_CMPUPDATE 1281 (the comparison changed: wParam 1 new
// entries only, 0 everything), WM_SOVMES_CMPCLEAR 1282, WM_COMMAND 2000-2099 (tool bar) and
// 2200-2299 (select bar). WM_SOVMES_FRAMEREADY and WM_SOVMES_MEASUREEND (PostFrameReady,
// PostMeasureEnd, callable from any thread) reach the handle and are not handled.
//
// The select bar is a CCustomToolBar (id 59395) with the slots 2201, 2203, 2205, 2207 and
// 2100: a push button (80 x 20) for each of the first four kinds the module supports, from
// the left; the last slot stays an empty button. A module's frame adds its own buttons
// with AddSelectButton; when the free slots run out, each gets a slot of its own before
// the last one. The buttons send WM_COMMAND with their id to the window's handle.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "framework/compare/compare_view.h"
#include "framework/window/bars.h"
#include "platform/language.h"

class QSplitter;
class QToolBar;
class QPushButton;
class QAction;

namespace orvex::framework {

constexpr int kCompareSelectBarId = 59395;
constexpr int kCompareToolBarId = 129;
constexpr int kOpmcmdPrint = 900;

class CCompareFrm;

// What the window needs of its module.
class CCompareHost {
 public:
  virtual ~CCompareHost() = default;
  // The select-bar capabilities: 0 data, 1 reference, 2 result, 3 absorbance.
  virtual bool SupportsKind(int which) const = 0;
  // The window closes: the module forgets it.
  virtual void ComparisonClosed(CCompareFrm* frame) = 0;
  // The module's host call-back (print: code 900, 0, the frame's handle, 1).
  virtual LRESULT CallHost(int code, WPARAM wParam, HWND window, int flag) = 0;
};

// The text of a tool-bar or select-bar id in a language ("status\ntool tip" for the tool
// bar; the button text for the select bar), "" for an unknown id.
std::string compareText(int id, platform::Language language);

class CCompareFrm : public QMainWindow {
 public:
  CCompareFrm(CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph, platform::Language language);
  ~CCompareFrm() override;

  // The whole opening: the window owned by hostWindow, sized to 60 % of its client area,
  // shown, panes equalised, the display kind shown.
  static CCompareFrm* Open(QWidget* hostWindow, CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph,
                           platform::Language language);
  // The same opening for a frame made already (a module's own frame class).
  static CCompareFrm* Open(QWidget* hostWindow, CCompareFrm* frame);

  int GetViewCount() const { return 2; }
  CCompareView* GetGraphView() const { return graphView_; }
  CGridView* GetGridView() const { return gridView_; }
  void EqualizePanes();
  int SetCompareMng(CCompareMng* m) { mng_ = m; return 1; }
  BOOL Print(QPainter* painter, const RECT* rect);
  void EnableToolButton(int id, BOOL on);
  void CheckToolButton(int id, BOOL on);
  bool IsToolButtonChecked(int id) const;
  bool IsToolButtonEnabled(int id) const;
  void EnableSelectButton(int id, BOOL on);
  void CheckSelectButton(int id, BOOL on);
  bool IsSelectButtonChecked(int id) const;
  QPushButton* SelectButton(int id) const;
  BOOL ScrollGraph(int direction) { return graphView_ ? graphView_->ScrollGraph(direction) : FALSE; }
  // WM_SOVMES_FRAMEREADY / WM_SOVMES_MEASUREEND with the two arguments to the window's
  // own handle; the caller does not wait. FALSE when the window is gone.
  virtual BOOL PostFrameReady(WPARAM wParam, LPARAM lParam);
  virtual BOOL PostMeasureEnd(WPARAM wParam, LPARAM lParam);
  // The display-mask rule of the measurement window (CombineDisplayMask).
  virtual WORD NormalizeKindMask(WORD kinds, WORD add, WORD remove);
  virtual BOOL SetDisplayKind(WORD kind, BOOL keep);
  void UpdateGraphView();
  void UpdateGridView(BOOL redrawAxes);
  void ClearGraph() {
    if (graphView_) graphView_->ClearGraph();
  }
  // code when the framework's cursor-information labels have one for it (0 to 11), else -1.
  virtual int CheckInfoCode(int code);
  void OnToolCommand(UINT id);
  // Tool button 2003: nothing here (a module's frame shows its information bar).
  virtual void OnInformation() {}
  virtual void OnSelectCommand(UINT id);
  void SelectKind(WORD kind);
  virtual void UpdateGraphButtons();
  virtual void UpdateDataKindButtons();
  void UpdateButtons() {
    UpdateGraphButtons();
    UpdateDataKindButtons();
  }
  void OnGraphSetup(QWidget* parent);
  void OnKillData();
  void OnPlotOptions();
  void OnParameters();
  void SetTitleText(const char* text);
  int GetSelectedRow(BOOL visibleOnly) const { return gridView_ ? gridView_->GetSelectedItem(visibleOnly) : -1; }
  int GetSelectedRows(BOOL visibleOnly, int* flags, int count) const {
    return gridView_ ? gridView_->GetSelection(visibleOnly, flags, count) : -1;
  }
  // Queues WM_SOVMES_CMPCURSOR unless one is already queued.
  void PostCursorMove(WPARAM wParam, LPARAM lParam);
  HWND Handle() const { return hwnd_; }
  CCompareMng* Manager() const { return mng_; }
  CCustomToolBar* SelectBar() const { return selectBar_; }
  platform::Language Language() const { return language_; }

  // The dialogs of the window's commands; each answers false on cancel. Tests replace them.
  std::function<bool(tagSOVMES_PLOT_ATTRIB& style)> plotOptionsDialog;
  std::function<bool(double& smoothingWidth, double& differentiationOrder)> parametersDialog;
  std::function<bool(QWidget* parent, CSovMesGraphParameter& param, const std::vector<double>* x)> graphSetupDialog;
  // How many WM_SOVMES_CMPCURSOR were handled (for the coalescing).
  int cursorMovesHandled() const { return cursorMoves_; }

 protected:
  // A module's frame class builds its bars and panes itself (CreateClient in its own
  // constructor, where its overrides are in place).
  struct Deferred {};
  CCompareFrm(CCompareHost* host, CCompareMng* mng, CSovMesSbGraph* graph, platform::Language language, Deferred);
  // Tool bar, select bar, status bar, the two panes and the buttons' first state.
  void CreateClient();
  void closeEvent(QCloseEvent* e) override;
  // The messages of the window's handle.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void CreateSelectBar();
  // The select bar with the given slots (0 an empty entry's slot) and the module's
  // buttons of the first four kinds from the left (bit i of kindMask lets kind i's button
  // in); CreateSelectBar uses the five slots 2201, 2203, 2205, 2207 and 2100.
  void CreateSelectBarSlots(const std::vector<UINT>& slotIds, unsigned kindMask = 0xF);
  // The two panes: CCompareView and CGridView here (InstallPanes puts them in place).
  virtual void OnCreateClient();
  void InstallPanes(CCompareView* graph, CGridView* grid);
  // Adds a select-bar push button (80 x 20) that sends WM_COMMAND id to the window; null
  // when it cannot be made.
  QPushButton* AddSelectButton(int id, const std::string& text);
  // An empty entry: it takes the next slot and hosts nothing. FALSE without a select bar.
  BOOL AddSelectGap();
  CSovMesGraphParameter* kindParam() const;

 private:
  void createToolBar();
  QPushButton* hostSelectButton(UINT id, const std::string& text);
  void onCursorMove();
  void toggleFlag(int CSovMesGraphParameter::*field, int id);


 protected:
  CCompareHost* host_;
  CCompareMng* mng_;
  CSovMesSbGraph* graph_;
  platform::Language language_;
  QToolBar* toolBar_ = nullptr;
  CCustomToolBar* selectBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  CCompareView* graphView_ = nullptr;
  CGridView* gridView_ = nullptr;

 private:
  HWND hwnd_ = 0;
  bool cursorQueued_ = false;
  int cursorMoves_ = 0;
};

}  // namespace orvex::framework
