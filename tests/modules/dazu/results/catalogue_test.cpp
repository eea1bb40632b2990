// The series catalogue: x kinds and y codes for every ModelNo, mode, condition and
// chromaticity system, the series behind them, their counts, titles in both languages and
// colours, and the strict standard test.
#include <gtest/gtest.h>

#include "modules/dazu/results/series_catalogue.h"
#include "tests/modules/dazu/set/dazu_frames_fake.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using namespace orvex::colour;

// Tests the series catalogue against one made-up set. The fixture binds a settings object and fake
// frames to a CDazuData and hands it to the catalogue through a lookup by index. A test first
// changes the settings, series or flags it is about, then calls at(), which writes the model,
// mode, condition and chromaticity system and selects set 0, and then queries the catalogue. The
// set and the catalogue last for a whole test, so a flag set in one step stays on in the next
// until it is cleared.
struct CatalogueFixture : ::testing::Test {
  // The set holds pointers to settings and frames, and the lookup returns a pointer to the set.
  // Members are destroyed in reverse order, so with this order each object outlives the one that
  // points to it.
  CChromixSettingParam settings;
  FakeFrames frames;
  CDazuData data;
  CSeriesCatalogue cat;
  void SetUp() override {
    data.Bind(&settings, &frames);
    data.m_nMode = 0;
    data.m_nSourceMode = 0;
    // Only index 0 finds a set. Any other index gives a null pointer, which the last test uses to
    // get a catalogue without a set.
    cat.SetLookup([this](int i) { return i == 0 ? &data : nullptr; });
  }
  // The set as the catalogue sees it now.
  CSeriesCatalogue& at(int modelNo, int mode, int condition = 0, int chroma = 0) {
    settings.ModelNo = modelNo;
    data.m_nMode = mode;
    data.m_nCondition = condition;
    data.m_nChromaSystem = chroma;
    // The set is selected after its fields are written, so the selection is made on the new
    // values. Repeating it for the same index is intended: each call to at() selects the set
    // again.
    cat.SetDataIndex(0);
    return cat;
  }
  // Asks for the code of each item until the list built from the catalogue's own conditions runs
  // out. The result therefore has one code per list item, and comparing it with an expected vector
  // checks length, order and values together.
  std::vector<int> codes(int xKind, bool graph1) {
    std::vector<int> out;
    for (int i = 0;; ++i) {
      const std::vector<CYListItem> l = BuildYList(cat.Conditions(), xKind, graph1);
      if (static_cast<size_t>(i) >= l.size()) break;
      out.push_back(cat.GetYSeriesCode(i, xKind, graph1));
    }
    return out;
  }
};

