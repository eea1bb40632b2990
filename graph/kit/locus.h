// The spectral loci of the chromaticity diagrams and the boxes that the automatic ranges
// always cover, by diagram type (0 xy, 1 u'v') and observer (0 two degrees, 1 ten).
#pragma once

#include <cstddef>

namespace orvex::graphkit {

struct LocusPoint {
  double h;  // horizontal coordinate (x or u')
  double v;  // vertical coordinate (y or v')
};

struct LocusBox {
  double hMin, hMax, vMin, vMax;
};

// x, y of the spectral stimuli, 380 nm to 680 nm in 5 nm steps (61 points, five decimals).
extern const LocusPoint kLocusXy2[61];
extern const LocusPoint kLocusXy10[61];
// u', v' of the spectral stimuli, 380 nm to 780 nm in 5 nm steps (81 points, four decimals).
extern const LocusPoint kLocusUv2[81];
extern const LocusPoint kLocusUv10[81];

struct Locus {
  const LocusPoint* points;
  size_t count;
  LocusBox box;
};

// The locus of diagram type 0 or 1 and observer 0 or 1.
Locus locusFor(int diagram, int observer);

}  // namespace orvex::graphkit
