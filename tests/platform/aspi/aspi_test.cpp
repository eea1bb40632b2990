// The ASPI manager stand-in libwnaspi32.so: request blocks answered by the emulated
// detector, and the SCSI generic backend where a /dev/sg* device exists.
#include <gtest/gtest.h>

#include <glob.h>

#include <cstring>
#include <memory>

#include "orvex/aspi.h"
#include "platform/aspi/sgbackend.h"
#include "platform/binding.h"
#include "platform/detemu/detemu.h"
#include "link/srb_blocks.h"

namespace orvex::test {
namespace {

std::unique_ptr<platform::Library> manager() {
  auto lib = platform::Library::load(ORVEX_BIN, "wnaspi32.dll");
  EXPECT_TRUE(lib);
  return lib;
}

TEST(AspiManager, EmulatedUnitsAnswerAndBadBlocksGetTheirStatus) {
  auto lib = manager();
  auto support = lib->entryAs<PFN_GetASPI32SupportInfo>("GetASPI32SupportInfo");
  auto send = lib->entryAs<PFN_SendASPI32Command>("SendASPI32Command");
  detemu::Session emu(2);
  emu.addUnit({.adapter = 1, .target = 6});
  // The high byte is the status, 1, and the low byte counts the adapters, 2 here, so the valid
  // adapter numbers are 0 and 1.
  EXPECT_EQ(support(), 0x0102u);

  auto gd = deviceTypeBlock(1, 6);
  EXPECT_EQ(send(&gd), SS_COMP);
  EXPECT_EQ(+gd.deviceType, 3);
  gd.target = 5;
  EXPECT_EQ(send(&gd), SS_NO_DEVICE);

  uint8_t data[20] = {};
  auto ok = execBlock(1, 6, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20);
  EXPECT_EQ(send(&ok), SS_COMP);
  EXPECT_EQ(+ok.status, SS_COMP);
  EXPECT_EQ(data[11], 19);  // exposure, big-endian

  uint8_t parameter[18] = {};
  struct Case {
    const char* what;
    SRB_EXECSCSICMD srb;
    uint8_t status;
  } cases[] = {
      {"CDB longer than its field", execBlock(1, 6, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20), SS_INVALID_SRB},
      {"no CDB", execBlock(1, 6, SRB_DIR_IN, {}, data, 20), SS_INVALID_SRB},
      {"length without buffer", execBlock(1, 6, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, nullptr, 20), SS_INVALID_SRB},
      {"adapter out of range", execBlock(2, 6, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20), SS_NO_DEVICE},
      {"target out of range", execBlock(1, 8, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20), SS_NO_DEVICE},
      {"nobody at the target", execBlock(0, 6, SRB_DIR_IN, {0x06, 0, 0, 0, 0x14, 0}, data, 20), SS_NO_DEVICE},
      {"truncated parameter data", execBlock(1, 6, SRB_DIR_OUT, {0x05, 0, 0, 0, 0x12, 0}, parameter, 10), SS_ERR},
      {"oversized parameter data", execBlock(1, 6, SRB_DIR_OUT, {0x05, 0, 0, 0, 0x12, 0}, parameter, 18 + 2), SS_ERR},
      {"unknown command", execBlock(1, 6, 0, {0x3B, 0, 0, 0, 0, 0}, nullptr, 0), SS_ERR},
  };
  // The block is built well-formed and then given a bad length: 17 is one more than the 16 bytes
  // of its CDB field.
  cases[0].srb.cdbLength = 17;
  uint8_t bigger[20] = {};
  // This block declares 20 bytes where its command says 0x12, that is 18. The larger array keeps a
  // read of the declared length inside memory the test owns, as parameter has only 18 bytes.
  cases[7].srb.dataPointer = bigger;
  // Taken by reference, since send writes a status into the block, and it has to match the
  // returned one.
  for (auto& c : cases) {
    EXPECT_EQ(send(&c.srb), c.status) << c.what;
    EXPECT_EQ(c.srb.status, c.status) << c.what;
  }
  EXPECT_EQ(cases[6].srb.targetStatus, 2) << "check condition";
  EXPECT_EQ(send(nullptr), SS_INVALID_SRB);
  SRB_HEADER other{};
  // Only a header lies behind this pointer, so the command has to be judged before fields of a
  // longer block are read.
  other.command = 9;
  EXPECT_EQ(send(&other), SS_INVALID_SRB);
}

TEST(AspiManager, AdaptersAreTheKernelsHostAndChannelPairsInOrder) {
  std::vector<aspi::SgDevice> devices{{"/dev/sg3", 4, 0, 1, 0, 0, 0}, {"/dev/sg0", 2, 1, 0, 0, 0, 0},
                                      {"/dev/sg1", 2, 0, 5, 0, 0, 0}, {"/dev/sg2", 4, 0, 2, 0, 0, 0}};
  // Sorted by host, then channel, the pairs are (2,0), (2,1) and (4,0), numbered 0 to 2. The two
  // devices on (4,0) share adapter 2, so four devices give three adapters. The list keeps its
  // order; the numbers are written into its entries.
  EXPECT_EQ(aspi::assignAdapters(devices), 3);
  EXPECT_EQ(devices[0].adapter, 2);
  EXPECT_EQ(devices[1].adapter, 1);
  EXPECT_EQ(devices[2].adapter, 0);
  EXPECT_EQ(devices[3].adapter, 2);
}

TEST(AspiManager, ScsiGenericDevicesAnswerInquiry) {
  const auto devices = aspi::scanSgDevices();
  if (devices.empty())
    GTEST_SKIP() << "no readable /dev/sg* device here (load the kernel's scsi_debug module to run this test)";
  auto lib = manager();
  auto support = lib->entryAs<PFN_GetASPI32SupportInfo>("GetASPI32SupportInfo");
  auto send = lib->entryAs<PFN_SendASPI32Command>("SendASPI32Command");
  const uint32_t info = support();
  EXPECT_EQ(info >> 8, 1u);
  EXPECT_GE(info & 0xFF, 1u);
  const auto& d = devices.front();
  auto gd = deviceTypeBlock(static_cast<uint8_t>(d.adapter), static_cast<uint8_t>(d.id));
  gd.lun = static_cast<uint8_t>(d.lun);
  ASSERT_EQ(send(&gd), SS_COMP);
  EXPECT_EQ(+gd.deviceType, d.type);
  uint8_t inquiry[36] = {};
  // INQUIRY with an allocation length of 36, the size of the buffer. execBlock takes no LUN, so
  // that is set separately.
  auto srb = execBlock(gd.hostAdapter, gd.target, 0, {0x12, 0, 0, 0, 36, 0}, inquiry, 36);
  srb.lun = gd.lun;
  const uint32_t status = send(&srb);
  // The device type has been answered by now, yet a command can still be refused where the node
  // does not open for writing.
  if (status == SS_NO_DEVICE) GTEST_SKIP() << d.path << " cannot be opened for reading and writing here";
  ASSERT_EQ(status, SS_COMP);
  // The low five bits hold the device type; the top three are a qualifier and are masked off.
  EXPECT_EQ(inquiry[0] & 0x1F, d.type);
  EXPECT_EQ(+srb.targetStatus, 0);
}

}  // namespace
}  // namespace orvex::test
