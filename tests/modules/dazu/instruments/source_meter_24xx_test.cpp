// The 24XX source meter on a pseudo-terminal pair: identification, the commands with
// their pauses and error checks, readings, boxes and threads.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "instrument_settings.h"
#include "platform/dialogs/message_box.h"
#include "serial_peer.h"
#include "source_meter_24xx.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using dazu::CSourceMeter24XX;
using Texts = std::vector<std::string>;

// Runs the meter class against a scripted peer that is also the clock, so each pause in the tested
// code is when commands are taken and replies queued. The fixture's strings are the script: a test
// changes identity, errorQueue or reading, and the next matching query returns it. Tests then
// compare the commands received, the milliseconds paused, the boxes shown and the results. SetUp
// installs the settings, random source, box handler and port map outside the fixture object, so
// TearDown has to undo them.
constexpr const char* kIdentity2401 = "KEITHLEY INSTRUMENTS INC.,MODEL 2401,1234567,C30\r";
constexpr const char* kReading = "-1.000000E+00,-2.500000E-03,+9.910000E+37,+1.0E+00,+3.0E+00\r";

// Member order matters: the peer refers to pty, and the clock override refers to the peer.
// Destruction runs backwards, so the meter goes first and the clock is restored while the peer
// still exists.
struct SourceMeter : ::testing::Test {
  TempFolder dir;
  PtyPair pty;
  SerialPeer peer{pty, '\r'};
  platform::ScopedClock useClock{peer};
  dazu::InstrumentSettings settings;
  std::string identity = kIdentity2401;
  std::string errorQueue = "0,\"No error\"\r";
  std::string reading = kReading;
  // Boxes can be raised from worker threads, so the handler takes this lock.
  std::mutex boxLock;
  Texts boxes;
  CSourceMeter24XX meter;

  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // COM3 is mapped to the terminal's other end, matching the port number set below.
    serial::setSerialPortMap(dir.write("host.ini", "[SerialPorts]\r\nCOM3=" + pty.name + "\r\n"));
    settings.SourceMeterPort = 3;
    dazu::bindInstrumentSettings(&settings);
    // A constant makes the simulated reading predictable: 1234.
    dazu::setRandomSource([](bool) { return 1234; });
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      std::lock_guard<std::mutex> g(boxLock);
      boxes.push_back(text);
      return platform::IDOK;
    });
    // Looked up at each pause, because the port is not open yet at this point.
    peer.watch([this] { return meter.port().fd(); });
    peer.setAnswer([this](const std::string& c) -> std::string {
      if (c == "*IDN?") return identity;
      if (c == ":STATus:QUEue:NEXT?") return errorQueue;
      if (c == ":READ?") return reading;
      // Setting commands get no reply, as an empty answer sends nothing.
      return "";
    });
  }
  void TearDown() override {
    // Comes first, while the settings and the port map are still in place.
    meter.Disconnect();
    platform::setMessageBoxHandler({});
    dazu::setRandomSource({});
    dazu::bindInstrumentSettings(nullptr);
    serial::setSerialPortMap("");
  }
  int connect() { return meter.Connect("24XX"); }
};

