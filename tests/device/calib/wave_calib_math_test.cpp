// The arithmetic behind the wavelength calibration dialog: peaks, jumps between them,
// the list and turret texts and the evaluation of the fitted polynomial.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/calib/wave_calib.h"

namespace {

using namespace orvex::device::wavecalib;

struct PeakCase {
  const char* name;
  std::vector<double> y;
  std::vector<int> peaks;
};

TEST(WaveCalibPeaks, FoundWhereTheCurveStopsRising) {
  const PeakCase cases[] = {
      {"too short", {0, 5}, {}},
      {"single", {0, 3, 1}, {1}},
      {"plateau counts at its first point", {0, 1, 5, 5, 5, 1, 0}, {2}},
      {"rising edge to the last value", {0, 1, 2, 3}, {}},
      {"maximum at the last value", {0, 3, 1, 2, 5}, {1}},
      {"falling start", {5, 3, 4, 2}, {2}},
      {"maximum at the first value", {9, 1, 2, 1}, {2}},
      {"flat", {4, 4, 4, 4}, {}},
      {"a shelf on the rise counts too", {0, 2, 2, 3, 1}, {1, 3}},
  };
  for (const PeakCase& c : cases) EXPECT_EQ(FindPeaks(c.y), c.peaks) << c.name;
}

TEST(WaveCalibPeaks, ReferenceIsTheLastPeakAtOrBelowTheChannel) {
  const std::vector<int> peaks{2, 6, 10};
  EXPECT_EQ(ReferencePeak(peaks, 1), -1);
  EXPECT_EQ(ReferencePeak(peaks, 2), 0);
  EXPECT_EQ(ReferencePeak(peaks, 7), 1);
  EXPECT_EQ(ReferencePeak(peaks, 10), 2);
  EXPECT_EQ(ReferencePeak(peaks, 500), 2);
  EXPECT_EQ(ReferencePeak({}, 5), -1);
}

TEST(WaveCalibPeaks, JumpsGoToTheNearestPeakAboveTheThreshold) {
  // Peaks at 2 (5), 6 (1) and 10 (9).
  const std::vector<double> y{0, 1, 5, 1, 0, 0.5, 1, 0, 3, 4, 9, 2, 1};
  struct Jump {
    int channel;
    double threshold;
    int direction;
    int expected;
  } jumps[] = {
      {6, 3, +1, 10},  // from a peak to the next high one
      {0, 0, +1, 2},
      {11, 0, +1, -1},  // right of the last peak: nothing
      {10, 0, +1, -1},  // on the last peak
      {1, 0, -1, -1},   // left of the first peak: nothing
      {2, 0, -1, -1},   // on the first peak
      {10, 3, -1, 2},   // the low peak at 6 is skipped
      {10, 0, -1, 6},
      {8, 0, -1, 6},    // between two peaks: the one just left
      {8, 0, +1, 10},
      {4, 10, +1, -1},  // none high enough
  };
  for (const Jump& j : jumps)
    EXPECT_EQ(JumpToPeak(y, j.channel, j.threshold, j.direction), j.expected)
        << "from " << j.channel << " threshold " << j.threshold << " direction " << j.direction;
}

TEST(WaveCalibTexts, AssignedListAndTurretEntries) {
  EXPECT_EQ(EntryText(1, 200, true, 404.656, false), "1 : 200 ch = 404.656 nm");
  EXPECT_EQ(EntryText(3, 17, true, 546.0746, true), "*3 : 17 ch = 546.075 nm");
  EXPECT_EQ(EntryText(2, 0, false, 0, false), "2 : 0 ch =");
  EXPECT_EQ(EntryText(12, 1023, true, 0, true), "*12 : 1023 ch = 0 nm");

  EXPECT_EQ(TurretText("1 : 1200g/mm Blaze", "500nm"), "1 : 1200g/500nm");
  EXPECT_EQ(TurretText("600 g/mm", ""), "600 g/");
  EXPECT_EQ(TurretText("Mirror", "-"), "Mirror/-");  // no "g": whole
  EXPECT_EQ(TurretText("150g", "1um"), "150g/1um");  // ends in "g": whole
  EXPECT_EQ(TurretText("", ""), "/");
}

TEST(WaveCalibPolynomial, PowersBySquaringMatchThePowerFunction) {
  const std::vector<double> c{380.5, 0.41, -2.5e-5, 3e-9, -1e-12, 2e-16, 0, 1e-22, -3e-25, 1e-28};
  for (int i : {0, 1, 2, 3, 511, 1023}) {
    double direct = 0;
    for (size_t k = 0; k < c.size(); ++k) direct += c[k] * std::pow(double(i), double(k));
    EXPECT_NEAR(EvaluatePolynomial(c, i), direct, 1e-9 * std::max(1.0, std::fabs(direct))) << i;
  }
  EXPECT_EQ(EvaluatePolynomial({}, 5), 0.0);
}

}  // namespace
