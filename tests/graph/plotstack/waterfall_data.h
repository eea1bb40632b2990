// Test spectra for the waterfall: Gaussian peaks that drift with the slice number.
#pragma once

#include <cmath>
#include <vector>

namespace graphtest {

struct Waterfall {
  std::vector<double> x;
  std::vector<std::vector<double>> y;
  Waterfall(int slices, int points) : x(points), y(slices, std::vector<double>(points)) {
    for (int i = 0; i < points; ++i) x[i] = 400.0 + 400.0 * i / (points - 1);
    for (int s = 0; s < slices; ++s) {
      const double centre = 500.0 + 200.0 * s / std::max(slices - 1, 1);
      for (int i = 0; i < points; ++i) {
        const double d = (x[i] - centre) / 25.0;
        y[s][i] = 100.0 * std::exp(-d * d) + 20.0 * std::exp(-(x[i] - 700) * (x[i] - 700) / 5000.0) + 5;
      }
    }
  }
};

}  // namespace graphtest
