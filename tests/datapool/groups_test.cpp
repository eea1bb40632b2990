/*
 * Tests the group side of the pool through its flat C-style calls: start and stop, numbering and
 * order, item access, reshaping, copying and reallocation. Apart from the first test, each starts
 * on a fixture with an initialised pool, builds groups from a shape of kind and count pairs plus a
 * point count, and then reads the result back through the same calls. The pool is process-wide
 * state, so the order of calls inside a test matters. Many expected numbers come from ramps that
 * rise by one per point from a given start.
 */
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "pool_fixture.h"

namespace {

using orvex::test::makeShape;
using orvex::test::PoolTest;
using orvex::test::ramp;

// Uses a plain test without the fixture, because the pool must not be initialised here. The
// failure value depends on the kind of result: -1 where an identifier, index or count is returned,
// 0 where a success flag is returned, and a null pointer where an address is returned.
TEST(PoolUninitialised, EveryEntryPointFails) {
  // Brings the pool into the uninitialised state whatever ran earlier in the same process.
  Datapool_Terminate();
  tagGROUPINFO info{};
  double d[4] = {};
  char text[64] = {};
  EXPECT_EQ(Datapool_CreateGroupID(), -1);
  EXPECT_EQ(Datapool_GetGroupCount(), -1);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), -1);
  EXPECT_EQ(Datapool_DeleteGroupID(1), 0);
  EXPECT_EQ(Datapool_AllocGroup(1, &info), 0);
  EXPECT_EQ(Datapool_ClearGroup(1), 0);
  EXPECT_EQ(Datapool_CopyGroup(1, 2), 0);
  EXPECT_EQ(Datapool_GetGroupData(1, text, 64, GROUPITEM_TEXTA), 0);
  EXPECT_EQ(Datapool_GetGroupDataPtr(1, GROUPITEM_XAXIS), nullptr);
  EXPECT_EQ(Datapool_SetGroupData(1, "a", 2, GROUPITEM_TEXTA), 0);
  EXPECT_EQ(Datapool_GetGroupInformation(1, &info), 0);
  EXPECT_EQ(Datapool_SetGroupInformation(1, &info), 0);
  EXPECT_EQ(Datapool_SetBlockData(1, -1, d, 8, 10), -1);
  EXPECT_EQ(Datapool_GetBlockData(1, 0, d, 8, 10), 0);
  EXPECT_EQ(Datapool_GetBlockDataPtr(1, 0, 10), nullptr);
  EXPECT_EQ(Datapool_SetBlock(1, -1, 1, d, 0, 0, 0, 0, 0, 0, 1.0), -1);
  EXPECT_EQ(Datapool_GetBlock(1, 0, 1, d, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Datapool_DeleteBlockData(1, 0), 0);
  EXPECT_EQ(Datapool_SetBlockCount(1, 10, 1), 0);
  EXPECT_EQ(Datapool_GetBlockCount(1, 10), -1);
  EXPECT_EQ(Datapool_GetBlockMaxCount(1), -1);
  // The version texts need no initialisation.
  EXPECT_EQ(Datapool_GetDLLVersion(text, 8), 7);
}

// Follows the folder through Terminate, a fresh Initialize and an Initialize on a running pool.
// The last must behave like a restart: the old folder is replaced and the groups are lost.
TEST_F(PoolTest, WorkDirectoryIsAPrivateFolderRemovedAtTerminate) {
  auto dirs = workDirs();
  ASSERT_EQ(dirs.size(), 1u);
  std::string dir = dirs[0];
  EXPECT_EQ(std::filesystem::path(dir).filename().string().substr(0, 3), "Dat");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: full access for the owner and none
  // for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Puts a file into the folder so that Terminate has to remove a folder that is not empty.
  std::ofstream(dir + "/spill.tmp") << "x";
  newGroup(makeShape({{10, 1}}, 4));
  EXPECT_EQ(Datapool_Terminate(), 1);
  EXPECT_TRUE(workDirs().empty());
  EXPECT_EQ(Datapool_GetGroupCount(), -1);
  // Terminate then Initialize: no groups and a new folder.
  ASSERT_EQ(Datapool_Initialize(), 1);
  EXPECT_EQ(Datapool_GetGroupCount(), 0);
  ASSERT_EQ(workDirs().size(), 1u);
  // Initialize again replaces the folder and empties the pool.
  newGroup(makeShape({{10, 1}}, 4));
  // The path is kept as a string because the folder it names is expected to be replaced by the
  // next call.
  std::string before = workDirs()[0];
  ASSERT_EQ(Datapool_Initialize(), 1);
  EXPECT_EQ(Datapool_GetGroupCount(), 0);
  ASSERT_EQ(workDirs().size(), 1u);
  EXPECT_NE(workDirs()[0], before);
}

