#include "modules/colour/common/dazu_curves.h"

#include <algorithm>

namespace orvex::colour {

COLORREF DazuLineColour(int position) {
  static const COLORREF colours[10] = {RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(128, 128, 0), RGB(255, 0, 255),
                                       RGB(255, 0, 0),   RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
                                       RGB(128, 0, 128), RGB(128, 0, 0)};
  const int p = ((position % 10) + 10) % 10;
  return colours[p];
}

namespace {

// The series of a code; -1 for a code without series, -2 for a line of zeros.
int seriesOf(const CDazuDataSet& set, bool el, int code) {
  const bool alt = set.alternativeSeries != 0 && set.mode == 1;
  const bool zeroed = set.luminousIntensity != 0;
  if (!el && (code == 1 || code == 2 || code == 15 || code == 16 || code >= 20)) return -1;
  switch (code) {
    case 0: return kSeriesLuminance;
    case 1: return set.voltageSource != 0 ? kSeriesCurrent : kSeriesVoltage;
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

bool BuildDazuCurves(const CDazuDataSet& set, bool el, int code, int spectra, int latest, CDazuCurves* out) {
  if (!out) return false;
  *out = CDazuCurves{};
  int xSeries = kSeriesAngle;
  if (el) xSeries = set.elGraph == 1 ? kSeriesCurrent : set.elGraph == 2 ? kSeriesVoltage : kSeriesCurrentDensity;
  const std::vector<double>& xs = set.series[static_cast<size_t>(xSeries)];
  const size_t points = std::min(xs.size(), static_cast<size_t>(std::max(set.measuredPoints, 0)));
  if (points == 0 || spectra < 1) return false;
  out->x.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(points));
  const int s = seriesOf(set, el, code);
  if (s == -1) {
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
  if (x.empty() || !(x.back() - x.front() > 1e-6)) return false;
  if (position) *position = 0.33 * x.back() + 0.65 * x.front();
  return true;
}

}  // namespace orvex::colour
