// libMovedrv.so loaded by name over the simulated Q812: the command texts of the moves,
// speeds and limits, the position checks, transfer failures and the motion wait's end.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orvex/gpib.h"
#include "orvex/movedrv.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"

namespace orvex::test {
namespace {

using gpibsim::FaultKind;
using gpibsim::Transfer;
using Texts = std::vector<std::string>;

// Movedrv loads the driver library and binds its functions by name, and the fixtures put a
// simulated Q812 at address 8 behind it. A test calls ready() to initialise the driver, moves or
// sets an axis, and compares the result with the command lines that sent() collects. Initialise
// must come first for whatever goes to the device, and TearDown ends the session. Nearly all tests
// use a manual clock, so long waits cost no real time; the stop from another thread runs on the
// system clock.
struct Movedrv {
  std::unique_ptr<platform::Library> lib;
  Q812_INITIALIZE_PROC initialize;
  Q812_UNINITIALIZE_PROC uninitialize;
  Q812_INTERFACECLEAR_PROC interfaceClear;
  Q812_AXIS_INT_PROC driverDivision, setSpeed, stop;
  Q812_AXIS_DOUBLE_PROC setPos, absMove, relMove, backlash, resolution, softCW, softCCW;
  Q812_GETPOS_PROC getPos;
  Q812_GETSPEED_PROC getSpeed;
  Q812_AXIS_PROC limitCW, limitCCW, centre, origin, wait;

  Movedrv() {
    // The library is looked for in the folder of the module that holds ibfind.
    lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)), "Movedrv.dll");
    if (!lib) return;
    // Each entry takes the type of the member it goes into; decltype of an auto& parameter is a
    // reference, which must be removed first.
    auto get = [&](auto& fn, const char* name) { fn = lib->entryAs<std::remove_reference_t<decltype(fn)>>(name); };
    get(initialize, "Q812_Initialize");
    get(uninitialize, "Q812_Uninitialize");
    get(interfaceClear, "Q812_InterfaceClear");
    get(driverDivision, "Q812_SetDriverDivision");
    get(setPos, "Q812_SetCurrentPos");
    get(getPos, "Q812_GetCurrentPos");
    get(absMove, "Q812_AbsoluteMove");
    get(relMove, "Q812_RelativeMove");
    get(setSpeed, "Q812_SetStageSpeed");
    get(getSpeed, "Q812_GetStageSpeed");
    get(backlash, "Q812_SetBacklashCount");
    get(limitCW, "Q812_MoveToLimitCW");
    get(limitCCW, "Q812_MoveToLimitCCW");
    get(centre, "Q812_MoveToCenterPos");
    get(stop, "Q812_Stop");
    get(resolution, "Q812_SetStandardResolution");
    get(origin, "Q812_OriginMove");
    get(softCW, "Q812_SoftLimitCW");
    get(softCCW, "Q812_SoftLimitCCW");
    get(wait, "Q812_WaitForCompleted");
  }
};

struct StageDriver : ::testing::Test {
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  Movedrv m;

  void SetUp() override {
    ASSERT_TRUE(m.lib);
    bus.attach(8, q);
  }
  // Ending the session matters because the driver refuses to initialise twice.
  void TearDown() override { m.uninitialize(); }
  // Written lines from now on, without their line ends and without the motion polls.
  Texts sent() {
    Texts out;
    for (const std::string& t : bus.sent(8)) {
      EXPECT_GE(t.size(), 2u);
      EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
      std::string line = t.substr(0, t.size() - 2);
      // How many polls a move takes depends on the simulated motion, so they are left out of the
      // compared lines.
      if (line.find("MOTION?") == std::string::npos) out.push_back(line);
    }
    bus.clearLog();
    return out;
  }
  // landingOffset is how far from its target the axis comes to rest, which lets a test miss the
  // position check on purpose.
  void placeAxis(int axis, double position, double offset = 0.0) {
    gpibsim::Q812::Axis a = q->axis(axis);
    a.position = position;
    a.landingOffset = offset;
    q->setAxis(axis, a);
  }
  void ready() {
    ASSERT_EQ(m.initialize("DEV8"), 1);
    bus.clearLog();
  }
};

// Pauses move this clock forward instead of holding up the test.
struct StageDriverOnManualClock : StageDriver {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
};

