// The per-frame spectrum processing of one unit: read-out conversion (saturation test,
// linearity tables, the two-frame sum of the External trigger), averaging with dark and
// sensitivity, photon counting, the bad-pixel fill, resampling onto the delta-lambda grid
// or the cut to the used channels, normalisation and the x axis. Plain functions over the
// caller's arrays; the only allocation is the bad-pixel spline scratch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvex::device::chain {

// True when any count is at or above level.
bool anySaturated(const uint16_t* counts, size_t n, uint16_t level);

// out[i] = first[i] + second[i], held at 65535 so that a saturated sum stays saturated.
void sumTwoFrames(const uint16_t* first, const uint16_t* second, uint16_t* out, size_t n);

// A linearity table (input -> output pairs) through its natural spline.
class Linearity {
 public:
  // Prepares the spline; false (table unusable) with fewer than 3 pairs or inputs that do
  // not ascend.
  bool set(const std::vector<std::pair<double, double>>& pairs);
  bool ready() const { return !x_.empty(); }
  double at(double input) const;
  double lastInput() const { return x_.empty() ? 0 : x_.back(); }
  // Gamma: every count c becomes the spline at c, held in 0..65535 and truncated.
  void applyGamma(uint16_t* counts, size_t n) const;

 private:
  std::vector<double> x_, y_, c_;
  std::vector<uint16_t> lut_;  // the gamma mapping of every 16-bit count
};

// Gain: the divisor for an exposure time (1 above the table's last input). A divisor of 0
// or less is refused: false, and the counts stay as they are.
bool gainDivisor(const Linearity& gain, double exposureMs, double& g);
void divideCounts(uint16_t* counts, size_t n, double g);

// Adds the dark-subtracted, sensitivity-weighted counts of frames raw frames (pixels per
// head, heads interleaved per pixel) of head into out and divides by frames. dark and
// sensitivity may be null (not applied).
void averageFrames(const uint16_t* raw, int frames, int pixels, int heads, int head, const double* dark,
                   const double* sensitivity, double* out);

// Counts, for head 0, each pixel at or above threshold into counts.
void countPhotons(const uint16_t* raw, int pixels, int heads, uint16_t threshold, double* counts);

// Sorts and range-checks a bad-channel list of a unit with pixels channels: channels that
// are not whole numbers in 0..pixels-1 are dropped, duplicates removed.
std::vector<int> badChannelList(const std::vector<double>& listed, int pixels);

// Fills the bad channels (sorted, in range) of y: the low ones (below 3) from channel L,
// the high ones (above pixels - 4) from channel H, the middle ones by the natural spline
// through every other channel. False when the spline cannot be made (y then unchanged in
// the middle).
bool fillBadPixels(double* y, int pixels, const std::vector<int>& bad);

// Where a processed spectrum goes.
struct OutputShape {
  int usedStart = 0;
  int usedEnd = 0;           // inclusive
  bool deltaLambda = false;  // re-bin onto the grid of step
  double step = 0;
  int points = 0;  // the channel's output-point count
};

// Re-bins or cuts (x, y) into dst (may be null) and xOut (may be null). False when the
// re-binning fails (the delta-lambda step is 0 or less, or the grid does not fit).
bool resampleOrCut(const OutputShape& shape, const double* x, const double* y, double* dst, double* xOut);

// The x axis of a channel: the grid over the used wavelengths with delta-lambda
// resampling and wavelength correction on, else the used part of x.
bool makeXAxis(const OutputShape& shape, bool wavelengthCorrection, const double* x, double* out);

// v := coef * (v / exposureMs) / a / distance, a = 5 for amplifier gain 1, 3 for gain 2,
// else 1. Nothing changes when the exposure time is 0. False (nothing changed) for a
// distance that is 0 or not finite.
bool normalise(double* v, int m, double coef, int exposureMs, int ampGain, double distance);

// The distance text of the host: a finite value other than 0, else the default 1.0.
double distanceFromText(const char* text);

// One automatic exposure decision: the new exposure time, or -1 for no change.
struct AutoLimits {
  int max = 60000;     // counts
  int min = 10000;     // counts
  int maxSec = 10000;  // ms, upper limit of the exposure time
  int minExposure = 1; // ms, the unit's minimum
};
int autoExposureTarget(int exposureMs, double peak, bool saturated, const AutoLimits& limits);
// The time actually sent for a target: below maxSec, never 0.
int autoExposureSent(int target, const AutoLimits& limits);

}  // namespace orvex::device::chain
