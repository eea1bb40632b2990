// A data-pool group that lives for one operation: created by the constructor, deleted by
// the destructor on every path.
#pragma once

#include "framework/core/sbmem.h"

namespace orvex::framework {

class TempGroup {
 public:
  explicit TempGroup(CSovMesSbMem& pool) : pool_(pool), id_(pool.CreateGroupID()) {}
  ~TempGroup() {
    if (id_ > 0) pool_.DeleteGroupID(id_);
  }
  TempGroup(const TempGroup&) = delete;
  TempGroup& operator=(const TempGroup&) = delete;
  int id() const { return id_; }
  bool valid() const { return id_ > 0; }

 private:
  CSovMesSbMem& pool_;
  int id_;
};

}  // namespace orvex::framework
