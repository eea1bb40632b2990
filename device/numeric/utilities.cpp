// Memory, file, ini and sound helpers of the device module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/numeric/numeric.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/cnumber.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace pf = orvex::platform;

// Takes the block from the C heap whichever branch runs, so FreeLockedMemory can hand it to free
// without knowing the flags. Only the GMEM_ZEROINIT bit is looked at; other bits change nothing.
void* AllocLockedMemory(UINT flags, size_t bytes) {
  // A request for nothing still gives a block that FreeLockedMemory takes back.
  size_t size = bytes ? bytes : 1;
  return (flags & GMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
}

void FreeLockedMemory(void* memory) { std::free(memory); }

namespace {

bool hasText(const char* text) { return text && *text; }

// Opens an existing regular file for reading without waiting on a FIFO; -1 for anything else.
int openForReading(const char* path) { return pf::openRegularFile(pf::resolveNoCase(path)); }

}  // namespace

// Sets *written to 0 before the checks, so a refused or failed call also leaves a defined count.
// The file is replaced whole or not at all, so the count ends as either 0 or length.
BOOL WriteBufferToFile(const char* path, const void* data, int length, int* written) {
  if (written) *written = 0;
  if (!hasText(path) || !data || length <= 0) return 0;
  // A new file beside the old one, renamed over it when complete: a failed write leaves the
  // old contents whole, and a symbolic link is never truncated through.
  if (!pf::replaceFileContents(pf::resolveNoCase(path), data, static_cast<size_t>(length))) return 0;
  if (written) *written = length;
  return length > 0;
}

// Answers by really opening the file and closing it again, so a file this process may not read
// counts as absent.
BOOL FileExists(const char* path) {
  if (!hasText(path)) return 0;
  int fd = openForReading(path);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

// Measures the opened descriptor, not the path, so the size belongs to the very file that opened.
// A result of 0 can therefore mean an empty file or one that did not open; only a missing path
// gives -1.
long GetFileSizeByName(const char* path) {
  if (!hasText(path)) return -1;
  int fd = openForReading(path);
  if (fd < 0) return 0;
  struct stat st {};
  long size = ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
  ::close(fd);
  return size;
}

namespace {

// Looks for name in one folder, ignoring case, and skips matches that are not files. The result is
// absolute and normalized, so a hit in "." comes back without the dot.
std::optional<std::string> findFileIn(const std::string& folder, std::string_view name) {
  auto found = pf::findNoCase(folder.empty() ? "." : folder, name);
  if (!found || !pf::isFile(*found)) return std::nullopt;
  std::error_code ec;
  auto full = std::filesystem::absolute(*found, ec);
  if (ec) return std::nullopt;
  return full.lexically_normal().string();
}

// The order of this list is the search priority, because SearchFileInDirectory stops at the first
// hit.
std::vector<std::string> standardSearchFolders() {
  std::vector<std::string> folders;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(exe.parent_path().string());
  folders.push_back(".");
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    size_t from = 0;
    // The bound is inclusive so that the last entry, which no colon follows, goes through the same
    // steps. For "a:b" from runs 0, 2, 4: "a" and "b" are added and 4 > 3 ends the loop.
    while (from <= list.size()) {
      size_t to = list.find(':', from);
      if (to == std::string::npos) to = list.size();
      // An empty entry names the current folder, already searched.
      if (to > from) folders.push_back(list.substr(from, to - from));
      from = to + 1;
    }
  }
  return folders;
}

}  // namespace

BOOL SearchFileInDirectory(const char* path, char* out, int outSize) {
  if (!hasText(path) || !out || outSize < 1) return 0;
  std::string_view name = pf::fileNamePart(path);
  if (name.empty()) return 0;
  std::string folder(pf::folderPart(path));
  std::optional<std::string> found;
  if (!folder.empty()) {
    found = findFileIn(folder, name);
  } else {
    for (const auto& f : standardSearchFolders())
      if ((found = findFileIn(f, name))) break;
  }
  // The extra byte is the terminator: a path of 10 characters needs an outSize of at least 11.
  if (!found || found->size() + 1 > static_cast<size_t>(outSize)) return 0;
  std::memcpy(out, found->c_str(), found->size() + 1);
  return 1;
}

namespace {

// Section and key may be empty strings but not null; the ini path must hold text.
bool namesGiven(const char* section, const char* key, const char* iniPath) {
  return section && key && hasText(iniPath);
}

}  // namespace

BOOL WriteProfileBool(const char* section, const char* key, BOOL value, const char* iniPath) {
  return namesGiven(section, key, iniPath) && pf::writeProfileBool(iniPath, section, key, value != 0);
}

BOOL ReadProfileBool(const char* section, const char* key, BOOL def, const char* iniPath) {
  if (!namesGiven(section, key, iniPath)) return def != 0;
  return pf::profileBool(iniPath, section, key, def != 0);
}

// The default passes through 16 bits before it is rendered, so 70000 comes back as 4464. Missing
// names take the same text route, which keeps both results alike.
int ReadProfileInteger(const char* section, const char* key, int def, const char* iniPath) {
  std::string defText = pf::strformatC("%d", static_cast<int>(static_cast<uint16_t>(def)));
  if (!namesGiven(section, key, iniPath)) return pf::profileTextToInt(defText);
  return pf::profileTextToInt(pf::profileString(iniPath, section, key, defText, 256));
}

BOOL WriteProfileInteger(const char* section, const char* key, int value, const char* iniPath) {
  return namesGiven(section, key, iniPath) && pf::writeProfileInt(iniPath, section, key, value);
}

BOOL WriteProfileDouble(const char* section, const char* key, double value, const char* iniPath,
                        const char* format) {
  return namesGiven(section, key, iniPath) && pf::writeProfileDouble(iniPath, section, key, value, format);
}

// The default goes through "%g" here too, which keeps six significant digits: 1.23456789 comes
// back as 1.23457.
double ReadProfileDouble(const char* section, const char* key, double def, const char* iniPath) {
  if (!namesGiven(section, key, iniPath)) return pf::parseDoubleC(pf::strformatC("%g", def).c_str());
  return pf::profileDouble(iniPath, section, key, def);
}

BOOL IsWindows9x() { return 0; }

BOOL PlayBeep(int type, uint32_t frequency, uint32_t duration) {
  return pf::consoleBeep(type, frequency, duration);
}
