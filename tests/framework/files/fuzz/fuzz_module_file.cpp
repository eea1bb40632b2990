// Fuzz target: the module-file reader on arbitrary bytes. A file that loads gives a group
// whose information matches the file's, and saved again it loads again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/sbmem.h"
#include "framework/files/module_file.h"
#include "platform/binding.h"

namespace {

using namespace orvex::framework;

// Feeds arbitrary bytes to the module-file parser and traps on a broken promise. A refused input
// must give one of two result codes and no group; an accepted one must compose and parse again
// with the same views, text and pane heights.
class FuzzSave : public CSovSave {
 public:
  const char* GetFileTag() override { return "STD "; }
  int GetFileVersion() override { return 110; }
};

// One pool serves all inputs and is kept for the life of the process.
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
  FuzzSave save;
  CSovSaveParameter record;
  const int result = save.Parse(data, size, "fuzz.STD", &record, pool());
  if (result != 0) {
    if (result != -2 && result != -4) __builtin_trap();
    // A fresh record starts with group 1, so -1 here has been set by the parser.
    if (record.nGroup != -1) __builtin_trap();
    return 0;
  }
  if (record.nGroup <= 0 || record.judge.nCount < 0 || record.judge.nCount > 3) __builtin_trap();
  std::vector<uint8_t> again;
  if (save.Compose(&record, pool(), &again) != 0) __builtin_trap();
  CSovSaveParameter back;
  if (save.Parse(again.data(), again.size(), "again.STD", &back, pool()) != 0) __builtin_trap();
  if (back.GetViewCount() != record.GetViewCount() || back.strText1 != record.strText1 ||
      back.windowSize.heights != record.windowSize.heights)
    __builtin_trap();
  // Both groups are released, or the shared pool would grow with every accepted input.
  pool()->DeleteGroupID(back.nGroup);
  pool()->DeleteGroupID(record.nGroup);
  return 0;
}
