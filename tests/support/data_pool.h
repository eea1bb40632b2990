// The data pool beside the running program for the tests and benchmarks that make groups in
// it: bound and initialised once (the host's part), and one pool object loaded over it.
#pragma once

#include "framework/core/sbmem.h"
#include "platform/binding.h"

namespace orvex::test {

inline framework::CSovMesSbMem& LoadedDataPool() {
  static framework::CSovMesSbMem* p = [] {
    static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&LoadedDataPool)),
                                              "Datapool.dll");
    if (lib)
      if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
    auto* b = new framework::CSovMesSbMem;
    b->Load("Datapool.dll");
    return b;
  }();
  return *p;
}

}  // namespace orvex::test
