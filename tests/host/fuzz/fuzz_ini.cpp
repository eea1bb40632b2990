// Fuzz target: the host's ini readers (host settings, module sections, the condition
// register) on an arbitrary file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/settings.h"
#include "platform/files.h"

namespace {

// Made on the first call and kept for the process, so all inputs reuse one folder.
const std::string& folder() {
  static const std::string dir = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-fuzz-ini-");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ini = folder() + "/Orvex.ini";
  // Mode "wb" truncates, so a short input keeps no tail of a longer one before it.
  if (FILE* f = std::fopen(ini.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  orvex::host::tagHOSTSETTING s;
  orvex::host::ReadHostSettings(ini, s);
  orvex::host::ReadModuleList(ini, s);
  orvex::host::ReadConditionRegister(ini, folder(), s);
  for (const auto& list : {s.devices, s.modules}) {
    if (list.size() > orvex::host::kMaxModuleEntries) __builtin_trap();
    // A zero last byte bounds any string read to the array, however long the file's entry was.
    for (const auto& e : list)
      if (e.szName[sizeof e.szName - 1] != 0 || e.szPath[sizeof e.szPath - 1] != 0) __builtin_trap();
  }
  // Checked for every input, even an empty file.
  if (!orvex::host::IsConditionName(s.selectSetting)) __builtin_trap();
  return 0;
}
