// Spectra of a window for the data-set tests: frames held in memory, a colour evaluation
// that answers a Y of the test's choice, and cursor values per frame.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "modules/dazu/set/dazu_data.h"

namespace orvex::test {

// Holds spectra in memory and serves them through the frame interface, so that a test can set what
// each frame answers. The size of samples is the number of frames: reading, writing or evaluating
// a frame outside it returns false and leaves the outputs untouched. Times and cursors are looked
// up by themselves, so a frame can have samples and still have no time. One x is shared by the
// frames, and its length is not checked against theirs.
struct FakeFrames : dazu::IDazuFrames {
  std::vector<double> x;
  std::vector<std::vector<double>> samples;
  std::vector<double> luminanceY;  // Y per frame
  std::map<int, std::pair<double, double>> cursors;
  int writes = 0, evaluations = 0, latest = -1;

  bool Spectrum(int frame, std::vector<double>& ox, std::vector<double>& s) override {
    if (frame < 0 || frame >= static_cast<int>(samples.size())) return false;
    ox = x;
    s = samples[static_cast<size_t>(frame)];
    return true;
  }
  bool WriteSample(int frame, const std::vector<double>& s) override {
    if (frame < 0 || frame >= static_cast<int>(samples.size())) return false;
    samples[static_cast<size_t>(frame)] = s;
    ++writes;
    return true;
  }
  // With lend false, Borrow fails while Spectrum still copies. Lent spans view x and samples
  // themselves, so a later WriteSample to that frame can invalidate them.
  bool lend = true;
  bool Borrow(int frame, std::span<const double>& ox, std::span<const double>& s) override {
    if (!lend || frame < 0 || frame >= static_cast<int>(samples.size())) return false;
    ox = x;
    s = samples[static_cast<size_t>(frame)];
    return true;
  }
  bool EvaluateColour(int frame, dazu::tagCOLOR_RESULT* r) override {
    if (frame < 0 || frame >= static_cast<int>(samples.size())) return false;
    ++evaluations;
    r->Y = frame < static_cast<int>(luminanceY.size()) ? luminanceY[static_cast<size_t>(frame)] : 0.0;
    return true;
  }
  std::vector<double> times;  // s per frame
  bool FrameTime(int frame, double* seconds) override {
    if (frame < 0 || frame >= static_cast<int>(times.size())) return false;
    *seconds = times[static_cast<size_t>(frame)];
    return true;
  }
  // A negative latest means the last frame held; without frames the answer is -1.
  int LatestFrame() override { return latest >= 0 ? latest : static_cast<int>(samples.size()) - 1; }
  int LastFrame() override { return static_cast<int>(samples.size()) - 1; }
  bool CursorValues(int frame, double* c1, double* area) override {
    auto it = cursors.find(frame);
    if (it == cursors.end()) return false;
    *c1 = it->second.first;
    *area = it->second.second;
    return true;
  }
};

// x from first to last in steps of step.
inline std::vector<double> Axis(double first, double last, double step) {
  std::vector<double> x;
  // The 1e-9 keeps last in the axis when the sums overshoot: 0 to 0.3 by 0.1 reaches
  // 0.30000000000000004 and still gives four values. The step must be positive.
  for (double v = first; v <= last + 1e-9; v += step) x.push_back(v);
  return x;
}

inline std::vector<double> Gaussian(const std::vector<double>& x, double centre, double sigma, double height) {
  std::vector<double> y;
  for (double v : x) y.push_back(height * std::exp(-0.5 * (v - centre) * (v - centre) / (sigma * sigma)));
  return y;
}

}  // namespace orvex::test
