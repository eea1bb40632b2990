// Portbridge over the emulated USB driver: the device list, the request blocks it takes,
// its failures, and Detlink served by it under the manager's file name.
#include <cstring>

#include "link_fixture.h"
#include "link/srb_blocks.h"
#include "platform/clock.h"

namespace orvex::test {
namespace {

using detemu::Fault;
using detemu::Session;

// A private copy of Portbridge, so that its device list starts empty.
class Bridge {
 public:
  Bridge() {
    std::filesystem::copy_file(binFolder() + "libPortbridge.so", folder_.file("libPortbridge.so"));
    // Loaded in the body because the copy must exist first. The library member follows the folder
    // member, so it is released before the folder goes.
    lib_ = platform::Library::load(folder_.path() + "/", "Portbridge.dll");
  }
  // Gives 0 when units were found and 1 when there are none.
  int start() const { return lib_->entryAs<PFN_StartUSBDeviceControl>("StartUSBDeviceControl")(); }
  int end() const { return lib_->entryAs<PFN_EndUSBDeviceControl>("EndUSBDeviceControl")(); }
  uint32_t support() const { return lib_->entryAs<PFN_GetASPI32SupportInfo>("GetASPI32SupportInfo")(); }
  // Takes any kind of request block; the block's command field tells them apart. Refusals come
  // back as the return value, but a completed execute block returns 0 and has SS_COMP in its
  // status.
  uint32_t send(void* srb) const { return lib_->entryAs<PFN_SendASPI32Command>("SendASPI32Command")(srb); }

