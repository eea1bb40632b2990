/*
 * Checks that raw pointers into one group stay usable while the rest of the pool changes. A worker
 * repeatedly looks up and writes the blocks of one group, and the main thread creates, reshapes
 * and deletes others until the atomic flag says the worker has finished. Only after the join does
 * the main thread read what was written.
 */
#include <atomic>
#include <thread>

#include "pool_fixture.h"

namespace {

using orvex::test::makeShape;
using orvex::test::PoolTest;

// A worker fills frames through borrowed block pointers, as the device module does,
// while the user-interface thread makes, shapes and deletes other groups.
TEST_F(PoolTest, WorkerFillsBlocksWhileOtherGroupsComeAndGo) {
  constexpr int kFrames = 64, kPoints = 2048;
  int g = newGroup(makeShape({{10, kFrames}}, kPoints));
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  std::thread worker([&] {
    for (int round = 0; round < 20; ++round) {
      for (int f = 0; f < kFrames; ++f) {
        auto* p = static_cast<double*>(Datapool_GetBlockDataPtr(g, f, BLOCKKIND_SAMPLE));
        auto* times = static_cast<double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES));
        if (!p || !times) {
          ++missing;
          continue;
        }
        for (int i = 0; i < kPoints; ++i) p[i] = round * 1e6 + f * 1e3 + i;
        times[f] = f * 0.1;
      }
    }
    done = true;
  });
  int made = 0;
  while (!done) {
    int other = newGroup(makeShape({{10, 4}, {12, 2}}, 256));
    tagGROUPINFO bigger = makeShape({{10, 8}, {12, 2}}, 256);
    EXPECT_EQ(Datapool_SetGroupInformation(other, &bigger), 1);
    // Two groups in three are deleted and the third stays, so the pool also grows while the worker
    // runs.
    if (++made % 3) {
      EXPECT_EQ(Datapool_DeleteGroupID(other), 1);
    }
    tagGROUPINFO info{};
    EXPECT_EQ(Datapool_GetGroupInformation(g, &info), 1);
  }
  worker.join();
  EXPECT_EQ(missing, 0);
  auto* last = static_cast<double*>(Datapool_GetBlockDataPtr(g, kFrames - 1, BLOCKKIND_SAMPLE));
  ASSERT_NE(last, nullptr);
  // The last round is 19, the last block 63 and the last point 2047, which gives 19000000 + 63000
  // + 2047 = 19065047.
  EXPECT_EQ(last[kPoints - 1], 19 * 1e6 + (kFrames - 1) * 1e3 + kPoints - 1);
  EXPECT_GT(made, 0);
}

}  // namespace
