// A Bandview run over the test host and the simulated AQ3545: the switch steps to the next
// selected channel after each frame (automatically, or after the operator's prompt), a
// reference run never moves it, a switch that cannot move stops the run with its message
// and keeps the frames so far, and a window without switch prompts frame by frame.
#include "bandview_fixture.h"

namespace orvex::test {
namespace {

using gpibsim::Fault;
using gpibsim::FaultKind;
using Texts = std::vector<std::string>;

const std::string kPrompt = "Please connect the fiber of No. ";
const std::string kCannotMove = "The optical switch could not be moved to channel No. ";

// Keeps the messages that begin with the prompt and cuts out the number up to the next dot:
// "Please connect the fiber of No. 3." gives "3". The search starts behind the prefix, because
// "No." has a dot of its own.
Texts prompts(const Texts& messages) {
  Texts out;
  for (const auto& m : messages)
    if (m.rfind(kPrompt, 0) == 0) out.push_back(m.substr(kPrompt.size(), m.find('.', kPrompt.size()) - kPrompt.size()));
  return out;
}

TEST_F(BandviewFixture, AutomaticRunMovesToTheNextSelectedChannelAfterEachFrame) {
  HWND key = openWith("DEV5", true);
  ASSERT_NE(key, 0u);
  ASSERT_EQ(control(key)->switchManager.GetDriverCount(), 1);
  select(key, {0, 2, 5});
  // A data run is refused without a stored reference; the default one is 50 at the points checked
  // here.
  storeReference(key);
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  EXPECT_EQ(host.units[0].repeat, 3);  // the repeat count is the number of selected channels
  // The start event itself moves the switch to the first selected channel, before a frame arrives.
  EXPECT_EQ(peer->channel(), 1);
  EXPECT_EQ(moves(), (Texts{"C1"}));
  bus.clearLog();
  ASSERT_EQ(host.frame(1, 0, spectrum(10)), 0);
  EXPECT_EQ(peer->channel(), 3);
  ASSERT_EQ(host.frame(1, 1, spectrum(20)), 0);
  EXPECT_EQ(peer->channel(), 6);
  ASSERT_EQ(host.frame(1, 2, spectrum(30)), 0);
  // No selected channel follows the third frame, so the switch stays where it is.
  EXPECT_EQ(peer->channel(), 6);
  EXPECT_EQ(moves(), (Texts{"C3", "C6"}));
  host.end(1);
  drain();
  EXPECT_TRUE(prompts(messages).empty());
  EXPECT_EQ(host.refusedEvents(), "");
  // The result blocks: data over the stored reference.
  const int group = control(key)->nGroup;
  for (int i = 0; i < 3; ++i) {
    const double* r = app.DataPool().GetBlockDataPtr(group, i, BLOCKKIND_RESULT);
    ASSERT_NE(r, nullptr);
    // spectrum(b) holds b + p at point p, so for the first channel this is (10 + 1) / 50 = 0.22.
    EXPECT_EQ(r[1], (10.0 * (i + 1) + 1) / 50.0);
  }
}

// The prompt comes in addition to the move, not in its place: the operator is asked for 1, 3 and
// 6, and the bus still carries C1, C3 and C6. After the last frame there is nothing left to ask.
TEST_F(BandviewFixture, ManualRunPromptsEachSelectedChannelThenMoves) {
  HWND key = openWith("DEV5", false);
  select(key, {0, 2, 5});
  storeReference(key);
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  EXPECT_EQ(prompts(messages), (Texts{"1"}));
  host.frame(1, 0, spectrum(1));
  EXPECT_EQ(prompts(messages), (Texts{"1", "3"}));
  EXPECT_EQ(peer->channel(), 3);
  host.frame(1, 1, spectrum(2));
  host.frame(1, 2, spectrum(3));
  EXPECT_EQ(prompts(messages), (Texts{"1", "3", "6"}));
  EXPECT_EQ(moves(), (Texts{"C1", "C3", "C6"}));
  host.end(1);
}

TEST_F(BandviewFixture, ReferenceRunGoesToTheReferenceChannelAndNeverStepsInFrames) {
  HWND key = openWith("DEV5", true);
  select(key, {0, 2, 5});
  // Channel 9 is outside the selection and shows on the switch as 10, so reaching it proves the
  // reference channel was used.
  control(key)->switchManager.GetDriver(0)->SetReferenceChannel(9);
  bus.clearLog();
  ASSERT_EQ(event(APLEV_REFERENCE, nullptr, static_cast<int>(key)), 0);
  EXPECT_EQ(peer->channel(), 10);
  // Cleared after the move to the reference channel, so that a move caused by the frame would
  // stand alone in the log.
  bus.clearLog();
  host.frame(1, 0, spectrum(40));
  host.end(1);
  drain();
  EXPECT_TRUE(moves().empty());
  // The reference run's spectrum is the stored reference now.
  EXPECT_EQ(control(key)->Reference(), spectrum(40));
  // Then the data run.
  messages.clear();
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  host.frame(1, 0, spectrum(80));
  // The data run went back to the selection: it began at channel 1 and stepped to 3 after its
  // first frame.
  EXPECT_EQ(peer->channel(), 3);
  const double* r = app.DataPool().GetBlockDataPtr(control(key)->nGroup, 0, BLOCKKIND_RESULT);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 80.0 / 40.0);
}

// The refusal comes before the host is asked for anything, which is why startItems stays empty.
TEST_F(BandviewFixture, WithoutReferenceTheDataRunIsRefused) {
  HWND key = openWith("DEV5", true);
  EXPECT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), -1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Please get a reference data first.");
  EXPECT_TRUE(host.startItems.empty());
}

