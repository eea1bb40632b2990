// A test host: loads a private copy of libDetcore.so by its Windows name and drives it
// through its exported entry points, over the simulated detector and, when the link
// libraries are built, over the emulated SCSI detector.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <thread>

#include "device_fixture.h"
#include "orvex/device.h"
#include "platform/binding.h"
#include "platform/profile.h"
#include "platform/window.h"
#ifdef DETLINK_LIBRARY
#include "platform/detemu/detemu.h"
#endif

namespace {

using namespace orvex::device::test;
namespace fs = std::filesystem;
namespace plat = orvex::platform;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::get().recordMessageBoxes();
    fs::copy_file(DETCORE_LIBRARY, dir.file("libDetcore.so"));
  }
  void TearDown() override {
    lib.reset();
    plat::setMessageBoxHandler(nullptr);
  }
  void load() {
    std::string error;
    lib = plat::Library::load(dir.path() + "/", "Detcore.dll", &error);
    ASSERT_TRUE(lib) << error;
  }
  template <typename Fn>
  Fn fn(const char* name) {
    auto f = lib->entryAs<Fn>(name);
    EXPECT_TRUE(f) << name;
    return f;
  }
  short param(HDEV h, int code, int get, void* buf, int value, int channel) {
    return fn<SOVAPI_PARAMETER_PROC>("SOVAPI_Parameter")(h, code, get, buf, value, channel);
  }
  std::vector<int> channels(HDEV h) {
    std::vector<int> ids;
    int n = param(h, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 0);
    for (int i = 0; i < n; ++i) ids.push_back(param(h, SOVAPI_PARAM_CHANNEL_ID, 1, nullptr, i, 0));
    return ids;
  }
  // Sets and reads back every parameter code on a channel.
  void exerciseParameters(HDEV h, int channel) {
    char name[64] = "Probe";
    EXPECT_EQ(param(h, SOVAPI_PARAM_DEVICE_NAME, 0, name, 6, channel), 5);
    EXPECT_EQ(param(h, SOVAPI_PARAM_COUNT, 0, nullptr, 3, channel), 3);
    EXPECT_EQ(param(h, SOVAPI_PARAM_COUNT, 1, nullptr, 0, channel), 3);
    EXPECT_EQ(param(h, SOVAPI_PARAM_EXPOTIME, 0, nullptr, 40, channel), 1);
    EXPECT_EQ(param(h, SOVAPI_PARAM_EXPOTIME, 1, nullptr, 0, channel), 40);
    EXPECT_EQ(param(h, SOVAPI_PARAM_AVERAGE, 0, nullptr, 2, channel), 1);
    EXPECT_EQ(param(h, SOVAPI_PARAM_INTERVAL, 0, nullptr, 5, channel), 1);
    EXPECT_EQ(param(h, SOVAPI_PARAM_CHECKINTERVAL, 0, nullptr, 1, channel), 1);
    EXPECT_EQ(param(h, SOVAPI_PARAM_CHANNEL, 1, nullptr, 0, channel), 1024);
    EXPECT_EQ(param(h, SOVAPI_PARAM_CORRECTION, 1, nullptr, 0, channel), SOVAPI_CORRECTION_DARK);
    uint8_t data = 0x10;
    EXPECT_EQ(param(h, SOVAPI_PARAM_IODATA, 0, &data, 0, channel), 1);
    EXPECT_EQ(param(h, SOVAPI_PARAM_SHUTTER, 0, nullptr, 1, channel), 1);
    char image[2048];
    EXPECT_EQ(param(h, SOVAPI_PARAM_IMAGE_PARAMETERS, 1, image, sizeof image, channel), 1);
    EXPECT_NE(std::string(image).find("ExposureTime=40ms"), std::string::npos);
  }
  // Loads the module over the given ini and opens it with the recording call-backs.
  HDEV openWith(const std::string& iniText) {
    dir.write("Detcore.ini", iniText);
    load();
    if (!lib) return -1;
    tagDEVOPENINFO info = CallbackLog::openInfo();
    HDEV h = fn<DEV_OPENEX_PROC>("DEV_OpenEx")(&info, 0);
    std::lock_guard lock(CallbackLog::get().mutex);
    for (const auto& box : CallbackLog::get().boxes) ADD_FAILURE() << "message: " << box;
    return h;
  }
  std::vector<CallbackLog::Entry> log() {
    std::lock_guard lock(CallbackLog::get().mutex);
    return CallbackLog::get().entries;
  }

  plat::ManualClock clock{1000};
  plat::ScopedClock useClock{clock};
  orvex::test::TempFolder dir;
  std::unique_ptr<plat::Library> lib;
};

