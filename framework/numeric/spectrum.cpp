/*
 * Provides the arithmetic for spectra: unit names, conversions that overwrite the caller's x or y
 * array, averaging onto fixed colour grids, and cutting fields from a text line. ProcessYValues
 * chains the y operations and ConvertXUnit selects one x conversion. The colour grids reuse
 * LastSampleNotAbove and FillBins from the delta-lambda code. The one piece of changeable shared
 * state is the atomic table size that limits the unit lookups.
 */
#include "framework/numeric/spectrum.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

namespace orvex::framework {

namespace {

struct AxisUnit {
  const char* label;
  const char* symbol;
};

// The position is the unit code, so entries must not be reordered: index 3 is the wavelength in
// nm.
constexpr AxisUnit kAxisUnits[AXISUNIT_LAST + 1] = {
    {"", ""},
    {"Channel", "Ch."},
    {"Electron Volt.", "eV"},
    {"Wavelength", "nm"},
    {"Wavenumber", "cm-1"},
    {"Wavenumber(Shift)", "cm-1"},
    {"Intensity", "Counts"},
    {"Ratio", ""},
    {"OD", ""},
    {"dB", "dB"},
    {"Percent", "%"},
    {"1Base", "1Base"},
    {"Time", "s"},
    {"X", ""},
    {"Y", ""},
    {"L", ""},
    {"A", ""},
    {"B", ""},
    {"L", ""},
    {"U", ""},
    {"V", ""},
    {"Time", "ms"},
    {"Time", "us"},
    {"Time", "ns"},
    {"Time", "ps"},
    {"Current Density", "mA/cm2"},
    {"Luminance", "cd/m2"},
    {"Voltage", "V"},
    {"Light Emission", "cd/A"},
    {"Chromaticity Coordinates x and y", ""},
    {"Chromaticity Coordinates x", ""},
    {"Chromaticity Coordinates y", ""},
    {"Dominant Wavelength", "nm"},
    {"Excitation Purity", "%"},
    {"Distribution Temperature", "K"},
    {"CCT", "K"},
    {"duv", ""},
    {"CRI", ""},
    {"Energy", "lm/W"},
    {"EQE", "%"},
    {"Differential External QE", "%"},
    {"Lambertian pattern", "lm/W"},
    {"Angle", "degree"},
    {"Current", "mA"},
    {"Luminous Flux", "lm"},
    {"Radiant Flux", "W"},
    {"Radiant Intensity", "W/sr"},
    {"", ""},
};

bool valid(const void* array, int n) { return array && n > 0; }

// Re-bins onto one of the colour grids: the walk starts at the last sample not above
// lowerLimit, bin i has the upper edge firstEdge + step i.
BOOL rebinColourGrid(double* out, const double* y, const double* x, int n, double lowerLimit, double upperLimit,
                     double firstEdge, double step, int bins) {
  if (!out || !valid(y, n) || !x) return 0;
  // The spectrum must span the whole grid, otherwise nothing is written.
  if (x[0] > lowerLimit || x[n - 1] < upperLimit) return 0;
  const int first = LastSampleNotAbove(x, n, lowerLimit);
  // closeLast is false, so the last bin counts only once a sample above its upper edge has closed
  // it.
  return FillBins(x, y, n, first, firstEdge, step, bins, out, false) == bins;
}

}  // namespace

namespace {
std::atomic<UINT> g_unitCount{AXISUNIT_LAST + 1};
}  // namespace

// Clamping keeps the lookups inside kAxisUnits whatever count is passed; a smaller count hides the
// units at the end.
void SetUnitTableSize(UINT count) { g_unitCount = std::min<UINT>(count, AXISUNIT_LAST + 1); }

const char* GetUnitLabel(UINT index) { return index < g_unitCount.load() ? kAxisUnits[index].label : nullptr; }

const char* GetUnitSymbol(UINT index) { return index < g_unitCount.load() ? kAxisUnits[index].symbol : nullptr; }

const char* UnitSymbolOr(int unit, const char* fallback) {
  const char* s = unit >= 0 ? GetUnitSymbol(static_cast<UINT>(unit)) : nullptr;
  // The fallback stands in only for a unit outside the table. One with an empty symbol, such as
  // Ratio, gives the empty string.
  return s ? s : fallback;
}

BOOL NormalizeAt(double* y, int n, int index, double value) {
  if (!valid(y, n) || index < 0 || index >= n) return 0;
  // Taken before the loop, which overwrites y[index] itself. For 2, 4, 8 with index 1 and value
  // 100 the factor is 25 and the result 50, 100, 200. A zero at index turns the whole array to
  // zero.
  const double factor = y[index] != 0.0 ? value / y[index] : 0.0;
  for (int i = 0; i < n; ++i) y[i] *= factor;
  return 1;
}

BOOL FindClosestSample(const double* v, int n, double value, int* index, double* found) {
  if (!valid(v, n)) return 0;
  int best = 0;
  // Unlike FindNearestIndex there is no range limit: a value far outside still answers the nearest
  // sample.
  double bestDistance = std::fabs(v[0] - value);
  for (int i = 1; i < n; ++i) {
    const double d = std::fabs(v[i] - value);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (index) *index = best;
  if (found) *found = v[best];
  return 1;
}

BOOL ToDecibel(double* y, int n) {
  if (!valid(y, n)) return 0;
  // The floor keeps zero and negative values out of the logarithm; 1000 becomes 30.
  for (int i = 0; i < n; ++i) y[i] = 10.0 * std::log10(y[i] < kDecibelFloor ? kDecibelFloor : y[i]);
  return 1;
}

BOOL SmoothMovingAverage(double* y, int n, int width) {
  if (!valid(y, n) || width <= 1 || n < width) return 0;
  // A separate buffer is needed because the running sum later subtracts original y values that
  // smoothing in place would have replaced.
  std::vector<double> result;
  try {
    result.resize(n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // c is the centre of the first full window and last that of the final one. For 0, 3, 6, 3, 0 and
  // width 3 they are 1 and 3, with sums 9, 12, 9. The ends copy the nearest full window, giving 3,
  // 3, 4, 3, 3.
  const int c = (width - 1) / 2;
  const int last = c + n - width;
  double sum = 0.0;
  for (int i = 0; i < width; ++i) sum += y[i];
  result[c] = sum / width;
  for (int k = c + 1; k <= last; ++k) {
    sum += y[k - c + width - 1] - y[k - c - 1];
    result[k] = sum / width;
  }
  for (int k = 0; k < c; ++k) result[k] = result[c];
  for (int k = last + 1; k < n; ++k) result[k] = result[last];
  for (int i = 0; i < n; ++i) y[i] = result[i];
  return 1;
}

BOOL Differentiate(double* y, int n, int times) {
  if (!y || n < 2 || times < 1 || times > n) return 0;
  for (int t = 0; t < times; ++t) {
    // Each value loses its right neighbour, so a rising curve gives negative results: 1, 4, 9
    // becomes -3, -5, -5. Going upward reads y[i + 1] before it is changed.
    for (int i = 0; i + 1 < n; ++i) y[i] -= y[i + 1];
    y[n - 1] = y[n - 2];
  }
  return 1;
}

BOOL ScaleValues(double* y, int n, double factor) {
  // An empty array counts as success here, even with a null pointer.
  if (n == 0) return 1;
  if (!valid(y, n)) return 0;
  for (int i = 0; i < n; ++i) y[i] *= factor;
  return 1;
}

BOOL ProcessYValues(double* y, int n, int yUnit, BOOL smooth, int width, BOOL derive, int times, double factor) {
  if (!valid(y, n)) return 0;
  if (yUnit == static_cast<int>(AXISUNIT_DECIBEL))
    ToDecibel(y, n);
  else if (yUnit == static_cast<int>(AXISUNIT_PERCENT))
    ScaleValues(y, n, 100.0);
  // The answers of the steps are not passed on: a width larger than n leaves y unsmoothed and the
  // result is still 1. The factor comes last, so it scales decibels and not the raw counts.
  if (smooth) SmoothMovingAverage(y, n, width);
  if (derive) Differentiate(y, n, times);
  if (factor != 1.0) ScaleValues(y, n, factor);
  return 1;
}

BOOL ConvertToWavenumber(double* x, int n, double excitation) {
  if (!valid(x, n)) return 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] == 0.0) return 0;
    // 1e7 is the number of nanometres in a centimetre. Excitation 500 and x = 520 give 20000 -
    // 19230.77 = 769.23 cm-1.
    x[i] = excitation == 0.0 ? 1e7 / x[i] : 1e7 / excitation - 1e7 / x[i];
  }
  return 1;
}

BOOL WavelengthToElectronVolt(double* x) {
  if (!x) return 0;
  // 1240 is the rounded product of Planck's constant and the speed of light in eV nm, so 620 nm
  // gives 2 eV. Zero stays zero.
  if (*x != 0.0) *x = 1240.0 / *x;
  return 1;
}

BOOL ConvertToElectronVolt(double* x, int n) {
  if (!valid(x, n)) return 0;
  for (int i = 0; i < n; ++i) WavelengthToElectronVolt(&x[i]);
  return 1;
}

BOOL FillChannelNumbers(double* x, int n) {
  if (!valid(x, n)) return 0;
  for (int i = 0; i < n; ++i) x[i] = i;
  return 1;
}

BOOL ConvertXUnit(double* x, int n, UINT unit, double excitation) {
  if (!valid(x, n)) return 0;
  switch (unit) {
    case AXISUNIT_CHANNEL:
      return FillChannelNumbers(x, n);
    case AXISUNIT_ELECTRONVOLT:
      return ConvertToElectronVolt(x, n);
    case AXISUNIT_WAVELENGTH:
      // The input is taken to be wavelengths already, so nothing changes.
      return 1;
    case AXISUNIT_WAVENUMBER:
      return ConvertToWavenumber(x, n, 0.0);
    case AXISUNIT_RAMANSHIFT:
      return ConvertToWavenumber(x, n, excitation);
    default:
      return 0;
  }
}

BOOL RebinSpectrum5nm(double* out95, const double* y, const double* x, int n) {
  // The edges run from 362.5 to 362.5 + 5 * 94 = 832.5, which centres the 95 bins on 360, 365 and
  // so on to 830.
  return rebinColourGrid(out95, y, x, n, 357.5, 832.5, 362.5, 5.0, kBins5nm);
}

BOOL RebinSpectrum1nm(double* out471, const double* y, const double* x, int n) {
  return rebinColourGrid(out471, y, x, n, 359.5, 830.5, 360.5, 1.0, kBins1nm);
}

int RebinSpectrum1nmFromStart(double* out, const double* y, const double* x, int n) {
  if (!out || !valid(y, n) || !x) return 0;
  // The first edge is the half above the whole number below x[0]: 400.5 for 400.3. From 400.7 it
  // is also 400.5, and bin 0 closes at once with y[0]. out needs room for n values, though fewer
  // may be written.
  return FillBins(x, y, n, 0, std::floor(x[0]) + 0.5, 1.0, n, out, false);
}

BOOL CutField(std::string& line, char separator, std::string& field) {
  if (line.empty()) return 0;
  const size_t end = line.find_first_of(std::string{separator, '\n'});
  field = line.substr(0, end);
  // Without a separator the rest of the line is the field and the line becomes empty. After "a;"
  // the next call answers 0, so a trailing empty field is not reported.
  line.erase(0, end == std::string::npos ? end : end + 1);
  return 1;
}

}  // namespace orvex::framework
