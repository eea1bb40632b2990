// The spectra of the colour evaluation benchmarks: a warm white LED-like source (a blue
// peak and a broad phosphor band) on the 5-nm and 1-nm grids, with a flat reference, and
// one evaluation with every request set.
#pragma once

#include <cmath>

#include "colorimetry.h"

namespace orvex::bench {

struct ColourInputs {
  colour::ColourSpectrum sample5, reference5, ratio5, illuminant5, standard5, sample1, reference1;
  ColourInputs() {
    using namespace orvex::colour;
    GetStandardIlluminant(&illuminant5, 5);
    GetStandardIlluminant(&standard5, 0);
    for (int k = 0; k < kGrid5nm; ++k) {
      const double nm = 360 + 5 * k;
      sample5.push_back(40 * std::exp(-std::pow((nm - 450) / 12, 2)) +
                        60 * std::exp(-std::pow((nm - 580) / 60, 2)));
      reference5.push_back(100);
      ratio5.push_back(0.2 + 0.6 * k / kGrid5nm);
    }
    for (int k = 0; k < kGrid1nm; ++k) {
      const double nm = 360 + k;
      sample1.push_back(40 * std::exp(-std::pow((nm - 450) / 12, 2)) +
                        60 * std::exp(-std::pow((nm - 580) / 60, 2)));
      reference1.push_back(100);
    }
  }
};

// CalcColorData with every request (object colour, 2-degree observer, D65 daylight).
inline int EvaluateAllRequests(const ColourInputs& in, colour::tagCOLOR_RESULT* r) {
  using namespace orvex::colour;
  const tagISOTEMP_TABLE table{nullptr, nullptr, nullptr, 0};
  *r = tagCOLOR_RESULT{};
  r->measType = 1;
  r->observer = 2;
  r->dayLightType = 1;
  r->wantXy = r->wantUv = r->wantUvPrime = r->wantDominant = r->wantDistTemp = r->wantCri = 1;
  r->wantLab = r->wantDiff = r->wantCct = r->wantDuv = 1;
  return CalcColorData(&in.sample5, &in.reference5, &in.ratio5, &in.illuminant5, &in.standard5, &table, r,
                       &in.sample1, &in.reference1, nullptr);
}

}  // namespace orvex::bench
