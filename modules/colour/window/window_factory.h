// The colour application's measurement windows: the window object the application owns
// (CColourFrameWindow) over the colour frame it forwards to, and the window factory that
// makes both (set into the application by the colour module).
//
// The application owns the window object; the object owns the frame until the frame's close
// request, after which the frame deletes itself. Either end forgets the other when it goes.
//
// Threads: OnUnitFrame, IsSendToComparison, IsDrawing and the two posts run on the device's
// worker threads and never touch the frame's widgets; everything else on the user-interface
// thread.
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>

#include "modules/colour/app/app.h"
#include "modules/colour/window/colour_frame.h"

namespace orvex::colour {

class CColourFrameWindow : public CColourWindow {
 public:
  CColourFrameWindow(CChromixApp& app, CChromixControl& control, CSovMesFrm* frame);
  ~CColourFrameWindow() override;

  CSovMesFrm* Frame() const { return frame_; }
  // The frame is going (its destructor).
  void FrameGone() { frame_ = nullptr; }

  // CSovMesWindow.
  HWND WindowHandle() const override { return hwnd_; }
  // The PL/EL build's measurement end: message 2126.
  UINT MeasureEndMessage() const override;
  void ResetViews() override;
  void SetTitleText(const char* text) override;
  BOOL SetDisplayMask(uint16_t mask) override;
  void RecalcAndUpdate() override;
  void UpdateAllViews() override;
  int MakeAutoFileName() override;
  void OnMeasureStart(uint16_t type) override;
  void OnMeasureEnd(uint16_t type) override;
  int NextFileNumber() override;
  void RememberReferenceCount(int count) override;
  int GetFileName(char* buffer, int size) override;
  int SetFileName(const char* path, int size) override;
  int PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band, const RECT* footer) override;
  void SaveBarState(const std::string& section) override;
  std::string GetTitleText() const override;
  BOOL HasDataBar() const override;
  void OnTableOpened() override;

  // CColourWindow.
  bool OnControlReady() override;
  void OnUnitFrame(int frame, int unit, bool reference) override;
  bool IsSendToComparison() override { return sendToComparison_.load(std::memory_order_acquire); }
  void ShowSetupDialog() override;
  RECT ScreenRect() override;
  void SetScreenRect(const RECT& rect) override;
  std::vector<int> PaneHeights() override;
  void SetPaneHeights(const std::vector<int>& heights) override;
  void PostDAZUUpdate(int set) override;
  void CheckMeasureButton(int id, BOOL on) override;
  BOOL IsSelectButtonChecked(UINT id) override;
  void PressSelectButton(UINT id) override;
  // The spectrum, time and 3-D views keep their graph settings in the frame's view data; the
  // colour views use the control's.
  bool GetViewGraphParameter(uint16_t kind, framework::CSovMesGraphParameter* param) override;
  void SetViewGraphParameter(uint16_t kind, const framework::CSovMesGraphParameter& param) override;
  // The range of the sample view's last analysis, kept for any thread.
  bool AnalysisRange(int* index1, int* index2, double* percent) override;
  void SetAnalysisRange(int index1, int index2, double percent);

 private:
  CChromixApp& app_;
  CChromixControl& control_;
  CSovMesFrm* frame_;
  HWND hwnd_;
  std::atomic<bool> sendToComparison_{false};
  // Both cursor indices in one word (index1 high, index2 low), so that a reader sees a pair.
  std::atomic<uint64_t> analysisCursors_{0};
  std::atomic<double> analysisPercent_{0.0};
  std::atomic<bool> hasAnalysisRange_{false};
};

// The factory of the colour measurement windows (frames sized to 60 % of the host view's
// width and 80 % of its height).
ColourWindowFactory MakeColourWindowFactory();

}  // namespace orvex::colour
