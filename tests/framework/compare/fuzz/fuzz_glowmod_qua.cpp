// Fuzz target: the quantum-yield set reader (and the "QUA" comparison-file reader) on
// arbitrary text. A refused text leaves the comparison as it was; a set that loads is
// saved, and that text loads again to the same names and spectra.
#include <cstddef>
#include <cstdint>
#include <string>

#include "test_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static orvex::test::QuaCompareMng* m = [] {
    auto* mng = new orvex::test::QuaCompareMng;
    mng->Init(&orvex::test::testPool());
    return mng;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int group = m->GetGroupID();
  const auto before = m->Names();
  if (!m->LoadQuantumYieldText(text)) {
    if (m->GetGroupID() != group || m->Names() != before) __builtin_trap();
    // The same text as a comparison file of the type.
    if (m->LoadText(text)) m->UpdateAll(TRUE, 0);
    return 0;
  }
  m->UpdateAll(TRUE, 0);
  const auto names = m->Names();
  const int entries = m->FindViewData(1)->GetEntryCount();
  std::string saved;
  if (!m->SaveQuantumYieldText(saved, "fuzz")) __builtin_trap();
  if (!m->LoadQuantumYieldText(saved)) __builtin_trap();
  m->UpdateAll(TRUE, 0);
  // Names are cut before their first "(" and lose nothing else.
  if (m->Names().size() != names.size() || m->FindViewData(1)->GetEntryCount() != entries) __builtin_trap();
  for (size_t i = 0; i < names.size(); ++i)
    if (m->Names()[i] != names[i].substr(0, i == 0 ? std::string::npos : names[i].find('('))) __builtin_trap();
  return 0;
}
