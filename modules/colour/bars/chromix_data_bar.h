// The colour data bar of a Lumivolt measurement window (CChromixDataBar): the framework's
// data bar with the "Send to Comparison analysis" button as control 3009, and a browse
// value that follows the window's display kind: in the EL view the set level of the shown
// point (the planned voltage of a voltage source, else the planned current), in the
// light-distribution view its stage angle, otherwise the frame time.
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "framework/window/bars.h"
#include "modules/colour/app/dazu_sets.h"

namespace orvex::colour {

// What the bar shows beside the position: the frame's display kind and the window's data
// set (null without one).
struct CDataBarSource {
  enum Kind { kTime, kEl, kLightDistribution };
  Kind kind = kTime;
  const CDazuDataSet* set = nullptr;
};

// The browse value and its unit at a position (1 the first point or frame): "%.3f", empty
// when the kind's series (or the group's frame times) have no such point; the unit "V" or
// "mA" (EL), the angle's unit (light distribution) or timeUnit. times/frames: the group's
// frame times and how many frames it holds (null/0 without them).
struct CDataBarValue {
  std::string value, unit;
};
CDataBarValue DataBarValue(const CDataBarSource& source, int position, const double* times, int frames,
                           const std::string& timeUnit);

class CChromixDataBar : public framework::CSovBaseDataBar {
 public:
  // source: asked at every position change; none: the frame time.
  CChromixDataBar(QWidget* parent, std::function<CDataBarSource()> source);
  void SetPosition(int position) override;

 private:
  std::function<CDataBarSource()> source_;
};

}  // namespace orvex::colour
