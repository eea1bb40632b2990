// The colour settings in the module ini (both profiles) and the lamp spectra.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "colorimetry.h"
#include "modules/colour/app/lamp.h"
#include "modules/colour/app/settings.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/bad_paths.h"
#include "support/temp_folder.h"

namespace orvex::test {
namespace {

using namespace orvex::colour;

// The record is written once and then read back six times with only UseDeltaColor changed, so the
// other keys also show that rewriting one key leaves its neighbours alone.
TEST(ColourSettings, ChromixWritesItsSevenKeysAndReadsTheirFormats) {
  TempFolder folder;
  std::string ini = folder.file("Chromix.ini");
  CChromixSettingParam s;
  s.ColorMeasType = 2;
  s.LampType = -1;
  s.LampFile = "/lamps/a.txt";
  s.UseDeltaColor = 1;
  s.ModelNo = 3;  // not Chromix's
  WriteColourSettings(s, ini, ChromixProfile());
  auto pairs = platform::profileSectionPairs(ini, "Main");
  std::vector<std::string> keys;
  for (auto& [k, v] : pairs) keys.push_back(k);
  // Comparing whole vectors pins both the order and the count of the keys. ModelNo was set to 3
  // above, so its absence here shows that the profile, not the record, decides what is written.
  EXPECT_EQ(keys, (std::vector<std::string>{"ColorMeasType", "DayLightType", "LampType", "LampFile", "LampReferFile",
                                            "UseDeltaColor", "RenderingType"}));
  EXPECT_EQ(platform::profileString(ini, "Main", "UseDeltaColor"), "TRUE");
  EXPECT_TRUE(platform::profileSectionNames(ini) == std::vector<std::string>{"Main"});

  // Only the word "true", in whatever case, reads as 1. "1", "yes" and an empty value all read as
  // 0.
  struct Case {
    const char* text;
    int value;
  } bools[] = {{"true", 1}, {"TrUe", 1}, {"TRUE", 1}, {"1", 0}, {"yes", 0}, {"", 0}};
  for (const Case& c : bools) {
    platform::writeProfileString(ini, "Main", "UseDeltaColor", c.text);
    CChromixSettingParam r;
    // Starting from 1 makes a 0 after the read proof that the key's text was parsed, not that the
    // field was left untouched.
    r.UseDeltaColor = 1;
    ReadColourSettings(r, ini, ChromixProfile());
    EXPECT_EQ(r.UseDeltaColor, c.value) << c.text;
    EXPECT_EQ(r.ColorMeasType, 2);
    EXPECT_EQ(r.LampType, -1);
    EXPECT_EQ(r.LampFile, "/lamps/a.txt");
  }
  // A missing file leaves the record's values.
  CChromixSettingParam fresh;
  ReadColourSettings(fresh, folder.file("none.ini"), ChromixProfile());
  EXPECT_EQ(fresh.ColorMeasType, 1);
  EXPECT_EQ(fresh.LampType, 2);
  EXPECT_EQ(fresh.RenderingType, 1);
  EXPECT_EQ(fresh.DayLightType, 1);
}

// Unlike Chromix, whose missing file leaves the record alone, Lumivolt's read puts each checked
// key's default in place of the constructor's value: WattCoeff2 goes from 2e-08 to 1.0 and StartWL
// from 300 to 360.
TEST(ColourSettings, LumivoltDefaultsWithoutItsSections) {
  TempFolder folder;
  CChromixSettingParam s;
  EXPECT_DOUBLE_EQ(s.WattCoeff2, 2e-08);
  EXPECT_DOUBLE_EQ(s.StartWL, 300.0);
  EXPECT_EQ(s.Temperature, "RT");
  ReadColourSettings(s, folder.file("Lumivolt.ini"), LumivoltProfile());
  EXPECT_DOUBLE_EQ(s.WattCoeff2, 1.0);
  EXPECT_DOUBLE_EQ(s.StartWL, 360.0);
  EXPECT_DOUBLE_EQ(s.EndWL, 830.0);
  EXPECT_DOUBLE_EQ(s.CdCoeff, 1.0);
  EXPECT_DOUBLE_EQ(s.LmCoeff, 1.0);
  EXPECT_DOUBLE_EQ(s.SourceDelay, 0.0);
  EXPECT_DOUBLE_EQ(s.Custom[4], 1.0);
  // The array counts from 0 and the default names from 1, so index 2 is "Custom3".
  EXPECT_EQ(s.CustomName[2], "Custom3");
  EXPECT_EQ(s.StandardFolderPath, "C:\\Standard_LED\\");
  EXPECT_EQ(s.DAZUDlgLeftPos, -1);
  EXPECT_EQ(s.Title, "測定データ");
  EXPECT_EQ(s.Date, TodayText());
}

// Integers clamp to their field (ColorMeasType is 16-bit: 70000 once read 4464); a number
// that is not finite is no value, the key's default stands.
TEST(ColourSettings, OutOfRangeAndNonFiniteValuesKeepTheirFieldsSound) {
  TempFolder folder;
  // Two kinds of bad number are mixed here. 70000 and -99999999999 are finite but too large for a
  // 16-bit field and stop at its nearest limit, while nan, inf and 1e400 (beyond the range of a
  // double) are dropped in favour of the default.
  const std::string ini = folder.write(
      "Lumivolt.ini",
      "[Main]\r\nColorMeasType=70000\r\n[DAZUDlg]\r\nAngleType=-99999999999\r\nStartWL=nan\r\nEndWL=1e400\r\n"
      "LogNum=inf\r\nDeviceArea=-inf\r\n");
  CChromixSettingParam s;
  ReadColourSettings(s, ini, LumivoltProfile());
  EXPECT_EQ(s.ColorMeasType, 32767);
  EXPECT_EQ(s.AngleType, -32768);
  EXPECT_DOUBLE_EQ(s.StartWL, 360.0);
  EXPECT_DOUBLE_EQ(s.EndWL, 830.0);
  EXPECT_EQ(s.LogNum, 0);
  EXPECT_DOUBLE_EQ(s.DeviceArea, 1.0);
  // The same key that fell back to 0 for "inf" now holds a finite number, so it clamps to the
  // largest 32-bit value instead of taking the default.
  folder.write("Lumivolt.ini", "[DAZUDlg]\r\nLogNum=1e12\r\n");
  ReadColourSettings(s, ini, LumivoltProfile());
  EXPECT_EQ(s.LogNum, INT32_MAX);
}

TEST(ColourSettings, LumivoltRoundTripsEveryKey) {
  TempFolder folder;
  // The seed file holds what the read and the write must cope with: a look-alike key, an
  // operator's comment, a folder without its closing backslash, one with it, and a key the module
  // does not know.
  std::string ini = folder.write("Lumivolt.ini",
                                 "[DAZUGraph]\r\nY010=7\r\n; operator's note\r\n[DAZUDlg]\r\nStandardFolderPath=D:\\LED\r\n"
                                 "StandardFolderPath2=E:\\LED2\\\r\nOther=kept\r\n");
  CChromixSettingParam s;
  ReadColourSettings(s, ini, LumivoltProfile());
  EXPECT_EQ(s.GraphAxisPairs[9][1], 0);  // "Y010" is not the key of graph 10
  // Reading adds the closing backslash only where it is missing, so "D:\LED" gains one and
  // "E:\LED2\" does not get a second.
  EXPECT_EQ(s.StandardFolderPath, "D:\\LED\\");
  EXPECT_EQ(s.StandardFolderPath2, "E:\\LED2\\");
  s.ScaleFixed[15] = 1;  // FIXED1Y4
  s.StandardRange[1] = 2.5;
  s.LEDPlotpairMinX1 = -3.25;
  // A very small value checks the number format: written with only four decimals, 1e-05 would come
  // back as 0.
  s.LEDPlotpairMaxY1 = 1e-05;
  s.GraphAxisPairs[9][1] = 11;  // Y10
  s.GraphAxisPairs[29][0] = 5;  // X210
  s.ModelNo = 2;
  s.LogNum = 7;
  s.AngleType = -3;
  s.ColorTableNew = 1;
  s.EnergizingTime = 12.5;
  s.Temperature = "25 C";
  s.ResourceName = "GPIB0::1";  // read only: never written
  WriteColourSettings(s, ini, LumivoltProfile());
  // The write updates the section in place, so a key it does not know survives.
  EXPECT_EQ(platform::profileString(ini, "DAZUDlg", "Other"), "kept");
  EXPECT_EQ(platform::profileString(ini, "DAZUGraph", "Y10"), "11");
  EXPECT_EQ(platform::profileString(ini, "DAZUGraph", "FIXED1Y4"), "TRUE");
  // The last argument is the answer for a key that is not in the file, so "none" shows that
  // ResourceName was not written.
  EXPECT_EQ(platform::profileString(ini, "DAZUDlg", "ResourceName", "none"), "none");
  // Reading into a new record means that the values checked below can only come from the file, not
  // from what was set in s. ResourceName therefore comes back as its default.
  CChromixSettingParam r;
  ReadColourSettings(r, ini, LumivoltProfile());
  EXPECT_EQ(r.ScaleFixed[15], 1);
  EXPECT_DOUBLE_EQ(r.StandardRange[1], 2.5);
  EXPECT_DOUBLE_EQ(r.LEDPlotpairMinX1, -3.25);
  EXPECT_DOUBLE_EQ(r.LEDPlotpairMaxY1, 1e-05);
  EXPECT_EQ(r.GraphAxisPairs[9][1], 11);
  EXPECT_EQ(r.GraphAxisPairs[29][0], 5);
  EXPECT_EQ(r.ModelNo, 2);
  EXPECT_EQ(r.LogNum, 7);
  EXPECT_EQ(r.AngleType, -3);
  EXPECT_EQ(r.ColorTableNew, 1);
  EXPECT_DOUBLE_EQ(r.EnergizingTime, 12.5);
  EXPECT_EQ(r.Temperature, "25 C");
  EXPECT_EQ(r.ResourceName, "ASRL1::INSTR");
  // The writer puts StageZero after SoftLimitCCW.
  auto lines = platform::profileSectionLines(ini, "DAZUDlg");
  // Gives a key's position among the section's lines, or -1. The "=" belongs to the match, as
  // otherwise StandardFolderPath would also find StandardFolderPath2.
  auto at = [&](const std::string& key) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(key + "=", 0) == 0) return static_cast<int>(i);
    return -1;
  };
  // If both keys were missing, this would compare -1 with 0 and still fail.
  EXPECT_EQ(at("StageZero"), at("SoftLimitCCW") + 1);
  EXPECT_EQ(platform::profileString(ini, "MoveStage", "Energizing Time"), "12.5");
}

