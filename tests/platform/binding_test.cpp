#include "platform/binding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvex::platform::Library;
using orvex::platform::libraryFileName;

TEST(Binding, WindowsNamesMapToLibraryFiles) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Detcore.dll", "libDetcore.so"},
      {"GPIB-32.DLL", "libGPIB-32.so"},
      {"Detcore", "libDetcore.so"},
      {"C:\\Orvex\\Plotline.Dll", "libPlotline.so"},
      {"../../usr/lib/Detcore.dll", "libDetcore.so"},  // folder parts never count
      {"libDatapool.so", "libDatapool.so"},
      {"", ""},
      {".dll", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(libraryFileName(c.name), c.file) << c.name;
}

TEST(Binding, LoadsFromTheGivenFolderAndLooksUpEntries) {
  std::string error;
  // Any case, any folder part: the file is looked for in the given folder only.
  auto lib = Library::load(PROBE_DIR, "C:\\Windows\\BINDPROBE.DLL", &error);
  ASSERT_TRUE(lib) << error;
  auto answer = lib->entryAs<int (*)()>("Probe_Answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib->entry("Probe_Missing"), nullptr);
  // A decorated name finds the undecorated export; other "@" texts find nothing.
  EXPECT_EQ(lib->entry("Probe_Answer@4"), reinterpret_cast<void*>(answer));
  for (const char* bad : {"Probe_Answer@", "Probe_Answer@x4", "@4", "Probe_Missing@8"}) EXPECT_EQ(lib->entry(bad), nullptr) << bad;
  EXPECT_NE(lib->instance(), 0u);
  EXPECT_EQ(orvex::platform::instanceFolder(lib->instance()), PROBE_DIR);
  EXPECT_EQ(orvex::platform::instanceOf(reinterpret_cast<const void*>(answer)), lib->instance());
}

TEST(Binding, NeverUsesTheSystemSearchPath) {
  std::string error;
  // libm.so is on the system's search path, but not in the probe folder.
  EXPECT_FALSE(Library::load(PROBE_DIR, "m.dll", &error));
  EXPECT_NE(error.find("libm.so"), std::string::npos) << error;
  EXPECT_FALSE(Library::load("", "BindProbe.dll"));
}

TEST(Binding, OwnFolderAndInstanceOfTheCaller) {
  static int marker;
  std::string folder = orvex::platform::moduleFolderOf(&marker);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder + "test_platform", orvex::platform::modulePathOf(&marker));
  HINSTANCE a = orvex::platform::instanceOf(&marker);
  HINSTANCE b = orvex::platform::instanceOf(reinterpret_cast<const void*>(&orvex::platform::libraryFileName));
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);  // the test program and the platform library are different files
  EXPECT_EQ(orvex::platform::instanceOf(&marker), a);
}

}  // namespace
