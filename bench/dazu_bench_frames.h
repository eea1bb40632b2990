// Frames of one 1024-point spectrum for the DAZU benchmarks, evaluated as the module does;
// a run host that answers every start; the CPU time of the calling thread.
#pragma once

#include <cmath>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "colorimetry.h"
#include "modules/dazu/set/dazu_data.h"
#include "modules/dazu/set/dazu_run.h"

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

// The run's framework: every start answered, nothing shown.
struct QuietHost : dazu::IDazuRunHost {
  void SetExposure(int) override {}
  int SetCount(int points) override { return points; }
  void SetInterval(int) override {}
  int StartMeasurement() override { return 1; }
  void StopMeasurement() override {}
  void Dark(int) override {}
  void Box(const std::string&, const std::string&) override {}
};

inline double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace orvex::bench
