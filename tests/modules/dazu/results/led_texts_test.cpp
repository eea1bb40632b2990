// The LED result item texts: every item's column title, cell and panel line in both
// measuring conditions and both languages, monitoring and per point, the unit of a column,
// the standard marks and the colour quadrilateral.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/dazu/results/led_item_texts.h"
#include "tests/modules/dazu/set/dazu_frames_fake.h"

namespace orvex::test {
namespace {

using namespace orvex::dazu;
using namespace orvex::colour;

// Checks the strings the LED item texts give for one data set filled with known values. SetUp
// gives the series, the latest colour result and the readings different numbers, so the digits of
// an expected text show which source it came from. The formatter reaches the data through a lookup
// that answers index 0 and gives null otherwise. Tests change settings or series, call select to
// set condition, monitoring and language and pick the set again, then compare titles, cells and
// panel lines.
struct LedTexts : ::testing::Test {
  CChromixSettingParam settings;
  FakeFrames frames;
  CDazuData data;
  CLedItemTexts t;
  void SetUp() override {
    data.Bind(&settings, &frames);
    data.m_nMode = 3;
    t.SetLookup([this](int i) { return i == 0 ? &data : nullptr; });
    auto& s = data.set.series;
    s[kSeriesLuminous] = {1.5, 2.5};
    s[kSeriesPeakWavelength] = {520.25, 521.0};
    s[kSeriesPeakWidth] = {30.5, 31.0};
    s[kSeriesDominantWavelength] = {521.0, 522.0};
    s[kSeriesChromaX] = {0.3127, 0.45};
    s[kSeriesChromaY] = {0.329, 0.41};
    s[kSeriesRa] = {82.5, 83.0};
    s[kSeriesDistTemperature] = {6504.0, 6490.0};
    s[kSeriesCct] = {6500.0, 6480.0};
    s[kSeriesDuv] = {0.0032, 0.0031};
    s[kSeriesVoltage] = {3.125, 3.25};
    s[kSeriesCurrent] = {12.5, 25.0};
    s[kSeriesElectricPower] = {0.0390625, 0.08125};
    s[kSeriesPowerEfficiency] = {38.4, 30.8};
    s[kSeriesCurrentEfficiency] = {120.0, 100.0};
    s[kSeriesEqe] = {5.5, 5.25};
    s[kSeriesRadiantIntensity] = {0.0125, 0.025};
    s[kSeriesRadiantFlux] = {0.0045, 0.009};
    data.X(kMeterItem18) = {50.0};
    data.X(kMeterItem17) = {60.0};
    data.X(kMeterItem7) = {0.95};
    data.X(kMeterItem5) = {0.5};
    data.X(kMeterItem2) = {0.98, 1.02};
    data.X(kMeterItem6) = {0.002};
    // Index k holds R(k+1): R9 is index 8 and its cell reads 88.00, while the latest result filled
    // below gives 98.
    for (size_t k = 0; k < 15; ++k) data.cri[k] = {80.0 + static_cast<double>(k)};
    data.m_colorResult.x = 0.3131;
    data.m_colorResult.y = 0.3293;
    data.m_colorResult.dominantWavelength = 523.5;
    data.m_colorResult.Ra = 84.25;
    data.m_colorResult.distTemp = 6400.5;
    data.m_colorResult.cct = 6300.25;
    data.m_colorResult.duv = -0.0025;
    for (int k = 0; k < 15; ++k) data.m_colorResult.R[k] = 90.0 + k;
    // Readings left at -1.0 show as 0, as in "Reactive Power : 0 W". The entries set next feed
    // effective power (2), apparent power (3), power factor (5) and voltage frequency (7).
    data.m_aReading = std::vector<std::string>(18, "-1.0");
    data.m_aReading[2] = "0.0451";
    data.m_aReading[3] = "1500.0";
    data.m_aReading[5] = "0.97";
    data.m_aReading[7] = "59.9";
  }
  void select(int condition, bool monitoring, bool japanese = false) {
    data.m_nCondition = condition;
    data.m_bMonitoring = monitoring ? 1 : 0;
    t.SetJapanese(japanese);
    ASSERT_TRUE(t.SetDataIndex(0));
  }
  std::string title(int item) {
    std::string s;
    t.FormatColumnTitle(item, s);
    return s;
  }
  std::string cell(int item, int row) {
    // The seed tells a call that writes nothing from one that writes an empty string: in the flux
    // condition item 21 gives an empty cell and item 22 leaves the seed.
    std::string s = "untouched";
    t.FormatCellText(item, s, row);
    return s;
  }
  std::string line(int item) {
    std::string s = "untouched";
    t.FormatItemText(item, s);
    return s;
  }
};

// Cells are read from row 0 of the series, many panel lines from the latest result or the
// readings: dominant wavelength is 521.00 in the cell and 523.500 in the line. Rounding acts on
// the binary value: 3.125 is an exact tie and gives 3.12, while 0.0045 lies just under its tie and
// gives 0.004.
TEST_F(LedTexts, EveryItemInBothConditions) {
  struct Case {
    int condition, item;
    const char *title, *cell, *line;
  } cases[] = {
      {0, 0, "Luminous Flux lm\t", "1.500", "Luminous Flux : 1.500 lm"},
      {1, 0, "Luminous Intensity cd\t", "1.500", "Luminous Intensity : 1.500 cd"},
      {0, 1, "Peak WL nm\t", "520.25", "Peak WL : 520.250 nm"},
      {0, 2, "Peak FWHM nm\t", "30.50", "Peak FWHM : 30.500 nm"},
      {0, 3, "Dominant Wavelength nm\t", "521.00", "Dominant Wavelength : 523.500 nm"},
      {0, 4, "Chromaticity x Chromaticity y\t", "0.313\t0.329", "x = 0.3131 y = 0.3293"},
      {0, 5, "CRI Ra\t", "82.50", "CRI Ra : 84.250"},
      {0, 7, "R9 R10 R11 R12 R13 R14 R15 \t", "88.00 89.00 90.00 91.00 92.00 93.00 94.00 ",
       "CRI\t R9 : 98\t\t R10 : 99\t\t R11 : 100\t\t R12 : 101\t\t R13 : 102\t\t R14 : 103\t\t R15 : 104\t\t"},
      {0, 8, "Distribution Temperature K\t", "6504.00", "Distribution Temperature: 6400.500 K"},
      {0, 9, "CCT K\t", "6500.0", "CCT: 6300.250 K"},
      {0, 10, "duv\t", "0.0032", "duv: -0.0025"},
      {0, 11, "Voltage V\t", "3.12", "Voltage : 3.125 V"},
      {0, 12, "Current mA\t", "12.50", "Current : 12.500 mA"},
      {0, 13, "Apparent Power mW\t", "500.00", "Apparent Power : 1.500 kW"},
      {0, 14, "Effective Power mW\t", "39.06", "Effective Power: 39.062 mW"},
      {0, 15, "Reactive Power mW\t", "2.00", "Reactive Power : 0 W"},
      {0, 16, "Power Factor\t", "0.95", "Power Factor : 0.97"},
      {0, 17, "Voltage Frequency Current Frequency Hz\t", "60.00 50.00",
       "Frequency\t Voltage Frequency : 59.9 Hz\t Current Frequency : 0 Hz\t"},
      {0, 18, "Power efficiency lm/W\t", "38.40", "Power efficiency: 38.400 lm/W"},
      {1, 18, "Current efficiency [cd/A] cd/A\t", "120.00", "Current efficiency [cd/A]: 120.000 cd/A"},
      {0, 19, "EQE %\t", "5.50", "EQE: 5.500 %"},
      {1, 19, "Radiant Intensity W/sr\t", "0.01", "Radiant Intensity: 0.013 W/sr"},
      {0, 20, "Radiant Flux W\t", "0.004", "Radiant Flux: 0.004 W"},
      {1, 20, "", "", ""},
      {0, 21, "", "", ""},
      {0, 22, "", "untouched", "untouched"},
  };
  for (const Case& c : cases) {
    select(c.condition, false);
    EXPECT_EQ(title(c.item), c.title) << c.item << " " << c.condition;
    EXPECT_EQ(cell(c.item, 0), c.cell) << c.item << " " << c.condition;
    EXPECT_EQ(line(c.item), c.line) << c.item << " " << c.condition;
  }
  // A row beyond the series keeps the starting texts.
  select(0, false);
  // The series hold at most two points, so row 5 is past their end. Item 17 starts with a single 0
  // although it shows two frequencies.
  EXPECT_EQ(cell(0, 5), "0");
  EXPECT_EQ(cell(4, 5), "0 0");
  EXPECT_EQ(cell(6, 5), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
  EXPECT_EQ(cell(17, 5), "0");
  // Without a data set nothing is formatted.
  t.SetDataIndex(1);
  EXPECT_EQ(cell(0, 0), "untouched");
  EXPECT_EQ(line(0), "untouched");
}

TEST_F(LedTexts, MonitoringCellsTakeTheLatestResult) {
  struct Case {
    int item;
    const char* cell;
  } cases[] = {  // items "as per point" show row 1
      {0, "2.500"},      {3, "523.50"}, {4, "0.313\t0.329"}, {5, "84.25"},  {8, "6400.50"}, {9, "6300.2"},
      {10, "-0.0025"},   {11, "3.25"},  {13, "1.50"},         {15, "0"},     {16, "0.97"},    {17, "59.9 0"},
      {14, "39.06"},  // the first source-derived value, scaled on its own
  };
  data.set.series[kSeriesCct].clear();  // an empty CCT series still shows the latest CCT
  select(0, true);
  for (const Case& c : cases) EXPECT_EQ(cell(c.item, 1), c.cell) << c.item;
  // The setting moves effective power from the electric power series to reading 2: 0.0451 W times
  // 1000 gives 45.10.
  settings.WattMeasure = 1;
  select(0, true);
  EXPECT_EQ(cell(14, 0), "45.10");  // reading 2 in mW
}

// Japanese titles and lines follow the language.
TEST_F(LedTexts, JapaneseTexts) {
  select(0, false, true);
  EXPECT_EQ(title(0), "光束 lm\t");
  EXPECT_EQ(title(11), "電圧 V\t");
  EXPECT_EQ(line(9), "相関色温度: 6300.250 K");
  // The first argument picks the intensity condition, the second Japanese. The intensity list has
  // no radiant flux, so "---" moves up to index 20 and the list is one entry shorter.
  EXPECT_EQ(LedItemList(false, true).size(), 22u);
  EXPECT_EQ(LedItemList(true, false).size(), 21u);
  EXPECT_EQ(LedItemList(true, false)[19], "Radiant Intensity");
  EXPECT_EQ(LedItemList(true, false)[20], "---");
}

// One unit per column, point 0's: 0.98 W and 1.02 W both read in mW; the title before any
// cell already carries it.
TEST_F(LedTexts, OneUnitPerColumn) {
  settings.WattMeasure = 1;
  select(0, false);
  EXPECT_EQ(title(14), "Effective Power mW\t");
  EXPECT_EQ(cell(14, 0), "980.00");
  // Scaled on its own, 1.02 W would stay in W; the unit taken from point 0's 0.98 W makes it
  // 1020.00 mW.
  EXPECT_EQ(cell(14, 1), "1020.00");
  EXPECT_EQ(t.m_sUnit[3], "mW");
  data.set.series[kSeriesVoltage] = {0.999, 1.001};
  select(0, false);
  EXPECT_EQ(title(11), "Voltage mV\t");
  EXPECT_EQ(cell(11, 1), "1001.00");
  data.set.series[kSeriesVoltage] = {0.0, 5.0};
  select(0, false);
  EXPECT_EQ(cell(11, 0), "0.00");
  EXPECT_EQ(title(11), "Voltage V\t");
  // Without a point 0 the title keeps the last unit, or the default one.
  data.set.series[kSeriesCurrent].clear();
  select(0, false);
  EXPECT_EQ(title(12), "Current mA\t");
}

// FormatWithUnit scales its first argument in place and returns the unit, choosing the prefix by
// magnitude whatever the sign: -0.5 V becomes -500 mV, and 0.999 V turns to mV where 1.001 V stays
// in V. The second argument picks the base unit: 0 V, 1 A, 2 W.
TEST_F(LedTexts, ScaleToUnit) {
  struct Case {
    double in;
    int kind;
    const char* unit;
    double out;
  } cases[] = {
      {0.0, 0, "V", 0.0},     {0.0125, 1, "mA", 12.5}, {0.999, 0, "mV", 999.0}, {1.001, 0, "V", 1.001},
      {1e-13, 2, "pW", 0.1},  {1e7, 0, "MV", 10.0},    {-0.5, 0, "mV", -500.0},
  };
  for (const Case& c : cases) {
    double v = c.in;
    EXPECT_EQ(FormatWithUnit(v, c.kind), c.unit) << c.in;
    EXPECT_NEAR(v, c.out, 1e-9 * std::max(1.0, std::fabs(c.out))) << c.in;
    EXPECT_DOUBLE_EQ(UnitFactor(c.unit) * c.in, v) << c.in;
  }
  double nan = std::nan("");
  EXPECT_EQ(FormatWithUnit(nan, 2), "W");
  EXPECT_TRUE(std::isnan(nan));
}

// The six ranges mark their items strictly; range 4 only while monitoring.
TEST_F(LedTexts, StandardMarks) {
  // An item stays unmarked while base - range < value < base + range. With base 1.0 and range 0.5
  // the value 1.5 sits on the limit and is marked, and a range of 0 marks even a value equal to
  // its base. Monitoring changes the value tested: Ra 82.5 lies within 81.5 to 83.5, the latest
  // 84.25 does not.
  struct Case {
    int slot, item;
    double base, range;
    bool monitoring;
    const char* cell;
  } cases[] = {
      {0, 0, 1.5, 0.5, false, "1.500"},  {0, 0, 1.0, 0.5, false, "* 1.500"},
      {1, 11, 3.0, 0.1, false, "* 3.12"}, {2, 12, 12.5, 1.0, false, "12.50"},  // current in mA
      {2, 12, 0.0125, 0.001, false, "* 12.50"}, {4, 9, 6500.0, 0.0, false, "* 6500.0"},
      {5, 5, 82.5, 1.0, false, "82.50"}, {5, 5, 82.5, 1.0, true, "* 84.25"},
      {3, 14, 1.0, 0.5, false, "39.06"}, {3, 14, 1.0, 0.5, true, "* 39.06"},
  };
  for (const Case& c : cases) {
    data.set.ledJudge = {};
    settings.StandardChk = {};
    data.set.ledJudge[static_cast<size_t>(2 * c.slot)] = c.base;
    data.set.ledJudge[static_cast<size_t>(2 * c.slot + 1)] = c.range;
    settings.StandardChk[static_cast<size_t>(c.slot)] = 1;
    select(0, c.monitoring);
    EXPECT_EQ(cell(c.item, 0), c.cell) << c.slot << " " << c.item;
    settings.StandardChk[static_cast<size_t>(c.slot)] = 0;
    select(0, c.monitoring);
    // The same numbers with the check off must give no mark; rfind from position 0 looks only at
    // the cell's start.
    EXPECT_EQ(cell(c.item, 0).rfind("* ", 0), std::string::npos) << c.slot;
  }
}

// The quadrilateral is judged as it is drawn (corners 1, 2, 4, 3): a point inside the
// drawn square is inside even where the order 1, 2, 3, 4 crosses itself.
TEST_F(LedTexts, ColourQuadrilateral) {
  settings.LEDPlotpairFixed = 1;
  // The corners are (0.30, 0.30), (0.40, 0.30), (0.30, 0.40) and (0.40, 0.40). Joined in that
  // order, both diagonals become edges, cross at (0.35, 0.35) and leave (0.31, 0.35) outside.
  settings.LEDGraphStandardX = {0.30, 0.40, 0.30, 0.40};
  settings.LEDGraphStandardY = {0.30, 0.30, 0.40, 0.40};
  select(0, false);
  struct Case {
    const char* text;
    BOOL labelled, inside;
  } cases[] = {
      {"0.31 0.35", FALSE, TRUE},  // left of the crossing: outside a crossed polygon
      {"0.31\t0.35", FALSE, TRUE},
      {"x = 0.3500 y = 0.3500", TRUE, TRUE},
      {"* x = 0.3100 y = 0.3500", TRUE, TRUE},
      {"0.45 0.35", FALSE, FALSE},
      {"x = 0.2999 y = 0.3500", TRUE, FALSE},
      {"0.3 0.3", FALSE, TRUE},   // corner 1 on the integer rule
      {"0.4 0.4", FALSE, FALSE},  // the far corner
  };
  // The flag tells whether the text is the panel form with "x =" and "y =" or the bare cell pair,
  // split by a space or a tab. A leading mark does not disturb the reading.
  for (const Case& c : cases) EXPECT_EQ(t.IsInColourStandard(c.text, c.labelled), c.inside) << c.text;
  // The cell and the panel line carry the mark.
  EXPECT_EQ(cell(4, 1), "* 0.450\t0.410");
  EXPECT_EQ(cell(4, 0), "0.313\t0.329");
  EXPECT_EQ(line(4), "x = 0.3131 y = 0.3293");
  settings.LEDPlotpairFixed = 0;
  select(0, false);
  // With the quadrilateral switched off, a text that was outside above counts as inside.
  EXPECT_TRUE(t.IsInColourStandard("0.45 0.35", FALSE));
}

// Items 4, 6, 7 and 17 add their own panel lines.
TEST_F(LedTexts, PanelLines) {
  select(0, false);
  std::string s;
  t.FormatItemText(4, s);
  t.FormatItemText(6, s);
  t.FormatItemText(17, s);
  // Lines add up over the calls: one for item 4, a heading and fifteen values for item 6, a
  // heading and two for item 17. That puts R1 to R15 at 2 to 16 and "Frequency" at 17.
  ASSERT_EQ(t.m_nLineCount, 1 + 16 + 3);
  EXPECT_EQ(t.m_aLines[0], "Chromaticity Coordinates");
  EXPECT_EQ(t.m_aLines[1], "CRI");
  EXPECT_EQ(t.m_aLines[2], " R1 : 90\t");
  EXPECT_EQ(t.m_aLines[17], "Frequency");
  EXPECT_EQ(t.m_aLines[19], " Current Frequency : 0 Hz");
}

}  // namespace
}  // namespace orvex::test
