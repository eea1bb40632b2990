// The rotation-stage manager: kind 2 and kind 1 on pseudo-terminal pairs, kind 0 on
// stand-ins for the driver library, and the stage out of use.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "instrument_settings.h"
#include "platform/dialogs/message_box.h"
#include "serial_peer.h"
#include "stage_mng.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using dazu::CStageMng;
using Texts = std::vector<std::string>;

// The tests compare a box's whole text with this, so the space before the line break and the final
// full stop count too.
constexpr const char* kFailure =
    "Stage control failure. \n Close the lid of dark box and then restart the software and the stage controller.";

// The serial tests share this base. A pseudo-terminal pair stands for the cable: the product code
// opens one end through the name COM5, and the peer answers on the other. The members depend on
// those above them (peer on pty, useClock on peer), so their order must stay.
struct StageBase : ::testing::Test {
  TempFolder dir;
  PtyPair pty;
  SerialPeer peer{pty, '\r'};
  // The peer is also the clock in use, so the pauses of the stage code are read back from it with
  // sleptMs and nowMs.
  platform::ScopedClock useClock{peer};
  dazu::InstrumentSettings settings;
  // A box can be raised from a thread other than the test's, as when a move runs in its own
  // thread, so the list is filled under a lock.
  std::mutex boxLock;
  Texts boxes;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM5=" + pty.name + "\r\n"));
    dazu::bindInstrumentSettings(&settings);
    // The handler answers IDOK at once, so a failing operation does not wait for a user. It
    // captures this and must be removed before the fixture goes.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> g(boxLock);
      boxes.push_back(text);
      return platform::IDOK;
    });
  }
  // Undoes the process-wide bindings, which refer to members of this fixture. A stage held as a
  // member of a derived fixture is destroyed only after this, when no settings are bound any more.
  void TearDown() override {
    platform::setMessageBoxHandler({});
    dazu::bindInstrumentSettings(nullptr);
    serial::setSerialPortMap("");
  }
};

// Kind 2: "OK\r\n" acknowledges; "!:" answers "R\r\n" once at rest.
struct StageKind2 : StageBase {
  CStageMng stage;
  std::atomic<int> busyPolls{0};  // "!:" answers busy this many times; -1 forever
  // The first field is the position in pulses, at 400 pulses to the degree: -400 reads as -1
  // degree.
  std::string position = "-400,0,K,K,R";
  std::string refuse;  // a command answered "NG\r\n"

  void SetUp() override {
    StageBase::SetUp();
    settings.StageControllerType = 2;
    // The descriptor is asked for through a function because the port is not open yet when SetUp
    // runs.
    peer.watch([this] { return stage.port().fd(); });
    peer.setAnswer([this](const std::string& c) -> std::string {
      if (c == "!:") {
        // A positive count goes down by one with each busy answer, so 2 gives "B", "B", then "R".
        // A negative count is left alone and stays busy until the test changes it.
        int b = busyPolls.load();
        if (b == 0) return "R\r\n";
        if (b > 0) --busyPolls;
        return "B\r\n";
      }
      if (c == "Q:") return position + "\r\n";
      return c == refuse ? "NG\r\n" : "OK\r\n";
    });
    ASSERT_EQ(stage.LoadDriver(), 1);
  }
  // Clears the set-up commands so that a test sees just its own traffic. A failed ASSERT in here
  // leaves this helper only; the test body goes on.
  void open() {
    ASSERT_EQ(stage.Open("COM5", nullptr), 0);
    peer.clearCommands();
  }
};

TEST_F(StageKind2, OpenInitialisesTheController) {
  uint64_t before = peer.sleptMs();
  ASSERT_EQ(stage.Open("COM5", nullptr), 0);
  EXPECT_TRUE(stage.opened());
  EXPECT_EQ(peer.commands(), (Texts{"!:", "S:12", "D:1S100F5000R200"}));
  // The sum is 1100 ms and is compared exactly, so adding or dropping a pause in Open shows up
  // here.
  EXPECT_EQ(peer.sleptMs() - before, 100u + 3 * 200u + 2 * 200u);
  EXPECT_EQ(stage.port().terminator(), "\r\n");
  // A refused set-up command gives 8; no port gives 1.
  CStageMng other;
  // Both refusals concern the port: the first call names none, and COM9 has no entry in the
  // host.ini that SetUp wrote.
  other.LoadDriver();
  EXPECT_EQ(other.Open(nullptr, nullptr), 1);
  EXPECT_EQ(other.Open("COM9", nullptr), 1);
}

