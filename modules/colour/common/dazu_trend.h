// The trend of a DAZU cursor item (the spectrum view's cursor-information entries 12 to 23)
// in the time view: the window's data-set series over the frame times, drawn in the colour
// of the item's position in the line colour table.
#pragma once

#include <vector>

#include "modules/colour/app/dazu_sets.h"

namespace orvex::colour {

constexpr int kFirstDazuCursorItem = 12;
constexpr int kLastDazuCursorItem = 23;  // the luminous first entry
inline bool IsDazuCursorItem(int code) { return code >= kFirstDazuCursorItem && code <= kLastDazuCursorItem; }

// The series (and line colour positions) of the trend lines of an item: one line, two for
// the chromaticity pair (14). Code 13 takes the current when the source drives a voltage,
// else the voltage.
struct CDazuTrendLine {
  DazuSeries series;
  int colour;
};
std::vector<CDazuTrendLine> DazuTrendLines(int code, bool voltageSource);

// The trend values: per line the series' values of the first frames, as many as the
// shorter of the frames and the series hold (a series that ends before the frames, such
// as a CRI series missing a point, ends its line there); empty for a code outside 12..23.
struct CDazuTrend {
  std::vector<std::vector<double>> y;
  std::vector<int> colours;
  // The points the trend has: the shortest line (0 without lines).
  size_t points() const;
};
CDazuTrend BuildDazuTrend(const CDazuDataSet& set, int code, int frames);

}  // namespace orvex::colour