TEST_F(StageDriverOnManualClock, InitialiseOnceAndNothingIsSentBefore) {
  double pos = 0;
  int speed = 0;
  // Ending a session that was never begun succeeds, while the calls that need the device answer 0.
  EXPECT_EQ(m.uninitialize(), 1);
  EXPECT_EQ(m.setPos(1, 1.0), 0);
  EXPECT_EQ(m.absMove(1, 1.0), 0);
  EXPECT_EQ(m.getPos(1, &pos), 0);
  EXPECT_EQ(m.getSpeed(1, &speed), 0);
  EXPECT_EQ(m.stop(0, 1), 0);
  EXPECT_EQ(m.backlash(2, 3.0), 1);  // works before initialisation
  EXPECT_EQ(m.initialize(nullptr), 0);
  EXPECT_EQ(m.initialize("NOSUCH"), 0);
  EXPECT_TRUE(bus.sent(8).empty());

  EXPECT_EQ(m.initialize("DEV8"), 1);
  // The log is copied here because sent() clears it and drops the motion polls.
  std::vector<Transfer> log = bus.log();
  ASSERT_FALSE(log.empty());
  // Initialising clears the device, polls the motion and then sets unit 3 on each of the six axes.
  EXPECT_EQ(log[0].kind, Transfer::Clear);
  EXPECT_EQ(log[1].bytes, "AXIs1:MOTION?\r\n");
  EXPECT_EQ(sent(), (Texts{"AXIs1:UNIT 3", "AXIs2:UNIT 3", "AXIs3:UNIT 3", "AXIs4:UNIT 3", "AXIs5:UNIT 3",
                           "AXIs6:UNIT 3"}));
  EXPECT_EQ(q->axis(6).unit, 3);
  EXPECT_EQ(m.initialize("DEV8"), 0);
  EXPECT_EQ(m.uninitialize(), 1);
  // After the session has ended the driver refuses again, as it did at the start.
  EXPECT_EQ(m.setPos(1, 1.0), 0);
}

TEST_F(StageDriverOnManualClock, MovesWithBacklashAndTheirPositionChecks) {
  ready();
  ASSERT_EQ(m.backlash(1, 5.0), 1);
  // A move downwards goes past its target by the backlash and comes back up: from 100 to 50 it
  // goes to 45 and then 5 forward. A move upwards goes straight there. The position read at the
  // end decides the result, so resting 0.4 off passes and 1.5 off fails although both sent the
  // same commands.
  struct Case {
    double from, to, offset;
    int result;
    Texts texts;
  } cases[] = {
      {100.0, 50.0, 0.4, 1, {"AXIs1:POSition?", "AXIs1:GOABSolute 45.000000", "AXIs1:PULSe 5.000000:GO 0", "AXIs1:POSition?"}},
      {100.0, 50.0, 1.5, 0, {"AXIs1:POSition?", "AXIs1:GOABSolute 45.000000", "AXIs1:PULSe 5.000000:GO 0", "AXIs1:POSition?"}},
      {10.0, 50.0, 0.0, 1, {"AXIs1:POSition?", "AXIs1:GOABSolute 50.000000", "AXIs1:POSition?"}},
      {0.0, -99999999.0, 0.0, 0, {"AXIs1:POSition?"}},  // beyond the range once the backlash is taken off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    placeAxis(1, c.from, c.offset);
    EXPECT_EQ(m.absMove(1, c.to), c.result);
    EXPECT_EQ(sent(), c.texts);
  }
  EXPECT_EQ(m.backlash(1, 2.0), 1);
  placeAxis(1, 30.0);
  // A relative move makes up for the backlash in the same way: 12 back and 2 forward from 30 end
  // at 20.
  EXPECT_EQ(m.relMove(1, -10.0), 1);
  EXPECT_EQ(sent(), (Texts{"AXIs1:POSition?", "AXIs1:PULSe 12.000000:GO 1", "AXIs1:PULSe 2.000000:GO 0", "AXIs1:POSition?"}));
  EXPECT_EQ(q->axis(1).position, 20.0);
  EXPECT_EQ(m.relMove(1, 10.0), 1);
  EXPECT_EQ(sent(), (Texts{"AXIs1:POSition?", "AXIs1:PULSe 10.000000:GO 0", "AXIs1:POSition?"}));

  // Centre between the limits: a half-unit distance lands on a whole unit and passes.
  gpibsim::Q812::Axis a = q->axis(3);
  // The limits lie 2001 apart, so the axis goes to both of them and then 1000.5 forward from
  // -1000.
  a.cwLimit = 1001;
  a.ccwLimit = -1000;
  q->setAxis(3, a);
  EXPECT_EQ(m.centre(3), 1);
  EXPECT_EQ(sent(), (Texts{"AXIs3:PULSe 99999999:GO 0", "AXIs3:POSition?", "AXIs3:PULSe 99999999:GO 1", "AXIs3:POSition?",
                           "AXIs3:POSition?", "AXIs3:PULSe 1000.500000:GO 0", "AXIs3:POSition?"}));
  EXPECT_NEAR(q->axis(3).position, 0.5, 0.5);

  double pos = 0;
  // The sign and the fraction have to survive the reading.
  placeAxis(2, -12.25);
  EXPECT_EQ(m.getPos(2, &pos), 1);
  EXPECT_EQ(pos, -12.25);
  EXPECT_EQ(m.getPos(2, nullptr), 0);
}

