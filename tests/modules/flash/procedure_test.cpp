// The procedure model: the result formula and its functions, the spectrum judge, deep
// copies and the Select rule of RemoveProcedure, delay units and the delay list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/flash/core/procedure.h"

namespace orvex::flash {
namespace {

// EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
// that returns one.
CFlashProcedure defaults() {
  CFlashProcedure p;
  EXPECT_EQ(p.SetDefaults(), 1);
  return p;
}

TEST(FlashProcedure, DefaultsAsTabled) {
  CFlashProcedure p = defaults();
  ASSERT_EQ(p.steps.size(), 5u);
  ASSERT_EQ(p.operands.size(), 6u);
  EXPECT_EQ(p.operators, (std::vector<int>{1, 1, 1, 1, 3}));
  const char* names[] = {"None", "Data", "Reference", "Emission", "Dark"};
  const uint16_t kinds[] = {0, 10, 12, 15, 16};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.steps[i].strDataName, names[i]);
    EXPECT_EQ(p.steps[i].wKind, kinds[i]);
    // Step 0 is the "None" entry and is the only one not measured.
    EXPECT_EQ(p.steps[i].bMeasFlag, i == 0 ? 0 : 1);
    EXPECT_EQ(p.steps[i].nMemoryID, -1);
  }
  EXPECT_EQ(p.bUserSetting, 1);
  EXPECT_EQ(p.bUseShutter, 1);
  EXPECT_EQ(p.strShutterName1, "Laser");
  EXPECT_EQ(p.strShutterName2, "Xe");
  // The constructor's delay and judge values.
  EXPECT_EQ(p.delay.dStep, 1.0);
  EXPECT_EQ(p.delay.nListUnit, 1);
  EXPECT_EQ(p.steps[1].judge.dCursor2, 700.0);
}

TEST(FlashProcedure, ResultFormula) {
  struct Case {
    std::vector<double> x;
    int function;
    double expected;
  };
  // The default operators are four subtractions and a division: (10 - 2 - 1) / (8 - 1 - 1) = 7 /
  // 6.
  const double q = 7.0 / 6.0;
  // Function 0 gives the quotient, 1 its log10 and 2 the negative log10. The logarithms take at
  // least 1e-4, so a quotient of zero or (1 - 2 - 1) / 6 gives -4 and not an infinity or NaN.
  const Case cases[] = {
      {{10, 2, 1, 8, 1, 1}, 0, q},
      {{10, 2, 1, 8, 1, 1}, 1, std::log10(q)},
      {{10, 2, 1, 8, 1, 1}, 2, -std::log10(q)},
      {{10, 2, 1, 8, 8, 0}, 0, 0.0},   // denominator 0 -> 0
      {{10, 2, 1, 8, 8, 0}, 1, -4.0},  // then log10 of the floor
      {{10, 2, 1, 8, 8, 0}, 2, 4.0},
      {{1, 2, 1, 8, 1, 1}, 1, -4.0},   // a negative quotient
      {{10, 2, 1, 8, 1, 1}, 7, 0.0},   // an unknown function
  };
  for (const Case& c : cases) {
    CFlashProcedure p = defaults();
    p.nFunctionType = c.function;
    double out = -99;
    ASSERT_EQ(p.EvaluateResult(c.x, &out), 1);
    EXPECT_NEAR(out, c.expected, 1e-12) << c.function;
  }
  CFlashProcedure p = defaults();
  double out = -99;
  // With five values for six operands the call fails and leaves out untouched, which the -99
  // proves.
  EXPECT_EQ(p.EvaluateResult({1, 2, 3, 4, 5}, &out), 0);
  EXPECT_EQ(out, -99);
  // Fewer than five operators or another count than six operands: 0, nothing read beyond.
  p.operators = {1, 1};
  // A damaged procedure is handled differently from a wrong number of values: the call reports 1
  // and writes 0.0 over the -99.
  EXPECT_EQ(p.EvaluateResult({10, 2, 1, 8, 1, 1}, &out), 1);
  EXPECT_EQ(out, 0.0);
  p = defaults();
  p.operands.resize(4);
  EXPECT_EQ(p.EvaluateResult({10, 2, 1, 8, 1, 1}, &out), 1);
  EXPECT_EQ(out, 0.0);
}