// Terminate deletes the folder only when it lies inside the current temporary path, so changing
// TMPDIR between calls decides whether it goes.
TEST_F(PoolTest, WorkDirectoryOutsideTheTemporaryPathIsKept) {
  std::string dir = workDirs().at(0);
  orvex::test::TempFolder elsewhere;
  ::setenv("TMPDIR", elsewhere.path().c_str(), 1);
  // Leaving the folder in place does not count as a failure; the call still returns 1.
  EXPECT_EQ(Datapool_Terminate(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir));  // not inside the temporary path now: left alone
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  EXPECT_EQ(Datapool_Terminate(), 1);  // still recorded, so it goes once it is inside again
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// Numbers rise by one per creation, while indices are positions in creation order. Deleting the
// middle group therefore moves the third from index 2 to index 1 without changing its number.
TEST_F(PoolTest, CreationOrderAndIndices) {
  int a = Datapool_CreateGroupID(), b = Datapool_CreateGroupID(), c = Datapool_CreateGroupID();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(Datapool_DeleteGroupID(b), 1);
  // A second deletion of the same number must fail rather than hit a neighbour.
  EXPECT_EQ(Datapool_DeleteGroupID(b), 0);
  EXPECT_EQ(Datapool_GetGroupCount(), 2);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), a);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(1), c);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(2), -1);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(-1), -1);
  EXPECT_EQ(Datapool_DeleteGroupID(0), 0);
  EXPECT_EQ(Datapool_DeleteGroupID(a + 65536), 0);  // compared as an int, not cut to 16 bits
}

// One group stays alive while the counter wraps, so the counter meets both its number and zero on
// the way round and has to step over them.
TEST_F(PoolTest, WrappedNumbersSkipLiveGroupsAndZero) {
  int keep = Datapool_CreateGroupID();
  ASSERT_GT(keep, 0);
  // Run the 16-bit counter once round; every number handed out meanwhile is new.
  for (int i = 0; i < 65536; ++i) {
    int g = Datapool_CreateGroupID();
    ASSERT_GT(g, 0);
    ASSERT_NE(g, keep);
    // Deleting at once leaves a single live number to avoid and keeps the table small during the
    // 65536 creations.
    ASSERT_EQ(Datapool_DeleteGroupID(g), 1);
  }
  EXPECT_EQ(Datapool_GetGroupCount(), 1);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), keep);
}

