// Run-time binding of deliverables by file name.
//
// Names rule: settings and callers name a deliverable in its Windows form ("Detcore.dll",
// "GPIB-32.DLL", "C:\Orvex\Detcore.dll"). Any folder part is dropped, a final ".dll" (any
// case) is cut off, and the file looked for is "lib" + the rest + ".so" ("libDetcore.so",
// "libGPIB-32.so"). A name that already ends in ".so" is taken as it stands. The file is
// looked for only in the calling deliverable's own folder (an exact name first, then
// without regard to case), never through the system's library search path.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export.h"
#include "orvex/wintypes.h"

namespace orvex::platform {

// The library file name for a deliverable's Windows-form name.
ORVEX_PLATFORM_API std::string libraryFileName(std::string_view windowsName);

// The folder (ending in '/') of the executable or shared library that contains address;
// empty when the address belongs to no loaded file.
ORVEX_PLATFORM_API std::string moduleFolderOf(const void* address);
// The full path of that file.
ORVEX_PLATFORM_API std::string modulePathOf(const void* address);
// The instance handle of the file that contains address (registered on first use; the
// same id for every address in that file); 0 when the address belongs to no file.
ORVEX_PLATFORM_API HINSTANCE instanceOf(const void* address);
// The folder (ending in '/') and path of the file that an instance handle names.
ORVEX_PLATFORM_API std::string instanceFolder(HINSTANCE instance);
ORVEX_PLATFORM_API std::string instancePath(HINSTANCE instance);

// The folder (ending in '/') of the running program's executable; empty when it cannot be
// found.
ORVEX_PLATFORM_API std::string programFolder();

// Resolves a Windows-form name against folder by the rule above; empty when no such file.
ORVEX_PLATFORM_API std::string resolveLibrary(const std::string& folder, std::string_view windowsName);

// A loaded deliverable. Entry points are looked up by name on every call of entry(), so a
// caller that must look up again each time simply calls it again.
class ORVEX_PLATFORM_API Library {
 public:
  // Loads the deliverable named windowsName from folder. On failure returns null and,
  // when error is given, sets a text that names the file and the reason.
  static std::unique_ptr<Library> load(const std::string& folder, std::string_view windowsName,
                                       std::string* error = nullptr);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The exported symbol of that name, null when missing. A decorated name ("_Name@4")
  // is found under its undecorated form ("_Name"): shared-library names cannot carry the
  // "@" and its digits.
  void* entry(const char* name) const;
  template <typename Fn>
  Fn entryAs(const char* name) const {
    return reinterpret_cast<Fn>(entry(name));
  }
  const std::string& path() const { return path_; }
  HINSTANCE instance() const { return instance_; }

 private:
  Library(void* handle, std::string path, HINSTANCE instance)
      : handle_(handle), path_(std::move(path)), instance_(instance) {}
  void* handle_;
  std::string path_;
  HINSTANCE instance_;
};

}  // namespace orvex::platform
