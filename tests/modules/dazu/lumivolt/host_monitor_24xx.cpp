// Lumivolt in the host on the debug detector with its source meter set to the 24XX on a
// pseudo-terminal peer (COM1 of the host's [SerialPorts]): Monitor holds the monitor level
// through the 24XX's commands, point 0 takes the peer's reading, and Monitor again ends with
// the output off last and the controls idle; the GS610 on the bus hears nothing.
#include <fcntl.h>
#include <unistd.h>

#include "lumivolt_host_fixture.h"
#include "modules/dazu/instruments/serial_peer.h"

namespace orvex::test {
namespace {

using namespace orvex::test::lumivolt;

class LumivoltHost24XX : public LumivoltHost {
 protected:
  void SetUp() override {
    LumivoltHost::SetUp();
    ASSERT_TRUE(pty.ok());
    sourceMeter = "SourceMeterType=0\r\nSourceMeterPort=1\r\n";
    hostIniMore = "[SerialPorts]\r\nCOM1=" + pty.name + "\r\n";
    // The replies are in the port's input before a pause ends (one terminal, one queue).
    watchFd = ::open(pty.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watchFd, 0);
    peer.watch([this] { return watchFd; });
    peer.setAnswer([](const std::string& c) -> std::string {
      if (c == "*IDN?") return "KEITHLEY INSTRUMENTS INC.,MODEL 2401,1234567,C30\r";
      if (c == ":STATus:QUEue:NEXT?") return "0,\"No error\"\r";
      if (c == ":READ?") return "+3.250000E+00,+5.000000E-03,+9.910000E+37,+1.0E+00,+3.0E+00\r";
      return "";
    });
  }
  void TearDown() override {
    LumivoltHost::TearDown();
    if (watchFd >= 0) ::close(watchFd);
  }
  // The 24XX's level commands (A) and output switching (-2 on, -1 off), in order.
  std::vector<double> levelsAndOutput24() const {
    std::vector<double> out;
    const std::string level = ":SOURCE:CURRENT:LEV ";
    for (const std::string& c : peer.commands()) {
      if (c.compare(0, level.size(), level) == 0) out.push_back(platform::parseDoubleC(c.c_str() + level.size()));
      else if (c == ":OUTPUT ON") out.push_back(-2);
      else if (c == ":OUTPUT OFF") out.push_back(-1);
    }
    return out;
  }

  PtyPair pty;
  SerialPeer peer{pty, '\r'};
  platform::ScopedClock usePeer{peer};
  int watchFd = -1;
};

TEST_F(LumivoltHost24XX, MonitorHoldsTheLevelOnThe24XXAndEndsWithTheOutputOff) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(prepareMonitor(0));
  bus.clearLog();
  peer.clearCommands();
  ASSERT_TRUE(click(0, 3540));
  ASSERT_TRUE(waitFor(
      [&] {
        const CDazuDataSet s = dataSet(0);
        return probe(0, "outputOn") == 1 && !s.series[colour::kSeriesVoltage].empty() &&
               s.series[colour::kSeriesVoltage][0] > 3.0;
      },
      20));
  EXPECT_EQ(probe(0, "monitoring"), 1);
  EXPECT_EQ(probe(0, "controlsIdle"), 0);
  {
    const CDazuDataSet s = dataSet(0);
    EXPECT_NEAR(s.series[colour::kSeriesCurrent][0], 5.0, 1e-12);
    EXPECT_NEAR(s.series[colour::kSeriesVoltage][0], 3.25, 1e-6);  // the peer's first field
    EXPECT_NEAR(s.series[colour::kSeriesCurrentDensity][0], 5.0 / 0.04, 1e-9);
    EXPECT_NEAR(s.series[colour::kSeriesElectricPower][0], s.series[colour::kSeriesVoltage][0] * 5.0 / 1000.0, 1e-12);
  }
  ASSERT_TRUE(click(0, 3540));
  ASSERT_TRUE(waitFor([&] { return loopEnded(0); }, 10));
  platform::pumpFor(200);
  peer.drain();
  EXPECT_EQ(probe(0, "outputOn"), 0);
  EXPECT_EQ(probe(0, "controlsIdle"), 1);
  ASSERT_NO_FATAL_FAILURE(expectMonitorSwitching(levelsAndOutput24()));
  EXPECT_TRUE(bus.sent(2).empty());  // the GS610 is not the source
}

}  // namespace
}  // namespace orvex::test
