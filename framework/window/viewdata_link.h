// Where the measurement window finds the view settings of its control: one entry per
// display kind (CSovMesGrpViewData), created by kind with the axis units of the kind, and
// the frame flags and curve styles kept in the entries' frame records. The entries belong
// to the control: they live until the control's window releases them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/control.h"
#include "framework/viewdata/view_data.h"
#include "orvex/wintypes.h"

namespace orvex::framework {

// The control's entries of the view settings.
CSovMesGrpViewData* FindViewData(CSovMesControl* control, uint16_t kind);
CSovMesGrpViewData* GetViewDataAt(CSovMesControl* control, int index);
uint16_t CreateViewData(CSovMesControl* control, uint16_t kind);
BOOL GetAxisInfo(CSovMesControl* control, uint16_t kind, int* x, int* y, int* z, std::string* xName,
                 std::string* yName, std::string* zName);
// GetAxisInfo into graph settings: the units and labels of the kind in place of their own;
// a kind that GetAxisInfo leaves alone keeps them.
void ApplyAxisInfo(CSovMesControl* control, uint16_t kind, CSovMesGraphParameter* param);
int GetFrameFlags(CSovMesControl* control, int frame);
void SetFrameFlags(CSovMesControl* control, int frame, int value);
BOOL GetFrameStyle(CSovMesControl* control, int frame, tagSOVMES_PLOT_ATTRIB* style);
// Forgets every entry of the control (when its window goes).
void ReleaseViewData(CSovMesControl* control);

}  // namespace orvex::framework
