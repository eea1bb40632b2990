// Paths a file reader must refuse at once, each ending in the reader's own file name: a
// folder, a FIFO, a device that reads without end (/dev/zero), a loop of symbolic links and
// a sparse file far larger than any reader takes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace orvex::test {

struct BadPath {
  const char* kind;
  std::string path;
};

// The paths, made inside dir; the sparse file is bytes long (3 GiB unless given).
inline std::vector<BadPath> badPaths(const TempFolder& dir, const std::string& name,
                                     unsigned long long bytes = 3ull << 30) {
  std::vector<BadPath> out;
  const std::string folder = dir.file("folder/" + name);
  std::filesystem::create_directories(folder);
  out.push_back({"folder", folder});
  std::filesystem::create_directories(dir.file("fifo"));
  const std::string fifo = dir.file("fifo/" + name);
  ::mkfifo(fifo.c_str(), 0600);
  out.push_back({"FIFO", fifo});
  out.push_back({"/dev/zero", "/dev/zero"});
  std::filesystem::create_directories(dir.file("loop"));
  const std::string loop = dir.file("loop/" + name), other = dir.file("loop/other");
  ::symlink(other.c_str(), loop.c_str());
  ::symlink(loop.c_str(), other.c_str());
  out.push_back({"symlink loop", loop});
  std::filesystem::create_directories(dir.file("huge"));
  const std::string huge = dir.file("huge/" + name);
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (fd >= 0) ::close(fd);
  out.push_back({sized ? "huge sparse file" : "huge sparse file (could not be made)", huge});
  return out;
}

// The reason the platform's reader gives for a bad path, for a reader whose bound is
// maxBytes.
inline std::string badPathReason(const BadPath& bad, size_t maxBytes, unsigned long long bytes = 3ull << 30) {
  const std::string kind = bad.kind;
  if (kind == "folder") return "not a regular file (a folder)";
  if (kind == "FIFO") return "not a regular file (a FIFO)";
  if (kind == "/dev/zero") return "not a regular file (a device)";
  if (kind == "symlink loop") return "Too many levels of symbolic links";
  return "too large (" + std::to_string(bytes) + " bytes; at most " + std::to_string(maxBytes) + ")";
}

}  // namespace orvex::test
