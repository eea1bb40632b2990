// The spectrum processing steps and the automatic exposure decision, on worked examples
// and one golden raw-to-corrected frame.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <numeric>

#include "device/processing.h"

namespace {

using namespace orvex::device::chain;

TEST(ChainTest, ReadOutConversions) {
  const uint16_t at[] = {10, 65534, 65535};
  // The level itself counts as saturated. The second call looks at the first two values only, and
  // 65534 is still below the level.
  EXPECT_TRUE(anySaturated(at, 3, 65535));
  EXPECT_FALSE(anySaturated(at, 2, 65535));

  // External trigger: two frames are summed, and a sum past 16 bits stays saturated.
  const uint16_t first[] = {100, 40000, 65535};
  const uint16_t second[] = {50, 40000, 1};
  uint16_t sum[3];
  sumTwoFrames(first, second, sum, 3);
  // 40000 + 40000 is 80000, which would wrap to 14464 in 16 bits, and 65535 + 1 would wrap to 0.
  // Either would hide the overload from the saturation check below.
  EXPECT_EQ(sum[0], 150);
  EXPECT_EQ(sum[1], 65535);
  EXPECT_EQ(sum[2], 65535);
  EXPECT_TRUE(anySaturated(sum, 3, 65535));

  // Gamma: counts that map above 65535 are held there.
  Linearity gamma;
  ASSERT_TRUE(gamma.set({{0, 0}, {30000, 32000}, {65535, 70000}}));
  uint16_t counts[] = {0, 65535, 65000};
  // The counts are rewritten in place. Without the hold, 70000 would wrap to 4464 and a bright
  // pixel would turn dark.
  gamma.applyGamma(counts, 3);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 65535);
  EXPECT_EQ(counts[2], 65535);
  EXPECT_FALSE(Linearity().set({{1, 1}, {0, 2}, {3, 3}}));  // inputs must ascend
  // A table with a value that is not finite is refused instead of mapping every count to 0.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Both columns are checked: here the bad value is an output, in the next table an input.
  EXPECT_FALSE(Linearity().set({{0, 0}, {30000, nan}, {65535, 65535}}));
  EXPECT_FALSE(Linearity().set({{0, 0}, {inf, 1}, {65535, 65535}}));

  // Gain: no division above the table's last input; a divisor of 0 or less is refused.
  Linearity gain;
  ASSERT_TRUE(gain.set({{10, 2}, {50, 2}, {100, 2}}));
  double g = 0;
  // 150 lies above the last input, 100, so the divisor is 1 and the call still succeeds.
  EXPECT_TRUE(gainDivisor(gain, 150, g));
  EXPECT_EQ(g, 1.0);
  EXPECT_TRUE(gainDivisor(gain, 50, g));
  EXPECT_NEAR(g, 2.0, 1e-9);
  uint16_t c[] = {100, 7};
  divideCounts(c, 2, g);
  EXPECT_EQ(c[0], 50);
  // 7 / 2 is 3.5, and the fraction is dropped, not rounded.
  EXPECT_EQ(c[1], 3);
  Linearity zero;
  ASSERT_TRUE(zero.set({{10, 1}, {50, 0}, {100, 1}}));
  EXPECT_FALSE(gainDivisor(zero, 50, g));
  // The divisor still held about 2 from the earlier call, so a refusal also resets it to 1.
  EXPECT_EQ(g, 1.0);
}

