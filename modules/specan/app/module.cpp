/*
 * Sets the defaults through the class's own Reset, so a new object and one reset later carry the
 * same flags, while switchNames keeps its content across a reset.
 */
#include "modules/specan/app/module.h"

namespace orvex::specan {

CBandviewModule::CBandviewModule() { Reset(); }
CBandviewModule::~CBandviewModule() = default;

void CBandviewModule::Reset() {
  CCompareModule::Reset();
  bCanMeasure = bCanMonitor = bCanReference = bCanDark = bCanSetup = 1;
  bCanCalibration = bCanOCS = 1;
  bSelData = bSelReference = bSelResult = 1;
  bSelAbsorbance = 0;
  bSelTable = 0;
  bSelTime = bSel3D = 1;
  useCalib = 0;
  calibFile.clear();
  autoMeasure = 0;
  switchPresent = 0;
}

}  // namespace orvex::specan
