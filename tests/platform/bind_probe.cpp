// A library for the binding tests.
#include "orvex/wintypes.h"

extern "C" ORVEX_EXPORT int Probe_Answer() { return 42; }
