// libGPIB-32.so over the simulated bus: descriptors, transfers with END and end-of-string,
// status per thread, and the injectable faults with their time-outs on the clock.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"

namespace orvex::test {
namespace {

using gpibsim::Bus;
using gpibsim::Fault;
using gpibsim::FaultKind;
using gpibsim::ScriptPeer;
using gpibsim::Transfer;

// An echo peer: every message comes back with END.
std::shared_ptr<ScriptPeer> echo() {
  return std::make_shared<ScriptPeer>([](ScriptPeer& p, const std::string& t) { p.reply("<" + t + ">"); });
}

struct GpibLayer : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  Bus bus;
  gpib::ScopedBackend use{bus};

  std::string read(int ud, long n = 64) {
    std::string buf(static_cast<size_t>(n), '\0');
    ibrd(ud, buf.data(), n);
    buf.resize(static_cast<size_t>(ThreadIbcntl()));
    return buf;
  }
};

TEST_F(GpibLayer, DescriptorsByNameAndAddressAskAndConfigure) {
  bus.attach(15, echo());
  bus.nameDevice("STAGE", 8);
  int board = ibfind("GPIB0");
  int dev15 = ibfindA("dev15");
  int stage = ibfind("STAGE");
  int byPad = ibdev(0, 15, 0, T3s, 1, 0);
  ASSERT_GE(board, 0);
  ASSERT_GE(dev15, 0);
  ASSERT_GE(byPad, 0);
  EXPECT_EQ(ibfind("NOSUCH"), -1);
  EXPECT_EQ(ThreadIberr(), EDVR);
  EXPECT_EQ(ibdev(0, 31, 0, T3s, 1, 0), -1);
  EXPECT_EQ(ThreadIberr(), EARG);

  struct Ask {
    int ud, option, value;
  } asks[] = {{dev15, IbaPAD, 15}, {stage, IbaPAD, 8}, {byPad, IbaPAD, 15}, {dev15, IbaBNA, 0},
              {board, IbaAUTOPOLL, 1}, {byPad, IbaTMO, T3s}, {dev15, IbaTMO, T10s}, {dev15, IbaEOT, 1}};
  for (const Ask& a : asks) {
    int v = -1;
    EXPECT_FALSE(ibask(a.ud, a.option, &v) & ERR) << a.option;
    EXPECT_EQ(v, a.value) << a.option;
  }
  EXPECT_TRUE(ibask(dev15, IbaAUTOPOLL, nullptr) & ERR);
  EXPECT_FALSE(ibconfig(board, IbcAUTOPOLL, 0) & ERR);
  EXPECT_FALSE(bus.autopoll());
  EXPECT_FALSE(ibconfig(dev15, IbcREADDR, 1) & ERR);
  EXPECT_TRUE(ibconfig(dev15, 0x55, 1) & ERR);
  EXPECT_TRUE(ibtmo(dev15, 18) & ERR);
  EXPECT_EQ(ThreadIberr(), EARG);
  EXPECT_FALSE(ibonl(byPad, 0) & ERR);
  EXPECT_TRUE(ibwrt(byPad, "X", 1) & ERR);  // offline: the descriptor is gone
  EXPECT_EQ(ThreadIberr(), EARG);
}

TEST_F(GpibLayer, TransfersEndOnEoiOrEndOfStringAndCountBytes) {
  auto peer = std::make_shared<ScriptPeer>([](ScriptPeer& p, const std::string& t) {
    if (t == "TWO") {
      p.reply("first\nsecond\n");
    } else if (t == "LONG") {
      p.reply(std::string(600, 'x'));
    } else {
      p.reply("<" + t + ">");
    }
  });
  bus.attach(4, peer);
  int ud = ibfind("DEV4");
  EXPECT_EQ(ibwrt(ud, "ES", 2) & (ERR | CMPL), CMPL);
  EXPECT_EQ(ThreadIbcntl(), 2);
  EXPECT_EQ(ibcntl, 2);
  EXPECT_EQ(read(ud), "<ES>");
  EXPECT_TRUE(ThreadIbsta() & END);

  // A short buffer takes part of the message without END; the rest follows with END.
  ibwrt(ud, "LONG", 4);
  EXPECT_EQ(read(ud, 514).size(), 514u);
  EXPECT_FALSE(ThreadIbsta() & (END | ERR));
  EXPECT_EQ(read(ud, 514).size(), 86u);
  EXPECT_TRUE(ThreadIbsta() & END);

  // End-of-string on LF for reads.
  ibwrt(ud, "TWO", 3);
  EXPECT_EQ(read(ud), "first\nsecond\n");
  ibconfig(ud, IbcEOSchar, '\n');
  ibconfig(ud, IbcEOSrd, 1);
  ibwrt(ud, "TWO", 3);
  EXPECT_EQ(read(ud), "first\n");
  EXPECT_TRUE(ThreadIbsta() & END);
  EXPECT_EQ(read(ud), "second\n");

  // The log holds what was sent and answered.
  std::vector<std::string> sent = bus.sent(4);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], "ES");
  EXPECT_EQ(peer->received(), (std::vector<std::string>{"ES", "LONG", "TWO", "TWO"}));
  int reads = 0;
  for (const Transfer& t : bus.log()) reads += t.kind == Transfer::Read;
  EXPECT_EQ(reads, 6);
}

