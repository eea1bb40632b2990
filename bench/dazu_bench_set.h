// A DAZU data set of 1000 points for the benchmarks of the DAZU views: every series rises
// from 0.5 by 0.001 a point; mode 0, the current as EL x item.
#pragma once

#include "modules/colour/app/dazu_sets.h"

namespace orvex::bench {

inline colour::CDazuDataSet thousandPointSet() {
  colour::CDazuDataSet set;
  set.mode = 0;
  set.elGraph = 1;
  set.measuredPoints = 1000;
  set.plannedPoints = 1000;
  for (auto& s : set.series) {
    s.resize(1000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.001 * static_cast<double>(i) + 0.5;
  }
  return set;
}

}  // namespace orvex::bench
