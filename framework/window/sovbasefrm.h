// The frame of one measurement window: from top to bottom the tool bar of graph
// commands, the measurement bar (Measure, Monitor, Reference, Dark, Setup), the data bar,
// the select bar (which kinds are shown), a splitter with one view per row and a status
// bar. It turns bar commands into calls on the application, the control and its views,
// keeps the automatic file name and sample number, and tells the host when it gains or
// loses the focus and when it goes.
//
// The window is a child widget of the host's view with a registered handle; the host's
// view puts it into an MDI child frame (title bar, moving, sizing, raising and activating
// on a click, close box) and tells it with WM_MDIACTIVATE when it becomes the active one.
// The frame does not own the module, the control or any measured data; it owns its bars,
// its splitter and its views.
//
// Threads: everything runs on the user-interface thread except PostFrameReady and
// PostMeasureEnd (CSovMesWindow), which the module's hooks call on the device's worker
// thread; the two messages are handled by WindowProc.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/model.h"
#include "framework/core/window.h"
#include "framework/window/bars.h"
#include "framework/window/sovbaseview.h"

class QSplitter;
class QStatusBar;

namespace orvex::framework {

class CSovBaseApp;

// The display-mask rule of a window that shows its kinds by mask (first = the lowest
// single kind of mask, m = mask without remove): a special bit in add gives first | add;
// a single bit in add replaces the single kind of a special view in m, else joins m;
// no add gives m; a result without any of the keeping kinds (the single kinds unless a
// frame adds its own) is 0.
uint16_t CombineDisplayMask(uint16_t mask, uint16_t add, uint16_t remove, uint16_t keeping = 0x00FF);

// Bar ids.
constexpr UINT kToolBarId = 0xE800;
constexpr UINT kStatusBarId = 0xE801;
constexpr UINT kMeasureBarId = 0xE802;
constexpr UINT kSelectBarId = 0xE803;
constexpr UINT kSplitterId = 0xE900;
constexpr UINT kDataBarId = 201;

// Host command codes the window sends.
constexpr uint16_t kHostDestroyWnd = 800;
constexpr uint16_t kHostDarkMes = 801;
constexpr uint16_t kHostFocus = 802;

// The document of a measurement window: the window's module object and control,
// borrowed; empty until the window is created and again once it goes.
class CSovBaseDoc {
 public:
  CSovMesModule* pModule = nullptr;
  CSovMesControl* pControl = nullptr;
};

class CSovBaseFrm : public QMainWindow, public CSovMesWindow {
 public:
  explicit CSovBaseFrm(QWidget* parent);
  ~CSovBaseFrm() override;

  // The module's CreateUI: module and control borrowed, the window made with its bars and
  // views. -1 when the window could not be created (a bar failed), 0 when it was.
  int Create(CSovMesModule* module, CSovMesControl* control, const char* title);
  // The place and size of a new measurement window in the host's view: the default
  // rectangle of an overlapped window there (platform::defaultChildRect, cascaded), 60 % of
  // its width and 80 % of its height.
  void PlaceInView(const QWidget* view);
  int IsCreated() const { return created_; }
  CSovMesModule* Module() const { return module_; }
  CSovMesControl* Control() const { return control_; }
  const CSovBaseDoc& Document() const { return document_; }
  CSovBaseDataBar* DataBar() const { return dataBar_; }
  CCustomToolBar* MeasureBar() const { return measureBar_; }
  CCustomToolBar* SelectBar() const { return selectBar_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QSplitter* Splitter() const { return splitter_; }
  QAction* ToolAction(int id) const;
  int FocusedRow() const { return focusedRow_; }
  void SetFocusedRow(int row) { focusedRow_ = row; }
  int SavedReferenceCount() const { return savedReferenceCount_; }
  void RememberReferenceCount(int count) override { savedReferenceCount_ = count; }

  // CSovMesWindow.
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override { ResetAllViews(); }
  void SetTitleText(const char* text) override;
  BOOL SetDisplayMask(uint16_t mask) override;
  void RecalcAndUpdate() override;
  void UpdateAllViews() override;
  int MakeAutoFileName() override;
  void OnMeasureStart(uint16_t type) override;
  void OnMeasureEnd(uint16_t type) override;
  int NextFileNumber() override;
  int GetFileName(char* buffer, int size) override;
  int SetFileName(const char* path, int size) override;
  void SaveBarState(const std::string& section) override;
  // The view of kind (a bit of the display mask) draws its band of the printed page.
  int PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band, const RECT* footer) override;
  int PrintFooterHeight(QPainter& painter, int width) override;
  // A band's body (without the date line and the footer): the graph, and at its right the
  // information and the list when the view shows its information panel.
  virtual void PrintBand(CSovBaseView& view, QPainter& painter, uint16_t kind, const RECT& band);
  // The view that prints kind: a spectrum kind's own view, a special kind's view; null
  // when the window shows none.
  CSovBaseView* PrintedView(uint16_t kind);
  BOOL HasDataBar() const override { return dataBar_ ? 1 : 0; }
  // The data table opened over the window: the data bar's browsing texts are cleared (the
  // recalculation that follows shows them again).
  void OnTableOpened() override;
  // The frame's rectangle (its MDI child's, when the host's view put it in one) in the
  // client coordinates of the host's view.
  BOOL GetPlacement(RECT* rect) const override;
  // WM_CLOSE: the close request, unless the window closes already.
  void CloseByModule() override;
  void RunModuleSetup() override { ShowSetupDialog(nullptr); }

