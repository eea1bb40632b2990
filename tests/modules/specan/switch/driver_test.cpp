// The switch drivers: the AQ3545 driver's exchanges over the simulated switch (what goes
// out, the pauses, replies that are no channel reply, failures) and the dummy driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "modules/specan/switch/optical_switch.h"
#include "orvex/gpib.h"
#include "platform/files.h"
#include "switch_fixture.h"

namespace orvex::test {
namespace {

using gpibsim::Fault;
using gpibsim::FaultKind;
using specan::ChannelTable;
using specan::COpticalSwitchAQ3545;
using specan::COpticalSwitchDummy;
using Texts = std::vector<std::string>;

// Exercises the two switch drivers without hardware. The AQ3545 tests run on the fixture's
// simulated bus: a driver call turns into texts on that bus, and a test then compares the bus log,
// the time slept on the manual clock and the simulated switch's own state with what it expects.
// Driver channels count from 0 and the numbers on the wire from 1, so channel 3 travels as "C4".
// The dummy driver keeps its state in memory and needs no bus.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Opening the driver writes "MODEL?" and "C?", so the log is cleared afterwards and sent() starts
// with the test's own commands.
struct Aq3545Driver : SwitchBus {
  void SetUp() override { ASSERT_EQ(driver.Open("DEV5"), 1); bus.clearLog(); }
  COpticalSwitchAQ3545 driver;
};

// The limit of 16 is passed in and the result counts from 0: "C16" gives 15 and "C17" is refused.
// Leading zeros count as digits, so "C016" is accepted while "C0001" fails on its four digits
// although its value would fit.
TEST(ChannelReplies, OnlyTheLetterAndOneToThreeDigitsWithinTheSwitch) {
  struct Case {
    const char* reply;
    bool ok;
    int channel;
  };
  const Case cases[] = {{"C05", true, 4},  {"C1", true, 0},    {"C016", true, 15}, {"C16", true, 15},
                        {"C17", false, 0}, {"C0", false, 0},   {"C", false, 0},    {"C1A", false, 0},
                        {"X", false, 0},   {"", false, 0},     {"C0001", false, 0}, {"C-1", false, 0},
                        {"c05", false, 0}, {"C 5", false, 0}};
  for (const Case& c : cases) {
    // No accepted reply yields -7, so a parser that reports success without storing a channel is
    // noticed.
    int channel = -7;
    EXPECT_EQ(COpticalSwitchAQ3545::ParseChannelReply(c.reply, 16, &channel), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(channel, c.channel) << c.reply;
    }
  }
  EXPECT_FALSE(COpticalSwitchAQ3545::ParseChannelReply(nullptr, 16, nullptr));
  double nm = -1;
  EXPECT_TRUE(COpticalSwitchAQ3545::ParseWavelengthReply("W1310", &nm));
  EXPECT_EQ(nm, 1310.0);
  for (const char* bad : {"W", "W13a0", "X1310", "", "W-5"}) EXPECT_FALSE(COpticalSwitchAQ3545::ParseWavelengthReply(bad, &nm)) << bad;
}

TEST_F(SwitchBus, OpenPollsClearsAsksTheAddressAndIdentifies) {
  COpticalSwitchAQ3545 d;
  d.SetWaitTime(7);
  EXPECT_EQ(d.Open("DEV5"), 1);
  EXPECT_EQ(sent(), (Texts{"MODEL?", "C?"}));
  std::string kinds;
  // A transfer's kind converts to a character, which lets the order of the bus operations be
  // compared as a string: the poll has to come before the clear.
  for (const auto& t : bus.log()) kinds += static_cast<char>(t.kind);
  EXPECT_EQ(kinds.substr(0, 2), "PC");
  EXPECT_EQ(d.Address(), 5);
  EXPECT_EQ(d.InUse(), 1);
  ChannelTable table;
  ASSERT_TRUE(d.GetChannelTable(table));
  EXPECT_EQ(table, ChannelTable(16, 1));
  // Poll and clear pauses, the two commands' pauses and the model's 300 ms.
  EXPECT_EQ(clock.sleptMs(), 7u * 4 + 300);
}

TEST_F(SwitchBus, ModelCheckIgnoresCaseAndAnotherModelIsRefusedAndTakenOffLine) {
  peer->setModel("aq3545(01)");
  { COpticalSwitchAQ3545 d; EXPECT_EQ(d.Open("DEV5"), 1); }
  peer->setModel("AQ3545(02)");
  // Drops the off-line call of the driver destroyed above, so the count of 1 further down belongs
  // to the refused driver alone.
  bus.clearLog();
  {
    // The inner block sets the moment of destruction: a refused Open leaves the descriptor on
    // line, and it is the destructor that takes it off.
    COpticalSwitchAQ3545 d;
    EXPECT_EQ(d.Open("DEV5"), -1);
    EXPECT_EQ(onlineCalls(0), 0);
  }
  EXPECT_EQ(onlineCalls(0), 1);
  COpticalSwitchAQ3545 unknown;
  // -2 stands for a device that is not found or does not answer, -1 for one that answers with
  // another model.
  EXPECT_EQ(unknown.Open("NOSUCH"), -2);
  bus.addFault(5, Fault{FaultKind::NoListener});
  COpticalSwitchAQ3545 silent;
  EXPECT_EQ(silent.Open("DEV5"), -2);
}

TEST_F(Aq3545Driver, SetChannelSendsTheWireNumberAndPausesForTheTravel) {
  driver.SetWaitTime(5);
  const uint64_t before = clock.sleptMs();
  EXPECT_TRUE(driver.SetChannel(3));
  EXPECT_EQ(sent(), (Texts{"C?", "C4"}));
  // Two commands at 5 ms each plus 30 ms for the travel make 40 ms.
  EXPECT_EQ(clock.sleptMs() - before, 5u * 2 + 30);
  EXPECT_EQ(peer->channel(), 4);
  int channel = -1;
  EXPECT_TRUE(driver.GetChannel(&channel));
  EXPECT_EQ(channel, 3);
  EXPECT_FALSE(driver.SetChannel(16));
  EXPECT_FALSE(driver.SetChannel(-1));
}

TEST_F(Aq3545Driver, NeighboursWrapAroundSixteen) {
  // Moves the simulated switch behind the driver's back. NextChannel must therefore start from the
  // position the switch reports: 16 is index 15, and one step on wraps to index 0, wire number 1.
  peer->setChannel(16);
  EXPECT_TRUE(driver.NextChannel());
  EXPECT_EQ(peer->channel(), 1);
  EXPECT_TRUE(driver.PreviousChannel());
  EXPECT_EQ(peer->channel(), 16);
  peer->setChannel(5);
  EXPECT_TRUE(driver.Reset());
  EXPECT_EQ(peer->channel(), 1);
}

TEST_F(Aq3545Driver, BusyRepliesAreReQueriedAtMostTwentyTimes) {
  peer->setBusyReplies(3);
  EXPECT_TRUE(driver.SetChannel(2));
  // Three busy replies cost three further "C?" after the move, and the move itself is not sent
  // again.
  EXPECT_EQ(sent(), (Texts{"C?", "C3", "C?", "C?", "C?"}));
  bus.clearLog();
  peer->setBusyReplies(100);
  const uint64_t before = clock.sleptMs();
  EXPECT_FALSE(driver.SetChannel(5));
  // The question before the move, the move and twenty re-queries 50 ms apart.
  EXPECT_EQ(sent().size(), 22u);
  // Only a lower bound of 1000 ms, because the pauses of the commands themselves are added to the
  // re-query intervals.
  EXPECT_GE(clock.sleptMs() - before, 20u * 50);
}

TEST_F(Aq3545Driver, StuckSwitchAndTimeOutFail) {
  // A stuck switch still answers in the proper form, but with its old channel, so SetChannel has
  // to compare the channel in the reply with the one it asked for.
  peer->setStuck(true);
  EXPECT_FALSE(driver.SetChannel(6));
  peer->setStuck(false);
  bus.clearLog();
  bus.addFault(5, Fault{FaultKind::Timeout});
  EXPECT_FALSE(driver.SetChannel(6));
  int timeouts = 0;
  for (const auto& t : bus.log())
    if ((t.sta & TIMO) && t.err == EABO) ++timeouts;
  EXPECT_GT(timeouts, 0);
  EXPECT_LE(bus.sent(5).size(), 22u);
  // Faults stay on the address until cleared. The time-out has to go first, so that the failure
  // below comes from the missing END alone.
  bus.clearFaults(5);
  bus.addFault(5, Fault{FaultKind::NoEnd});
  int channel = -1;
  EXPECT_FALSE(driver.GetChannel(&channel));
}

// The fraction is cut off, not rounded: 1550.9 goes out as "W1550", not "W1551". An infinite value
// has no integer form and is refused.
TEST_F(Aq3545Driver, WavelengthIsTruncatedOnTheWire) {
  EXPECT_TRUE(driver.SetWavelength(1550.9));
  EXPECT_EQ(sent(), (Texts{"W1550"}));
  double nm = 0;
  EXPECT_TRUE(driver.GetWavelength(&nm));
  EXPECT_EQ(nm, 1550.0);
  EXPECT_FALSE(driver.SetWavelength(1.0 / 0.0));
  std::string text;
  EXPECT_TRUE(driver.GetError(text));
  EXPECT_EQ(text, "0");
}

TEST_F(Aq3545Driver, ClosedDriverSendsNothingAndTakesItsDescriptorOffLine) {
  EXPECT_EQ(driver.Close(), 1);
  EXPECT_EQ(onlineCalls(0), 1);
  bus.clearLog();
  int channel = 0;
  std::string model;
  EXPECT_FALSE(driver.GetChannel(&channel));
  EXPECT_FALSE(driver.SetChannel(1));
  EXPECT_FALSE(driver.GetModel(model));
  // The whole log is checked, not just the texts, so a closed driver may not even poll the bus.
  EXPECT_TRUE(bus.log().empty());
  EXPECT_TRUE(driver.DeviceName().empty());
}

// The process id in the name keeps test runs in parallel processes from sharing a file. The
// destructor also runs when an assertion ends the test early, and removing a file that was never
// written does no harm.
struct SettingsFile : Aq3545Driver {
  std::string path = platform::tempPath() + "/specan_switch_" + std::to_string(::getpid()) + ".ini";
  ~SettingsFile() override { std::remove(path.c_str()); }
};

TEST_F(SettingsFile, SaveThenLoadRestoresChannelWavelengthTableAndUse) {
  driver.SetChannel(6);
  driver.SetWavelength(1490);
  ChannelTable table(16, 0);
  table[2] = table[9] = 1;
  driver.SetChannelTable(table);
  driver.SetInUse(0);
  ASSERT_TRUE(driver.SaveSettings(path.c_str()));
  // The section name joins the model's answer and the device name, so saving and loading both
  // depend on the switch answering "MODEL?".
  EXPECT_EQ(readText(path).find("[AQ3545(01)-DEV5]") != std::string::npos, true);
  // Every saved value is overwritten before the load, so a match afterwards can only come from the
  // file. The wait time is set after the save and has to survive the load.
  driver.SetChannel(0);
  driver.SetWavelength(1310);
  driver.SetChannelTable(ChannelTable(16, 1));
  driver.SetInUse(1);
  driver.SetWaitTime(3);
  ASSERT_TRUE(driver.LoadSettings(path.c_str()));
  EXPECT_EQ(peer->channel(), 7);
  EXPECT_EQ(peer->wavelength(), 1490);
  ChannelTable got;
  driver.GetChannelTable(got);
  EXPECT_EQ(got, table);
  EXPECT_EQ(driver.InUse(), 0);
  EXPECT_EQ(driver.WaitTime(), 3);
}

TEST_F(SettingsFile, HandEditedValuesAndAMissingSection) {
  // A negative wait time becomes 0 and a table entry of 7 becomes 1. The CH keys count from 1, so
  // CH1 fills entry 0, whereas ChannelSetting counts from 0, so 2 moves the switch to wire number
  // 3.
  writeText(path, "[AQ3545(01)-DEV5]\nWaitTime=-20\nCH1=7\nCH2=0\nChannelSetting=2\n");
  ASSERT_TRUE(driver.LoadSettings(path.c_str()));
  EXPECT_EQ(driver.WaitTime(), 0);
  ChannelTable got;
  driver.GetChannelTable(got);
  EXPECT_EQ(got[0], 1u);
  EXPECT_EQ(got[1], 0u);
  EXPECT_EQ(peer->channel(), 3);
  // Without the section every value stays; the switch is still moved to its channel.
  writeText(path, "[Other]\nA=1\n");
  // The switch already stands at 3, so its position alone cannot show a move; "C3" in the fresh
  // log does.
  bus.clearLog();
  ASSERT_TRUE(driver.LoadSettings(path.c_str()));
  EXPECT_EQ(peer->channel(), 3);
  Texts s = sent();
  EXPECT_NE(std::find(s.begin(), s.end(), "C3"), s.end());
  EXPECT_FALSE(driver.LoadSettings(""));
  EXPECT_FALSE(driver.SaveSettings(nullptr));
}

TEST_F(SettingsFile, WithoutAModelAnswerNothingIsSavedOrLoaded) {
  bus.addFault(5, Fault{FaultKind::Timeout});
  EXPECT_FALSE(driver.SaveSettings(path.c_str()));
  EXPECT_FALSE(driver.LoadSettings(path.c_str()));
  EXPECT_FALSE(platform::isFile(path));
}

TEST(DummyDriver, AcceptsOnlyTheExactNameAndRemembersItsState) {
  COpticalSwitchDummy d;
  EXPECT_EQ(d.Open("dummy"), -2);
  // Success is 0 here, where the AQ3545 driver returns 1.
  EXPECT_EQ(d.Open("DUMMY"), 0);
  EXPECT_EQ(d.Address(), 99);
  ChannelTable t;
  ASSERT_TRUE(d.GetChannelTable(t));
  EXPECT_EQ(t.size(), 32u);
  double nm = 0;
  d.GetWavelength(&nm);
  EXPECT_EQ(nm, 350.0);
  int c = -1;
  // Stepping from 15 to 16 shows that the dummy does not wrap at sixteen; with its 32 channels,
  // the step back from 0 lands on 31.
  d.SetChannel(15);
  d.NextChannel();
  d.GetChannel(&c);
  EXPECT_EQ(c, 16);
  d.SetChannel(0);
  d.PreviousChannel();
  d.GetChannel(&c);
  EXPECT_EQ(c, 31);
  std::string model;
  d.GetModel(model);
  EXPECT_EQ(model, "DUMMY");
  d.Close();
  EXPECT_FALSE(d.GetChannelTable(t));
  // The name outlives Close, unlike the AQ3545 driver's, which becomes empty.
  EXPECT_EQ(d.DeviceName(), "DUMMY");
}

TEST(DummyDriver, SettingsRoundTripUnderDummyDummy) {
  std::string path = platform::tempPath() + "/specan_dummy_" + std::to_string(::getpid()) + ".ini";
  COpticalSwitchDummy d;
  d.Open("DUMMY");
  d.SetChannel(20);
  d.SetWavelength(1625);
  ChannelTable t(32, 0);
  t[31] = 1;
  d.SetChannelTable(t);
  ASSERT_TRUE(d.SaveSettings(path.c_str()));
  // A second instance does the loading, so the values must have passed through the file. Channel
  // 20 and table entry 31 lie beyond the AQ3545's sixteen channels.
  COpticalSwitchDummy e;
  e.Open("DUMMY");
  ASSERT_TRUE(e.LoadSettings(path.c_str()));
  int c = 0;
  e.GetChannel(&c);
  EXPECT_EQ(c, 20);
  double nm = 0;
  e.GetWavelength(&nm);
  EXPECT_EQ(nm, 1625.0);
  ChannelTable got;
  e.GetChannelTable(got);
  EXPECT_EQ(got, t);
  EXPECT_NE(readText(path).find("[DUMMY-DUMMY]"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orvex::test
