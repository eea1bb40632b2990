// The colour of a window's frames and the texts and points of the colour views: light-source
// and object-colour frames, the rendering-type lists, the lightness texts, buffer limits and
// one diagram point per shown frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/colour/app/resource_ids.h"
#include "modules/colour/common/colour_view.h"
#include "platform/binding.h"
#include "support/data_pool.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;
using framework::CSovMesSbMem;

CSovMesSbMem& pool() { return LoadedDataPool(); }

constexpr int kP = 95;  // 360 to 830 nm at 5 nm

// One frame per illuminant type (0 A, 2 C, 3 D50, 5 D65, 6 D75), the illuminant as sample;
// with withReference a reference block of ones and a result block of the given ratio.
int makeGroup(const std::vector<int>& types, bool withReference, double ratio = 0.5) {
  // Frames are numbered in the order of types: with {0, 2, 3, 5, 6}, frame 3 is type 5. Answers -1
  // when the group cannot be allocated or a block is refused, so callers check for a positive
  // number.
  CSovMesSbMem& p = pool();
  int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = static_cast<uint16_t>(types.size());
  // Counts of zero go with the null pointers handed to SetBlock below; counts and blocks have to
  // agree.
  info.wReferenceCount = withReference ? static_cast<uint16_t>(types.size()) : 0;
  info.wResultCount = withReference ? static_cast<uint16_t>(types.size()) : 0;
  info.wPoints = kP;
  if (!p.AllocGroup(id, &info)) return -1;
  for (int t : types) {
    ColourSpectrum s;
    GetStandardIlluminant(&s, t);
    // A reference of ones and a constant result describe a neutral grey, which keeps the colour of
    // the lamp and changes only its lightness.
    std::vector<double> ones(kP, 1.0), q(kP, ratio);
    if (p.SetBlock(id, -1, kP, s.data(), withReference ? q.data() : nullptr, withReference ? ones.data() : nullptr,
                   nullptr, nullptr, nullptr, nullptr, 0.1) < 0)
      return -1;
  }
  std::vector<double> x(kP);
  for (int i = 0; i < kP; ++i) x[i] = 360.0 + 5.0 * i;
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), kP * sizeof(double));
  return id;
}

// Settings for light-source frames, with D65 as lamp spectrum; the object-colour test switches
// ColorMeasType to 2 and is then lit by that lamp.
CChromixSettingParam lightSettings() {
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  GetStandardIlluminant(&s.LampSpectrum, 5);
  return s;
}

// The buffer starts zeroed, so if formatting fails the caller gets an empty string along with the
// failed expectation.
std::string format(const tagCOLOR_RESULT& r, const CChromixSettingParam& s, BOOL header = 0) {
  std::vector<char> b(8192);
  EXPECT_TRUE(FormatColorInfo(b.data(), b.size(), r, s, header));
  return b.data();
}

TEST(ColourView, LightSourceFrameTextIsItsEvaluation) {
  // The expected texts below are English, so the language is set first and does not depend on an
  // earlier test.
  SetColourLanguage(0);
  const int g = makeGroup({0}, false);
  ASSERT_GT(g, 0);
  CChromixSettingParam s = lightSettings();
  tagCOLOR_RESULT r{};
  // ColorInfoRequests has to come first: it marks in r what the diagram needs, and CalcFrameColor
  // then fills in the values.
  ASSERT_TRUE(ColorInfoRequests(kDiagramXy, 2, s, &r));
  ASSERT_TRUE(CalcFrameColor(pool(), s, nullptr, &r, g, 0));
  // Illuminant A: x 0.4476, y 0.4074 (2 degrees).
  EXPECT_NEAR(r.x, 0.4476, 2e-4);
  EXPECT_NEAR(r.y, 0.4074, 2e-4);
  EXPECT_NEAR(r.cct, 2856, 20);
  const std::string text = format(r, s);
  char expected[256];
  std::snprintf(expected, sizeof expected, "Tristimulus Values\r\n X : %g\r\n Y : %g\r\n Z : %g\r\n", r.X, r.Y, r.Z);
  // Searching backward from position 0 succeeds only at the very start, so this demands that the
  // text begins with the tristimulus values; the later checks accept any position.
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  std::snprintf(expected, sizeof expected, "Chromaticity Coordinates\r\n x : %g\r\n y : %g\r\n", r.x, r.y);
  EXPECT_NE(text.find(expected), std::string::npos);
  EXPECT_NE(text.find("Distribution Temperature\r\n : "), std::string::npos);
  EXPECT_NE(text.find("Deviation\r\n duv "), std::string::npos);
  EXPECT_NE(text.find("CRI\r\n Ra  "), std::string::npos);
  // The header lines.
  const std::string withHeader = format(r, s, 1);
  EXPECT_NE(withHeader.find(" : 2 deg\r\nIlluminant color type\r\n : Illuminant color\r\nTristimulus"),
            std::string::npos);
  pool().DeleteGroupID(g);
}

