// The calls of "GPIB-32.DLL" (include/orvex/gpib.h) for a deliverable that binds the
// library at run time: loaded from a folder (the caller's own) on the first call, or, when
// that folder has none, the copy the process has loaded already; each call resolved by
// name. A library or call that cannot be found answers as a failed call
// does: ERR with EDVR, and -1 for ibfind and ibdev. Safe from any thread; each call hands
// back the status the library kept for the calling thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/gpib/backend.h"

namespace orvex::gpib {

class Api {
 public:
  // folder: where "GPIB-32.DLL" is looked for (see platform/binding.h).
  explicit Api(std::string folder);
  ~Api();
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;

  // True when the library was found (loads it when not yet tried).
  bool available();

  // Descriptor (negative on failure); st gets the call's status.
  int find(const char* name, Status* st = nullptr);
  int dev(int boardIndex, int pad, int sad, int tmo, int eot, int eos, Status* st = nullptr);
  Status clr(int ud);
  Status wrt(int ud, const void* buffer, long count);
  Status rd(int ud, void* buffer, long count);
  Status tmo(int ud, int code);
  Status onl(int ud, int online);
  Status rsp(int ud, char* statusByte);
  Status ask(int ud, int option, int* value);
  Status config(int ud, int option, int value);
  Status sre(int ud, int value);
  Status loc(int ud);

 private:
  struct Calls;
  Calls& calls();
  Status status(int sta) const;

  std::string folder_;
  std::once_flag once_;
  std::unique_ptr<platform::Library> lib_;
  void* loaded_ = nullptr;  // the process's copy, when the folder has none
  std::unique_ptr<Calls> calls_;
};

}  // namespace orvex::gpib
