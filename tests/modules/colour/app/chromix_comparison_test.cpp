// The comparison of the Chromix module as the host reaches it: event 2048 opens one colour
// comparison window titled "[Chromix]" with its colour kinds on the select bar, a second
// event finds it again, and closing the module destroys the window before the graph modules
// and the manager it uses go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

#include "colour_fixture.h"
#include "platform/binding.h"

namespace orvex::test {
namespace {

std::vector<QMainWindow*> comparisonWindows() {
  std::vector<QMainWindow*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "[Chromix]")
      out.push_back(m);
  return out;
}

TEST(ChromixComparison, EventOpensOneColourWindowThatClosesWithTheModule) {
  qtApp();
  ASSERT_TRUE(InitialiseDataPool());
  ModuleHost host;
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc));
  auto lib = platform::Library::load(folder, "Chromix.dll");
  ASSERT_TRUE(lib);
  auto open = lib->entryAs<int (*)(const tagSOVMES_OPENMODULE*)>("AplMod_OpenModule");
  auto event = lib->entryAs<int (*)(int, uint16_t, void*, int, int)>("AplMod_DoEventAction");
  auto close = lib->entryAs<int (*)(int)>("AplMod_CloseModule");
  ASSERT_TRUE(open && event && close);
  tagSOVMES_OPENMODULE record{1, 0, &ModuleHost::proc};
  ASSERT_EQ(open(&record), APLMOD_MODULE_NUMBER);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_OPEN_COMPARISON, nullptr, 0, 0), -1);
  EXPECT_TRUE(comparisonWindows().empty());
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_OPEN_COMPARISON, nullptr, 1, 0), 0);
  QApplication::processEvents();
  auto windows = comparisonWindows();
  ASSERT_EQ(windows.size(), 1u);
  // The colour kinds besides the spectral ones.
  for (const char* id : {"2201", "2203", "2205", "2213", "2215"})
    EXPECT_TRUE(windows[0]->findChild<QPushButton*>(id)) << id;
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_OPEN_COMPARISON, nullptr, 1, 0), 0);
  QApplication::processEvents();
  EXPECT_EQ(comparisonWindows().size(), 1u);
  // Gone at once, before the graph modules it draws in are released (not left to a later
  // turn of the event loop).
  EXPECT_EQ(close(APLMOD_MODULE_NUMBER), 1);
  EXPECT_TRUE(comparisonWindows().empty());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace
}  // namespace orvex::test
