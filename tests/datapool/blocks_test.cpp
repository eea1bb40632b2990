#include <cstring>

#include "pool_fixture.h"

namespace {

using orvex::test::makeShape;
using orvex::test::PoolTest;
using orvex::test::ramp;

constexpr int kAllKinds[] = {10, 11, 12, 13, 14, 15, 16, 100, 101, 102, 103, 104, 105};

TEST_F(PoolTest, AppendsAndRewrites) {
  int g = newGroup(makeShape({{10, 3}}, 100));
  auto data = ramp(100, 0);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 800, 10), 0);
  EXPECT_EQ(Datapool_SetBlockData(g, 1, data.data(), 800, 10), -1);  // only appended blocks can be rewritten
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 800, 10), 1);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 800, 10), 2);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 800, 10), -1);  // past the count
  EXPECT_EQ(Datapool_SetBlockData(g, 1, data.data(), 800, 10), 1);

  struct Case {
    int index, bytes, kind;
    const void* source;
  } refused[] = {
      {0, 801, 10, data.data()}, {0, -8, 10, data.data()}, {0, 8, 10, nullptr},
      {-1, 8, 12, data.data()},  // a kind without an array
      {-1, 8, 17, data.data()},  {-1, 8, 99, data.data()},
  };
  for (const auto& c : refused) EXPECT_EQ(Datapool_SetBlockData(g, c.index, c.source, c.bytes, c.kind), -1) << c.bytes;
  EXPECT_EQ(Datapool_SetBlockData(9999, -1, data.data(), 8, 10), -1);
}

TEST_F(PoolTest, PartialWriteLeavesTheRest) {
  int g = newGroup(makeShape({{10, 1}}, 100));
  auto* p = static_cast<double*>(Datapool_GetBlockDataPtr(g, 0, 10));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) p[i] = -1;
  auto data = ramp(100, 1);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 400, 10), 0);
  EXPECT_EQ(p[49], 50.0);
  EXPECT_EQ(p[50], -1.0);
}

TEST_F(PoolTest, EveryKindStoresItsOwnBlocks) {
  tagGROUPINFO info{};
  auto* counts = reinterpret_cast<uint16_t*>(&info);
  for (int s = 0; s < 13; ++s) counts[s] = 3;
  info.wPoints = 8;
  int g = newGroup(info);
  for (int kind : kAllKinds) {
    for (int b = 0; b < 3; ++b) {
      auto data = ramp(8, kind * 1000 + b * 10);
      ASSERT_EQ(Datapool_SetBlockData(g, -1, data.data(), 64, kind), b) << kind;
    }
  }
  for (int kind : kAllKinds) {
    double out[8] = {};
    ASSERT_EQ(Datapool_GetBlockData(g, 2, out, sizeof out, kind), 1) << kind;
    EXPECT_EQ(out[7], kind * 1000 + 27.0) << kind;
    double few[2] = {};
    EXPECT_EQ(Datapool_GetBlockData(g, 2, few, sizeof few, kind), 1);  // copies what fits
    EXPECT_EQ(few[1], kind * 1000 + 21.0);
    EXPECT_EQ(Datapool_GetBlockData(g, 3, out, sizeof out, kind), 0);
    EXPECT_EQ(Datapool_GetBlockData(g, -1, out, sizeof out, kind), 0);
  }
  double out[8];
  EXPECT_EQ(Datapool_GetBlockData(g, 0, nullptr, 64, 10), 0);
  EXPECT_EQ(Datapool_GetBlockData(g, 0, out, 64, 9), 0);
}

TEST_F(PoolTest, BorrowedPointers) {
  int g = newGroup(makeShape({{10, 2}, {16, 1}}, 16));
  auto* p1 = static_cast<double*>(Datapool_GetBlockDataPtr(g, 1, 10));
  ASSERT_NE(p1, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p1[i], 0.0);  // never written: zeros
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 2, 10), nullptr);  // index = count
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, -1, 10), nullptr);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 12), nullptr);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 7), nullptr);
  // A write through the pointer is what readers see; the fill count does not move.
  p1[3] = 42;
  double out[16];
  ASSERT_EQ(Datapool_GetBlockData(g, 1, out, sizeof out, 10), 1);
  EXPECT_EQ(out[3], 42.0);
  auto data = ramp(16, 0);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 128, 10), 0);
  // Arrays do not move while other groups come and go.
  for (int i = 0; i < 50; ++i) {
    int other = newGroup(makeShape({{10, 1}}, 16));
    if (i % 2) Datapool_DeleteGroupID(other);
  }
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 1, 10), p1);
  EXPECT_EQ(p1[3], 42.0);
}

