#include "modules/basic/common/module.h"

#include "modules/basic/common/compare.h"
#include "platform/window.h"

namespace orvex::basic {

CBasicModule::CBasicModule(const BasicProfile& profile) : profile_(profile) {}

CBasicModule::~CBasicModule() {
  pCompareMng = nullptr;
}

void CBasicModule::Reset() {
  CSovMesModule::Reset();
  const bool standard = profile_.kind == BasicKind::Standard;
  bCanMeasure = bCanMonitor = bCanDark = bCanSetup = 1;
  bCanReference = standard ? 0 : 1;
  bSelData = bSelTime = bSel3D = 1;
  bSelReference = bSelResult = standard ? 0 : 1;
  bSelAbsorbance = 0;
  nResultType = 0;
}

BOOL CBasicModule::CreateCompareMng(framework::CSovMesSbMem* binding) {
  if (!binding) return 0;
  DeleteCompareMng();
  std::unique_ptr<framework::CCompareMng> m;
  switch (profile_.kind) {
    case BasicKind::Absorbance: m = std::make_unique<CAbsCompareMng>(); break;
    case BasicKind::Reflectance: m = std::make_unique<CRefCompareMng>(); break;
    case BasicKind::Standard: m = std::make_unique<CStdCompareMng>(); break;
  }
  if (!m) return 0;
  compare_ = std::move(m);
  pCompareMng = compare_.get();
  compare_->Init(binding);
  return 1;
}

int CBasicModule::DeleteCompareMng() {
  compare_.reset();
  pCompareMng = nullptr;
  return 1;
}

BOOL CBasicModule::AddToComparison(int group, int frame) {
  BOOL added = 0;
  auto add = [&] {
    if (compare_) added = compare_->AddGroup(group, frame);
  };
  if (platform::isUiThread()) add();
  else platform::callOnUiThread(add);
  return added;
}

int CBasicModule::CompareGroup() const { return compare_ ? compare_->GetGroupID() : -1; }

int CBasicModule::SaveComparison(const std::string& path) { return compare_ && compare_->SaveFile(path.c_str()) ? 1 : 0; }

BOOL CBasicModule::LoadComparison(const std::string& path) { return compare_ && compare_->LoadFile(path.c_str()); }

}  // namespace orvex::basic
