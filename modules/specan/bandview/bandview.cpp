// Bandview: the spectrum analyzer measure module. Its one application object.
#include "modules/specan/app/app.h"

namespace {
orvex::specan::CBandviewApp g_app;
}  // namespace
