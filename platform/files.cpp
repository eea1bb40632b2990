#include "files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace orvex::platform {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (path.substr(0, folder.size()) != folder) return false;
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
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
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
  if (name.empty()) return path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return path;
  std::string dir = folder.empty() ? std::string(".") : std::string(folder);
  if (auto hit = findNoCase(dir, name)) return folder.empty() ? std::string(fileNamePart(*hit)) : *hit;
  return path;
}

}  // namespace orvex::platform