// Walks one group through allocation, sized reads and writes, direct pointers and clearing. Reads
// need a buffer at least as large as the item, whereas writes may be shorter than the item but not
// longer.
TEST_F(PoolTest, AllocationAndGroupItems) {
  tagGROUPINFO info = makeShape({{10, 5}, {12, 7}}, 100);
  std::strcpy(info.szTextA, "sample A");
  info.bDark = 1;
  int g = newGroup(info);
  EXPECT_EQ(Datapool_AllocGroup(g, nullptr), 0);
  EXPECT_EQ(Datapool_AllocGroup(9999, &info), 0);

  uint16_t u = 0;
  EXPECT_EQ(Datapool_GetGroupData(g, &u, 2, GROUPITEM_MAXBLOCKS), 1);
  // The largest block count is the maximum over the kinds, here max(5, 7) = 7, not their sum.
  EXPECT_EQ(u, 7);
  EXPECT_EQ(Datapool_GetGroupData(g, &u, 2, GROUPITEM_POINTS), 1);
  EXPECT_EQ(u, 100);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 7);

  // Holds 1600 bytes, more than any length passed below, and starts at -1 so that a zero read back
  // must have come from the pool.
  std::vector<double> buf(200, -1.0);
  EXPECT_EQ(Datapool_GetGroupData(g, buf.data(), 800, GROUPITEM_XAXIS), 1);
  EXPECT_EQ(buf[0], 0.0);  // zero-filled
  EXPECT_EQ(buf[99], 0.0);

  // The limits follow from the shape: 100 points of 8 bytes make 800 for an axis, 7 blocks of 8
  // bytes make 56 for the block values, a text needs 64 and a count needs 2. Items 10 and 0 are
  // refused at any of these lengths, as is a negative length.
  struct GetCase {
    int item, bytes, result;
  } gets[] = {
      {GROUPITEM_MAXBLOCKS, 1, 0}, {GROUPITEM_POINTS, 1, 0},   {GROUPITEM_TEXTA, 63, 0},
      {GROUPITEM_TEXTD, 64, 1},    {GROUPITEM_CALIB, 799, 0},  {GROUPITEM_CALIB, 800, 1},
      {GROUPITEM_BLOCKVALUES, 55, 0}, {GROUPITEM_BLOCKVALUES, 56, 1}, {10, 800, 0},
      {0, 800, 0},                 {GROUPITEM_XAXIS, -1, 0},
  };
  for (const auto& c : gets)
    EXPECT_EQ(Datapool_GetGroupData(g, buf.data(), c.bytes, c.item), c.result) << c.item << "/" << c.bytes;
  EXPECT_EQ(Datapool_GetGroupData(g, nullptr, 800, GROUPITEM_XAXIS), 0);

  std::vector<double> x = ramp(100, 400.0);
  // Here the item size is an upper bound: 8 bytes into an item of 800 succeed, 808 fail. The two
  // counts cannot be written this way, since they describe the arrays already allocated.
  struct SetCase {
    int item, bytes, result;
  } sets[] = {
      {GROUPITEM_XAXIS, 800, 1},       {GROUPITEM_XAXIS, 808, 0},       {GROUPITEM_CALIB, 8, 1},
      {GROUPITEM_BLOCKVALUES, 56, 1},  {GROUPITEM_BLOCKVALUES, 64, 0},  {GROUPITEM_MAXBLOCKS, 2, 0},
      {GROUPITEM_POINTS, 2, 0},        {11, 8, 0},                      {GROUPITEM_XAXIS, -8, 0},
  };
  for (const auto& c : sets)
    EXPECT_EQ(Datapool_SetGroupData(g, x.data(), c.bytes, c.item), c.result) << c.item << "/" << c.bytes;
  EXPECT_EQ(Datapool_SetGroupData(g, nullptr, 8, GROUPITEM_XAXIS), 0);
  auto* axis = static_cast<double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS));
  ASSERT_NE(axis, nullptr);
  // The ramp starts at 400, so point 99 holds 400 + 99 = 499.
  EXPECT_EQ(axis[99], 499.0);

  // Texts: 63 characters and the terminator fit; a length of 64 does not.
  std::string t63(63, 'x');
  EXPECT_EQ(Datapool_SetGroupData(g, t63.c_str(), 64, GROUPITEM_TEXTB), 0);
  // Only the 63 characters are passed, without a terminator, yet the text read back below must end
  // correctly.
  EXPECT_EQ(Datapool_SetGroupData(g, t63.c_str(), 63, GROUPITEM_TEXTB), 1);
  auto* textB = static_cast<const char*>(Datapool_GetGroupDataPtr(g, GROUPITEM_TEXTB));
  ASSERT_NE(textB, nullptr);
  EXPECT_EQ(std::string(textB), t63);
  EXPECT_STREQ(static_cast<const char*>(Datapool_GetGroupDataPtr(g, GROUPITEM_TEXTA)), "sample A");
  tagGROUPINFO out{};
  ASSERT_EQ(Datapool_GetGroupInformation(g, &out), 1);
  EXPECT_EQ(std::string(out.szTextB), t63);
  EXPECT_EQ(out.bDark, 1);
  EXPECT_EQ(Datapool_GetGroupInformation(g, nullptr), 0);
  // The counts can be read by value but have no address to hand out.
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_MAXBLOCKS), nullptr);
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_POINTS), nullptr);

  // Cleared: no arrays, zero information, still in the table.
  EXPECT_EQ(Datapool_ClearGroup(g), 1);
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS), nullptr);
  EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES), nullptr);
  ASSERT_EQ(Datapool_GetGroupInformation(g, &out), 1);
  const tagGROUPINFO zero{};
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 0);
  EXPECT_EQ(Datapool_GetGroupCount(), 1);
  EXPECT_EQ(Datapool_ClearGroup(9999), 0);
}