// A lamp file written as wavelength and value pairs.
std::string lampFile(const TempFolder& folder, const std::string& name, double from, double to, double step) {
  std::string text;
  // The small margin keeps the last wavelength in the file when repeated steps add up to slightly
  // more than the end. Each value is its wavelength over 100, so a spectrum point tells where it
  // came from: 500 nm gives 5.0.
  for (double nm = from; nm <= to + 1e-9; nm += step) text += std::to_string(nm) + "\t" + std::to_string(nm / 100.0) + "\r\n";
  return folder.write(name, text);
}

TEST(ColourLamp, SpectraSitOnTheGridByWavelength) {
  TempFolder folder;
  // The grid runs from 360 to 830 nm in 5 nm steps, 95 points. A lamp starting at 380 nm first
  // fills index (380 - 360) / 5 = 4 and one ending at 780 nm last fills 84. Points the file does
  // not cover stay 0, and samples outside the grid are left out.
  struct Case {
    const char* what;
    double from, to;
    int firstNonZero, lastNonZero;
  } cases[] = {{"380-780 nm", 380, 780, 4, 84}, {"300-900 nm", 300, 900, 0, 94}, {"360-830 nm", 360, 830, 0, 94}};
  for (const Case& c : cases) {
    CChromixSettingParam s;
    s.LampType = -1;
    s.LampFile = lampFile(folder, "lamp.txt", c.from, c.to, 5);
    ASSERT_EQ(BuildLampSpectrum(&s), 1);
    ASSERT_EQ(s.LampSpectrum.size(), 95u) << c.what;
    for (int k = 0; k < 95; ++k) {
      double nm = 360.0 + 5.0 * k;
      double expected = k >= c.firstNonZero && k <= c.lastNonZero ? nm / 100.0 : 0.0;
      EXPECT_NEAR(s.LampSpectrum[static_cast<size_t>(k)], expected, 1e-9) << c.what << " " << nm;
    }
  }
  // A 1-nm lamp averages its samples around each grid point.
  CChromixSettingParam fine;
  fine.LampType = -1;
  fine.LampFile = lampFile(folder, "fine.txt", 350, 850, 1);
  BuildLampSpectrum(&fine);
  ASSERT_EQ(fine.LampSpectrum.size(), 95u);
  // Index 28 is 360 + 5 * 28 = 500 nm. The lamp rises in a straight line, so an average taken
  // evenly around that point is again 5.0, while a lopsided one would miss it.
  EXPECT_NEAR(fine.LampSpectrum[28], 5.0, 1e-6);  // 500 nm
}

