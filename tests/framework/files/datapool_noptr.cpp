// A data pool that hands out no array pointers: every name goes to the real data pool
// beside this library, except Datapool_GetGroupDataPtr and Datapool_GetBlockDataPtr, which
// answer null (as a pool that keeps its arrays elsewhere would).
#include <dlfcn.h>

#include <string>

#include "orvex/datapool.h"

namespace {

// Stands in front of the real data pool and passes calls on to it, but answers null where a caller
// asks for a direct array pointer, which makes the caller copy the data instead. This function
// finds the real library in the folder of this one, opens it once and looks a name up on each
// call; forward() casts the address to the matching function type and calls it. The pool's state
// lives in the real library, so group numbers made through here are valid for others in the
// process that use the same library file.
void* real(const char* name) {
  static void* lib = [] {
    // Runs once, at the first call; a failed open is remembered too and not tried again.
    Dl_info self{};
    // Looks up the address of this very function, which gives the path of the library that
    // contains it.
    dladdr(reinterpret_cast<void*>(&real), &self);
    std::string path = self.dli_fname ? self.dli_fname : "";
    // Keeps the folder with its slash: "/opt/x/libA.so" gives "/opt/x/libDatapool.so". With no
    // slash, npos + 1 wraps to 0, the folder is empty and the loader searches for the bare name.
    path = path.substr(0, path.find_last_of('/') + 1) + "libDatapool.so";
    // RTLD_LOCAL keeps the real library's symbols, which have the same names as the ones below,
    // out of the global lookup.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return lib ? dlsym(lib, name) : nullptr;
}

// Fn is named by the caller and the arguments are deduced and passed by value; pointers go through
// as they are, so the real pool writes straight into the caller's buffers.
template <typename Fn, typename... Args>
auto forward(const char* name, Args... args) {
  return reinterpret_cast<Fn>(real(name))(args...);
}

}  // namespace

extern "C" {
// Each wrapper names its function twice, as a type and as a string. The cast hides a mismatch from
// the compiler, so the two must be kept the same by hand.
ORVEX_EXPORT int Datapool_Initialize(void) { return forward<PFN_Datapool_Initialize>("Datapool_Initialize"); }
ORVEX_EXPORT int Datapool_Terminate(void) { return forward<PFN_Datapool_Terminate>("Datapool_Terminate"); }
ORVEX_EXPORT int Datapool_CreateGroupID(void) { return forward<PFN_Datapool_CreateGroupID>("Datapool_CreateGroupID"); }
ORVEX_EXPORT int Datapool_DeleteGroupID(int g) { return forward<PFN_Datapool_DeleteGroupID>("Datapool_DeleteGroupID", g); }
ORVEX_EXPORT int Datapool_AllocGroup(int g, const tagGROUPINFO* i) {
  return forward<PFN_Datapool_AllocGroup>("Datapool_AllocGroup", g, i);
}
ORVEX_EXPORT int Datapool_ClearGroup(int g) { return forward<PFN_Datapool_ClearGroup>("Datapool_ClearGroup", g); }
ORVEX_EXPORT int Datapool_CopyGroup(int s, int d) { return forward<PFN_Datapool_CopyGroup>("Datapool_CopyGroup", s, d); }
ORVEX_EXPORT int Datapool_GetGroupCount(void) { return forward<PFN_Datapool_GetGroupCount>("Datapool_GetGroupCount"); }
ORVEX_EXPORT int Datapool_GetGroupIDFromIndex(int i) {
  return forward<PFN_Datapool_GetGroupIDFromIndex>("Datapool_GetGroupIDFromIndex", i);
}
ORVEX_EXPORT int Datapool_GetGroupData(int g, void* b, int n, int item) {
  return forward<PFN_Datapool_GetGroupData>("Datapool_GetGroupData", g, b, n, item);
}
// Null whatever the group or item, so callers have to fall back on Datapool_GetGroupData, which is
// forwarded.
ORVEX_EXPORT void* Datapool_GetGroupDataPtr(int, int) { return nullptr; }
ORVEX_EXPORT int Datapool_SetGroupData(int g, const void* s, int n, int item) {
  return forward<PFN_Datapool_SetGroupData>("Datapool_SetGroupData", g, s, n, item);
}
ORVEX_EXPORT int Datapool_GetGroupInformation(int g, tagGROUPINFO* o) {
  return forward<PFN_Datapool_GetGroupInformation>("Datapool_GetGroupInformation", g, o);
}
ORVEX_EXPORT int Datapool_SetGroupInformation(int g, const tagGROUPINFO* i) {
  return forward<PFN_Datapool_SetGroupInformation>("Datapool_SetGroupInformation", g, i);
}
ORVEX_EXPORT int Datapool_GetDLLVersion(char* b, int n) {
  return forward<PFN_Datapool_GetDLLVersion>("Datapool_GetDLLVersion", b, n);
}
ORVEX_EXPORT int Datapool_GetDLLDate(char* b, int n) { return forward<PFN_Datapool_GetDLLDate>("Datapool_GetDLLDate", b, n); }
ORVEX_EXPORT int Datapool_SetBlockData(int g, int i, const void* s, int n, int k) {
  return forward<PFN_Datapool_SetBlockData>("Datapool_SetBlockData", g, i, s, n, k);
}
ORVEX_EXPORT int Datapool_GetBlockData(int g, int i, void* b, int n, int k) {
  return forward<PFN_Datapool_GetBlockData>("Datapool_GetBlockData", g, i, b, n, k);
}
// The block counterpart: the data remains reachable through Datapool_GetBlockData.
ORVEX_EXPORT void* Datapool_GetBlockDataPtr(int, int, int) { return nullptr; }
// The seven arrays share one type, so a swapped pair would compile; their order must match the
// real function.
ORVEX_EXPORT int Datapool_SetBlock(int g, int i, int p, const double* a, const double* b, const double* c,
                                   const double* d, const double* e, const double* f, const double* h, double v) {
  return forward<PFN_Datapool_SetBlock>("Datapool_SetBlock", g, i, p, a, b, c, d, e, f, h, v);
}
ORVEX_EXPORT int Datapool_GetBlock(int g, int i, int p, double* a, double* b, double* c, double* d, double* e,
                                   double* f, double* h, double* v) {
  return forward<PFN_Datapool_GetBlock>("Datapool_GetBlock", g, i, p, a, b, c, d, e, f, h, v);
}
ORVEX_EXPORT int Datapool_DeleteBlockData(int g, int i) {
  return forward<PFN_Datapool_DeleteBlockData>("Datapool_DeleteBlockData", g, i);
}
ORVEX_EXPORT int Datapool_SetBlockCount(int g, int k, int c) {
  return forward<PFN_Datapool_SetBlockCount>("Datapool_SetBlockCount", g, k, c);
}
ORVEX_EXPORT int Datapool_GetBlockCount(int g, int k) {
  return forward<PFN_Datapool_GetBlockCount>("Datapool_GetBlockCount", g, k);
}
ORVEX_EXPORT int Datapool_GetBlockMaxCount(int g) {
  return forward<PFN_Datapool_GetBlockMaxCount>("Datapool_GetBlockMaxCount", g);
}
}
