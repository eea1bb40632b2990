// The trend of the DAZU cursor items in the time view (the series and colour of each item,
// as many points as both the frames and the series hold) and the range analyses of the
// stored spectra that the re-evaluation of a data set takes.
#include <gtest/gtest.h>

#include "dazu_fake.h"
#include "dazu_pool.h"
#include "modules/colour/common/dazu_reevaluate.h"
#include "modules/colour/common/dazu_trend.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

TEST(DazuTrend, SeriesAndColourPerItem) {
  CDazuDataSet set = MakeSweep(0);
  const auto& s = set.series;
  struct Case {
    int code;
    bool voltageSource;
    std::vector<DazuSeries> series;
    std::vector<int> colours;
  } cases[] = {
      {12, false, {kSeriesLuminance}, {0}},
      {13, false, {kSeriesVoltage}, {1}},  // a current source: the voltage
      {13, true, {kSeriesCurrent}, {1}},   // a voltage source: the current
      {14, false, {kSeriesChromaX, kSeriesChromaY}, {3, 4}},
      {15, false, {kSeriesChromaX}, {4}},
      {16, false, {kSeriesChromaY}, {5}},
      {17, false, {kSeriesDominantWavelength}, {6}},
      {18, false, {kSeriesExcitationPurity}, {7}},
      {19, false, {kSeriesDistTemperature}, {8}},
      {20, false, {kSeriesCct}, {9}},
      {21, false, {kSeriesDuv}, {0}},
      {22, false, {kSeriesRa}, {1}},
      {23, false, {kSeriesLuminous}, {0}},  // the luminous first entry
      {11, false, {}, {}},                  // the framework's items have no DAZU trend
      {24, false, {}, {}},
      {-1, false, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << " " << k.voltageSource);
    set.voltageSource = k.voltageSource ? 1 : 0;
    EXPECT_EQ(IsDazuCursorItem(k.code), !k.series.empty());
    const CDazuTrend t = BuildDazuTrend(set, k.code, 100);
    ASSERT_EQ(t.y.size(), k.series.size());
    EXPECT_EQ(t.colours, k.colours);
    for (size_t i = 0; i < k.series.size(); ++i) EXPECT_EQ(t.y[i], s[k.series[i]]);
  }
}

// A series shorter than the frames (a point whose colour failed, a run stopped early) ends
// the trend; frames fewer than the series cut it; the pair ends at its shorter line.
TEST(DazuTrend, ShorterOfFramesAndSeries) {
  CDazuDataSet set = MakeSweep(0);
  auto& s = set.series;
  s[kSeriesCct] = {5000, 5100, 5200};
  s[kSeriesRa] = {80, 81};  // one value short
  s[kSeriesChromaX] = {0.31, 0.32, 0.33};
  s[kSeriesChromaY] = {0.41};
  struct Case {
    int code, frames;
    std::vector<std::vector<double>> y;
    size_t points;
  } cases[] = {
      {20, 3, {{5000, 5100, 5200}}, 3},
      {20, 10, {{5000, 5100, 5200}}, 3},
      {20, 2, {{5000, 5100}}, 2},
      {20, 0, {{}}, 0},
      {20, -4, {{}}, 0},
      {22, 3, {{80, 81}}, 2},
      {14, 3, {{0.31, 0.32, 0.33}, {0.41}}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.code << " frames " << k.frames);
    const CDazuTrend t = BuildDazuTrend(set, k.code, k.frames);
    EXPECT_EQ(t.y, k.y);
    EXPECT_EQ(t.points(), k.points);
  }
  EXPECT_EQ(BuildDazuTrend(set, 5, 3).points(), 0u);
}

// Each stored spectrum analysed between the two indices: the value at cursor 1 and the
// plain sum between them; a frame without its spectrum has no entry.
TEST(DazuTrend, StoredSpectraAnalysedBetweenTheCursors) {
  const int g = makeSpectraGroup(4);
  ASSERT_GE(g, 0);
  struct Case {
    int index1, index2;
    std::vector<std::pair<double, double>> values;  // cursor 1, area of frames 0 to 3
  } cases[] = {
      {0, 2, {{0.5, 31.5}, {100.5, 331.5}, {200.5, 631.5}, {300.5, 931.5}}},
      {2, 1, {{20.5, 31.0}, {120.5, 231.0}, {220.5, 431.0}, {320.5, 631.0}}},
      {1, 1, {{10.5, 10.5}, {110.5, 110.5}, {210.5, 210.5}, {310.5, 310.5}}},
      {-1, 2, {}},
      {0, -1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.index1 << " " << k.index2);
    const std::vector<CDazuPointAnalysis> got = AnalyseStoredSpectra(dazuPool(), g, k.index1, k.index2, 50.0, 0);
    ASSERT_EQ(got.size(), k.values.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].point, static_cast<int>(i));
      EXPECT_DOUBLE_EQ(got[i].cursor1, k.values[i].first);
      EXPECT_DOUBLE_EQ(got[i].area, k.values[i].second);
    }
  }
  EXPECT_TRUE(AnalyseStoredSpectra(dazuPool(), 999999, 0, 2, 50.0, 0).empty());
  dazuPool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test
