// The module's colour comparison, made without the comparison's own headers (which cannot
// share a translation unit with the window's view data).
#pragma once

#include <memory>

#include "modules/colour/app/module.h"

namespace orvex::colour {

// The comparison of the module, reading the module's colour settings and isotemperature
// tables at every colour computation.
std::unique_ptr<IColourComparison> MakeColourComparison(CChromixModule* module);

}  // namespace orvex::colour
