// The Lumivolt measure module as the host loads it: its entry points and texts, and per
// measurement window one "SourceMeter Control" dialog (the window's DAZU set) that goes
// with its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "framework/dialogs/dialog_kit.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"

namespace orvex::test {
namespace {

std::vector<QDialog*> controlDialogs() {
  std::vector<QDialog*> out;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && framework::findControl<QComboBox>(d, 3525)) out.push_back(d);
  return out;
}

TEST(LumivoltModule, OpensAWindowSetPerWindow) {
  qtApp();
  ASSERT_TRUE(InitialiseDataPool());
  // The boxes of the dialogs' start-up (instruments and stage), answered.
  std::vector<std::string> boxes;
  platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string& caption, unsigned) {
    boxes.push_back(caption + ": " + text);
    return platform::IDOK;
  });
  ModuleHost host;
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc));
  auto lib = platform::Library::load(folder, "Lumivolt.dll");
  ASSERT_TRUE(lib);
  char text[260] = {};
  auto version = lib->entryAs<int (*)(char*, int)>("AplMod_GetDLLVersion");
  auto iniPath = lib->entryAs<int (*)(char*, int)>("AplMod_GetIniPath");
  auto open = lib->entryAs<int (*)(const tagSOVMES_OPENMODULE*)>("AplMod_OpenModule");
  auto createUI = lib->entryAs<int (*)(int, int, int)>("AplMod_CreateUI");
  auto destroyUI = lib->entryAs<int (*)(int, int, int)>("AplMod_DestroyUI");
  auto event = lib->entryAs<int (*)(int, uint16_t, void*, int, int)>("AplMod_DoEventAction");
  auto close = lib->entryAs<int (*)(int)>("AplMod_CloseModule");
  ASSERT_TRUE(version && iniPath && open && createUI && destroyUI && event && close);
  EXPECT_GT(version(text, sizeof text), 0);
  ASSERT_GT(iniPath(text, sizeof text), 0);
  EXPECT_EQ(std::string(platform::fileNamePart(text)), "Lumivolt.ini");
  tagSOVMES_OPENMODULE record{1, 0, &ModuleHost::proc};
  ASSERT_EQ(open(&record), APLMOD_MODULE_NUMBER);
  char filter[64] = {};
  EXPECT_GT(event(APLMOD_MODULE_NUMBER, APLEV_FILE_FILTER, filter, sizeof filter, 0), 0);
  EXPECT_STREQ(filter, "SOV ELData type ( *.OLE )|*.ole|");

  EXPECT_TRUE(controlDialogs().empty());
  const int first = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  const int second = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  auto dialogs = controlDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (QDialog* d : dialogs) {
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->windowTitle().left(19), "SourceMeter Control");
    auto* items = framework::findControl<QComboBox>(d, 3524);
    ASSERT_TRUE(items);
    // ModelNo 0: luminous and angular distribution, by their titles in the settings.
    ASSERT_EQ(items->count(), 2);
    EXPECT_EQ(items->itemText(0), "Current efficiency [cd/A]");
    EXPECT_EQ(items->itemText(1), "Light distribution");
    EXPECT_EQ(framework::findControl<QComboBox>(d, 3525)->count(), 2);
  }
  EXPECT_EQ(destroyUI(APLMOD_MODULE_NUMBER, first, 0), 1);
  EXPECT_EQ(controlDialogs().size(), 1u);
  EXPECT_EQ(close(APLMOD_MODULE_NUMBER), 1);
  EXPECT_TRUE(controlDialogs().empty());
  // Each dialog opened its source (none on this bus) and, the angular mode being offered,
  // looked for the stage driver, which is not beside the module here.
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Error: Movedrv.dll not exist."), 2);
  EXPECT_EQ(boxes.size(), 4u);
  platform::setMessageBoxHandler({});
}

}  // namespace
}  // namespace orvex::test