TEST_F(HostTest, SimulatedDetectorThroughTheExportedEntryPoints) {
  dir.write("Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
  load();
  char text[32];
  EXPECT_EQ(fn<DEV_STRING_PROC>("DEV_GetDLLVersion")(text, sizeof text), 0);
  EXPECT_STREQ(text, "1.0");
  EXPECT_EQ(fn<DEV_STRING_PROC>("DEV_GetDLLDate")(text, 5), 0);
  EXPECT_STREQ(text, "Apr ");
  EXPECT_EQ(fn<DEV_STRING_PROC>("PI_GetDLLVersion")(nullptr, 5), -1);
  EXPECT_EQ(fn<DEV_ISIMAGEGRABBER_PROC>("DEV_IsImageGrabber")(), 1);
  char path[512];
  int n = fn<DEV_GETINIPATH_PROC>("DEV_GetIniPath")(path, sizeof path, 0);
  EXPECT_EQ(std::string(path, static_cast<size_t>(n)), dir.file("Detcore.ini"));

  tagDEVOPENINFO info = CallbackLog::openInfo();
  HDEV h = fn<DEV_OPENEX_PROC>("DEV_OpenEx")(&info, 0);
  ASSERT_EQ(h, 5);
  EXPECT_EQ(channels(h), (std::vector<int>{1, 2}));
  exerciseParameters(h, 2);
  EXPECT_EQ(param(h, 500, 1, nullptr, 0, 1), -1);
  EXPECT_EQ(param(3, SOVAPI_PARAM_CHANNEL_COUNT, 1, nullptr, 0, 1), 0);
  int list[] = {1, 2};
  EXPECT_EQ(fn<SOVAPI_MEASUREMENT_PROC>("SOVAPI_Measurement")(h, 9, list, 2, 0), SOVAPI_MEAS_NOT_STARTED);
  EXPECT_EQ(fn<DEV_SETINIPARAMETER_PROC>("DEV_SetIniParameter")(), 1);
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);

  // Call-backs carry the module's own instance; closing reports both units unsaturated.
  auto entries = log();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].code, DEVMSG_SATURATION);
  EXPECT_EQ(entries[0].b, 0);
  EXPECT_EQ(entries[1].b, 2);
  EXPECT_EQ(plat::profileString(dir.file("Detcore.ini"), "SCSI DeviceName", "SCSI-2"), "Probe");
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), -1);
  EXPECT_TRUE(CallbackLog::get().boxes.empty());
}

TEST_F(HostTest, PanelsAreWindowsOfTheHostsApplication) {
  int argc = 1;
  char arg0[] = "host";
  char* argv[] = {arg0, nullptr};
  QApplication qapp(argc, argv);
  HDEV h = openWith("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=1\r\n[Main]\r\nMainDialogPosition=30,40,567,338\r\n");
  ASSERT_EQ(h, 2);
  int panel = fn<DEV_CREATEUI_PROC>("DEV_CreateUI")(h, 0);
  ASSERT_NE(panel, 0);
  EXPECT_TRUE(plat::isWindow(static_cast<HWND>(panel)));
  EXPECT_EQ(plat::windowWidget(static_cast<HWND>(panel))->pos(), QPoint(30, 40));
  EXPECT_EQ(fn<DEV_CREATEUI_PROC>("DEV_CreateUI")(h, 0), panel);  // created once
  int setup = fn<DEV_SETUPPLUGIN_PROC>("DEV_SetupPlugIn")(h);
  EXPECT_NE(setup, 0);
  EXPECT_NE(setup, panel);
  EXPECT_EQ(fn<DEV_DESTROYUI_PROC>("DEV_DestroyUI")(h), 0);
  EXPECT_FALSE(plat::isWindow(static_cast<HWND>(panel)));
  EXPECT_EQ(fn<DEV_DESTROYUI_PROC>("DEV_DestroyUI")(h), 0);  // no panel: still 0
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
  EXPECT_FALSE(plat::isWindow(static_cast<HWND>(setup)));
  std::string position = plat::profileString(dir.file("Detcore.ini"), "Main", "MainDialogPosition");
  EXPECT_EQ(position.rfind("30,40,", 0), 0u) << position;
  lib.reset();
}