TEST(ChainTest, AveragingPhotonsAndNormalisation) {
  // Two heads interleaved per pixel, two frames of three pixels.
  const uint16_t raw[] = {10, 100, 20, 200, 30, 300, 30, 300, 40, 400, 50, 500};
  const double dark[] = {5, 5, 5};
  const double sens[] = {1, 2, 0.5};
  double out[3] = {};
  // The arguments after the data are frames, pixels, heads and the head wanted. Head 0 has its
  // pixel 0 at raw[0] and, one frame of 3 * 2 values later, at raw[6].
  averageFrames(raw, 2, 3, 2, 0, dark, sens, out);
  EXPECT_DOUBLE_EQ(out[0], 15);    // ((10-5) + (30-5)) / 2
  EXPECT_DOUBLE_EQ(out[1], 50);    // ((20-5) + (40-5)) * 2 / 2
  EXPECT_DOUBLE_EQ(out[2], 17.5);  // ((30-5) + (50-5)) * 0.5 / 2
  double head2[3] = {};
  averageFrames(raw, 2, 3, 2, 1, nullptr, nullptr, head2);
  // Null tables mean no dark subtraction and no scaling: (100 + 300) / 2.
  EXPECT_DOUBLE_EQ(head2[0], 200);

  double counts[3] = {};
  countPhotons(raw, 3, 2, 20, counts);
  EXPECT_EQ(counts[0], 0);
  // The first head's counts are 10, 20 and 30, so at a threshold of 20 a count equal to it is a
  // hit.
  EXPECT_EQ(counts[1], 1);

  // The value becomes coef * (in / exposure), divided by a factor for the gain setting (5, 3 or 1
  // for settings 1, 2 and 3) and by the distance. A distance of 0 is refused and leaves the value
  // as it was.
  struct Case {
    int gain, exposure;
    double coef, distance, in, out;
    bool ok;
  } cases[] = {
      {1, 20, 2, 1, 100, 2, true},   // 2 * (100 / 20) / 5 / 1
      {2, 10, 3, 2, 60, 3, true},    // 3 * 6 / 3 / 2
      {3, 10, 1, 1, 50, 5, true},
      {1, 0, 2, 1, 100, 100, true},  // no exposure time: unchanged
      {1, 20, 2, 0, 100, 100, false},
  };
  for (const Case& t : cases) {
    double v = t.in;
    EXPECT_EQ(normalise(&v, 1, t.coef, t.exposure, t.gain, t.distance), t.ok) << t.gain << " " << t.distance;
    EXPECT_DOUBLE_EQ(v, t.out) << t.gain << " " << t.distance;
  }
  EXPECT_EQ(distanceFromText("2.500000"), 2.5);
  // Text that gives no usable distance yields 1, which divides without effect, where 0 would make
  // normalise fail.
  EXPECT_EQ(distanceFromText("0.000000"), 1.0);
  EXPECT_EQ(distanceFromText(""), 1.0);
  EXPECT_EQ(distanceFromText("nan"), 1.0);
}

TEST(ChainTest, BadPixelFill) {
  // The list comes back sorted and without repeats. Fractions and channels outside 0 to 1023 are
  // dropped, 1024 being the first one too high.
  EXPECT_EQ(badChannelList({500, 1, 0, 1, -3, 1024, 70000, 2.5, 1023, 1022}, 1024),
            (std::vector<int>{0, 1, 500, 1022, 1023}));

  std::vector<double> y(1024);
  for (int i = 0; i < 1024; ++i) y[i] = 0.001 * i * i;
  std::vector<double> orig = y;
  y[0] = y[1] = y[1022] = y[1023] = y[500] = -1;
  ASSERT_TRUE(fillBadPixels(y.data(), 1024, {0, 1, 500, 1022, 1023}));
  // Bad pixels at an end have good ones on one side only, so they copy a single value. It is taken
  // one pixel beyond the nearest good one: channel 3 rather than 2, and 1020 rather than 1021.
  EXPECT_EQ(y[0], orig[3]);
  EXPECT_EQ(y[1], orig[3]);
  EXPECT_EQ(y[1022], orig[1020]);
  EXPECT_EQ(y[1023], orig[1020]);
  EXPECT_NEAR(y[500], orig[500], 1e-3);  // the spline of a parabola
  EXPECT_EQ(y[499], orig[499]);

  std::vector<double> r(1024, 7.0);
  r[3] = r[4] = r[5] = 100;
  ASSERT_TRUE(fillBadPixels(r.data(), 1024, {3, 4, 5}));
  for (int c : {3, 4, 5}) EXPECT_NEAR(r[c], 7.0, 1e-9) << c;
  EXPECT_EQ(r[2], 7.0);
}

