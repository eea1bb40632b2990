// The judgement: nearest indices, the conditions of a set, a frame judged through a test
// data pool, and the end-point notice through a test host.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "framework/numeric/judge.h"
#include "orvex/aplmod.h"

namespace {

using namespace orvex::framework;
using Values = std::vector<double>;
using Condition = CSovMesJudgeCondition;

TEST(NearestIndex, TheNearestPointFirstOfEquals) {
  const Values x = {400, 401, 402};
  // The axis reaches one step beyond either end: with a step of 1, 399.0 and 403.0 still find the
  // end points, while 398.9 and 403.1 give -1. Half-way values go to the lower index, so 400.5
  // gives 0 and 401.5 gives 1.
  struct Case {
    double value;
    int index;
  } cases[] = {{400.2, 0}, {402.4, 2}, {399.0, 0}, {398.9, -1}, {403.0, 2}, {403.1, -1},
               {400.5, 0}, {401.5, 1}, {401.6, 2}, {401.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts at a value no case expects, so the 0 written on a miss is seen to come from the call.
    double found = -1;
    EXPECT_EQ(FindNearestIndex(3, x.data(), c.value, &found), c.index);
    EXPECT_EQ(found, c.index < 0 ? 0.0 : x[c.index]);
  }
  // A descending axis widens the same way.
  const Values down = {402, 401, 400};
  EXPECT_EQ(FindNearestIndex(3, down.data(), 399.2, nullptr), 2);
  EXPECT_EQ(FindNearestIndex(3, down.data(), 403.0, nullptr), 0);
  EXPECT_EQ(FindNearestIndex(3, down.data(), 398.9, nullptr), -1);

  double found = 5;
  // One point has no step to widen by, so even an exact match is refused, and the found value is
  // still set to 0.
  EXPECT_EQ(FindNearestIndex(1, x.data(), 400, &found), -1);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(FindNearestIndex(3, nullptr, 400, nullptr), -1);
  // NaN compares false with everything, so it needs an answer of its own instead of falling
  // through to some index.
  EXPECT_EQ(FindNearestIndex(3, x.data(), std::numeric_limits<double>::quiet_NaN(), nullptr), -1);
}

// A spectrum over 400 .. 700 nm in 1-nm steps with one peak of 999 counts at 550 nm on a
// floor of 100.
struct Spectrum {
  Values x, y;
  Spectrum() {
    for (int i = 0; i <= 300; ++i) {
      x.push_back(400 + i);
      // Index i stands for 400 + i nm: the peak of 999 is at index 150, with shoulders of 500 at
      // 549 and 551 nm. The tests below work out their area and width from these numbers.
      y.push_back(i == 150 ? 999 : i == 149 || i == 151 ? 500 : 100);
    }
  }
  int n() const { return static_cast<int>(x.size()); }
};

// The cursors span 500 .. 600 nm, indices 100 .. 200 of Spectrum, which takes in the peak and
// leaves floor on both sides. Tests that need another range change the cursors afterwards.
Condition condition(int type, int judgeCase, double value, int sign, int device = 1, bool enabled = true) {
  Condition c;
  c.nEnabled = enabled;
  c.nType = type;
  c.nCase = judgeCase;
  c.dValue = value;
  c.nSign = sign;
  c.nDevice = device;
  c.dCursor1 = 500;
  c.dCursor2 = 600;
  return c;
}

TEST(JudgeConditions, QuantitiesAndCases) {
  const Spectrum s;
  // The case number picks the comparison: 0 equal, 1 below, 2 above. Case 3 does not hold although
  // 999 is above 0. The area is the plain sum over the 101 points from cursor to cursor, both
  // included: 98 x 100 + 999 + 2 x 500 = 11799. The width is only bracketed, above 1 and below 3.
  struct Case {
    const char* name;
    Condition c;
    int answer;
  } cases[] = {
      {"peak counts below 1000", condition(Condition::TYPE_PEAKCOUNTS, 1, 1000, 4), 1},
      {"peak counts not below 999", condition(Condition::TYPE_PEAKCOUNTS, 1, 999, 4), 0},
      {"peak counts exactly 999", condition(Condition::TYPE_PEAKCOUNTS, 0, 999, 4), 1},
      {"peak counts not 999.0001", condition(Condition::TYPE_PEAKCOUNTS, 0, 999.0001, 4), 0},
      {"peak counts above 998", condition(Condition::TYPE_PEAKCOUNTS, 2, 998, 4), 1},
      {"unknown case never holds", condition(Condition::TYPE_PEAKCOUNTS, 3, 0, 4), 0},
      {"y at cursor 1", condition(Condition::TYPE_CURSOR1, 0, 100, 4), 1},
      {"y at cursor 2", condition(Condition::TYPE_CURSOR2, 0, 100, 4), 1},
      {"peak wavelength", condition(Condition::TYPE_PEAKWAVELENGTH, 0, 550, 4), 1},
      {"peak width", condition(Condition::TYPE_PEAKWIDTH, 1, 3, 4), 1},
      {"peak width above 1", condition(Condition::TYPE_PEAKWIDTH, 2, 1, 4), 1},
      {"area", condition(Condition::TYPE_AREA, 0, 98 * 100 + 999 + 2 * 500, 4), 1},
      {"trough counts", condition(Condition::TYPE_TROUGHCOUNTS, 0, 100, 4), 1},
      {"trough wavelength: the first minimum", condition(Condition::TYPE_TROUGHWAVELENGTH, 0, 500, 4), 1},
      {"trough width", condition(Condition::TYPE_TROUGHWIDTH, 0, 0, 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No condition uses -7 as its sign, so finding it afterwards shows that a failing condition
    // does not write the sign.
    int sign = -7;
    // The answer is the position of the holding condition counted from 1, which leaves 0 free for
    // "none holds".
    EXPECT_EQ(EvaluateJudgeConditions(1, &c.c, 1, s.n(), s.x.data(), s.y.data(), &sign), c.answer);
    EXPECT_EQ(sign, c.answer ? 4 : -7);
  }
}

// These codes are not those of EvaluateJudgeConditions: 10 is the trough wavelength here, but ends
// the judgement with 0 there. Mixing the two sets of codes would judge the wrong quantity without
// an error.
TEST(JudgeConditions, TheTwoRangeBuildsCodes) {
  const Spectrum s;
  struct Case {
    const char* name;
    int type, judgeCase;
    double value;
    int answer;
  } cases[] = {
      {"0: y at cursor 1", 0, 0, 100, 1},
      {"1: y at cursor 2", 1, 0, 100, 1},
      {"5: peak counts", 5, 0, 999, 1},
      {"6: peak wavelength", 6, 0, 550, 1},
      {"7: peak width", 7, 1, 3, 1},
      {"8: area", 8, 0, 98 * 100 + 999 + 2 * 500, 1},
      {"9: trough counts", 9, 0, 100, 1},
      {"10: trough wavelength", 10, 0, 500, 1},
      {"11: trough width", 11, 0, 0, 1},
      {"2 ends the judgement", 2, 0, 100, 0},
      {"3 ends the judgement", 3, 0, 100, 0},
      {"4 ends the judgement", 4, 0, 100, 0},
      {"12 ends the judgement", 12, 0, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Condition cond = condition(c.type, c.judgeCase, c.value, 4);
    int sign = -7;
    EXPECT_EQ(EvaluateJudgeConditionsTwoRanges(1, &cond, 1, s.n(), s.x.data(), s.y.data(), &sign), c.answer);
    EXPECT_EQ(sign, c.answer ? 4 : -7);
  }
  // A cursor outside the spectrum by more than one step skips the condition; the next holds.
  Condition set[2] = {condition(5, 0, 999, 1), condition(5, 0, 999, 2)};
  set[0].dCursor1 = 398;
  int sign = 0;
  // The first condition would hold as well if its cursor were accepted, so the answer 2 and the
  // sign 2 show that it was skipped rather than tested.
  EXPECT_EQ(EvaluateJudgeConditionsTwoRanges(2, set, 1, s.n(), s.x.data(), s.y.data(), &sign), 2);
  EXPECT_EQ(sign, 2);
  // Both conditions belong to unit 1. With none for unit 5 the answer is -1, which differs from 0,
  // where conditions were tested and failed.
  EXPECT_EQ(EvaluateJudgeConditionsTwoRanges(2, set, 5, s.n(), s.x.data(), s.y.data(), &sign), -1);
  // The judge list: codes 0, 1, 5 .. 11 at positions 0 .. 8.
  const int codes[9] = {0, 1, 5, 6, 7, 8, 9, 10, 11};
  // FALSE turns a list position into a code and TRUE turns a code back into its position, so the
  // two calls must undo each other: position 2 gives code 5, and code 5 gives position 2.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(ConvertTwoRangeJudgeItem(i, FALSE), codes[i]);
    EXPECT_EQ(ConvertTwoRangeJudgeItem(codes[i], TRUE), i);
  }
  // Codes 2, 3 and 4 lie in the gap of the list; they must give -1 and not a neighbouring
  // position.
  for (int v : {-1, 2, 3, 4, 12}) EXPECT_EQ(ConvertTwoRangeJudgeItem(v, TRUE), -1) << v;
  EXPECT_EQ(ConvertTwoRangeJudgeItem(9, FALSE), -1);
}

TEST(JudgeConditions, OrderOfTheSet) {
  const Spectrum s;
  // The peak of 999 is above 0, so this one holds on the test spectrum, and the one below, asking
  // for less than 0, fails. Their signs 1 and 2 tell which condition was chosen.
  const Condition holds = condition(Condition::TYPE_PEAKCOUNTS, 2, 0, 1);
  const Condition fails = condition(Condition::TYPE_PEAKCOUNTS, 1, 0, 2);
  // A failing, disabled, skipped or other unit's condition lets the search go on, but it still
  // counts in the position: disabled, other unit, holding gives 3. A type that is not tested stops
  // the search with 0, even with a holding condition behind it. When no condition is enabled for
  // the unit, the answer is -1.
  struct Case {
    const char* name;
    std::vector<Condition> set;
    int unit, answer, sign;
  } cases[] = {
      {"first holding condition wins", {holds, condition(Condition::TYPE_AREA, 2, 0, 3)}, 1, 1, 1},
      {"a failing one is passed over", {fails, holds}, 1, 2, 1},
      {"disabled and other units take no part", {condition(3, 2, 0, 3, 1, false), condition(3, 2, 0, 2, 2), holds},
       1, 3, 1},
      {"none holds", {fails, fails}, 1, 0, 0},
      {"type 2 ahead ends with 0", {condition(2, 0, 0, 3), holds}, 1, 0, 0},
      {"type -1 ahead ends with 0", {condition(-1, 0, 0, 3), holds}, 1, 0, 0},
      {"type 10 ahead ends with 0", {condition(10, 0, 0, 3), holds}, 1, 0, 0},
      {"a type not tested after a holding one is never reached", {holds, condition(2, 0, 0, 3)}, 1, 1, 1},
      {"cursor outside the axis: skipped", {[] { auto c = condition(3, 2, 0, 3); c.dCursor2 = 800; return c; }(), holds},
       1, 2, 1},
      {"range on the first point only: skipped",
       {[] { auto c = condition(3, 2, 0, 3); c.dCursor1 = c.dCursor2 = 399.5; return c; }(), holds}, 1, 2, 1},
      {"only another unit's condition", {condition(3, 2, 0, 3, 2)}, 1, -1, 0},
      {"only disabled conditions", {condition(3, 2, 0, 3, 1, false)}, 1, -1, 0},
      {"unit 0", {holds}, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 0 lets one check cover both outcomes: the sign of the chosen condition, or 0
    // left untouched.
    int sign = 0;
    EXPECT_EQ(EvaluateJudgeConditions(static_cast<int>(c.set.size()), c.set.data(), c.unit, s.n(), s.x.data(),
                                      s.y.data(), &sign),
              c.answer);
    EXPECT_EQ(sign, c.sign);
  }
}

TEST(JudgeConditions, RefusedInput) {
  const Spectrum s;
  const Condition c = condition(Condition::TYPE_PEAKCOUNTS, 2, 0, 1);
  int sign = 0;
  EXPECT_EQ(EvaluateJudgeConditions(1, &c, 1, s.n(), nullptr, s.y.data(), &sign), -1);
  EXPECT_EQ(EvaluateJudgeConditions(1, &c, 1, s.n(), s.x.data(), nullptr, &sign), -1);
  EXPECT_EQ(EvaluateJudgeConditions(1, nullptr, 1, s.n(), s.x.data(), s.y.data(), &sign), -1);
  EXPECT_EQ(EvaluateJudgeConditions(0, &c, 1, s.n(), s.x.data(), s.y.data(), &sign), -1);
  // A spectrum of a single point is refused, in line with FindNearestIndex, which needs two points
  // for a step.
  EXPECT_EQ(EvaluateJudgeConditions(1, &c, 1, 1, s.x.data(), s.y.data(), &sign), -1);
  // A holding condition without a sign pointer ends with 0.
  EXPECT_EQ(EvaluateJudgeConditions(1, &c, 1, s.n(), s.x.data(), s.y.data(), nullptr), 0);
  // A missing quantity ends with 0.
  Values y = s.y;
  // Index 100 is 500 nm, where condition() puts cursor 1, so the condition below meets the marker
  // itself. The change is made in a copy, which leaves the spectrum intact.
  y[100] = kNoQuantity;
  const Condition atCursor = condition(Condition::TYPE_CURSOR1, 1, 0, 1);
  EXPECT_EQ(EvaluateJudgeConditions(1, &atCursor, 1, s.n(), s.x.data(), y.data(), &sign), 0);
  EXPECT_EQ(sign, 0);
}

// A data pool of groups held in memory.
class TestPool {
 public:
  // Owns its axis and blocks. The pool hands out raw pointers into these vectors, so they must not
  // be resized or erased while a judgement runs.
  struct Group {
    tagGROUPINFO info{};
    Values x;
    std::map<std::pair<int, int>, Values> blocks;  // (kind, index)
  };
  std::map<int, Group> groups;

  // The class has no base: Judge takes the pool's type as a template argument, so the names and
  // parameters of these three methods must fit the calls Judge makes.
  BOOL GetGroupInformation(int group, tagGROUPINFO* info) {
    auto it = groups.find(group);
    if (it == groups.end() || !info) return 0;
    *info = it->second.info;
    return 1;
  }
  // Only the x axis is served; another item, an unknown group or an empty axis gives null.
  double* GetGroupDataPtr(int group, int item) {
    auto it = groups.find(group);
    return it != groups.end() && item == GROUPITEM_XAXIS && !it->second.x.empty() ? it->second.x.data() : nullptr;
  }
  // A block not held gives null even if the group's counts say it exists; the last check of
  // JudgeFrame relies on this.
  double* GetBlockDataPtr(int group, int index, int kind) {
    auto it = groups.find(group);
    if (it == groups.end()) return nullptr;
    auto b = it->second.blocks.find({kind, index});
    return b == it->second.blocks.end() ? nullptr : b->second.data();
  }
};

TEST(JudgeFrame, FramesOfTheKindThroughThePool) {
  // Four points and six sample frames: frame k peaks at k x 100 counts; two reference
  // frames of 50 counts.
  TestPool pool;
  // A map keeps its elements in place, so this reference stays valid through the whole test.
  TestPool::Group& g = pool.groups[3];
  // There are fewer points than frames on purpose: with 4 points and 6 frames, a frame number
  // checked against the point count would wrongly refuse frame 5.
  g.info.wPoints = 4;
  g.info.wSampleCount = 6;
  g.info.wReferenceCount = 2;
  g.x = {400, 500, 600, 700};
  for (int k = 0; k < 6; ++k) g.blocks[{BLOCKKIND_SAMPLE, k}] = {0, 100.0 * k, 0, 0};
  for (int k = 0; k < 2; ++k) g.blocks[{BLOCKKIND_REFERENCE, k}] = {0, 50, 0, 0};

  CSovMesJudgeData set;
  // The first condition asks for a peak above 450 and the second for one below 60. Sample frame 5
  // peaks at 500 and meets the first; sample frame 1, at 100, meets neither; a reference frame, at
  // 50, meets the second. The cursors are widened to the whole four-point axis.
  set.conditions[0] = condition(Condition::TYPE_PEAKCOUNTS, 2, 450, 2);
  set.conditions[0].dCursor1 = 400;
  set.conditions[0].dCursor2 = 700;
  set.conditions[1] = condition(Condition::TYPE_PEAKCOUNTS, 1, 60, 4);
  set.conditions[1].dCursor1 = 400;
  set.conditions[1].dCursor2 = 700;
  struct Case {
    const char* name;
    int group, frame;
    BOOL reference;
    int count, answer, sign;
  } cases[] = {
      {"early frame", 3, 1, 0, 3, 0, 0},
      {"frame beyond the point count is judged", 3, 5, 0, 3, 1, 2},
      {"frame beyond the kind's block count", 3, 6, 0, 3, -1, 0},
      {"negative frame", 3, -1, 0, 3, -1, 0},
      {"reference frame", 3, 1, 1, 3, 2, 4},
      {"reference frame beyond its count", 3, 2, 1, 3, -1, 0},
      {"count 1 tests the first condition only", 3, 1, 1, 1, 0, 0},
      {"missing group", 4, 0, 0, 3, -1, 0},
      {"group 0", 0, 0, 0, 3, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count limits the conditions tested: the reference frame that answers 2 with count 3
    // answers 0 with count 1, because the second condition is never reached.
    set.nCount = c.count;
    int sign = 0;
    EXPECT_EQ(Judge(&pool, c.group, c.frame, c.reference, 1, &set, &sign), c.answer);
    EXPECT_EQ(sign, c.sign);
  }
  int sign = 0;
  // A bare nullptr carries no type for the template to deduce, hence the cast.
  EXPECT_EQ(Judge(static_cast<TestPool*>(nullptr), 3, 1, 0, 1, &set, &sign), -1);
  EXPECT_EQ(Judge(&pool, 3, 1, 0, 1, nullptr, &sign), -1);
  // A frame the pool does not hold.
  g.blocks.erase({BLOCKKIND_SAMPLE, 4});
  // The group still reports six samples, so frame 4 passes the count check, and it is the missing
  // block that leads to -1.
  EXPECT_EQ(Judge(&pool, 3, 4, 0, 1, &set, &sign), -1);
}

class TestHost {
 public:
  int answer = 0;
  std::vector<std::vector<int>> calls;
  // Stores 1 or 0 for the data pointer, so a whole call can be compared as a list of numbers:
  // code, data given or not, value 1, value 2.
  int HostCall(uint16_t code, void* data, int value1, int value2) {
    calls.push_back({code, data ? 1 : 0, value1, value2});
    return answer;
  }
};

TEST(EndPoint, SignAndUnitGoToTheHost) {
  TestHost host;
  // The host's answer must come back unchanged, negative values included.
  for (int answer : {1, -1, 0}) {
    host.answer = answer;
    EXPECT_EQ(NotifyEndPoint(&host, 4, 2), answer);
  }
  ASSERT_EQ(host.calls.size(), 3u);
  // No data pointer goes with the notice; the sign is the first value and the unit the second.
  EXPECT_EQ(host.calls[0], (std::vector<int>{OPMCMD_EVENT_ENDPOINT, 0, 4, 2}));
  EXPECT_EQ(NotifyEndPoint(static_cast<TestHost*>(nullptr), 4, 2), 0);
}

TEST(JudgeSet, CopyAndCount) {
  CSovMesJudgeData a;
  EXPECT_EQ(a.nCount, 3);
  EXPECT_EQ(a.conditions[2].dCursor1, 400.0);
  EXPECT_EQ(a.conditions[2].dCursor2, 700.0);
  a.strName = "Set";
  a.strComment = "Comment";
  // Types 3, 4, 5 and units 1, 2, 3 make each condition different, so a condition copied to the
  // wrong place would be noticed.
  for (int i = 0; i < 3; ++i) a.conditions[i] = condition(i + 3, 1, i, 1, i + 1);
  a.nCount = 2;
  CSovMesJudgeData b;
  b.Copy(a);
  EXPECT_EQ(b.strName, "Set");
  EXPECT_EQ(b.strComment, "Comment");
  EXPECT_EQ(b.nCount, 2);
  EXPECT_EQ(b.conditions[1].nType, 4);
  EXPECT_EQ(b.conditions[2].nType, 0);  // beyond the count: not copied
  // Writing nCount directly gets round SetCount, so Copy has to limit it to 3 itself before it
  // uses it as a loop bound.
  a.nCount = 7;
  b.Copy(a);
  EXPECT_EQ(b.nCount, 3);
  EXPECT_EQ(b.conditions[2].nType, 5);
  // A count out of range becomes 3, the full set, and a negative one does not become 0.
  for (int count : {-1, 4, 7}) {
    b.SetCount(count);
    EXPECT_EQ(b.nCount, 3) << count;
  }
  b.Reset();
  EXPECT_EQ(b.strName, "");
  EXPECT_EQ(b.conditions[1].nType, 0);
}

}  // namespace