TEST_F(BandviewFixture, WithoutSwitchThreeFramesPromptOneToThree) {
  HWND key = openWith("", false);
  EXPECT_EQ(control(key)->switchManager.GetDriverCount(), 0);
  storeReference(key);
  // With no switch there are no selected channels to count, so the repeat count is set by hand.
  // The first prompt comes at the start, the others after frames 0 and 1.
  host.units[0].repeat = 3;
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  for (int i = 0; i < 3; ++i) host.frame(1, i, spectrum(i));
  host.end(1);
  EXPECT_EQ(prompts(messages), (Texts{"1", "2", "3"}));
}

TEST_F(BandviewFixture, StuckSwitchStopsTheRunAndKeepsTheFramesSoFar) {
  HWND key = openWith("DEV5", true);
  select(key, {0, 2, 5});
  storeReference(key);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  EXPECT_EQ(host.frame(1, 0, spectrum(7)), 0);
  // Set only after frame 0 has moved the switch to No. 3, so the step that fails is the one to No.
  // 6, after frame 1.
  peer->setStuck(true);
  EXPECT_EQ(host.frame(1, 1, spectrum(9)), 1);  // the host stops the channel
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), kCannotMove + "6.");
  EXPECT_NE(host.refusedEvents().find("256:1:1=-1"), std::string::npos);
  host.end(1);
  drain();
  // The frame before the failed move is the group's: its data and its result.
  tagGROUPINFO info{};
  ASSERT_TRUE(app.DataPool().GetGroupInformation(control(key)->nGroup, &info));
  // The frame whose following move failed is not counted; only frame 0 remains.
  EXPECT_EQ(info.wSampleCount, 1);
  const double* d = app.DataPool().GetBlockDataPtr(control(key)->nGroup, 0, BLOCKKIND_SAMPLE);
  ASSERT_NE(d, nullptr);
  // 7 + 3 at point 3, from the first spectrum; the second would have given 12.
  EXPECT_EQ(d[3], 10.0);
  const double* r = app.DataPool().GetBlockDataPtr(control(key)->nGroup, 0, BLOCKKIND_RESULT);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[3], 10.0 / 50.0);
  EXPECT_EQ(control(key)->wMeasureState.load(), 0);
}

TEST_F(BandviewFixture, TimeOutOfTheSwitchStopsTheRunWithBoundedQuestions) {
  HWND key = openWith("DEV5", false);
  select(key, {0, 1});
  storeReference(key);
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  bus.clearLog();
  // The fault is added once the run has started, so the first channel is reached normally and only
  // the step after frame 0 times out.
  bus.addFault(5, Fault{FaultKind::Timeout});
  EXPECT_EQ(host.frame(1, 0, spectrum(7)), 1);
  EXPECT_EQ(messages.back(), kCannotMove + "2.");
  int timeouts = 0;
  // Counts transfers that ended by the time limit, marked by TIMO in the status together with the
  // EABO error, to show that the failure came from the bus.
  for (const auto& t : bus.log())
    if ((t.sta & TIMO) && t.err == EABO) ++timeouts;
  EXPECT_GT(timeouts, 0);
  // An upper limit on what is sent to the device: a driver that kept asking without end would
  // exceed it.
  EXPECT_LE(bus.sent(5).size(), 22u);
  host.end(1);
}

TEST_F(BandviewFixture, MeasureThatCannotReachTheFirstChannelStartsNothing) {
  HWND key = openWith("DEV5", true);
  select(key, {4});
  storeReference(key);
  // Stuck before the start, so already the move to the first channel fails; the event returns -1
  // and the host starts nothing.
  peer->setStuck(true);
  EXPECT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), -1);
  EXPECT_EQ(messages.back(), kCannotMove + "5.");
  EXPECT_TRUE(host.startItems.empty());
}

TEST_F(BandviewFixture, DummySwitchSendsNothingOnTheBus) {
  HWND key = openWith("DUMMY", true);
  select(key, {1, 3});
  storeReference(key);
  bus.clearLog();
  ASSERT_EQ(event(APLEV_MEASURE, nullptr, static_cast<int>(key)), 0);
  host.frame(1, 0, spectrum(1));
  // Begins at -1, so a GetChannel that wrote nothing would fail the check. The driver is asked for
  // its position because the bus has none to show.
  int channel = -1;
  control(key)->switchManager.GetDriver(0)->GetChannel(&channel);
  EXPECT_EQ(channel, 3);
  host.frame(1, 1, spectrum(2));
  host.end(1);
  EXPECT_TRUE(bus.log().empty());
}

}  // namespace
}  // namespace orvex::test