TEST_F(StageDriverOnManualClock, SettingCommandsAsSent) {
  ready();
  int speed = -1;
  // A case without texts must have sent nothing, whether it was refused or, like the backlash,
  // only stored.
  struct Case {
    const char* what;
    int result;
    Texts texts;
  } cases[] = {
      {"speed 3000", m.setSpeed(1, 3000), {"AXIs1:Lspeed5 700", "AXIs1:Fspeed5 3000", "AXIs1:Rate5 700", "AXIs1:SELectSPeed 5"}},
      {"speed 75", m.setSpeed(1, 75), {"AXIs1:Lspeed1 700", "AXIs1:Fspeed1 75", "AXIs1:Rate1 700", "AXIs1:SELectSPeed 1"}},
      {"speed 0", m.setSpeed(2, 0), {"AXIs2:Lspeed0 700", "AXIs2:Rate0 700", "AXIs2:SELectSPeed 0"}},
      {"get speed", m.getSpeed(1, &speed), {"AXIs1:Fspeed0?"}},
      {"stop all", m.stop(0, 1), {"STOP 1"}},
      {"stop axis 7", m.stop(7, 1), {}},
      {"stop axis 4", m.stop(4, 0), {"AXIs4:STOP 0"}},
      {"resolution axis 0", m.resolution(0, 0.5), {"AXIs0:STANDARDresolution 0.500000"}},
      {"position 1e8", m.setPos(2, 100000000.0), {}},
      {"position 99999999", m.setPos(2, 99999999.0), {"AXIs2:POSition 99999999.000000"}},
      {"backlash -1", m.backlash(1, -1.0), {}},
      {"backlash axis 7", m.backlash(7, 1.0), {}},
      {"division", m.driverDivision(6, 8), {"AXIs6:DRiverDIVision 8"}},
      {"origin", m.origin(5), {"AXIs5:GO 2"}},
      {"soft CW", m.softCW(1, 12.5), {"AXIs1:CWSoftLimitEnable 1:CWSoftLimitPoint 12.500000"}},
      {"soft CCW", m.softCCW(1, -2.0), {"AXIs1:CCWSoftLimitEnable 1:CCWSoftLimitPoint -2.000000"}},
      {"move axis 7", m.absMove(7, 1.0), {}},
      {"move to nan", m.absMove(1, std::nan("")), {}},
      {"move by inf", m.relMove(1, HUGE_VAL), {}},
      {"wait axis 0", m.wait(0), {}},
  };
  // Stop takes axis 0 for all axes, and the resolution takes it too, but the wait refuses it.
  // Positions are taken up to 99999999; a target that is not a finite number is refused before
  // anything is sent.
  int expected[] = {1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
  // The calls ran in order while the table was built; their texts are in the log in the
  // same order.
  Texts all = sent();
  // One index walks through the whole log, so a line from a call that should be silent shifts the
  // rest and is noticed.
  size_t at = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    for (const std::string& t : cases[i].texts) {
      ASSERT_LT(at, all.size()) << cases[i].what;
      EXPECT_EQ(all[at++], t) << cases[i].what;
    }
  }
  EXPECT_EQ(at, all.size());
  EXPECT_EQ(speed, 10);
  // The device's own state shows that the lines were understood as well as sent.
  EXPECT_EQ(q->axis(1).fspeed[1], 75);
  EXPECT_EQ(q->axis(1).cwSoftLimit, 12.5);
}

