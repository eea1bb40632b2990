// A comparison manager with the spectrum section (kinds 10, 12 and 11) and a bound data pool,
// shared by the comparison tests and the comparison-file fuzz target.
#pragma once

#include <vector>

#include "framework/compare/compare_mng.h"
#include "orvex/datapool.h"

namespace orvex::test {

class TestCompareMng : public framework::CCompareMng {
 public:
  TestCompareMng() {
    type_ = "STD";
    version_ = "1.00";
  }
  void SetGroupCounts(tagGROUPINFO* info, int n) const override {
    info->wSampleCount = static_cast<uint16_t>(n);
    info->wResultCount = static_cast<uint16_t>(n);
    info->wReferenceCount = static_cast<uint16_t>(n);
  }
  BOOL WriteData(framework::CCompareFile& f, const framework::CCompareSaveHeader& h,
                 const framework::CCompareSaveInfo& i) override {
    return WriteSpectrumSection(f, h, i);
  }
  BOOL ReadData(framework::CCompareFile& f, framework::CCompareSaveHeader& h,
                const framework::CCompareSaveInfo& i) override {
    return ReadSpectrumSection(f, h, i);
  }
};

// A manager of the PL/EL build's form: type "QUA", four cursors, the sample table of the
// quantum-yield set and the spectrum section of the comparison file.
class QuaCompareMng : public TestCompareMng {
 public:
  QuaCompareMng() {
    type_ = "QUA";
    SetFourCursors(true);
  }
  BOOL WriteSpectraTable(framework::CCompareFile& f, const framework::CCompareSaveHeader& h,
                         const framework::CCompareSaveInfo& i) override {
    return WriteSampleTable(f, h, i);
  }
  BOOL ReadSpectraTable(framework::CCompareFile& f, framework::CCompareSaveHeader& h,
                        const framework::CCompareSaveInfo& i) override {
    return ReadSampleTable(f, h, i);
  }
};

// The process's data pool, bound through the framework's binding (initialised once).
inline framework::CSovMesSbMem& testPool() {
  static framework::CSovMesSbMem* pool = [] {
    Datapool_Initialize();
    auto* p = new framework::CSovMesSbMem;
    p->Load("Datapool.dll");
    return p;
  }();
  return *pool;
}

// A measured group of frames spectra of points values: x = 400 + i, the sample block of
// frame f from fill(f, i); reference and result blocks only when asked.
template <typename Fill>
int makeSourceGroup(int frames, int points, Fill fill, bool reference = false, int calibrated = 1) {
  auto& pool = testPool();
  int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  info.wSampleCount = static_cast<uint16_t>(frames);
  if (reference) info.wReferenceCount = static_cast<uint16_t>(frames);
  info.bWavelength = calibrated;
  info.bDark = 1;
  pool.AllocGroup(id, &info);
  std::vector<double> x(static_cast<size_t>(points)), y(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = 400.0 + i;
  pool.SetGroupData(id, GROUPITEM_XAXIS, x.data(), points * 8);
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < points; ++i) y[static_cast<size_t>(i)] = fill(f, i);
    pool.SetBlockData(id, -1, y.data(), points * 8, BLOCKKIND_SAMPLE);
    if (reference) {
      for (auto& v : y) v *= 2;
      pool.SetBlockData(id, -1, y.data(), points * 8, BLOCKKIND_REFERENCE);
    }
  }
  return id;
}

}  // namespace orvex::test
