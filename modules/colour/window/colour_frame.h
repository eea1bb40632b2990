// The colour measurement window (the colour module's CSovMesFrm): the framework's frame
// with a colour view (CChromixView) in every pane, the chromaticity ("xy", 2213) and
// lightness ("Lab/Luv", 2215) buttons on the select bar, the display rule of the colour
// kinds, the colour setup dialog and the result block of each frame.
//
// The colour application owns a small window object per measurement window
// (CColourFrameWindow, window_factory.h) that forwards to this frame; the frame itself is a
// child widget of the host's view, deleted when the application lets its window object go
// or, after a close request, by itself.
//
// Threads: the user-interface thread, except what CSovBaseFrm allows the worker threads.
#pragma once

#include <functional>

#include "framework/window/sovbasefrm.h"
#include "modules/colour/app/app.h"
#include "modules/colour/bars/chromix_data_bar.h"
#include "modules/colour/window/chromix_view.h"

namespace orvex::colour {

class CColourFrameWindow;

// Select-bar ids of the colour kinds and the message that toggles the chromaticity view.
constexpr UINT kSelectXy = 2213;
constexpr UINT kSelectLab = 2215;
constexpr UINT kSelectEl = 2223;
constexpr UINT kSelectAd = 2298;
constexpr UINT WM_SOVMES_TOGGLEXY = 2130;
constexpr UINT WM_SOVMES_DAZUUPDATE = 2126;

class CSovMesFrm : public framework::CSovBaseFrm {
 public:
  CSovMesFrm(QWidget* parent, CChromixApp& app);
  ~CSovMesFrm() override;

  CChromixApp& ColourApp() const { return app_; }
  CChromixControl* ColourControl() const { return static_cast<CChromixControl*>(control_); }
  // The application's window object of this frame (null once it has gone).
  void SetLink(CColourFrameWindow* link) { link_ = link; }
  CColourFrameWindow* Link() const { return link_; }

  framework::CSovBaseView* CreateView(QWidget* parent) override { return new CChromixView(parent); }
  BOOL CreateSelectBar() override;
  int OnGroupFrame(int group, int frame) override;
  BOOL SetDisplayMask(uint16_t mask) override;
  // The PL/EL build keeps the pane heights after its single-kind and colour views.
  bool EqualizesEachView() const override;
  void ApplyKindMask() override;
  void ResetDataBar() override;
  void OnSelectCommand(UINT id) override;
  void ShowSetupDialog(QWidget* parent) override;
  // The framework's re-binning; the application's group table of the DAZU windows follows
  // the window's new group.
  void OnDeltaLambda() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The framework's frame selection; the EL and light-distribution views mark the frame.
  void SelectFrame(int frame) override;
  // A DAZU data set changed (message 2126, its index): the set's result views redraw, and
  // this window's DAZU views when the set is its own. An index outside the sets does nothing.
  void OnDazuUpdate(int set);
  LRESULT OnFrameReady(WPARAM wParam, LPARAM lParam) override;
  // The framework's close; the views forget the view data of the control that went with it.
  bool OnCloseRequest() override;

  void ToggleXyView() { ToggleSpecialKind(kKindChromaticity); }
  void ToggleLabView() { ToggleSpecialKind(kKindLightness); }
  void ToggleElView() { ToggleSpecialKind(0x1000); }
  void ToggleAdView() { ToggleSpecialKind(0x2000); }
  // The colour bar of the chromaticity (lightness) view: its list and observer radios.
  BOOL FillXyInfoList();
  BOOL FillLabInfoList();
  BOOL IsSelectButtonChecked(UINT id);
  // The Analyze lists of the EL (3561) and light-distribution (3593) views from the window's
  // DAZU data set (the first set when the window's group has none): the selection follows
  // the view data's item, which becomes the list's fallback when the list lacks it. 0
  // without the view, its view data or a data set.
  BOOL BuildELItemList();
  BOOL BuildADItemList();
  // The spectrum view's cursor-information list (1801) with the set's DAZU entries; the
  // framework's list without DAZU sets.
  BOOL UpdateCursorInfo() override;
  BOOL IsSelectButtonEnabled(UINT id);
  // What the colour data bar shows beside its position: the EL or light-distribution kind
  // when its select button is on, with the window's data set.
  CDataBarSource DataBarSource();

  // The colour setup dialog (tests replace it; none: the colour setup dialog).
  std::function<void(CSovMesFrm& frame, QWidget* parent)> setupRunner;

 protected:
  BOOL OnCreateClient() override;
  // The DAZU build's windows take the colour data bar (CChromixDataBar); the others the
  // framework's.
  BOOL CreateDataBar() override;
  BOOL BuildItemList(uint16_t kind);
  // A mask with a single kind, or one that shows a colour diagram, stays.
  uint16_t KeepingKinds() const override { return 0x00FF | kKindChromaticity | kKindLightness; }

 private:
  BOOL FillInfoList(uint16_t kind);

  CChromixApp& app_;
  CColourFrameWindow* link_ = nullptr;
  int dazuView_ = 0;
};

}  // namespace orvex::colour
