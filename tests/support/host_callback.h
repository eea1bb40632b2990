// What the in-process tests' fake hosts share: the host command call-back that reaches the
// fake host of the running test, the copy of a text into the caller's buffer as the host
// answers text requests, and the data pool bound from beside the test program.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "orvex/wintypes.h"
#include "platform/binding.h"

namespace orvex::test {

// The base of a fake host: Host answers the commands with its member
// int answer(uint16_t code, void* data, int p1, int p2). The running test makes its host the
// current one and hands proc to the module it opens; proc answers 0 while there is none.
template <typename Host>
struct HostCallback {
  static Host*& current() {
    static Host* host = nullptr;
    return host;
  }
  static int proc(HINSTANCE, int, uint16_t code, void* data, int p1, int p2) {
    return current() ? current()->answer(code, data, p1, p2) : 0;
  }
  // The text with its terminator into data of size bytes: its length, -1 when it does not fit.
  static int copy(const std::string& text, void* data, int size) {
    if (!data || text.size() >= static_cast<size_t>(size)) return -1;
    std::memcpy(data, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
  }
};

// The data pool is the host's to initialise: the tests bind the one beside the program and
// initialise it once.
inline bool InitialiseDataPool() {
  static const bool ok = [] {
    static auto lib =
        platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&InitialiseDataPool)), "Datapool.dll");
    auto init = lib ? lib->entryAs<int (*)()>("Datapool_Initialize") : nullptr;
    return init && init() == 1;
  }();
  return ok;
}

}  // namespace orvex::test
