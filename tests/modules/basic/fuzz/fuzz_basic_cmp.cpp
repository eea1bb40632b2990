// Fuzz target: the data-section readers of the three basic modules' comparison files on
// arbitrary text (the first byte chooses the module). A file that loads is saved, and
// that text loads again to the same names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cmp_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::basic;
  static orvex::framework::CCompareMng* managers[3] = {nullptr, nullptr, nullptr};
  if (!managers[0]) {
    managers[0] = new CAbsCompareMng;
    managers[1] = new CRefCompareMng;
    managers[2] = new CStdCompareMng;
    for (auto* m : managers) m->Init(&orvex::test::cmpPool());
  }
  if (size == 0) return 0;
  orvex::framework::CCompareMng* m = managers[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!m->LoadText(text)) return 0;
  std::string saved;
  if (!m->SaveText(saved)) return 0;
  const auto names = m->Names();
  if (!m->LoadText(saved)) __builtin_trap();
  if (m->Names() != names) __builtin_trap();
  return 0;
}
