/*
 * Binds a data pool library at run time and forwards the framework's calls to it. Load looks up
 * every name of the table and keeps the addresses in entries_, and each wrapper passes its
 * position to call, which casts the address to the matching function type or answers the failure
 * value when the slot is null. The name table, the position constants and entries_ therefore share
 * one numbering and must change together. AddBlockCount is the one method with logic of its own,
 * built on two of the wrappers.
 */
#include "framework/core/sbmem.h"

#include "platform/binding.h"

namespace orvex::framework {

// The order fixes the slot in entries_: the fifth name, Datapool_CreateGroupID, lands in slot 4,
// which is eCreate. A name inserted in the middle shifts every later position.
const char* const kDatapoolEntryNames[kDatapoolEntryCount] = {
    "Datapool_GetDLLVersion",     "Datapool_GetDLLDate",       "Datapool_Initialize",
    "Datapool_Terminate",         "Datapool_CreateGroupID",    "Datapool_DeleteGroupID",
    "Datapool_AllocGroup",        "Datapool_ClearGroup",       "Datapool_CopyGroup",
    "Datapool_GetGroupCount",     "Datapool_GetGroupIDFromIndex", "Datapool_GetGroupData",
    "Datapool_GetGroupDataPtr",   "Datapool_SetGroupData",     "Datapool_GetBlockData",
    "Datapool_SetBlockData",      "Datapool_GetBlockCount",    "Datapool_SetBlockCount",
    "Datapool_GetBlockMaxCount",  "Datapool_DeleteBlockData",  "Datapool_GetBlock",
    "Datapool_SetBlock",          "Datapool_GetBlockDataPtr",  "Datapool_GetGroupInformation",
    "Datapool_SetGroupInformation"};

namespace {
// Positions in kDatapoolEntryNames.
enum : int {
  // Positions without a wrapper, such as 2 and 3, have no constant here, yet Load still requires
  // their names. A wrong number would compile and call another function through the wrong
  // signature.
  eVersion = 0, eDate = 1, eCreate = 4, eDelete = 5, eAlloc = 6, eClear = 7, eCopy = 8, eGetGroupData = 11, eGroupPtr = 12,
  eSetGroupData = 13, eGetBlockData = 14, eSetBlockData = 15, eBlockCount = 16, eMaxCount = 18, eDeleteBlock = 19, eSetBlock = 21,
  eBlockPtr = 22, eGetInfo = 23, eSetInfo = 24
};
}  // namespace

CSovMesSbMem::CSovMesSbMem() = default;
CSovMesSbMem::~CSovMesSbMem() { Free(); }

void CSovMesSbMem::clear() {
  for (void*& e : entries_) e = nullptr;
}

int CSovMesSbMem::Load(const char* fileName) {
  // Replacing a bound library would leave callers with pointers into the old one, so a bound
  // object is left as it is.
  if (library_) return 0;
  if (!fileName) return -1;
  // The address of an object in this module tells which folder the module lies in, so the current
  // directory plays no part.
  std::string folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&kDatapoolEntryNames));
  auto lib = platform::Library::load(folder, fileName);
  if (!lib) return -1;
  // Slots are filled while the library is still held by the local lib. On a missing name the
  // filled slots are cleared, and lib releases the library on return.
  for (int i = 0; i < kDatapoolEntryCount; ++i) {
    entries_[i] = lib->entry(kDatapoolEntryNames[i]);
    if (!entries_[i]) {
      clear();
      return -1;
    }
  }
  // Ownership moves last, so IsLoaded answers true only when the whole table is resolved.
  library_ = std::move(lib);
  return 0;
}

int CSovMesSbMem::Free() {
  // The addresses go before the library that holds their code, so no slot points into an unloaded
  // library.
  clear();
  library_.reset();
  return 0;
}

BOOL CSovMesSbMem::IsLoaded() const { return library_ != nullptr; }

