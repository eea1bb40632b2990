// CBandviewModule: the module object of Bandview, on the framework's comparison module,
// with the optical switch names of ini section [OCS], the calibration settings and the
// automatic measurement switch.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "framework/compare/compare_module.h"

namespace orvex::specan {

class CBandviewModule : public framework::CCompareModule {
 public:
  CBandviewModule();
  ~CBandviewModule() override;
  // The framework's reset, then the capability and display flags of the module; useCalib,
  // calibFile, autoMeasure and switchPresent cleared.
  void Reset() override;

  std::vector<std::string> switchNames;
  int useCalib = 0;
  std::string calibFile;
  int autoMeasure = 0;
  std::atomic<int> switchPresent{0};
  // The measure bar's calibration and optical-switch buttons; the comparison table kind (128).
  int bCanCalibration = 1, bCanOCS = 1;
  int bSelTable = 0;
};

}  // namespace orvex::specan
