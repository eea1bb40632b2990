#include "platform/hostos/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace orvex::platform {

namespace {

// A folder of this user's alone: it exists (made 0700 when missing), is no symbolic link, is
// owned by the user and open to nobody else.
bool privateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Where the lock files live: the user's runtime folder, else the user's cache folder, else a
// folder of the user's own inside the temporary folder; never a folder other users can
// write to, so that nobody else can take or block the lock. Empty when none is usable.
std::string lockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && isFolder(runtime))
    return runtime;
  std::string cache;
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c && c[0] == '/') cache = c;
  else if (const char* home = std::getenv("HOME"); home && *home && isFolder(home)) cache = joinPath(home, ".cache");
  if (!cache.empty() && privateFolder(cache)) return cache;
  std::string own = tempPath() + "orvex-" + std::to_string(::geteuid());
  return privateFolder(own) ? own : std::string();
}

}  // namespace

std::string InstanceLock::lockPath(const std::string& name) {
  std::string folder = lockFolder();
  if (folder.empty()) return std::string();
  std::string file;
  for (char ch : name) file += (ch == '/' || ch == '\\' || ch == '\0') ? '_' : ch;
  return joinPath(folder, file + ".lock");
}

bool InstanceLock::acquire(const std::string& name) {
  release();
  std::string path = lockPath(name);
  if (path.empty()) return false;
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
