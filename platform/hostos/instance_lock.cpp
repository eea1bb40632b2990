#include "platform/hostos/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"

namespace orvex::platform {

std::string InstanceLock::lockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime && isFolder(runtime) ? std::string(runtime) : tempPath();
  std::string file;
  for (char ch : name) file += (ch == '/' || ch == '\\' || ch == '\0') ? '_' : ch;
  return joinPath(folder, file + ".lock");
}

bool InstanceLock::acquire(const std::string& name) {
  release();
  std::string path = lockPath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the lock; the file stays for the next start
  fd_ = -1;
  path_.clear();
}

}  // namespace orvex::platform
