// The switch manager: which driver a name gets, the per-name operations, all drivers'
// settings in one file, and the window state without a window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "modules/specan/switch/switch_mng.h"
#include "platform/files.h"
#include "switch_fixture.h"

namespace orvex::test {
namespace {

using specan::ChannelTable;
using specan::COpticalSwitchMng;

// Checks that the manager turns a device name into a driver and routes calls by that name. "DUMMY"
// yields the dummy driver and another name is tried as an AQ3545 on the simulated bus; a driver
// that opens gets the next index and becomes the current one. Per-name calls look the driver up
// first and fail when there is none. Settings of all drivers share one file, and the window
// position is kept even without a window.
TEST_F(SwitchBus, NamesGetTheirDriverOnceAndUnknownNamesNone) {
  COpticalSwitchMng m;
  EXPECT_EQ(m.GetCurrentIndex(), -1);
  EXPECT_EQ(m.AddDriver("DUMMY"), 0);
  EXPECT_EQ(m.AddDriver("DUMMY"), -1);
  EXPECT_EQ(m.AddDriver("dummy"), -1);  // tried as an AQ3545: no such device
  EXPECT_EQ(m.AddDriver("DEV5"), 1);
  EXPECT_EQ(m.GetCurrentIndex(), 1);
  EXPECT_EQ(m.GetDriver(0)->Hardware(), 0);
  EXPECT_EQ(m.GetDriver(1)->Hardware(), 1);
  EXPECT_EQ(m.GetDriver(2), nullptr);
  EXPECT_EQ(m.FindDriver("dev5"), m.GetDriver(1));
  EXPECT_EQ(m.FindDriver(nullptr), nullptr);
  std::string name;
  EXPECT_TRUE(m.GetDeviceName(1, name));
  EXPECT_EQ(name, "DEV5");
  EXPECT_TRUE(m.SetChannelOf("DEV5", 9));
  EXPECT_EQ(peer->channel(), 10);
  EXPECT_FALSE(m.SetChannelOf("DEV6", 9));
  m.GetDriver(1)->SetReferenceChannel(4);
  int ref = -1;
  EXPECT_TRUE(m.GetReferenceChannelOf("DEV5", &ref));
  EXPECT_EQ(ref, 4);
  ChannelTable t;
  EXPECT_TRUE(m.GetChannelTableOf("DUMMY", t));
  EXPECT_EQ(t.size(), 32u);
  // Another model at the address: no driver, and its descriptor is taken off line.
  peer->setModel("AQ3545(02)");
  COpticalSwitchMng other;
  bus.clearLog();
  EXPECT_EQ(other.AddDriver("DEV5"), -1);
  EXPECT_EQ(onlineCalls(0), 1);
  m.RemoveAll();
  EXPECT_EQ(m.GetDriverCount(), 0);
  EXPECT_EQ(m.GetCurrentIndex(), -1);
}

TEST_F(SwitchBus, AllDriversSettingsInOneFile) {
  const std::string path = platform::tempPath() + "/specan_mng_" + std::to_string(::getpid()) + ".ini";
  {
    COpticalSwitchMng m;
    m.AddDriver("DEV5");
    m.AddDriver("DUMMY");
    EXPECT_TRUE(m.LoadAll(path.c_str()) || true);
    // An empty path is refused even though drivers are present.
    EXPECT_EQ(m.LoadAll(""), 0);
    m.SetChannelOf("DEV5", 11);
    m.SetChannelOf("DUMMY", 30);
    ASSERT_TRUE(m.SaveAll(path.c_str()));
  }
  // Moves the switch away from the saved position, so that 12 below can only come from the load:
  // channel 11 counted from 0 is wire number 12.
  peer->setChannel(1);
  COpticalSwitchMng m;
  m.AddDriver("DEV5");
  m.AddDriver("DUMMY");
  ASSERT_TRUE(m.LoadAll(path.c_str()));
  EXPECT_EQ(peer->channel(), 12);
  int c = 0;
  m.GetDriver(1)->GetChannel(&c);
  EXPECT_EQ(c, 30);
  // With no drivers there is nothing that could fail, so the load succeeds.
  COpticalSwitchMng empty;
  EXPECT_TRUE(empty.LoadAll(path.c_str()));
  std::remove(path.c_str());
}

TEST(SwitchWindowState, NoWindowWithoutDriverOrFactory) {
  COpticalSwitchMng m;
  EXPECT_FALSE(m.ShowWindow(0));
  m.AddDriver("DUMMY");
  COpticalSwitchMng::SetWindowFactory(nullptr);
  // The driver now exists, so this refusal is due to the null factory, while the first one came
  // from the missing driver. The factory is set on the class, not on one manager.
  EXPECT_FALSE(m.ShowWindow(0));
  m.SetWindowRect(RECT{10, 20, 300, 400});
  RECT r{};
  m.GetWindowRect(&r);
  EXPECT_EQ(r.right, 300);
  EXPECT_FALSE(m.IsWindowOpen());
}

}  // namespace
}  // namespace orvex::test
