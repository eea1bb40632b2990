// The data pool beside the running program for the tests and benchmarks that make groups in
// it: initialised once (the host's part), and one pool object loaded over it.
#pragma once

#include "framework/core/sbmem.h"
#include "support/pool_entries.h"

namespace orvex::test {

inline framework::CSovMesSbMem& LoadedDataPool() {
  static framework::CSovMesSbMem* p = [] {
    InitialiseDataPool();
    auto* b = new framework::CSovMesSbMem;
    b->Load("Datapool.dll");
    return b;
  }();
  return *p;
}

}  // namespace orvex::test
