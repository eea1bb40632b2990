// The module object of the three basic modules: its capability flags by module, the
// absorbance module's result type (never stored in the ini; Transmittance after every
// Reset) and the module's comparison manager.
#pragma once

#include <atomic>
#include <memory>

#include "framework/core/model.h"
#include "modules/basic/common/profile.h"

namespace orvex::framework {
class CCompareMng;
}

namespace orvex::basic {

class CBasicModule : public framework::CSovMesModule {
 public:
  explicit CBasicModule(const BasicProfile& profile);
  ~CBasicModule() override;

  // The framework's reset, then the module's flags (the standard module has no reference
  // and no result) and result type 0.
  void Reset() override;
  // Replaces the comparison manager by one of the module's type bound to binding; 0 for a
  // null binding.
  BOOL CreateCompareMng(framework::CSovMesSbMem* binding) override;
  int DeleteCompareMng() override;
  // Adds block frame of the group to the comparison as one entry, on the user-interface
  // thread (the manager lives there); 0 without manager or when it refuses.
  BOOL AddToComparison(int group, int frame) override;
  int SaveComparison(const std::string& path) override;
  BOOL LoadComparison(const std::string& path) override;

  const BasicProfile& Profile() const { return profile_; }
  framework::CCompareMng* CompareMng() { return compare_.get(); }
  // The comparison's data-pool group; -1 without manager.
  int CompareGroup() const;

  // 0 Transmittance, 1 Absorption, 2 Absorbance; read by the frames and the setup dialog.
  std::atomic<int> nResultType{0};

 private:
  const BasicProfile& profile_;
  std::unique_ptr<framework::CCompareMng> compare_;
};

}  // namespace orvex::basic
