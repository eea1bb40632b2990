// The plug-in as the flash module loads it, in a widget application: its windows come
// from its own entry points, shown twice give the same handle, and its unload keeps their
// places and the row flags.
#include <gtest/gtest.h>

#include <QWidget>

#include "orvex/gpib.h"
#include "orvex/plugin.h"
#include "platform/binding.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "windows_fixture.h"

namespace orvex::delaydev::test {
namespace {

TEST_F(WindowsTest, TheLoadedPlugInShowsItsOwnWindows) {
  platform::setHostProgramFolder(dir.path());
  const std::string bin = platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind));
  {
    std::string error;
    auto lib = platform::Library::load(bin, "delaydev.dll", &error);
    ASSERT_TRUE(lib) << error;
    auto open = lib->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX);
    auto ui = lib->entryAs<PI_CREATEUI_PROC>(PI_NAME_CREATEUI);
    auto setupUi = lib->entryAs<PI_SETUPPLUGIN_PROC>(PI_NAME_SETUPPLUGIN);
    auto destroy = lib->entryAs<PI_DESTROYUI_PROC>(PI_NAME_DESTROYUI);
    ASSERT_TRUE(open && ui && setupUi && destroy);
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.hWnd = hostWindow;
    ASSERT_EQ(open(&info, 0), 16);
    const HWND delayHandle = ui(16, hostWindow);
    ASSERT_NE(delayHandle, 0u);
    EXPECT_EQ(ui(16, hostWindow), delayHandle);
    QWidget* delayWin = platform::windowWidget(delayHandle);
    ASSERT_NE(delayWin, nullptr);
    EXPECT_EQ(delayWin->windowTitle(), "DG535");
    EXPECT_EQ(delayWin->parentWidget(), host.get());
    const HWND setupHandle = setupUi(16);
    ASSERT_NE(setupHandle, 0u);
    EXPECT_EQ(platform::windowWidget(setupHandle)->windowTitle(), "DG535 Setup");
    delayWin->move(64, 32);
    EXPECT_EQ(destroy(16), 0);
    EXPECT_FALSE(platform::windowWidget(setupHandle)->isVisible());
    EXPECT_EQ(ui(15, hostWindow), 0u);  // another handle
  }
  platform::setHostProgramFolder("");
  const std::string ini = dir.file("Delaydev.INI");
  EXPECT_EQ(platform::profileString(ini, "DELAYDEV_DLL_INITIALIZE_SECTION", "DELAYDEV_SETUPDIALOG_POS_X"), "64");
  EXPECT_EQ(platform::profileString(ini, "DELAYDEV_DLL_INITIALIZE_SECTION", "DELAYDEV_DELAY_A_VISIBLE"), "1");
}

}  // namespace
}  // namespace orvex::delaydev::test
