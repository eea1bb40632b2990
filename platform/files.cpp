/*
 * Reads whole files, replaces them and works on their paths through POSIX calls. Both forms of
 * readRegularFile go through readRegularFileInto, which gets its descriptor from openRegularFile,
 * so one set of checks covers them. Both replace functions go through replaceThrough: a temporary
 * file beside the target is written, optionally flushed, closed and then renamed, in that order.
 * The last refusal is kept per thread, while the host folder override is shared by the process
 * under a mutex.
 */
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

namespace orvex::platform {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be; hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

std::string notRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "not a regular file (a folder)";
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

}  // namespace

int openRegularFile(const std::string& path, std::string* why) {
  if (path.empty()) {
    if (why) *why = "no file name given";
    return -1;
  }
  // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // The check uses the open descriptor and not the path, so the file checked is the very one that
  // will be read, even if the name is replaced meanwhile.
  const bool measured = ::fstat(fd, &st) == 0;
  if (!measured || !S_ISREG(st.st_mode)) {
    // Kept now, because close may change errno.
    const int error = errno;
    ::close(fd);
    if (why) *why = measured ? notRegular(st.st_mode) : std::string(std::strerror(error));
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK served only the open; the caller gets an ordinary blocking descriptor.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool readRegularFileInto(const std::string& path, size_t maxBytes, const std::function<void*(size_t)>& allocate,
                         size_t& done, std::string* why) {
  done = 0;
  int fd = openRegularFile(path, why);
  if (fd < 0) return false;
  // Every failure from here on leaves through fail, which closes the descriptor. Its reason string
  // is built before the close, so errno is still intact when strerror reads it.
  auto fail = [&](const std::string& reason) {
    ::close(fd);
    if (why) *why = reason;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  const auto bytes = static_cast<unsigned long long>(st.st_size);
  // The limit is inclusive: with maxBytes 100, a file of 100 bytes is read and one of 101 is
  // refused before a buffer is requested.
  if (bytes > maxBytes)
    return fail("too large (" + std::to_string(bytes) + " bytes; at most " + std::to_string(maxBytes) + ")");
  const size_t size = static_cast<size_t>(st.st_size);
  char* buffer = nullptr;
  try {
    buffer = static_cast<char*>(allocate ? allocate(size) : nullptr);
  } catch (const std::bad_alloc&) {
    buffer = nullptr;
  }
  // A null result, a bad_alloc and an empty allocate function all end here. An allocator must
  // therefore return a non-null pointer even for an empty file.
  if (!buffer) return fail("no memory for its " + std::to_string(bytes) + " bytes");
  // One read may deliver less than asked: for 10 bytes of which 6 arrive, the next call asks for 4
  // at buffer + 6. Bytes appended after the size was taken are not read.
  while (done < size) {
    ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;  // the file shrank while it was read
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

bool readRegularFile(const std::string& path, std::string& out, std::string* why, size_t maxBytes) {
  out.clear();
  size_t done = 0;
  auto alloc = [&out](size_t size) -> void* {
    out.resize(size);
    return out.data();
  };
  bool ok = readRegularFileInto(path, maxBytes, alloc, done, why);
  // Cuts the string to the bytes really read when the file shrank, and empties it on failure, when
  // it may already have its full size.
  out.resize(ok ? done : 0);
  return ok;
}

bool readRegularFile(const std::string& path, FileImage& out, std::string* why, size_t maxBytes) {
  out = FileImage{};
  size_t done = 0;
  auto alloc = [&out](size_t size) -> void* {
    out.bytes.reset(new char[size + 1]);  // never 0 bytes; not cleared
    return out.bytes.get();
  };
  if (!readRegularFileInto(path, maxBytes, alloc, done, why)) {
    // Frees the buffer that a failed read may have left behind.
    out = FileImage{};
    return false;
  }
  out.size = done;
  return true;
}

namespace {
// One note per thread, so a refusal on a worker thread does not overwrite the one another thread
// is about to show.
thread_local std::string lastRefusal;
}  // namespace

void noteFileRefused(const std::string& path, const std::string& cause) { lastRefusal = path + ": " + cause; }

std::string lastFileRefusal() { return lastRefusal; }

void clearFileRefusal() { lastRefusal.clear(); }

namespace {

// Returns false with errno from the failed write; a short write just continues with the rest, and
// zero bytes succeed without a call.
bool writeAll(int fd, const char* data, size_t bytes) {
  while (bytes > 0) {
    ssize_t n = ::write(fd, data, bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

// The file a write to path replaces: the target of a symbolic link, else path itself.
std::string replacedFile(const std::string& path) {
  // Renaming onto a link would replace the link and leave its target unchanged, so the target is
  // resolved first. A link that cannot be resolved, such as one to a missing file, yields path
  // itself.
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    auto target = std::filesystem::canonical(path, ec);
    if (!ec) return target.string();
  }
  return path;
}

}  // namespace

namespace {

// The temporary file beside target, made and opened for writing.
int openTempBeside(const std::string& target, std::string& temp) {
  std::string folder(folderPart(target));
  // Without a folder part the temporary file goes to the current folder, the same place as the
  // target.
  if (folder.empty()) folder = "./";
  const std::string name(fileNamePart(target));
  static std::atomic<unsigned> serial{0};
  // For "/d/a.txt" in process 42 the first name is "/d/.a.txt.42.0.tmp". O_EXCL refuses a name
  // already in use, for instance one left by an earlier process with the same number, and the next
  // serial is tried. Any other error ends the loop at once with errno set.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes a new file beside the one path names through write(fd), flushes it to disk
// (when sync) and renames it over the old one.
template <typename WriteFn>
bool replaceThrough(const std::string& path, bool sync, WriteFn write) {
  const std::string target = replacedFile(path);
  std::string temp;
  int fd = openTempBeside(target, temp);
  if (fd < 0) return false;
  struct stat old {};
  // The mode given to open is reduced by the umask, so the old file's permission bits are set
  // explicitly. A target that does not exist yet keeps the mode from open.
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // Cleared so that a write callback which gives up without a system error is told apart: errno
  // stays 0 and is reported as EIO.
  errno = 0;
  bool ok = write(fd) && (!sync || ::fsync(fd) == 0);
  int saved = errno ? errno : EIO;
  // Some file systems report a write error only at close, so the close must succeed before the
  // rename may happen.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  // The temporary file lies in the target's folder, so the rename normally stays within one file
  // system, where it swaps the name in one step.
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    // Restored last, since close and unlink may have changed errno.
    errno = saved;
  }
  return ok;
}

}  // namespace

bool replaceFileContents(const std::string& path, const void* data, size_t bytes, bool sync) {
  // Null data with zero bytes is allowed and leaves an empty file.
  if (path.empty() || (!data && bytes > 0)) {
    errno = EINVAL;
    return false;
  }
  return replaceThrough(path, sync, [&](int fd) { return writeAll(fd, static_cast<const char*>(data), bytes); });
}

bool replaceFileContentsWith(const std::string& path, const std::function<bool(const FileWriteFn& write)>& produce,
                             bool sync) {
  if (path.empty() || !produce) {
    errno = EINVAL;
    return false;
  }
  return replaceThrough(path, sync, [&](int fd) {
    // Counts the bytes written so far, which is also the file offset of the next piece: after
    // pieces of 4096 and 100 bytes, the second flush request starts at 4096 and total is 4196.
    size_t total = 0;
    bool ok = produce([&](const void* data, size_t bytes) {
      if (!writeAll(fd, static_cast<const char*>(data), bytes)) return false;
      // With a flush to come, the disk starts on each piece at once (without waiting for it)
      // while the next one is made, so the flush at the end waits for little more than the
      // last piece.
      if (sync && bytes > 0) {
        const int saved = errno;  // a file system without it leaves the whole flush to the end
        ::sync_file_range(fd, static_cast<off_t>(total), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
        errno = saved;
      }
      total += bytes;
      return true;
    });
    return ok && total > 0;
  });
}

std::string tempPath() {
  std::string dir;
  if (const char* t = std::getenv("TMPDIR"); t && *t && isFolder(t)) dir = t;
  else dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string makeTempDir(const std::string& parent, std::string_view prefix) {
  std::string pattern = joinPath(parent, std::string(prefix) + "XXXXXX");
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  return std::string(buf.data());
}

static std::string_view trimSlashes(std::string_view s) {
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  return s;
}

bool isInsideFolder(std::string_view path, std::string_view folder) {
  folder = trimSlashes(folder);
  path = trimSlashes(path);
  // With folder "/tmp", path "/tmp/a" has '/' at index 4 and is inside; "/tmpx" has 'x' there and
  // is not. The size test also keeps that index within path.
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (path.substr(0, folder.size()) != folder) return false;
  // The root keeps its slash after trimming, so the character after it is already part of a name
  // and cannot be tested for '/'.
  if (folder == "/") return true;
  return path[folder.size()] == '/';
}

std::string_view fileNamePart(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view folderPart(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? std::string_view{} : path.substr(0, p + 1);
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out += name;
  return out;
}

std::optional<std::string> findNoCase(std::string_view folder, std::string_view name) {
  std::string dir = folder.empty() ? std::string(".") : std::string(folder);
  std::string exact = joinPath(dir, name);
  struct stat st {};
  // Besides letting the exact name win, this avoids scanning the folder in the common case.
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    // With several names that differ only in case, the first one readdir delivers is taken, and
    // that order is not sorted.
    if (equalsNoCase(e->d_name, name)) {
      found = joinPath(dir, e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string resolveNoCase(const std::string& path) {
  std::string_view folder = folderPart(path);
  std::string_view name = fileNamePart(path);
  // A path that ends in a separator names no last component to match.
  if (name.empty()) return path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return path;
  std::string dir = folder.empty() ? std::string(".") : std::string(folder);
  // For a bare name the search runs in "." and gives "./Name"; the folder is stripped again so
  // that the result stays a bare name like the input. Only the last component is matched without
  // case; the folder must exist as written.
  if (auto hit = findNoCase(dir, name)) return folder.empty() ? std::string(fileNamePart(*hit)) : *hit;
  return path;
}

namespace {
std::mutex hostFolderLock;
std::string hostFolderOverride;
}  // namespace

std::string hostProgramFolder() {
  {
    std::lock_guard<std::mutex> g(hostFolderLock);
    // The override is returned as a copy made under the lock.
    if (!hostFolderOverride.empty()) return hostFolderOverride;
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

void setHostProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> g(hostFolderLock);
  hostFolderOverride = folder;
  // The final slash is added here once, so hostProgramFolder can return the override as it is. An
  // empty folder gets none, or it would no longer restore the executable's folder.
  if (!folder.empty() && folder.back() != '/') hostFolderOverride += '/';
}

}  // namespace orvex::platform
