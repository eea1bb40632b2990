/*
 * Finds peaks in a spectrum, builds list texts and evaluates a polynomial, with no state kept
 * between calls. JumpToPeak joins the peak functions: FindPeaks lists channels in ascending order,
 * ReferencePeak places the start channel among them, and a walk outward stops at the first peak
 * that is high enough.
 */
#include "device/calib/wave_calib.h"

#include "platform/cnumber.h"

namespace orvex::device::wavecalib {

namespace plat = orvex::platform;

std::vector<int> FindPeaks(const std::vector<double>& y) {
  std::vector<int> peaks;
  const size_t n = y.size();
  if (n < 3) return peaks;
  bool rising = y[0] < y[1];
  for (size_t i = 1; i + 1 < n; ++i) {
    const bool next = y[i + 1] - y[i] > 0;
    // For 1, 3, 3, 5, 2 this yields channels 1 and 3: a step on the way up counts too.
    if (rising && !next) peaks.push_back(static_cast<int>(i));
    rising = next;
  }
  return peaks;
}

int ReferencePeak(const std::vector<int>& peaks, int channel) {
  int ref = -1;
  for (size_t k = 0; k < peaks.size(); ++k)
    if (peaks[k] <= channel) ref = static_cast<int>(k);
  return ref;
}

int JumpToPeak(const std::vector<double>& y, int channel, double threshold, int direction) {
  const std::vector<int> peaks = FindPeaks(y);
  const int ref = ReferencePeak(peaks, channel);
  const int count = static_cast<int>(peaks.size());
  if (direction > 0) {
    // With peaks 10, 20, 30 and channel 20, ref is 1 and the walk starts at 30. Below the first
    // peak ref is -1, so it starts at index 0.
    for (int k = ref + 1; k < count; ++k)
      if (y[static_cast<size_t>(peaks[k])] >= threshold) return peaks[k];
  } else if (direction < 0 && ref >= 0) {
    // The reference peak itself lies left of a channel between two peaks.
    for (int k = peaks[ref] < channel ? ref : ref - 1; k >= 0; --k)
      if (y[static_cast<size_t>(peaks[k])] >= threshold) return peaks[k];
  }
  return -1;
}

std::string EntryText(int position, int channel, bool hasWavelength, double wavelength, bool assigned) {
  std::string text = hasWavelength ? plat::strformatC("%d : %d ch = %g nm", position, channel, wavelength)
                                   : plat::strformatC("%d : %d ch =", position, channel);
  return assigned ? "*" + text : text;
}

std::string TurretText(const std::string& gratingName, const std::string& grooveText) {
  const size_t g = gratingName.find('g');
  // "300g/mm" with groove text "500" becomes "300g/500"; a name without "g" stays whole.
  const std::string name = g == std::string::npos ? gratingName : gratingName.substr(0, g + 1);
  return name + "/" + grooveText;
}

double EvaluatePolynomial(const std::vector<double>& coefficients, int i) {
  double sum = 0;
  for (size_t k = 0; k < coefficients.size(); ++k) {
    double power = 1, base = i;
    // Each set bit of k multiplies in one square: k = 5 takes i and i^4.
    for (size_t e = k; e; e >>= 1) {
      if (e & 1) power *= base;
      base *= base;
    }
    sum += coefficients[k] * power;
  }
  return sum;
}

}  // namespace orvex::device::wavecalib