TEST(ColourView, RenderingTypeListsAndLimits) {
  SetColourLanguage(0);
  CChromixSettingParam s = lightSettings();
  tagCOLOR_RESULT r{};
  // The flag and values are set by hand, so only the formatting is tested and no spectrum is
  // evaluated.
  r.wantCri = 1;
  r.Ra = 95.5;
  // R1 to R15 become 80 to 94, so each index has its own value and a shifted list is noticed.
  for (int i = 0; i < 15; ++i) r.R[i] = 80 + i;
  struct Case {
    int type;
    int first, count;
  } cases[] = {{1, 1, 15}, {2, 9, 7}, {3, 0, 0}, {0, 1, 15}};
  // Type 2 lists R9 to R15, which is 7 lines; type 3 lists none, and type 0 gives the same list as
  // type 1.
  for (const Case& c : cases) {
    s.RenderingType = c.type;
    const std::string t = format(r, s);
    int listed = 0, first = 0;
    for (int i = 1; i <= 15; ++i) {
      char line[64];
      // The " : " right after the number keeps R1 from matching the lines of R10 to R15.
      std::snprintf(line, sizeof line, " R%d : %g\r\n", i, r.R[i - 1]);
      if (t.find(line) != std::string::npos) {
        ++listed;
        if (!first) first = i;
      }
    }
    EXPECT_EQ(listed, c.count) << c.type;
    EXPECT_EQ(first, c.first) << c.type;
    EXPECT_NE(t.find("CRI\r\n Ra  95.5\r\n"), std::string::npos);
    // A second CRI heading follows the Ra line only when the list has entries.
    EXPECT_EQ(t.find("CRI\r\n Ra  95.5\r\nCRI\r\n") != std::string::npos, c.count > 0) << c.type;
  }
  // A text that does not fit is not copied.
  char small[16] = "unchanged";
  EXPECT_FALSE(FormatColorInfo(small, sizeof small, r, s, 0));
  EXPECT_STREQ(small, "unchanged");
  // Neither xy nor u'v': no requests.
  EXPECT_FALSE(ColorInfoRequests(2, 2, s, &r));
}

TEST(ColourView, LightnessTexts) {
  SetColourLanguage(0);
  CChromixSettingParam s = lightSettings();
  tagCOLOR_RESULT r{};
  r.L = 50;
  r.a = 1.5;
  r.b = -2.5;
  r.uStar = 3;
  r.vStar = 4;
  r.dEab = 7.25;
  r.dEuv = 8.5;
  struct Case {
    int diagram, diff;
    const char* text;
  } cases[] = {
      {2, 1, "CIELAB Color Difference\r\n Delta L : 50\r\n Delta a : 1.5\r\n Delta b : -2.5\r\n Delta E : 7.25\r\n"},
      {2, 0, "CIELAB Color Space\r\n L : 50\r\n a : 1.5\r\n b : -2.5\r\n"},
      {3, 1, "CIELUV Color Difference\r\n Delta L : 50\r\n Delta u : 3\r\n Delta v : 4\r\n Delta E : 8.5\r\n"},
      {3, 0, "CIELUV Color Space\r\n L : 50\r\n u : 3\r\n v : 4\r\n"},
  };
  for (const Case& c : cases) {
    s.UseDeltaColor = c.diff;
    tagCOLOR_RESULT q{};
    ASSERT_TRUE(LabInfoRequests(c.diagram, 10, s, &q));
    // The values are copied in after the requests are made, so that call cannot overwrite them. X,
    // Y and Z stay at the zeros of q, which is why each expected text starts with three zeros.
    q.L = r.L, q.a = r.a, q.b = r.b, q.uStar = r.uStar, q.vStar = r.vStar, q.dEab = r.dEab, q.dEuv = r.dEuv;
    char b[2048];
    ASSERT_TRUE(FormatLabInfo(b, sizeof b, q, s, 0, c.diagram));
    EXPECT_EQ(std::string(b), std::string("Tristimulus Values\r\n X : 0\r\n Y : 0\r\n Z : 0\r\n") + c.text);
  }
  tagCOLOR_RESULT q{};
  // Diagram 1 has no lightness text, so the request is refused.
  EXPECT_FALSE(LabInfoRequests(1, 10, s, &q));
  // The lightness texts keep their own spellings.
  q.wantXy = q.wantDistTemp = 1;
  char b[2048];
  ASSERT_TRUE(FormatLabInfo(b, sizeof b, q, s, 0, 2));
  EXPECT_NE(std::string(b).find("Chromaticity Cordinates\r\n x : 0"), std::string::npos);
  EXPECT_NE(std::string(b).find("Distribution Temperture\r\n : 0 K"), std::string::npos);
}

