// The single-instance rule: a named lock that the operating system releases when the
// process that holds it ends, however it ends (an flock on a file in the user's runtime
// folder, or the temporary folder when there is none).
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

  // The lock file of a name: $XDG_RUNTIME_DIR (when it is a folder) or the temporary
  // folder, with the name made safe as a file name and ".lock" appended.
  static std::string lockPath(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace orvex::platform
