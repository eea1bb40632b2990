// Fuzz target of the DAZU auxiliary-file readers: one input written as each of the four
// files and read back; every reader must stay within its bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/dazu/set/aux_files.h"
#include "platform/files.h"

namespace {
std::string folder() {
  static const std::string dir = orvex::platform::makeTempDir("/tmp", "fuzz-dazu-aux-");
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = folder() + "/input.ini";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  orvex::dazu::ExposureTable table;
  if (table.Load(path)) {
    if (table.current.count() <= 0 || table.voltage.count() <= 0) __builtin_trap();
    (void)table.Lookup(0, 0.001);
  }
  orvex::dazu::TimePattern pattern;
  if (orvex::dazu::ReadTimePattern(path, pattern)) {
    if (pattern.count <= 0 || pattern.count > 30000 || static_cast<int>(pattern.steps.size()) != pattern.count) __builtin_trap();
    (void)pattern.PlannedPoints();
  }
  if (orvex::dazu::ReadLevelList(path).size() > static_cast<size_t>(orvex::dazu::kMaxLevelList)) __builtin_trap();
  std::vector<double> a, c;
  orvex::dazu::ReadCorrectionCoefficients(path, a, c);
  if (a.size() != c.size()) __builtin_trap();
  return 0;
}
