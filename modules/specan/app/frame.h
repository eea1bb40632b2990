// The measurement window of Bandview (CSovMesFrm of the module): the framework's frame with
// seven measure buttons (Measure, Monitor, Reference, Calibration, Dark, Setup, OCS), the
// switch-driven Measure and Reference, the calibration measurement, the "Optical SW"
// window on and off, and each channel's result block computed as its spectrum arrives.
// The panes are the framework's views.
#pragma once

#include "framework/window/sovbasefrm.h"

namespace orvex::specan {

class CBandviewControl;
class CBandviewModule;

// The measure bar's own buttons.
constexpr UINT kCalibrationButton = 2121;
constexpr UINT kSwitchButton = 2123;

class CBandviewFrm : public framework::CSovBaseFrm {
 public:
  explicit CBandviewFrm(QWidget* parent);
  ~CBandviewFrm() override;

  BOOL CreateMeasureBar() override;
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
};

}  // namespace orvex::specan
