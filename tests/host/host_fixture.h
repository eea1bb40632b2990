// A temporary install tree for the host: the program's folder with its factory-default
// ini, the test device and measure modules copied next to it, and the environment (data,
// runtime and temporary folders) pointed inside the tree.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/app.h"
#include "host/binding.h"
#include "host/ui.h"
#include "platform/window.h"
#include "support/temp_folder.h"

namespace orvex::test {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "test_host";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The default host ini of the tree: the test device and the test module.
inline const char* kDefaultHostIni =
    "[About]\r\nSoftwareName=Orvex Test\r\n"
    "[ORVEX_DEVICE]\r\nTest Device=TestDevice.dll\r\n"
    "[ORVEX_APPLICATION]\r\nTest Module=TestModule.dll\r\n"
    "[ApplicationEx]\r\nStartApplication=0\r\n"
    "[Main]\r\nMonitorStart=FALSE\r\nFileType=0\r\n";

class InstallTree {
 public:
  InstallTree()
      : data_("XDG_DATA_HOME", tree_.file("data")),
        runtime_("XDG_RUNTIME_DIR", tree_.path()),
        tmp_("TMPDIR", tree_.path()) {
    qtApp();
    std::filesystem::create_directories(tree_.file("data"));
  }
  const std::string& path() const { return tree_.path(); }
  std::string file(const std::string& name) const { return tree_.file(name); }
  std::string write(const std::string& name, const std::string& bytes) const { return tree_.write(name, bytes); }
  static std::string read(const std::string& path) { return TempFolder::read(path); }
  std::string exe() const { return tree_.file("Orvex"); }

  // Copies a library built for the tests into the tree under its own name.
  void addLibrary(const std::string& builtFolder, const std::string& fileName) const {
    std::filesystem::copy_file(builtFolder + "/" + fileName, tree_.file(fileName),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void addTestModules() const {
    for (const char* name : {"libTestDevice.so", "libTestDeviceOld.so", "libTestModule.so", "libTestModuleBare.so"})
      addLibrary(TEST_MODULE_DIR, name);
  }
  // The factory copy of the host ini (and the host ini itself when asked).
  void writeFactoryIni(const std::string& text = kDefaultHostIni) const { write("FactoryDefault/Orvex.ini", text); }
  // The test modules with the default host ini and the modules' factory copies (the test
  // device with channels 1 and 2).
  void addStandardSetup() const {
    addTestModules();
    writeFactoryIni();
    write("FactoryDefault/libTestDevice.ini", "[Main]\r\nIds=1,2\r\n");
    write("FactoryDefault/libTestModule.ini", "[Main]\r\n");
  }
  // One measure module on the device module's simulated detector (debug mode, units at
  // SCSI ids 0 and 2): Detcore copied in, the data pool and the XY graph module linked from
  // the build folder, so that the module binds the very files the host has loaded, and the
  // factory copies of the host's, the device's and the module's ini files.
  void addModuleOnSimulatedDetector(const std::string& detcoreLibrary, const std::string& binFolder,
                                    const std::string& moduleFolder, const std::string& moduleName,
                                    const std::string& entryName) const {
    std::filesystem::copy_file(detcoreLibrary, file("libDetcore.so"));
    addLibrary(moduleFolder, "lib" + moduleName + ".so");
    for (const char* lib : {"libDatapool.so", "libPlotline.so"})
      std::filesystem::create_symlink(binFolder + "/" + lib, file(lib));
    writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\n" + entryName + "=" + moduleName + ".dll\r\n"
        "[Main]\r\nMonitorStart=FALSE\r\nFileType=1\r\n");
    write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    write("FactoryDefault/" + moduleName + ".ini", "[Main]\r\nLanguage=ENGLISH\r\n[MesControl_2]\r\nGraphMode=3\r\n");
  }

 private:
  TempFolder tree_;
  ScopedEnv data_, runtime_, tmp_;
};

// A probe of a test library: an exported function looked up in a loaded library.
template <typename Fn>
Fn probe(HINSTANCE module, const char* name) {
  return reinterpret_cast<Fn>(host::ModuleEntry(module, name));
}

inline int moduleInt(HINSTANCE m, const char* name) {
  auto fn = probe<int (*)(const char*)>(m, "TestModule_Int");
  return fn ? fn(name) : -99999;
}
inline void setModuleInt(HINSTANCE m, const char* name, int v) {
  if (auto fn = probe<void (*)(const char*, int)>(m, "TestModule_SetInt")) fn(name, v);
}
inline std::string moduleText(HINSTANCE m, const char* name) {
  auto fn = probe<int (*)(const char*, char*, int)>(m, "TestModule_Text");
  if (!fn) return "";
  std::string text(256, '\0');
  for (;;) {
    int length = fn(name, text.data(), static_cast<int>(text.size()));
    if (length < static_cast<int>(text.size())) {
      text.resize(static_cast<size_t>(length));
      return text;
    }
    text.assign(static_cast<size_t>(length) + 1, '\0');
  }
}
inline void setModuleText(HINSTANCE m, const char* name, const std::string& text) {
  if (auto fn = probe<void (*)(const char*, const char*)>(m, "TestModule_SetText")) fn(name, text.c_str());
}
// Delivers the user-interface thread's messages until done holds or the seconds (a minute
// unless told) have passed in real time; done's last answer.
inline bool pumpUntilDone(const std::function<bool()>& done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
  return done();
}
inline int deviceStat(HINSTANCE m, const char* name) {
  auto fn = probe<int (*)(const char*)>(m, "TestDevice_Stat");
  return fn ? fn(name) : -99999;
}

}  // namespace orvex::test
