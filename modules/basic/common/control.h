// The measurement control of a window of the basic modules: the framework's control with
// the stored reference (the absorbance and reflectance modules) and the module's point
// operation.
//
// The stored reference is written on the device's worker thread (end of a reference run)
// and on the user-interface thread (closing the data table), and read on the worker
// thread (reference substitution) and at the start check: one lock guards every copy and
// every replacement.
#pragma once

#include <mutex>
#include <vector>

#include "framework/core/control.h"
#include "modules/basic/common/profile.h"

namespace orvex::basic {

class CBasicControl : public framework::CSovMesControl {
 public:
  explicit CBasicControl(const BasicProfile& profile) : profile_(profile) {}
  ~CBasicControl() override;

  // The framework's write-back of the data table, then the stored reference from the
  // current frame's reference block; 0 when the write-back fails or the block is missing.
  BOOL UpdateTable(framework::CSovMesSbMem* binding, int group) override;
  // Item 5: the module's point result (absorbance: the type's; reflectance: D / R); the
  // standard module computes nothing and answers 0.
  int CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type) override;

  // The stored reference.
  void SetStoredReference(const double* values, size_t count);
  std::vector<double> StoredReference() const;
  bool HasStoredReference() const;
  // Copies at most count values of the stored reference into out; the number copied.
  size_t CopyStoredReference(double* out, size_t count) const;
  // The stored reference := block 12 of frame of group (empty without information or block).
  void StoreReferenceFrom(framework::CSovMesSbMem& pool, int group, int frame);

 private:
  const BasicProfile& profile_;
  mutable std::mutex referenceLock_;
  std::vector<double> reference_;
};

}  // namespace orvex::basic