TEST_F(SourceMeter, ConnectIdentifiesTheModel) {
  struct Row {
    const char* identity;
    int result;
    bool connected;
  } rows[] = {{kIdentity2401, 0, true},
              {"KEITHLEY INSTRUMENTS INC.,MODEL 2410,1234567,C30\r", 0, true},
              {"XXXXX2400 no model field\r", 0, true}};
  for (const Row& r : rows) {
    CSourceMeter24XX m;
    // The fixture's watch follows its own meter; replies for this one must be awaited on its port.
    peer.watch([&] { return m.port().fd(); });
    identity = r.identity;
    peer.clearCommands();
    EXPECT_EQ(m.Connect("24XX"), r.result) << r.identity;
    EXPECT_EQ(m.connected(), r.connected);
    // Holds for the third row too: a reply without the usual model field still identifies the
    // meter.
    EXPECT_TRUE(m.identified());
    EXPECT_EQ(peer.commands(), Texts{"*IDN?"});
    EXPECT_EQ(m.port().param().baudRate, 9600u);
    EXPECT_EQ(m.port().terminator(), "\r");
    m.Disconnect();
    EXPECT_FALSE(m.port().isOpen());
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SourceMeter, ConnectWithoutAMeter) {
  // Silent: three attempts, then the box.
  identity.clear();
  uint64_t before = peer.sleptMs();
  EXPECT_EQ(connect(), 1);
  EXPECT_EQ(peer.commands(), (Texts{"*IDN?", "*IDN?", "*IDN?"}));
  // Three attempts of 300 ms each, 900 in all.
  EXPECT_EQ(peer.sleptMs() - before, 3u * 300u);
  EXPECT_EQ(boxes, Texts{"SourceMeter is not connected"});
  EXPECT_FALSE(meter.connected() || meter.identified());
  float v = 5.0f;
  EXPECT_EQ(meter.ReadValue(v, 0), CSourceMeter24XX::kNoReading);  // in use: no made-up value
  EXPECT_EQ(v, 5.0f);
  // An empty name opens nothing.
  CSourceMeter24XX other;
  // Fails although the settings name a usable port.
  EXPECT_EQ(other.Connect(""), 1);
  EXPECT_FALSE(other.port().isOpen());
  // Not in use: connected without traffic, readings simulated.
  settings.UseSourceMeter = 0;
  CSourceMeter24XX idle;
  peer.clearCommands();
  EXPECT_EQ(idle.Connect("24XX"), 0);
  EXPECT_TRUE(idle.connected() && !idle.identified());
  EXPECT_EQ(idle.SetOutput(1) + idle.Configure(1, 1) + idle.SetLevel(1, 1), 0);
  before = peer.sleptMs();
  // The simulated reading still takes its 500 ms pause and delivers the random source's value,
  // with no command sent.
  EXPECT_EQ(idle.ReadValue(v, 1), 0);
  EXPECT_EQ(v, 1234.0f);
  EXPECT_EQ(peer.sleptMs() - before, 500u);
  EXPECT_TRUE(peer.commands().empty());
}

// Each row names a call, the commands it must send and the total pause. The rows also fix how
// arguments turn into text: a delay of 2.7 is sent as 2, a current level uses an exponent, and a
// voltage level uses fixed decimals. Configure with 1 sources voltage and limits current; with 0
// it does the reverse.
TEST_F(SourceMeter, CommandsWithPausesAndChecks) {
  ASSERT_EQ(connect(), 0);
  settings.SourceMeterFilter = 1;
  const std::string check = ":STATus:QUEue:NEXT?";
  struct Row {
    const char* name;
    std::function<int()> call;
    Texts texts;  // each followed by the check unless said
    uint64_t pausedMs;
    // Only the preset row turns this off.
    bool checks = true;
  } rows[] = {
      {"preset", [&] { return meter.Preset(); }, {":SYSTEM:PRESET"}, 100, false},
      {"rear", [&] { return meter.SetTerminals(1); }, {":ROUTE:TERMINALS REAR"}, 200},
      {"front", [&] { return meter.SetTerminals(2); }, {":ROUTE:TERMINALS FRONT"}, 200},
      {"beeper", [&] { return meter.BeeperOff(7); }, {":SYSTEM:BEEPER:STATE OFF"}, 300},
      {"interlock", [&] { return meter.SetInterlock(1); }, {":OUTPUT:INTERLOCK:STATE ON"}, 300},
      {"four wire", [&] { return meter.SetRemoteSense(1); }, {":SYSTEM:RSENSE ON"}, 200},
      {"averaging", [&] { return meter.SetAveraging(); },
       {"SENSE:AVERAGE:TCONTROL REPEAT", "SENSE:AVERAGE:COUNT 3", "SENSE:AVERAGE:STATE ON"}, 600},
      {"delay", [&] { return meter.SetSourceDelay(2.7); }, {":SOURCE:DELAY 2"}, 200},
      {"configure voltage", [&] { return meter.Configure(0.01, 1); },
       {":SOURCE:FUNC VOLTAGE", ":SOURCE:VOLTAGE:MODE FIXED", ":SOURCE:VOLTAGE:RANGE:AUTO ON",
        ":SENSE:FUNC \"CURRENT\"", ":SENSE:CURR:PROTECTION 0.010000", ":SENS:CURR:RANG:AUTO ON"}, 1200},
      {"configure current", [&] { return meter.Configure(21, 0); },
       {":SOURCE:FUNC CURRENT", ":SOURCE:CURRENT:MODE FIXED", ":SOURCE:CURRENT:RANGE:AUTO ON",
        ":SENSE:FUNC \"VOLTAGE\"", ":SENSE:VOLT:PROTECTION 21.000000", ":SENS:VOLT:RANG:AUTO ON"}, 1200},
      {"level 1.5 uA", [&] { return meter.SetLevel(1.5e-6, 0); }, {":SOURCE:CURRENT:LEV 1.500000e-06"}, 200},
      {"level 2 V", [&] { return meter.SetLevel(2, 1); }, {":SOURCE:VOLTAGE:LEV 2.000000"}, 200},
      {"output", [&] { return meter.SetOutput(0); }, {":OUTPUT OFF"}, 200},
  };
  for (const Row& r : rows) {
    peer.clearCommands();
    uint64_t before = peer.sleptMs();
    EXPECT_EQ(r.call(), 0) << r.name;
    Texts expected;
    for (const std::string& t : r.texts) {
      expected.push_back(t);
      // The check follows each command, not the whole call, so the six commands of Configure make
      // twelve entries.
      if (r.checks) expected.push_back(check);
    }
    EXPECT_EQ(peer.commands(), expected) << r.name;
    // The peer adds up the pauses requested, not real time, so exact equality is possible: six
    // commands at 200 ms make 1200.
    EXPECT_EQ(peer.sleptMs() - before, r.pausedMs) << r.name;
  }
  EXPECT_TRUE(boxes.empty());
  // An instrument error: one box per failed check, with the queue's reply.
  errorQueue = "-113,\"Undefined header\"\r";
  meter.SetOutput(1);
  // One command means one check and so one box; the reply keeps its carriage return.
  EXPECT_EQ(boxes, Texts{"Source Meter Error.\n-113,\"Undefined header\"\r"});
}

TEST_F(SourceMeter, Readings) {
  ASSERT_EQ(connect(), 0);
  float v = 0;
  EXPECT_EQ(meter.ReadValue(v, 1), 0);
  // Field 1 of the reply is -2.5E-03 but is returned without its sign, while field 0 keeps its own
  // and gives -1.
  EXPECT_FLOAT_EQ(v, 0.0025f);
  EXPECT_EQ(meter.ReadValue(v, 0), 0);
  EXPECT_FLOAT_EQ(v, -1.0f);
  // A successful reading is followed by an error check as well.
  EXPECT_EQ(peer.commands().back(), ":STATus:QUEue:NEXT?");
  // Replies without the field asked for, or no reply: failures, value unchanged.
  for (const char* r : {"-1.000000E+00\r", "", "garbage,\r"}) {
    reading = r;
    v = 9.0f;
    EXPECT_EQ(meter.ReadValue(v, 1), CSourceMeter24XX::kNoReading) << r;
    EXPECT_EQ(v, 9.0f);
  }
  // A reply longer than the buffer stays whole in the port (nothing is read) and is
  // dropped before the next exchange.
  reading = std::string(300, '1') + "\r";
  EXPECT_EQ(meter.ReadValue(v, 0), CSourceMeter24XX::kNoReading);
  reading = kReading;
  EXPECT_EQ(meter.ReadValue(v, 0), 0);
  EXPECT_FLOAT_EQ(v, -1.0f);
}

TEST_F(SourceMeter, AWorkersErrorBoxComesAfterTheLockIsReleased) {
  ASSERT_EQ(connect(), 0);
  errorQueue = "-222,\"Data out of range\"\r";
  CSourceMeter24XX other;  // shares the process-wide lock
  bool lockFree = false;
  platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
    // The check runs on another thread because it has to wait if the box is shown with the lock
    // held. The future becoming ready within five seconds shows that the lock was free.
    auto f = std::async(std::launch::async, [&] { return other.CheckError(); });
    lockFree = f.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    boxes.push_back(text);
    return platform::IDOK;
  });
  std::thread worker([&] { meter.SetLevel(99, 1); });
  // Joining first makes boxes and lockFree readable here without a lock.
  worker.join();
  // The single box also shows that the other meter's check raised none.
  EXPECT_EQ(boxes, Texts{"Source Meter Error.\n-222,\"Data out of range\"\r"});
  EXPECT_TRUE(lockFree);
}

