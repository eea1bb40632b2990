// Fuzz target: the device module's calibration readers on an arbitrary file. The first byte
// picks the reader (wavelength table, sensitivity or lamp pairs, grating file, bad-pixel
// list, spectral-line list); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/calib_files.h"
#include "platform/files.h"

namespace {

const std::string& file() {
  static const std::string path =
      orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-fuzz-calib-") + "/calib";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!orvex::platform::replaceFileContents(file(), data + 1, size - 1, false)) return 0;
  using namespace orvex::device;
  const char* path = file().c_str();
  std::string error;
  switch (data[0] % 5) {
    case 0: {
      CCalibArray a;
      if (a.Read(path, &error))
        for (double v : a.values())
          if (v != v) __builtin_trap();
      break;
    }
    case 1: {
      CCalibPairArray p;
      if (p.Read(path, &error) && p.x().size() != p.y().size()) __builtin_trap();
      break;
    }
    case 2: {
      CGratingInfo g;
      g.Read(path, &error);
      break;
    }
    case 3: {
      CBadPixelData b;
      b.Read(path, &error);
      break;
    }
    default: {
      CIntensityLineData l;
      l.Read(path, &error);
      break;
    }
  }
  return 0;
}