// Degrees times 400 is rounded to the nearest whole pulse, and the sign goes in front of "P" as a
// direction.
TEST_F(StageKind2, MovesGoToTheNearestPulse) {
  open();
  struct Row {
    // The rows probe the rounding: 0.001 is 0.4 pulse and gives 0, while 0.00125 is half a pulse
    // and gives 1. In binary 2.3 lies slightly below its decimal value, so cutting off instead of
    // rounding could send 919 in place of 920. Zero goes out with the minus sign.
    double degrees;
    const char* move;
  } rows[] = {{-10, "A:1-P4000"}, {0.001, "A:1-P0"}, {0, "A:1-P0"}, {2.3, "A:1+P920"}, {89.9, "A:1+P35960"},
              {0.00125, "A:1+P1"}};
  for (const Row& r : rows) {
    peer.clearCommands();
    EXPECT_EQ(stage.MoveAbsolute(r.degrees), 1) << r.degrees;
    EXPECT_EQ(peer.commands(), (Texts{r.move, "G:", "!:"})) << r.degrees;
  }
  // Every tenth of a degree from 0 to 90 goes out as its exact pulse count.
  for (int tenth = 0; tenth <= 900; ++tenth) {
    peer.clearCommands();
    stage.MoveAbsolute(tenth / 10.0);
    // A tenth of a degree is 40 pulses, so tenth 23 must give 920. Zero is a case of its own
    // because of its minus sign.
    EXPECT_EQ(peer.commands()[0], tenth ? "A:1+P" + std::to_string(tenth * 40) : std::string("A:1-P0"));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StageKind2, PositionsHomingAndRefusals) {
  open();
  EXPECT_DOUBLE_EQ(stage.GetPosition(), -1.0);
  position = "800,0,K,K,R";
  // 800 pulses divided by 400 are 2 degrees.
  EXPECT_DOUBLE_EQ(stage.GetPosition(), 2.0);
  peer.clearCommands();
  EXPECT_EQ(stage.MoveOrigin(), 1);
  // Homing sends the speed command again before "H:1", then polls until the stage is at rest.
  EXPECT_EQ(peer.commands(), (Texts{"D:1S100F5000R200", "H:1", "!:"}));
  EXPECT_EQ(stage.SetCurrentPosition(33), 1);
  // "R:1" carries no value, so the 33 does not appear in the command.
  EXPECT_EQ(peer.commands().back(), "R:1");
  EXPECT_EQ(stage.SetSoftLimitCW(10) + stage.SetSoftLimitCCW(-10), 2);
  // Homing has to give up when its first command is refused. The next case refuses "G:" after the
  // "A:" command was accepted, which must fail the move just the same. Neither refusal shows a
  // box.
  refuse = "D:1S100F5000R200";
  EXPECT_EQ(stage.MoveOrigin(), 0);
  refuse = "G:";
  EXPECT_EQ(stage.MoveAbsolute(5), 0);
  EXPECT_TRUE(boxes.empty());
  // Switched out of use since opened: Close stops the controller.
  settings.UseStageController = 0;
  refuse.clear();
  peer.clearCommands();
  EXPECT_EQ(stage.Close(), 1);
  EXPECT_EQ(peer.commands(), Texts{"L:1"});
}

// The wait has to end by itself, stop the stage with "L:1" and show the failure box exactly once.
TEST_F(StageKind2, AStageThatNeverComesToRestTimesOut) {
  open();
  busyPolls = -1;
  peer.stretch(20);
  uint64_t before = peer.nowMs();
  EXPECT_EQ(stage.MoveAbsolute(10), 0);
  // Both bounds are on the peer's clock: not before the limit, and at most 20 s after it.
  EXPECT_GE(peer.nowMs() - before, CStageMng::kWaitLimitMs);
  EXPECT_LT(peer.nowMs() - before, CStageMng::kWaitLimitMs + 20000);
  EXPECT_EQ(peer.commands().back(), "L:1");
  EXPECT_EQ(boxes, Texts{kFailure});
}

TEST_F(StageKind2, StopEndsAMoveQuickly) {
  open();
  busyPolls = -1;
  // The move blocks until the stage is at rest, so it runs in its own thread. The flag is atomic
  // because the test thread polls it; result is read only after the join.
  std::atomic<bool> done{false};
  int result = -1;
  std::thread mover([&] {
    result = stage.MoveAbsolute(45);
    done = true;
  });
  while (peer.commands().size() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Four commands have been seen by now, "A:", "G:" and two "!:", so the move is inside its wait
  // loop. From here on real time is measured, not the peer's clock.
  auto stopped = std::chrono::steady_clock::now();
  stage.Stop();
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto took = std::chrono::steady_clock::now() - stopped;
  mover.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_EQ(peer.commands().back(), "L:1");
  EXPECT_TRUE(boxes.empty());  // a requested stop is no failure
  // The stop request outlasts the move it ended, so further moves answer 0 until ResetStop.
  EXPECT_EQ(stage.MoveAbsolute(0), 0);  // until the request is reset
  busyPolls = 0;
  stage.ResetStop();
  EXPECT_EQ(stage.MoveAbsolute(0), 1);
}

// Kind 1 through the communications control: "\r" ends commands and replies.
struct StageKind1 : StageBase {
  // Declared before the stage, which is handed its address in Open, so the control is destroyed
  // after the stage.
  serial::CMSComm comm;
  CStageMng stage;
  std::string identity = "SURUGA,DS102,V1.0";
  std::atomic<int> moving{0};  // "Motionall?" answers 1 this many times; -1 forever

  void SetUp() override {
    StageBase::SetUp();
    settings.StageControllerType = 1;
    // This kind talks through comm and not through stage.port(), so no descriptor is given to
    // watch.
    peer.watch({});
    peer.setAnswer([this](const std::string& c) -> std::string {
      if (c == "*IDN?") return identity.empty() ? "" : identity + "\r";
      if (c == "Motionall?") {
        // The count is read before it goes down, so moving = 2 answers "1", "1", then "0".
        int m = moving.load();
        if (m > 0) --moving;
        return m ? "1\r" : "0\r";
      }
      if (c == "DISCONtinue?") return "0\r";
      if (c == "Axi1:Position?") return "12.5\r";
      // Set-up and move commands get no reply here, unlike kind 2, where each command is
      // acknowledged.
      return "";
    });
    ASSERT_EQ(stage.LoadDriver(), 1);
  }
};

TEST_F(StageKind1, OpenIdentifiesAndInitialises) {
  ASSERT_EQ(stage.Open("COM5", &comm), 0);
  // The last set-up commands are not answered, so Open can return before the peer has read them.
  // The peer is drained before its list is compared.
  peer.drain();
  EXPECT_TRUE(comm.GetPortOpen());
  EXPECT_EQ(comm.GetCommPort(), 5);
  EXPECT_TRUE(comm.GetRTSEnable());
  EXPECT_EQ(peer.commands(), (Texts{"*IDN?", "stop 0", "Motionall?", "DISCONtinue?", "DISCONtinue?", "DISCONtinue?",
                                    "Axi1:memsw0 4", "Axi1:unit 3", "Axi1:standard  0.004000", "Axi1:Position 0"}));
  peer.clearCommands();
  moving = 2;
  EXPECT_EQ(stage.MoveAbsolute(-12.5), 1);
  Texts c = peer.commands();
  auto at = std::find(c.begin(), c.end(), "FSpeed1 5000");
  // Guards the iterator range below: if the speed command were missing, at would equal end and at
  // + 5 would run past it.
  ASSERT_GE(c.end() - at, 9);
  // Four queries in all: two answered "1" because of moving = 2, and two answered "0".
  EXPECT_EQ(std::count(c.begin(), c.end(), "Motionall?"), 2 + 1 + 1);
  EXPECT_EQ(Texts(at, at + 5),
            (Texts{"FSpeed1 5000", "LSpeed1 300", "Rate1 300", "Srate1 100", "Axi1:Selsp 1:goabs -12.500000"}));
  // This is the peer's fixed answer, not the target of the move before it.
  EXPECT_DOUBLE_EQ(stage.GetPosition(), 12.5);
  // Closed while in use: the control stays open.
  EXPECT_EQ(stage.Close(), 1);
  EXPECT_TRUE(comm.GetPortOpen());
}

TEST_F(StageKind1, WrongOrSilentControllers) {
  // The first identity differs from the accepted one in a single letter, DX for DS; the second
  // stands for silence. The 5 in both boxes comes from "COM5".
  struct Row {
    std::string identity;
    const char* box;
  } rows[] = {{"SURUGA,DX102", "Port 5 has a device other than the expected controller series."},
              {"", "No controller is connected to port 5, or the cable is wrong."}};
  for (const Row& r : rows) {
    boxes.clear();
    identity = r.identity;
    CStageMng s;
    s.LoadDriver();
    EXPECT_EQ(s.Open("COM5", &comm), 2) << r.identity;
    EXPECT_EQ(boxes, Texts{r.box});
    EXPECT_FALSE(comm.GetPortOpen());
  }
}

TEST_F(StageKind1, NeverAtRestTimesOutAndStopEndsTheWait) {
  ASSERT_EQ(stage.Open("COM5", &comm), 0);
  moving = -1;
  peer.stretch(50);
  uint64_t before = peer.nowMs();
  EXPECT_EQ(stage.WaitForCompletion(), 0);
  EXPECT_GE(peer.nowMs() - before, CStageMng::kWaitLimitMs);
  // "stop 0" gets no reply either, so the peer must catch up before its last command is checked.
  peer.drain();
  EXPECT_EQ(peer.commands().back(), "stop 0");
  peer.stretch(1);
  // The controller still reports motion, so without this Stop the move below would wait for the
  // whole limit.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stage.Stop();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stage.MoveAbsolute(1), 0);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

// Kind 0 on a stand-in driver library.
struct StageKind0 : StageBase {
  void SetUp() override {
    StageBase::SetUp();
    settings.StageControllerType = 0;
    settings.StageAxis = 2;
  }
  static std::string calls(const std::string& folder) {
    // RTLD_NOLOAD yields a handle only if the stage has already loaded the library, so the record
    // read is that of the stage's own copy. The extra reference is given back by dlclose.
    void* h = ::dlopen((folder + "libMovedrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return "(not loaded)";
    auto fn = reinterpret_cast<const char* (*)()>(::dlsym(h, "FakeMovedrv_Calls"));
    // The text is copied before the reset, which may change the storage the pointer refers to.
    std::string out = fn ? fn() : "";
    auto reset = reinterpret_cast<void (*)()>(::dlsym(h, "FakeMovedrv_Reset"));
    if (reset) reset();
    ::dlclose(h);
    return out;
  }
};

TEST_F(StageKind0, TheDriversEntryPoints) {
  CStageMng stage;
  stage.setDriverFolder(dir.path() + "/");
  EXPECT_EQ(stage.LoadDriver(), 0);  // no driver there
  stage.setDriverFolder(FAKE_MOVEDRV_FULL);
  ASSERT_EQ(stage.LoadDriver(), 1);
  EXPECT_EQ(stage.Open("NOSTAGE", nullptr), 2);
  // A failed Initialize is still followed by Uninitialize.
  EXPECT_EQ(calls(FAKE_MOVEDRV_FULL), "Initialize NOSTAGE;Uninitialize;");
  ASSERT_EQ(stage.Open("STAGE", nullptr), 0);
  // The 2 after each name is settings.StageAxis.
  EXPECT_EQ(calls(FAKE_MOVEDRV_FULL),
            "Initialize STAGE;SetStandardResolution 2 0.004;SetDriverDivision 2 1;SetStageSpeed 2 5000;"
            "SetBacklashCount 2 0;SetCurrentPos 2 0;");
  EXPECT_EQ(stage.MoveAbsolute(30), 1);
  // After the origin move the position is set to 0, which the record below shows as a second call.
  EXPECT_EQ(stage.MoveOrigin(), 1);
  EXPECT_DOUBLE_EQ(stage.GetPosition(), 12.5);
  EXPECT_EQ(stage.WaitForCompletion(), 1);
  EXPECT_EQ(stage.SetSoftLimitCW(90), 1);
  EXPECT_EQ(calls(FAKE_MOVEDRV_FULL),
            "AbsoluteMove 2 30;OriginMove 2;SetCurrentPos 2 0;GetCurrentPos 2;WaitForCompleted 2;SoftLimitCW 2 90;");
  stage.Stop();
  EXPECT_EQ(calls(FAKE_MOVEDRV_FULL), "Stop 2 0;");
  EXPECT_EQ(stage.Close(), 1);
  EXPECT_EQ(calls(FAKE_MOVEDRV_FULL), "Uninitialize;");
}

TEST_F(StageKind0, MissingEntryPointsFailTheirOperations) {
  CStageMng stage;
  stage.setDriverFolder(FAKE_MOVEDRV_PARTIAL);
  ASSERT_EQ(stage.LoadDriver(), 1);
  EXPECT_EQ(stage.Open("STAGE", nullptr), 2);  // no Q812_Initialize
  EXPECT_EQ(stage.Initialize(), 4);            // no Q812_SetStageSpeed
  // The calls before the missing one are still made: Initialize gets through two entry points and
  // stops at the third.
  EXPECT_EQ(calls(FAKE_MOVEDRV_PARTIAL), "Uninitialize;SetStandardResolution 2 0.004;SetDriverDivision 2 1;");
}

// The kind is 2 and COM5 is mapped, so traffic would be possible; the checks at the end show that
// none went out and no port was opened.
TEST_F(StageBase, OutOfUseTheStageIsSimulated) {
  settings.UseStageController = 0;
  settings.StageControllerType = 2;
  CStageMng stage;
  EXPECT_EQ(stage.LoadDriver(), 1);
  EXPECT_EQ(stage.Open("COM5", nullptr), 0);
  EXPECT_EQ(stage.MoveAbsolute(45), 1);
  // The position comes from the last simulated move, as there is no controller to ask.
  EXPECT_DOUBLE_EQ(stage.GetPosition(), 45.0);
  EXPECT_EQ(stage.MoveOrigin() + stage.WaitForCompletion() + stage.SetCurrentPosition(0), 3);
  EXPECT_EQ(stage.Initialize(), 0);
  EXPECT_TRUE(peer.commands().empty());
  EXPECT_FALSE(stage.port().isOpen());
}

// A real kind-2 controller: opened and asked for its position, never moved.
TEST(StageHardware, AsksARealControllerForItsPosition) {
  const char* port = std::getenv("ORVEX_TEST_STAGE_PORT");
  if (!port) GTEST_SKIP() << "ORVEX_TEST_STAGE_PORT (serial device of a kind-2 stage controller) not set";
  TempFolder dir;
  serial::setSerialPortMap(dir.write("host.ini", std::string("[SerialPorts]\r\nCOM1=") + port + "\r\n"));
  dazu::InstrumentSettings settings;
  settings.StageControllerType = 2;
  dazu::bindInstrumentSettings(&settings);
  {
    // The inner block ends the stage's life while the settings are still bound.
    CStageMng stage;
    stage.LoadDriver();
    EXPECT_EQ(stage.Open("COM1", nullptr), 0);
    // Where a real stage stands is unknown, so the value only has to be finite.
    double p = stage.GetPosition();
    EXPECT_TRUE(std::isfinite(p));
  }
  dazu::bindInstrumentSettings(nullptr);
  serial::setSerialPortMap("");
}

}  // namespace
}  // namespace orvex::test
