/*
 * Keeps a window's own copy of the reference spectrum and routes point calculations to the formula
 * of its module. The copy is replaced from a reference block of the data pool, either when the
 * table is written back or on request, and is handed out by value, so callers never hold a pointer
 * into it. Every access takes referenceLock_.
 */
#include "modules/basic/common/control.h"

#include <algorithm>

#include "framework/core/sbmem.h"
#include "modules/basic/common/calc.h"

namespace orvex::basic {

CBasicControl::~CBasicControl() = default;

BOOL CBasicControl::UpdateTable(framework::CSovMesSbMem* binding, int group) {
  if (!CSovMesControl::UpdateTable(binding, group)) return 0;
  // The standard module has no reference, so the framework's answer is enough. For the others, a
  // missing block gives 0 and leaves the previous reference in place, whereas StoreReferenceFrom
  // empties it.
  if (profile_.kind == BasicKind::Standard) return 1;
  tagGROUPINFO info{};
  const double* block = binding->GetBlockDataPtr(group, nCurrentFrame, BLOCKKIND_REFERENCE);
  if (!binding->GetGroupInformation(group, &info) || !block) return 0;
  SetStoredReference(block, info.wPoints);
  return 1;
}

int CBasicControl::CalcPoint(framework::tagSOVMES_POINT_RECORD* point, int item, int type) {
  switch (profile_.kind) {
    case BasicKind::Absorbance: return CalcAbsPoint(point, item, type);
    case BasicKind::Reflectance: return CalcRefPoint(point, item);
    default: return 0;
  }
}

void CBasicControl::SetStoredReference(const double* values, size_t count) {
  // The values are copied before the lock is taken, which keeps the locked part down to a swap.
  // The guard is destroyed before copy, so the old values are freed after the unlock.
  std::vector<double> copy = values ? std::vector<double>(values, values + count) : std::vector<double>{};
  std::lock_guard<std::mutex> guard(referenceLock_);
  reference_.swap(copy);
}

std::vector<double> CBasicControl::StoredReference() const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  return reference_;
}

bool CBasicControl::HasStoredReference() const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  return !reference_.empty();
}

size_t CBasicControl::CopyStoredReference(double* out, size_t count) const {
  std::lock_guard<std::mutex> guard(referenceLock_);
  // The shorter length wins: 1024 values asked of a stored 512 copy 512, and the rest of out is
  // not written.
  size_t n = std::min(count, reference_.size());
  if (out) std::copy_n(reference_.begin(), n, out);
  return out ? n : 0;
}

void CBasicControl::StoreReferenceFrom(framework::CSovMesSbMem& pool, int group, int frame) {
  tagGROUPINFO info{};
  const double* block = pool.GetBlockDataPtr(group, frame, BLOCKKIND_REFERENCE);
  if (!pool.GetGroupInformation(group, &info) || !block) {
    SetStoredReference(nullptr, 0);
    return;
  }
  SetStoredReference(block, info.wPoints);
}

}  // namespace orvex::basic
