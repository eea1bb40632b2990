// Strobix: the flash measure module. Its one application object is the flash application.
#include "modules/flash/core/app.h"

namespace {
orvex::flash::CFlashApp g_app;
}  // namespace
