// Strobix: the flash measure module. Its one application object is the flash application,
// with the module's Delay/Shutter window.
#include "modules/flash/core/app.h"
#include "modules/flash/windows/delay_shutter_dlg.h"

namespace {
struct StrobixApp : orvex::flash::CFlashApp {
  StrobixApp() { delayWindowMaker = &orvex::flash::MakeDelayShutterWindow; }
};
StrobixApp g_app;
}  // namespace