// Sends a patterned 556-byte image through the pool and compares it byte for byte, which also pins
// the field offsets the test relies on.
TEST_F(PoolTest, GroupInformationRoundTripsByteForByte) {
  unsigned char raw[556];
  // Neighbouring bytes differ, so a shifted field shows up. Byte 288, for example, is 288 * 7 + 3
  // = 2019, which is 227 after the cut to 8 bits.
  for (size_t i = 0; i < sizeof raw; ++i) raw[i] = static_cast<unsigned char>(i * 7 + 3);
  // Keep a small shape: 2 sample blocks of 8 points, other counts 0, texts terminated.
  std::memset(raw, 0, 28);
  // These are low bytes of 16-bit fields whose high bytes were just zeroed, so the values are 2
  // and 8 on a little-endian machine.
  raw[0] = 2;
  raw[26] = 8;
  // The four texts start at byte 28 and take 64 bytes each, so their last bytes are 91, 155, 219
  // and 283.
  for (int t = 0; t < 4; ++t) raw[28 + 64 * t + 63] = 0;
  tagGROUPINFO info;
  std::memcpy(&info, raw, sizeof raw);
  EXPECT_EQ(info.wSampleCount, 2);
  EXPECT_EQ(info.wPoints, 8);
  int32_t flag;
  // Copying the bytes avoids reading an int through a pointer into a byte array, which alignment
  // and aliasing rules do not allow in general.
  std::memcpy(&flag, raw + 288, 4);
  EXPECT_EQ(info.bSensitivity, flag);
  int g = newGroup(info);
  tagGROUPINFO out;
  ASSERT_EQ(Datapool_GetGroupInformation(g, &out), 1);
  EXPECT_EQ(std::memcmp(&out, raw, sizeof raw), 0);  // reserved bytes kept as given
}

// When counts and points are unchanged, only the information is replaced: block addresses,
// contents, table position and fill count all survive. Callers holding a block pointer depend on
// this.
TEST_F(PoolTest, SetGroupInformationWithTheSameShapeReplacesInPlace) {
  // Gives the table a second entry, and g is already last, so the two index checks below show the
  // order as it was.
  int first = newGroup(makeShape({{10, 2}}, 10));
  int g = newGroup(makeShape({{10, 2}}, 10));
  auto data = ramp(10, 1.0);
  ASSERT_EQ(Datapool_SetBlockData(g, -1, data.data(), 80, 10), 0);
  void* ptr = Datapool_GetBlockDataPtr(g, 0, 10);
  tagGROUPINFO info = makeShape({{10, 2}}, 10);
  std::strcpy(info.szTextC, "renamed");
  info.bWavelength = 1;
  ASSERT_EQ(Datapool_SetGroupInformation(g, &info), 1);
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 10), ptr);
  EXPECT_EQ(static_cast<double*>(ptr)[9], 10.0);
  EXPECT_STREQ(static_cast<const char*>(Datapool_GetGroupDataPtr(g, GROUPITEM_TEXTC)), "renamed");
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), first);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(1), g);
  // One block was appended before the change, so the next append must land at index 1.
  EXPECT_EQ(Datapool_SetBlockData(g, -1, data.data(), 80, 10), 1);  // fill count kept
  EXPECT_EQ(Datapool_SetGroupInformation(g, nullptr), 0);
  EXPECT_EQ(Datapool_SetGroupInformation(9999, &info), 0);
}

// A changed shape keeps the group's number but moves it to the end of the table. Blocks, block
// values and axis below the new limits are carried over, and the texts come from the new
// information.
TEST_F(PoolTest, ReshapeShrinksKeepsNumberAndMovesToTheEnd) {
  int g = newGroup(makeShape({{10, 10}, {12, 3}}, 5));
  int other = newGroup(makeShape({{10, 1}}, 5));
  for (int b = 0; b < 10; ++b) {
    auto block = ramp(5, 100.0 * b);
    // The second data pointer is given for the first three blocks only, because kind 12 has room
    // for three while kind 10 takes all ten. Each block value is half its index.
    ASSERT_EQ(Datapool_SetBlock(g, -1, 5, block.data(), nullptr, b < 3 ? block.data() : nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0.5 * b),
              b);
  }
  auto x = ramp(5, 300.0);
  ASSERT_EQ(Datapool_SetGroupData(g, x.data(), 40, GROUPITEM_XAXIS), 1);
  tagGROUPINFO smaller = makeShape({{10, 4}, {12, 3}}, 5);
  std::strcpy(smaller.szTextA, "shrunk");
  ASSERT_EQ(Datapool_SetGroupInformation(g, &smaller), 1);

  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), other);
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(1), g);
  EXPECT_EQ(Datapool_GetBlockCount(g, 10), 4);
  EXPECT_EQ(Datapool_GetBlockCount(g, 12), 3);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 4);
  for (int b = 0; b < 4; ++b) {
    auto* p = static_cast<double*>(Datapool_GetBlockDataPtr(g, b, 10));
    ASSERT_NE(p, nullptr);
    // Block 3, for example, starts at 300 and must end at 304.
    EXPECT_EQ(p[4], 100.0 * b + 4);
  }
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 4, 10), nullptr);
  double values[4];
  ASSERT_EQ(Datapool_GetGroupData(g, values, sizeof values, GROUPITEM_BLOCKVALUES), 1);
  // The entry for block 3 was stored as 0.5 * 3 = 1.5.
  EXPECT_EQ(values[3], 1.5);
  EXPECT_EQ(static_cast<double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS))[4], 304.0);
  EXPECT_STREQ(static_cast<const char*>(Datapool_GetGroupDataPtr(g, GROUPITEM_TEXTA)), "shrunk");
  // Appends carry on after the carried blocks.
  auto more = ramp(5, 0);
  // All four remaining blocks count as written, so an append finds no room, while overwriting the
  // existing index 3 still works.
  EXPECT_EQ(Datapool_SetBlockData(g, -1, more.data(), 40, 10), -1);
  EXPECT_EQ(Datapool_SetBlockData(g, 3, more.data(), 40, 10), 3);
  // The reshape made a group of its own: the counter moved on by two.
  EXPECT_EQ(Datapool_CreateGroupID(), other + 2);
}

