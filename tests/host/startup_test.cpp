// Start-up from a temporary install tree: the host ini and its factory copy, the
// condition register, the load passes of the device and measure modules, the open
// records, the start module, the document type and the single-instance rule.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/binding.h"
#include "host/strings.h"
#include "host_fixture.h"
#include "platform/hostos/instance_lock.h"
#include "platform/profile.h"

extern char** environ;

namespace orvex::test {
namespace {

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.addStandardSetup();
  }
  void TearDown() override {
    if (app) app->CloseAll();
  }
  BOOL start() {
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    return app->InitInstance();
  }
  HINSTANCE moduleHandle() { return app->settings().modules.empty() ? 0 : app->settings().modules[0].hModule; }

  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
};

TEST_F(StartUp, FirstStartRecreatesTheIniAndOpensTheStartModule) {
  ASSERT_TRUE(start());
  EXPECT_EQ(InstallTree::read(tree.file("Orvex.ini")), kDefaultHostIni);
  EXPECT_TRUE(platform::isFolder(tree.file("Setting")));
  EXPECT_EQ(app->chosenCondition(), "FactoryDefault");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;

  // One device entry per channel, in the place of the ini line.
  const host::ToolList& devices = app->settings().devices;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].nChannel, 1);
  EXPECT_EQ(devices[1].nChannel, 2);
  EXPECT_STREQ(devices[1].szName, "Test Device");
  EXPECT_EQ(devices[0].hModule, devices[1].hModule);
  EXPECT_EQ(devices[0].nHandle, 1);
  EXPECT_EQ(devices[0].nCommandId, 10101);
  EXPECT_EQ(ui.selectBarDevices, (std::vector<std::string>{"Test Device"}));
  EXPECT_TRUE(ui.toolMenu.empty());  // the placeholder went
  EXPECT_EQ(ui.statusLines, (std::vector<std::string>{"[ Test Device ] Initializing....",
                                                      "[ Test Module ] Initializing...."}));
  EXPECT_EQ(deviceStat(devices[0].hModule, "recordSize"), static_cast<int>(sizeof(tagDEVOPENINFO)));
  EXPECT_EQ(deviceStat(devices[0].hModule, "hasDataProc"), 1);
  EXPECT_EQ(devices[0].hPanel, 77u);  // the first device's panel was made

  // The start module asked its questions and got one window per channel.
  HINSTANCE m = moduleHandle();
  EXPECT_EQ(moduleInt(m, "opens"), 1);
  EXPECT_EQ(app->settings().modules[0].nHandle, APLMOD_MODULE_NUMBER);
  EXPECT_EQ(app->settings().modules[0].nCommandId, 10001);
  EXPECT_EQ(moduleInt(m, "parent"), static_cast<int>(ui.viewWindow()));
  EXPECT_EQ(moduleText(m, "sampleName"), "Sample");
  EXPECT_EQ(moduleText(m, "defaultDir"), tree.path() + "/");
  EXPECT_EQ(moduleInt(m, "units"), 2);
  EXPECT_EQ(moduleText(m, "deviceNames"), "TestDev_1;TestDev_2;");
  EXPECT_EQ(moduleInt(m, "points"), 32);
  EXPECT_EQ(moduleText(m, "windows"), "1:1;2:2;");
  EXPECT_EQ(moduleInt(m, "lastCreateFlag"), 0);
  EXPECT_EQ(ui.windowMenu, (std::vector<int>{1, 2}));

  EXPECT_EQ(app->deviceIniPaths(), (std::vector<std::string>{tree.file("libTestDevice.INI")}));
  EXPECT_EQ(app->moduleIniPaths(), (std::vector<std::string>{tree.file("libTestModule.ini")}));
  EXPECT_EQ(app->settings().defaultExtension, "*.bip");

  // The ".sov" type is registered in the user's data folder.
  std::string mime = InstallTree::read(tree.file("data/mime/packages/orvex-document.xml"));
  EXPECT_NE(mime.find("<glob pattern=\"*.sov\"/>"), std::string::npos);
  EXPECT_NE(mime.find("Orvex.Document"), std::string::npos);
  std::string desktop = InstallTree::read(tree.file("data/applications/orvex-document.desktop"));
  EXPECT_NE(desktop.find("Exec=\"" + tree.exe() + "\" %f"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-orvex-document;"), std::string::npos);
}

TEST_F(StartUp, TheChosenConditionsIniFilesArePutInPlaceBeforeTheModulesOpen) {
  tree.write("Setting/Blue/Orvex.ini", std::string(kDefaultHostIni) + "[Standard Measurement]\r\nDataName=/data/Run7\r\n");
  tree.write("Setting/Blue/libTestDevice.ini", "[Main]\r\nIds=0,5\r\n");
  tree.write("Setting/Blue/libTestModule.ini", "[Main]\r\n");
  tree.write("Setting/Setting.mng", "[Selected setting]\r\nSelectSetting=Blue\r\n");
  ASSERT_TRUE(start());
  EXPECT_EQ(app->currentCondition(), "Blue");
  EXPECT_EQ(InstallTree::read(tree.file("libTestDevice.INI")), "[Main]\r\nIds=0,5\r\n");
  // A channel id of 0 gets no measurement window.
  EXPECT_EQ(moduleText(moduleHandle(), "windows"), "1:5;");
  EXPECT_EQ(moduleText(moduleHandle(), "sampleName"), "Run7");
  EXPECT_EQ(moduleText(moduleHandle(), "defaultDir"), "/data/");
  std::vector<std::string> conditions = app->settings().conditions;
  EXPECT_EQ(conditions, (std::vector<std::string>{"FactoryDefault", "Blue"}));
}

TEST_F(StartUp, FailedIniCopiesAreReported) {
  std::filesystem::remove(tree.file("FactoryDefault/libTestModule.ini"));
  ASSERT_TRUE(start());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("Could not put a settings file in place."), std::string::npos);
  EXPECT_NE(ui.messages[0].text.find("libTestModule.ini"), std::string::npos);
  EXPECT_EQ(ui.messages[0].caption, "Orvex Test");
}

