// The module's colour comparison, made without the comparison's own headers (which cannot
// share a translation unit with the window's view data).
#pragma once

#include <memory>
#include <string>

#include "modules/colour/app/module.h"

namespace orvex::colour {

// The comparison of the module, reading the module's colour settings and isotemperature
// tables at every colour computation.
std::unique_ptr<IColourComparison> MakeColourComparison(CChromixModule* module);
// The PL/EL build's: type "QUA", version "1.00", four cursors, the spectral views' settings
// in the module ini (view 1).
std::unique_ptr<IColourComparison> MakePlelComparison(CChromixModule* module, const std::string& ini);

}  // namespace orvex::colour