TEST_F(StageDriverOnManualClock, TransferFailuresClearTheDeviceAndFail) {
  ready();
  uint64_t before = clock.nowMs();
  bus.addFault(8, {FaultKind::Timeout, bus.transfers(8) + 1, 1});
  EXPECT_EQ(m.setPos(1, 5.0), 0);
  std::vector<Transfer> log = bus.log();
  // The log holds just the failed write and the device clear after it, so the write is not
  // repeated.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].err, EABO);
  EXPECT_EQ(log[1].kind, Transfer::Clear);
  EXPECT_EQ(clock.nowMs() - before, 50u + 3000u);  // the pause, then the 3 s time-out

  // Bus errors reach the speed calls; the speed asked for stays unwritten.
  int speed = -1;
  // The first transfer of the call is the query itself, the second its reply. Both are made to
  // fail in turn.
  bus.addFault(8, {FaultKind::ErrorStatus, bus.transfers(8) + 1, 1});
  EXPECT_EQ(m.getSpeed(1, &speed), 0);
  EXPECT_EQ(speed, -1);
  bus.addFault(8, {FaultKind::NoListener, bus.transfers(8) + 2, 1});
  EXPECT_EQ(m.getSpeed(1, &speed), 0);  // the reply never came
  EXPECT_EQ(speed, -1);
  // The third transfer falls inside the group of four lines that sets a speed. The fault acts
  // once, so the same call then succeeds without a new initialise.
  bus.addFault(8, {FaultKind::ErrorStatus, bus.transfers(8) + 3, 1});
  EXPECT_EQ(m.setSpeed(1, 3000), 0);
  EXPECT_EQ(m.setSpeed(1, 3000), 1);

  // A failed position read ends a move at once.
  bus.clearLog();
  // The second transfer is the reply to the position query, so no move command may follow.
  bus.addFault(8, {FaultKind::NoListener, bus.transfers(8) + 2, 1});
  EXPECT_EQ(m.absMove(1, 10.0), 0);
  EXPECT_EQ(sent(), (Texts{"AXIs1:POSition?"}));

  // A reply without a line end gives its first 1023 characters.
  bus.attach(8, std::make_shared<gpibsim::ScriptPeer>(
                    [](gpibsim::ScriptPeer& p, const std::string&) { p.reply(std::string(1023, '1') + "99999"); }));
  double pos = 0;
  EXPECT_EQ(m.getPos(1, &pos), 1);
  EXPECT_DOUBLE_EQ(pos, std::strtod(std::string(1023, '1').c_str(), nullptr));
}

TEST_F(StageDriverOnManualClock, EndlessMotionEndsAtTheBound) {
  ready();
  // With -1 the simulated motion never ends, so only the driver's own bound of 300 s can stop the
  // wait.
  q->setMotionPolls(-1);
  uint64_t before = clock.nowMs();
  EXPECT_EQ(m.origin(2), 0);
  uint64_t waited = clock.nowMs() - before;
  EXPECT_GE(waited, 300000u);
  // The upper limit shows that the wait ends within a second of its bound.
  EXPECT_LT(waited, 301000u);
}

// On the system clock: the stop comes from another thread while the wait polls.
TEST_F(StageDriver, StopFromAnotherThreadEndsTheWait) {
  ready();
  q->setMotionPolls(-1);
  // The stop waits for the motion polls (the move command is the first transfer after
  // these): a stop before the wait has begun is not what this case is about.
  const int polling = bus.transfers(8) + 3;
  std::thread stopper([&] {
    while (bus.transfers(8) < polling) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m.stop(2, 0);
  });
  auto start = std::chrono::steady_clock::now();
  // A stopped motion counts as a failed move, although the axis now stands still.
  EXPECT_EQ(m.origin(2), 0);
  stopper.join();
  // Far below the 300 s bound, so it was the stop that ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(q->axis(2).stops, 1);
  // The axis stands still now: a wait succeeds.
  EXPECT_EQ(m.wait(2), 1);
}

}  // namespace
}  // namespace orvex::test
