// The instrument operations of a data set on the simulated bus: the GS610 (address 2) and
// the WT210 (address 1) through TMCTL, the Q812 stage controller (DEV7) through the stage
// driver library; each operation, the source modes, failed connects, sample changes, a wrong
// position and StopAll; the serial stage controllers on a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "instrument_settings.h"
#include "modules/dazu/set/dazu_instruments.h"
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/q812.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/serial/serial_io.h"
#include "modules/dazu/instruments/serial_peer.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using Texts = std::vector<std::string>;

// Drives the instrument set against simulated devices and checks both the texts that reach them
// and the flags left in the set's data. One fixture works on a simulated GPIB bus with a manual
// clock, the other two on a pseudo-terminal whose peer answers the commands. Each SetUp binds the
// global instrument settings before it makes the set, and each TearDown destroys the set before it
// unbinds them. Message boxes are collected in a list, so a failure is checked by its text and a
// success by an empty list. The tests of a stopped move start it on the worker, wait until it is
// under way and then call StopAll.
struct Instruments : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Gs610> gs = std::make_shared<gpibsim::Gs610>();
  std::shared_ptr<gpibsim::Wt210> wt = std::make_shared<gpibsim::Wt210>();
  std::shared_ptr<gpibsim::Q812> q = std::make_shared<gpibsim::Q812>();
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  CDazuData data;
  std::unique_ptr<CDazuInstruments> inst;
  // Guards boxes, since a box may be shown from the worker thread as well as from the test's.
  std::mutex boxLock;
  Texts boxes;

  void SetUp() override {
    // The addresses must match the names given in the settings below: 2 is ResourceName2, 1 is
    // PowerMeterNo and 7 is the stage's DEV7.
    bus.attach(2, gs);
    bus.attach(1, wt);
    bus.attach(7, q);
    bindInstrumentSettings(&isettings);
    settings.SourceMeterType = 1;
    settings.ResourceName2 = "2";
    settings.PowerMeterNo = "1";
    settings.StageDevName = "DEV7";
    settings.InitialAngle = 90;
    settings.StageZero = 2;
    data.Bind(&settings, nullptr);
    data.m_nSourceMode = 0;
    make();
  }
  // Builds a fresh set on the same data and settings; tests call it again after changing settings.
  // The new set is constructed before the assignment destroys the old one, so both exist for a
  // moment. The driver folder and the box shower belong to one set and have to be given anew.
  void make() {
    inst = std::make_unique<CDazuInstruments>(data, settings);
    // The address of ibfind tells which module holds the simulated driver, and the stage looks for
    // its library in that module's folder.
    inst->stage().setDriverFolder(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
    inst->setBoxShower([this](const std::string& text, const std::string& caption) {
      std::lock_guard<std::mutex> g(boxLock);
      boxes.push_back(caption + ": " + text);
    });
  }
  void TearDown() override {
    // Ends the set by hand because boxLock and boxes are declared after inst and would be
    // destroyed before it, while its box shower still refers to them.
    inst.reset();
    bindInstrumentSettings(nullptr);
  }
  // Drops one trailing newline from each text, so that the tests can compare commands without
  // their terminator.
  Texts sent(int address) const {
    Texts out;
    for (std::string t : bus.sent(address)) {
      if (!t.empty() && t.back() == '\n') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  bool has(int address, const std::string& text) const {
    Texts s = sent(address);
    return std::find(s.begin(), s.end(), text) != s.end();
  }
  // Serves commands whose argument the test leaves open; has needs the whole text to be equal.
  bool hasPrefix(int address, const std::string& prefix) const {
    for (const auto& t : sent(address))
      if (t.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
};

TEST_F(Instruments, Gs610SourceModes) {
  // Each row gives two settings and then which commands OpenSource has to send. The first two rows
  // differ in measureOnOff alone: with it off, the immediate trigger gives way to a timer of
  // 0.001.
  const struct {
    int sourceMode, measureOnOff;
    bool immediate, pulseWidth, protection;
  } cases[] = {{0, 1, true, false, true}, {0, 0, false, false, true}, {1, 0, false, true, true}, {2, 1, false, true, false}};
  for (const auto& c : cases) {
    settings.SourceMode = c.sourceMode;
    settings.MeasureOnOff = c.measureOnOff;
    settings.Period = 0.2;
    settings.PulsWidth = 0.01;
    // The data outlives each round, so the flag is cleared to make sure that the 1 expected below
    // comes from this OpenSource.
    data.m_bSourceOpen = 0;
    make();
    bus.clearLog();
    inst->OpenSource();
    EXPECT_EQ(data.m_bSourceOpen, 1) << c.sourceMode;
    EXPECT_EQ(has(2, ":TRIG:SOUR IMM"), c.immediate) << c.sourceMode;
    EXPECT_EQ(hasPrefix(2, ":SOURce:PULSe:WIDTh"), c.pulseWidth) << c.sourceMode;
    EXPECT_EQ(hasPrefix(2, ":SOURce:CURRent:PROTection:ULIMit"), c.protection) << c.sourceMode;
    // In mode 2 the Period of 0.2 has to go out as 0.2 / 2 = 0.1, written with six decimals.
    if (c.sourceMode == 2) {
      EXPECT_TRUE(has(2, ":TRIGger:TIMer 0.100000")) << "the period halved";
    }
    if (c.sourceMode == 0 && !c.measureOnOff) {
      EXPECT_TRUE(has(2, ":TRIGger:TIMer 0.001000"));
    }
    EXPECT_TRUE(has(2, c.measureOnOff ? ":SENSe:STATe ON" : ":SENSe:STATe OFF")) << c.sourceMode;
    // A level in pulse operation sends nothing.
    bus.clearLog();
    // The result is 0 whether or not anything is sent, so the bus log has to tell the two cases
    // apart.
    EXPECT_EQ(inst->SetSourceLevel(0.001), 0);
    EXPECT_EQ(sent(2).empty(), c.sourceMode == 2) << c.sourceMode;
    inst->CloseSource();
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Instruments, Gs610OutputReadingAndConfigure) {
  settings.SourceMode = 2;
  inst->OpenSource();
  data.m_dCompliance = 5;
  data.m_dPulseValue = 20;
  data.m_nPulseUnit = 1;  // mA
  bus.clearLog();
  EXPECT_EQ(inst->ConfigureSource(), 0);
  // A pulse value of 20 in mA is 20 / 1000 = 0.02 A, and the sweep starts at its negative. The
  // prefix match leaves further digits open.
  EXPECT_TRUE(hasPrefix(2, ":SOUR:CURR:SWE:STAR -0.02"));
  bus.clearLog();
  EXPECT_EQ(inst->SetOutput(1), 0);
  EXPECT_TRUE(has(2, ":OUTPut ON"));
  // In pulse operation switching the output on must also trigger the sweep.
  EXPECT_TRUE(has(2, ":SWE:TRIG"));
  float v = -9;
  EXPECT_EQ(inst->ReadSource(&v), 0);
  EXPECT_EQ(inst->ReadSource(nullptr), -1);
}

TEST_F(Instruments, FailedConnectsLeaveTheSourceClosed) {
  // Attaching null leaves the address without a device, so the connect fails.
  bus.attach(2, nullptr);
  bus.attach(1, nullptr);
  inst->OpenSource();
  EXPECT_EQ(data.m_bSourceOpen, 0);
  inst->OpenPowerMeter();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Error: GS610 initialize error");
  EXPECT_EQ(boxes[1], "Error: Power Meter initialize error");
  // The source calls do nothing on the unconnected GS610.
  bus.clearLog();
  EXPECT_EQ(inst->SetSourceLevel(0.001), 0);
  EXPECT_TRUE(sent(2).empty());
  // A failed open can be tried again: the second try shows its box once more, now with the
  // Japanese text and the same caption.
  inst->setJapanese(true);
  inst->OpenSource();
  EXPECT_EQ(boxes.back(), "Error: " + DazuInstrumentText(IDS_DAZU_GS610_INIT, true));
}

TEST_F(Instruments, PowerMeterConfiguration) {
  // AveragingMethod 1 is the exponential form; Ep and Lin are count indexes (8, 16, 32, 64),
  // any other index the count as it is.
  const struct {
    int method, ep, lin;
    const char* type;
  } cases[] = {{1, 2, 0, "CONFigure:AVERAGING:TYPE EXPonent,32"},
               {0, 3, 1, "CONFigure:AVERAGING:TYPE LINEAR,16"},
               {0, 0, 8, "CONFigure:AVERAGING:TYPE LINEAR,8"}};
  // The first row takes Ep, index 2, which is 32; the second takes Lin, index 1, which is 16; the
  // third has Lin 8, beyond the indexes 0 to 3, and sends 8 itself. In the first two rows the
  // index not in use would give another count (8 and 64), so a mix-up of Ep and Lin would show.
  for (const auto& c : cases) {
    settings.IvMode = 1;
    settings.Averaging = 1;
    settings.AveragingMethod = c.method;
    settings.Ep = c.ep;
    settings.Lin = c.lin;
    make();
    bus.clearLog();
    inst->OpenPowerMeter();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(inst->powerMeter().isPowerMeter());
    EXPECT_TRUE(has(1, "CONFigure:MODE VMEan"));
    EXPECT_TRUE(has(1, "CONFigure:AVERAGING:STATE ON"));
    EXPECT_TRUE(has(1, c.type)) << c.type;
  }
}

TEST_F(Instruments, StageReturnAndSampleChanges) {
  // PrepareStage reports success with 0, but ReturnStage and SampleChange report it with 1.
  ASSERT_EQ(inst->PrepareStage(), 0);
  ASSERT_EQ(inst->ReturnStage(), 1);
  EXPECT_EQ(data.m_bStageReady, 1);
  EXPECT_NEAR(inst->stage().GetPosition(), 0.0, 1e-9);
  EXPECT_TRUE(q->axis(1).cwSoftLimitOn && q->axis(1).ccwSoftLimitOn);
  // First sample change: out to InitialAngle; second: back to 0.
  EXPECT_EQ(inst->SampleChange(), 1);
  EXPECT_EQ(data.m_bSampleOut, 1);
  EXPECT_NEAR(inst->stage().GetPosition(), 90.0, 1e-6);
  EXPECT_EQ(inst->SampleChange(), 1);
  EXPECT_EQ(data.m_bSampleOut, 0);
  EXPECT_NEAR(inst->stage().GetPosition(), 0.0, 1e-9);
  EXPECT_TRUE(boxes.empty());
  // A stage that lands beside the angle: the failure is shown.
  auto a = q->axis(1);
  a.landingOffset = 40;
  // The axis state was copied, so the offset takes effect only when it is put back. The move to 90
  // degrees then lands 40 off, and SampleChange has to compare the position it reads with the one
  // it asked for.
  q->setAxis(1, a);
  EXPECT_EQ(inst->SampleChange(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Stage control failure."), std::string::npos);
}

// Two windows' sets on the one stage controller: the second opens it as well (the driver
// keeps one link per process), closing the first leaves the second's stage working, and
// the link ends with the last.
TEST_F(Instruments, TwoSetsShareTheOneStage) {
  // The second set has data of its own, so the flags of one cannot stand in for those of the
  // other.
  CDazuData otherData;
  otherData.Bind(&settings, nullptr);
  auto other = std::make_unique<CDazuInstruments>(otherData, settings);
  other->stage().setDriverFolder(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
  // Both sets write to the same list, so the check for no boxes at the end covers them both.
  other->setBoxShower([this](const std::string& text, const std::string& caption) {
    std::lock_guard<std::mutex> g(boxLock);
    boxes.push_back(caption + ": " + text);
  });
  ASSERT_EQ(inst->PrepareStage(), 0);
  ASSERT_EQ(other->PrepareStage(), 0);
  ASSERT_EQ(inst->ReturnStage(), 1);
  // The first set closes while the second is still open. The log is cleared after it, so the move
  // found below must have reached the controller over the link that stayed.
  inst->StopAll();
  bus.clearLog();
  ASSERT_EQ(other->ReturnStage(), 1);
  EXPECT_EQ(other->SampleChange(), 1);
  EXPECT_NEAR(other->stage().GetPosition(), 90.0, 1e-6);
  EXPECT_TRUE(hasPrefix(7, "AXIs1:GOABSolute"));
  other->StopAll();
  // The link ended with the last: a new set opens it afresh.
  bus.clearLog();
  make();
  ASSERT_EQ(inst->PrepareStage(), 0);
  // The unit command serves as the sign of a fresh opening: the log was cleared after both sets
  // had stopped, so it cannot come from an earlier one.
  EXPECT_TRUE(hasPrefix(7, "AXIs1:UNIT 3"));
  // boxes[0] is read only if the expectation fails, which means that there is at least one box.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(Instruments, StopAllEndsAMoveAndLeavesEverythingSafe) {
  settings.SourceMode = 0;
  inst->OpenSource();
  inst->OpenPowerMeter();
  ASSERT_EQ(inst->PrepareStage(), 0);
  ASSERT_EQ(inst->SetOutput(1), 0);
  // Set by hand so that the 0 expected after StopAll is a real change.
  data.m_bOutputOn = 1;
  q->setMotionPolls(-1);  // the move never ends by itself
  // The worker blocks in this move, and the loop below waits until the axis reports motion;
  // without that wait StopAll could come before the move had begun.
  ASSERT_TRUE(inst->StartWorker([this] { inst->ReturnStage(); }));
  while (q->axis(1).moving == 0) std::this_thread::yield();
  bus.clearLog();
  // Lets motion end again before StopAll; with -1 still in force a move made after the stop would
  // never finish.
  q->setMotionPolls(1);
  // Measured with the system's steady clock, because the fixture's manual clock does not show how
  // long the call really blocks.
  const auto start = std::chrono::steady_clock::now();
  inst->StopAll();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000);
  EXPECT_FALSE(inst->WorkerRunning());
  EXPECT_TRUE(has(2, ":OUTPut OFF"));
  EXPECT_EQ(data.m_bOutputOn, 0);
  EXPECT_EQ(data.m_bSourceOpen, 0);
  EXPECT_EQ(data.m_bClosed, 1);
  // A device id of -1 means that no link is open.
  EXPECT_EQ(inst->gs610().deviceId(), -1);
  EXPECT_EQ(inst->powerMeter().deviceId(), -1);
}

TEST_F(Instruments, StopAllOnAFileSetOnlyMarksItClosed) {
  data.m_bFromFile = 1;
  // StopAll on a live set clears this flag, so finding it still 1 shows that the output was left
  // alone. The log is not cleared in this test, so its being empty also shows that SetUp sends
  // nothing.
  data.m_bOutputOn = 1;
  inst->StopAll();
  EXPECT_EQ(data.m_bClosed, 1);
  EXPECT_EQ(data.m_bOutputOn, 1);
  EXPECT_TRUE(bus.log().empty());
}


// The 24XX source meter on a pseudo-terminal pair (COM3), no stage.
struct Instruments24xx : ::testing::Test {
  TempFolder dir;
  // The next members build on one another: the peer needs the pair, and the clock needs the peer.
  // Keep them in this order.
  PtyPair pty;
  SerialPeer peer{pty, '\r'};
  platform::ScopedClock useClock{peer};
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  CDazuData data;
  std::unique_ptr<CDazuInstruments> inst;
  std::string identity = "KEITHLEY INSTRUMENTS INC.,MODEL 2401,1234567,C30\r";
  std::vector<std::string> boxes;

  void SetUp() override {
    // If this fails the test body is skipped but TearDown still runs, with inst still empty.
    ASSERT_TRUE(pty.ok());
    // The map turns the port name COM3 into the name of the pseudo-terminal. It has to be in place
    // before the set opens port 3.
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM3=" + pty.name + "\r\n"));
    isettings.SourceMeterPort = 3;
    isettings.UseStageController = 0;
    bindInstrumentSettings(&isettings);
    // Answers each box at once with IDOK, so that no test waits for a user.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return platform::IDOK;
    });
    settings.SourceMeterType = 0;
    settings.UseStageController = 0;
    // Terminals 1 selects the rear terminals on opening; StopAll is expected to go back to the
    // front ones.
    settings.Terminals = 1;
    data.m_nSourceMode = 0;
    inst = std::make_unique<CDazuInstruments>(data, settings);
    // The peer gets a function and not a number because the port is not open yet: its descriptor
    // exists only after OpenSource.
    peer.watch([this] { return inst->sourceMeter().port().fd(); });
    peer.setAnswer([this](const std::string& c) -> std::string {
      // Looked up when the question arrives, so a test can still change identity after SetUp.
      if (c == "*IDN?") return identity;
      if (c == ":STATus:QUEue:NEXT?") return "0,\"No error\"\r";
      // The fields are voltage, current and one more; for a current source ReadSource has to
      // return the first, -1.
      if (c == ":READ?") return "-1.000000E+00,-2.500000E-03,+9.9E+37\r";
      return "";
    });
  }
  void TearDown() override {
    // The set goes first, while the message handler, the settings and the port map are still in
    // place. The handler captures this fixture and must not outlive it.
    inst.reset();
    platform::setMessageBoxHandler({});
    bindInstrumentSettings(nullptr);
    serial::setSerialPortMap("");
  }
  bool sent(const std::string& text) {
    auto c = peer.commands();
    return std::find(c.begin(), c.end(), text) != c.end();
  }
};

TEST_F(Instruments24xx, OpenDriveAndStopAll) {
  inst->OpenSource();
  EXPECT_EQ(data.m_bSourceOpen, 1);
  for (const char* c : {":SYSTEM:PRESET", ":ROUTE:TERMINALS REAR", ":SYSTEM:RSENSE OFF", ":SOURCE:DELAY 0"})
    EXPECT_TRUE(sent(c)) << c;
  peer.clearCommands();
  EXPECT_EQ(inst->SetSourceLevel(0.001), 0);
  EXPECT_TRUE(sent(":SOURCE:CURRENT:LEV 0.001000"));
  float v = 0;
  EXPECT_EQ(inst->ReadSource(&v), 0);
  EXPECT_FLOAT_EQ(v, -1.0f);  // a current source reads the voltage
  ASSERT_EQ(inst->SetOutput(1), 0);
  data.m_bOutputOn = 1;
  peer.clearCommands();
  inst->StopAll();
  EXPECT_TRUE(sent(":OUTPUT OFF"));
  EXPECT_TRUE(sent(":ROUTE:TERMINALS FRONT"));
  EXPECT_FALSE(inst->sourceMeter().connected());
  EXPECT_EQ(data.m_bOutputOn + data.m_bSourceOpen, 0);
  EXPECT_EQ(data.m_bClosed, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Instruments24xx, AMeterThatDoesNotAnswerLeavesTheSourceClosed) {
  // An empty identity makes the answer to *IDN? empty, so the meter stays silent and the open has
  // to fail with a box.
  identity.clear();
  inst->OpenSource();
  EXPECT_EQ(data.m_bSourceOpen, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "SourceMeter is not connected");
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// The set's stage operations on the two serial controllers (COM5 on a pseudo-terminal pair):
// kind 1 through the set's communications control, kind 2 with single-letter commands. The
// peer keeps the stage's angle; asked to stop, it comes to rest.
// The peer's pauses, except the 1-ms pauses of the message loop in which the test's thread
// waits for the worker (as the UI does): they pass in real time, so that they do not keep
// the peer busy while the worker talks to the stage (the stage's own pauses are 10 ms or more).
struct PeerClockBesideTheUi : platform::Clock {
  SerialPeer& peer;
  // Taken when the clock is constructed, so the clock must be made on the thread that later runs
  // the message loop.
  std::thread::id ui = std::this_thread::get_id();
  explicit PeerClockBesideTheUi(SerialPeer& p) : peer(p) {}
  uint64_t nowMs() override { return peer.nowMs(); }
  void sleepMs(uint32_t ms) override {
    // Both conditions count: a 1 ms pause of the worker still goes to the peer, and so does a 10
    // ms pause of the test's thread.
    if (ms <= 1 && std::this_thread::get_id() == ui)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
      peer.sleepMs(ms);
  }
};

struct InstrumentsStage : ::testing::TestWithParam<int> {
  TempFolder dir;
  PtyPair pty;
  SerialPeer peer{pty, '\r'};
  PeerClockBesideTheUi clock{peer};
  platform::ScopedClock useClock{clock};
  InstrumentSettings isettings;
  colour::CChromixSettingParam settings;
  CDazuData data;
  std::unique_ptr<CDazuInstruments> inst;
  std::mutex boxLock;
  Texts boxes;
  // Guards angle, which the peer's answers change while the test reads it through at().
  std::mutex angleLock;
  // Starts away from zero, so that ReturnStage has to move the stage to pass.
  double angle = 37.5;    // degrees
  bool stuck = false;     // moves are taken but the stage stays
  std::atomic<int> busy{0};  // polls answering "moving"; -1 until told to stop

  int kind() const { return GetParam(); }
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM5=" + pty.name + "\r\n"));
    isettings.UseStageController = 1;
    isettings.StageControllerType = kind();
    bindInstrumentSettings(&isettings);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> g(boxLock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    settings.UseStageController = 1;
    settings.StageControllerType = kind();
    settings.StageDevName = "COM5";
    settings.InitialAngle = 90;
    settings.StageZero = kind() == 2 ? -90 : 0;  // kind 2 counts its zero from 90 degrees
    settings.UseSourceMeter = 0;
    data.Bind(&settings, nullptr);
    inst = std::make_unique<CDazuInstruments>(data, settings);
    // Kind 1 needs no watch on this port, since its line belongs to the set's communications
    // control.
    if (kind() == 2) peer.watch([this] { return inst->stage().port().fd(); });
    peer.setAnswer([this](const std::string& c) { return answer(c); });
  }
  void TearDown() override {
    inst.reset();
    platform::setMessageBoxHandler({});
    bindInstrumentSettings(nullptr);
    serial::setSerialPortMap("");
  }
  // A move takes effect at once; that it lasts is played by poll() alone. A stuck stage accepts
  // the command and keeps its angle.
  void moveTo(double degrees) {
    std::lock_guard<std::mutex> g(angleLock);
    if (!stuck) angle = degrees;
  }
  // A positive busy counts down by one with each poll: with 2, two polls answer moving and the
  // third answers at rest. A value of -1 is not counted down and keeps the stage moving until a
  // stop command sets it to 0.
  bool poll() {  // true while moving
    int b = busy.load();
    if (b > 0) --busy;
    return b != 0;
  }
  std::string answer(const std::string& c) {
    if (kind() == 1) {
      if (c == "*IDN?") return "SURUGA,DS102,V1.0\r";
      if (c == "Motionall?") return poll() ? "1\r" : "0\r";
      if (c == "DISCONtinue?") return "0\r";
      if (c == "stop 0") busy = 0;
      if (c == "Axi1:Position?") {
        std::lock_guard<std::mutex> g(angleLock);
        return platform::strformatC("%f\r", angle);
      }
      const std::string goabs = "Axi1:Selsp 1:goabs ";
      if (c.compare(0, goabs.size(), goabs) == 0) moveTo(platform::parseDoubleC(c.c_str() + goabs.size()));
      if (c == "Axi1:Selsp 1:go org") moveTo(0);
      // The space after Position sets this command apart from the query above; the prefix is 14
      // characters long and the number follows it. It redefines the present angle without a move,
      // so it works on a stuck stage too.
      if (c.compare(0, 14, "Axi1:Position ") == 0) {
        std::lock_guard<std::mutex> g(angleLock);
        angle = platform::parseDoubleC(c.c_str() + 14);
      }
      // Kind 1 gets no reply to moves, stops and settings, while kind 2 answers OK to whatever is
      // not a query.
      return "";
    }
    if (c == "!:") return poll() ? "B\r\n" : "R\r\n";
    if (c == "L:1") busy = 0;
    if (c == "Q:") {
      std::lock_guard<std::mutex> g(angleLock);
      // Rounds to the nearest pulse, since the division may fall just short of a whole count. The
      // sign is written apart from the magnitude: -5 pulses read as -5,0,K,K,R.
      long long pulses = std::llround(angle / CStageMng::kDegreesPerPulse);
      return platform::strformatC("%s%lld,0,K,K,R\r\n", pulses < 0 ? "-" : "", pulses < 0 ? -pulses : pulses);
    }
    // The character at index 3 is the sign, the one at index 4 is skipped, and the pulse count
    // starts at index 5. The count is absolute and becomes degrees through the stage manager's own
    // factor.
    if (c.compare(0, 4, "A:1+") == 0 || c.compare(0, 4, "A:1-") == 0)
      moveTo((c[3] == '-' ? -1 : 1) * platform::parseDoubleC(c.c_str() + 5) * CStageMng::kDegreesPerPulse);
    if (c == "H:1") moveTo(0);
    // Makes the present place the zero; angle is set directly because nothing moves.
    if (c == "R:1") {
      std::lock_guard<std::mutex> g(angleLock);
      angle = 0;
    }
    return "OK\r\n";
  }
  double at() {
    std::lock_guard<std::mutex> g(angleLock);
    return angle;
  }
};

TEST_P(InstrumentsStage, PreparedReturnedAndTwoSampleChanges) {
  ASSERT_EQ(inst->PrepareStage(), 0) << kind();
  EXPECT_TRUE(inst->stage().opened());
  EXPECT_EQ(inst->stage().kind(), kind());
  // The pause after a move: 5000 ms for controller kind 2, else 3000.
  EXPECT_EQ(inst->stage().waitTime(), kind() == 2 ? 5000 : 3000);
  if (kind() == 1) {
    EXPECT_TRUE(inst->comm().GetPortOpen());
  }
  ASSERT_EQ(inst->ReturnStage(), 1);
  EXPECT_EQ(data.m_bStageReady, 1);
  EXPECT_DOUBLE_EQ(at(), 0.0);
  EXPECT_EQ(inst->SampleChange(), 1);
  EXPECT_EQ(data.m_bSampleOut, 1);
  EXPECT_DOUBLE_EQ(at(), 90.0);
  EXPECT_EQ(inst->SampleChange(), 1);
  EXPECT_EQ(data.m_bSampleOut, 0);
  EXPECT_DOUBLE_EQ(at(), 0.0);
  EXPECT_TRUE(boxes.empty());
}

TEST_P(InstrumentsStage, AStageThatStaysIsAWrongPosition) {
  ASSERT_EQ(inst->PrepareStage(), 0);
  ASSERT_EQ(inst->ReturnStage(), 1);
  // Set after the return, so that the stage really is at 0. The sample change then asks for 90 and
  // reads back 0.
  stuck = true;
  EXPECT_EQ(inst->SampleChange(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Stage control failure."), std::string::npos);
}

TEST_P(InstrumentsStage, StopAllEndsAMoveWithin100ms) {
  ASSERT_EQ(inst->PrepareStage(), 0);
  // Removes the polls made while preparing, so that those counted below belong to the return.
  peer.clearCommands();
  busy = -1;  // the return never ends by itself
  ASSERT_TRUE(inst->StartWorker([this] { inst->ReturnStage(); }));
  const std::string poll = kind() == 1 ? "Motionall?" : "!:";
  for (;;) {
    Texts c = peer.commands();
    // A second poll means that the worker was told the stage is moving and asked again, so StopAll
    // meets a move under way.
    if (std::count(c.begin(), c.end(), poll) >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<int64_t> endedUs{-1};
  const auto start = std::chrono::steady_clock::now();
  // StopAll goes on after the worker has ended, so its own duration would be too long a measure.
  // This thread looks every 200 microseconds and notes when the worker stopped.
  std::thread watcher([&] {
    while (inst->WorkerRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    endedUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  });
  inst->StopAll();
  watcher.join();
  EXPECT_GE(endedUs.load(), 0);
  EXPECT_LT(endedUs.load(), 100000) << "the move ended " << endedUs.load() << " us after StopAll";
  Texts c = peer.commands();
  EXPECT_NE(std::find(c.begin(), c.end(), kind() == 1 ? "stop 0" : "L:1"), c.end());
  // Then the stage went back to its zero (closed in use, the manager keeps its line).
  EXPECT_DOUBLE_EQ(at(), 0.0);
  EXPECT_EQ(data.m_bClosed, 1);
  EXPECT_TRUE(boxes.empty());
}

// Runs each test of the fixture for both controllers, with names ending in Kind1 or Kind2. A
// further kind would need a branch of its own in answer(), which treats whatever is not 1 as kind
// 2.
INSTANTIATE_TEST_SUITE_P(Kinds, InstrumentsStage, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "Kind" + std::to_string(i.param); });

}  // namespace
}  // namespace orvex::test