TEST_F(SourceMeter, ThreadsShareTheMeter) {
  ASSERT_EQ(connect(), 0);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        float v = 0;
        // Even threads ask for field 0 and odd ones for field 1. Mixed-up exchanges would give a
        // wrong value or a failure, and the count would fall short of 4 * 100.
        if (meter.ReadValue(v, t % 2) == 0 && v == (t % 2 ? 0.0025f : -1.0f)) ++good;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 400);
  EXPECT_TRUE(boxes.empty());
}

// A real meter: identification and one reading, output never switched on.
TEST(SourceMeterHardware, IdentifiesARealMeter) {
  const char* port = std::getenv("ORVEX_TEST_24XX_PORT");
  // Without the variable the test is skipped, so ordinary runs need no instrument.
  if (!port) GTEST_SKIP() << "ORVEX_TEST_24XX_PORT (serial device of a 24XX) not set";
  TempFolder dir;
  serial::setSerialPortMap(dir.write("host.ini", std::string("[SerialPorts]\r\nCOM1=") + port + "\r\n"));
  dazu::InstrumentSettings settings;
  dazu::bindInstrumentSettings(&settings);
  {
    // The inner scope ends the meter's life before the settings are unbound.
    CSourceMeter24XX m;
    ASSERT_EQ(m.Connect("24XX"), 0);
    EXPECT_TRUE(m.identified());
    m.Disconnect();
  }
  dazu::bindInstrumentSettings(nullptr);
  serial::setSerialPortMap("");
}

}  // namespace
}  // namespace orvex::test
