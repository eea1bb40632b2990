// The graph registry of the Plotline module: every live control, in order of creation.
#pragma once

#include "graphctrl.h"

namespace orvex::plotline {

// The first control whose window has this handle; null for 0 or an unknown handle.
GraphCtrl* findGraph(HWND graph);

}  // namespace orvex::plotline