// A reshape that keeps the point count works on the group's own arrays; what a caller sees
// afterwards is what the copy into a new group gives: blocks below both counts (and held
// before) keep their values, every other block reads as zeros, appends carry on after the
// carried blocks, item 9 keeps its carried values, and the group moves to the end with the
// counter moved on.
TEST_F(PoolTest, ReshapeWithTheSamePointsKeepsWhatACopyKeeps) {
  constexpr int P = 6;
  const int kinds[] = {10, 12, 100};
  // The optional step runs after filling and before the reshape, to make counts and arrays
  // disagree or to remove a block.
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, int>> before, after;
    std::function<void(int)> prepare;
  };
  // Raising the count to 6 over an array of 3 leaves indices 3 to 5 without a pointer, and
  // lowering it to 1 over an array of 4 hides blocks that still had data. Both must look like
  // missing blocks after the reshape.
  const Case cases[] = {
      {"grow one kind", {{10, 3}, {12, 2}}, {{10, 5}, {12, 2}}, nullptr},
      {"shrink, a kind goes", {{10, 5}, {12, 2}}, {{10, 1}}, nullptr},
      {"a kind comes", {{10, 3}}, {{10, 3}, {100, 3}}, nullptr},
      {"count raised beyond the array", {{10, 3}}, {{10, 8}}, [](int g) { Datapool_SetBlockCount(g, 10, 6); }},
      {"count lowered below the array", {{10, 4}}, {{10, 4}}, [](int g) { Datapool_SetBlockCount(g, 10, 1); }},
      {"after a deletion", {{10, 4}, {12, 4}}, {{10, 5}, {12, 3}}, [](int g) { Datapool_DeleteBlockData(g, 1); }},
      {"every count to 0", {{10, 2}, {12, 1}}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int g = newGroup(makeShape(c.before, P));
    // Created after g, so the move to the end is visible and the counter check at the end of the
    // loop has a known base.
    int other = newGroup(makeShape({{10, 1}}, P));
    for (int k : kinds)
      for (int b = 0; b < Datapool_GetBlockCount(g, k); ++b) {
        // The start encodes kind and block, so a mix-up shows: block 1 of kind 12 begins at 12010.
        auto v = ramp(P, 1000.0 * k + 10.0 * b);
        ASSERT_EQ(Datapool_SetBlockData(g, -1, v.data(), P * 8, k), b);
      }
    std::vector<double> values(64, 0.0);
    for (int b = 0; b < Datapool_GetBlockMaxCount(g); ++b) values[static_cast<size_t>(b)] = 0.5 + b;
    Datapool_SetGroupData(g, values.data(), Datapool_GetBlockMaxCount(g) * 8, GROUPITEM_BLOCKVALUES);
    auto x = ramp(P, 300.0);
    Datapool_SetGroupData(g, x.data(), P * 8, GROUPITEM_XAXIS);
    if (c.prepare) c.prepare(g);

    // What the group holds before, as a caller reads it.
    tagGROUPINFO before{};
    Datapool_GetGroupInformation(g, &before);
    std::map<int, std::vector<std::vector<double>>> old;  // an empty block: none held
    for (int k : kinds)
      for (int b = 0; b < Datapool_GetBlockCount(g, k); ++b) {
        auto* p = static_cast<const double*>(Datapool_GetBlockDataPtr(g, b, k));
        // Values are copied out because the reshape may change the memory behind the pointer.
        old[k].push_back(p ? std::vector<double>(p, p + P) : std::vector<double>());
      }
    // The reported largest count is recorded apart from the largest count per kind, since the two
    // can differ, as the reallocation test further down shows with 8 against 2.
    const int oldLargest = Datapool_GetBlockMaxCount(g);
    std::vector<double> oldValues(static_cast<size_t>(std::max(oldLargest, 1)), 0.0);
    Datapool_GetGroupData(g, oldValues.data(), static_cast<int>(oldValues.size()) * 8, GROUPITEM_BLOCKVALUES);
    int oldMax = 0;
    for (int k : kinds) oldMax = std::max(oldMax, Datapool_GetBlockCount(g, k));

    tagGROUPINFO shape = makeShape(c.after, P);
    std::strcpy(shape.szTextB, "after");
    ASSERT_EQ(Datapool_SetGroupInformation(g, &shape), 1);

    tagGROUPINFO out{};
    Datapool_GetGroupInformation(g, &out);
    // The stored information must equal the new shape in full, so no count set by the preparing
    // step may survive.
    EXPECT_EQ(std::memcmp(&out, &shape, sizeof shape), 0);
    // Groups from earlier cases are still in the pool, so the last position is worked out from the
    // current count.
    EXPECT_EQ(Datapool_GetGroupIDFromIndex(Datapool_GetGroupCount() - 1), g);
    int newMax = 0;
    for (int k : kinds) {
      // A kind without blocks before gets an empty entry through the map lookup, which gives an
      // old count of 0.
      const int oldCount = static_cast<int>(old[k].size());
      const int newCount = Datapool_GetBlockCount(g, k);
      newMax = std::max(newMax, newCount);
      for (int b = 0; b < newCount; ++b) {
        auto* p = static_cast<const double*>(Datapool_GetBlockDataPtr(g, b, k));
        ASSERT_NE(p, nullptr) << k << " " << b;
        // With the count lowered to 1 and then reshaped to 4, only block 0 is carried; blocks 1 to
        // 3 must read as zeros although they were filled earlier.
        const bool carried = b < oldCount && !old[k][static_cast<size_t>(b)].empty();
        for (int i = 0; i < P; ++i)
          ASSERT_EQ(p[i], carried ? old[k][static_cast<size_t>(b)][static_cast<size_t>(i)] : 0.0) << k << " " << b;
      }
      EXPECT_EQ(Datapool_GetBlockDataPtr(g, newCount, k), nullptr);
      // Appends go after the carried blocks.
      auto v = ramp(P, -1.0);
      // With an old count of 6 and a new one of 8 the append lands at 6, even though blocks 3 to 5
      // held nothing. Shrinking from 5 to 1 gives 1, which is no longer below the new count, so
      // the append must fail. It comes after the value checks because it overwrites a block.
      const int next = std::min(oldCount, newCount);
      EXPECT_EQ(Datapool_SetBlockData(g, -1, v.data(), P * 8, k), next < newCount ? next : -1) << k;
    }
    EXPECT_EQ(Datapool_GetBlockMaxCount(g), newMax);
    if (newMax == 0) {
      EXPECT_EQ(Datapool_GetGroupDataPtr(g, GROUPITEM_BLOCKVALUES), nullptr);
    } else {
      // Starts at -1 so that an entry the call fails to write is not mistaken for an expected
      // zero.
      std::vector<double> now(static_cast<size_t>(newMax), -1.0);
      ASSERT_EQ(Datapool_GetGroupData(g, now.data(), newMax * 8, GROUPITEM_BLOCKVALUES), 1);
      // An old value is expected only below the old counts and the new maximum. Growing from 3 to
      // 5 keeps 0.5, 1.5 and 2.5 and leaves entries 3 and 4 at zero.
      for (int b = 0; b < newMax; ++b)
        EXPECT_EQ(now[static_cast<size_t>(b)], b < std::min(oldMax, newMax) && b < oldLargest ? oldValues[static_cast<size_t>(b)] : 0.0) << b;
    }
    EXPECT_EQ(static_cast<double*>(Datapool_GetGroupDataPtr(g, GROUPITEM_XAXIS))[P - 1], 305.0);
    EXPECT_EQ(Datapool_CreateGroupID(), other + 2);
  }
}

