// The binding of the data pool: the library "Datapool.dll" (libDatapool.so beside the
// module) is loaded by name, all 25 Datapool_ entry points must resolve, and each entry
// point the framework calls has one thin wrapper. A wrapper whose entry point is not
// resolved (nothing bound) calls nothing and answers its failure value, so framework code
// running unbound sees empty results. The wrappers keep no state: they may be called
// from the user-interface thread and from the device's worker threads.
#pragma once

#include <memory>

#include "orvex/datapool.h"

namespace orvex::platform {
class Library;
}

namespace orvex::framework {

// The 25 names in the order they are looked up.
inline constexpr int kDatapoolEntryCount = 25;
extern const char* const kDatapoolEntryNames[kDatapoolEntryCount];

class CSovMesSbMem {
 public:
  CSovMesSbMem();
  virtual ~CSovMesSbMem();
  CSovMesSbMem(const CSovMesSbMem&) = delete;
  CSovMesSbMem& operator=(const CSovMesSbMem&) = delete;

  // 0 when bound (a second Load while bound keeps the first binding, whatever the name);
  // -1 for a null name, a library that does not load or one that lacks any of the 25
  // names (it is released again).
  int Load(const char* fileName);
  // Releases the library; always 0.
  int Free();
  BOOL IsLoaded() const;

  int GetDLLVersion(char* buffer, int length);                      // -1 unbound
  int GetDLLDate(char* buffer, int length);                         // -1
  int CreateGroupID();                                              // -1
  BOOL DeleteGroupID(int id);                                       // 0
  BOOL AllocGroup(int id, const tagGROUPINFO* info);                // 0
  BOOL ClearGroup(int id);                                          // 0
  BOOL CopyGroup(int source, int target);                           // 0
  double* GetGroupDataPtr(int id, int item);                        // null
  BOOL GetGroupData(int id, void* buffer, int size, int item);      // 0; copies the item out
  BOOL SetGroupData(int id, int item, const void* data, int size);  // 0
  int SetBlockData(int id, int index, const void* data, int size, int kind);  // -1
  int GetBlockCount(int id, int kind);                              // -1
  int GetBlockMaxCount(int id);                                     // -1
  BOOL DeleteBlockData(int id, int index);                          // 0
  int SetBlock(int id, int index, int points, const double* k10, const double* k11, const double* k12,
               const double* k13, const double* k14, const double* k15, const double* k16, double time);  // -1
  double* GetBlockDataPtr(int id, int index, int kind);             // null
  BOOL GetBlockData(int id, int index, void* buffer, int size, int kind);  // 0; copies the block out
  BOOL GetGroupInformation(int id, tagGROUPINFO* out);              // 0
  BOOL SetGroupInformation(int id, const tagGROUPINFO* info);       // 0

  // Adds delta to each nonzero per-kind block count (kinds 10 to 16 and 100 to 105) and
  // writes the information back; 1 when written. A count that would leave 0..65535 is
  // refused: 0, and nothing is written.
  BOOL AddBlockCount(int id, short delta);

 private:
  template <typename Fn, typename R, typename... Args>
  R call(int index, R failure, Args... args) const {
    Fn fn = reinterpret_cast<Fn>(entries_[index]);
    return fn ? fn(args...) : failure;
  }
  void clear();

  std::unique_ptr<platform::Library> library_;
  void* entries_[kDatapoolEntryCount] = {};
};

}  // namespace orvex::framework
