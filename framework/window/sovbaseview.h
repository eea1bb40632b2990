// The graph view of a measurement window: one row of the window's splitter, hosting one
// graph control of a graph module (through the application's graph binding) and an
// information bar at its right edge. It shows one display kind of the window's data-pool
// group: the spectra of one block kind, a time profile or a 3-D stack; it owns the graph's
// cursors and marks, its zoom and scroll state and the graph's pop-up menu.
//
// The view never owns measured data: the arrays it draws are borrowed from the data pool
// or held in the curve records of its view settings, which belong to the window's
// control. Everything runs on the user-interface thread; the window calls UpdateData when
// it handles a frame-ready message.
//
// The time-profile and 3-D forms live in time_view.cpp, the cursor information and the
// marks in cursor_info.cpp; the output operations are virtual slots here whose base forms
// do nothing (or give the answer beside each).
#pragma once

#include <QWidget>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/core/model.h"
#include "framework/core/sbmem.h"
#include "framework/kit/graph_binding.h"
#include "framework/numeric/cursor_analysis.h"
#include "framework/output/view_output.h"
#include "framework/window/info_bar.h"
#include "framework/window/time_view.h"
#include "framework/window/viewdata_link.h"

class QPainter;

namespace orvex::framework {

class CSovBaseFrm;
class CSovBaseApp;

class CSovBaseView : public QWidget {
 public:
  explicit CSovBaseView(QWidget* parent = nullptr);
  ~CSovBaseView() override;

  HWND WindowHandle() const { return hwnd_; }
  HWND GraphHandle() const { return graph_; }
  CSovMesGrpViewData* ViewData() const { return viewData_; }
  CSovInfoBar* InfoBar() const { return infoBar_.get(); }
  CSovMesSbGraph* Binding() const { return binding_; }
  int PaneIndex() const { return pane_; }
  // Set by the frame when it creates the pane.
  void Attach(CSovBaseFrm* frame, CSovMesModule* module, CSovMesControl* control, int pane);
  void SetViewData(CSovMesGrpViewData* data) { viewData_ = data; }
  void ForgetBinding() { binding_ = nullptr; }
  void ZeroAnalysis();
  uint16_t Kind() const { return viewData_ ? viewData_->wKind : 0; }

