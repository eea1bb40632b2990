// The single-instance rule: a named lock that the operating system releases when the
// process that holds it ends, however it ends (an flock on a file in a folder of the user's
// own: the runtime folder, else the cache folder, else a private folder in the temporary
// folder).
#pragma once

#include <string>

#include "platform/export.h"

namespace orvex::platform {

class ORVEX_PLATFORM_API InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock of that name; false when another process (or another InstanceLock in
  // this one) holds it or the lock file cannot be made.
  bool acquire(const std::string& name);
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // The lock file of a name: in $XDG_RUNTIME_DIR when it is a folder, else in the user's
  // cache folder ($XDG_CACHE_HOME or ~/.cache), else in "orvex-<uid>" of the temporary folder
  // (each made 0700 when missing and used only when it is the user's own and closed to
  // others), with the name made safe as a file name and ".lock" appended. Empty when no
  // such folder can be had.
  static std::string lockPath(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace orvex::platform