// Codes 0 to 3 are add, subtract, multiply and divide, with the first argument on the left.
// Division by zero and an unknown code both give 0.
TEST(FlashProcedure, Operators) {
  EXPECT_EQ(ApplyOperator(3, 2, 0), 5);
  EXPECT_EQ(ApplyOperator(3, 2, 1), 1);
  EXPECT_EQ(ApplyOperator(3, 2, 2), 6);
  EXPECT_EQ(ApplyOperator(3, 2, 3), 1.5);
  EXPECT_EQ(ApplyOperator(3, 0, 3), 0);
  EXPECT_EQ(ApplyOperator(3, 2, 4), 0);
  EXPECT_STREQ(JudgeOperatorText(3), "<=");
  // Code 5 lies past the last judge operator: its text is empty and its comparison below is false
  // even for equal values.
  EXPECT_STREQ(JudgeOperatorText(5), "");
  EXPECT_EQ(CompareJudgeValue(2, 2, 0), 1);
  EXPECT_EQ(CompareJudgeValue(1, 2, 1), 1);
  EXPECT_EQ(CompareJudgeValue(3, 2, 2), 1);
  EXPECT_EQ(CompareJudgeValue(2, 2, 3), 1);
  EXPECT_EQ(CompareJudgeValue(2, 2, 4), 1);
  EXPECT_EQ(CompareJudgeValue(2, 2, 5), 0);
}

TEST(FlashProcedure, SpectrumJudge) {
  // 100 pixels at x = 300 + i, counts i.
  std::vector<double> x(100);
  std::vector<uint16_t> counts(100);
  for (int i = 0; i < 100; ++i) {
    x[i] = 300.0 + i;
    // Counts rise by 100 per pixel, so x = 310 has 1000 and x = 319 has 1900. The largest, 9900,
    // fits in 16 bits.
    counts[i] = static_cast<uint16_t>(i * 100);
  }
  CSpectrumJudgeCond j;
  j.dCursor1 = 310;
  j.dCursor2 = 319;
  double q = 0;
  // Both cursor pixels belong to the sum: 1000 + 1100 + ... + 1900 = 14500. The expected divisor
  // is 100, the length of the arrays, and not the ten pixels between the cursors, so the quantity
  // is 145.
  j.nJudgeType = 1;  // the sum of ten pixels over 100
  EXPECT_NEAR(j.Quantity(counts.data(), x.data(), 100), (1000.0 + 1900.0) * 10 / 2 / 100, 1e-9);
  j.nJudgeType = 0;
  EXPECT_EQ(j.Quantity(counts.data(), x.data(), 100), 1900.0);
  j.nJudgeType = 2;
  EXPECT_EQ(j.Quantity(counts.data(), x.data(), 100), 1000.0);
  j.nJudgeType = 3;
  EXPECT_EQ(j.Quantity(counts.data(), x.data(), 100), 1900.0);
  // Operator 1 "<" ignores value 2.
  j.nOperator1 = 1;
  j.dValue1 = 2000;
  j.dValue2 = 0;
  EXPECT_EQ(j.Evaluate(counts.data(), x.data(), 100, &q), 1);
  EXPECT_EQ(q, 1900.0);
  // ">" with the upper limit of operator 2.
  j.nOperator1 = 2;
  j.dValue1 = 1000;
  j.nOperator2 = 1;
  j.dValue2 = 1500;
  // 1900 > 1000 holds but 1900 < 1500 does not. Both conditions must be met, so raising the limit
  // to 2000 turns the result to 1.
  EXPECT_EQ(j.Evaluate(counts.data(), x.data(), 100, &q), 0);
  j.dValue2 = 2000;
  EXPECT_EQ(j.Evaluate(counts.data(), x.data(), 100, &q), 1);
  // A cursor without a pixel fails with 0; missing arrays too.
  j.dCursor2 = 1000;
  // The last pixel is at x = 399, so cursor 2 finds none. The -1 shows that Evaluate writes 0.0 to
  // the quantity when it fails.
  q = -1;
  EXPECT_EQ(j.Evaluate(counts.data(), x.data(), 100, &q), 0);
  EXPECT_EQ(q, 0.0);
  EXPECT_EQ(j.Evaluate(nullptr, x.data(), 100, &q), 0);
  EXPECT_EQ(j.Evaluate(counts.data(), x.data(), 0, &q), 0);
}