  virtual BOOL CreateGraph(CSovMesSbGraph* binding, uint16_t kind, int extra);
  virtual int DestroyGraph();
  virtual BOOL CreateInfoBar(CSovMesGrpViewData* data);
  virtual BOOL GetScaleRange(double* minimum, double* maximum);
  virtual BOOL ClearGraph(int);
  virtual BOOL BuildGraphs(CSovMesSbMem* pool, int group);
  virtual BOOL ShowSpectrum(CSovMesSbMem* pool, int group, int frame);
  virtual BOOL ShowCurrentSpectrum(CSovMesSbMem* pool, int group, int frame);
  virtual int Redraw();
  virtual BOOL GetCursors(int* index1, double* x1, double* y1, int* index2, double* x2, double* y2);
  // The time-profile form (time_view.cpp).
  virtual BOOL BuildTimeProfile(CSovMesSbMem* pool, int group, int index1, int index2);
  virtual BOOL UpdateTimeProfile(CSovMesSbMem* pool, int group, int index1, int index2);
  virtual BOOL GetTimeCursors(int* timeIndex, double* timeX, double* timeY, int* index1, double* x1, double* y1,
                              int* index2, double* x2, double* y2);
  virtual BOOL GetCursor(int n, int* id, int* index, double* x);
  virtual BOOL Show3DGraph(CSovMesSbMem* pool, int group);
  virtual BOOL Update3DGraph(CSovMesSbMem* pool, int group) { return Show3DGraph(pool, group); }
  virtual int BuildCompareView() { return 1; }
  virtual int ShowCompareView() { return 1; }
  virtual int UpdateMarks();
  // Peak and trough marks, spectrum information (cursor_info.cpp).
  virtual int UpdatePeakMarks();
  virtual int UpdateTroughMarks();
  virtual int HitTestCursor(int x, int y);
  virtual BOOL UpdateGraph(const RECT* rect);
  virtual BOOL SetZoomTracker(BOOL on);
  virtual BOOL SetScale(BOOL fixX, const double* xRange, BOOL fixY, const double* yRange);
  virtual BOOL ShowInfoBar(BOOL show);
  virtual BOOL ShowLabels(BOOL show);
  virtual BOOL ShowGrid(BOOL show);
  virtual BOOL ShowCursors(BOOL show);
  virtual BOOL FitCursors();
  virtual BOOL ScrollGraph(int direction);
  virtual void SetInfoValue(int percent);
  virtual BOOL ApplyGraphParameter(CSovMesSbGraph* binding, HWND graph, const CSovMesGraphParameter& param);
  virtual BOOL SetGraphData(CSovMesSbMem* pool, int group, uint16_t kind, int frame, const CSovMesGraphParameter& param);
  virtual void SetAnalysisType(int type);
  virtual BOOL ResetData();
  virtual int UpdateData(int full);
  virtual void UpdateInfoByKind();
  virtual int BuildByKind();
  virtual BOOL FormatValueText(char* buffer, int size, const tagSOVMES_RANGE_ANALYSIS& result,
                               const CSovMesGraphParameter& param);
  // The time information text; param carries the x and y unit types to print.
  virtual BOOL FormatValueText2(char* buffer, int size, const tagSOVMES_TIME_ANALYSIS& result,
                                const CSovMesGraphParameter& param);
  virtual BOOL UpdateSpectrumInfo();
  virtual int UpdateTimeMarks();
  virtual int Update3DInfo() { return 1; }
  virtual int KindToBlock(uint16_t kind) const;
  virtual RECT* GetGraphRect(RECT* out);
  virtual RECT* GetInfoBarRect(RECT* out);
  // The output commands of the pop-up menu (framework/window/view_commands.cpp).
  // The curves the view puts out: line 0, and line 1 as well for a time profile of the
  // quantity at both cursors (type 2).
  virtual std::vector<OutputCurve> OutputCurves();
  // The view's picture: the graph and the information text beside it.
  virtual QImage ViewPicture();
  virtual BOOL CopyDataToClipboard();
  virtual int CopyImageToClipboard();
  // The control's save as data; FALSE without view data, for Cancel and (with the box
  // "Could not save a file.") when nothing was written.
  virtual BOOL SaveDataToFile();
  virtual BOOL SaveImageToFile();
  virtual int SendToComparison() { return 1; }
  // Delete: the frame's KillData. 1.
  virtual int OnFrameCommand();
  virtual BOOL CopyFirstValue(int which);
  // The pieces of the printed page (framework/window/view_print.cpp). The information of
  // kind is the text of the view's last analysis (spectrum or time profile) with its own
  // graph parameter, under "  Information"; a 3-D kind draws nothing. The list of frames
  // (for a kind with a data bit) shows the frames selected for display and the current
  // one with their times. The height the information used goes to height.
  virtual BOOL DrawInformation(QPainter* painter, const RECT& rect, uint16_t kind, int* height);
  virtual BOOL DrawList(QPainter* painter, const RECT& rect, uint16_t kind);
  BOOL DrawDateTime(QPainter* painter, const RECT& rect, std::time_t time);
  BOOL DrawFileInfo(QPainter* painter, const RECT& rect, const char* name, const char* comment);
  BOOL DrawValues(QPainter* painter, const RECT& rect, const char* text);
  // The graph module prints the view's graph into rect; FALSE without a graph.
  BOOL PrintGraph(QPainter* painter, const RECT& rect);
  virtual void MoveCursor(int n, int delta, BOOL all);
  // The commands of the information bar's controls (1801 to 1803 of the time bar).
  virtual void OnInfoCommand(int id, int code);
  const tagSOVMES_RANGE_ANALYSIS& SpectrumAnalysis() const { return spectrumAnalysis_; }
  // With four cursors: the two-range analysis of the information (SpectrumAnalysis is its
  // range 1).
  const tagSOVMES_RANGE_RESULT& RangeResult() const { return rangeResult_; }
  // The cursor indices (-1: none, the first or the last point) and the level in percent of
  // the last spectrum analysis; false before the first.
  bool AnalysedRange(int* index1, int* index2, double* percent) const {
    if (!analysedRange_) return false;
    if (index1) *index1 = analysedIndex1_;
    if (index2) *index2 = analysedIndex2_;
    if (percent) *percent = analysedPercent_;
    return true;
  }
  const tagSOVMES_TIME_ANALYSIS& TimeAnalysis() const { return timeAnalysis_; }
  TimeProfileCache& ProfileCache();

