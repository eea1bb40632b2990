// The end-of-measurement beep on the system console.
#pragma once

#include <cstdint>

#include "export.h"
#include "orvex/wintypes.h"

namespace orvex::platform {

// Type -1 asks for a tone of frequency Hz (37 to 32767) lasting duration ms; any other
// type asks for the standard bell. The sound goes to the system console (a console tone,
// or the console's bell character for other types) where this process may open it;
// elsewhere nothing sounds. Type -1 takes duration ms (through the platform clock)
// whenever the tone starts. Returns 1 when the sound was started, 0 when no console could
// take it or the frequency is out of range.
ORVEX_PLATFORM_API BOOL consoleBeep(int type, uint32_t frequency, uint32_t duration);

}  // namespace orvex::platform
