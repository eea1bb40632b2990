// The GPIB device link and the DG535 command layer against the simulated DG535: what goes
// out, what comes back into the record, busy notices, refusals and transfer failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "plugins/delaydev/dg535_control.h"

namespace orvex::delaydev {
namespace {

using gpibsim::Fault;
using gpibsim::FaultKind;
using gpibsim::Transfer;
using Texts = std::vector<std::string>;

// Drives CGpibDevice and CDG535Control against a simulated instrument at address 15 and checks the
// texts in the bus log, the state of the simulated DG535, the record and the busy notices. Tests
// start from a connected control, an empty log and a default record. The clock and the bus are
// declared before the scoped objects that install them and control after those, so control is
// destroyed while the backend is still in place. Calling sent() empties the log, so a later check
// sees only newer texts.
struct Dg535Link : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  CDG535Control control;
  tagDG535PARAM record = tagDG535PARAM::defaults();
  std::vector<int> busy;

  void SetUp() override {
    bus.attach(15, dg);
    ASSERT_EQ(control.Connect("DEV15"), 1);
    control.setBusyNotifier([this](int b) { busy.push_back(b); });
    bus.clearLog();
  }
  // Written texts from now on.
  Texts sent() {
    Texts t = bus.sent(15);
    bus.clearLog();
    return t;
  }
  // Writes and reads count alike, so the next transfer is number transfers + 1 and afterTransfers
  // skips further ones. A setting takes three, the command, the ES query and its reply, so
  // afterTransfers 2 hits the reply. The 5 is the status that an ErrorStatus fault makes the
  // instrument report.
  void failFromNext(FaultKind kind, int calls = 1, int afterTransfers = 0) {
    bus.addFault(15, {kind, bus.transfers(15) + 1 + afterTransfers, calls, 5});
  }
};

TEST_F(Dg535Link, OpenPollsSetsAutopollOnlyWhenOffAndTerminatorsFollowTheMode) {
  // Open: the presence poll, the board's autopoll asked, no configuration while it is on.
  bus.clearLog();
  CGpibDevice dev;
  ASSERT_EQ(dev.Open("DEV15", CGpibDevice::kCrLf, 1), 1);
  std::string kinds;
  for (const Transfer& t : bus.log()) kinds += static_cast<char>(t.kind);
  EXPECT_EQ(kinds, "P");
  bus.setAutopoll(false);
  bus.clearLog();
  ASSERT_EQ(dev.Open("DEV15", CGpibDevice::kCrLf, 1), 1);
  std::vector<Transfer> log = bus.log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].kind, Transfer::Config);
  EXPECT_EQ(log[1].bytes, "7=1");
  EXPECT_TRUE(bus.autopoll());

  struct Case {
    int mode;
    const char* bytes;
  } cases[] = {{CGpibDevice::kNoTerminator, "ES"}, {CGpibDevice::kCarriageReturn, "ES\r"}, {CGpibDevice::kCrLf, "ES\r\n"}};
  for (const Case& c : cases) {
    dev.setTerminatorMode(c.mode);
    bus.clearLog();
    EXPECT_EQ(dev.Write("ES"), 1);
    EXPECT_EQ(bus.sent(15), Texts{c.bytes}) << c.mode;
  }
  // 510 characters with CR LF and the zero need 513 bytes and are refused; 511 with the zero alone
  // need 512 and pass, so the limit is 512.
  EXPECT_EQ(dev.Write(std::string(510, 'x').c_str()), 0);  // no room for CR LF and the zero
  dev.setTerminatorMode(CGpibDevice::kNoTerminator);
  EXPECT_EQ(dev.Write(std::string(511, 'x').c_str()), 1);

  EXPECT_EQ(dev.Open("", 0, 1), 0);
  EXPECT_EQ(dev.Open("DEV9", 0, 1), 0);  // nobody listens there
  EXPECT_EQ(dev.opened(), 0);
}