TEST(FlashProcedure, ListCopiesAndRemoval) {
  CFlashSettingParam s;
  CFlashProcedure p = defaults();
  p.strName = "A";
  p.bDefault = 1;
  s.AddProcedure(&p);
  p.strName = "B";
  p.bDefault = 0;
  s.AddProcedure(&p);
  p.strName = "C";
  s.AddProcedure(&p);
  EXPECT_EQ(s.AddProcedure(nullptr), 0);
  EXPECT_EQ(s.CountDefaults(), 1);
  EXPECT_EQ(s.GetDefaultAt(0)->strName, "A");
  // Default and user procedures are indexed separately: C is at position 2 of the whole list but
  // is user number 1.
  EXPECT_EQ(s.GetUserAt(1)->strName, "C");
  EXPECT_EQ(s.GetUserAt(2), nullptr);
  // Deep copies.
  CFlashSettingParam copy;
  // The change goes into the steps vector of the copy, so a list that shared its procedures or
  // their steps would show the 9 in the original.
  copy.CopyFrom(s);
  copy.GetProcedureAt(1)->steps[1].nUnit = 9;
  EXPECT_EQ(s.GetProcedureAt(1)->steps[1].nUnit, 0);
  // A default procedure stays; the current one moves Select to the previous.
  s.nSelect = 2;
  // Index 0 is refused because A is a default procedure, index 3 because it is past the end.
  // Removing C at index 2 then moves Select from 2 to 1.
  EXPECT_EQ(s.RemoveProcedure(0), 0);
  EXPECT_EQ(s.RemoveProcedure(3), 0);
  EXPECT_EQ(s.RemoveProcedure(2), 1);
  EXPECT_EQ(s.nSelect, 1);
  EXPECT_EQ(s.GetProcedure()->strName, "B");
  // Without the default mark A can be removed. It was the first entry, so Select becomes -1
  // although B is still in the list, and GetProcedure returns null.
  s.GetProcedureAt(0)->bDefault = 0;
  s.nSelect = 0;
  EXPECT_EQ(s.RemoveProcedure(0), 1);
  EXPECT_EQ(s.nSelect, -1);
  EXPECT_EQ(s.GetProcedure(), nullptr);
  s.Reset();
  EXPECT_TRUE(s.procedures.empty());
}

TEST(FlashDelays, UnitsAndNames) {
  EXPECT_DOUBLE_EQ(ToSeconds(5, 0), 5e-12);
  EXPECT_DOUBLE_EQ(ToSeconds(5, 1), 5e-9);
  EXPECT_DOUBLE_EQ(ToSeconds(5, 2), 5e-6);
  EXPECT_DOUBLE_EQ(ToSeconds(5, 3), 5e-3);
  EXPECT_DOUBLE_EQ(ToSeconds(5, 4), 5);
  // An unknown unit leaves the value as it is, so the -1 that ParseDelayUnit gives for unknown
  // text counts as seconds.
  EXPECT_DOUBLE_EQ(ToSeconds(5, -1), 5);
  EXPECT_STREQ(DelayUnitName(2), "us");
  EXPECT_STREQ(DelayUnitName(5), "");
  // Unit names are matched without regard to case.
  EXPECT_EQ(ParseDelayUnit("US"), 2);
  EXPECT_EQ(ParseDelayUnit("Ms"), 3);
  EXPECT_EQ(ParseDelayUnit("sec"), -1);
}

TEST(FlashDelays, ListFromStartEndStep) {
  struct Case {
    double start, end, step;
    size_t count;
    double last;
  };
  const double nan = std::nan("");
  // A usable range has floor((end - start) / step) + 1 entries: from -10 to 30 in steps of 1 that
  // is 41. In doubles 0.7 / 0.1 falls just below 7, so cutting it off without a tolerance would
  // lose the last entry. Ranges needing more than 65535 entries give an empty list, not a
  // shortened one. A negative step counts down: 10, 8, ... 0.
  const Case cases[] = {
      {-10, 30, 1, 41, 30},
      {0, 1, 0.3, 4, 0.9},         // 1.0 itself is not reached
      {0, 0.7, 0.1, 8, 0.7},       // a reachable end kept against rounding
      {5, 1, 1, 0, 0},             // end below start
      {0, 10, 0, 0, 0},            // step 0
      {0, 1, 1e-12, 0, 0},         // 10^12 entries: more than a 16-bit count
      {0, 65534, 1, 65535, 65534}, // the largest list
      {0, 65535, 1, 0, 0},
      {nan, 1, 1, 0, 0},
      {0, INFINITY, 1, 0, 0},
      {10, 0, -2, 6, 0},
  };
  for (const Case& c : cases) {
    std::vector<double> list = BuildDelayList(c.start, c.end, c.step);
    ASSERT_EQ(list.size(), c.count) << c.start << " " << c.end << " " << c.step;
    // front() and back() are undefined on an empty vector, so the rejected ranges stop at the size
    // check. The first entry must equal the start exactly, while the last may carry rounding.
    if (c.count) {
      EXPECT_NEAR(list.back(), c.last, 1e-9);
      EXPECT_EQ(list.front(), c.start);
    }
  }
}

}  // namespace
}  // namespace orvex::flash
