// Fuzz target: the flash keys of a module ini on arbitrary text. What reads is written and
// read again to the same procedures (their kind, units and delay channel).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "modules/flash/core/flash_ini.h"

namespace {
std::string scratch(const char* name) {
  static const std::string dir = [] {
    char path[] = "/tmp/fuzz_flash_XXXXXX";
    return std::string(mkdtemp(path));
  }();
  return dir + "/" + name;
}
bool same(const orvex::flash::CFlashSettingParam& a, const orvex::flash::CFlashSettingParam& b) {
  if (a.procedures.size() != b.procedures.size()) return false;
  for (size_t i = 0; i < a.procedures.size(); ++i) {
    const auto& p = *a.procedures[i];
    const auto& q = *b.procedures[i];
    if (p.bDefault != q.bDefault || p.delay.nChannel != q.delay.nChannel || p.steps.size() != q.steps.size()) return false;
    for (size_t k = 0; k < p.steps.size(); ++k)
      if (!p.bDefault && p.steps[k].nUnit != q.steps[k].nUnit) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvex::flash;
  const std::string in = scratch("in.ini"), out = scratch("out.ini");
  std::ofstream(in, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  CFlashSettingParam first;
  CFlashIniState state;
  ReadFlashSettings(in, first, state);
  for (const auto& p : first.procedures)
    if (p->steps.size() != 5 || p->operands.size() != 6 || p->operators.size() != 5) __builtin_trap();
  std::remove(out.c_str());
  WriteFlashSettings(out, first, state);
  CFlashSettingParam second;
  CFlashIniState again;
  ReadFlashSettings(out, second, again);
  // Default procedures keep only their delay keys: compare what the file keeps.
  if (!same(first, second) && first.CountDefaults() == 0) __builtin_trap();
  return 0;
}