TEST_F(StartUp, WithoutAHostIniOrItsFactoryCopyTheProgramEnds) {
  std::filesystem::remove(tree.file("FactoryDefault/Orvex.ini"));
  EXPECT_FALSE(start());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("Orvex.ini"), std::string::npos);
}

TEST_F(StartUp, NoLoadableMeasureModuleQuits) {
  tree.writeFactoryIni("[ORVEX_DEVICE]\r\nTest Device=TestDevice.dll\r\n[ORVEX_APPLICATION]\r\nGone=Missing.dll\r\n");
  EXPECT_FALSE(start());
  EXPECT_TRUE(app->quitFlag());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Can not load ORVEX_APPLICATION module.\nOperation is canceled.");
  EXPECT_EQ(ui.selectBarModules, (std::vector<std::string>{"Nothing."}));
  EXPECT_TRUE(app->settings().devices.empty());  // closed again by the exit
}

// A measure module whose library is missing or is no library: the others start, and one
// message names each one left out with the reason.
TEST_F(StartUp, MeasureModulesThatDoNotLoadAreNamedOnceAndTheOthersStart) {
  tree.write("Broken.so", "not a library");
  tree.writeFactoryIni("[ORVEX_DEVICE]\r\nTest Device=TestDevice.dll\r\n[ORVEX_APPLICATION]\r\nGone=Missing.dll\r\n"
                       "M=TestModule.dll\r\nBad=Broken.dll\r\n");
  ASSERT_TRUE(start());
  ASSERT_EQ(app->settings().modules.size(), 1u);
  EXPECT_STREQ(app->settings().modules[0].szName, "M");
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& text = ui.messages[0].text;
  EXPECT_EQ(text.rfind("These measure modules could not be loaded; the program starts without them.\nGone (Missing.dll): ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nBad (Broken.dll): "), std::string::npos) << text;
  EXPECT_EQ(text.find("M (TestModule.dll)"), std::string::npos) << text;
}