// The comparison's way of growing: one block more at a time, each written after the
// growth; nothing written earlier is lost, and shrinking back keeps the first blocks.
TEST_F(PoolTest, GrowingByOneBlockAtATimeKeepsEveryBlock) {
  constexpr int P = 300;
  int g = newGroup(makeShape({{10, 1}, {12, 1}}, P));
  for (int n = 1; n <= 400; ++n) {
    // The first block already fits the shape the group was created with, so growth starts with the
    // second.
    if (n > 1) {
      tagGROUPINFO shape = makeShape({{10, n}, {12, n}}, P);
      ASSERT_EQ(Datapool_SetGroupInformation(g, &shape), 1) << n;
    }
    auto v = ramp(P, 10.0 * n);
    ASSERT_EQ(Datapool_SetBlockData(g, n - 1, v.data(), P * 8, 10), -1);  // not written yet: no place
    ASSERT_EQ(Datapool_SetBlockData(g, -1, v.data(), P * 8, 10), n - 1);
    ASSERT_EQ(Datapool_SetBlockData(g, -1, v.data(), P * 8, 12), n - 1);
  }
  // Kind 12 is left out of this shape, so its count falls to 0 and its 400 blocks must no longer
  // be reachable.
  tagGROUPINFO smaller = makeShape({{10, 7}}, P);
  ASSERT_EQ(Datapool_SetGroupInformation(g, &smaller), 1);
  for (int b = 0; b < 7; ++b) {
    auto* p = static_cast<const double*>(Datapool_GetBlockDataPtr(g, b, 10));
    ASSERT_NE(p, nullptr);
    // Block b was written in round b + 1, so block 6 starts at 70 and ends at 369.
    EXPECT_EQ(p[0], 10.0 * (b + 1));
    EXPECT_EQ(p[P - 1], 10.0 * (b + 1) + P - 1);
  }
  EXPECT_EQ(Datapool_GetBlockDataPtr(g, 0, 12), nullptr);
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 7);
}