TEST_F(GpibLayer, FaultsFromACallOnAndTheirTimeOutsOnTheClock) {
  bus.attach(5, echo());
  int ud = ibfind("DEV5");
  int noPeer = ibfind("DEV6");
  char poll = 0;
  struct Case {
    const char* what;
    Fault fault;
    int sta, err;
    uint64_t waitedMs;
  } cases[] = {
      {"no listener", {FaultKind::NoListener, 1, 1}, ERR, ENOL, 0},
      {"time-out", {FaultKind::Timeout, 1, 1}, ERR | TIMO, EABO, 10000},
      {"bus error", {FaultKind::ErrorStatus, 1, 1}, ERR, EBUS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.clearFaults(5);
    Fault f = c.fault;
    f.fromCall = bus.transfers(5) + 1;
    bus.addFault(5, f);
    uint64_t before = clock.nowMs();
    int sta = ibwrt(ud, "A", 1);
    EXPECT_EQ(sta & (ERR | TIMO), c.sta);
    EXPECT_EQ(ThreadIberr(), c.err);
    EXPECT_EQ(clock.nowMs() - before, c.waitedMs);
    // The next call is past the fault.
    EXPECT_FALSE(ibwrt(ud, "B", 1) & ERR);
    EXPECT_EQ(read(ud), "<B>");
  }
  // A device without a peer answers no call; a poll fails the same way.
  EXPECT_TRUE(ibwrt(noPeer, "A", 1) & ERR);
  EXPECT_EQ(ThreadIberr(), ENOL);
  EXPECT_TRUE(ibrsp(noPeer, &poll) & ERR);
  EXPECT_EQ(ThreadIberr(), ENOL);
  bus.addFault(5, {FaultKind::NoListener, bus.transfers(5) + 1, 1});
  EXPECT_TRUE(ibrsp(ud, &poll) & ERR);
  EXPECT_FALSE(ibrsp(ud, &poll) & ERR);

  // Nothing to read: TIMO after the descriptor's time-out (3 s here).
  ibtmo(ud, T3s);
  uint64_t before = clock.nowMs();
  EXPECT_EQ(read(ud), "");
  EXPECT_EQ(ThreadIbsta() & (ERR | TIMO), ERR | TIMO);
  EXPECT_EQ(ThreadIberr(), EABO);
  EXPECT_EQ(clock.nowMs() - before, 3000u);

  // No END: the bytes arrive, then the read times out.
  ibwrt(ud, "C", 1);
  bus.addFault(5, {FaultKind::NoEnd, bus.transfers(5) + 1, 1});
  EXPECT_EQ(read(ud), "<C>");
  EXPECT_EQ(ThreadIbsta() & (ERR | TIMO | END), ERR | TIMO);
  EXPECT_EQ(ThreadIbcntl(), 3);
}

TEST_F(GpibLayer, StatusIsKeptPerThreadAndTwoThreadsUseTwoPeers) {
  bus.attach(1, echo());
  bus.attach(2, echo());
  int a = ibfind("DEV1");
  int b = ibfind("DEV2");
  auto run = [&](int ud, std::string word, int* failures) {
    for (int i = 0; i < 200; ++i) {
      std::string text = word + std::to_string(i);
      ibwrt(ud, text.data(), static_cast<long>(text.size()));
      char buf[64] = {};
      ibrd(ud, buf, sizeof buf);
      if (std::string(buf) != "<" + text + ">" || !(ThreadIbsta() & END) ||
          ThreadIbcntl() != static_cast<long>(text.size() + 2))
        ++*failures;
    }
  };
  int fa = 0, fb = 0;
  std::thread t1(run, a, "alpha", &fa);
  std::thread t2(run, b, "beta-longer", &fb);
  t1.join();
  t2.join();
  EXPECT_EQ(fa, 0);
  EXPECT_EQ(fb, 0);

  // A failed call in one thread leaves another thread's status alone.
  ibwrt(a, "X", 1);
  std::thread([&] { ibwrt(ibfind("DEV9"), "X", 1); }).join();
  EXPECT_FALSE(ThreadIbsta() & ERR);
  EXPECT_TRUE(ibsta & ERR);  // the process-wide word holds the last call of any thread
}

}  // namespace
}  // namespace orvex::test
