// libPlotline.so bound by its Windows-form name, as the measure modules bind it.
#include <gtest/gtest.h>

#include <memory>

#include "orvex/grpmod.h"
#include "platform/binding.h"

namespace {

TEST(PlotlineBinding, ExportsTheRequiredAndItsOwnNames) {
  std::string error;
  auto lib = orvex::platform::Library::load(PLOTLINE_DIR, "Plotline.dll", &error);
  ASSERT_TRUE(lib) << error;
  for (int i = 0; i < GRPMOD_ENTRY_COUNT; ++i) {
    bool present = lib->entry(grpmodEntryNames[i]) != nullptr;
    // Plotline exports the first 46 names; the last four belong to the other modules.
    EXPECT_EQ(present, i < GRPMOD_ENTRY_COUNT - 4) << grpmodEntryNames[i];
  }
  auto type = lib->entryAs<PFN_GRPMOD_GetModuleType>("GRPMOD_GetModuleType");
  EXPECT_EQ(type(), GRPMOD_TYPE_2D);
  char b[16];
  EXPECT_EQ(lib->entryAs<PFN_GRPMOD_GetDLLVersion>("GRPMOD_GetDLLVersion")(b, sizeof b), 13);
  EXPECT_STREQ(b, "Version 1.0.0");
  EXPECT_EQ(lib->entryAs<PFN_GRPMOD_DestroyGraph>("GRPMOD_DestroyGraph")(12345), 0);
  EXPECT_EQ(lib->entry("_ZN5orvex8plotline9findGraphEj"), nullptr);  // internals stay hidden
}

}  // namespace
