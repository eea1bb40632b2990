// The command blocks and records of the detector's command set, byte for byte, per model,
// as the emulated units receive them through Detlink and the ASPI manager stand-in.
#include <cstring>

#include "link_fixture.h"

namespace orvex::test {
namespace {

using detemu::Session;
using detemu::UnitSpec;

// A Seen holds the command block, the direction flag and the bytes sent to the unit. Byte 4 is the
// answer length: 0x24 asks for 36 bytes and 0x2E for 46, so the unit data from byte 38 on come
// just with the longer form.
const Seen kShortInquiry{{0x12, 0, 0, 0, 0x24, 0}, 0, {}};
const Seen kFullInquiry{{0x12, 0, 0, 0, 0x2E, 0}, 0, {}};
const Seen kReceiveParameter{{0x06, 0, 0, 0, 0x14, 0}, SRB_DIR_IN, {}};

struct ModelCase {
  int model;
  Bytes acquire;   // Acquire count 5, value 300
  Bytes read0_1;   // Read0_1 with bytes 4, 1
  Bytes read;      // Read with value 0x0102
  uint16_t bStatus;  // what a model-130 command gives
};

// Each test runs once per model. The scan must come first, because the link learns the model
// there; clearing the log then leaves only the test's own commands. The link is declared after the
// session and so is destroyed before it.
class PerModel : public ::testing::TestWithParam<ModelCase> {
 protected:
  Session emu{1};
  LoadedLink link;
  void SetUp() override {
    emu.addUnit({.target = 0, .model = GetParam().model});
    ASSERT_EQ(link.scan(), 1);
    emu.clearLog();
  }
};

TEST_P(PerModel, ScanSendsInquiriesAndTheParameterRoundWithItsMasks) {
  emu.clearLog();
  ASSERT_EQ(link.scan(), 1);
  // Each mask bit stands for one byte of the block, the first mask from byte 2 on and the second
  // from byte 10. So 0x48 selects bytes 5 and 8, and 0x33 selects bytes 10, 11, 14 and 15; the
  // last word is sent but not selected.
  const Bytes parameter{0x48, 0x33, 0, 0, 0, 0, 0, 0, 3, 0, 0x00, 0x13, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01};
  std::vector<Seen> expected{kShortInquiry, kFullInquiry, kReceiveParameter};
  if (GetParam().model == 130)  // shutter, amplifier gain, exposure and A/D clock also in the B set
    expected.push_back({{0x05, 0x01, 0, 0, 0x0F, 0}, SRB_DIR_OUT,
                        {0x80, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x00, 0x13, 0x00, 0x03}});
  expected.push_back({{0x05, 0, 0, 0, 0x12, 0}, SRB_DIR_OUT, parameter});
  expected.push_back(kReceiveParameter);
  EXPECT_EQ(seen(emu), expected);
}

TEST_P(PerModel, AcquireAndReadBlocks) {
  // 300 is 0x012C. Models 120 and 130 send the count in byte 3 and the value in bytes 4 and 5;
  // model 110 sends just the count, in byte 4.
  tagACQUIREPARAM a{5, 300};
  EXPECT_EQ(link.acquire(0, &a), 1);
  uint8_t buffer[64];
  tagREADPARAM r0{4, 1, sizeof buffer, buffer};
  EXPECT_EQ(link.read0(0, &r0), 1);
  tagREADPARAM r01{4, 1, sizeof buffer, buffer};
  EXPECT_EQ(link.read0_1(0, &r01), 1);  // target status 0 on every model
  tagREADPARAM r{0x02, 0x01, sizeof buffer, buffer};
  EXPECT_EQ(link.read(0, &r), 1);
  const std::vector<Seen> expected{{GetParam().acquire, SRB_DIR_OUT, {}},
                                   {{0x0C, 0, 0, 0, 4, 1}, SRB_DIR_IN, {}},
                                   {GetParam().read0_1, SRB_DIR_IN, {}},
                                   {GetParam().read, SRB_DIR_IN, {}}};
  EXPECT_EQ(seen(emu), expected);
  EXPECT_EQ(emu.log()[1].dataLength, sizeof buffer);
}

TEST_P(PerModel, CommandsOfTheBSetNeedModel130) {
  tagUNITPARAMETERB pb{};
  tagACQUIREPARAMB ab{};
  tagACQUIRESTATUS st{};
  uint8_t buffer[8];
  tagREADPARAMB rb{0, 1, 2, sizeof buffer, buffer};
  tagCONDITIONPARAM c{1, sizeof buffer, buffer};
  const uint16_t want = GetParam().bStatus;
  EXPECT_EQ(link.receiveParameterB(0, &pb), want);
  EXPECT_EQ(link.acquireStatus(0, &st), want);
  EXPECT_EQ(link.receiveCondition(0, &c), want);
  // These calls run here only where they are refused; on model 130 they send real commands, whose
  // blocks the Model130 tests check.
  if (want == SS_INVALID_CMD) {
    EXPECT_EQ(link.sendParameterB(0, &pb), want);
    EXPECT_EQ(link.acquireB(0, &ab), want);
    EXPECT_EQ(link.read0B(0, &rb), want);
    EXPECT_EQ(link.sendCondition(0, &c), want);
    EXPECT_TRUE(emu.log().empty()) << "nothing is sent for a command the model lacks";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, PerModel,
    ::testing::Values(ModelCase{110, {0x09, 0, 0, 0, 5, 0}, {0x0C, 0, 0, 0, 4, 1},
                                {0x26, 0, 0, 0, 0, 0, 0, 1, 0x01, 0x02}, SS_INVALID_CMD},
                      ModelCase{120, {0x09, 0, 0, 5, 0x01, 0x2C}, {0x0C, 0, 0, 0, 4, 1},
                                {0x26, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}, SS_INVALID_CMD},
                      ModelCase{130, {0x09, 0, 0, 5, 0x01, 0x2C}, {0x0C, 2, 0, 0, 4, 1},
                                {0x26, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}, SS_COMP}),
    [](const auto& info) { return "Model" + std::to_string(info.param.model); });

// The link addresses the unit by its target, 2, while the emulator's state and setFault take the
// number from addUnit; the two must not be mixed up.
class Model130 : public ::testing::Test {
 protected:
  Session emu{1};
  LoadedLink link;
  int unit = 0;
  void SetUp() override {
    unit = emu.addUnit({.target = 2, .model = 130});
    ASSERT_EQ(link.scan(), 1);
    emu.clearLog();
  }
};

TEST_F(Model130, SendParameterTurnsWordsForTheWireAndRestoresTheRecord) {
  tagUNITPARAMETER p{};
  p.maskA = 0x09;  // trigger and shutter
  p.maskB = 0x0F;  // exposure and delay
  p.triggerMode = 1;
  p.shutter = 1;
  p.exposureMs = 0x1234;
  p.delay = 0x0506;
  ASSERT_EQ(link.sendParameter(2, &p), 1);
  const auto log = seen(emu);
  ASSERT_EQ(log.size(), 3u);
  // The fields both sets share go out first in the B block, under masks of its own: shutter
  // becomes 0x80 for byte 9 and exposure 0x06 for bytes 11 and 12. Trigger and delay are not in
  // it.
  EXPECT_EQ(log[0], (Seen{{0x05, 1, 0, 0, 0x0F, 0}, SRB_DIR_OUT,
                          {0x80, 0x06, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x12, 0x34, 0, 0}}));
  EXPECT_EQ(log[1].dataOut, (Bytes{0x09, 0x0F, 1, 0, 0, 1, 0, 0, 0, 0, 0x12, 0x34, 0x05, 0x06, 0, 0, 0, 0}));
  EXPECT_EQ(log[2], kReceiveParameter);
  // The record now holds what the unit answers, in memory order.
  EXPECT_EQ(+p.exposureMs, 0x1234);
  EXPECT_EQ(+p.delay, 0x0506);
  // The test set neither this field nor the next, so their values show that the unit's answer
  // overwrote the record. The unary plus makes an int of each field, so a byte prints as a number
  // when a check fails.
  EXPECT_EQ(+p.adClock, 3);
  EXPECT_EQ(+p.setting16, 1);
  EXPECT_EQ(+p.triggerMode, 1);
  EXPECT_EQ(+p.received[0], 0x12);
  const auto st = emu.state(unit);
  EXPECT_EQ(+st.exposureMs, 0x1234);
  EXPECT_EQ(+st.trigger, 1);
}

TEST_F(Model130, OpeningTriggerIsCarriedOutAsBMode) {
  tagUNITPARAMETER p{};
  p.maskA = 0x01;
  p.triggerMode = DETLINK_TRIGGER_OPENING;
  ASSERT_EQ(link.sendParameter(2, &p), 1);
  // With just the trigger selected no B block is sent, so entry 0 is the 18-byte block and its
  // byte 2 the trigger.
  EXPECT_EQ(seen(emu)[0].dataOut[2], 0) << "the unit receives trigger mode 0";
  EXPECT_EQ(emu.state(unit).trigger, 0);
  EXPECT_EQ(+p.triggerMode, 2);
  // The unit itself holds 0, so the 2 in a fresh record comes from the link, which remembers the
  // mode.
  tagUNITPARAMETER q{};
  ASSERT_EQ(link.receiveParameter(2, &q), 1);
  EXPECT_EQ(+q.triggerMode, 2);

  // In B mode the acquisition takes the B command: mode (count 0 -> 1) + 6, +8 with polarity.
  emu.clearLog();
  // Count 0 gives 1 + 6 = 7, and 300 goes to bytes 2 and 3. The parameters are read first, so the
  // acquisition is entry 1 of the log.
  tagACQUIREPARAM a{0, 300};
  ASSERT_EQ(link.acquire(2, &a), 1);
  EXPECT_EQ(seen(emu), (std::vector<Seen>{kReceiveParameter,
                                          {{0x27, 7, 0x01, 0x2C, 0, 0, 0, 1, 0, 1}, SRB_DIR_OUT, {}}}));
  p = {};
  p.maskA = 0x03;
  p.triggerMode = 2;
  p.polarity = 1;
  ASSERT_EQ(link.sendParameter(2, &p), 1);
  emu.clearLog();
  a = {3, 0x0A0B};
  ASSERT_EQ(link.acquire(2, &a), 1);
  EXPECT_EQ(seen(emu)[1].cdb, (Bytes{0x27, 6 + 8, 0x0A, 0x0B, 0, 0, 0, 1, 0, 1}));

  // Read is refused; Read0 takes the B read-out and keeps the low 16 bits of each value.
  uint16_t frame[1024 * 1] = {};
  tagREADPARAM r{0, 1, sizeof frame, frame};
  EXPECT_EQ(link.read(2, &r), DETLINK_READ_IN_B_MODE);
  emu.clearLog();
  ASSERT_EQ(link.read0(2, &r), 1);
  EXPECT_EQ(seen(emu)[0].cdb, (Bytes{0x0C, 1, 0, 0, 0, 1}));
  // The B read-out delivers four bytes per pixel, so the link asks for twice the caller's 2048
  // bytes and narrows the values afterwards.
  EXPECT_EQ(emu.log()[0].dataLength, 2 * sizeof frame);
  const auto st = emu.state(unit);
  for (int i : {0, 1, 511, 1023}) EXPECT_EQ(frame[i], Session::pixelValue(st, 0, i)) << i;

  // Any other trigger with bit 0 set leaves B mode.
  p = {};
  p.maskA = 0x01;
  ASSERT_EQ(link.sendParameter(2, &p), 1);
  EXPECT_EQ(+p.triggerMode, 0);
  EXPECT_EQ(link.read(2, &r), 1);
}

TEST_F(Model130, ParameterBAcquireBStatusAndConditionRecords) {
  tagUNITPARAMETERB b{};
  b.maskA = 0x07;
  b.maskB = 0x06;
  b.setting2 = 9;
  b.setting3 = 0x0102;
  b.exposureMs = 0x0304;
  ASSERT_EQ(link.sendParameterB(2, &b), 1);
  auto log = seen(emu);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (Seen{{0x05, 1, 0, 0, 0x0F, 0}, SRB_DIR_OUT,
                          {0x07, 0x06, 9, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x03, 0x04, 0, 0}}));
  EXPECT_EQ(log[1], (Seen{{0x06, 1, 0, 0, 0x12, 0}, SRB_DIR_IN, {}}));
  EXPECT_EQ(+b.setting3, 0x0102);
  EXPECT_EQ(+b.exposureMs, 0x0304);
  // The test did not set these three fields; they come from the unit, whose answer of 18 bytes is
  // three longer than the block sent.
  EXPECT_EQ(+b.adClock, 3);
  EXPECT_EQ(+b.ioPortData, 0xC0);
  EXPECT_EQ(+b.setting17, 0x40);

  emu.clearLog();
  tagACQUIREPARAMB ab{4, 0x0102, 0x0304, 0x0506, 0x0708};
  ASSERT_EQ(link.acquireB(2, &ab), 1);
  tagACQUIRESTATUS st{};
  ASSERT_EQ(link.acquireStatus(2, &st), 1);
  EXPECT_EQ(+st.state, 1);
  EXPECT_EQ(+st.value1, 1);       // acquisitions started
  EXPECT_EQ(+st.value2, 0x0304);  // exposure
  EXPECT_EQ(+st.value3, 0x0102);

  // A length of 300 needs both length bytes of the block (0x01, 0x2C). As 7 is odd, the pattern
  // repeats only after 256 bytes, so a slightly shifted table would not match.
  Bytes table(300);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  tagCONDITIONPARAM c{5, static_cast<uint16_t>(table.size()), table.data()};
  ASSERT_EQ(link.sendCondition(2, &c), 1);
  Bytes back(300);
  tagCONDITIONPARAM rc{5, static_cast<uint16_t>(back.size()), back.data()};
  ASSERT_EQ(link.receiveCondition(2, &rc), 1);
  EXPECT_EQ(back, table);

  uint8_t frame[16];
  // The 0xEE must not reach the wire: the block expected below carries just the 3 and the 4.
  tagREADPARAMB rb{0xEE, 3, 4, sizeof frame, frame};
  ASSERT_EQ(link.read0B(2, &rb), 1);
  log = seen(emu);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], (Seen{{0x27, 4, 1, 2, 3, 4, 5, 6, 7, 8}, SRB_DIR_OUT, {}}));
  EXPECT_EQ(log[1], (Seen{{0x0D, 0, 0, 0, 7, 0}, SRB_DIR_IN, {}}));
  EXPECT_EQ(log[2], (Seen{{0x0E, 0, 0, 0x01, 0x2C, 5}, SRB_DIR_OUT, table}));
  EXPECT_EQ(log[3], (Seen{{0x0F, 0, 0, 0x01, 0x2C, 5}, SRB_DIR_IN, {}}));
  EXPECT_EQ(log[4], (Seen{{0x0C, 1, 0, 0, 3, 4}, SRB_DIR_IN, {}}));
}

