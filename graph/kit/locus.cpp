#include "graph/kit/locus.h"

namespace orvex::graphkit {

Locus locusFor(int diagram, int observer) {
  // The boxes are fixed constants, not derived from the tables.
  if (diagram == 1) {
    if (observer == 1) return {kLocusUv10, 81, {0.002, 0.5895, 0.0559, 0.5857}};
    return {kLocusUv2, 81, {0.0014, 0.6234, 0.0159, 0.5868}};
  }
  if (observer == 1) return {kLocusXy10, 61, {0.00559, 0.71976, 0.01781, 0.81698}};
  return {kLocusXy2, 61, {0.00386, 0.73342, 0.00496, 0.8338}};
}

}  // namespace orvex::graphkit