TEST(ColourView, ObjectColourNeedsReferenceAndResult) {
  CChromixSettingParam s = lightSettings();
  s.ColorMeasType = 2;
  const int without = makeGroup({5}, false);
  const int with = makeGroup({5}, true, 0.5);
  tagCOLOR_RESULT r{};
  ASSERT_TRUE(ColorInfoRequests(kDiagramXy, 2, s, &r));
  // The copy is taken after the requests, so the comparison below shows that a refused frame
  // leaves each byte of r alone.
  tagCOLOR_RESULT untouched = r;
  EXPECT_FALSE(CalcFrameColor(pool(), s, nullptr, &r, without, 0));
  EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0);
  EXPECT_TRUE(CalcFrameColor(pool(), s, nullptr, &r, with, 0));
  // A grey of ratio 0.5 under D65: the D65 white point.
  EXPECT_NEAR(r.x, 0.3127, 5e-4);
  // The scale gives 100 for a ratio of 1, so a ratio of 0.5 gives 50.
  EXPECT_NEAR(r.Y, 50, 0.5);
  // Out-of-range frames and unknown groups.
  EXPECT_FALSE(CalcFrameColor(pool(), s, nullptr, &r, with, 1));
  EXPECT_FALSE(CalcFrameColor(pool(), s, nullptr, &r, 99999, 0));
  EXPECT_FALSE(CalcFrameColor(pool(), s, nullptr, nullptr, with, 0));
  pool().DeleteGroupID(without);
  pool().DeleteGroupID(with);
}