TEST(ChainTest, ResampleCutAndAxis) {
  std::vector<double> x(16), y(16);
  for (int i = 0; i < 16; ++i) {
    x[i] = 400 + 0.5 * i;
    y[i] = i;
  }
  // First and last channel are both included, so 2 to 5 gives the 4 points named at the end.
  OutputShape cut{2, 5, false, 0, 4};
  double dst[4], xo[4];
  ASSERT_TRUE(resampleOrCut(cut, x.data(), y.data(), dst, xo));
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(dst[3], 5);
  EXPECT_EQ(xo[0], 401);

  OutputShape grid{0, 15, true, 1.0, 8};  // 400 .. 407
  double g[8] = {}, gx[8] = {};
  ASSERT_TRUE(resampleOrCut(grid, x.data(), y.data(), g, gx));
  EXPECT_EQ(gx[0], 400);
  EXPECT_EQ(gx[7], 407);
  double axis[8] = {};
  ASSERT_TRUE(makeXAxis(grid, true, x.data(), axis));
  EXPECT_EQ(axis[7], 407);
  // The flag, not the shape, decides here: a shape with a step of 1 still gives the channels' own
  // x values, 0.5 apart.
  ASSERT_TRUE(makeXAxis(grid, false, x.data(), axis));
  EXPECT_EQ(axis[1], 400.5);  // without wavelength correction: the cut x values

  OutputShape zeroStep{0, 15, true, 0, 8};
  double untouched[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // A step of 0 can span no range, so the call fails before it writes to the output.
  EXPECT_FALSE(resampleOrCut(zeroStep, x.data(), y.data(), untouched, nullptr));
  EXPECT_EQ(untouched[0], 9);
}

TEST(ChainTest, GoldenFrame) {
  // Raw counts -> dark, sensitivity, averaging over 2, bad channel 5 filled, cut 2..9.
  const int n = 12;
  std::vector<uint16_t> raw(2 * n);
  for (int i = 0; i < n; ++i) {
    raw[i] = static_cast<uint16_t>(100 + 10 * i);
    raw[n + i] = static_cast<uint16_t>(120 + 10 * i);
  }
  // Unfilled, channel 5 would come out as (9000 - 10) * 2 = 17980.
  raw[5] = raw[n + 5] = 9000;
  std::vector<double> dark(n, 10), sens(n, 2), acc(n, 0);
  averageFrames(raw.data(), 2, n, 1, 0, dark.data(), sens.data(), acc.data());
  // The fill comes before the cut because bad channels are numbered on the whole detector; after
  // the cut, channel 5 sits at position 3.
  ASSERT_TRUE(fillBadPixels(acc.data(), n, badChannelList({5}, n)));
  OutputShape cut{2, 9, false, 0, 8};
  double out[8];
  // No x output is asked for, so the data itself is passed where the axis would go.
  ASSERT_TRUE(resampleOrCut(cut, acc.data(), acc.data(), out, nullptr));
  // Channel 2 gives ((120 - 10) + (140 - 10)) * 2 / 2 = 240, and each channel adds 20. The filled
  // one lands on 300, between 280 and 320.
  const double golden[8] = {240, 260, 280, 300, 320, 340, 360, 380};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], golden[i], 1e-9) << i;
}

TEST(AutoExposureTest, Step) {
  AutoLimits l{60000, 10000, 10000, 19};
  struct Case {
    int t;
    double peak;
    bool saturated;
    int target, sent;
  } cases[] = {
      {100, 65000, false, 53, 53},
      {100, 65535, true, 1, 1},
      {50, 65535, true, 0, 1},  // never 0: the unit's minimum applies
      {100, 5, false, -1, -1},
      {10000, 5000, false, -1, -1},
      {8000, 5000, false, 56000, 10000},
      {20, 65000, false, -1, -1},  // at the minimum + 1
      {100, 35000, false, -1, -1},
  };
  for (const Case& c : cases) {
    // A peak outside the window is scaled towards its middle, 35000: 100 * 35000 / 65000 gives 53.
    // A saturated peak says nothing about the true height, so the time is cut to a hundredth
    // instead. -1 means no further step.
    int target = autoExposureTarget(c.t, c.peak, c.saturated, l);
    EXPECT_EQ(target, c.target) << c.t << " " << c.peak;
    if (target >= 0) {
      // The target may lie outside what can be set: 0 is sent as 1, and 56000 is held at 10000.
      EXPECT_EQ(autoExposureSent(target, l), c.sent) << c.t << " " << c.peak;
    }
  }
}

TEST(AutoExposureTest, ConvergesIntoTheWindow) {
  // A linear detector: peak = 300 counts per ms, saturating at 65535.
  AutoLimits l{60000, 10000, 10000, 1};
  // At 2 the peak is 600, so the target is 2 * 35000 / 600 = 116. That gives a peak of 34800,
  // inside the window, and the next pass stops.
  int t = 2;
  for (int pass = 0; pass < 12; ++pass) {
    double peak = std::min(300.0 * t, 65535.0);
    int target = autoExposureTarget(t, peak, peak >= 65535, l);
    if (target < 0) break;
    t = autoExposureSent(target, l);
  }
  // Worked out again from the final time, since the last pass may have changed it after its peak
  // was taken.
  double peak = 300.0 * t;
  EXPECT_GE(peak, 10000);
  EXPECT_LE(peak, 60000);
}

}  // namespace
