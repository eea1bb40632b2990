// Detlink's entry points against emulated units: the scan over the host adapters, the
// checks and their order, the twins, and the transport's failures.
#include <cstring>

#include "link_fixture.h"
#include "platform/clock.h"

namespace orvex::test {
namespace {

using detemu::Fault;
using detemu::Session;

// An empty manager name makes the fixture copy no manager beside Detlink. ScanSovUnit returns a
// count, so it can only answer 0; the reason shows in the status of the other calls.
TEST(Manager, MissingManagerMakesEveryEntryPointAnswer228) {
  LoadedLink link("");
  EXPECT_EQ(link.scan(), 0);
  EXPECT_EQ(link.check(0), SS_FAILED_INIT);
  tagUNITINQUIRY q{};
  EXPECT_EQ(link.inquiry(0, &q), SS_FAILED_INIT);
  tagUNITPARAMETER p{};
  EXPECT_EQ(link.sendParameter(0, &p), SS_FAILED_INIT);
}

// The driver library is installed under the manager's file name, so a file of that name is there,
// yet the outcome has to equal that of an absent one.
TEST(Manager, ManagerWithoutEntryPointsCountsAsMissing) {
  LoadedLink link("libOrvexUsbDrv.so");
  EXPECT_EQ(link.scan(), 0);
  EXPECT_EQ(link.check(3), SS_FAILED_INIT);
}

TEST(Manager, AnUnusableManagerStatusIsPassedOn) {
  Session emu(1);
  emu.addUnit({.target = 0});
  // The support info holds the manager's status in its high byte and the adapter count in its low
  // byte. 0xE801 thus names one adapter but status 0xE8, and the scan counts 0 although a unit
  // sits at target 0.
  emu.setSupportInfo(0xE801);
  LoadedLink link;
  EXPECT_EQ(link.scan(), 0);
  EXPECT_EQ(link.check(0), 0xE8);
  tagUNITINQUIRY q{};
  EXPECT_EQ(link.inquiry(9, &q), 0xE8) << "the scan status comes before the index check";
}

// Unit numbers are the targets: 0 on adapter 0, 2 and 3 on adapter 1, and nobody at 1. Tests rely
// on all four cases: two heads, one head, a unit that answers but isn't accepted, and a gap.
class TwoAdapters : public ::testing::Test {
 protected:
  // Declared before the link, so the emulation exists when Detlink is loaded and is destroyed
  // after it.
  Session emu{2};
  LoadedLink link;
  // What addUnit returns identifies a unit to the emulator (state, setFault). Detlink's calls take
  // the target number instead, so oneHead is addressed there as 2.
  int twoHeads = 0, oneHead = 0, foreign = 0;
  void SetUp() override {
    twoHeads = emu.addUnit({.adapter = 0, .target = 0, .model = 130, .heads = 2});
    oneHead = emu.addUnit({.adapter = 1, .target = 2, .model = 120});
    foreign = emu.addUnit({.adapter = 1, .target = 3, .product = "DISK"});
  }
};

TEST_F(TwoAdapters, FirstCallScansAndUnitsAreFoundOnTheirAdapters) {
  EXPECT_EQ(link.check(0), 1) << "the first call scans";
  EXPECT_EQ(link.check(2), 1);
  EXPECT_EQ(link.check(3), DETLINK_NO_UNIT) << "not one of ours";
  EXPECT_EQ(link.check(1), DETLINK_NO_UNIT);
  EXPECT_EQ(link.scan(), 2);
  // Drops the commands of the scans, so the log below holds just the three inquiries, in call
  // order.
  emu.clearLog();
  tagUNITINQUIRY q{};
  ASSERT_EQ(link.inquiry(3, &q), 1) << "the adapter of a foreign unit is still remembered";
  ASSERT_EQ(link.inquiry(2, &q), 1);
  // The unary plus hands EXPECT_EQ a promoted temporary instead of a reference to the record's
  // field.
  EXPECT_EQ(+q.headFlag1, 0);
  ASSERT_EQ(link.inquiry(0, &q), 1);
  EXPECT_EQ(+q.headFlag1, 1);
  const auto log = emu.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].adapter, 1);
  EXPECT_EQ(log[0].target, 3);
  EXPECT_EQ(log[1].adapter, 1);
  EXPECT_EQ(log[2].adapter, 0);
}

