// linux-gpib's libgpib.so.0 behind the NI-488.2 calls, loaded at run time.
#pragma once

#include <memory>

#include "platform/gpib/backend.h"

namespace orvex::gpib {

// The backend over libgpib.so.0; null when the library or one of its calls is missing.
std::unique_ptr<Backend> loadLinuxGpib();

}  // namespace orvex::gpib
