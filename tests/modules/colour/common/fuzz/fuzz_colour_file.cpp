// Fuzz target: the colour data-file reader on arbitrary bytes. A file that loads composes
// and loads again with the same colour fields and views.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/colour/common/colour_file.h"
#include "platform/binding.h"

namespace {

using namespace orvex::framework;
using orvex::colour::file::CChromixSave;
using orvex::colour::file::CChromixSaveParameter;

CSovMesSbMem* pool() {
  static CSovMesSbMem* p = [] {
    static auto lib =
        orvex::platform::Library::load(orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)), "Datapool.dll");
    if (!lib) __builtin_trap();
    if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
    auto* b = new CSovMesSbMem;
    if (b->Load("Datapool.dll") != 0) __builtin_trap();
    return b;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CChromixSave save;
  CChromixSaveParameter record;
  const int result = save.Parse(data, size, "fuzz.COL", &record, pool());
  if (result != 0) {
    if (result != -2 && result != -4) __builtin_trap();
    if (record.nGroup != -1) __builtin_trap();
    return 0;
  }
  if (record.nGroup <= 0 || record.judge.nCount < 0 || record.judge.nCount > 3) __builtin_trap();
  std::vector<uint8_t> again;
  // A loaded file of version 100 or below composes as a current one (with the colour fields).
  if (save.Compose(&record, pool(), &again) != 0) __builtin_trap();
  CChromixSaveParameter back;
  if (save.Parse(again.data(), again.size(), "again.COL", &back, pool()) != 0) __builtin_trap();
  if (back.GetViewCount() != record.GetViewCount() || back.LampFile != record.LampFile ||
      back.LampReferFile != record.LampReferFile || back.RenderingType != record.RenderingType ||
      back.LampType != record.LampType || back.UseDeltaColor != record.UseDeltaColor)
    __builtin_trap();
  pool()->DeleteGroupID(back.nGroup);
  pool()->DeleteGroupID(record.nGroup);
  return 0;
}