  // The view class of the window's rows; a module's frame gives its own.
  virtual CSovBaseView* CreateView(QWidget* parent) { return new CSovBaseView(parent); }

  virtual int GetViewCount();
  virtual CSovBaseView* GetViewByKind(uint16_t kind);
  virtual CSovBaseView* GetView(int index);
  virtual void EqualizePanes();
  // Whether a display-mask change makes the panes equally high after each single-kind view
  // and after emptying the rows left over (the time-profile, 3-D and comparison-analysis
  // views always do); a build may keep the pane heights there.
  virtual bool EqualizesEachView() const { return true; }
  virtual BOOL CreateToolBar();
  virtual BOOL CreateMeasureBar();
  virtual BOOL CreateSelectBar();
  // Bars of a module's frame made after the select bar (before the status bar); a failure
  // makes the window's creation fail. The framework has none.
  virtual BOOL CreateFurtherBars() { return 1; }
  // Those bars, docked at the top after the select bar in this order.
  virtual std::vector<QToolBar*> FurtherBars() const { return {}; }
  // After the window's first update (choose button, data bar, kind mask, measure buttons),
  // before the data bar gets the sample name: a module's frame sets its own bars' states.
  virtual void OnCreated() {}
  // The select bar's spectral buttons in bar order, each with the module's capability for
  // it (id 0: an empty slot, always there).
  struct SelectEntry {
    UINT id;
    int cap;
  };
  std::vector<SelectEntry> BaseSelectEntries() const;
  virtual BOOL CreateDataBar();
  virtual BOOL CreateStatusBar();
  virtual void EnableToolButton(int id, BOOL on);
  virtual void CheckToolButton(int id, BOOL on);
  virtual void EnableMeasureButton(int id, BOOL on);
  virtual void CheckMeasureButton(int id, BOOL on);
  virtual void ShowMeasureButton(int id, BOOL on);
  virtual BOOL IsMeasureButtonChecked(int id);
  virtual void EnableSelectButton(int id, BOOL on);
  virtual void CheckSelectButton(int id, BOOL on);
  virtual void ScrollGraphs(int direction);
  virtual void SelectFrame(int frame);
  virtual int OnGroupFrame(int group, int value) { return 0; }
  virtual int OnUnitFrame(int value, int unit, int flag);
  virtual int KillData();
  virtual uint16_t CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove);
  virtual int CallHost(int code, void* data, int value1, int value2);
  // Fills the time view's analysis list with the quantities switched on; each entry
  // carries its analysis type (its position in the full list) as its item data, and the
  // stored type is selected. FALSE without a shown time view or the settings of its kind.
  virtual BOOL UpdateCursorInfo();
  virtual BOOL SetDataBarScroll(int position);
  virtual void RedrawViews();
  virtual void RefreshKindViews();
  virtual void ResetView(int index);
  virtual void ResetAllViews();
  virtual int SendGraphText(const char* text);
  virtual BOOL StartMeasurement(uint16_t kinds, uint16_t type);
  virtual void StopMeasurement();
  virtual BOOL IsSendToCompareChecked();
  virtual BOOL ClearAllViewData();
  // The tool-bar commands (framework/window/commands.cpp).
  virtual void OnZoom();
  virtual void OnUnzoom();
  virtual void OnPrint();
  virtual void OnInformation();
  virtual void OnShowLabel();
  virtual void OnShowGrid();
  virtual void OnShowCursor();
  virtual void OnFitCursor();
  virtual void OnChooseData();
  // Deletes the current frame after asking; refused while measuring, while the data table
  // is open and without a current frame. The count changes only when the data pool
  // deleted the block.
  virtual void OnKillData();
  virtual void OnUp() { ScrollGraphs(3); }
  virtual void OnDown() { ScrollGraphs(2); }
  virtual void OnLeft() { ScrollGraphs(0); }
  virtual void OnRight() { ScrollGraphs(1); }
  virtual void OnPlotOptions();
  // Re-bins every spectrum of the group onto an even step and replaces the group; refused
  // while measuring, for fewer than two points, without an x axis or for a grid of fewer
  // than two points. A failed run leaves the old group and frees the new one.
  virtual void OnDeltaLambda();
  // One block of the delta-lambda run onto the grid of step (the module's Rebin).
  virtual BOOL RebinBlock(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& newX,
                          std::vector<double>& newY, double step);
  virtual void OnSmoothing();
  virtual void OnDifferentiation();
  virtual void OnParameters();
  virtual void OnMeasure();
  virtual void OnMonitor();
  virtual void OnReference();
  virtual void OnDark();
  virtual void OnSetup() { ShowSetupDialog(this); }
  virtual void ToggleDisplayKind(uint16_t kind);
  virtual void ToggleData() { ToggleDisplayKind(0x0001); }
  virtual void ToggleReference() { ToggleDisplayKind(0x0002); }
  virtual void ToggleResult() { ToggleDisplayKind(0x0004); }
  virtual void ToggleAbsorbance() { ToggleDisplayKind(0x0010); }
  virtual void ToggleTimeView();
  virtual void Toggle3DView();
  virtual void OnClearFileNumber();
  virtual void OnToolCommand(UINT id);
  virtual void OnMeasureCommand(UINT id);
  virtual void OnSelectCommand(UINT id);
  virtual void OnGraphSetup(int view) { GraphSetupDialog(view, nullptr); }
  virtual void ShowSetupDialog(QWidget* parent) {}
  virtual void UpdateChooseButton();
  virtual void ResetDataBar();
  virtual void ApplyKindMask();
  virtual void UpdateMeasureButtons();
  virtual int AddSampleName(const char* name) { return -1; }
  virtual void ClearSampleNames() {}
  virtual void GraphSetupDialog(int view, QWidget* parent);
  virtual void UpdateByType(uint16_t type);
  virtual int GetFileNumber();
  virtual int GetSampleName(char* buffer, int size);
  virtual void SetDataBarTitle(const char* text);
  virtual int GetSampleText(char* buffer, int size);
  virtual BOOL SetWindowTitle(const char* text);
  virtual void SetDataCount(int n);
  virtual void SetDataPosition(int position);
  virtual int GetDataPosition(int* maximum);
  virtual int SelectSampleName(const char* name) { return -1; }
  virtual int GetDataBarText(char* buffer, int size) { return -1; }

