// Strobix: the flash measure module. Its one application object is the flash application,
// with the module's Delay/Shutter window and Setup dialog.
#include "modules/flash/core/app.h"
#include "modules/flash/windows/delay_shutter_dlg.h"
#include "modules/flash/windows/setup_dialogs.h"

namespace {
struct StrobixApp : orvex::flash::CFlashApp {
  StrobixApp() {
    delayWindowMaker = &orvex::flash::MakeDelayShutterWindow;
    setupDialogRunner = [](orvex::flash::CSovMesFrm& frame, QWidget* parent) {
      return orvex::flash::RunFlashSetupDialog(frame, parent);
    };
  }
};
StrobixApp g_app;
}  // namespace