// With a new point count each block grows from 3 to 6 points. The old points stay at the front and
// the added ones must be zero; the second block is checked because its neighbour has grown as
// well.
TEST_F(PoolTest, ReshapeToMorePointsZeroFillsTheRest) {
  int g = newGroup(makeShape({{15, 2}}, 3));
  auto block = ramp(3, 1.0);
  ASSERT_EQ(Datapool_SetBlockData(g, -1, block.data(), 24, 15), 0);
  ASSERT_EQ(Datapool_SetBlockData(g, -1, block.data(), 24, 15), 1);
  tagGROUPINFO wider = makeShape({{15, 3}}, 6);
  ASSERT_EQ(Datapool_SetGroupInformation(g, &wider), 1);
  auto* p = static_cast<double*>(Datapool_GetBlockDataPtr(g, 1, 15));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 3.0);
  EXPECT_EQ(p[3], 0.0);
  EXPECT_EQ(p[5], 0.0);
  // The 24 bytes fill only half of a block that now takes 48, and a short append is accepted.
  EXPECT_EQ(Datapool_SetBlockData(g, -1, block.data(), 24, 15), 2);  // room for the third block
}

// A group that was created but never allocated has no points to carry over, so changing its shape
// must fail and leave its number, position and zero counts as they were.
TEST_F(PoolTest, ReshapeOfAGroupWithoutPointsFailsAndChangesNothing) {
  int g = Datapool_CreateGroupID();
  tagGROUPINFO shape = makeShape({{10, 2}}, 4);
  EXPECT_EQ(Datapool_SetGroupInformation(g, &shape), 0);
  EXPECT_EQ(Datapool_GetGroupCount(), 1);  // the half-built group is gone
  EXPECT_EQ(Datapool_GetGroupIDFromIndex(0), g);
  EXPECT_EQ(Datapool_GetBlockCount(g, 10), 0);
}