TEST_F(Model130, TargetStatusComesBackInTheHighByte) {
  // Given without a count, the fault stays on for the whole test. Target status 2 over completion
  // 1 gives 0x0201; Read0 drops the high byte and answers 1.
  emu.setFault(unit, detemu::Fault::ReadStatus2);
  uint16_t frame[8] = {};
  tagREADPARAM r{0, 1, sizeof frame, frame};
  EXPECT_EQ(link.read0_1(2, &r), 0x0201);
  EXPECT_EQ(link.read0(2, &r), 1);
  uint8_t wide[16];
  tagREADPARAMB rb{0, 0, 1, sizeof wide, wide};
  EXPECT_EQ(link.read0B(2, &rb), 0x0201);

  // In B mode Read0 still answers the status alone, and its data arrive.
  tagUNITPARAMETER p{};
  p.maskA = 1;
  p.triggerMode = 2;
  ASSERT_EQ(link.sendParameter(2, &p), 1);
  // Cleared before each read, so that pixels of an earlier read cannot satisfy the check.
  std::memset(frame, 0, sizeof frame);
  EXPECT_EQ(link.read0(2, &r), 1);
  EXPECT_EQ(frame[3], Session::pixelValue(emu.state(unit), 0, 3));
  std::memset(frame, 0, sizeof frame);
  EXPECT_EQ(link.read0_1(2, &r), 0x0201);
  EXPECT_EQ(frame[3], Session::pixelValue(emu.state(unit), 0, 3));
}

