// The program itself, headless, from a copy of the build with Densimod on the simulated
// detector and MonitorStart on: SIGTERM or SIGINT while the monitor runs stops the run,
// writes the host ini as on exit and ends the process with status 0 (in about 2 s; the wait
// below is bounded far above that, so a loaded machine does not fail it, a hang does).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/app.h"
#include "host/host_fixture.h"
#include "platform/profile.h"

namespace orvex::test {
namespace {

namespace fs = std::filesystem;

class HeadlessSignal : public ::testing::TestWithParam<int> {};

TEST_P(HeadlessSignal, StopsTheMonitorWritesTheIniAndEnds) {
  InstallTree tree;
  for (const char* lib : {"Orvex", "libDatapool.so", "libOrvexPlatform.so", "libOrvexPlatformUi.so", "libOrvexHostOs.so",
                          "libOrvexDialogs.so", "libPlotline.so", "libPlotstack.so", "libDensimod.so"})
    tree.addLibrary(ORVEX_BIN, lib);
  fs::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
  fs::permissions(tree.exe(), fs::perms::owner_all);
  tree.writeFactoryIni(
      "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
      "[ORVEX_APPLICATION]\r\nAbsorbance=Densimod.dll\r\n[Main]\r\nMonitorStart=TRUE\r\nFileType=1\r\n");
  tree.write("FactoryDefault/Detcore.ini", "[Main]\r\nShutterSleep=0\r\n[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
  tree.write("FactoryDefault/Densimod.ini", "[Main]\r\nLanguage=ENGLISH\r\n");
  ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
  const std::string exe = tree.exe(), log = tree.file("stderr.txt");
  posix_spawn_file_actions_t files;
  ASSERT_EQ(::posix_spawn_file_actions_init(&files), 0);
  ::posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char headless[] = "--headless";
  char* argv[] = {const_cast<char*>(exe.c_str()), headless, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &files, nullptr, argv, environ), 0);
  ::posix_spawn_file_actions_destroy(&files);
  // Started once the channels are listed; the monitor then runs (a real process: up to 30 s
  // under sanitizers).
  bool listed = false;
  for (int i = 0; i < 600 && !listed; ++i) {
    listed = InstallTree::read(log).find("] Channel ") != std::string::npos;
    if (!listed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(listed) << InstallTree::read(log);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended before the signal: " << InstallTree::read(log);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "still running 20 s after the signal: " << InstallTree::read(log);
  }
  EXPECT_TRUE(WIFEXITED(status)) << InstallTree::read(log);
  EXPECT_EQ(WEXITSTATUS(status), 0) << InstallTree::read(log);
  // The exit's keys are in the host ini.
  const std::string ini = tree.file("Orvex.ini");
  EXPECT_EQ(platform::profileString(ini, "Main", "ShowMeasurementBar", "none"), "TRUE") << InstallTree::read(ini);
  EXPECT_EQ(platform::profileString(ini, "ApplicationEx", "StartApplication", "none"), "0");
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
}  // namespace orvex::test
