// The curves of the DAZU result views: the series per item code and kind, the x item, the
// points beyond the held spectra and during a run, the line colours and the cursor start.
#include <gtest/gtest.h>

#include "dazu_fake.h"
#include "modules/colour/common/dazu_curves.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using V = std::vector<double>;

TEST(DazuCurves, SeriesPerCodeAndKind) {
  CDazuDataSet set = MakeSweep(1);
  auto& s = set.series;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].size() != 3) s[i] = {i + 0.1, i + 0.2, i + 0.3};  // every series of three points
  struct Case {
    bool el;
    int code, altFlag, condition, source;
    std::vector<V> y;
  } cases[] = {
      {true, 0, 0, 0, 0, {s[kSeriesLuminance]}},
      {true, 1, 0, 0, 0, {s[kSeriesVoltage]}},
      {true, 1, 0, 0, 1, {s[kSeriesCurrent]}},
      {true, 2, 0, 0, 0, {s[kSeriesCurrentEfficiency]}},
      {true, 2, 1, 0, 0, {s[kSeriesAltCurrentEfficiency]}},
      {true, 2, 1, 1, 0, {V(3, 0.0)}},
      {true, 12, 1, 0, 0, {s[kSeriesAltPowerEfficiency]}},
      {true, 13, 0, 1, 0, {V(3, 0.0)}},
      {true, 14, 1, 0, 0, {s[kSeriesAltDiffEqe]}},
      {true, 3, 0, 0, 0, {s[kSeriesChromaX], s[kSeriesChromaY]}},
      {true, 11, 0, 0, 0, {s[kSeriesRa]}},
      {true, 15, 0, 0, 0, {s[kSeriesCoeffPowerEfficiency]}},
      {true, 19, 0, 1, 0, {s[kSeriesLuminous]}},
      {true, 22, 0, 0, 0, {s[kSeriesRadiantFlux]}},
      {true, 22, 0, 1, 0, {s[kSeriesRadiantIntensity]}},
      {false, 13, 0, 1, 0, {s[kSeriesEqe]}},  // the light distribution draws no zeros
      {false, 19, 0, 0, 0, {s[kSeriesLuminous]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.el << " " << c.code << " " << c.altFlag << c.condition << c.source);
    set.alternativeSeries = c.altFlag;
    set.luminousIntensity = c.condition;
    set.voltageSource = c.source;
    CDazuCurves out;
    ASSERT_TRUE(BuildDazuCurves(set, c.el, c.code, 3, -1, &out));
    EXPECT_EQ(out.y, c.y);
    EXPECT_FALSE(out.unchanged);
  }
  // Codes without series keep the lines; the light distribution has none for 1, 2, 15, 22.
  for (int code : {16, 20, 21}) {
    CDazuCurves out;
    ASSERT_TRUE(BuildDazuCurves(set, true, code, 3, -1, &out));
    EXPECT_TRUE(out.unchanged);
  }
  for (int code : {1, 2, 15, 16, 20, 21, 22}) {
    CDazuCurves out;
    ASSERT_TRUE(BuildDazuCurves(set, false, code, 3, -1, &out));
    EXPECT_TRUE(out.unchanged) << code;
  }
  // The mode-0 set ignores the alternative series.
  set.mode = 0;
  set.alternativeSeries = 1;
  set.luminousIntensity = 0;
  CDazuCurves out;
  ASSERT_TRUE(BuildDazuCurves(set, true, 13, 3, -1, &out));
  EXPECT_EQ(out.y, std::vector<V>{s[kSeriesEqe]});
}

TEST(DazuCurves, XItemPointsAndRun) {
  CDazuDataSet set = MakeSweep(2);
  set.measuredPoints = 3;
  set.series[kSeriesCurrentDensity] = {1, 2, 3, 4};
  set.series[kSeriesCurrent] = {10, 20, 30};
  set.series[kSeriesVoltage] = {5, 6};
  set.series[kSeriesLuminance] = {100, 200, 300};
  set.series[kSeriesRa] = {80, 81};  // one point short: its colour failed
  CDazuCurves out;
  const V xs[3] = {{1, 2, 3}, {10, 20, 30}, {5, 6}};
  for (int item = 0; item < 3; ++item) {
    set.elGraph = item;
    ASSERT_TRUE(BuildDazuCurves(set, true, 0, 3, -1, &out));
    EXPECT_EQ(out.x, xs[item]);  // at most measuredPoints values
  }
  set.elGraph = 0;
  // The short series ends its line early and is never read past its end.
  ASSERT_TRUE(BuildDazuCurves(set, true, 11, 3, -1, &out));
  EXPECT_EQ(out.y[0], (V{80, 81}));
  // Two spectra held: the third point repeats the second.
  ASSERT_TRUE(BuildDazuCurves(set, true, 0, 2, -1, &out));
  EXPECT_EQ(out.x, (V{1, 2, 2}));
  EXPECT_EQ(out.y[0], (V{100, 200, 200}));
  // A run at frame 1 of 3: the points from it on take the x of point 0.
  ASSERT_TRUE(BuildDazuCurves(set, true, 0, 3, 1, &out));
  EXPECT_EQ(out.x, (V{1, 1, 1}));
  ASSERT_TRUE(BuildDazuCurves(set, true, 0, 3, 2, &out));
  EXPECT_EQ(out.x, (V{1, 2, 2}));
  ASSERT_TRUE(BuildDazuCurves(set, true, 0, 3, 3, &out));  // outside 1 .. n - 1: no run rule
  EXPECT_EQ(out.x, (V{1, 2, 3}));
  // The light distribution over the angle; no points or no spectra draw nothing.
  ASSERT_TRUE(BuildDazuCurves(set, false, 0, 3, -1, &out));
  EXPECT_EQ(out.x, set.series[kSeriesAngle]);
  EXPECT_FALSE(BuildDazuCurves(set, true, 0, 0, -1, &out));
  set.measuredPoints = 0;
  EXPECT_FALSE(BuildDazuCurves(set, true, 0, 3, -1, &out));
  EXPECT_FALSE(BuildDazuCurves(set, true, 0, 3, -1, nullptr));
}