 private:
  TempFolder folder_;
  std::unique_ptr<platform::Library> lib_;
};

TEST(Portbridge, WithoutUnitsNothingAnswers) {
  Bridge bridge;
  {
    // The session ends with this scope, so the second start below runs with no emulated system at
    // all and must give the same 1.
    Session emu(1);  // no USB units
    EXPECT_EQ(bridge.start(), 1);
  }
  EXPECT_EQ(bridge.start(), 1) << "the system driver reports no device";
  // Status byte 1 with an adapter count of 0: the manager works but has nothing to offer.
  EXPECT_EQ(bridge.support(), 0x0100u);
  auto gd = deviceTypeBlock(0, 0);
  EXPECT_EQ(bridge.send(&gd), SS_NO_DEVICE);
  EXPECT_EQ(+gd.status, SS_NO_DEVICE);
  EXPECT_EQ(bridge.send(nullptr), SS_INVALID_SRB);
}

// Two USB units at targets 0 and 1, already listed by a successful start. The log is cleared after
// it, so each test sees only its own commands.
class TwoUsbUnits : public ::testing::Test {
 protected:
  Session emu{1};
  Bridge bridge;
  int first = 0, second = 0;
  void SetUp() override {
    first = emu.addUnit({.target = 0, .model = 130, .heads = 2, .usb = true});
    second = emu.addUnit({.target = 1, .model = 120, .usb = true});
    emu.addUnit({.target = 5});  // on an ASPI adapter: not the bridge's
    ASSERT_EQ(bridge.start(), 0);
    emu.clearLog();
  }
  void TearDown() override { EXPECT_EQ(bridge.end(), 0); }
};

TEST_F(TwoUsbUnits, StartAsksEachUnitItsTargetNumber) {
  // A repeated start succeeds and asks the units anew, which gives the two logged inquiries.
  ASSERT_EQ(bridge.start(), 0);
  const auto log = seen(emu);
  ASSERT_EQ(log.size(), 2u);
  // Asks for 0x2F = 47 bytes, one more than the 46 of the ordinary inquiry in the next test.
  EXPECT_EQ(log[0].cdb, (Bytes{0x12, 0, 0, 0, 0x2F, 0}));
  // Both units appear under a single adapter, so the count in the low byte is 1.
  EXPECT_EQ(bridge.support(), 0x0101u);
  struct {
    // The target comes first here, whereas deviceTypeBlock takes the adapter first. The last case
    // has a listed target on an adapter that doesn't exist.
    uint8_t target, adapter;
    uint32_t want;
  } cases[] = {{0, 0, SS_COMP}, {1, 0, SS_COMP}, {2, 0, SS_NO_DEVICE}, {9, 0, SS_NO_DEVICE}, {0, 1, SS_NO_DEVICE}};
  for (const auto& c : cases) {
    auto gd = deviceTypeBlock(c.adapter, c.target);
    EXPECT_EQ(bridge.send(&gd), c.want) << int(c.target) << "/" << int(c.adapter);
    EXPECT_EQ(+gd.status, c.want);
  }
}

TEST_F(TwoUsbUnits, ExecuteBlocksBecomeOneWriteAndOneRead) {
  uint8_t inquiry[46] = {};
  auto inq = execBlock(0, 1, 0, {0x12, 0, 0, 0, 0x2E, 0}, inquiry, sizeof inquiry);
  EXPECT_EQ(bridge.send(&inq), 0u);
  EXPECT_EQ(+inq.status, SS_COMP);
  EXPECT_EQ(std::memcmp(inquiry + 16, "SOV-N", 5), 0);
  // Version 1.20 belongs to the unit added as model 120, which proves that target 1 answered and
  // not the 130 at target 0.
  EXPECT_EQ(std::memcmp(inquiry + 32, "1.20", 4), 0);

  // No buffer is needed when the length is 0; BadBlocksAreRefused shows the same null pointer
  // refused with length 4.
  auto acq = execBlock(0, 0, SRB_DIR_OUT, {0x09, 0, 0, 1, 0, 20}, nullptr, 0);
  EXPECT_EQ(bridge.send(&acq), 0u);
  EXPECT_EQ(+acq.status, SS_COMP);

  Bytes parameter(18, 0);
  parameter[1] = 0x03;
  parameter[10] = 0x01;  // exposure 0x0190, big-endian
  parameter[11] = 0x90;
  auto sp = execBlock(0, 0, SRB_DIR_OUT, {0x05, 0, 0, 0, 0x12, 0}, parameter.data(), 18);
  EXPECT_EQ(bridge.send(&sp), 0u);
  // The two bytes 0x01 and 0x90 arrive as 0x0190 = 400 ms.
  EXPECT_EQ(emu.state(first).exposureMs, 0x0190);

  const auto log = seen(emu);
  ASSERT_EQ(log.size(), 3u);
  // The logged flags are 0 for all three, although two blocks carried SRB_DIR_OUT: the direction
  // flags don't reach the units on this path.
  EXPECT_EQ(log[0], (Seen{{0x12, 0, 0, 0, 0x2E, 0}, 0, {}}));
  EXPECT_EQ(log[1], (Seen{{0x09, 0, 0, 1, 0, 20}, 0, {}}));
  EXPECT_EQ(log[2], (Seen{{0x05, 0, 0, 0, 0x12, 0}, 0, parameter}));
  EXPECT_EQ(emu.log()[1].target, 0);
}

TEST_F(TwoUsbUnits, BadBlocksAreRefused) {
  uint8_t data[4];
  auto tooLong = execBlock(0, 0, SRB_DIR_IN, {0x0D, 0, 0, 0, 7, 0}, data, 4);
  tooLong.cdbLength = 40;  // would reach past the block
  EXPECT_EQ(bridge.send(&tooLong), SS_INVALID_SRB);
  // An empty list leaves the command length at 0.
  auto noCdb = execBlock(0, 0, SRB_DIR_IN, {}, data, 4);
  EXPECT_EQ(bridge.send(&noCdb), SS_INVALID_SRB);
  auto noBuffer = execBlock(0, 0, SRB_DIR_IN, {0x0D, 0, 0, 0, 7, 0}, nullptr, 4);
  EXPECT_EQ(bridge.send(&noBuffer), SS_INVALID_SRB);
  auto otherCommand = execBlock(0, 0, 0, {0x00, 0, 0, 0, 0, 0}, nullptr, 0);
  otherCommand.command = 3;
  EXPECT_EQ(bridge.send(&otherCommand), SS_INVALID_SRB);
  // The refusal is written into the block as well as returned.
  EXPECT_EQ(otherCommand.status, SS_INVALID_SRB);
  auto adapter1 = execBlock(0, 0, SRB_DIR_IN, {0x0D, 0, 0, 0, 7, 0}, data, 4);
  adapter1.hostAdapter = 1;
  // A well-formed block for another adapter counts as a missing device, not as an invalid block.
  EXPECT_EQ(bridge.send(&adapter1), SS_NO_DEVICE);
  // All five were turned down before anything was sent to a unit.
  EXPECT_TRUE(emu.log().empty());
}

TEST_F(TwoUsbUnits, FailedTransfersEndAborted) {
  platform::ManualClock clock;
  platform::ScopedClock use(clock);
  uint8_t data[20];
  emu.setFault(second, Fault::Timeout);
  auto rp = execBlock(0, 1, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20);
  EXPECT_EQ(bridge.send(&rp), SS_ABORTED);
  EXPECT_EQ(rp.status, SS_ABORTED);
  // The bridge waits the same two minutes as Detlink, here on the manual clock.
  EXPECT_GE(clock.nowMs(), 120000u);

  emu.setFault(first, Fault::Vanish);  // gone between the command and its answer
  auto acq = execBlock(0, 0, SRB_DIR_OUT, {0x09, 0, 0, 1, 0, 20}, nullptr, 0);
  EXPECT_EQ(bridge.send(&acq), SS_ABORTED);
  // A lost unit isn't dropped from the device list, so the answer remains SS_ABORTED and doesn't
  // turn into SS_NO_DEVICE.
  EXPECT_EQ(bridge.send(&acq), SS_ABORTED) << "the record stays, its transfers fail";
}

TEST(Portbridge, ServesDetlinkUnderTheManagersName) {
  Session emu(1);
  const int twoHeads = emu.addUnit({.target = 0, .model = 130, .heads = 2, .usb = true});
  emu.addUnit({.target = 1, .model = 110, .usb = true});
  LoadedLink link("libPortbridge.so");
  auto manager = link.manager();
  ASSERT_TRUE(manager);
  // This handle and Detlink's share one library and so one device list. Starting must come before
  // the scan, which would otherwise find no units.
  ASSERT_EQ(manager->entryAs<PFN_StartUSBDeviceControl>("StartUSBDeviceControl")(), 0);
  ASSERT_EQ(link.scan(), 2);
  tagUNITPARAMETER p{};
  p.maskA = 0x08;
  p.shutter = 1;
  p.maskB = 0x03;
  p.exposureMs = 250;
  ASSERT_EQ(link.sendParameter(0, &p), 1);
  EXPECT_EQ(+p.exposureMs, 250);
  EXPECT_EQ(emu.state(twoHeads).exposureMs, 250);
  tagACQUIREPARAM a{1, 0};
  ASSERT_EQ(link.acquire(0, &a), 1);
  std::vector<uint16_t> frame(2048);
  tagREADPARAM r{2, 1, 4096, frame.data()};
  ASSERT_EQ(link.read0(0, &r), 1);
  // Pixel 7 of the second head is word 2 * 7 + 1 = 15.
  EXPECT_EQ(frame[2 * 7 + 1], Session::pixelValue(emu.state(twoHeads), 1, 7));
  tagACQUIRESTATUS st{};
  // Unit 1, the model 110, rejects this command, and Detlink passes the status on unchanged.
  EXPECT_EQ(link.acquireStatus(1, &st), SS_INVALID_CMD);
  EXPECT_EQ(link.check(2), DETLINK_NO_UNIT);
  EXPECT_EQ(manager->entryAs<PFN_EndUSBDeviceControl>("EndUSBDeviceControl")(), 0);
}

}  // namespace
}  // namespace orvex::test
