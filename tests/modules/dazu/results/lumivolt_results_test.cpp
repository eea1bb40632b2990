// The result windows of the Lumivolt module as the host loads it: one "DAZUGraph" window
// per measurement window, without a close box, going with its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "support/module_host.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

// Loads the module library as a host would and counts its result windows at each stage. The helper
// finds them among the application's top-level widgets by title prefix, since the module's entry
// points hand out numbers and no widget pointers. The calls run in order: open the module, create
// two windows, destroy one, close the module; the count goes 0, 2, 1, 0.
std::vector<QWidget*> resultWindows() {
  std::vector<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle().startsWith("DAZUGraph / ")) out.push_back(w);
  return out;
}

TEST(LumivoltResults, AWindowPerMeasurementWindow) {
  qtApp();
  ASSERT_TRUE(InitialiseDataPool());
  // Answering every message box with OK keeps a modal box from stopping the run.
  platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return platform::IDOK; });
  ModuleHost host;
  // The address of a function linked into the test leads to the folder the library is loaded from.
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc));
  auto lib = platform::Library::load(folder, "Lumivolt.dll");
  ASSERT_TRUE(lib);
  auto open = lib->entryAs<int (*)(const tagSOVMES_OPENMODULE*)>("AplMod_OpenModule");
  auto createUI = lib->entryAs<int (*)(int, int, int)>("AplMod_CreateUI");
  auto destroyUI = lib->entryAs<int (*)(int, int, int)>("AplMod_DestroyUI");
  auto close = lib->entryAs<int (*)(int)>("AplMod_CloseModule");
  ASSERT_TRUE(open && createUI && destroyUI && close);
  tagSOVMES_OPENMODULE record{1, 0, &ModuleHost::proc};
  ASSERT_EQ(open(&record), APLMOD_MODULE_NUMBER);
  EXPECT_TRUE(resultWindows().empty());
  // The non-zero number returned here names the window in the later destroyUI call.
  const int first = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  const int second = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  auto windows = resultWindows();
  ASSERT_EQ(windows.size(), 2u);
  for (QWidget* w : windows) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  }
  EXPECT_EQ(destroyUI(APLMOD_MODULE_NUMBER, first, 0), 1);
  EXPECT_EQ(resultWindows().size(), 1u);
  EXPECT_EQ(close(APLMOD_MODULE_NUMBER), 1);
  EXPECT_TRUE(resultWindows().empty());
  platform::setMessageBoxHandler({});
}

}  // namespace
}  // namespace orvex::test
