// The TMCTL calls over the simulated GPIB bus: addresses, terminators, time-outs, replies
// longer than the buffer, and the failures a connection meets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/tmctl/tmctl.h"

namespace orvex::test {
namespace {

using namespace orvex::tmctl;
using gpibsim::FaultKind;

// Each test of this fixture gets its own bus with a scripted instrument at address 2 and an open
// connection to it in id. Members are destroyed in reverse order, so the scoped backend and clock
// go before the bus and clock they refer to. The peer's callback reads answer, which is declared
// after it; that works because the callback runs when a message arrives, after construction.
struct Tmctl : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::ScriptPeer> peer = std::make_shared<gpibsim::ScriptPeer>(
      [this](gpibsim::ScriptPeer& self, const std::string& text) {
        // A reply needs a text ending in '?' and a non-empty answer, so clearing answer makes the
        // instrument silent.
        if (text.back() == '?' && !answer.empty()) self.reply(answer);
      });
  std::string answer = "1\n";
  int id = -1;

  void SetUp() override {
    bus.attach(2, peer);
    ASSERT_EQ(TmcInitialize(TM_GPIB, "2", &id), TMC_OK);
    ASSERT_EQ(TmcSetTerm(id, 2, 1), TMC_OK);
    // 20 tenths is 2 s, which has no code of its own and becomes T3s.
    ASSERT_EQ(TmcSetTimeout(id, 20), TMC_OK);
    ASSERT_EQ(TmcSetRen(id, 1), TMC_OK);
  }
  void TearDown() override { TmcFinish(id); }

  std::string receive(int size, int& result) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    // Starting at -1 makes a call that never sets the count yield an empty string.
    int got = -1;
    result = TmcReceive(id, buffer.data(), size, &got);
    return std::string(buffer.data(), static_cast<size_t>(got < 0 ? 0 : got));
  }
};

TEST(TmctlTimeout, TenthsOfSecondsTakeTheNextCodeUp) {
  struct Row {
    // 0.2 s falls between two codes and takes T300ms, 3.0 s fits T3s exactly, and 3.1 s moves on
    // to T10s. 10000 s is past T1000s and is held there.
    int tenths, code;
  } rows[] = {{0, TNONE}, {1, T100ms}, {2, T300ms}, {3, T300ms}, {10, T1s}, {20, T3s}, {30, T3s},
              {31, T10s}, {100000, T1000s}};
  for (const Row& r : rows) EXPECT_EQ(timeoutCodeFor(r.tenths), r.code) << r.tenths;
}

TEST_F(Tmctl, AddressTextsAndWireTypes) {
  struct Row {
    int wire;
    const char* address;
    int result;
  } rows[] = {{TM_GPIB, "0", TMC_OK},         {TM_GPIB, "30", TMC_OK},       {TM_GPIB, "31", TMC_PARAMETER},
              {TM_GPIB, "-1", TMC_PARAMETER}, {TM_GPIB, "2a", TMC_PARAMETER}, {TM_GPIB, "", TMC_PARAMETER},
              {TM_GPIB, nullptr, TMC_PARAMETER}, {2, "2", TMC_PARAMETER}};
  for (const Row& r : rows) {
    // -7 marks an id that was not written: a refused call must leave the caller's variable as it
    // was.
    int other = -7;
    EXPECT_EQ(TmcInitialize(r.wire, r.address, &other), r.result) << (r.address ? r.address : "null");
    if (r.result == TMC_OK) EXPECT_EQ(TmcFinish(other), TMC_OK);
    else EXPECT_EQ(other, -7);
  }
  int ask = 0;
  ASSERT_FALSE(ibask(id, IbaTMO, &ask) & ERR);
  EXPECT_EQ(ask, T3s);
}

TEST_F(Tmctl, SendsEndWithLfAndEoiAndRepliesKeepTheirLf) {
  ASSERT_EQ(TmcSend(id, ":SENSe:RSENse?"), TMC_OK);
  int r = -1;
  EXPECT_EQ(receive(100, r), "1\n");
  EXPECT_EQ(r, TMC_OK);
  EXPECT_EQ(bus.sent(2), std::vector<std::string>{":SENSe:RSENse?\n"});
  int eot = 0, eosRead = 0, eosChar = 0;
  ibask(id, IbaEOT, &eot);
  ibask(id, IbaEOSrd, &eosRead);
  ibask(id, IbaEOSchar, &eosChar);
  EXPECT_EQ(eot, 1);
  EXPECT_EQ(eosRead, 1);
  EXPECT_EQ(eosChar, '\n');
  // A reply with two lines: the read ends at the first LF.
  answer = "A\nB\n";
  TmcSend(id, "X?");
  EXPECT_EQ(receive(100, r), "A\n");
}

TEST_F(Tmctl, ALongReplyIsCutAtTheBufferAndItsRestDropped) {
  // 99 bytes fill the buffer exactly and leave nothing over, while 150 leave 51 to drop. The
  // second query proves the drop, since leftover bytes would be read before "next".
  for (size_t length : {99u, 150u, 240u, 600u}) {
    answer = std::string(length - 1, 'x') + "\n";
    ASSERT_EQ(TmcSend(id, "LONG?"), TMC_OK);
    int r = -1;
    std::string got = receive(99, r);
    EXPECT_EQ(r, TMC_OK) << length;
    EXPECT_EQ(got, answer.substr(0, 99)) << length;
    answer = "next\n";
    TmcSend(id, "NEXT?");
    EXPECT_EQ(receive(99, r), "next\n") << length;
  }
}

TEST_F(Tmctl, FailuresAsCodes) {
  int r = -1;
  // Silence: the read waits the 3 s time-out on the clock.
  answer.clear();
  TmcSend(id, "QUIET?");
  uint64_t before = clock.nowMs();
  receive(100, r);
  EXPECT_EQ(r, TMC_TIMEOUT);
  EXPECT_EQ(clock.nowMs() - before, 3000u);
  // No END: the bytes come, then the time-out.
  answer = "1\n";
  // The send is the next transfer and the read the one after it, hence the count so far plus 2.
  bus.addFault(2, {FaultKind::NoEnd, bus.transfers(2) + 2, 1});
  TmcSend(id, "X?");
  receive(100, r);
  EXPECT_EQ(r, TMC_TIMEOUT);
  bus.clearFaults(2);
  // No listener on sends and receives.
  bus.attach(2, nullptr);
  EXPECT_EQ(TmcSend(id, "X?"), TMC_CONNECT);
  receive(100, r);
  EXPECT_EQ(r, TMC_CONNECT);
  // Closed or unknown ids, bad arguments.
  char buffer[4];
  int got = 0;
  EXPECT_EQ(TmcReceive(id, buffer, 0, &got), TMC_PARAMETER);
  EXPECT_EQ(TmcSetTerm(id, 4, 1), TMC_PARAMETER);
  EXPECT_EQ(TmcFinish(id), TMC_OK);
  EXPECT_EQ(TmcSend(id, "X"), TMC_NOTOPEN);
  EXPECT_EQ(TmcReceive(id, buffer, 4, &got), TMC_NOTOPEN);
  EXPECT_EQ(TmcFinish(id), TMC_NOTOPEN);
  // The refused calls after TmcFinish put nothing on the bus, so the last entry logged is still
  // Online.
  EXPECT_EQ(bus.log().back().kind, gpibsim::Transfer::Online);
}

}  // namespace
}  // namespace orvex::test