TEST(DazuCurves, ColoursAndCursorStart) {
  EXPECT_EQ(DazuLineColour(0), RGB(0, 0, 255));
  EXPECT_EQ(DazuLineColour(3), RGB(255, 0, 255));
  EXPECT_EQ(DazuLineColour(13), RGB(255, 0, 255));  // code 13: position 3
  EXPECT_EQ(DazuLineColour(19), RGB(128, 0, 0));
  EXPECT_EQ(DazuLineColour(20), RGB(0, 0, 255));    // code 19's second line
  double p = 0;
  ASSERT_TRUE(DazuCursorStart({1, 2, 11}, &p));
  EXPECT_DOUBLE_EQ(p, 0.33 * 11 + 0.65 * 1);
  EXPECT_FALSE(DazuCursorStart({1, 1 + 1e-6}, &p));
  EXPECT_FALSE(DazuCursorStart({5, 4}, &p));
  EXPECT_FALSE(DazuCursorStart({}, &p));
}


TEST(DazuCurves, InformationTexts) {
  auto el = [](int code) {
    CDazuInfoSource s;
    s.code = code;
    s.x = 1.25;
    s.y = 0.31234;
    s.y1 = 0.32987;
    s.xUnit = "mA/cm2";
    s.yUnit = "cd/m2";
    return s;
  };
  struct Case {
    CDazuInfoSource s;
    const char* text;
  } cases[] = {
      {el(0), "Cursor     1.25 mA/cm2\r\nLuminance  0.3123 cd/m2\r\n"},
      {el(3), "Cursor     1.25 mA/cm2\r\n\r\nxy\r\nView angle\t10\r\n\r\n"
              "Chromaticity Coordinates x 0.3123\r\n y: 0.3299\r\n"},
      {el(19), "Cursor     1.25 mA/cm2\r\nLuminous Flux  0.3123 cd/m2\r\n"},
      {el(17), "Cursor     1.25 mA/cm2\r\nPeak\r\n   WL       0.31 cd/m2\r\n"},
      {el(16), "Cursor     1.25 mA/cm2\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDazuInfo(c.s), c.text) << c.s.code;
  // Second system, observer 2, an intensity condition with a model: "cd".
  CDazuInfoSource s = el(9);
  s.chromaSystem = 1;
  s.observer = 2;
  s.condition = 1;
  s.model = 1;
  s.y = 6504;
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\n\r\nuv\r\nView angle\t2\r\n\r\nCCT  6504 cd\r\n");
  // Code 22 under the intensity condition: one significant digit.
  s = el(22);
  s.condition = 1;
  s.y = 0.0123;
  s.yUnit = "W/sr";
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\nRadiant Intensity  0.01 W/sr\r\n");
  s.condition = 0;
  s.yUnit = "W";
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\nRadiant Flux  0.0123 W\r\n");
  s = el(1);
  s.sourceMode = 1;
  s.yUnit = "mA";
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\nCurrent  0.3123 mA\r\n");

  // The light distribution: its own chromaticity lines, "Luminous efficacy", no line for
  // the electrical items, the DivByCos rule of the unit.
  CDazuInfoSource a = el(0);
  a.el = false;
  a.xUnit = "degree";
  a.mode = 2;
  a.divByCos = true;
  a.yUnit = "CD/M2";
  EXPECT_EQ(FormatDazuInfo(a), "Cursor     1.25 degree\r\nLuminance  0.3123 \r\n");
  a.model = 1;
  EXPECT_EQ(FormatDazuInfo(a), "Cursor     1.25 degree\r\nLuminance  0.3123 CD/M2\r\n");
  a.code = 19;
  EXPECT_EQ(FormatDazuInfo(a), "Cursor     1.25 degree\r\nLuminous efficacy  0.3123 CD/M2\r\n");
  a.condition = 1;
  EXPECT_EQ(FormatDazuInfo(a), "Cursor     1.25 degree\r\nLuminous Intensity  0.3123 cd\r\n");
  a.code = 3;
  EXPECT_EQ(FormatDazuInfo(a),
            "Cursor     1.25 degree\r\n\r\nxy\r\nView angle\t10\r\n\r\nChromaticity\r\nCoordinates x 0.3123 y: 0.3299\r\n");
  a.code = 2;
  EXPECT_EQ(FormatDazuInfo(a), "Cursor     1.25 degree\r\n");
  // Copied only into a buffer that holds it.
  char small[8], big[256];
  EXPECT_EQ(FormatDazuInfo(small, sizeof small, a), 0);
  EXPECT_EQ(FormatDazuInfo(big, sizeof big, a), 1);
  EXPECT_STREQ(big, "Cursor     1.25 degree\r\n");
  EXPECT_EQ(FormatDazuInfo(nullptr, 256, a), 0);
  // In Japanese the colour-system block names the system and the view angle in Japanese;
  // the value lines stay.
  s = el(4);
  s.japanese = true;
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\n\r\nxy色度系\r\n視野角\t10\r\n\r\n"
                               "Chromaticity Coordinates x  0.3123 cd/m2\r\n");
  s.chromaSystem = 1;
  s.code = 0;
  EXPECT_EQ(FormatDazuInfo(s), "Cursor     1.25 mA/cm2\r\nLuminance  0.3123 cd/m2\r\n");
}

// The y unit of the graph: lumen or candela for the luminous item with a model, the light
// distribution's luminance divided by the cosine without unit, else the parameter's unit.
TEST(DazuCurves, GraphYUnit) {
  struct Case {
    bool el;
    int code;
    const char* unit;
    int condition, model, mode;
    bool divByCos;
    const char* shown;
  } cases[] = {
      {true, 19, "lm", 0, 0, 0, false, "lm"},      // no model: the parameter's unit
      {true, 19, "lm", 1, 0, 0, false, "lm"},
      {true, 19, "lm", 0, 1, 0, false, "lm"},
      {true, 19, "lm", 1, 2, 0, false, "cd"},
      {true, 0, "cd/m2", 1, 1, 2, true, "cd/m2"},  // the EL view never divides
      {false, 0, "cd/m2", 0, 0, 2, true, ""},
      {false, 0, "CD/M2", 1, 0, 2, true, ""},
      {false, 0, "cd/m2", 0, 0, 2, false, "cd/m2"},
      {false, 0, "cd/m2", 0, 1, 2, true, "cd/m2"},
      {false, 0, "cd/m2", 0, 0, 0, true, "cd/m2"},
      {false, 9, "K", 0, 0, 2, true, "K"},
      {false, 19, "cd/m2", 0, 3, 2, true, "lm"},
      {false, 19, "cd/m2", 1, 3, 2, true, "cd"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DazuGraphYUnit(c.el, c.code, c.unit, c.condition, c.model, c.mode, c.divByCos), c.shown)
        << c.el << " " << c.code << " " << c.unit << " " << c.condition << c.model << c.mode << c.divByCos;
}

// The value line of the spectrum view's cursor text for each DAZU cursor item.
TEST(DazuCurves, CursorValueLines) {
  struct Case {
    int code, source, condition;
    const char* line;
  } cases[] = {
      {12, 0, 0, "Luminance  260.2 cd/m2\r\n"},
      {13, 0, 0, "Voltage  260.2 cd/m2\r\n"},
      {13, 1, 0, "Current  260.2 cd/m2\r\n"},
      {14, 0, 0, "Chromaticity Coordinates x 260.2\r\n y: 0.3293\r\n"},
      {15, 0, 0, "Chromaticity Coordinates x  260.2 cd/m2\r\n"},
      {16, 0, 0, "Chromaticity Coordinates y  260.2 cd/m2\r\n"},
      {17, 0, 0, "Dominant Wavelength  260.2 cd/m2\r\n"},
      {18, 0, 0, "Excitation Purity  260.2 cd/m2\r\n"},
      {19, 0, 0, "Distribution Temperature  260.2 cd/m2\r\n"},
      {20, 0, 0, "CCT  260.2 cd/m2\r\n"},
      {21, 0, 0, "duv  260.2 cd/m2\r\n"},
      {22, 0, 0, "CRI  260.2 cd/m2\r\n"},
      {23, 0, 0, "Luminous Flux  260.2 cd/m2\r\n"},
      {23, 0, 1, "Luminous Intensity  260.2 cd/m2\r\n"},
      {11, 0, 0, ""},  // the framework's items keep their line
      {24, 0, 0, ""},
      {-1, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DazuCursorValueLine(c.code, 260.25, 0.3293, "cd/m2", c.source, c.condition), c.line) << c.code;
}

}  // namespace
}  // namespace orvex::test
