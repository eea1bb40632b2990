// Fuzz target: the flash comparison reader on arbitrary text. A text that loads is saved,
// and that text loads again to the same names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/sbmem.h"
#include "modules/flash/files/flash_compare.h"
#include "platform/binding.h"

namespace {

orvex::framework::CSovMesSbMem* pool() {
  static orvex::framework::CSovMesSbMem* p = [] {
    static auto lib = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)), "Datapool.dll");
    if (!lib) __builtin_trap();
    if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
    auto* b = new orvex::framework::CSovMesSbMem;
    if (b->Load("Datapool.dll") != 0) __builtin_trap();
    return b;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orvex::flash::CFlashCompareMng* m = [] {
    auto* c = new orvex::flash::CFlashCompareMng;
    c->Init(pool());
    return c;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!m->LoadText(text)) return 0;
  std::string saved;
  if (!m->SaveText(saved)) return 0;
  const auto names = m->Names();
  if (!m->LoadText(saved)) __builtin_trap();
  if (m->Names() != names) __builtin_trap();
  return 0;
}