// A worker that waits for the user-interface thread (the panel carries out each change of
// the exposure time) while that thread itself waits for the worker in the snap's pump.
TEST_F(HostTest, SnapWithThePanelCarryingOutAutomaticExposure) {
  int argc = 1;
  char arg0[] = "host";
  char* argv[] = {arg0, nullptr};
  QApplication qapp(argc, argv);
  HDEV h = openWith("[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0\r\n"
                    "[SCSI-0]\r\nAutoGainMeasure=TRUE\r\nExposureTime=3000ms\r\n");
  ASSERT_EQ(h, 1);
  ASSERT_NE(fn<DEV_CREATEUI_PROC>("DEV_CreateUI")(h, 0), 0);
  EXPECT_EQ(fn<SOVAPI_SNAP_PROC>("SOVAPI_Snap")(h, 1, 0), 0);
  int changes = 0;
  for (const auto& e : log())
    if (e.kind == 'm' && e.code == DEVMSG_AUTOEXPOSURE && e.a == 0) ++changes;
  EXPECT_GE(changes, 2);  // the first-frame rule, a pass and the end
  short t = param(h, SOVAPI_PARAM_EXPOTIME, 1, nullptr, 0, 1);
  EXPECT_GT(t, 0);
  EXPECT_LT(t, 3000);

  // The same through a started measurement, the host pumping until event 9 arrived.
  int list[] = {1};
  ASSERT_EQ(fn<SOVAPI_MEASUREMENT_PROC>("SOVAPI_Measurement")(h, SOVAPI_MEAS_SNAP, list, 1, 0),
            SOVAPI_MEAS_STARTED);
  EXPECT_TRUE(plat::pumpUntil(
      [&] {
        for (const auto& e : log())
          if (e.kind == 'd' && e.code == DEVDATA_END) return true;
        return false;
      },
      UINT32_MAX));
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
  lib.reset();
}

#ifdef DETLINK_LIBRARY
TEST_F(HostTest, EmulatedScsiDetector) {
  orvex::detemu::Session emu(2);
  emu.addUnit({.adapter = 0, .target = 0, .heads = 2});
  emu.addUnit({.adapter = 1, .target = 3});
  fs::copy_file(DETLINK_LIBRARY, dir.file("libDetlink.so"));
  fs::copy_file(ASPI_MANAGER_LIBRARY, dir.file("libwnaspi32.so"));
  HDEV h = openWith("[Main]\r\nSovUsb=FALSE\r\n");
  ASSERT_EQ(h, 9);
  EXPECT_EQ(channels(h), (std::vector<int>{1, 2, 3}));
  char name[64];
  EXPECT_EQ(param(h, SOVAPI_PARAM_DEVICE_NAME, 1, name, sizeof name, 2), 10);
  EXPECT_STREQ(name, "Detector_1");
  exerciseParameters(h, 3);
  exerciseParameters(h, 1);
  // The emulated units hold what was set.
  EXPECT_EQ(emu.state(1).exposureMs, 40);
  EXPECT_EQ(emu.state(1).shutter, 1);
  EXPECT_EQ(emu.state(0).exposureMs, 40);
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(HostTest, SingleMeasurementOnTheEmulatedDetector) {
  orvex::detemu::Session emu(1);
  emu.addUnit({.adapter = 0, .target = 3});
  fs::copy_file(DETLINK_LIBRARY, dir.file("libDetlink.so"));
  fs::copy_file(ASPI_MANAGER_LIBRARY, dir.file("libwnaspi32.so"));
  HDEV h = openWith("[Main]\r\nSovUsb=FALSE\r\n[SCSI-3]\r\nUse Repeat=TRUE\r\nRepeat=2\r\n"
                    "Use Interval=TRUE\r\nInterval=1\r\nDarkCorrection=FALSE\r\n");
  ASSERT_EQ(h, 8);
  CallbackLog::get().clear();
  int list[] = {1};
  ASSERT_EQ(fn<SOVAPI_MEASUREMENT_PROC>("SOVAPI_Measurement")(h, SOVAPI_MEAS_SNAP, list, 1, 0),
            SOVAPI_MEAS_STARTED);
  auto ended = [&] {
    for (const auto& e : log())
      if (e.kind == 'd' && e.code == DEVDATA_END) return true;
    return false;
  };
  for (int i = 0; i < 20000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ended());
  // The recorder answers 0 without destinations: scratch arrays, notices for none.
  std::vector<int> order;
  for (const auto& e : log())
    if (e.kind == 'd') order.push_back(e.code * 100 + e.b);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], 4000);
  EXPECT_EQ(order[1], 4100);
  EXPECT_EQ(order[2], 700);
  EXPECT_EQ(order[3], 800);
  EXPECT_EQ(order.back(), 902);
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
}

