// The data pool of the DAZU file and text tests, and a window group of three stored
// spectra over three wavelengths.
#pragma once

#include <cstring>

#include "framework/core/sbmem.h"
#include "platform/binding.h"
#include "support/data_pool.h"

namespace orvex::test {

inline framework::CSovMesSbMem& dazuPool() { return LoadedDataPool(); }

// spectra frames of three points (400, 550, 700 nm); sample values 100 k + 10 i + 0.5.
inline int makeSpectraGroup(int spectra) {
  framework::CSovMesSbMem& p = dazuPool();
  const int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = static_cast<uint16_t>(spectra);
  info.wPoints = 3;
  std::strcpy(info.szTextA, "EL sweep");
  if (!p.AllocGroup(id, &info)) return -1;
  for (int k = 0; k < spectra; ++k) {
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = 100.0 * k + 10.0 * i + 0.5;
    if (p.SetBlock(id, -1, 3, s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.1 * (k + 1)) < 0) return -1;
  }
  const double x[3] = {400.0, 550.0, 700.0};
  p.SetGroupData(id, GROUPITEM_XAXIS, x, sizeof x);
  return id;
}

}  // namespace orvex::test
