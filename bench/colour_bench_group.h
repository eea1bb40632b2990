// A group of frames of 1024-point spectra from 350 to 850 nm for the colour benchmarks:
// frame f a Planckian radiator of 2000 + 10 f kelvin, reference 1, result = data.
#pragma once

#include <cmath>
#include <vector>

#include "framework/core/sbmem.h"
#include "platform/binding.h"
#include "support/data_pool.h"

namespace orvex::bench {

inline framework::CSovMesSbMem& benchPool() { return test::LoadedDataPool(); }

inline int makeBenchGroup(int frames, int points = 1024) {
  auto& p = benchPool();
  const int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = info.wReferenceCount = info.wResultCount = static_cast<uint16_t>(frames);
  info.wPoints = static_cast<uint16_t>(points);
  info.bDark = info.bSensitivity = 1;
  if (!p.AllocGroup(id, &info)) return -1;
  std::vector<double> x(static_cast<size_t>(points)), s(x.size()), ones(x.size(), 1.0);
  for (int i = 0; i < points; ++i) x[i] = 350.0 + 500.0 * i / (points - 1);
  for (int f = 0; f < frames; ++f) {
    const double t = 2000.0 + 10.0 * f;
    for (int i = 0; i < points; ++i) {
      const double l = x[i] * 1e-9;
      s[i] = 1e-12 / (std::pow(l, 5) * (std::exp(0.014388 / (l * t)) - 1.0));
    }
    if (p.SetBlock(id, -1, points, s.data(), s.data(), ones.data(), nullptr, nullptr, nullptr, nullptr, 0.1) < 0)
      return -1;
  }
  p.SetGroupData(id, GROUPITEM_XAXIS, x.data(), points * static_cast<int>(sizeof(double)));
  return id;
}

}  // namespace orvex::bench