  // The window procedure: graph notifications 2025 to 2045 and the pop-up commands.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The pop-up commands 40003 to 40008.
  virtual BOOL OnCommand(int id);
  // The key handling of the arrow keys (key codes of the platform: left, right, up, down).
  void KeyDown(int key, bool ctrl);
  void KeyUp() { keyRepeat_ = false; }
  // The pop-up menu's item ids and texts in the module's language (for the tests and the
  // menu itself).
  static std::vector<std::pair<int, std::string>> MenuItems();

  // The fixed positions of the fitted cursors (current or older framework build).
  static std::pair<double, double> PlacementFractions();

  // 4 when the application chose four cursors (two ranges), else 2.
  int CursorCount() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

  CSovBaseApp* App() const;
  bool IsSpectrumKind() const;
  // x values of the group converted to the unit (channel numbers for 1); false when the
  // conversion fails.
  bool FillXValues(std::vector<double>& x, const double* groupX, int points, int unit, double excitation);
  // Places cursors 1 and 2 on line 0 when neither exists in the graph (see FitCursors).
  void PlaceCursors(bool applyFixAfter);
  void PlaceFourCursors(bool applyFixAfter);
  // Whether new cursors go to the stored positions: the setting asks for them (or the view
  // does, through storedCursorsFirst_) and the view has not applied them yet.
  bool UseStoredCursors() const;
  void ReadCursorsBack();
  // The time cursor of a trend on line 0 (of points measured points) when it has none and
  // the times span more than 0.0001; then every time-view cursor's point and position read
  // back.
  void PlaceTimeCursor(CGrpLineData* l0, int points);
  // The cursor records (time marker and the cursors) the view keeps, grown to CursorCount.
  void EnsureCursorRecords();
  // The stored point indexes of cursors 3 and 4 of a measurement window's views.
  static constexpr int kCursorPosVal3 = 400, kCursorPosVal4 = 760;
  void ApplyFixedScales(const CSovMesGraphParameter& p);
  void Layout();
  void OnDragMessage(UINT msg, LPARAM lParam);
  void OnZoomDone();

  CSovBaseFrm* frame_ = nullptr;
  CSovMesModule* module_ = nullptr;
  CSovMesControl* control_ = nullptr;
  int pane_ = -1;
  CSovMesGrpViewData* viewData_ = nullptr;
  CSovMesSbGraph* binding_ = nullptr;
  CSovMesSbMem* pool_ = nullptr;
  HWND graph_ = 0;
  std::unique_ptr<CSovInfoBar> infoBar_;
  tagSOVMES_RANGE_ANALYSIS spectrumAnalysis_{};
  tagSOVMES_RANGE_RESULT rangeResult_{};
  bool analysedRange_ = false;
  int analysedIndex1_ = -1, analysedIndex2_ = -1;
  double analysedPercent_ = 0.0;
  tagSOVMES_TIME_ANALYSIS timeAnalysis_{};
  // The time profile's values per frame and the 3-D view's x values.
  std::shared_ptr<TimeProfileCache> profileCache_;
  std::vector<double> stackX_;
  bool keyRepeat_ = false;
  // Set by a derived view around its spectrum display to place new cursors at the stored
  // positions whatever the setting says; read and written on the user-interface thread
  // only (the graph parameters are copied by a worker's save).
  bool storedCursorsFirst_ = false;

 private:
  HWND hwnd_ = 0;
  std::vector<double> work_;
};

}  // namespace orvex::framework
