/*
 * Turns one DAZU data set into the lines a colour view draws and into the texts and units shown
 * beside them. An item code is first mapped to a stored series, or to one of two markers for "no
 * series" and "a line of zeros", and the curve builder then copies that series over the x values
 * of the view kind and evens out the points that have no spectrum. The text functions work from
 * values passed in, so they depend on the curves only through what the caller reads at the cursor.
 * The EL and light-distribution kinds share the item codes but differ in which ones have a series
 * and in how units and labels are chosen. No state is kept between calls.
 */
#include "modules/colour/common/dazu_curves.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "modules/colour/common/text_results.h"

namespace orvex::colour {

COLORREF DazuLineColour(int position) {
  static const COLORREF colours[10] = {RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(128, 128, 0), RGB(255, 0, 255),
                                       RGB(255, 0, 0),   RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
                                       RGB(128, 0, 128), RGB(128, 0, 0)};
  // The remainder of a negative number is negative in C++, so 10 is added and the remainder taken
  // again: -3 gives 7, and 13 gives 3. The index therefore stays within 0 to 9 for any position.
  const int p = ((position % 10) + 10) % 10;
  return colours[p];
}

namespace {

// The series of a code; -1 for a code without series, -2 for a line of zeros.
int seriesOf(const CDazuDataSet& set, bool el, int code) {
  const bool alt = set.alternativeSeries != 0 && set.mode == 1;
  const bool zeroed = set.luminousIntensity != 0;
  // This test comes before the switch, so in the light distribution these codes give -1 even where
  // the switch has a series for them, such as 22.
  if (!el && (code == 1 || code == 2 || code == 15 || code == 16 || code >= 20)) return -1;
  switch (code) {
    case 0: return kSeriesLuminance;
    case 1: return set.voltageSource != 0 ? kSeriesCurrent : kSeriesVoltage;
    // The zero line is tested before the alternative series and wins when both flags are set.
    // Codes 12 to 14 follow the same order, but in the light distribution they keep their series
    // under the intensity flag.
    case 2: return el && zeroed ? -2 : alt ? kSeriesAltCurrentEfficiency : kSeriesCurrentEfficiency;
    case 3:
    case 4: return kSeriesChromaX;
    case 5: return kSeriesChromaY;
    case 6: return kSeriesDominantWavelength;
    case 7: return kSeriesExcitationPurity;
    case 8: return kSeriesDistTemperature;
    case 9: return kSeriesCct;
    case 10: return kSeriesDuv;
    case 11: return kSeriesRa;
    case 12: return el && zeroed ? -2 : alt ? kSeriesAltPowerEfficiency : kSeriesPowerEfficiency;
    case 13: return el && zeroed ? -2 : alt ? kSeriesAltEqe : kSeriesEqe;
    case 14: return el && zeroed ? -2 : alt ? kSeriesAltDiffEqe : kSeriesDiffEqe;
    case 15: return kSeriesCoeffPowerEfficiency;
    case 17: return kSeriesPeakWavelength;
    case 18: return kSeriesPeakWidth;
    case 19: return kSeriesLuminous;
    case 22: return set.luminousIntensity != 0 ? kSeriesRadiantIntensity : kSeriesRadiantFlux;
    default: return -1;
  }
}

}  // namespace

int DazuXSeries(const CDazuDataSet& set, bool el) {
  if (!el) return kSeriesAngle;
  return set.elGraph == 1 ? kSeriesCurrent : set.elGraph == 2 ? kSeriesVoltage : kSeriesCurrentDensity;
}

bool BuildDazuCurves(const CDazuDataSet& set, bool el, int code, int spectra, int latest, CDazuCurves* out) {
  if (!out) return false;
  *out = CDazuCurves{};
  const std::vector<double>& xs = set.series[static_cast<size_t>(DazuXSeries(set, el))];
  // A negative measuredPoints is raised to 0 before the cast; cast directly it would become a huge
  // number and let every x value through. With 12 x values and 10 measured points, 10 are used.
  const size_t points = std::min(xs.size(), static_cast<size_t>(std::max(set.measuredPoints, 0)));
  // The output was already reset, so a false return leaves empty curves. Requiring at least one
  // spectrum also keeps the n - 1 used further down from wrapping below zero.
  if (points == 0 || spectra < 1) return false;
  out->x.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(points));
  const int s = seriesOf(set, el, code);
  if (s == -1) {
    // Here x is filled but y stays empty; the caller must look at this flag before it replaces its
    // lines.
    out->unchanged = true;
  } else if (s == -2) {
    out->y.emplace_back(points, 0.0);
  } else {
    std::vector<int> lines = {s};
    if (code == 3) lines.push_back(kSeriesChromaY);
    for (int l : lines) {
      const std::vector<double>& ys = set.series[static_cast<size_t>(l)];
      // A series shorter than the points (a point whose evaluation failed) ends its line early.
      out->y.emplace_back(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(std::min(points, ys.size())));
    }
  }
  // Points the group holds no spectrum for repeat the last one held.
  const size_t n = static_cast<size_t>(spectra);
  // With 5 points and 3 spectra, indices 3 and 4 take the values of index 2, so the curve stands
  // still instead of running on. A line shorter than n never enters its loop, so its missing n - 1
  // element is not read.
  if (points > n) {
    for (size_t i = n; i < out->x.size(); ++i) out->x[i] = out->x[n - 1];
    for (auto& y : out->y)
      for (size_t i = n; i < y.size(); ++i) y[i] = y[n - 1];
  }
  // While a run measures, the curve ends at its newest point.
  if (latest >= 1 && static_cast<size_t>(latest) <= n - 1)
    for (size_t i = static_cast<size_t>(latest); i < out->x.size(); ++i)
      out->x[i] = out->x[static_cast<size_t>(latest) - 1];
  return true;
}