TEST_F(Dg535Link, LongRepliesArriveWholeAndCutToTheBuffer) {
  std::string reply(514, 'a');
  reply += std::string(86, 'b');
  bus.attach(16, std::make_shared<gpibsim::ScriptPeer>(
                     [&](gpibsim::ScriptPeer& p, const std::string&) { p.reply(reply); }));
  CGpibDevice dev;
  ASSERT_EQ(dev.Open("DEV16", CGpibDevice::kNoTerminator, 1), 1);
  char big[1024];
  dev.Write("Q");
  EXPECT_EQ(dev.Read(big, sizeof big), 1);
  EXPECT_EQ(std::string(big), reply);
  char small[100];
  dev.Write("Q");
  EXPECT_EQ(dev.Read(small, sizeof small), 1);
  EXPECT_EQ(std::string(small), reply.substr(0, 99));
  std::string text;
  // The 501 characters cut off above must not turn up here: the next reply has to start afresh
  // with its first character.
  dev.Write("Q");
  EXPECT_EQ(dev.Read(text), 1);
  EXPECT_EQ(text, reply);
}

TEST_F(Dg535Link, CommandsAsSentWithTheirErrorStatusQueries) {
  record.setSign(2, 0);
  record.setTime(2, kMicro, 1);
  record.setTime(2, kNano, 500);
  EXPECT_EQ(control.WriteDelay(&record, 2), 0);
  EXPECT_EQ(sent(), (Texts{"DT 2,1,-0.000001500000", "ES"}));
  EXPECT_EQ(dg->state().delay[2], -1.5e-6);
  EXPECT_EQ(control.WriteDelays(&record, 0, 0), 0);
  EXPECT_EQ(sent(), (Texts{"DT 2,1,0.000001500000", "ES", "DT 3,1,0.000000000000", "ES", "DT 5,1,0.000000000000",
                           "ES", "DT 6,1,0.000000000000", "ES"}));
  // Channel 4 is not among the delay channels 2, 3, 5 and 6 written above; the call counts as
  // success and sends nothing.
  EXPECT_EQ(control.WriteDelay(&record, 4), 0);
  EXPECT_TRUE(sent().empty());

  // No polarity for AB and CD in the whole-output group; the single item sends it.
  EXPECT_EQ(control.WriteOutputs(&record, 0, 0), 0);
  Texts outputs = sent();
  // 33 settings, each followed by ES; commands sit at the even indexes, so outputs[4] is the third
  // one.
  EXPECT_EQ(outputs.size(), 66u);
  for (const std::string& t : outputs) {
    EXPECT_NE(t.rfind("OP 4,", 0), 0u);
    EXPECT_NE(t.rfind("OP 7,", 0), 0u);
  }
  EXPECT_EQ(outputs[4], "OA 1,0.100000");
  EXPECT_EQ(control.WriteOutputItem(&record, 4, kOutPolarity), 0);
  EXPECT_EQ(sent(), (Texts{"OP 4,1", "ES"}));
  EXPECT_EQ(control.ReadOutputItem(&record, 7, kOutPolarity), 0);
  EXPECT_TRUE(sent().empty());

  EXPECT_EQ(control.WriteTrigger(&record, 0, 0), 0);
  Texts trigger = sent();
  Texts settings;
  for (size_t i = 0; i < trigger.size(); i += 2) settings.push_back(trigger[i]);
  EXPECT_EQ(settings, (Texts{"TM 0", "TR 0,0.001000", "TR 1,0.001000", "TZ 0,0", "TL 0.000000", "TS 1", "BC 2",
                             "BP 4"}));
  EXPECT_EQ(control.WriteAll(nullptr, 0, 0), -2);
  EXPECT_EQ(control.SingleShot(nullptr), -2);
}