TEST_F(StartUp, ALibraryThatDoesNotLoadKeepsItsDeviceEntryWithoutChannels) {
  tree.writeFactoryIni(
      "[ORVEX_DEVICE]\r\nBroken=Nope.dll\r\nTest Device=TestDevice.dll\r\n[ORVEX_APPLICATION]\r\nM=TestModule.dll\r\n");
  ASSERT_TRUE(start());
  const host::ToolList& devices = app->settings().devices;
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_STREQ(devices[0].szName, "Broken");
  EXPECT_EQ(devices[0].hModule, 0u);
  EXPECT_EQ(devices[0].nChannel, 0);
  EXPECT_EQ(ui.toolMenu, (std::vector<std::pair<std::string, int>>{{"Broken", 10101}}));
  EXPECT_EQ(devices[1].nCommandId, 10102);
  EXPECT_EQ(app->HostCommand(0, 100, OPMCMD_DEVICE_COUNT, nullptr, 0, 0), 3);
}

TEST_F(StartUp, TheLanguageFollowsTheFactoryIni) {
  tree.write("FactoryDefault/Orvex.ini",
             "[Main]\r\nLanguage=jApAn\r\nFileType=1\r\nMonitorStart=FALSE\r\n[ORVEX_APPLICATION]\r\nM=Missing.dll\r\n");
  EXPECT_FALSE(start());
  EXPECT_TRUE(app->IsJapanese());
  EXPECT_EQ(app->MapResourceId(40002), 40001);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, host::HostText(40001, platform::Language::Japanese));
}

TEST_F(StartUp, FileTypeChoosesTheDefaultExtension) {
  struct Case {
    int fileType;
    const char* expected;
  };
  for (Case c : {Case{1, "*.txp"}, Case{2, "*.std"}, Case{3, "*.ref"}, Case{9, "*.bip"}}) {
    SCOPED_TRACE(c.fileType);
    InstallTree other;
    other.addTestModules();
    other.writeFactoryIni(std::string("[ORVEX_DEVICE]\r\nD=TestDevice.dll\r\n[ORVEX_APPLICATION]\r\nM=TestModule.dll\r\n") +
                          "[Main]\r\nMonitorStart=FALSE\r\nFileType=" + std::to_string(c.fileType) + "\r\n");
    other.write("FactoryDefault/libTestDevice.ini", "");
    other.write("FactoryDefault/libTestModule.ini", "");
    host::HeadlessUi otherUi;
    host::COrvexApp otherApp(otherUi, other.exe());
    // The module's filter must be there when start-up asks for it: set it on the library
    // the tree's copy will be, before the start.
    HINSTANCE m = host::LoadModuleLibrary(other.path(), "TestModule.dll");
    setModuleText(m, "filter", "Std data ( *.std )|*.std|Ref data ( *.ref )|*.ref|");
    ASSERT_TRUE(otherApp.InitInstance());
    EXPECT_EQ(otherApp.settings().defaultExtension, c.expected);
    otherApp.CloseAll();
  }
}

TEST_F(StartUp, MonitorStartsWhenTheModuleCanMonitor) {
  tree.writeFactoryIni("[ORVEX_DEVICE]\r\nD=TestDevice.dll\r\n[ORVEX_APPLICATION]\r\nM=TestModule.dll\r\n");
  HINSTANCE m = host::LoadModuleLibrary(tree.path(), "TestModule.dll");
  setModuleInt(m, "canMonitor", 1);
  ASSERT_TRUE(start());
  EXPECT_EQ(moduleInt(m, "monitorStarts"), 1);
  EXPECT_EQ(app->settings().barMeasurement, 1);
}