TEST_F(CatalogueFixture, XKindsByModelAndMode) {
  const struct {
    int model, mode;
    std::vector<int> kinds;  // items 0 .. n-1, then one past gives 0
  } cases[] = {
      {1, 0, {0, 1, 5, 2, 3}},          {1, 2, {0, 1, 5, 2, 3}},          {0, 0, {0, 1, 5, 6, 2, 3}},
      {0, 1, {0, 1, 5, 6, 2, 3, 4}},    {0, 2, {0, 1, 5, 6, 2, 3, 4}},    {2, 0, {0, 1, 5, 6, 2, 3, 4}},
      {3, 3, {0, 1, 5, 6, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    at(c.model, c.mode);
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(cat.GetXAxisKind(static_cast<int>(i)), c.kinds[i]) << c.model << c.mode << i;
    // An item outside the list answers 0, which is also the kind of item 0, so the answer alone
    // does not tell a caller that the item was out of range.
    EXPECT_EQ(cat.GetXAxisKind(static_cast<int>(c.kinds.size())), 0);
    EXPECT_EQ(cat.GetXAxisKind(-1), 0);
  }
  // x item 3: wavelength with ModelNo 1, the luminous kind with ModelNo 0 in mode 0.
  EXPECT_EQ(at(1, 0).GetXAxisKind(3), 2);
  EXPECT_EQ(at(0, 0).GetXAxisKind(3), 6);
}

TEST_F(CatalogueFixture, YCodesOfTheLists) {
  // Chromaticity system 1 drops codes 6, 7, 8 and 11 from the colour group, so every item after
  // the group moves up by four places.
  const std::vector<int> colour0 = {6, 7, 8, 9, 10, 11, 17, 18}, colour1 = {9, 10, 17, 18};
  // Joins the groups in the order given. The position of a code in the joined vector is the item
  // number that must return it, so moving a group changes the meaning of every later item.
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const std::vector<int> xy = {3, 4, 5};
  const struct {
    int model, mode, condition, chroma, xKind;
    bool graph1;
    std::vector<int> codes;
  } cases[] = {
      // Electrical x, modes 0 and 2.
      {0, 0, 0, 0, 0, false, join({{0, 1, 2, 15, 13}, xy, colour0, {26, 23}})},
      {0, 0, 0, 1, 1, false, join({{0, 1, 2, 15, 13}, xy, colour1, {26, 23}})},
      {0, 2, 0, 0, 5, false, join({{0, 1}, xy, colour0, {26, 23}})},
      {2, 0, 0, 0, 6, false, join({{19, 1, 2}, xy, colour0, {26, 23, 22}})},
      {2, 0, 1, 0, 0, false, join({{19, 1, 2}, xy, colour0, {26, 23, 22}})},
      {3, 0, 0, 0, 0, false, join({{19, 1, 15, 13}, xy, colour0, {26, 23}})},
      {3, 0, 1, 1, 0, false, join({{19, 1, 2}, xy, colour1, {26, 23}})},
      {1, 2, 0, 0, 0, false, join({{19, 1, 2, 15, 13}, xy, colour0, {26, 23}})},
      // Electrical x, modes 1 and 3.
      {1, 1, 0, 0, 0, false, join({{19, 2, 12, 13, 14, 1, 0}, xy, colour0, {26, 23}})},
      {3, 3, 0, 0, 1, false, join({{19, 22, 12, 13, 14, 1}, xy, colour0, {26, 23}})},
      {3, 1, 1, 0, 0, false, join({{19, 22, 1}, xy, colour0, {26, 23}})},
      {2, 1, 0, 1, 5, false, join({{19, 1}, xy, colour1, {26, 23}})},
      {0, 3, 0, 0, 6, false, join({{19, 12, 13, 14, 1}, xy, colour0, {26, 23}})},
      // Wavelength.
      {0, 0, 0, 0, 2, true, {-1}},
      // Time.
      {0, 0, 0, 0, 3, false, join({{0, 1}, xy, colour0, {23}})},
      {3, 1, 0, 1, 3, false, join({{19, 22, 12, 13, 14, 1}, xy, colour1, {23}})},
      {2, 3, 1, 0, 3, false, join({{19, 1}, xy, colour0, {23}})},
      // Angle: the distributions lead graph 1's list only.
      {2, 2, 0, 0, 4, true, join({{16, 20, 21, 24, 25, 19}, xy, colour0, {23, 1, 22}})},
      {0, 2, 0, 1, 4, false, join({{0}, xy, colour1, {23, 1}})},
      {0, 2, 0, 0, 7, true, join({{16, 20, 21, 24, 25, 0}, xy, colour0, {23, 1}})},
  };
  for (const auto& c : cases) {
    at(c.model, c.mode, c.condition, c.chroma);
    EXPECT_EQ(codes(c.xKind, c.graph1), c.codes) << "model " << c.model << " mode " << c.mode << " cond "
                                                 << c.condition << " chroma " << c.chroma << " kind " << c.xKind;
  }
  // Wavelength answers -1 for any item, kind 9 too; an item outside the list 0 or 19.
  at(0, 0);
  EXPECT_EQ(cat.GetYSeriesCode(5, 2, false), -1);
  EXPECT_EQ(cat.GetYSeriesCode(0, 9, false), -1);
  // With ModelNo 0 the list has 5 + 3 + 8 + 2 = 18 items, numbered 0 to 17. The fallback follows
  // the mode: 0 in modes 0 and 2 here, and 19 in modes 1 and 3 below.
  EXPECT_EQ(cat.GetYSeriesCode(18, 0, false), 0);  // one past the mode-0 list
  EXPECT_EQ(cat.GetYSeriesCode(-1, 0, false), 0);
  EXPECT_EQ(at(0, 2).GetYSeriesCode(19, 0, false), 0);
  EXPECT_EQ(at(0, 1).GetYSeriesCode(40, 0, false), 19);
  EXPECT_EQ(at(0, 3).GetYSeriesCode(-5, 3, false), 19);
  // Under chromaticity system 1 the entries after "Peak FWHM" are "Current density", "Current".
  at(0, 0, 0, 1);
  // The shorter list has 5 + 3 + 4 + 2 = 14 items, so its last two are 12 and 13. Under system 0
  // the same two codes are items 16 and 17.
  EXPECT_EQ(cat.GetYSeriesCode(12, 0, false), 26);
  EXPECT_EQ(cat.GetYSeriesCode(13, 0, false), 23);
}

TEST_F(CatalogueFixture, SeriesBySourceAbsorptionAndModel) {
  // Every series starts with a different number, so the first value read back tells which series
  // was chosen. Planned and measured series differ by 0.1, plain and alternative ones by 1.
  auto& s = data.set.series;
  s[kSeriesPlannedCurrent] = {1, 2};
  s[kSeriesCurrent] = {1.1, 2.1};
  s[kSeriesPlannedVoltage] = {3, 4};
  s[kSeriesVoltage] = {3.1, 4.1};
  s[kSeriesCurrentEfficiency] = {10};
  s[kSeriesAltCurrentEfficiency] = {11};
  s[kSeriesPowerEfficiency] = {20};
  s[kSeriesAltPowerEfficiency] = {21};
  s[kSeriesEqe] = {30};
  s[kSeriesAltEqe] = {31};
  s[kSeriesDiffEqe] = {40};
  s[kSeriesAltDiffEqe] = {41};
  s[kSeriesRadiantFlux] = {50};
  s[kSeriesRadiantIntensity] = {51};
  // Gives the first value of the first curve for a code, or -1 when there is no curve or its
  // pointer is null. No series here starts with -1, so a missing curve cannot pass for a real one.
  auto first = [&](int code) {
    std::vector<const double*> p;
    EXPECT_TRUE(cat.GetYData(code, p));
    return p.empty() || !p[0] ? -1.0 : p[0][0];
  };
  // A current source plots the set currents and the measured voltage.
  data.m_nSourceMode = 0;
  at(0, 0);
  EXPECT_EQ(cat.GetXData(1)[0], 1);
  EXPECT_EQ(cat.GetXData(5)[0], 3.1);
  // Source mode 1 reverses the choice: the measured current 1.1 and the planned voltage 3.
  data.m_nSourceMode = 1;
  at(0, 0);
  EXPECT_EQ(cat.GetXData(1)[0], 1.1);
  EXPECT_EQ(cat.GetXData(5)[0], 3);
  // The corrected series in mode 1 with the correction on; never in mode 3.
  data.m_bUseCorrection = 1;
  at(0, 1);
  EXPECT_EQ(first(2), 11);
  EXPECT_EQ(first(12), 21);
  EXPECT_EQ(first(13), 31);
  EXPECT_EQ(first(14), 41);
  // The correction flag is still on from the step before, so the mode alone brings back the plain
  // series.
  at(0, 3);
  EXPECT_EQ(first(2), 10);
  EXPECT_EQ(first(12), 20);
  EXPECT_EQ(first(13), 30);
  EXPECT_EQ(first(14), 40);
  // Code 22: power efficiency for ModelNo 0 and 1, the radiant quantity for 2 and 3.
  at(1, 0);
  EXPECT_EQ(first(22), 20);
  // For these models the condition picks the quantity: condition 0 gives the flux, 50, and
  // condition 1 the intensity, 51.
  at(2, 0, 0);
  EXPECT_EQ(first(22), 50);
  at(3, 0, 1);
  EXPECT_EQ(first(22), 51);
  // A code outside the tables leaves the output alone.
  std::vector<const double*> keep = {nullptr, nullptr, nullptr};
  EXPECT_FALSE(cat.GetYData(27, keep));
  EXPECT_EQ(keep.size(), 3u);
}

TEST_F(CatalogueFixture, CountsAndCurveCounts) {
  auto& s = data.set.series;
  // The x and y series differ in length on purpose. Code 3, which covers both, must count 2, while
  // code 4, which is x alone, counts all 3.
  s[kSeriesChromaX] = {0.3, 0.31, 0.32};
  s[kSeriesChromaY] = {0.4, 0.41};
  s[kSeriesPowerEfficiency] = {1, 2, 3};
  s[kSeriesEqe] = {1, 2, 3};
  s[kSeriesDiffEqe] = {1, 2, 3};
  at(0, 0, 0);
  EXPECT_EQ(cat.GetYCount(3), 2);
  EXPECT_EQ(cat.GetYCount(4), 3);
  for (int code : {12, 13, 14}) EXPECT_EQ(cat.GetYCount(code), 3);
  at(0, 0, 1);
  // The three series still hold three values each, so the zero comes from condition 1 and not from
  // empty data.
  for (int code : {12, 13, 14}) EXPECT_EQ(cat.GetYCount(code), 0) << code;
  EXPECT_EQ(cat.GetYCount(27), 0);
  // Code 3 draws two curves, one for x and one for y; an ordinary code such as 9 draws one.
  EXPECT_EQ(cat.GetCurveCount(0, 3), 2);
  EXPECT_EQ(cat.GetCurveCount(4, 9), 1);
  // The stored spectra: every block of the group; while measuring the frames delivered;
  // a loaded file its points.
  frames.x = Axis(380, 780, 100);
  // The axis runs from 380 to 780 in steps of 100, which makes five wavelengths, and there are
  // five blocks of that length.
  frames.samples.assign(5, std::vector<double>(frames.x.size(), 1.0));
  at(0, 0);
  EXPECT_EQ(cat.GetCurveCount(2, -1), 5);
  EXPECT_EQ(cat.GetCurveCount(7, 0), 5);
  EXPECT_EQ(cat.GetCurveCount(9, -1), 5);
  EXPECT_EQ(cat.GetYCount(-1), 5);  // the point count of the spectra
  data.m_bMeasuring = 1;
  // Three is below the five stored blocks, so the expected count can only come from the point
  // counter.
  data.m_nPoint = 3;
  at(0, 0);
  EXPECT_EQ(cat.GetCurveCount(2, -1), 3);
  // Measuring is switched off before the file flag goes on, so that each source of the count is
  // tested by itself.
  data.m_bMeasuring = 0;
  data.m_bFromFile = 1;
  data.m_nPoint = 4;
  at(0, 0);
  EXPECT_EQ(cat.GetCurveCount(2, -1), 4);
  // The spectra themselves: kind-10 blocks; one in mode 3 without Multi Meas.
  data.m_bFromFile = 0;
  // Marks the second block, so that reading 7 from p[1] proves the curves come back in block
  // order.
  frames.samples[1][0] = 7;
  at(0, 0);
  // The spectra are read only after at() and then Refresh(true), and the two later cases repeat
  // both calls after changing the mode or the Multi Meas flag.
  cat.Refresh(true);
  std::vector<const double*> p;
  // The size and the result are asserted rather than expected, because the next lines index into
  // p.
  ASSERT_TRUE(cat.GetYData(-1, p));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[1][0], 7);
  EXPECT_EQ(cat.GetXData(2)[1], 480);
  EXPECT_EQ(cat.GetXCount(9), 5);
  at(0, 3);
  cat.Refresh(true);
  ASSERT_TRUE(cat.GetYData(-1, p));
  EXPECT_EQ(p.size(), 1u);
  data.m_bMultiMeasure = 1;
  at(0, 3);
  cat.Refresh(true);
  ASSERT_TRUE(cat.GetYData(-1, p));
  EXPECT_EQ(p.size(), 5u);
}

TEST_F(CatalogueFixture, TitlesInBothLanguages) {
  const struct {
    int model, mode, condition, divByCos, kind;
    const char *en, *ja;
  } xTitles[] = {
      {0, 0, 0, 0, 0, "Current density [mA/cm2]", "電流密度 [mA/cm2]"},
      {0, 0, 0, 0, 1, "Current [mA]", "電流 [mA]"},
      {0, 0, 0, 0, 2, "WaveLength [nm]", "波長 [nm]"},
      {0, 0, 0, 0, 9, "WaveLength [nm]", "波長 [nm]"},
      {0, 0, 0, 0, 3, "Time [s]", "時間 [s]"},
      {0, 0, 0, 0, 5, "Voltage [V]", "電圧 [V]"},
      {1, 0, 0, 0, 6, "Luminance [cd/m2]", "輝度 [cd/m2]"},
      {2, 0, 1, 0, 6, "Luminous Intensity [cd]", "光度 [cd]"},
      {3, 0, 0, 0, 6, "Luminous Flux [lm]", "光束 [lm]"},
      {0, 0, 0, 0, 4, "Angle [degree]", "角度 [degree]"},
      {0, 0, 0, 0, 8, "Angle [degree]", "角度 [degree]"},
  };
  for (bool jp : {false, true}) {
    cat.SetJapanese(jp);
    for (const auto& t : xTitles) {
      at(t.model, t.mode, t.condition);
      std::string out;
      cat.GetXAxisTitle(t.kind, &out);
      EXPECT_EQ(out, jp ? t.ja : t.en) << t.kind;
    }
  }
  const struct {
    int model, mode, condition, divByCos, code;
    const char *en, *ja, *graphEn;  // graph title over kind 0
  } yTitles[] = {
      {0, 0, 0, 0, -1, "EL Intensity [counts]", "EL強度 [counts]", "Current density - EL Intensity"},
      {0, 0, 0, 0, 0, "Luminance [cd/m2]", "輝度 [cd/m2]", "Current density - Luminance"},
      {0, 2, 0, 1, 0, "Luminance", "輝度", "Current density - Luminance"},
      {0, 0, 0, 0, 3, "Chromaticity Coordinates x y", "色度座標 x y",
       "Current density - Chromaticity Coordinates x y"},
      {0, 0, 0, 0, 8, "Distribution Temperature [K]", "分布温度 [K]", "Current density - Distribution Temperature"},
      {0, 0, 0, 0, 10, "duv", "偏差", "Current density - duv"},
      {2, 0, 0, 0, 16, "Light distribution(Luminous Intensity)", "配光分布(光度)",
       "Current density - Light distribution(Luminous Intensity)"},
      {0, 0, 0, 0, 16, "Light distribution(Luminance)", "配光分布(輝度)",
       "Current density - Light distribution(Luminance)"},
      {0, 0, 0, 0, 17, "Peak WL [nm]", "Peak WL [nm]", "Current density - Peak WL"},
      {0, 0, 0, 0, 18, "Peak FWHM [nm]", "Peak FWHM [nm]", "Current density - Peak FWHM"},
      {0, 0, 1, 0, 19, "Luminous Intensity [cd]", "光度 [cd]", "Current density - Luminous Intensity"},
      {0, 0, 0, 0, 19, "Luminous Flux [lm]", "光束 [lm]", "Current density - Luminous Flux"},
      {0, 0, 0, 0, 22, "Power efficiency [lm/W]", "電力効率 [lm/W]", "Current density - Power efficiency"},
      {2, 0, 1, 0, 22, "Radiant Intensity [W/sr]", "放射強度 [W/sr]", "Current density - Radiant Intensity"},
      {3, 0, 0, 0, 22, "Radiant Flux [W]", "放射束 [W]", "Current density - Radiant Flux"},
      {0, 0, 0, 0, 26, "Current density [mA/cm2]", "電流密度 [mA/cm2]", "Current density - Current density"},
  };
  for (bool jp : {false, true}) {
    cat.SetJapanese(jp);
    for (const auto& t : yTitles) {
      // Set anew for each row and before at(), so the one row with the flag on does not affect its
      // neighbours. In that row, mode 2, the luminance title loses its unit.
      settings.DivByCos = t.divByCos;
      at(t.model, t.mode, t.condition);
      std::string out, graph;
      cat.GetYAxisTitle(t.code, &out);
      EXPECT_EQ(out, jp ? t.ja : t.en) << t.code;
      // The graph title is the x title, a dash and the y title, both without their bracketed
      // units: "Current density [mA/cm2]" and "Luminance [cd/m2]" give "Current density -
      // Luminance".
      cat.GetGraphTitle(t.code, &graph, 0);
      // The table holds graph titles in English only; the Japanese form is checked once after the
      // loop.
      if (!jp) {
        EXPECT_EQ(graph, t.graphEn) << t.code;
      }
    }
  }
  cat.SetJapanese(true);
  at(0, 0);
  std::string graph = "kept";
  cat.GetGraphTitle(4, &graph, 3);
  EXPECT_EQ(graph, "時間 - 色度座標 x");
  graph = "kept";
  // A code outside the range writes nothing, so the caller's string keeps its old text instead of
  // being cleared.
  cat.GetGraphTitle(27, &graph, 0);
  EXPECT_EQ(graph, "kept");
  cat.GetYAxisTitle(-2, &graph);
  EXPECT_EQ(graph, "kept");
}

TEST_F(CatalogueFixture, ColourPairs) {
  at(0, 0);
  const struct {
    int code;
    COLORREF a, b;
  } cases[] = {{-1, RGB(0, 128, 0), RGB(0, 0, 255)}, {0, RGB(0, 0, 255), RGB(0, 255, 0)},
               {9, RGB(128, 0, 0), RGB(0, 0, 255)},  {4, RGB(255, 0, 0), RGB(0, 0, 128)},
               {26, RGB(0, 128, 0), RGB(0, 128, 128)}};
  for (const auto& c : cases) {
    // Starts from a value that no expected colour has, so an entry left unwritten fails the
    // comparison.
    COLORREF out[2] = {1, 1};
    cat.GetCurveColors(c.code, out);
    EXPECT_EQ(out[0], c.a) << c.code;
    EXPECT_EQ(out[1], c.b) << c.code;
  }
  COLORREF keep[2] = {7, 7};
  // Codes -1 to 26 have colours. These two calls use the nearest codes on either side, and both
  // array entries must stay untouched.
  cat.GetCurveColors(27, keep);
  cat.GetCurveColors(-2, keep);
  EXPECT_EQ(keep[0], 7u);
  EXPECT_EQ(keep[1], 7u);
}

TEST_F(CatalogueFixture, StandardIsStrict) {
  // The array holds pairs of base and tolerance, so item i, counted from 0, reads entries 2i and
  // 2i + 1. Item 5 therefore reads entries 10 and 11.
  data.set.ledJudge[0] = 100;  // slot 1: 100 +- 10
  data.set.ledJudge[1] = 10;
  data.set.ledJudge[10] = 3000;  // slot 6: 3000 +- 0
  at(3, 3);
  EXPECT_TRUE(cat.IsWithinStandard(0, 95));
  // Both limits are excluded: 100 +- 10 accepts 95 but neither 90 nor 110. With a tolerance of 0
  // nothing can pass, not even the base value 3000 itself.
  EXPECT_FALSE(cat.IsWithinStandard(0, 110));
  EXPECT_FALSE(cat.IsWithinStandard(0, 90));
  EXPECT_FALSE(cat.IsWithinStandard(5, 3000));
  // Items outside 0 to 5 have no standard to fail, so any value counts as within it.
  EXPECT_TRUE(cat.IsWithinStandard(6, -1e9));
  EXPECT_TRUE(cat.IsWithinStandard(-1, 0));
  // Without a set nothing is answered.
  cat.SetDataIndex(3);
  EXPECT_EQ(cat.GetXData(0), nullptr);
  std::vector<const double*> p;
  EXPECT_FALSE(cat.GetYData(0, p));
}

}  // namespace
}  // namespace orvex::test
