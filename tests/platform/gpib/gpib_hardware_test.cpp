// The library over linux-gpib and a real DG535: runs only where a session is set up.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "orvex/gpib.h"

namespace orvex::test {
namespace {

TEST(GpibHardware, FindAskAndAnErrorStatusExchangeWithADg535) {
  // Opened only to learn whether the library is there; the calls below do not go through this
  // handle.
  void* h = ::dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!h) GTEST_SKIP() << "libgpib.so.0 not loadable";
  ::dlclose(h);
  if (::access("/dev/gpib0", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/gpib0";
  const char* name = std::getenv("ORVEX_TEST_DG535");
  if (!name || !*name) GTEST_SKIP() << "ORVEX_TEST_DG535 unset (the device name of a DG535, e.g. DEV15)";

  int ud = ibfind(name);
  ASSERT_GE(ud, 0) << "iberr " << ThreadIberr();
  // -1 lies outside 0 to 30, so an ibask that leaves pad untouched fails the range check.
  int pad = -1;
  EXPECT_FALSE(ibask(ud, IbaPAD, &pad) & ERR);
  EXPECT_GE(pad, 0);
  EXPECT_LE(pad, 30);
  // The read below needs a query to answer, so the test stops if this write fails.
  ASSERT_FALSE(ibwrt(ud, "ES", 2) & ERR) << "iberr " << ThreadIberr();
  char reply[64] = {};
  int sta = ibrd(ud, reply, sizeof reply - 1);
  EXPECT_FALSE(sta & ERR) << "iberr " << ThreadIberr();
  EXPECT_TRUE(sta & END);
  EXPECT_GT(ThreadIbcntl(), 0);
  ibonl(ud, 0);
}

}  // namespace
}  // namespace orvex::test