TEST_F(TwoAdapters, ChecksComeInTheirOrder) {
  tagUNITPARAMETER p{};
  tagUNITINQUIRY q{};
  uint8_t buffer[4];
  // A valid record whose data pointer is null. It gets the same answer as a null record, and again
  // only after the presence check.
  tagREADPARAM nullBuffer{0, 1, sizeof buffer, nullptr};
  // The calls run while the array is initialised, in the order listed, and are compared
  // afterwards. Expected precedence is index, presence, then null pointer; Inquiry leaves out
  // presence, so a null record at the empty number 1 gives DETLINK_NULL_RECORD and a real one goes
  // out and finds nobody.
  struct Case {
    const char* what;
    uint16_t got, want;
  } cases[] = {
      {"CheckSovUnit(8)", link.check(8), DETLINK_INDEX_ABOVE_7},
      {"CheckSovUnit(-1)", link.check(-1), DETLINK_INDEX_ABOVE_7},
      {"SendParameter(8, null)", link.sendParameter(8, nullptr), DETLINK_INDEX_ABOVE_7},
      {"SendParameter(1, null): no unit first", link.sendParameter(1, nullptr), DETLINK_NO_UNIT},
      {"SendParameter(2, null)", link.sendParameter(2, nullptr), DETLINK_NULL_RECORD},
      {"SendParameter(1, record)", link.sendParameter(1, &p), DETLINK_NO_UNIT},
      {"Inquiry(8, record)", link.inquiry(8, &q), DETLINK_INDEX_ABOVE_7},
      {"Inquiry(9, null)", link.inquiry(9, nullptr), DETLINK_INDEX_ABOVE_7},
      {"Inquiry(1, null): no presence check", link.inquiry(1, nullptr), DETLINK_NULL_RECORD},
      {"Inquiry(1, record): nobody answers", link.inquiry(1, &q), SS_NO_DEVICE},
      {"Read0(0, null buffer)", link.read0(0, &nullBuffer), DETLINK_NULL_RECORD},
      {"Read0(1, null buffer)", link.read0(1, &nullBuffer), DETLINK_NO_UNIT},
      {"AcquireStatus(0, null)", link.acquireStatus(0, nullptr), DETLINK_NULL_RECORD},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(TwoAdapters, ReadOutsDeliverInterleavedHeads) {
  tagUNITPARAMETER p{};
  p.maskA = 0x08;
  p.shutter = 1;
  ASSERT_EQ(link.sendParameter(0, &p), 1);
  tagACQUIREPARAM a{1, 0};
  ASSERT_EQ(link.acquire(0, &a), 1);
  std::vector<uint16_t> frame(2 * 1024);
  // The length is in bytes: 2 heads of 1024 pixels are 2048 words, so 4096.
  tagREADPARAM r{2, 1, static_cast<uint32_t>(frame.size() * 2), frame.data()};
  ASSERT_EQ(link.read0(0, &r), 1);
  const auto st = emu.state(twoHeads);
  for (int i : {0, 100, 1023}) {
    // The words alternate between the heads: pixel 100 of head 0 is word 200, that of head 1 is
    // word 201.
    EXPECT_EQ(frame[2 * i], Session::pixelValue(st, 0, i));
    EXPECT_EQ(frame[2 * i + 1], Session::pixelValue(st, 1, i));
  }
}

TEST_F(TwoAdapters, TwinsConvertAlignedRecordsAndCopyBackOnlyOnSuccess) {
  ASSERT_EQ(link.scan(), 2);
  auto vbAcquireStatus = link.fn<PFN_VBAcquireStatus>("VBAcquireStatus");
  // The start values are recognisable, so a failed call that wrote into the record would show up.
  tagVBACQUIRESTATUS st{0x77, 0x1111, 0x2222, 0x3333};
  emu.setFault(twoHeads, Fault::Error);
  EXPECT_EQ(vbAcquireStatus(0, &st), SS_ERR);
  EXPECT_EQ(+st.state, 0x77);
  EXPECT_EQ(+st.value1, 0x1111);
  EXPECT_EQ(+st.value3, 0x3333);
  emu.setFault(twoHeads, Fault::None);
  ASSERT_EQ(vbAcquireStatus(0, &st), 1);
  EXPECT_EQ(+st.state, 1);
  EXPECT_EQ(+st.value2, 19);
  EXPECT_EQ(+st.value3, 0x0102);

  tagVBUNITPARAMETERB b{};
  b.maskB = 0x06;
  b.exposureMs = 0x0203;
  b.setting3 = 0x0405;  // not sent: mask bit clear
  ASSERT_EQ(link.fn<PFN_VBSendParameterB>("VBSendParameterB")(0, &b), 1);
  // The twin also returns the unit's values in the record. That is why setting3 comes back as 0
  // instead of 0x0405, and ampGain and setting17 hold values never set here. The last logged
  // command is therefore the receive (0x06) of 0x12 = 18 bytes.
  EXPECT_EQ(+b.exposureMs, 0x0203);
  EXPECT_EQ(+b.setting3, 0);
  EXPECT_EQ(+b.ampGain, 3);
  EXPECT_EQ(+b.setting17, 0x40);
  EXPECT_EQ(emu.log().back().cdb, (Bytes{0x06, 1, 0, 0, 0x12, 0}));

  emu.clearLog();
  tagVBACQUIREPARAM a{5, 300};
  ASSERT_EQ(link.fn<PFN_VBAcquire>("VBAcquire")(2, &a), 1);
  tagVBACQUIREPARAMB ab{2, 1, 2, 3, 4};
  ASSERT_EQ(link.fn<PFN_VBAcquireB>("VBAcquireB")(0, &ab), 1);
  // Shared by two calls that read different parts: VBRead0 sends the first two bytes (9, 4),
  // VBRead0B the second and third (4, 1).
  const uint8_t bytes[3] = {9, 4, 1};
  uint16_t frame[4] = {};
  ASSERT_EQ(link.fn<PFN_VBRead0>("VBRead0")(2, bytes, sizeof frame, frame), 1);
  EXPECT_EQ(frame[2], Session::pixelValue(emu.state(oneHead), 0, 2));
  const uint16_t value = 0x0A0B;
  ASSERT_EQ(link.fn<PFN_VBRead>("VBRead")(2, &value, sizeof frame, frame), 1);
  uint32_t wide[4];
  ASSERT_EQ(link.fn<PFN_VBRead0B>("VBRead0B")(0, bytes, sizeof wide, wide), 1);
  const uint8_t code = 7;
  uint8_t table[3] = {1, 2, 3};
  ASSERT_EQ(link.fn<PFN_VBSendCondition>("VBSendCondition")(0, &code, 3, table), 1);
  const auto log = seen(emu);
  // Each of the six calls since the log was cleared must cause exactly one command.
  ASSERT_EQ(log.size(), 6u);
  // 300 is 0x012C and goes out high byte first, after the count 5 in a single byte.
  EXPECT_EQ(log[0].cdb, (Bytes{0x09, 0, 0, 5, 0x01, 0x2C}));
  // The leading 2 takes one byte; the other four values take two bytes each, high byte first.
  EXPECT_EQ(log[1].cdb, (Bytes{0x27, 2, 0, 1, 0, 2, 0, 3, 0, 4}));
  EXPECT_EQ(log[2].cdb, (Bytes{0x0C, 0, 0, 0, 9, 4}));
  EXPECT_EQ(log[3].cdb, (Bytes{0x26, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x0B}));
  EXPECT_EQ(log[4].cdb, (Bytes{0x0C, 1, 0, 0, 4, 1}));
  // The length 3 and the code 7 travel in the command, the table itself as outgoing data.
  EXPECT_EQ(log[5], (Seen{{0x0E, 0, 0, 0, 3, 7}, SRB_DIR_OUT, {1, 2, 3}}));

  EXPECT_EQ(link.fn<PFN_VBRead0>("VBRead0")(2, nullptr, 4, frame), DETLINK_NULL_RECORD);
  // Nobody is at number 1, yet the null pointer is reported: like Inquiry, its twin makes no
  // presence check.
  EXPECT_EQ(link.fn<PFN_VBInquiry>("VBInquiry")(1, nullptr), DETLINK_NULL_RECORD);
  tagUNITINQUIRY q{};
  EXPECT_EQ(link.fn<PFN_VBInquiry>("VBInquiry")(2, &q), 1);
  EXPECT_EQ(+q.product[0], 'S');
  EXPECT_EQ(link.fn<PFN_VBCheckSovUnit>("VBCheckSovUnit")(8), DETLINK_INDEX_ABOVE_7);
  EXPECT_EQ(link.fn<PFN_VBScanSovUnit>("VBScanSovUnit")(), 2);
}

TEST_F(TwoAdapters, AUnitThatVanishesMidCommandGives130AndKeepsTheRecord) {
  ASSERT_EQ(link.scan(), 2);
  emu.setFault(oneHead, Fault::Vanish, 1);  // the send passes, the receive finds nobody
  tagUNITPARAMETER p{};
  p.maskB = 0x03;
  p.exposureMs = 500;
  // SendParameter sends the record and then reads the unit's values back. The failure falls in the
  // second step, so the caller's 500 must survive even though the send itself went through.
  EXPECT_EQ(link.sendParameter(2, &p), SS_NO_DEVICE);
  EXPECT_EQ(+p.exposureMs, 500);
  EXPECT_EQ(link.scan(), 1) << "the next scan no longer finds it";
  EXPECT_EQ(link.check(2), DETLINK_NO_UNIT);
  EXPECT_EQ(link.check(0), 1);
}

TEST_F(TwoAdapters, AnAsynchronousManagerIsWaitedFor) {
  // Requests may now still be pending when the manager's call returns. The checks of value2 and of
  // pixel 1000 would fail if Detlink read its buffers before completion.
  emu.setAsync(true);
  ASSERT_EQ(link.scan(), 2);
  tagACQUIRESTATUS st{};
  EXPECT_EQ(link.acquireStatus(0, &st), 1);
  EXPECT_EQ(+st.value2, 19);
  std::vector<uint16_t> frame(1024);
  tagREADPARAM r{1, 1, 2048, frame.data()};
  EXPECT_EQ(link.read0(2, &r), 1);
  EXPECT_EQ(frame[1000], Session::pixelValue(emu.state(oneHead), 0, 1000));
  emu.setAsync(false);
}

TEST_F(TwoAdapters, ARequestThatNeverCompletesEndsWithAnErrorAfterTheTimeOut) {
  ASSERT_EQ(link.scan(), 2);
  platform::ManualClock clock;
  // The wait is measured on this manual clock, so two minutes pass without the test lasting that
  // long. The clock is declared first because it must outlive its use.
  platform::ScopedClock use(clock);
  emu.setFault(oneHead, Fault::Timeout);
  tagACQUIREPARAM a{1, 10};
  EXPECT_EQ(link.acquire(2, &a), SS_ERR);
  // Both bounds matter: giving up no earlier than 120 s, and less than one second later.
  EXPECT_GE(clock.nowMs(), 120000u);
  EXPECT_LT(clock.nowMs(), 121000u);
  emu.setFault(oneHead, Fault::None);
  EXPECT_EQ(link.acquire(2, &a), 1) << "the link stays usable";

  tagUNITPARAMETER p{};
  p.maskA = 0x01;
  // This trigger mode leads the same Read0 call to the B read-out, whose wait needs its own check.
  p.triggerMode = DETLINK_TRIGGER_OPENING;
  ASSERT_EQ(link.sendParameter(0, &p), 1);
  emu.setFault(twoHeads, Fault::Timeout);
  uint16_t frame[8] = {};
  tagREADPARAM r{0, 1, sizeof frame, frame};
  EXPECT_EQ(link.read0(0, &r), SS_ERR) << "the B read-out gives up the same way";
}

}  // namespace
}  // namespace orvex::test
