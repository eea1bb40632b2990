// The whole-file routines (see util_files.h).
#include "framework/tables/util_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/cnumber.h"
#include "platform/files.h"

namespace orvex::framework {
namespace {

// Writes the bytes to a new file beside the one path names and renames it over that file:
// the old contents stay whole until the new ones are complete on disk.
bool replaceContents(const std::string& path, const char* data, size_t bytes) {
  return platform::replaceFileContents(path, data, bytes);
}

}  // namespace

// A short file still answers TRUE: asking for 100 bytes of a 40-byte file stores 40 in *read, so
// the caller has to compare the count. An empty file, or a bytes value of 0 or less, answers FALSE
// and leaves *read as it was.
BOOL ReadWholeFile(const char* path, void* buffer, int bytes, int* read) {
  if (!path || !*path || !buffer) return FALSE;
  int fd = platform::openRegularFile(path);
  if (fd < 0) return FALSE;
  int total = 0;
  while (total < bytes) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + total, static_cast<size_t>(bytes - total));
    // A signal that interrupts the call is no failure, so the read is repeated; the end of the
    // file and real errors leave the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  ::close(fd);
  if (total <= 0) return FALSE;
  if (read) *read = total;
  return TRUE;
}

BOOL WriteWholeFile(const char* path, const void* data, size_t bytes, size_t* written) {
  if (!path || !*path || !data || bytes == 0) return FALSE;
  if (!replaceContents(path, static_cast<const char*>(data), bytes)) return FALSE;
  if (written) *written = bytes;
  return TRUE;
}

BOOL FileExists(const char* path) {
  if (!path || !*path) return FALSE;
  int fd = platform::openRegularFile(path);
  if (fd < 0) return FALSE;
  ::close(fd);
  return TRUE;
}

// -1 stands for a null or empty path; a file that cannot be opened gives 0, the same as an empty
// one, which is why CopyFileOver asks FileExists first.
long FileSize(const char* path) {
  if (!path || !*path) return -1;
  struct stat st {};
  int fd = platform::openRegularFile(path);
  if (fd < 0) return 0;
  long size = ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
  ::close(fd);
  return size;
}

bool CopyFileOver(const std::string& source, const std::string& target, std::string* error) {
  auto fail = [&](const char* what) {
    if (error)
      *error = platform::strformatC("%s \"%s\" -> \"%s\": %s", what, source.c_str(), target.c_str(),
                                    std::strerror(errno ? errno : EIO));
    return false;
  };
  // Cleared so that an older errno cannot end up in the message; a failure that sets none, such as
  // an empty source path, is then reported as EIO.
  errno = 0;
  if (!FileExists(source.c_str())) return fail("Cannot read");
  long size = FileSize(source.c_str());
  // The extra byte keeps data() non-null for an empty source, which skips the read and is written
  // as zero bytes.
  std::vector<char> bytes(static_cast<size_t>(std::max(size, 0L)) + 1);
  int read = 0;
  if (size > 0 && (!ReadWholeFile(source.c_str(), bytes.data(), static_cast<int>(size), &read) || read != size))
    return fail("Cannot read");
  if (!replaceContents(target, bytes.data(), static_cast<size_t>(std::max(size, 0L)))) return fail("Cannot write");
  return true;
}

}  // namespace orvex::framework