// A clock whose sleeps take no time and do not move it: only the test moves it, so a wait
// for a unit that never answers lasts exactly as long as the test lets it.
class HeldClock : public plat::Clock {
 public:
  uint64_t nowMs() override { return now_.load(); }
  void sleepMs(uint32_t) override { std::this_thread::yield(); }
  void advance(uint64_t ms) { now_ += ms; }

 private:
  std::atomic<uint64_t> now_{1000};
};

// A stop reaches a unit that stopped answering in the middle of a run: the pending command
// is given up at once instead of after its completion time-out, the end commands too, and
// the run ends with its notices as a stopped one (no failure message).
TEST_F(HostTest, AStopReachesAUnitThatNoLongerAnswers) {
  HeldClock held;
  plat::ScopedClock useHeld(held);
  orvex::detemu::Session emu(1);
  emu.addUnit({.adapter = 0, .target = 3});
  fs::copy_file(DETLINK_LIBRARY, dir.file("libDetlink.so"));
  fs::copy_file(ASPI_MANAGER_LIBRARY, dir.file("libwnaspi32.so"));
  HDEV h = openWith("[Main]\r\nSovUsb=FALSE\r\n[SCSI-3]\r\nUse Repeat=TRUE\r\nRepeat=50\r\nDarkCorrection=FALSE\r\n");
  ASSERT_EQ(h, 8);
  CallbackLog::get().clear();
  auto seen = [&](int code, int index) {
    for (const auto& e : log())
      if (e.kind == 'd' && e.code == code && (index < 0 || e.b == index)) return true;
    return false;
  };
  // A few frames in, the unit stops answering: its next command stays pending.
  const size_t commands = emu.log().size();
  emu.setFault(0, orvex::detemu::Fault::Timeout, 10);
  int list[] = {1};
  ASSERT_EQ(fn<SOVAPI_MEASUREMENT_PROC>("SOVAPI_Measurement")(h, SOVAPI_MEAS_SNAP, list, 1, 0), SOVAPI_MEAS_STARTED);
  // (The exposures and pauses between commands need the clock to move.)
  for (int i = 0; i < 20000 && emu.log().size() <= commands + 10; ++i) {
    held.advance(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(emu.log().size(), commands + 11);  // the pending command is the last one seen
  ASSERT_FALSE(seen(DEVDATA_END, -1));
  const uint64_t stopAt = held.nowMs();
  EXPECT_EQ(param(h, SOVAPI_PARAM_STOP, 0, nullptr, 0, 1), 1);
  // Without the stop reaching the link the run would end only after two completion
  // time-outs (pending read, then acquire stop): 240 s.
  for (int i = 0; i < 12000 && !seen(DEVDATA_END, -1); ++i) {
    held.advance(10);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(seen(DEVDATA_END, -1));
  EXPECT_LT(held.nowMs() - stopAt, 2000u);
  {
    std::lock_guard lock(CallbackLog::get().mutex);
    EXPECT_TRUE(CallbackLog::get().boxes.empty());
  }
  EXPECT_EQ(param(h, SOVAPI_PARAM_STOP, 0, nullptr, 0, 1), 0);  // idle now
  EXPECT_EQ(param(h, SOVAPI_PARAM_STOP, 0, nullptr, 0, 9), -1);
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
}

#ifdef PORTLINK_LIBRARY
TEST_F(HostTest, EmulatedUsbDetectorThroughPortlink) {
  orvex::detemu::Session emu(1);
  emu.addUnit({.target = 1, .usb = true});
  fs::copy_file(PORTLINK_LIBRARY, dir.file("libPortlink.so"));
  fs::copy(PORTLINK_FOLDER, dir.file("Portlink"));
  HDEV h = openWith("[Main]\r\nSovUsb=TRUE\r\n");
  ASSERT_EQ(h, 2);
  EXPECT_EQ(channels(h), (std::vector<int>{1}));
  exerciseParameters(h, 1);
  EXPECT_EQ(emu.state(0).exposureMs, 40);
  EXPECT_EQ(fn<DEV_CLOSEEX_PROC>("DEV_CloseEx")(h), 0);
}
#endif
#endif

}  // namespace
