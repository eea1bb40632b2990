/*
 * Sets what the measurement module offers in each of its three variants and supplies the
 * comparison manager that fits. The profile's kind decides both.
 */
#include "modules/basic/common/module.h"

#include "modules/basic/common/compare.h"
#include "platform/window.h"

namespace orvex::basic {

CBasicModule::CBasicModule(const BasicProfile& profile) : profile_(profile) {}

CBasicModule::~CBasicModule() = default;

void CBasicModule::Reset() {
  // The framework's reset has to come first, since the assignments below replace flags it may have
  // set.
  CSovMesModule::Reset();
  const bool standard = profile_.kind == BasicKind::Standard;
  bCanMeasure = bCanMonitor = bCanDark = bCanSetup = 1;
  bCanReference = standard ? 0 : 1;
  bSelData = bSelTime = bSel3D = 1;
  bSelReference = bSelResult = standard ? 0 : 1;
  bSelAbsorbance = 0;
  nResultType = 0;
}

std::unique_ptr<framework::CCompareMng> CBasicModule::NewCompareMng() {
  switch (profile_.kind) {
    case BasicKind::Absorbance: return std::make_unique<CAbsCompareMng>();
    case BasicKind::Reflectance: return std::make_unique<CRefCompareMng>();
    case BasicKind::Standard: return std::make_unique<CStdCompareMng>();
  }
  // Reached only with a kind outside the enumeration.
  return nullptr;
}

int CBasicModule::CompareGroup() const { return CompareMng() ? CompareMng()->GetGroupID() : -1; }

}  // namespace orvex::basic
