// Fuzz target: the keys of a unit's section of the device module's ini file, read from an
// arbitrary file into the unit's settings record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "device/sov_ctrl.h"
#include "platform/files.h"

namespace {

const std::string& file() {
  static const std::string path =
      orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-fuzz-unit-") + "/Detcore.ini";
  return path;
}

bool terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!orvex::platform::replaceFileContents(file(), data, size, false)) return 0;
  orvex::device::tagUNITSETTING s{};
  orvex::device::ReadUnitSectionKeys(file(), "SCSI-0", s);
  if (!terminated(s.sensitivityFile, sizeof s.sensitivityFile) ||
      !terminated(s.wavelengthFile, sizeof s.wavelengthFile))
    __builtin_trap();
  return 0;
}
