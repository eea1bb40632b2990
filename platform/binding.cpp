/*
 * Finds deliverables on disk, loads them and gives loaded files instance handles. A Windows-form
 * name becomes a file name, is matched inside one folder and is opened by its full path; the
 * loaded file's link map then leads to its handle. Handles are shared through a table keyed by
 * load base and guarded by a mutex, and path and folder queries go from the handle back to its
 * record.
 */
#include "binding.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <unordered_map>

#include "files.h"
#include "handles.h"

namespace orvex::platform {
namespace {

// One record per loaded file that has an instance handle, keyed by its load base.
struct InstanceRecord {
  std::string path;
};

struct Instances {
  std::mutex lock;
  std::unordered_map<const void*, uint32_t> byBase;
};

// Allocated once and not deleted, so the table stays usable while static destructors run at exit.
Instances& instances() {
  static Instances* i = new Instances;
  return *i;
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && equalsNoCase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

// The ".so" test is case-sensitive and needs a stem before it, whereas ".dll" matches in any case.
// A bare ".dll" leaves nothing and gives an empty result.
std::string libraryFileName(std::string_view windowsName) {
  std::string_view name = fileNamePart(windowsName);
  if (name.empty()) return {};
  if (name.size() > 3 && name.substr(name.size() - 3) == ".so") return std::string(name);
  if (endsWithNoCase(name, ".dll")) name.remove_suffix(4);
  if (name.empty()) return {};
  return "lib" + std::string(name) + ".so";
}

std::string modulePathOf(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::string path = info.dli_fname;
  // The main executable may be reported by the name it was started with.
  if (path.find('/') == std::string::npos || path[0] != '/') {
    char real[4096];
    if (::realpath(path.c_str(), real)) path = real;
    else {
      // When the name does not resolve from the current folder, the kernel's link to the running
      // executable is taken. readlink adds no terminator, hence the explicit length n.
      ssize_t n = ::readlink("/proc/self/exe", real, sizeof real - 1);
      if (n > 0) path.assign(real, static_cast<size_t>(n));
    }
  }
  return path;
}

std::string programFolder() {
  char real[4096];
  ssize_t n = ::readlink("/proc/self/exe", real, sizeof real - 1);
  if (n <= 0) return {};
  return std::string(folderPart(std::string_view(real, static_cast<size_t>(n))));
}

std::string moduleFolderOf(const void* address) {
  std::string path = modulePathOf(address);
  return std::string(folderPart(path));
}

HINSTANCE instanceOf(const void* address) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fbase) return 0;
  Instances& in = instances();
  // Lookup and insertion happen under one lock, so two threads asking about the same file get the
  // same handle.
  std::lock_guard<std::mutex> g(in.lock);
  auto it = in.byBase.find(info.dli_fbase);
  if (it != in.byBase.end()) return it->second;
  auto* rec = new InstanceRecord{modulePathOf(address)};
  uint32_t id = allocHandle(HandleKind::Instance, rec);
  // Without a handle the record is freed and nothing is stored, so a later call tries again.
  if (!id) {
    delete rec;
    return 0;
  }
  in.byBase.emplace(info.dli_fbase, id);
  return id;
}

std::string instancePath(HINSTANCE instance) {
  auto* rec = static_cast<InstanceRecord*>(handleObject(instance, HandleKind::Instance));
  return rec ? rec->path : std::string();
}

std::string instanceFolder(HINSTANCE instance) { return std::string(folderPart(instancePath(instance))); }

std::string resolveLibrary(const std::string& folder, std::string_view windowsName) {
  std::string file = libraryFileName(windowsName);
  if (file.empty() || folder.empty()) return {};
  auto hit = findNoCase(folder, file);
  return hit && isFile(*hit) ? *hit : std::string();
}

std::unique_ptr<Library> Library::load(const std::string& folder, std::string_view windowsName, std::string* error) {
  std::string path = resolveLibrary(folder, windowsName);
  if (path.empty()) {
    if (error) *error = "no file " + libraryFileName(windowsName) + " in " + folder;
    return nullptr;
  }
  // An absolute path: dlopen never consults the search path for it.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      // Reading dlerror also clears it, so the text is fetched once and kept for both the test and
      // the message.
      const char* why = ::dlerror();
      *error = path + ": " + (why ? why : "cannot be loaded");
    }
    return nullptr;
  }
  HINSTANCE instance = 0;
  if (link_map* map = nullptr; ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
    // Any symbol address of the file works; its dynamic section is inside it.
    instance = instanceOf(reinterpret_cast<const void*>(map->l_ld));
  }
  return std::unique_ptr<Library>(new Library(handle, std::move(path), instance));
}

Library::~Library() {
  if (handle_) ::dlclose(handle_);
}

void* Library::entry(const char* name) const {
  if (!handle_ || !name) return nullptr;
  if (void* found = ::dlsym(handle_, name)) return found;
  // A decorated name "_Name@4": the shared library exports it without the "@" and digits.
  std::string_view n(name);
  // "_Name@4" splits at index 5 and is looked up again as "_Name". "_Name@", "@4" and "_Name@4x"
  // give null, since a name must precede the last "@" and only digits may follow it.
  size_t at = n.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == n.size() ||
      n.find_first_not_of("0123456789", at + 1) != std::string_view::npos)
    return nullptr;
  return ::dlsym(handle_, std::string(n.substr(0, at)).c_str());
}

}  // namespace orvex::platform