TEST_F(Dg535Link, SingleShotSwitchesToSingleShotModeAndBack) {
  // SingleShot asks for the mode with TM, sends TM 2 if the answer is another mode, fires with SS
  // and writes the old mode back. From mode 2 the switch drops out, but the closing TM 2 is still
  // sent.
  struct Case {
    int mode;
    Texts texts;
  } cases[] = {{3, {"TM", "TM 2", "SS", "TM 3"}}, {2, {"TM", "SS", "TM 2"}}};
  int shots = 0;
  for (const Case& c : cases) {
    gpibsim::Dg535::State s = dg->state();
    s.triggerMode = c.mode;
    dg->setState(s);
    busy.clear();
    EXPECT_EQ(control.SingleShot(&record), 0);
    EXPECT_EQ(sent(), c.texts);
    EXPECT_EQ(dg->singleShots(), ++shots);
    EXPECT_EQ(dg->state().triggerMode, c.mode);
    EXPECT_EQ(busy, (std::vector<int>{1, 0}));
  }
  failFromNext(FaultKind::NoListener);
  EXPECT_EQ(control.SingleShot(&record), -1);
}

TEST_F(Dg535Link, RepliesComeIntoTheRecordThroughItsSetters) {
  // The number before the comma is the reference channel, the rest a signed time in seconds:
  // +0.000000005000 becomes sign 1 and 5 ns, and -0.001 below becomes sign 0 and 1 ms.
  CDG535Control::ApplyDelayReply(record, 3, "1,+0.000000005000");
  EXPECT_EQ(record.getReference(3), 1);
  EXPECT_EQ(record.getSign(3), 1);
  EXPECT_EQ(record.getTime(3, kNano), 5);
  CDG535Control::ApplyDelayReply(record, 2, "5,-0.001000000000");
  EXPECT_EQ(record.getReference(2), 5);
  EXPECT_EQ(record.getSign(2), 0);
  EXPECT_EQ(record.getTime(2, kMilli), 1);
  record.setReference(2, 1);

  gpibsim::Dg535::State s = dg->state();
  s.delayRef[6] = 3;
  s.delay[6] = 12.345678901230;
  s.amplitude[5] = 2.5;
  s.polarity[6] = 0;
  s.triggerMode = 4;
  s.rate[1] = 250.0;
  s.level = -1.25;
  s.burstPeriod = 100;
  dg->setState(s);
  EXPECT_EQ(control.ReadAll(&record), 0);
  // One query for each setting and no ES: 4 delays, 33 output and 8 trigger settings make 45.
  EXPECT_EQ(sent().size(), 45u);
  EXPECT_EQ(record.getReference(6), 3);
  EXPECT_EQ(record.delayText(6), "12.345678901230");
  EXPECT_EQ(record.outAmplitude[5], 2.5);
  EXPECT_EQ(record.outPolarity[6], 0);
  EXPECT_EQ(record.triggerMode, 4);
  EXPECT_EQ(record.rate[1], 250.0);
  EXPECT_EQ(record.level, -1.25);
  EXPECT_EQ(record.burstPeriod, 100);
  record.setReference(6, 1);

  // A failed query stops the group; what was read stays.
  tagDG535PARAM fresh = tagDG535PARAM::defaults();
  // A query takes two transfers, a write and a read, so the fourth is the reply to DT 3.
  failFromNext(FaultKind::Timeout, 1, 3);  // the reply of the second query
  EXPECT_EQ(control.ReadDelays(&fresh), -1);
  EXPECT_EQ(sent(), (Texts{"DT 2", "DT 3"}));
}