TEST(ColourView, EachDiagramPointIsItsOwnFrame) {
  CChromixSettingParam s = lightSettings();
  const int g = makeGroup({0, 2, 3, 5, 6}, false);
  ASSERT_GT(g, 0);
  for (int diagram : {kDiagramXy, kDiagramUvPrime}) {
    std::vector<CColourDiagramPoint> points(5);
    CColourDiagramPoint current;
    ASSERT_TRUE(BuildDiagramPoints(pool(), s, nullptr, kKindChromaticity, diagram, 2, g, 3,
                                   std::vector<int>{1, 1, 1, 1, 1}, &points, &current));
    for (int i = 0; i < 5; ++i) {
      tagCOLOR_RESULT r{};
      ColorInfoRequests(diagram, 2, s, &r);
      ASSERT_TRUE(CalcFrameColor(pool(), s, nullptr, &r, g, i));
      ASSERT_TRUE(points[i].valid);
      // Exact equality is right here: the same frame with the same requests must give the
      // identical number.
      EXPECT_EQ(points[i].first, diagram == kDiagramXy ? r.x : r.uPrime) << i;
      EXPECT_EQ(points[i].second, diagram == kDiagramXy ? r.y : r.vPrime) << i;
      // Each point is also measured against the earlier ones, which would catch five copies of one
      // frame's colour.
      for (int j = 0; j < i; ++j)
        EXPECT_GT(std::hypot(points[i].first - points[j].first, points[i].second - points[j].second), 1e-3);
    }
    EXPECT_EQ(current.first, points[3].first);
  }
  // Only flagged frames and the given frame are evaluated; the others keep their points.
  std::vector<CColourDiagramPoint> points(5);
  // A marker no evaluation would give; it must survive because frame 1 is not flagged.
  points[1] = {9, 9, 9, true};
  CColourDiagramPoint current;
  ASSERT_TRUE(BuildDiagramPoints(pool(), s, nullptr, kKindLightness, kDiagramLab, 10, g, 4,
                                 std::vector<int>{1, 0, 0, 0, 0}, &points, &current));
  EXPECT_TRUE(points[0].valid);
  EXPECT_EQ(points[1].first, 9);
  EXPECT_FALSE(points[2].valid);
  // Frame 4 has no flag but is the current frame, so it is evaluated too, while frame 2 has
  // neither and stays invalid.
  EXPECT_TRUE(points[4].valid);
  pool().DeleteGroupID(g);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

using namespace orvex::colour;

TEST(ColourViewLists, ElAndLightDistributionItems) {
  // Each row holds the full list for one combination. The last row differs from the {0, 0} row
  // above only in reduced, which drops codes 6, 7, 8 and 11.
  struct Case {
    int mode, model;
    bool intensity, reduced;
    std::vector<int> codes;
  } cases[] = {
      {1, 3, false, false, {19, 22, 12, 13, 14, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {3, 2, false, false, {19, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {1, 3, true, false, {19, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {3, 0, false, false, {19, 22, 12, 2, 13, 14, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {2, 0, false, false, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {0, 2, false, false, {19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {2, 3, true, false, {19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {0, 0, false, false, {0, 1, 2, 15, 13, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {2, 1, false, false, {19, 1, 2, 15, 13, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}},
      {0, 0, false, true, {0, 1, 2, 15, 13, 3, 4, 5, 9, 10, 17, 18}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int p = 0;; ++p) {
      const int code = ElItemCode(p, c.mode, c.model, c.intensity, c.reduced);
      // The list is read position by position up to the first negative code, so ElItemCode has to
      // answer a negative number past the end or this loop does not stop.
      if (code < 0) break;
      got.push_back(code);
    }
    EXPECT_EQ(got, c.codes) << c.mode << " " << c.model << " " << c.intensity << " " << c.reduced;
  }
  EXPECT_EQ(AdItemCode(0, 0, false), 0);
  EXPECT_EQ(AdItemCode(0, 2, false), 19);
  EXPECT_EQ(AdItemCode(4, 1, true), 9);  // 19, 3, 4, 5, 9
  // The full list has 12 entries, positions 0 to 11, so 12 is the first one past the end.
  EXPECT_EQ(AdItemCode(12, 1, false), -1);
}

TEST(ColourViewLists, AnalysisPositions) {
  const bool off[7] = {false, false, false, false, false, false, false};
  // A position past the list answers 0 here, not -1 as in the item lists: 9 in the reduced list of
  // mode 1 and 14 in the full list of mode 0.
  struct Case {
    int position, mode;
    bool reduced;
    int code;
  } cases[] = {{3, 0, true, 12}, {5, 0, true, 14}, {3, 1, true, 13}, {5, 1, true, 15}, {9, 1, true, 0},
               {8, 1, true, 21}, {7, 0, false, 16}, {12, 0, false, 21}, {13, 0, false, 22}, {14, 0, false, 0}};
  for (const Case& c : cases) EXPECT_EQ(AnalysisCode(c.position, c.mode, 0, c.reduced, off, false), c.code) << c.position;
  // Flags 0, 2 and 6 are set, and the positions from 3 on run through the set flags only, each
  // giving 3 plus the flag's index: 3, 5 and 9. Position 6 comes after them and gives 10 when the
  // last argument is true.
  const bool some[7] = {true, false, true, false, false, false, true};
  EXPECT_EQ(AnalysisCode(3, 1, 0, false, some, false), 3);
  EXPECT_EQ(AnalysisCode(4, 1, 0, false, some, false), 5);
  EXPECT_EQ(AnalysisCode(5, 1, 0, false, some, false), 9);
  EXPECT_EQ(AnalysisCode(6, 1, 0, false, some, true), 10);
}

}  // namespace
}  // namespace orvex::test