// A lamp file that is no regular file of at most a lamp file's bound, or that holds a value
// that is not a finite number (once kept as a value), is refused whole with its cause: no
// lamp spectrum, and a line on the standard error stream naming it.
TEST(ColourLamp, FilesThatAreNotLampFilesAreRefused) {
  TempFolder folder;
  struct Case {
    std::string what, path, cause;
  };
  std::vector<Case> cases;
  for (const BadPath& bad : badPaths(folder, "lamp.lmp")) cases.push_back({bad.kind, bad.path, badPathReason(bad, kMaxLampFileBytes)});
  // A good pair comes before each bad value, so a reader that kept the lines up to the error would
  // be caught.
  for (const char* value : {"nan", "inf", "-INF", "1e400", "NaN(7)"})
    cases.push_back({value, folder.write(std::string("v") + value + ".lmp", std::string("400\t1\r\n405\t") + value + "\r\n"),
                     std::string("\"") + value + "\" is not a finite number"});
  cases.push_back({"no pair", folder.write("one.lmp", "400\r\n"), "the file holds no pair of values"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The vectors start filled, to show that a refused read empties them and does not leave old
    // values behind.
    std::vector<double> x{1}, y{2};
    std::string why;
    // The last refusal outlives a single read, so it is cleared to make sure the text checked
    // below belongs to this file.
    platform::clearFileRefusal();
    EXPECT_FALSE(ReadLampFile(c.path, x, y, &why));
    EXPECT_TRUE(x.empty() && y.empty());
    EXPECT_EQ(why, c.cause);
    EXPECT_EQ(platform::lastFileRefusal(), c.path + ": " + c.cause);
    CChromixSettingParam s;
    s.LampType = -1;
    s.LampFile = c.path;
    ::testing::internal::CaptureStderr();
    // A refused lamp file still answers 1. Callers can tell it only by the empty spectrum and the
    // line on the error stream.
    EXPECT_EQ(BuildLampSpectrum(&s), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Lamp file " + c.path + ": " + c.cause + "; no lamp spectrum\n");
    EXPECT_TRUE(s.LampSpectrum.empty());
  }
}

TEST(ColourLamp, TypesAndMissingFiles) {
  CChromixSettingParam s;
  std::vector<double> d65;
  GetStandardIlluminant(&d65, 5);
  struct Case {
    int type;
    const char* file;
    size_t size;
  } cases[] = {{5, "", 95}, {0, "", 95}, {6, "", 95}, {7, "", 0}, {-2, "", 0}, {-1, "/no/such/lamp.txt", 0}};
  for (const Case& c : cases) {
    s.LampType = c.type;
    s.LampFile = c.file;
    // A stale spectrum of three values matches neither 95 nor 0, so a case that left it untouched
    // would fail.
    s.LampSpectrum.assign(3, 1.0);
    EXPECT_EQ(BuildLampSpectrum(&s), 1);
    EXPECT_EQ(s.LampSpectrum.size(), c.size) << c.type;
  }
  s.LampType = 5;
  BuildLampSpectrum(&s);
  EXPECT_EQ(s.LampSpectrum, d65);
  // A null record is the one case here that answers 0. Unknown types and missing files answer 1
  // with an empty spectrum.
  EXPECT_EQ(BuildLampSpectrum(nullptr), 0);
}

}  // namespace
}  // namespace orvex::test
