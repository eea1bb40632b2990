/*
 * Turns a cursor item code into curves to plot over time. DazuTrendLines maps the code to series
 * and colour positions, BuildDazuTrend copies the start of each of those series out of the data
 * set, and points() tells how far the lines can be drawn together.
 */
#include "modules/colour/common/dazu_trend.h"

#include <algorithm>

namespace orvex::colour {

std::vector<CDazuTrendLine> DazuTrendLines(int code, bool voltageSource) {
  switch (code) {
    case 12: return {{kSeriesLuminance, 0}};
    case 13: return {{voltageSource ? kSeriesCurrent : kSeriesVoltage, 1}};
    case 14: return {{kSeriesChromaX, 3}, {kSeriesChromaY, 4}};
    case 15: return {{kSeriesChromaX, 4}};
    case 16: return {{kSeriesChromaY, 5}};
    case 17: return {{kSeriesDominantWavelength, 6}};
    case 18: return {{kSeriesExcitationPurity, 7}};
    case 19: return {{kSeriesDistTemperature, 8}};
    case 20: return {{kSeriesCct, 9}};
    case 21: return {{kSeriesDuv, 0}};
    case 22: return {{kSeriesRa, 1}};
    case 23: return {{kSeriesLuminous, 0}};
    default: return {};
  }
}

// The lines of a pair can differ in length: with 10 and 8 values the trend has 8 points.
size_t CDazuTrend::points() const {
  if (y.empty()) return 0;
  size_t n = y.front().size();
  for (const std::vector<double>& line : y) n = std::min(n, line.size());
  return n;
}

CDazuTrend BuildDazuTrend(const CDazuDataSet& set, int code, int frames) {
  CDazuTrend t;
  // A negative frame count becomes 0 here; cast directly to size_t it would turn into a huge
  // limit.
  const size_t limit = static_cast<size_t>(std::max(0, frames));
  for (const CDazuTrendLine& line : DazuTrendLines(code, set.voltageSource != 0)) {
    const std::vector<double>& s = set.series[line.series];
    t.y.emplace_back(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(limit, s.size())));
    t.colours.push_back(line.colour);
  }
  return t;
}

}  // namespace orvex::colour