  // The window procedure: the two messages of the hooks, WM_CLOSE, WM_MDIACTIVATE and
  // WM_COMMAND.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Commands by id (the bars' buttons, the data bar's Clear).
  virtual void OnCommand(UINT id);
  virtual LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnMeasureEndMessage(WPARAM wParam, LPARAM lParam);
  // The close request (close box, WM_CLOSE): refused while the window measures; otherwise
  // the window tells the module and the host that it goes, and is deleted.
  virtual bool OnCloseRequest();
  // The destruction notice to the module's DestroyUI and the host; at most once.
  void NotifyDestroyWnd();
  bool IsClosing() const { return closing_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // The client area: the splitter with the rows the select-bar capabilities call for.
  virtual BOOL OnCreateClient();
  // The splitter with rows views of CreateView, of even heights.
  BOOL CreateRows(int rows);
  // The single kinds of mask, one a row from the top on graph (2-D), each with its view data
  // of control and its info bar; answers the number of rows used.
  size_t ShowSingleKinds(CSovMesControl* control, uint16_t mask, CSovMesSbGraph* graph);
  // The rows from row on left without graph and data; the panes laid out again.
  void ClearRowsFrom(size_t row);
  // The kinds of which a display mask must show one to stay (CalcDisplayMask clears any
  // other): the single kinds; a module's frame may add its own.
  virtual uint16_t KeepingKinds() const { return 0x00FF; }
  // A kind of the upper byte (time, 3-D, a module's own) on alone with the first single kind
  // shown, or off again; the buttons follow.
  void ToggleSpecialKind(uint16_t kind);
  CSovBaseApp* App() const;
  CSovMesGraphParameter* KindParam(uint16_t kind);
  // The rule for switches: on when the settings of any single kind have the flag on; the
  // opposite is set in every kind's settings and in every shown kind's view (apply) and
  // checks the button. Answers the new state.
  int SwitchFlag(int CSovMesGraphParameter::*flag, int button, BOOL (CSovBaseView::*apply)(BOOL));

  int created_ = 0;
  CSovBaseDoc document_;
  CSovMesModule* module_ = nullptr;
  CSovMesControl* control_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  CSovBaseDataBar* dataBar_ = nullptr;
  CCustomToolBar* measureBar_ = nullptr;
  CCustomToolBar* selectBar_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  std::vector<CSovBaseView*> views_;
  std::map<int, QAction*> toolActions_;
  int focusedRow_ = 0;
  int savedReferenceCount_ = 0;
  bool closing_ = false;
  bool notified_ = false;

 private:
  HWND hwnd_ = 0;
};

}  // namespace orvex::framework
