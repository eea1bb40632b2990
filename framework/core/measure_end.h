// The end of one unit's run (event 257) as the modules with a stored reference handle it:
// the unit's status goes, the window takes the unit's parameter text and the group's frame
// count, a reference run's first reference frame becomes the window's stored reference,
// and at the data unit's end the group is added to the comparison when the window asks for
// it and a single data run is saved when AutoSave is on; then the window is told
// (WM_SOVMES_MEASUREEND), or, without window, the control is idle at once.
//
// The module gives what differs through the steps: how the window is reached, whether it
// asks for the comparison and how the group is added, how the reference is copied, and
// what the window's views take from the group's information.
//
// Runs on the device's worker thread of the unit. Answers -1 without module object or
// settings or for a unit below 1, 0 otherwise (also when the unit has no status).
#pragma once

#include <functional>

#include "framework/core/control.h"
#include "orvex/datapool.h"

namespace orvex::framework {

class CSovBaseApp;

struct MeasureEndSteps {
  // The window to tell; default the control's frame.
  std::function<CSovMesWindow*(CSovMesControl& control)> window;
  // Called once the window's texts and counts are set (data role, or a unit without partner).
  std::function<void(CSovMesControl& control, const tagGROUPINFO& info)> windowTaken;
  // The reference run's block 0 of kind 12 (points values).
  std::function<void(CSovMesControl& control, const double* block, int points)> copyReference;
  // At the data unit's end: the window's data bar asks for the comparison.
  std::function<bool(CSovMesControl& control, CSovMesWindow* window)> wantsComparison;
  // Adds the group to the comparison; default CSovBaseApp::AddToComparison (control, 0).
  std::function<void(CSovMesControl& control, const tagGROUPINFO& info)> addToComparison;
};

int ProcessUnitEnd(CSovBaseApp& app, int unit, int count, const MeasureEndSteps& steps);

}  // namespace orvex::framework
