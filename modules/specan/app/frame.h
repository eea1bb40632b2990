// The measurement window of Bandview (CSovMesFrm of the module): the framework's frame with
// seven measure buttons (Measure, Monitor, Reference, Calibration, Dark, Setup, OCS), a
// select bar of Data, Reference, Result and 3D, and an option bar with "CmpAna" (every
// channel shown in its colour, and the result table); the switch-driven Measure and
// Reference, the calibration measurement, the "Optical SW" window on and off, and each
// channel's result block computed as its spectrum arrives. The panes are coupler views.
#pragma once

#include "framework/window/sovbasefrm.h"

namespace orvex::specan {

class CBandviewControl;
class CBandviewModule;

// The measure bar's own buttons.
constexpr UINT kCalibrationButton = 2121;
constexpr UINT kSwitchButton = 2123;
// The option bar and its one button.
constexpr UINT kOptionBarId = 0xE805;
constexpr UINT kCmpAnaButton = 2301;

class CBandviewFrm : public framework::CSovBaseFrm {
 public:
  explicit CBandviewFrm(QWidget* parent);
  ~CBandviewFrm() override;

  BOOL CreateMeasureBar() override;
  // Data, Reference, Result, two empty places and 3D, each only when the module shows it.
  BOOL CreateSelectBar() override;
  // The option bar (0xE805) with "CmpAna", 80 wide.
  BOOL CreateFurtherBars() override;
  std::vector<QToolBar*> FurtherBars() const override;
  // "CmpAna" as the control's flag; the "Optical SW" window recorded as open opens again.
  void OnCreated() override;
  void OnCommand(UINT id) override;
  // CmpAna (2301/2302): released while no single kind is shown; then on or off by the
  // button.
  void OnCmpAnaCommand();
  framework::CCustomToolBar* OptionBar() const { return optionBar_; }
  void CheckOptionButton(UINT id, BOOL on);
  BOOL IsOptionButtonChecked(UINT id) const;
  // The framework's toggle; with CmpAna on and the kind shown, every channel is switched on
  // again in its colour.
  void ToggleDisplayKind(uint16_t kind) override;
  // The framework's rule; a mask without a single kind switches CmpAna off and releases it.
  uint16_t CalcDisplayMask(uint16_t mask, uint16_t add, uint16_t remove) override;
  // Every pane's data again (the table pane's too).
  void RefreshKindViews() override;
  // The framework's fitting of the vertical cursors, then the horizontal cursors of every
  // pane at a third from the top and from the bottom of its y range.
  void OnFitCursor() override;
  // The table kind prints the result list over the band; the other kinds as the framework.
  void PrintBand(framework::CSovBaseView& view, QPainter& painter, uint16_t kind, const RECT& band) override;
  // The panes are coupler views.
  framework::CSovBaseView* CreateView(QWidget* parent) override;
  void UpdateMeasureButtons() override;
  void OnMeasureCommand(UINT id) override;
  void OnMeasure() override;
  void OnReference() override;
  // The pages of the "Optical SW" window take no commands while the run goes on.
  void OnMeasureStart(uint16_t type) override;
  void OnMeasureEnd(uint16_t type) override;
  // The result block of the channel (the frame index of the group).
  int OnGroupFrame(int group, int frame) override;
  // Calibration: the bar disabled while the application's calibration runs for the first unit.
  void OnCalibration();
  // OCS: the "Optical SW" window opened (the button stays pressed only when it opened) or closed.
  void OnSwitchWindow();
  // The window recorded as open at the last close opens again.
  void RestoreSwitchWindow();
  // A channel's line colour for the all-channel display.
  void SetChannelColour(int frame, COLORREF colour);
  // CmpAna: on, every spectrum of the group shown in its channel colour; then the display
  // mask applied again (which shows or hides the table).
  void SetCmpAna(BOOL on);
  // The framework's line attribute dialog; the current spectrum's new colour becomes its
  // channel colour (a spectrum beyond the colour table keeps it on its line only).
  void OnPlotOptions() override;
  // Setup (2109): the coupler setup dialog over the module's settings, calibration use,
  // calibration file and automatic measurement, the windows' measure units and the
  // module's device units; OK writes them back, Cancel changes nothing.
  void ShowSetupDialog(QWidget* parent) override;

  CBandviewControl* BandviewControl() const;
  CBandviewModule* BandviewModule() const;

 private:
  void FollowMeasuring(CBandviewControl& c);
  framework::CCustomToolBar* optionBar_ = nullptr;
};

}  // namespace orvex::specan