// The model from the revision, the product test and the rearranged unit data of model 110.
struct IdentityCase {
  std::string product, revision;
  bool ours;
  int model;  // 0: not known (the model-130 status tells 110/120 apart by the acquire block)
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

// The emulated unit is set up as model 130 in each case, so the differences come from the product
// and revision texts alone.
TEST_P(Identity, ProductAndRevisionDecideUnitAndModel) {
  const auto& c = GetParam();
  Session emu(1);
  emu.addUnit({.target = 1, .model = 130, .product = c.product, .revision = c.revision});
  LoadedLink link;
  ASSERT_EQ(link.scan(), c.ours ? 1 : 0);
  tagUNITINQUIRY q{};
  ASSERT_EQ(link.inquiry(1, &q), 1);
  if (!c.ours) return;
  emu.clearLog();
  tagACQUIREPARAM a{5, 300};
  ASSERT_EQ(link.acquire(1, &a), 1);
  tagACQUIRESTATUS st{};
  // Two answers separate three models: 128 (SS_INVALID_CMD) rules out 130, and byte 3 of the
  // acquire block is 0 on model 110, whose count sits in byte 4, but 5 on the others.
  EXPECT_EQ(link.acquireStatus(1, &st), c.model == 130 ? 1 : 128);
  EXPECT_EQ(seen(emu)[0].cdb[3], c.model == 110 ? 0 : 5);
}

// SOV-N counts in upper and lower case, and so does XQMX3, but SOV behind other text does not.
// Revision 2.0 gives model 130 just as 1.33 does.
INSTANTIATE_TEST_SUITE_P(Revisions, Identity,
                         ::testing::Values(IdentityCase{"SOV-N", "1.10", true, 110},
                                           IdentityCase{"SOV-N", "1.20", true, 120},
                                           IdentityCase{"SOV-N", "1.33", true, 130},
                                           IdentityCase{"SOV-N", "2.0", true, 130},
                                           IdentityCase{"sov-n", "1.33", true, 130},
                                           IdentityCase{"XQMX3", "1.20", true, 120},
                                           IdentityCase{"XY SOV", "1.33", false, 0},
                                           IdentityCase{"SPECTRO", "1.33", false, 0}));

TEST(Inquiry, BlanksBecomeZeroAndModel110UnitDataMovesUp) {
  Session emu(1);
  emu.addUnit({.target = 0, .model = 110, .heads = 2});
  emu.addUnit({.target = 1, .model = 130, .heads = 2});
  LoadedLink link;
  ASSERT_EQ(link.scan(), 2);
  tagUNITINQUIRY q{};
  ASSERT_EQ(link.inquiry(0, &q), 1);
  // memcmp over the full field width checks the padding as well, where a string comparison would
  // stop at the first zero. The revision fills its 4 bytes and leaves no room for a closing zero.
  EXPECT_EQ(std::memcmp(q.vendor, "TYX\0\0\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(q.product, "SOV-N\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(std::memcmp(q.revision, "1.10", 4), 0);
  EXPECT_EQ(+q.pixelCode, 3);
  EXPECT_EQ(+q.headFlag1, 0);
  EXPECT_EQ(+q.headFlag2, 1);    // from byte 38
  EXPECT_EQ(+q.rangeCode, 1);    // from byte 41
  EXPECT_EQ(+q.adConverter, 0);  // bytes 43 to 45 cleared
  EXPECT_EQ(+q.unitData44, 0);
  EXPECT_EQ(+q.ccdLineCode, 0);
  ASSERT_EQ(link.inquiry(1, &q), 1);
  EXPECT_EQ(+q.headFlag1, 1);
  EXPECT_EQ(+q.adConverter, 1);
}

TEST(Inquiry, AUnitSeenOnlyThroughTheShortFormStaysAtModelZero) {
  Session emu(1);
  const int unit = emu.addUnit({.target = 4, .model = 130});
  emu.setFault(unit, detemu::Fault::Error, 1);  // the short INQUIRY passes, the rest fails
  LoadedLink link;
  ASSERT_EQ(link.scan(), 1) << "the statuses after the product test do not change the outcome";
  // With the fault gone the unit would accept model-130 commands, so the refusal below comes from
  // the model the link kept.
  emu.setFault(unit, detemu::Fault::None);
  tagACQUIRESTATUS st{};
  EXPECT_EQ(link.acquireStatus(4, &st), SS_INVALID_CMD);
  emu.clearLog();
  tagACQUIREPARAM a{5, 300};
  ASSERT_EQ(link.acquire(4, &a), 1);
  EXPECT_EQ(seen(emu)[0].cdb, (Bytes{0x09, 0, 0, 0, 5, 0})) << "an unknown model takes the model-110 block";
}

}  // namespace
}  // namespace orvex::test