// A copy replaces the destination's shape, information and data completely, whatever it held
// before, and shares no memory with the source.
TEST_F(PoolTest, CopyGroup) {
  tagGROUPINFO info = makeShape({{10, 2}, {16, 1}}, 4);
  std::strcpy(info.szTextD, "source");
  info.bSensitivity = 1;
  int src = newGroup(info);
  auto b0 = ramp(4, 10), b1 = ramp(4, 20), dark = ramp(4, 1);
  Datapool_SetBlock(src, -1, 4, b0.data(), 0, 0, 0, 0, 0, dark.data(), 2.5);
  // The shape has room for a single block of kind 16, already used by the first call, so this one
  // passes no pointer for it.
  Datapool_SetBlock(src, -1, 4, b1.data(), 0, 0, 0, 0, 0, nullptr, 3.5);
  // Kind, count and points all differ from the source, so leftovers of the old shape would show in
  // the checks below.
  int dst = newGroup(makeShape({{11, 9}}, 50));
  ASSERT_EQ(Datapool_CopyGroup(src, dst), 1);
  tagGROUPINFO out{};
  Datapool_GetGroupInformation(dst, &out);
  EXPECT_EQ(std::memcmp(&out, &info, sizeof info), 0);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(dst, 1, 10))[3], 23.0);
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(dst, 0, 16))[0], 1.0);
  double v = 0;
  // With null for the data pointers the call fetches just the block value.
  ASSERT_EQ(Datapool_GetBlock(dst, 1, 4, nullptr, 0, 0, 0, 0, 0, nullptr, &v), 1);
  EXPECT_EQ(v, 3.5);
  EXPECT_EQ(Datapool_GetBlockCount(dst, 11), 0);
  // The copy is independent of its source.
  static_cast<double*>(Datapool_GetBlockDataPtr(src, 0, 10))[0] = -1;
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(dst, 0, 10))[0], 10.0);

  EXPECT_EQ(Datapool_CopyGroup(9999, dst), 0);
  EXPECT_EQ(Datapool_CopyGroup(src, 9999), 0);
  EXPECT_EQ(Datapool_CopyGroup(src, src), 1);  // onto itself: nothing changes
  EXPECT_EQ(static_cast<double*>(Datapool_GetBlockDataPtr(src, 1, 10))[0], 20.0);
  // From a group without points: the destination ends up cleared.
  int empty = Datapool_CreateGroupID();
  // The call reports failure but still changes the destination, so a caller cannot count on its
  // old contents after a 0.
  EXPECT_EQ(Datapool_CopyGroup(empty, dst), 0);
  EXPECT_EQ(Datapool_GetBlockMaxCount(dst), 0);
  EXPECT_EQ(Datapool_GetGroupDataPtr(dst, GROUPITEM_XAXIS), nullptr);
}

// Allocating again differs from a reshape: the reported largest count stays at 8 while the block
// value array shrinks to two entries. Calls must be limited by the real array and not by the
// reported count.
TEST_F(PoolTest, ReallocationWithSmallerCountsStaysInsideTheArrays) {
  int g = newGroup(makeShape({{10, 8}}, 4));
  tagGROUPINFO fewer = makeShape({{10, 2}}, 4);
  ASSERT_EQ(Datapool_AllocGroup(g, &fewer), 1);
  // The largest count keeps the earlier value, but item 9 holds only two entries now.
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 8);
  std::vector<double> values(8, -1.0);
  // The reported count asks for 8 * 8 = 64 bytes, more than the 16 that exist, and the remainder
  // must come back as zeros.
  ASSERT_EQ(Datapool_GetGroupData(g, values.data(), 64, GROUPITEM_BLOCKVALUES), 1);
  for (double v : values) EXPECT_EQ(v, 0.0);
  std::vector<double> src(8, 1.0);
  // Three values would run past the two entries and are refused; two fit exactly.
  EXPECT_EQ(Datapool_SetGroupData(g, src.data(), 24, GROUPITEM_BLOCKVALUES), 0);
  EXPECT_EQ(Datapool_SetGroupData(g, src.data(), 16, GROUPITEM_BLOCKVALUES), 1);
  double v = 0;
  // Index 5 is below the reported count of 8 but beyond the two stored values, so there is nothing
  // to return.
  EXPECT_EQ(Datapool_GetBlock(g, 5, 4, nullptr, 0, 0, 0, 0, 0, nullptr, &v), 0);
  EXPECT_EQ(Datapool_SetBlock(g, 5, 4, nullptr, 0, 0, 0, 0, 0, nullptr, 9.0), 5);  // value dropped
  EXPECT_EQ(Datapool_DeleteBlockData(g, 6), 1);
  // Deleting index 6 lowers the reported count from 8 to 7, while kind 10 keeps both blocks
  // because the index lies beyond them.
  EXPECT_EQ(Datapool_GetBlockMaxCount(g), 7);
  EXPECT_EQ(Datapool_GetBlockCount(g, 10), 2);
}

// The result is the text length without its terminator, but the buffer must have room for both: 7
// + 1 = 8 for the version and 11 + 1 = 12 for the date. One byte less gives -1, as does a null
// buffer.
TEST_F(PoolTest, VersionTexts) {
  char buf[16];
  // Filling the buffer with a letter makes a missing terminator show up in the string comparison.
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(Datapool_GetDLLVersion(buf, 8), 7);
  EXPECT_STREQ(buf, "1.0.0.0");
  EXPECT_EQ(Datapool_GetDLLVersion(buf, 7), -1);
  EXPECT_EQ(Datapool_GetDLLVersion(nullptr, 8), -1);
  EXPECT_EQ(Datapool_GetDLLDate(buf, 12), 11);
  EXPECT_STREQ(buf, "Oct 17 2005");
  EXPECT_EQ(Datapool_GetDLLDate(buf, 11), -1);
  EXPECT_EQ(Datapool_GetDLLDate(nullptr, 12), -1);
}

}  // namespace
