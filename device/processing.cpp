/*
 * Turns raw 16-bit detector counts into a finished spectrum and works out the next automatic
 * exposure time. The count steps (saturation test, two-frame sum, gamma, gain division) work on
 * 16-bit arrays; averageFrames and countPhotons then add into a caller's array of doubles, which
 * the fill, resampling and normalising functions take on. No state is kept between calls except in
 * Linearity, whose set() has to succeed before at() has a spline to evaluate. The two accumulating
 * functions do not clear their output, so the caller zeroes it first.
 */
#include "processing.h"

#include <algorithm>
#include <cmath>

#include "device/numeric/numeric.h"
#include "platform/cnumber.h"

namespace orvex::device::chain {
namespace {

// Both limits are tested before the cast, because converting an out-of-range double to a 16-bit
// integer is undefined. The fraction is cut off, so 12.9 becomes 12.
uint16_t clampCount(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

}  // namespace

bool anySaturated(const uint16_t* counts, size_t n, uint16_t level) {
  for (size_t i = 0; i < n; ++i)
    if (counts[i] >= level) return true;
  return false;
}

void sumTwoFrames(const uint16_t* first, const uint16_t* second, uint16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Added in a wider type so that the overflow can be seen: 40000 + 30000 gives 70000 and is
    // held at 65535, where 16 bits would wrap to 4464.
    unsigned s = unsigned(first[i]) + unsigned(second[i]);
    out[i] = static_cast<uint16_t>(std::min(s, 65535u));
  }
}

// The old table is dropped first, so after a refused one ready() is false and applyGamma leaves
// the counts alone.
bool Linearity::set(const std::vector<std::pair<double, double>>& pairs) {
  x_.clear();
  y_.clear();
  c_.clear();
  lut_.clear();
  std::vector<double> x, y, c(pairs.size());
  for (const auto& [a, b] : pairs) {
    x.push_back(a);
    y.push_back(b);
  }
  auto finite = [](double v) { return std::isfinite(v); };
  if (!std::all_of(x.begin(), x.end(), finite) || !std::all_of(y.begin(), y.end(), finite)) return false;
  // The negated comparison finds the first neighbours that do not strictly ascend, so a repeated
  // input such as 5, 5 is refused too.
  if (std::adjacent_find(x.begin(), x.end(), [](double a, double b) { return !(a < b); }) != x.end()) return false;
  if (ComputeSplineCoefficients(x.data(), y.data(), c.data(), static_cast<int>(x.size())) != 0) return false;
  x_ = std::move(x);
  y_ = std::move(y);
  c_ = std::move(c);
  // The mapping of every count, so that the gamma step of a frame is one look-up a pixel.
  lut_.resize(65536);
  // at() reads the members, so this loop has to follow the three moves above.
  for (unsigned v = 0; v < 65536; ++v) lut_[v] = clampCount(at(v));
  return true;
}

double Linearity::at(double input) const {
  return EvaluateSpline(input, x_.data(), y_.data(), c_.data(), static_cast<int>(x_.size()));
}

void Linearity::applyGamma(uint16_t* counts, size_t n) const {
  if (lut_.empty()) return;
  for (size_t i = 0; i < n; ++i) counts[i] = lut_[counts[i]];
}

// g is 1 on each path that does not take a value from the spline, including the refused one. An
// exposure equal to the last input is still looked up.
bool gainDivisor(const Linearity& gain, double exposureMs, double& g) {
  g = 1.0;
  if (!gain.ready() || exposureMs > gain.lastInput()) return true;
  double v = gain.at(exposureMs);
  if (!(v > 0) || !std::isfinite(v)) return false;
  g = v;
  return true;
}

// Goes through clampCount, so results are truncated and held in range: 1000 / 1.5 gives 666, and
// 40000 / 0.5 gives 65535.
void divideCounts(uint16_t* counts, size_t n, double g) {
  if (g == 1.0) return;
  for (size_t i = 0; i < n; ++i) counts[i] = clampCount(counts[i] / g);
}

void averageFrames(const uint16_t* raw, int frames, int pixels, int heads, int head, const double* dark,
                   const double* sensitivity, double* out) {
  if (frames < 1) return;
  const size_t stride = static_cast<size_t>(pixels) * heads;
  for (int f = 0; f < frames; ++f) {
    // Sample of pixel i in frame f is raw[f * pixels * heads + i * heads + head]. With 1024 pixels
    // and 2 heads, frame 1, pixel 3, head 1 is at 2048 + 6 + 1 = 2055.
    const uint16_t* r = raw + stride * f + head;
    if (dark && sensitivity)
      for (int i = 0; i < pixels; ++i) out[i] += (r[size_t(i) * heads] - dark[i]) * sensitivity[i];
    else if (dark)
      for (int i = 0; i < pixels; ++i) out[i] += r[size_t(i) * heads] - dark[i];
    else if (sensitivity)
      for (int i = 0; i < pixels; ++i) out[i] += r[size_t(i) * heads] * sensitivity[i];
    else
      for (int i = 0; i < pixels; ++i) out[i] += r[size_t(i) * heads];
  }
  const double inv = 1.0 / frames;
  // Scales all of out, including anything it held before the call, which is why it must start at
  // zero.
  for (int i = 0; i < pixels; ++i) out[i] *= inv;
}

// Adds at most 1 per pixel and call, so calling it once per frame builds up the number of frames
// in which the pixel reached the threshold.
void countPhotons(const uint16_t* raw, int pixels, int heads, uint16_t threshold, double* counts) {
  for (int i = 0; i < pixels; ++i)
    if (raw[size_t(i) * heads] >= threshold) counts[i] += 1;
}

std::vector<int> badChannelList(const std::vector<double>& listed, int pixels) {
  std::vector<int> out;
  for (double v : listed) {
    // The negated test also drops NaN, and the range is settled before the cast to int.
    if (!(v >= 0) || v > pixels - 1 || v != std::floor(v)) continue;
    out.push_back(static_cast<int>(v));
  }
  // fillBadPixels walks its list in step with the channels and relies on this ascending order
  // without duplicates.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool fillBadPixels(double* y, int n, const std::vector<int>& bad) {
  if (bad.empty() || n < 8) return true;
  std::vector<int> low, mid, high;
  // With n = 1024, channels 0 to 2 are low, 1021 to 1023 high and 3 to 1020 middle.
  for (int c : bad) (c < 3 ? low : c > n - 4 ? high : mid).push_back(c);
  // L moves up past bad channels that start at 3: with 3, 4 and 7 bad it stops at 5. H does the
  // same downwards from n - 4, hence the reversed walk.
  int L = 3;
  for (int c : mid)
    if (c == L) ++L;
  int H = n - 4;
  for (auto it = mid.rbegin(); it != mid.rend(); ++it)
    if (*it == H && H > L) --H;
  H = std::max(H, L);
  // The ends are filled before the spline is built, because low and high channels serve as its
  // knots.
  for (int c : low) y[c] = y[L];
  for (int c : high) y[c] = y[H];
  if (mid.empty()) return true;
  // Knots: every channel outside the middle list; the spline through them gives the
  // middle channels, the knots keep their values.
  std::vector<double> kx, ky, c;
  kx.reserve(static_cast<size_t>(n));
  ky.reserve(static_cast<size_t>(n));
  size_t m = 0;
  for (int i = 0; i < n; ++i) {
    if (m < mid.size() && mid[m] == i) {
      ++m;
      continue;
    }
    kx.push_back(i);
    ky.push_back(y[i]);
  }
  c.resize(kx.size());
  if (ComputeSplineCoefficients(kx.data(), ky.data(), c.data(), static_cast<int>(kx.size())) != 0) return false;
  for (int ch : mid) y[ch] = EvaluateSpline(ch, kx.data(), ky.data(), c.data(), static_cast<int>(kx.size()));
  return true;
}

bool resampleOrCut(const OutputShape& s, const double* x, const double* y, double* dst, double* xOut) {
  const int used = s.usedEnd - s.usedStart + 1;
  if (used < 1 || s.points < 1) return false;
  if (s.deltaLambda) {
    // Without dst there is nothing to re-bin, and the answer just tells whether the step is
    // usable.
    if (!(s.step > 0) || !dst) return s.step > 0;
    tagRESAMPLEDATA d{static_cast<uint16_t>(used), const_cast<double*>(x + s.usedStart),
                      const_cast<double*>(y + s.usedStart), static_cast<uint16_t>(s.points), xOut, dst};
    return ResampleDeltaLambda(&d, s.step) != 0;
  }
  // The shorter length wins: 800 used channels and 1024 points copy 800 values and leave the rest
  // of dst untouched.
  const int n = std::min(used, s.points);
  if (dst) std::copy(y + s.usedStart, y + s.usedStart + n, dst);
  if (xOut) std::copy(x + s.usedStart, x + s.usedStart + n, xOut);
  return true;
}

bool makeXAxis(const OutputShape& s, bool wavelengthCorrection, const double* x, double* out) {
  if (!out) return true;
  const int used = s.usedEnd - s.usedStart + 1;
  if (used < 1 || s.points < 1) return false;
  if (s.deltaLambda && wavelengthCorrection)
    return MakeDeltaLambdaAxis(out, s.points, x + s.usedStart, used, s.step) != 0;
  std::copy(x + s.usedStart, x + s.usedStart + std::min(used, s.points), out);
  return true;
}

bool normalise(double* v, int m, double coef, int exposureMs, int ampGain, double distance) {
  if (distance == 0 || !std::isfinite(distance)) return false;
  const double a = ampGain == 1 ? 5 : ampGain == 2 ? 3 : 1;
  if (exposureMs == 0 || !v) return true;
  // For coef 1, 100 ms, amplifier gain 1 and distance 2 the factor is 1 / 100 / 5 / 2 = 0.001.
  const double f = coef / exposureMs / a / distance;
  for (int i = 0; i < m; ++i) v[i] *= f;
  return true;
}

double distanceFromText(const char* text) {
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  double v = platform::parseDoubleC(text, &end);
  // Text after the number is not looked at; text that yields no number gives the default.
  return end != text && v != 0 && std::isfinite(v) ? v : 1.0;
}

// A peak above max shortens the time unless it is already near the minimum; one below min
// lengthens it while t is under maxSec. A peak of 10 or less counts as no signal and changes
// nothing.
int autoExposureTarget(int t, double peak, bool saturated, const AutoLimits& l) {
  peak = std::max(peak, 0.0);
  bool change = false;
  if (peak > l.max)
    change = t > l.minExposure + 1;
  else if (peak < l.min && peak > 10)
    change = t < l.maxSec;
  if (!change) return -1;
  // Aims at the middle of the limits: with the defaults, 100 ms and a peak of 5000 give 100 *
  // 35000 / 5000 = 700 ms. A saturated peak says nothing about the true height, so the time is cut
  // to a hundredth instead.
  long long next = saturated ? t / 100 : static_cast<long long>(t * ((l.min + l.max) / 2.0) / peak);
  if (next == t) return -1;
  return static_cast<int>(std::clamp<long long>(next, 0, 65535));
}

// A saturated 50 ms gives target 0 and is sent as 1. The -1 for no change would also become 1, so
// callers must test for it first.
int autoExposureSent(int target, const AutoLimits& l) { return std::max(1, target < l.maxSec ? target : l.maxSec); }

}  // namespace orvex::device::chain
