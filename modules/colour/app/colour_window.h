// The colour measurement window as the colour application reaches it: the framework's
// measurement window plus the colour frame's own operations. The colour frame
// (CSovMesFrm) implements it; until it lands, test windows do.
//
// Threads: OnUnitFrame and IsSendToComparison are called on the device's worker threads
// (like the framework's posts); everything else on the user-interface thread.
//
// The end of a run: on WM_SOVMES_MEASUREEND the window puts its control back to idle
// (measurement state and kinds 0) once the module holds no status of the window.
#pragma once

#include <vector>

#include "framework/core/graph_parameter.h"
#include "framework/core/window.h"

namespace orvex::colour {

class CColourWindow : public framework::CSovMesWindow {
 public:
  // The window's control is registered with its view data: the window builds itself on
  // it; false when it cannot (the application then drops the window and its control).
  virtual bool OnControlReady() { return true; }
  // A frame of the window's run has arrived (FrameReceived): the window computes its
  // result block (CChromixApp::ComputeResultFrame does it for it).
  virtual void OnUnitFrame(int frame, int unit, bool reference) = 0;
  // The data bar's "Send to Comparison analysis".
  virtual bool IsSendToComparison() { return false; }
  // The frame's setup dialog (the colour setup dialog).
  virtual void ShowSetupDialog() {}
  // The window's screen rectangle and its panes' heights (save and load of a data file).
  virtual RECT ScreenRect() { return RECT{0, 0, 0, 0}; }
  virtual void SetScreenRect(const RECT&) {}
  virtual std::vector<int> PaneHeights() { return {}; }
  virtual void SetPaneHeights(const std::vector<int>&) {}
  // The graph settings the window's views of a kind use, when the window keeps them apart
  // from the control's view data (false: the control's are the window's); and back.
  virtual bool GetViewGraphParameter(uint16_t kind, framework::CSovMesGraphParameter* param) { return false; }
  virtual void SetViewGraphParameter(uint16_t kind, const framework::CSovMesGraphParameter& param) {}
  // The frame's measure-bar button (2101 Measure, 2103 Monitor) checked or released.
  virtual void CheckMeasureButton(int id, BOOL on) {}
  // A select-bar button's check state, and its press (the view it selects shown).
  virtual BOOL IsSelectButtonChecked(UINT id) { return 0; }
  virtual void PressSelectButton(UINT id) {}
  // The DAZU update of a set (message 2126, sent without waiting).
  virtual void PostDAZUUpdate(int set) {}
  // The range the window's colour view analyses: its two cursors' point indices and its
  // level in percent, readable from any thread (the view keeps them in atomics); false for a
  // window without such a view.
  virtual bool AnalysisRange(int* index1, int* index2, double* percent) { return false; }
};

}  // namespace orvex::colour
