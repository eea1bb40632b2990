// The data pool beside the running program as the host reaches it: its C entry points,
// bound once, and its initialisation, done once per process (a second one would drop
// every group the tests made).
#pragma once

#include "orvex/datapool.h"
#include "platform/binding.h"

namespace orvex::test {

struct PoolEntries {
  PFN_Datapool_Initialize Initialize = nullptr;
  PFN_Datapool_CreateGroupID CreateGroupID = nullptr;
  PFN_Datapool_DeleteGroupID DeleteGroupID = nullptr;
  PFN_Datapool_AllocGroup AllocGroup = nullptr;
  PFN_Datapool_ClearGroup ClearGroup = nullptr;
  PFN_Datapool_GetGroupCount GetGroupCount = nullptr;
  PFN_Datapool_GetGroupIDFromIndex GetGroupIDFromIndex = nullptr;
  PFN_Datapool_GetGroupDataPtr GetGroupDataPtr = nullptr;
  PFN_Datapool_SetGroupData SetGroupData = nullptr;
  PFN_Datapool_GetGroupInformation GetGroupInformation = nullptr;
  PFN_Datapool_SetGroupInformation SetGroupInformation = nullptr;
  PFN_Datapool_SetBlockData SetBlockData = nullptr;
  PFN_Datapool_GetBlockDataPtr GetBlockDataPtr = nullptr;
  PFN_Datapool_DeleteBlockData DeleteBlockData = nullptr;
  bool complete() const {
    return Initialize && CreateGroupID && DeleteGroupID && AllocGroup && ClearGroup && GetGroupCount &&
           GetGroupIDFromIndex && GetGroupDataPtr && SetGroupData && GetGroupInformation && SetGroupInformation &&
           SetBlockData && GetBlockDataPtr && DeleteBlockData;
  }
};

inline const PoolEntries& Pool() {
  static const PoolEntries entries = [] {
    PoolEntries e;
    static auto lib =
        platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&Pool)), "Datapool.dll");
    if (!lib) return e;
#define ORVEX_POOL_ENTRY(name) e.name = lib->entryAs<PFN_Datapool_##name>("Datapool_" #name)
    ORVEX_POOL_ENTRY(Initialize);
    ORVEX_POOL_ENTRY(CreateGroupID);
    ORVEX_POOL_ENTRY(DeleteGroupID);
    ORVEX_POOL_ENTRY(AllocGroup);
    ORVEX_POOL_ENTRY(ClearGroup);
    ORVEX_POOL_ENTRY(GetGroupCount);
    ORVEX_POOL_ENTRY(GetGroupIDFromIndex);
    ORVEX_POOL_ENTRY(GetGroupDataPtr);
    ORVEX_POOL_ENTRY(SetGroupData);
    ORVEX_POOL_ENTRY(GetGroupInformation);
    ORVEX_POOL_ENTRY(SetGroupInformation);
    ORVEX_POOL_ENTRY(SetBlockData);
    ORVEX_POOL_ENTRY(GetBlockDataPtr);
    ORVEX_POOL_ENTRY(DeleteBlockData);
#undef ORVEX_POOL_ENTRY
    return e;
  }();
  return entries;
}

// The host's part: the pool initialised once; true when it answered 1 and every entry the
// host uses is there.
inline bool InitialiseDataPool() {
  static const bool ok = Pool().complete() && Pool().Initialize() == 1;
  return ok;
}

}  // namespace orvex::test
