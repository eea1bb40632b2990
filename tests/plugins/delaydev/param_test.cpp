// The DG535 parameter record: delays in five fields and in seconds, the checking setters
// and the default reference table.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/delaydev/dg535_param.h"

namespace orvex::delaydev {
namespace {

// The checks work on tagDG535PARAM alone, with no bus and no window. One test writes delays as
// texts in seconds and reads them back as five fields and as text, the other calls the
// range-checking setters and compares both their answers and what they left in the record. An
// accepted setReference also changes what defaults() gives to later records, so the second test
// sets it back before it goes on.
TEST(Dg535Param, SecondsTextsParseIntoFiveFields) {
  // The result is 1 where the fields hold the text's value exactly and 0 where it was cut, limited
  // or unreadable. Picoseconds go down to a multiple of 5, so 1234 ps gives 1 ns and 230 ps with
  // result 0.
  struct Case {
    const char* text;
    int fields[5];
    int result;
    const char* back;  // the text the fields give again
  } cases[] = {
      {"0.000000001234", {0, 0, 0, 1, 230}, 0, "0.000000001230"},
      {"12.345678901230", {12, 345, 678, 901, 230}, 1, "12.345678901230"},
      {"1000.000000000000", {999, 999, 999, 999, 995}, 0, "999.999999999995"},
      {"-0.000001000000", {0, 0, 0, 0, 0}, 0, "0.000000000000"},
      {"abc", {0, 0, 0, 0, 0}, 0, "0.000000000000"},
      // A short fraction (a hand-edited settings file) keeps its value.
      {"1.5", {1, 500, 0, 0, 0}, 1, "1.500000000000"},
      {"0.0015", {0, 1, 500, 0, 0}, 1, "0.001500000000"},
      {"2", {2, 0, 0, 0, 0}, 1, "2.000000000000"},
      {"000.001500000000", {0, 1, 500, 0, 0}, 1, "0.001500000000"},
      {"0.0000000000171234", {0, 0, 0, 0, 15}, 0, "0.000000000015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tagDG535PARAM r = tagDG535PARAM::defaults();
    // Starting from 7 ms proves that a text answered with 0 still overwrites the delay: after
    // "abc" the fields are zero, not 7 ms.
    r.setTime(3, kMilli, 7);
    EXPECT_EQ(r.setDelayText(3, c.text), c.result);
    for (int u = 0; u < 5; ++u) EXPECT_EQ(r.getTime(3, u), c.fields[u]) << u;
    EXPECT_EQ(r.delayText(3), c.back);
    EXPECT_EQ(r.getTime(2, kMilli), 0);  // other delays untouched
  }
  tagDG535PARAM r = tagDG535PARAM::defaults();
  // Channel 4 has no delay, so the set is refused and the text is empty.
  EXPECT_EQ(r.setDelayText(4, "1.0"), 0);
  EXPECT_EQ(r.delayText(4), "");
  EXPECT_EQ(r.setDelayText(2, nullptr), 0);
}

TEST(Dg535Param, SettersRefuseOutOfRangeValuesAndReferencesCarryOver) {
  tagDG535PARAM r = tagDG535PARAM::defaults();
  EXPECT_EQ(r.setReference(2, 3), 0);
  EXPECT_EQ(r.getReference(2), 1);
  EXPECT_EQ(r.setReference(2, 5), 1);
  EXPECT_EQ(tagDG535PARAM::defaults().refChannel[0], 5);  // records built later start from C
  EXPECT_EQ(r.setReference(2, 1), 1);
  EXPECT_EQ(tagDG535PARAM::defaults().refChannel[0], 1);

  // The setters run on the same record, in order, while the table is built. The checks after the
  // loop therefore see what the last call for each value left.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"amplitude 0.0", r.setOutAmplitude(1, 0.0)},  {"amplitude -3.5", r.setOutAmplitude(1, -3.5)},
      {"amplitude -3.0", r.setOutAmplitude(1, -3.0)}, {"amplitude 4.0", r.setOutAmplitude(2, 4.0)},
      {"offset 4.1", r.setOutOffset(1, 4.1)},         {"mode 4", r.setOutMode(1, 4)},
      {"channel 8", r.setOutPolarity(8, 0)},          {"level 2.56", r.setLevel(2.56)},
      {"level -2.57", r.setLevel(-2.57)},             {"burst count 32767", r.setBurstCount(32767)},
      {"burst period 32767", r.setBurstPeriod(32767)}, {"trigger mode 5", r.setTriggerMode(5)},
      {"rate index 2", r.setRate(2, 1.0)},            {"rate 0.0001", r.setRate(0, 0.0001)},
      {"rate 2e6", r.setRate(1, 2e6)},                {"rate nan", r.setRate(1, std::nan(""))},                {"time 1000 ms", r.setTime(2, kMilli, 1000)},
      {"time 17 ps", r.setTime(5, kPico, 17)},        {"time unit 5", r.setTime(5, 5, 1)},
  };
  // The answers pair with the cases by position. The burst count refuses 32767 while the burst
  // period takes it.
  int expected[] = {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
  // An answer of 0 does not always mean unchanged. The amplitude keeps -3.0, but rates are limited
  // to 0.001 and 1000000, 1000 ms becomes 999 and 17 ps becomes 15.
  EXPECT_EQ(r.outAmplitude[1], -3.0);
  EXPECT_EQ(r.rate[0], 0.001);
  EXPECT_EQ(r.rate[1], 1000000.0);
  EXPECT_EQ(r.getTime(2, kMilli), 999);
  EXPECT_EQ(r.getTime(5, kPico), 15);

  // A copy put back goes through the setters.
  tagDG535PARAM other = r;
  other.outMode[3] = 9;  // out of range: keeps the current value
  // The first index is the unit and the second the delay, where 1 stands for channel 3.
  other.time[kSeconds][1] = 12;
  tagDG535PARAM back = tagDG535PARAM::defaults();
  back.copyFrom(other);
  EXPECT_EQ(back.outMode[3], 0);
  EXPECT_EQ(back.getTime(3, kSeconds), 12);
  EXPECT_EQ(back.outAmplitude[1], -3.0);
}

}  // namespace
}  // namespace orvex::delaydev
