// The AQ3545 driver over linux-gpib and a real switch: runs only where a session is set up
// (linux-gpib, /dev/gpib0, and ORVEX_TEST_AQ3545 naming the switch's device).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "modules/specan/switch/optical_switch.h"

namespace orvex::test {
namespace {

TEST(Aq3545Hardware, OpenMoveAndComeBack) {
  void* h = ::dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!h) GTEST_SKIP() << "libgpib.so.0 not loadable (linux-gpib is not installed)";
  ::dlclose(h);
  if (::access("/dev/gpib0", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/gpib0";
  const char* name = std::getenv("ORVEX_TEST_AQ3545");
  if (!name || !*name) GTEST_SKIP() << "ORVEX_TEST_AQ3545 unset (the device name of an AQ3545, e.g. DEV5)";

  specan::COpticalSwitchAQ3545 d;
  d.SetWaitTime(50);
  ASSERT_EQ(d.Open(name), 1);
  int start = -1;
  ASSERT_TRUE(d.GetChannel(&start));
  const int other = (start + 1) % specan::COpticalSwitchAQ3545::kChannels;
  EXPECT_TRUE(d.SetChannel(other));
  int now = -1;
  EXPECT_TRUE(d.GetChannel(&now));
  EXPECT_EQ(now, other);
  EXPECT_TRUE(d.SetChannel(start));
  double nm = 0;
  EXPECT_TRUE(d.GetWavelength(&nm));
  EXPECT_EQ(d.Close(), 1);
}

}  // namespace
}  // namespace orvex::test