TEST_F(StartUp, ASecondInstanceInThisProcessIsRefused) {
  ASSERT_TRUE(start());
  host::HeadlessUi otherUi;
  host::COrvexApp second(otherUi, tree.exe());
  EXPECT_FALSE(second.InitInstance());
  EXPECT_TRUE(otherUi.messages.empty());  // silently
  app->ExitInstance();
  platform::InstanceLock lock;
  EXPECT_TRUE(lock.acquire(host::kInstanceName));
}

// Without a runtime folder the lock lives in a folder of the user's own, never in the shared
// temporary folder where another user could take the name first.
TEST_F(StartUp, TheLockFolderIsTheUsersOwn) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", "");
  ::unsetenv("XDG_RUNTIME_DIR");
  ScopedEnv cache("XDG_CACHE_HOME", tree.file("cache"));
  EXPECT_EQ(platform::InstanceLock::lockPath("Orvex"), tree.file("cache") + "/Orvex.lock");
  EXPECT_EQ(std::filesystem::status(tree.file("cache")).permissions(), std::filesystem::perms::owner_all);

  // A cache folder open to others is not used; the private folder in the temporary one is.
  std::filesystem::permissions(tree.file("cache"), std::filesystem::perms::all);
  const std::string own = tree.path() + "/orvex-" + std::to_string(::geteuid());
  EXPECT_EQ(platform::InstanceLock::lockPath("Orvex"), own + "/Orvex.lock");
  platform::InstanceLock lock;
  EXPECT_TRUE(lock.acquire("Orvex"));
  lock.release();

  // Someone else's (here: a world-writable) folder of that name: no lock file is made there.
  std::filesystem::permissions(own, std::filesystem::perms::all);
  EXPECT_EQ(platform::InstanceLock::lockPath("Orvex"), "");
  EXPECT_FALSE(lock.acquire("Orvex"));
  std::filesystem::remove_all(own);
  std::filesystem::create_directory_symlink(tree.file("cache"), own);
  EXPECT_EQ(platform::InstanceLock::lockPath("Orvex"), "");
}

TEST_F(StartUp, ModuleSelectionAndClosing) {
  ASSERT_TRUE(start());
  HINSTANCE m = moduleHandle();
  EXPECT_TRUE(app->SelectModule(0, 0));  // already active: nothing happens
  EXPECT_EQ(moduleInt(m, "opens"), 1);
  EXPECT_EQ(moduleInt(m, "windowsCreated"), 2);
  EXPECT_FALSE(app->SelectModule(5, 0));
  HINSTANCE d = app->settings().devices[0].hModule;
  app->CloseAll();
  EXPECT_EQ(moduleInt(m, "closes"), 1);
  EXPECT_EQ(deviceStat(d, "close"), 2);  // once per channel entry
  EXPECT_TRUE(app->settings().modules.empty());
  EXPECT_TRUE(app->settings().devices.empty());
}

// The program itself, started from a copy of the build: while it runs no second copy
// starts, and the lock goes with the process however it ends.
TEST_F(StartUp, TheProgramRefusesASecondInstanceUntilTheFirstEnds) {
  for (const char* lib : {"Orvex", "libDatapool.so", "libOrvexPlatform.so", "libOrvexPlatformUi.so", "libOrvexHostOs.so",
                          "libOrvexDialogs.so"})
    tree.addLibrary(ORVEX_BIN, lib);
  std::filesystem::permissions(tree.exe(), std::filesystem::perms::owner_all);
  ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
  const std::string exe = tree.exe();
  auto spawn = [&] {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
  };
  auto lockTaken = [] {
    platform::InstanceLock probe;
    return !probe.acquire(host::kInstanceName);
  };
  pid_t first = spawn();
  bool running = false;
  for (int i = 0; i < 600 && !running; ++i) {  // a real process: up to 30 s under sanitizers
    running = lockTaken();
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(running);
  pid_t second = spawn();
  int status = 0;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ::kill(first, SIGKILL);
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_FALSE(lockTaken());
}

}  // namespace
}  // namespace orvex::test
