// The running list's look-ups by channel: the first entry of a channel, found through the
// index for the usual channel ids and by search for any other, through every change of the
// list.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/running.h"
#include "orvex/aplmod.h"

namespace orvex::host {
namespace {

tagDEVICEIDTABLE entry(int channel, int group, uint16_t command = OPMCMD_TYPE_SEQUENCE) {
  tagDEVICEIDTABLE e;
  e.nChannel = channel;
  e.nGroup = group;
  e.wCommand = command;
  return e;
}

int groupOf(const RunningList& list, int channel) {
  auto e = list.FindRunning(channel);
  return e ? e->nGroup : -1;
}

TEST(RunningList, FirstEntryOfAChannelThroughEveryChange) {
  RunningList list;
  // A synchronised run lists a channel more than once; ids outside the index and negative
  // ones are found as well.
  const int channels[] = {3, 1, 3, 200, -4, 1, 63, 64};
  std::vector<tagDEVICEIDTABLE> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(entry(channels[i], 10 + i));
  ASSERT_TRUE(list.start(entries, true));
  EXPECT_FALSE(list.start(entries, true));  // not while anything runs
  for (int c : {3, 1, 200, -4, 63, 64}) EXPECT_EQ(groupOf(list, c), [&] {
      for (int i = 0; i < 8; ++i)
        if (channels[i] == c) return 10 + i;
      return -1;
    }()) << c;
  EXPECT_EQ(groupOf(list, 2), -1);
  EXPECT_EQ(list.GroupOf(-4), 14);
  EXPECT_EQ(list.RunningAt(7)->nChannel, 64);
  // Removing the first entry of channel 3 makes its second one the first; the positions
  // behind move up.
  EXPECT_TRUE(list.RemoveRunning(3));
  EXPECT_EQ(groupOf(list, 3), 12);
  EXPECT_EQ(list.RunningAt(0)->nChannel, 1);
  EXPECT_TRUE(list.Abort(1));
  EXPECT_TRUE(list.FindRunning(1)->bAbort);
  EXPECT_FALSE(list.RunningAt(4)->bAbort);  // the second entry of channel 1 is untouched
  EXPECT_TRUE(list.RemoveForEnd(1));
  EXPECT_EQ(groupOf(list, 1), 15);
  EXPECT_FALSE(list.FindRunning(1)->bAbort);
  EXPECT_TRUE(list.RemoveRunning(200));
  EXPECT_TRUE(list.RemoveRunning(64));
  EXPECT_EQ(groupOf(list, 64), -1);
  EXPECT_EQ(groupOf(list, 63), 16);
  EXPECT_EQ(list.Channels(), (std::vector<int>{3, -4, 1, 63}));
  list.RemoveAllForEnd();
  for (int c : {3, -4, 1, 63}) EXPECT_FALSE(list.HasChannel(c));
  // A live run: an entry replaces the earlier one of its channel.
  list.EndDelivered();
  list.EndDelivered();
  ASSERT_TRUE(list.start({entry(2, 1, OPMCMD_TYPE_LIVE), entry(5, 2, OPMCMD_TYPE_LIVE), entry(2, 3, OPMCMD_TYPE_LIVE)}, false));
  EXPECT_EQ(list.Channels(), (std::vector<int>{2, 5}));
  EXPECT_EQ(groupOf(list, 2), 3);
  EXPECT_EQ(groupOf(list, 5), 2);
}

// Look-ups of worker threads while the user-interface thread marks and removes entries.
TEST(RunningList, LookUpsWhileTheListChanges) {
  RunningList list;
  for (int round = 0; round < 20; ++round) {
    std::vector<tagDEVICEIDTABLE> entries;
    for (int c = 1; c <= 8; ++c) entries.push_back(entry(c, c, OPMCMD_TYPE_LIVE));
    ASSERT_TRUE(list.start(entries, false));
    std::vector<std::thread> workers;
    for (int c = 1; c <= 8; ++c)
      workers.emplace_back([&list, c] {
        while (auto e = list.FindRunning(c)) {
          std::this_thread::yield();
          ASSERT_EQ(e->nChannel, c);
          ASSERT_EQ(e->nGroup, c);
          if (e->bAbort) {
            list.RemoveForEnd(c);
            list.EndDelivered();
          }
        }
      });
    for (int c = 1; c <= 8; ++c) list.Abort(c);
    for (auto& w : workers) w.join();
    ASSERT_FALSE(list.IsMeasuring());
  }
}

}  // namespace
}  // namespace orvex::host
