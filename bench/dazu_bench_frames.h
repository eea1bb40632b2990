// Frames of one 1024-point spectrum for the DAZU benchmarks, evaluated as the module does.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "colorimetry.h"
#include "modules/dazu/set/dazu_data.h"

namespace orvex::bench {

using dazu::IDazuFrames;
using dazu::tagCOLOR_RESULT;

// One 1024-point spectrum (300 to 900 nm) per frame.
struct BenchFrames : IDazuFrames {
  std::vector<double> x, y;
  int frames = 1;
  BenchFrames() {
    for (int j = 0; j < 1024; ++j) {
      const double nm = 300 + 600.0 * j / 1023;
      x.push_back(nm);
      y.push_back(1000 * std::exp(-std::pow((nm - 450) / 12, 2)) + 1500 * std::exp(-std::pow((nm - 580) / 60, 2)));
    }
  }
  bool Spectrum(int frame, std::vector<double>& ox, std::vector<double>& s) override {
    if (frame < 0 || frame >= frames) return false;
    ox = x;
    s = y;
    return true;
  }
  bool WriteSample(int, const std::vector<double>&) override { return true; }
  bool Borrow(int frame, std::span<const double>& ox, std::span<const double>& s) override {
    if (frame < 0 || frame >= frames) return false;
    ox = x;
    s = y;
    return true;
  }
  bool EvaluateColour(int frame, tagCOLOR_RESULT* r) override {
    if (frame < 0 || frame >= frames) return false;
    colour::ColourSpectrum s5;
    if (!colour::RebinColourSpectrum(y.data(), x.data(), static_cast<int>(x.size()), colour::kGrid5nm, &s5)) return false;
    colour::ColourSpectrum illuminant;
    return colour::CalcColorData(&s5, nullptr, nullptr, &illuminant, nullptr, nullptr, r, nullptr, nullptr, nullptr) != 0;
  }
  int LatestFrame() override { return frames - 1; }
  int LastFrame() override { return frames - 1; }
};

}  // namespace orvex::bench
