// The simulated AQ3545: its replies, the stuck and busy knobs and the move log.
#include <gtest/gtest.h>

#include <string>

#include "orvex/gpib.h"
#include "platform/gpibsim/aq3545.h"
#include "switch_fixture.h"

namespace orvex::test {
namespace {

// Talks to the simulated AQ3545 directly through the bus, without a driver in between. ask() looks
// the descriptor up on first use and keeps it, writes the text with CR LF and returns exactly the
// bytes read, leaving the read's status in lastSta for the END check.
struct PeerTalk : SwitchBus {
  std::string ask(const std::string& text) {
    gpib::Status st;
    if (ud < 0) ud = bus.find("DEV5", st);
    std::string bytes = text + "\r\n";
    bus.wrt(ud, bytes.data(), static_cast<long>(bytes.size()), st);
    char buffer[256] = {};
    bus.rd(ud, buffer, sizeof buffer, st);
    lastSta = st.sta;
    return std::string(buffer, static_cast<size_t>(st.cntl));
  }
  int ud = -1;
  int lastSta = 0;
};

TEST_F(PeerTalk, AnswersEveryCommandWithCrLfAndEnd) {
  struct Case {
    const char* command;
    const char* reply;
  };
  // The rows run in order and share the switch's state: after "C7", the refused "C17" and "C0"
  // still answer C07.
  const Case cases[] = {{"MODEL?", "AQ3545(01)\r\n"}, {"C?", "C01\r\n"},   {"C7", "C07\r\n"},
                        {"C?", "C07\r\n"},           {"C17", "C07\r\n"},  {"C0", "C07\r\n"},
                        {"W?", "W1310\r\n"},         {"W1550", "W1550\r\n"}, {"W?", "W1550\r\n"},
                        {"ERR?", "0\r\n"},           {"RESET", "RESET\r\n"}, {"C?", "C01\r\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ask(c.command), c.reply) << c.command;
    EXPECT_TRUE(lastSta & END) << c.command;
  }
  // The log holds requested numbers, refused ones included, but RESET adds no entry.
  EXPECT_EQ(peer->moves(), (std::vector<int>{7, 17, 0}));
  peer->setModel("AQ3545(02)");
  EXPECT_EQ(ask("MODEL?"), "AQ3545(02)\r\n");
}

TEST_F(PeerTalk, StuckSwitchAnswersItsOldChannelAndBusyRepliesComeFirst) {
  peer->setStuck(true);
  EXPECT_EQ(ask("C4"), "C01\r\n");
  EXPECT_EQ(peer->channel(), 1);
  peer->setStuck(false);
  peer->setBusyReplies(2);
  EXPECT_EQ(ask("C4"), "BUSY\r\n");
  EXPECT_EQ(ask("C?"), "BUSY\r\n");
  EXPECT_EQ(ask("C?"), "C04\r\n");
  // Both "C4" commands are logged, the stuck one too, although only the second moved the switch.
  EXPECT_EQ(peer->moves(), (std::vector<int>{4, 4}));
}

}  // namespace
}  // namespace orvex::test
