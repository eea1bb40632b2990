// Fuzz target: the ".GTE" reader on arbitrary bytes. A refused file leaves no group and no
// procedures; a file that loads, saved again, loads again with the same procedures.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/flash/files/flash_file.h"
#include "platform/binding.h"

namespace {

using orvex::framework::CSovMesSbMem;

// Built on the first call and kept for the whole process, so every input shares one pool. The
// address of this function locates the folder that Datapool.dll is loaded from.
CSovMesSbMem* pool() {
  static CSovMesSbMem* p = [] {
    static auto lib = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)), "Datapool.dll");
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
  orvex::flash::CFlashSave save;
  orvex::flash::CFlashSaveParameter record;
  const int result = save.Parse(data, size, "fuzz.GTE", &record, pool());
  if (result != 0) {
    // Only -2 and -4 count as refusals; another nonzero result traps. With nGroup at -1 there is
    // no group to delete before returning.
    if ((result != -2 && result != -4) || record.nGroup != -1 || !record.procedures.empty()) __builtin_trap();
    return 0;
  }
  // Selection 0 passes even with no procedures; with 3 procedures, 2 passes and 3 traps.
  if (record.nGroup <= 0 || record.nSelect < 0 ||
      (record.nSelect > 0 && static_cast<size_t>(record.nSelect) >= record.procedures.size()))
    __builtin_trap();
  for (const auto& p : record.procedures)
    if (p->bSpectrumJudge != 0 && p->bSpectrumJudge != 1) __builtin_trap();
  std::vector<uint8_t> again;
  if (save.Compose(&record, pool(), &again) != 0) __builtin_trap();
  orvex::flash::CFlashSaveParameter back;
  if (save.Parse(again.data(), again.size(), "again.GTE", &back, pool()) != 0) __builtin_trap();
  // Equal counts are checked first because the loop below uses one index for both lists. It
  // compares step counts and operators, not the contents of the steps.
  if (back.procedures.size() != record.procedures.size() || back.nSelect != record.nSelect) __builtin_trap();
  for (size_t i = 0; i < back.procedures.size(); ++i)
    if (back.procedures[i]->steps.size() != record.procedures[i]->steps.size() ||
        back.procedures[i]->operators != record.procedures[i]->operators)
      __builtin_trap();
  // The pool outlives this call, so groups left here would pile up from input to input.
  pool()->DeleteGroupID(back.nGroup);
  pool()->DeleteGroupID(record.nGroup);
  return 0;
}