TEST_F(Dg535Link, BusyNoticesPairUpAroundEachExchange) {
  auto pairs = [](int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.insert(v.end(), {1, 0});
    return v;
  };
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  control.WriteDelay(&record, 2);
  // A single item gives nested notices, two 1s and then two 0s, so the first 0 does not mean that
  // the work is over.
  EXPECT_EQ(busy, (std::vector<int>{1, 1, 0, 0}));
  busy.clear();
  control.WriteDelays(&record, 0, 0);
  EXPECT_EQ(busy, join({pairs(4), {0}}));
  busy.clear();
  control.ReadDelays(&record);
  EXPECT_EQ(busy, pairs(1));
  busy.clear();
  control.WriteAll(&record, 0, 0);
  // Delays, outputs and trigger follow in this order, with one pair for each of their 4, 33 and 8
  // settings. The output and trigger groups put a 1 before their pairs and a 0 after; the delay
  // group adds just the 0.
  EXPECT_EQ(busy, join({pairs(4), {0}, {1}, pairs(33), {0}, {1}, pairs(8), {0}}));
  busy.clear();
  failFromNext(FaultKind::NoListener);
  EXPECT_EQ(control.WriteTriggerItem(&record, kTrigSlope), -1);
  // The 0s come after a failed transfer too; without them a listener would stay busy.
  EXPECT_EQ(busy, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(Dg535Link, RefusalsAndTransferFailures) {
  // One setting with its status query costs four send sleeps and one enter sleep.
  uint64_t before = clock.sleptMs();
  EXPECT_EQ(control.WriteTriggerItem(&record, kTrigMode), 0);
  EXPECT_EQ(clock.sleptMs() - before, 130u);

  // A refused setting gives the status; the whole group stops there.
  failFromNext(FaultKind::ErrorStatus);
  EXPECT_EQ(control.WriteTriggerItem(&record, kTrigBurstCount), 5);
  sent();
  failFromNext(FaultKind::ErrorStatus, 1, 3);  // the second command
  EXPECT_EQ(control.WriteTrigger(&record, 0, 0), 5);
  EXPECT_EQ(sent().size(), 4u);

  // Time-out or a reply without END on "ES": no communication.
  struct Case {
    const char* what;
    FaultKind kind;
  } cases[] = {{"time-out", FaultKind::Timeout}, {"no END", FaultKind::NoEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 77;
    failFromNext(c.kind, 1, 2);  // the read of the ES reply
    EXPECT_EQ(control.Execute("TM 1", &status), -1);
    EXPECT_EQ(status, 77);
    sent();
  }

  // Every command refused, continuing and reading back: 0, the record holds the
  // instrument's values.
  gpibsim::Dg535::State s = dg->state();
  s.amplitude[5] = 2.5;
  s.triggerMode = 3;
  s.delayRef[3] = 6;
  s.delay[3] = 0.25;
  dg->setState(s);
  tagDG535PARAM mine = tagDG535PARAM::defaults();
  // The record is set apart from the instrument, 7 s against 0.25 s and mode 1 against 3, so the
  // values expected below can come only from the read-back.
  mine.setTime(3, kSeconds, 7);
  mine.triggerMode = 1;
  // With a call count of -1 the fault stays on until clearFaults, so the two later WriteAll calls
  // are refused as well.
  bus.addFault(15, {FaultKind::ErrorStatus, bus.transfers(15) + 1, -1, 4});
  EXPECT_EQ(control.WriteAll(&mine, 1, 1), 0);
  EXPECT_EQ(mine.outAmplitude[5], 2.5);
  EXPECT_EQ(mine.triggerMode, 3);
  EXPECT_EQ(mine.getReference(3), 6);
  EXPECT_EQ(mine.delayText(3), "0.250000000000");
  EXPECT_EQ(control.WriteAll(&mine, 0, 0), 4);
  // With the first flag set a refusal does not reach the result, so 0 here does not mean that the
  // instrument took the settings.
  EXPECT_EQ(control.WriteAll(&mine, 1, 0), 0);
  mine.setReference(3, 1);

  // The last command refused and its read-back never answered: a failed transfer, not 0.
  bus.clearFaults(15);
  // An accepted setting takes three transfers and no read-back, so seven use 21 and the eighth,
  // BP, is number 22. Its ES and reply are 23 and 24, the BP query 25 and the missing answer 26.
  int base = bus.transfers(15);
  bus.addFault(15, {FaultKind::ErrorStatus, base + 22, 1, 4});  // "BP", after seven commands with "ES"
  bus.addFault(15, {FaultKind::Timeout, base + 26, 1, 0});      // the reply to the "BP" query
  EXPECT_EQ(control.WriteTrigger(&mine, 1, 1), -1);
  EXPECT_EQ(sent().back(), "BP");
}

}  // namespace
}  // namespace orvex::delaydev
