// libDelaydev.so loaded by name as the flash module loads it: the exported entry points,
// the settings file beside the host program written at unload, and the next load sending
// that state.
#include <gtest/gtest.h>

#include <string>

#include "orvex/gpib.h"
#include "orvex/plugin.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/profile.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

// Loads the plug-in library by name and drives it through its exported entry points, with a
// simulated DG535 on the bus and a temporary folder as the host program's folder. A value set
// during the first load is written to the settings file at unload, and the second load sends it to
// a reset instrument. busyProc records busy messages in the two globals, so a test zeroes the
// count before the call it measures.
HINSTANCE g_busyFrom = 0;
int g_busyCount = 0;
int busyProc(HINSTANCE module, int msg, void*, int, int) {
  if (msg == DEVMSG_BUSY) {
    g_busyFrom = module;
    ++g_busyCount;
  }
  return 0;
}

struct DelaydevLibrary : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  TempFolder host;
  std::string bin = platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind));

  void SetUp() override {
    bus.attach(15, dg);
    platform::setHostProgramFolder(host.path());
  }
  // Runs after the test body has released its library, so a settings file written at unload still
  // goes to the temporary folder.
  void TearDown() override { platform::setHostProgramFolder(""); }
  std::unique_ptr<platform::Library> load() {
    std::string error;
    auto lib = platform::Library::load(bin, "delaydev.dll", &error);
    // ASSERT_TRUE needs a void function, so this only records the failure and callers check the
    // pointer themselves.
    EXPECT_TRUE(lib) << error;
    return lib;
  }
};

TEST_F(DelaydevLibrary, OpenByEntryPointsSettingsAtUnloadAndTheNextLoadSendsThem) {
  tagDEVOPENINFO info{};
  info.size = sizeof info;
  info.hWnd = 5;
  info.msgProc = busyProc;
  {
    auto lib = load();
    ASSERT_TRUE(lib);
    auto open = lib->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX);
    auto close = lib->entryAs<PI_CLOSEEX_PROC>(PI_NAME_CLOSEEX);
    auto cap = lib->entryAs<PI_CAPABILITYHANDLER_PROC>(PI_NAME_CAPABILITYHANDLER);
    auto act = lib->entryAs<PI_ACTIONHANDLER_PROC>(PI_NAME_ACTIONHANDLER);
    auto ui = lib->entryAs<PI_CREATEUI_PROC>(PI_NAME_CREATEUI);
    auto setup = lib->entryAs<PI_SETUPPLUGIN_PROC>(PI_NAME_SETUPPLUGIN);
    auto destroy = lib->entryAs<PI_DESTROYUI_PROC>(PI_NAME_DESTROYUI);
    using ParamProc = int (*)(intptr_t);
    auto loadParam = lib->entryAs<ParamProc>("_DG535_LoadParameter@4");
    auto saveParam = lib->entryAs<ParamProc>("_DG535_SaveParameter@4");
    ASSERT_TRUE(open && close && cap && act && ui && setup && destroy && loadParam && saveParam);
    EXPECT_EQ(loadParam(0), -1);
    EXPECT_EQ(saveParam(123), -1);
    EXPECT_EQ(close(-1), 0);  // before an open the handle is -1

    // Only the low word is compared here; the open after the reload must give exactly 16.
    EXPECT_EQ(open(&info, 0) & 0xFFFF, 16);
    EXPECT_EQ(bus.sent(15).size(), 45u);
    EXPECT_EQ(close(16), 0);
    EXPECT_EQ(ui(16, 0), 0u);  // no windows in this build
    EXPECT_EQ(setup(16), 0u);
    EXPECT_EQ(destroy(16), -1);
    double d = 0.125;
    g_busyCount = 0;
    // Index 2 is channel C: the value shows up under CHANNEL_C in the file and, after the reload,
    // as delay[5] in the instrument. The handle still works although close(16) came before.
    EXPECT_EQ(cap(16, PICAP_SETVALUE, 2, &d, 0, 0), 0);
    EXPECT_EQ(g_busyCount, 4);
    EXPECT_EQ(g_busyFrom, lib->instance());
    EXPECT_EQ(act(PIACT_COUNT, 0, 0, 0, nullptr), 2);
  }
  // Unloaded: the state is in the file beside the host program.
  std::string ini = host.file("Delaydev.INI");
  EXPECT_EQ(platform::profileString(ini, "DELAYDEV_DLL_INITIALIZE_SECTION", "CHANNEL_C_DELAY_TIME"), "0.125000000000");
  EXPECT_EQ(platform::profileInt(ini, "DELAYDEV_DLL_INITIALIZE_SECTION", "DELAYDEV_DO_INITIALIZE", -1), 0);

  // A fresh state wipes the 0.125, so after the reload it can come only from the file.
  dg->setState(gpibsim::Dg535::State{});
  bus.clearLog();
  auto lib = load();
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX)(&info, 0), 16);
  // 45 settings, each with its ES query, make 90 texts; the first open sent 45.
  EXPECT_EQ(bus.sent(15).size(), 90u);
  EXPECT_EQ(dg->state().delay[5], 0.125);
}

TEST_F(DelaydevLibrary, NoListenerGivesNoHandle) {
  bus.attach(15, nullptr);
  auto lib = load();
  ASSERT_TRUE(lib);
  tagDEVOPENINFO info{};
  info.hWnd = 5;
  EXPECT_EQ(lib->entryAs<PI_OPENEX_PROC>(PI_NAME_OPENEX)(&info, 0), 0);
}

}  // namespace
}  // namespace orvex::test
