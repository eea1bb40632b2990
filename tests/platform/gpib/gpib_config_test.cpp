// The GPIB library as a deliverable finds it, without a backend installed by the process:
// the debug bus that "GPIB-32.ini" beside it configures, and no backend without that file.
// Each case loads a private copy of the library in a folder of its own (this program
// links no GPIB library, so each copy is the only one loaded).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "orvex/gpib.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

// A private copy of the library (and the simulated bus) in a folder of its own, so that
// its configuration and backend are its own.
struct LibraryCopy {
  TempFolder dir;
  void* handle = nullptr;
  explicit LibraryCopy(const std::string& ini) {
    for (const char* f : {"libGPIB-32.so", "libGpibSim.so"})
      std::filesystem::copy_file(std::string(ORVEX_BIN_DIR) + f, dir.file(f));
    if (!ini.empty()) dir.write("GPIB-32.ini", ini);
    handle = ::dlopen(dir.file("libGPIB-32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~LibraryCopy() {
    if (handle) ::dlclose(handle);
  }
  template <typename Fn>
  Fn fn(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(handle, name));
  }
};

bool linuxGpibLoadable() {
  void* h = ::dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
  if (h) ::dlclose(h);
  return h != nullptr;
}

TEST(GpibLibrary, DebugBusFromTheIniAndNoBackendWithoutIt) {
  if (linuxGpibLoadable()) GTEST_SKIP() << "linux-gpib is installed: it stands behind the calls";
  {
    LibraryCopy lib("[SimulatedBus]\r\nDEV15=DG535,15\r\nSTAGE=Q812,8\r\nBAD=XY,3\r\nSMU=GS610,2\r\nPM=WT210,1\r\n");
    ASSERT_TRUE(lib.handle) << ::dlerror();
    auto find = lib.fn<GPIB_FIND_PROC>("ibfind");
    auto wrt = lib.fn<GPIB_WRT_PROC>("ibwrt");
    auto rd = lib.fn<GPIB_RD_PROC>("ibrd");
    auto err = lib.fn<GPIB_STATUS_PROC>("ThreadIberr");
    int ud = find("DEV15");
    ASSERT_GE(ud, 0);
    EXPECT_FALSE(wrt(ud, "TM 7", 4) & ERR);
    EXPECT_FALSE(wrt(ud, "ES", 2) & ERR);
    char buf[16] = {};
    EXPECT_TRUE(rd(ud, buf, sizeof buf) & END);
    EXPECT_STREQ(buf, "4");  // out of range
    EXPECT_GE(find("STAGE"), 0);
    for (const char* name : {"SMU", "PM"}) {
      int meter = find(name);
      ASSERT_GE(meter, 0) << name;
      EXPECT_FALSE(wrt(meter, "*IDN?\n", 6) & ERR);
      char idn[64] = {};
      EXPECT_TRUE(rd(meter, idn, sizeof idn - 1) & END);
      EXPECT_EQ(std::string(idn).find("760401") != std::string::npos, std::string(name) == "PM") << idn;
    }
    EXPECT_EQ(find("BAD"), -1);
    EXPECT_EQ(err(), EDVR);
  }
  {
    LibraryCopy lib("");
    ASSERT_TRUE(lib.handle);
    EXPECT_EQ(lib.fn<GPIB_FIND_PROC>("ibfind")("DEV15"), -1);
    EXPECT_EQ(lib.fn<GPIB_STATUS_PROC>("ThreadIberr")(), EDVR);
    EXPECT_EQ(lib.fn<GPIB_UD_PROC>("ibclr")(0) & ERR, ERR);
  }
}

// A second line for an address another line holds is left out, with a line naming both: the
// first stays the instrument there (it once replaced the first silently).
TEST(GpibLibrary, ASecondLineForOneAddressIsLeftOutWithALine) {
  if (linuxGpibLoadable()) GTEST_SKIP() << "linux-gpib is installed: it stands behind the calls";
  ::testing::internal::CaptureStderr();
  LibraryCopy lib("[SimulatedBus]\r\nDEV15=DG535,15\r\nSTAGE=Q812,15\r\nNAN=Q812,nan\r\nFAR=Q812,99999999999\r\n");
  ASSERT_TRUE(lib.handle) << ::dlerror();
  auto find = lib.fn<GPIB_FIND_PROC>("ibfind");
  auto wrt = lib.fn<GPIB_WRT_PROC>("ibwrt");
  auto rd = lib.fn<GPIB_RD_PROC>("ibrd");
  const int ud = find("DEV15");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"STAGE=Q812,15\" is left out: address 15 is \"DEV15=DG535,15\"'s"), std::string::npos) << said;
  ASSERT_GE(ud, 0);
  // The DG535 answers its error status; the Q812 would not.
  EXPECT_FALSE(wrt(ud, "TM 7", 4) & ERR);
  EXPECT_FALSE(wrt(ud, "ES", 2) & ERR);
  char buf[16] = {};
  EXPECT_TRUE(rd(ud, buf, sizeof buf) & END);
  EXPECT_STREQ(buf, "4");
  for (const char* name : {"STAGE", "NAN", "FAR"}) EXPECT_EQ(find(name), -1) << name;
}

}  // namespace
}  // namespace orvex::test