// The host cuts a stopped run's group to the frames measured while the other unit of the
// run may still be in its last frame, writing and reading through block pointers it
// borrowed. A shrink of the counts (well below half of what the arrays hold, and a kind
// down to none) keeps every array where it is: the borrowed pointers still reach their
// blocks (under ASan a moved array shows as a use after free), and the blocks still
// counted are the same memory. Growing back within the room keeps them too.
TEST_F(PoolTest, ShrinkingTheCountsKeepsBorrowedBlocksValid) {
  constexpr int P = 512;
  int g = newGroup(makeShape({{10, 1000}, {12, 1000}, {11, 1000}}, P));
  for (int b = 0; b < 5; ++b) {
    auto v = ramp(P, 100.0 * b);
    ASSERT_EQ(Datapool_SetBlock(g, -1, P, v.data(), nullptr, v.data(), nullptr, nullptr, nullptr, nullptr, b), b);
  }
  auto* sample = static_cast<double*>(Datapool_GetBlockDataPtr(g, 4, 10));
  auto* reference = static_cast<double*>(Datapool_GetBlockDataPtr(g, 5, 12));  // the frame in progress
  auto* result = static_cast<double*>(Datapool_GetBlockDataPtr(g, 0, 11));
  auto* values = static_cast<double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES));
  ASSERT_TRUE(sample && reference && result && values);

  // Cut to the five frames written; the result kind goes altogether.
  tagGROUPINFO cut = makeShape({{10, 5}, {12, 5}}, P);
  ASSERT_EQ(Datapool_SetGroupInformation(g, &cut), 1);
  ASSERT_EQ(Datapool_GetBlockMaxCount(g), 5);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 4, 10), sample);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 5, 12), nullptr);  // beyond the count now
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 11), nullptr);
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES), values);
  // The other unit's worker finishes its frame through the pointers it holds.
  EXPECT_EQ(sample[P - 1], 400.0 + P - 1);
  reference[0] = 7.0;
  reference[P - 1] = 8.0;
  result[0] = sample[0] / 2;
  EXPECT_EQ(reference[P - 1], 8.0);
  EXPECT_EQ(result[0], 200.0);
  EXPECT_EQ(values[4], 4.0);
  double out[P];
  ASSERT_EQ(Datapool_GetBlockData(g, 4, out, sizeof out, 12), 1);
  EXPECT_EQ(out[1], 401.0);

  // Every count to none, then back to six blocks: the room is reused in place.
  tagGROUPINFO none = makeShape({}, P);
  ASSERT_EQ(Datapool_SetGroupInformation(g, &none), 1);
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES), nullptr);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 10), nullptr);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, out, sizeof out, 10), -1);
  sample[0] = 1.0;  // still the group's memory
  tagGROUPINFO six = makeShape({{10, 6}}, P);
  ASSERT_EQ(Datapool_SetGroupInformation(g, &six), 1);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 4, 10), sample);
  EXPECT_EQ(sample[0], 0.0);  // blocks beyond the carried ones read as zeros
  EXPECT_EQ(Datapool_SetBlockData(g, -1, out, sizeof out, 10), 0);
}

