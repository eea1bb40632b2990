// Basix: the standard measure module. Its one application object is the shared basic
// application with the standard profile; its setup dialog is the module's.
#include "modules/basic/common/app.h"
#include "modules/basic/common/setup_dialogs.h"

namespace {
struct BasixApplication : orvex::basic::CStdApp {
  BasixApplication() { setupDialog = orvex::basic::RunSetupDialog; }
};
BasixApplication g_app;
}  // namespace
