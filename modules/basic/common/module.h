// The module object of the three basic modules: its capability flags by module, the
// absorbance module's result type (never stored in the ini; Transmittance after every
// Reset) and the module's comparison manager.
#pragma once

#include <atomic>
#include <memory>

#include "framework/compare/compare_module.h"
#include "modules/basic/common/profile.h"

namespace orvex::basic {

// The framework's comparison module object (manager, window, adds, files) with the
// manager of the module's type.
class CBasicModule : public framework::CCompareModule {
 public:
  explicit CBasicModule(const BasicProfile& profile);
  ~CBasicModule() override;

  // The framework's reset, then the module's flags (the standard module has no reference
  // and no result) and result type 0.
  void Reset() override;

  const BasicProfile& Profile() const { return profile_; }
  // The comparison's data-pool group; -1 without manager.
  int CompareGroup() const;

  // 0 Transmittance, 1 Absorption, 2 Absorbance; read by the frames and the setup dialog.
  std::atomic<int> nResultType{0};

 protected:
  std::unique_ptr<framework::CCompareMng> NewCompareMng() override;

 private:
  const BasicProfile& profile_;
};

}  // namespace orvex::basic