bool DazuCursorStart(const std::vector<double>& x, double* position) {
  // Written as a negated comparison so that a NaN at either end is refused as well, along with a
  // falling x range.
  if (x.empty() || !(x.back() - x.front() > 1e-6)) return false;
  // For x from 0 to 10 the cursor starts at 3.3. A null position just asks whether a cursor can be
  // placed.
  if (position) *position = 0.33 * x.back() + 0.65 * x.front();
  return true;
}

}  // namespace orvex::colour

namespace orvex::colour {

namespace {

std::string format(const char* f, double v, const std::string& unit) {
  return FormatResultNumber(f, v, unit.c_str());
}

// The light distribution's "cd/m2" is no unit once divided by the cosine.
bool dividedByCos(const std::string& unit, int mode, int model, bool divByCos) {
  return divByCos && strcasecmp(unit.c_str(), "cd/m2") == 0 && mode == 2 && model == 0;
}

// Indexed from two code ranges: cursor items 17 to 22 use code - 17, view codes 6 to 11 use code -
// 6. Items 19 and 8 both reach entry 2, the distribution temperature. The order must suit both,
// and every entry must take a number and then a text.
const char* const kColourLines[] = {
    "Dominant Wavelength  %.4g %s\r\n", "Excitation Purity  %.4g %s\r\n", "Distribution Temperature  %.4g %s\r\n",
    "CCT  %.4g %s\r\n",                 "duv  %.4g %s\r\n",               "CRI  %.4g %s\r\n"};

}  // namespace

std::string DazuGraphYUnit(bool el, int code, const std::string& unit, int condition, int model, int mode,
                           bool divByCos) {
  // Tested before the cosine rule, so this unit is chosen whatever the graph parameter's text
  // says. With model 0, code 19 falls through to the ordinary rules.
  if (code == 19 && model != 0) return condition == 0 ? "lm" : "cd";
  if (!el && dividedByCos(unit, mode, model, divByCos)) return {};
  return unit;
}

std::string DazuCursorValueLine(int code, double y, double y1, const std::string& unit, int sourceMode,
                                int condition) {
  // These are the spectrum view's cursor items, not the item codes of FormatDazuInfo: 12 is the
  // luminance here but the power efficiency there.
  switch (code) {
    case 12: return format("Luminance  %.4g %s\r\n", y, unit);
    case 13: return format(sourceMode != 0 ? "Current  %.4g %s\r\n" : "Voltage  %.4g %s\r\n", y, unit);
    case 14: return FormatResultNumber("Chromaticity Coordinates x %.4g\r\n y: %.4g\r\n", y, y1);
    case 15: return format("Chromaticity Coordinates x  %.4g %s\r\n", y, unit);
    case 16: return format("Chromaticity Coordinates y  %.4g %s\r\n", y, unit);
    case 23:
      return format(condition != 0 ? "Luminous Intensity  %.4g %s\r\n" : "Luminous Flux  %.4g %s\r\n", y, unit);
    default: return code >= 17 && code <= 22 ? format(kColourLines[code - 17], y, unit) : std::string();
  }
}

std::string FormatDazuInfo(const CDazuInfoSource& s) {
  std::string text = FormatResultNumber("Cursor     %.4g %s\r\n", s.x, s.xUnit.c_str());
  std::string unit = s.yUnit;
  if (s.el) {
    // In the EL kind the intensity unit also needs a model other than 0; the light distribution
    // below takes it for any model.
    if (s.condition != 0 && s.model != 0) unit = "cd";
  } else {
    if (dividedByCos(unit, s.mode, s.model, s.divByCos)) unit.clear();
    // Comes after the cosine rule, so under an intensity condition "cd" replaces a unit that was
    // just emptied.
    if (s.condition != 0) unit = "cd";
  }
  const int c = s.code;
  if (c >= 3 && c <= 11) {
    const char* system = s.chromaSystem != 0 ? (s.japanese ? "uv色度系" : "uv") : (s.japanese ? "xy色度系" : "xy");
    // Any observer other than 2 is shown as 10 degrees. This block is the one place where the
    // language changes the text.
    text += std::string("\r\n") + system + "\r\n" + (s.japanese ? "視野角" : "View angle") + "\t" +
            (s.observer == 2 ? "2" : "10") + "\r\n\r\n";
  }
  // Codes 6 to 11, 17, 18 and 0 read the same in both kinds and are handled before the split; the
  // switches below hold the codes whose wording depends on the kind.
  if (c >= 6 && c <= 11) return text + format(kColourLines[c - 6], s.y, unit);
  if (c == 17) return text + "Peak\r\n" + format("   WL   %8.2f %s\r\n", s.y, unit);
  if (c == 18) return text + "Peak\r\n" + format("   FWHM %8.2f %s\r\n", s.y, unit);
  if (c == 0) return text + format("Luminance  %.4g %s\r\n", s.y, unit);
  if (s.el) {
    switch (c) {
      case 1:
        return text + format(s.sourceMode != 0 ? "Current  %.4g %s\r\n" : "Voltage  %.4g %s\r\n", s.y, unit);
      case 2: return text + format("Current efficiency  %.4g %s\r\n", s.y, unit);
      case 3: return text + FormatResultNumber("Chromaticity Coordinates x %.4g\r\n y: %.4g\r\n", s.y, s.y1);
      case 4: return text + format("Chromaticity Coordinates x  %.4g %s\r\n", s.y, unit);
      case 5: return text + format("Chromaticity Coordinates y  %.4g %s\r\n", s.y, unit);
      case 12:
      case 15: return text + format("Power efficiency  %.4g %s\r\n", s.y, unit);
      case 13: return text + format("External QE  %.4g %s\r\n", s.y, unit);
      case 14: return text + format("Diff Ext QE  %.4g %s\r\n", s.y, unit);
      case 19:
        return text + format(s.condition != 0 ? "Luminous Intensity  %.4g %s\r\n" : "Luminous Flux  %.4g %s\r\n", s.y,
                             unit);
      case 22:
        return text + format(s.condition != 0 ? "Radiant Intensity  %.0g %s\r\n" : "Radiant Flux  %.4g %s\r\n", s.y,
                             unit);
      default: return text;
    }
  }
  // The light distribution breaks its chromaticity labels over two lines and calls code 19 a
  // luminous efficacy when no intensity condition is set. A code not listed keeps the text built
  // so far.
  switch (c) {
    case 3: return text + FormatResultNumber("Chromaticity\r\nCoordinates x %.4g y: %.4g\r\n", s.y, s.y1);
    case 4: return text + format("Chromaticity\r\nCoordinates x  %.4g %s\r\n", s.y, unit);
    case 5: return text + format("Chromaticity\r\nCoordinates y  %.4g %s\r\n", s.y, unit);
    case 19:
      return text + format(s.condition != 0 ? "Luminous Intensity  %.4g %s\r\n" : "Luminous efficacy  %.4g %s\r\n",
                           s.y, unit);
    default: return text;
  }
}

int FormatDazuInfo(char* buffer, size_t size, const CDazuInfoSource& s) {
  const std::string text = FormatDazuInfo(s);
  // The terminating zero needs a byte too: a text of 10 bytes is refused for a size of 10 and fits
  // from 11.
  if (!buffer || text.size() >= size) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

}  // namespace orvex::colour
