// The data pool for the comparison tests and the fuzz target (bound beside the program,
// initialised once), and comparison groups of n entries of 5 points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/basic/common/compare.h"
#include "platform/binding.h"

namespace orvex::test {

inline framework::CSovMesSbMem& cmpPool() {
  static framework::CSovMesSbMem* pool = [] {
    auto* p = new framework::CSovMesSbMem;
    p->Load("Datapool.dll");
    static auto lib = platform::Library::load(
        platform::moduleFolderOf(reinterpret_cast<const void*>(&framework::kDatapoolEntryNames)), "Datapool.dll");
    if (auto init = lib ? lib->entryAs<int (*)()>("Datapool_Initialize") : nullptr) init();
    return p;
  }();
  return *pool;
}

// A measured group of one frame with every kind 10 to 14: value kind + entry / 8 + point.
inline int makeMeasuredGroup(int entry) {
  auto& pool = cmpPool();
  int id = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = 5;
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wResult2Count = info.wResult3Count = 1;
  info.bDark = 1;
  pool.AllocGroup(id, &info);
  const double x[5] = {400.0, 400.5, 401.0, 401.5, 402.0};
  pool.SetGroupData(id, GROUPITEM_XAXIS, x, sizeof x);
  for (int kind = 10; kind <= 14; ++kind)
    if (double* b = pool.GetBlockDataPtr(id, 0, kind))
      for (int i = 0; i < 5; ++i) b[i] = kind + entry / 8.0 + i;
  return id;
}

}  // namespace orvex::test
