// Densimod: the absorbance measure module. Its one application object is the shared basic
// application with the absorbance profile; its setup dialog is the module's.
#include "modules/basic/common/app.h"
#include "modules/basic/common/setup_dialogs.h"

namespace {
struct DensimodApplication : orvex::basic::CAbsApp {
  DensimodApplication() { setupDialog = orvex::basic::RunSetupDialog; }
};
DensimodApplication g_app;
}  // namespace
