// The settings memory of the sweep controls: per measurement mode the settings record keeps
// the values last typed for the source kind stored in DAZUSource<mode>. The controls are the
// data set's exchanged members; the dialog moves them to and from its widgets around these.
#pragma once

#include "modules/colour/app/settings.h"
#include "modules/dazu/set/dazu_data.h"

namespace orvex::dazu {

// The controls whose leaving stores their value (their template ids).
enum SweepControl : int {
  kCtlStartLevel = 3532,
  kCtlEndLevel = 3534,
  kCtlStep = 3548,
  kCtlPoints = 3553,
  kCtlMonitorLevel = 3530,
  kCtlMonitorUnit = 3535,
  kCtlStartUnit = 3536,
  kCtlEndUnit = 3544,
  kCtlStepUnit = 3545,
  kCtlStepMethod = 3546,
  kCtlRotationUnit = 3598,
  kCtlPulseValue = 3855,
};

// A source kind chosen in combo 3525: m_nSourceMode becomes it; outside the dialog's
// start-up and a loaded set the mode's remembered values are loaded when the kind is the
// mode's DAZUSource, else cleared.
void SelectSourceKind(CDazuData& d, colour::CChromixSettingParam& s, int kind);
// A control left (or its spin moved): its value is stored for the mode, only while the
// source selection is the mode's DAZUSource.
void StoreSweepControl(CDazuData& d, colour::CChromixSettingParam& s, int control);
// Every control into the settings (before the module ini or a data file is written).
void StoreSweepToSettings(CDazuData& d, colour::CChromixSettingParam& s);

}  // namespace orvex::dazu
