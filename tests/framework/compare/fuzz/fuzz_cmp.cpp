// Fuzz target: the comparison-file reader on arbitrary text. A file that loads is saved,
// and that text loads again to the same entries and names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "test_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orvex::test::TestCompareMng* m = [] {
    auto* mng = new orvex::test::TestCompareMng;
    mng->Init(&orvex::test::testPool());
    return mng;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!m->LoadText(text)) return 0;
  m->UpdateAll(TRUE, 0);
  std::string saved;
  if (!m->SaveText(saved)) return 0;  // names shorter than the blocks cannot be written
  const auto names = m->Names();
  const int entries = m->FindViewData(1)->GetEntryCount();
  if (!m->LoadText(saved)) __builtin_trap();
  m->UpdateAll(TRUE, 0);
  if (m->Names() != names || m->FindViewData(1)->GetEntryCount() != entries) __builtin_trap();
  return 0;
}