TEST_F(PoolTest, SetBlockAndGetBlock) {
  int g = newGroup(makeShape({{10, 2}, {12, 2}, {16, 1}}, 4));
  auto s = ramp(4, 10), r = ramp(4, 20);
  EXPECT_EQ(Datapool_SetBlock(g, -1, 4, s.data(), nullptr, r.data(), nullptr, nullptr, nullptr, nullptr, 1.5), 0);
  double values[2];
  ASSERT_EQ(Datapool_GetGroupData(g, values, sizeof values, GROUPITEM_BLOCKVALUES), 1);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(g, 0, 12))[3], 23.0);
  // A second call appends a second index to both kinds.
  EXPECT_EQ(Datapool_SetBlock(g, -1, 4, r.data(), nullptr, s.data(), nullptr, nullptr, nullptr, nullptr, 2.5), 1);
  // Rewriting index 0 of kind 10 only.
  EXPECT_EQ(Datapool_SetBlock(g, 0, 4, r.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 7.0), 0);
  EXPECT_EQ(Datapool_SetBlock(9999, -1, 4, s.data(), 0, 0, 0, 0, 0, 0, 0), -1);
  // Kind 16 holds one block: a third append fails for it and the result says so.
  auto d = ramp(4, 90);
  EXPECT_EQ(Datapool_SetBlock(g, -1, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d.data(), 7.0), 0);
  EXPECT_EQ(Datapool_SetBlock(g, -1, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d.data(), 8.0), -1);

  double dark[4] = {}, sample[4] = {}, value = 0;
  EXPECT_EQ(Datapool_GetBlock(g, 0, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, dark, nullptr), 1);
  EXPECT_EQ(dark[0], 90.0);
  EXPECT_EQ(Datapool_GetBlock(g, 0, 4, sample, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &value), 1);
  EXPECT_EQ(sample[0], 20.0);
  EXPECT_EQ(value, 7.0);
  double result[4];
  EXPECT_EQ(Datapool_GetBlock(g, 0, 4, nullptr, result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Datapool_GetBlock(g, 2, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &value), 0);
  EXPECT_EQ(Datapool_GetBlock(9999, 0, 4, sample, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(PoolTest, DeleteBlockIndex) {
  int g = newGroup(makeShape({{10, 5}, {12, 1}}, 3));
  for (int b = 0; b < 5; ++b) {
    auto s = ramp(3, 10.0 * b);
    Datapool_SetBlock(g, -1, 3, s.data(), nullptr, b == 0 ? s.data() : nullptr, 0, 0, 0, 0, b + 0.5);
  }
  auto* first = Datapool_GetBlockDataPtr(g, 0, 10);
  ASSERT_EQ(Datapool_DeleteBlockData(g, 1), 1);
  EXPECT_EQ(Datapool_GetBlockCount(g, 10), 4);
  EXPECT_EQ(Datapool_GetBlockCount(g, 12), 1);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 4);
  const double expectFirst[] = {0, 20, 30, 40};
  for (int b = 0; b < 4; ++b) EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(g, b, 10))[0], expectFirst[b]);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 4, 10), nullptr);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 10), first);  // the array itself stays where it was
  double values[4];
  ASSERT_EQ(Datapool_GetGroupData(g, values, sizeof values, GROUPITEM_BLOCKVALUES), 1);
  EXPECT_EQ(values[1], 2.5);
  tagGROUPINFO info{};
  Datapool_GetGroupInformation(g, &info);
  EXPECT_EQ(info.wSampleCount, 4);
  // The fill count came down with the count: the next append lands at 4 and fails.
  auto s = ramp(3, 0);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, s.data(), 24, 10), -1);
  EXPECT_EQ(Datapool_SetBlockData(g, 3, s.data(), 24, 10), 3);

  EXPECT_EQ(Datapool_DeleteBlockData(g, 4), 0);  // index = largest count: nothing changes
  EXPECT_EQ(Datapool_DeleteBlockData(g, -1), 0);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 4);
  // Removing the only block of kind 12 leaves it empty.
  ASSERT_EQ(Datapool_DeleteBlockData(g, 0), 1);
  EXPECT_EQ(Datapool_GetBlockCount(g, 12), 0);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 12), nullptr);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, s.data(), 24, 12), -1);
  EXPECT_EQ(Datapool_DeleteBlockData(9999, 0), 0);
}

TEST_F(PoolTest, RecordedCountsNeverReachPastTheArray) {
  int g = newGroup(makeShape({{13, 2}}, 4));
  EXPECT_EQ(Datapool_SetBlockCount(g, 103, 5), 1);
  EXPECT_EQ(Datapool_GetBlockCount(g, 103), 5);
  EXPECT_EQ(Datapool_SetBlockCount(g, 13, 0x10009), 1);  // the low 16 bits are kept
  EXPECT_EQ(Datapool_GetBlockCount(g, 13), 9);
  EXPECT_EQ(Datapool_SetBlockCount(g, 17, 1), 0);
  EXPECT_EQ(Datapool_GetBlockCount(g, 17), -1);
  EXPECT_EQ(Datapool_SetBlockCount(9999, 10, 1), 0);
  EXPECT_EQ(Datapool_GetBlockCount(9999, 10), -1);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 2);  // the largest count is not touched
  // Blocks beyond what was allocated do not exist, whatever count is recorded.
  auto data = ramp(4, 1);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 2, 13), nullptr);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 103), nullptr);
  double out[4];
  EXPECT_EQ(Datapool_GetBlockData(g, 5, out, sizeof out, 13), 0);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 32, 13), 0);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 32, 13), 1);
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 32, 13), -1);
  // A reshape copies what exists and zero blocks for the rest of the recorded count.
  tagGROUPINFO shape{};
  Datapool_GetGroupInformation(g, &shape);
  shape.wPoints = 4;
  shape.wResult2Count = 4;
  shape.wExtraCount[3] = 0;
  ASSERT_EQ(Datapool_SetGroupInformation(g, &shape), 1);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(g, 1, 13))[3], 4.0);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(g, 3, 13))[3], 0.0);
  // A deletion with a raised count stays inside the array too.
  EXPECT_EQ(Datapool_SetBlockCount(g, 13, 40), 1);
  EXPECT_EQ(Datapool_DeleteBlockData(g, 0), 1);
  EXPECT_EQ(Datapool_GetBlockCount(g, 13), 39);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(g, 0, 13))[3], 4.0);
}

}  // namespace
