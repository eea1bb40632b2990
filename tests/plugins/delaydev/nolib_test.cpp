// Delaydev where "GPIB-32.DLL" is not installed: the open fails with no handle and
// nothing else happens (this program loads no GPIB library).
#include <gtest/gtest.h>

#include <filesystem>

#include "orvex/plugin.h"
#include "platform/binding.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

TEST(DelaydevWithoutGpib, OpenFailsWithoutAHandle) {
  TempFolder dir;
  std::filesystem::copy_file(std::string(ORVEX_BIN_DIR) + "libDelaydev.so", dir.file("libDelaydev.so"));
  platform::setHostProgramFolder(dir.path());
  {
    auto lib = platform::Library::load(dir.path() + "/", "Delaydev.dll");
    ASSERT_TRUE(lib);
    tagDEVOPENINFO info{};
    info.hWnd = 5;
    auto open = lib->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX);
    EXPECT_EQ(open(&info, 0), 0);
    EXPECT_EQ(open(&info, 0), 0);
    EXPECT_EQ(lib->entryAs<PI_CLOSEEX_PROC>(PI_NAME_CLOSEEX)(16), -1);
  }
  platform::setHostProgramFolder("");
  EXPECT_FALSE(std::filesystem::exists(dir.file("Delaydev.INI")));
}

}  // namespace
}  // namespace orvex::test
