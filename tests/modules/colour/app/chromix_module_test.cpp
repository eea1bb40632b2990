// The Chromix measure module as the host loads it: twelve entry points, its texts, its
// ini beside it, an open over the host's call-back and its measurement windows.
#include <gtest/gtest.h>

#include <cstring>

#include "colour_fixture.h"
#include "platform/binding.h"
#include "platform/files.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// Loads the module library by name and drives it solely through its exported entry points, as a
// host would. Texts and the ini path are asked for before the module is opened; events and windows
// come after it. Two windows are then created, one destroyed by its handle and the other left for
// the module's close, with the platform's window lookup showing at each step which of them still
// exists.
TEST(ChromixModule, LoadsOpensAndAnswersItsTexts) {
  qtApp();
  ASSERT_TRUE(InitialiseDataPool());
  // Declared before the library, so it is destroyed after it and outlives the module that was
  // given its call-back.
  ModuleHost host;
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleHost::proc));
  auto lib = platform::Library::load(folder, "Chromix.dll");
  ASSERT_TRUE(lib);
  char text[260] = {};
  // Entries are found by name and cast to the type written here. The compiler cannot check these
  // signatures against the library, so a change to an entry's parameters must be repeated here by
  // hand.
  auto version = lib->entryAs<int (*)(char*, int)>("AplMod_GetDLLVersion");
  auto date = lib->entryAs<int (*)(char*, int)>("AplMod_GetDLLDate");
  auto iniPath = lib->entryAs<int (*)(char*, int)>("AplMod_GetIniPath");
  auto open = lib->entryAs<int (*)(const tagSOVMES_OPENMODULE*)>("AplMod_OpenModule");
  auto createUI = lib->entryAs<int (*)(int, int, int)>("AplMod_CreateUI");
  auto destroyUI = lib->entryAs<int (*)(int, int, int)>("AplMod_DestroyUI");
  auto event = lib->entryAs<int (*)(int, uint16_t, void*, int, int)>("AplMod_DoEventAction");
  auto close = lib->entryAs<int (*)(int)>("AplMod_CloseModule");
  // Checked together before the first call, since calling a missing entry would crash the test
  // instead of failing it.
  ASSERT_TRUE(version && date && iniPath && open && createUI && destroyUI && event && close);
  EXPECT_EQ(version(text, sizeof text), 7);
  EXPECT_STREQ(text, "1.0.0.0");
  date(text, sizeof text);
  EXPECT_STREQ(text, "Oct 17 2005");
  ASSERT_GT(iniPath(text, sizeof text), 0);
  EXPECT_EQ(std::string(platform::fileNamePart(text)), "Chromix.ini");
  tagSOVMES_OPENMODULE record{1, 0, &ModuleHost::proc};
  ASSERT_EQ(open(&record), APLMOD_MODULE_NUMBER);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_CAN_MEASURE, nullptr, 0, 0), 1);
  EXPECT_EQ(event(APLMOD_MODULE_NUMBER, APLEV_EXTRA_COMMAND, nullptr, 0, 0), -1);
  char filter[64] = {};
  EXPECT_GT(event(APLMOD_MODULE_NUMBER, APLEV_FILE_FILTER, filter, sizeof filter, 0), 0);
  EXPECT_STREQ(filter, "SOV Color type ( *.COL )|*.col|");
  // A measurement window: a registered widget under its handle, gone with DestroyUI.
  const int first = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  // A second window shows that handles differ and that destroying one window leaves the other
  // alone.
  const int second = createUI(APLMOD_MODULE_NUMBER, 0, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(platform::windowWidget(static_cast<HWND>(first)), nullptr);
  EXPECT_EQ(destroyUI(APLMOD_MODULE_NUMBER, first, 0), 1);
  // The handle must stop resolving as soon as DestroyUI returns; no events are processed in
  // between.
  EXPECT_EQ(platform::windowWidget(static_cast<HWND>(first)), nullptr);
  EXPECT_NE(platform::windowWidget(static_cast<HWND>(second)), nullptr);
  // The other window goes with the module.
  EXPECT_EQ(close(APLMOD_MODULE_NUMBER), 1);
  EXPECT_EQ(platform::windowWidget(static_cast<HWND>(second)), nullptr);
}

}  // namespace
}  // namespace orvex::test
