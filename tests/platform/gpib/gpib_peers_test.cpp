// The simulated instruments: the DG535's settings, queries and error status, and the
// Q812's motion, limits and whole-unit positions, driven through libGPIB-32.so.
#include <gtest/gtest.h>

#include <string>

#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/gpibsim/q812.h"

namespace orvex::test {
namespace {

struct Peers : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};

  // Writes text and, for a query, answers the reply ("" when none came).
  std::string say(int ud, const std::string& text, bool query) {
    ibwrt(ud, text.data(), static_cast<long>(text.size()));
    if (!query) return {};
    char buf[128] = {};
    ibrd(ud, buf, sizeof buf - 1);
    return ThreadIbsta() & ERR ? std::string() : std::string(buf);
  }
};

TEST_F(Peers, Dg535SettingsQueriesAndErrorStatus) {
  auto dg = std::make_shared<gpibsim::Dg535>();
  bus.attach(15, dg);
  ibtmo(ibfind("DEV15"), T1s);
  int ud = ibfind("DEV15");
  struct Step {
    const char* text;
    bool query;
    const char* reply;  // for queries
    int es;             // ES after a setting
  } steps[] = {
      {"DT 2,1,-0.000001500000", false, "", 0},
      {"DT 2", true, "1,-0.000001500000", 0},
      {"DT 3,5,0.000000005000", false, "", 0},
      {"DT 3", true, "5,+0.000000005000", 0},
      {"DT 2,3,1.0", false, "", 4},  // B is no reference of A
      {"DT 4,1,1.0", false, "", 4},  // AB has no delay
      {"DT 5,1,1000.0", false, "", 4},
      {"DT 6,1", false, "", 2},
      {"OA 4,0.0", false, "", 4},
      {"OA 4,-3.0", false, "", 0},
      {"OA 4", true, "-3.00", 0},
      {"OP 7,0", false, "", 0},
      {"OP 7", true, "0", 0},
      {"TZ 0,1", false, "", 0},
      {"TZ 0", true, "1", 0},
      {"TR 1,0.0001", false, "", 4},
      {"TR 1,2500", false, "", 0},
      {"TR 1", true, "2500.000", 0},
      {"BC 32767", false, "", 4},
      {"BP 32767", false, "", 0},
      {"TL 2.57", false, "", 4},
      {"XX 1", false, "", 1},
      {"SS", false, "", 8},  // not in single-shot mode
      {"TM 2", false, "", 0},
      {"SS", false, "", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    std::string reply = say(ud, s.text, s.query);
    if (s.query) EXPECT_EQ(reply, s.reply);
    else EXPECT_EQ(say(ud, "ES", true), std::to_string(s.es));
  }
  EXPECT_EQ(dg->singleShots(), 1);
  EXPECT_EQ(dg->state().burstPeriod, 32767);
  // ES clears on reading.
  say(ud, "XX", false);
  EXPECT_EQ(say(ud, "ES", true), "1");
  EXPECT_EQ(say(ud, "ES", true), "0");

  // The error-status fault refuses settings with its value; queries still answer.
  bus.addFault(15, {gpibsim::FaultKind::ErrorStatus, bus.transfers(15) + 1, -1, 5});
  say(ud, "TM 0", false);
  EXPECT_EQ(say(ud, "ES", true), "5");
  EXPECT_EQ(say(ud, "TM", true), "2");
}

TEST_F(Peers, Q812MovesInWholeUnitsWithinItsLimitsAndStops) {
  auto q = std::make_shared<gpibsim::Q812>();
  bus.attach(8, q);
  gpibsim::Q812::Axis a = q->axis(1);
  a.cwLimit = 1001;
  a.ccwLimit = -1000;
  q->setAxis(1, a);
  q->setMotionPolls(2);
  int ud = ibfind("DEV8");
  EXPECT_EQ(say(ud, "AXIs1:POSition?\r\n", true), "0.000000\r\n");
  say(ud, "AXIs1:GOABSolute 45.400000\r\n", false);
  EXPECT_EQ(say(ud, "AXIs1:MOTION?\r\n", true), "1\r\n");
  EXPECT_EQ(say(ud, "AXIs1:MOTION?\r\n", true), "1\r\n");
  EXPECT_EQ(say(ud, "AXIs1:MOTION?\r\n", true), "0\r\n");
  EXPECT_EQ(say(ud, "AXIs1:POSition?\r\n", true), "45.000000\r\n");
  say(ud, "AXIs1:PULSe 99999999:GO 0\r\n", false);
  EXPECT_EQ(q->axis(1).position, 1001.0);
  say(ud, "AXIs1:PULSe 99999999:GO 1\r\n", false);
  EXPECT_EQ(q->axis(1).position, -1000.0);
  say(ud, "AXIs1:Fspeed5 3000\r\n", false);
  EXPECT_EQ(say(ud, "AXIs1:Fspeed5?\r\n", true), "3000\r\n");

  q->setMotionPolls(-1);
  say(ud, "AXIs2:GO 2\r\n", false);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(say(ud, "AXIs2:MOTION?\r\n", true), "1\r\n");
  say(ud, "STOP 1\r\n", false);
  EXPECT_EQ(say(ud, "AXIs2:MOTION?\r\n", true), "0\r\n");
  EXPECT_EQ(q->unknownCommands(), 0);
  say(ud, "AXIs9:GO 2\r\n", false);
  EXPECT_EQ(q->unknownCommands(), 1);

  // The error-status fault fails its writes with a bus error.
  bus.addFault(8, {gpibsim::FaultKind::ErrorStatus, bus.transfers(8) + 1, 1});
  EXPECT_TRUE(ibwrt(ud, "AXIs1:GO 2\r\n", 12) & ERR);
  EXPECT_EQ(ThreadIberr(), EBUS);
}

}  // namespace
}  // namespace orvex::test
