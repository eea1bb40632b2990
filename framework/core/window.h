// The measurement window as the framework core reaches it. The measurement window
// (CSovBaseFrm and each module's CSovMesFrm) derives from this class and implements the
// operations; until then test windows do.
//
// Threads: every operation runs on the user-interface thread except PostFrameReady,
// PostMeasureEnd and IsDrawing, which the module's hooks call on the device's worker
// thread. The two posts deliver WM_SOVMES_FRAMEREADY and WM_SOVMES_MEASUREEND to the
// window's handle without waiting; the drawing flag is atomic, set by the window while it
// handles a frame-ready message, so that the hooks skip frames that arrive meanwhile.
#pragma once

#include <atomic>
#include <string>

#include "framework/core/sovmes_types.h"

class QPainter;

namespace orvex::framework {

class CSovMesWindow {
 public:
  virtual ~CSovMesWindow() = default;

  // The window's handle: its key in every entry point.
  virtual HWND WindowHandle() const = 0;
  virtual void ResetViews() = 0;
  virtual void SetTitleText(const char* text) = 0;
  virtual BOOL SetDisplayMask(uint16_t mask) = 0;
  virtual void RecalcAndUpdate() = 0;
  // The refresh of every view after a data file was loaded.
  virtual void UpdateAllViews() = 0;
  virtual int MakeAutoFileName() = 0;
  virtual void OnMeasureStart(uint16_t type) = 0;
  // The end of a run on the user-interface thread (after WM_SOVMES_MEASUREEND, or at once
  // for a run without units).
  virtual void OnMeasureEnd(uint16_t type) = 0;
  virtual int NextFileNumber() = 0;
  // The reference unit's repeat count before a reference-only run, given back to the unit
  // when that run ends.
  virtual void RememberReferenceCount(int count) {}
  // Copies the automatic file name into buffer; its length, or 0 when it needs size
  // characters or more or buffer is null.
  virtual int GetFileName(char* buffer, int size) = 0;
  virtual int SetFileName(const char* path, int size) = 0;
  // Draws the window's view of one kind into painter inside band, and the header (the
  // date line) when header is given, the footer when footer is (see CSovBaseApp::Print).
  // Answers 1 when the window has a view of that kind; without one nothing is drawn.
  virtual int PrintKind(QPainter& painter, uint16_t kind, const RECT* header, const RECT& band,
                        const RECT* footer) {
    return 0;
  }
  // The height the footer's texts need at the given width in painter; 0 for none.
  virtual int PrintFooterHeight(QPainter& painter, int width) { return 0; }

  // Stores the window's bar states under the section ("TOOLBAR" and the control's number).
  virtual void SaveBarState(const std::string& section) {}

  // The data table (CSovMesControl::OpenTable): its title is the window's title text; it
  // opens only over a window with a data bar; once it is open the data bar clears its
  // fields.
  virtual std::string GetTitleText() const;
  virtual BOOL HasDataBar() const { return 1; }
  virtual void OnTableOpened() {}

  // The window's rectangle in the client coordinates of the host's view (DestroyWindowUI);
  // FALSE when the window has none.
  virtual BOOL GetPlacement(RECT* rect) const { return 0; }
  // WM_CLOSE from the module (DestroyWindowUI with the close flag): the window goes; one
  // that is closing already ignores it.
  virtual void CloseByModule() {}
  // The module's setup of this window (AplMod_SetupPlugIn), with no parent window.
  virtual void RunModuleSetup() {}

  BOOL PostFrameReady(WPARAM wParam, LPARAM lParam);
  BOOL PostMeasureEnd(WPARAM wParam, LPARAM lParam);
  // The message PostMeasureEnd posts (a module's build may take another).
  virtual UINT MeasureEndMessage() const { return WM_SOVMES_MEASUREEND; }
  bool IsDrawing() const { return drawing_.load(std::memory_order_acquire) != 0; }
  void SetDrawing(bool on) { drawing_.store(on ? 1 : 0, std::memory_order_release); }

 private:
  std::atomic<int> drawing_{0};
};

}  // namespace orvex::framework