int CSovMesSbMem::GetDLLVersion(char* b, int n) { return call<PFN_Datapool_GetDLLVersion>(eVersion, -1, b, n); }
int CSovMesSbMem::GetDLLDate(char* b, int n) { return call<PFN_Datapool_GetDLLDate>(eDate, -1, b, n); }
int CSovMesSbMem::CreateGroupID() { return call<PFN_Datapool_CreateGroupID>(eCreate, -1); }
BOOL CSovMesSbMem::DeleteGroupID(int id) { return call<PFN_Datapool_DeleteGroupID>(eDelete, 0, id); }
BOOL CSovMesSbMem::AllocGroup(int id, const tagGROUPINFO* info) {
  return call<PFN_Datapool_AllocGroup>(eAlloc, 0, id, info);
}
BOOL CSovMesSbMem::ClearGroup(int id) { return call<PFN_Datapool_ClearGroup>(eClear, 0, id); }
BOOL CSovMesSbMem::CopyGroup(int s, int t) { return call<PFN_Datapool_CopyGroup>(eCopy, 0, s, t); }
// call deduces its result type from the failure value. A bare nullptr would make that type
// nullptr_t, hence the cast to void*.
double* CSovMesSbMem::GetGroupDataPtr(int id, int item) {
  return static_cast<double*>(call<PFN_Datapool_GetGroupDataPtr>(eGroupPtr, static_cast<void*>(nullptr), id, item));
}
// The entry point takes item last, while this wrapper takes it second.
BOOL CSovMesSbMem::SetGroupData(int id, int item, const void* data, int size) {
  return call<PFN_Datapool_SetGroupData>(eSetGroupData, 0, id, data, size, item);
}
int CSovMesSbMem::SetBlockData(int id, int index, const void* data, int size, int kind) {
  return call<PFN_Datapool_SetBlockData>(eSetBlockData, -1, id, index, data, size, kind);
}
int CSovMesSbMem::GetBlockCount(int id, int kind) { return call<PFN_Datapool_GetBlockCount>(eBlockCount, -1, id, kind); }
int CSovMesSbMem::GetBlockMaxCount(int id) { return call<PFN_Datapool_GetBlockMaxCount>(eMaxCount, -1, id); }
BOOL CSovMesSbMem::DeleteBlockData(int id, int index) {
  return call<PFN_Datapool_DeleteBlockData>(eDeleteBlock, 0, id, index);
}
int CSovMesSbMem::SetBlock(int id, int index, int points, const double* k10, const double* k11, const double* k12,
                           const double* k13, const double* k14, const double* k15, const double* k16, double time) {
  return call<PFN_Datapool_SetBlock>(eSetBlock, -1, id, index, points, k10, k11, k12, k13, k14, k15, k16, time);
}
BOOL CSovMesSbMem::GetGroupData(int id, void* buffer, int size, int item) {
  return call<PFN_Datapool_GetGroupData>(eGetGroupData, 0, id, buffer, size, item);
}
BOOL CSovMesSbMem::GetBlockData(int id, int index, void* buffer, int size, int kind) {
  return call<PFN_Datapool_GetBlockData>(eGetBlockData, 0, id, index, buffer, size, kind);
}
double* CSovMesSbMem::GetBlockDataPtr(int id, int index, int kind) {
  return static_cast<double*>(call<PFN_Datapool_GetBlockDataPtr>(eBlockPtr, static_cast<void*>(nullptr), id, index, kind));
}
BOOL CSovMesSbMem::GetGroupInformation(int id, tagGROUPINFO* out) {
  return call<PFN_Datapool_GetGroupInformation>(eGetInfo, 0, id, out);
}
BOOL CSovMesSbMem::SetGroupInformation(int id, const tagGROUPINFO* info) {
  return call<PFN_Datapool_SetGroupInformation>(eSetInfo, 0, id, info);
}

BOOL CSovMesSbMem::AddBlockCount(int id, short delta) {
  tagGROUPINFO info{};
  if (!GetGroupInformation(id, &info)) return 0;
  // The pointers refer to the local copy, so a refusal halfway through the loop leaves the pool's
  // own information as it was.
  uint16_t* counts[13] = {&info.wSampleCount, &info.wResultCount, &info.wReferenceCount, &info.wResult2Count,
                          &info.wResult3Count, &info.wEmissionCount, &info.wDarkCount};
  for (int i = 0; i < 6; ++i) counts[7 + i] = &info.wExtraCount[i];
  for (uint16_t* c : counts) {
    // A kind without blocks stays without blocks, even when delta is positive.
    if (*c == 0) continue;
    // The sum is made in int, where it can't wrap: 65535 + 1 gives 65536 and 3 - 4 gives -1, and
    // both are refused.
    int next = *c + delta;
    if (next < 0 || next > 0xFFFF) return 0;
    *c = static_cast<uint16_t>(next);
  }
  return SetGroupInformation(id, &info) ? 1 : 0;
}

}  // namespace orvex::framework
