// Binds the calibration dialogs to the DAZU sets: the "Cal" button of a set runs
// "Standard" (CalDialog 0) or "Standard Watt" modally over window 0's set, its "Stage Ctrl"
// button "Move stage" over window 0's stage, its "setup" button "SourceMeter Setup" over
// window 0's instruments.
#pragma once

#include "modules/dazu/set/dazu_sets.h"

namespace orvex::dazu {

void BindDazuDialogs(CDazuSets& sets);

}  // namespace orvex::dazu
