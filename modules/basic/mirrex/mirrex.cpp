// Mirrex: the reflectance measure module. Its one application object is the shared basic
// application with the reflectance profile; its setup dialog is the module's.
#include "modules/basic/common/app.h"
#include "modules/basic/common/setup_dialogs.h"

namespace {
struct MirrexApplication : orvex::basic::CRefApp {
  MirrexApplication() { setupDialog = orvex::basic::RunSetupDialog; }
};
MirrexApplication g_app;
}  // namespace
