// Binding by name: libraries load once, the answer of each entry point's look-up is kept
// per library, and a missing library or entry point gives each operation's fixed answer.
#include <atomic>
#include <thread>

#include "host/binding.h"
#include "host_fixture.h"

namespace orvex::test {
namespace {

using namespace host;

TEST(Binding, MissingLibrariesAndEntryPointsGiveTheFixedAnswers) {
  InstallTree tree;
  tree.addTestModules();
  std::string error;
  EXPECT_EQ(LoadModuleLibrary(tree.path(), "Nope.dll", &error), 0u);
  EXPECT_FALSE(error.empty());
  HINSTANCE bare = LoadModuleLibrary(tree.path(), "TestModuleBare.dll");
  ASSERT_NE(bare, 0u);
  tagDEVOPENINFO info{};
  info.size = sizeof info;
  char buffer[64];
  RECT region{};
  for (HINSTANCE none : {HINSTANCE(0), bare}) {  // no library, and a library without device entry points
    SCOPED_TRACE(none);
    EXPECT_EQ(dev::OpenEx(none, &info, 0), -1);
    EXPECT_EQ(dev::CloseEx(none, 1), -1);
    EXPECT_EQ(dev::GetDLLVersion(none, buffer, 64), -1);
    EXPECT_EQ(dev::GetDLLDate(none, buffer, 64), -1);
    EXPECT_EQ(dev::CreateUI(none, 1, 0), 0);
    EXPECT_EQ(dev::DestroyUI(none, 1), -1);
    EXPECT_EQ(dev::SetupPlugIn(none, 1), 0);
    EXPECT_EQ(dev::IsImageGrabber(none), 0);
    EXPECT_EQ(dev::GetImageBasicInfo(none, 1, 1, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(dev::PreProcessRecordImage(none, 1, 1, 16, 1), -1);
    EXPECT_EQ(dev::PostProcessRecordImage(none, 1, 1, 0), -1);
    EXPECT_EQ(dev::RecordImageFrame(none, nullptr, 1, 1, &region), -1);
    EXPECT_EQ(dev::RecordImageFrameBurst(none, 1, 1), -1);
    EXPECT_EQ(dev::Measurement(none, 1, 1, nullptr, 0, 0), -1);
    EXPECT_EQ(dev::Parameter(none, 1, 1000, 1, nullptr, 0, 0), -1);
    EXPECT_EQ(dev::Snap(none, 1, 1), -1);
    EXPECT_EQ(dev::GetIniPath(none, buffer, 64, 0), 0);
    EXPECT_EQ(dev::SetIniParameter(none), 0);
  }
  // A module without AplMod_DoEventAction answers -1 to every event: no bar button shows.
  for (uint16_t event : {APLEV_CAN_MEASURE, APLEV_CAN_MONITOR, APLEV_FILE_FILTER})
    EXPECT_EQ(apl::DoEventAction(bare, 100, event, nullptr, 0, 0), -1);
  EXPECT_EQ(apl::OpenModule(0, nullptr), -1);
  EXPECT_EQ(apl::CloseModule(0, 100), 0);
  EXPECT_EQ(apl::CreateUI(0, 100, 0), 0);
  EXPECT_EQ(apl::DestroyUI(0, 100, 1), 0);
  EXPECT_EQ(apl::SetMesLogUnitID(0, 100, 1, 1), 0);
  EXPECT_EQ(apl::SetMesDataFile(0, 100, 1, "x"), 0);
  EXPECT_EQ(apl::SetupPlugIn(0, 100, 1), 0);
  EXPECT_EQ(apl::GetIniPath(0, buffer, 64), 0);
  EXPECT_EQ(apl::SetIniParameter(0), 0);
  EXPECT_EQ(apl::GetDLLVersion(0, buffer, 64), -1);
  EXPECT_EQ(apl::GetDLLDate(0, buffer, 64), -1);
  EXPECT_EQ(apl::GetDLLVersion(bare, buffer, 64), 3);
  EXPECT_EQ(apl::SetMesDataFile(bare, 100, 1, "x"), 0);  // not open
}

TEST(Binding, OneLibraryPerPathAndTheOlderDeviceNamesAsFallback) {
  InstallTree tree;
  tree.addTestModules();
  HINSTANCE current = LoadModuleLibrary(tree.path(), "TestDevice.dll");
  EXPECT_EQ(LoadModuleLibrary(tree.path(), "C:\\Orvex\\TESTDEVICE.DLL"), current);
  HINSTANCE old = LoadModuleLibrary(tree.path(), "TestDeviceOld.dll");
  ASSERT_NE(old, 0u);
  ASSERT_NE(old, current);
  tagDEVOPENINFO info{};
  info.size = 60;  // the 32-bit record size: the open is refused without a call
  EXPECT_EQ(dev::OpenEx(current, &info, 0), -1);
  EXPECT_EQ(dev::OpenEx(current, nullptr, 0), -1);
  EXPECT_EQ(deviceStat(current, "open"), 0);
  info.size = sizeof info;
  for (HINSTANCE d : {current, old}) ASSERT_EQ(dev::OpenEx(d, &info, 0), 1);
  double frame[2] = {};
  RECT region{0, 0, 16, 1};
  EXPECT_EQ(dev::Snap(current, 1, 1), 0);
  EXPECT_EQ(dev::RecordImageFrame(current, frame, 1, 1, &region), 0);
  EXPECT_EQ(frame[0], 7.0);
  EXPECT_EQ(dev::Snap(old, 1, 1), 0);
  EXPECT_EQ(dev::RecordImageFrame(old, frame, 1, 1, &region), 0);
  EXPECT_EQ(frame[0], 5.0);
  EXPECT_EQ(deviceStat(old, "devSnap"), 1);
  EXPECT_EQ(deviceStat(old, "devRecord"), 1);
  EXPECT_EQ(deviceStat(current, "sovSnap"), 1);
  // Answers typed short come back sign-extended; handles travel as 16-bit values.
  EXPECT_EQ(dev::Parameter(current, 1, 1001, 1, nullptr, 9, 0), -1);
  EXPECT_EQ(dev::Parameter(current, 0x10001, 1000, 1, nullptr, 0, 0), 2);
}

// More libraries than answers are kept for, each asked for the same names from several
// threads at once: every call answers as a look-up of its own library would.
TEST(Binding, AnswersKeptPerLibraryMatchTheirOwnLookUps) {
  std::vector<std::unique_ptr<InstallTree>> trees;
  std::vector<HINSTANCE> libraries;
  for (int t = 0; t < 5; ++t) {
    trees.push_back(std::make_unique<InstallTree>());
    trees.back()->addTestModules();
    for (const char* name : {"TestModule.dll", "TestModuleBare.dll", "TestDevice.dll", "TestDeviceOld.dll"}) {
      libraries.push_back(LoadModuleLibrary(trees.back()->path(), name));
      ASSERT_NE(libraries.back(), 0u) << name;
    }
  }
  ASSERT_GT(libraries.size(), 16u);
  struct Expected {
    int moduleVersion, deviceVersion, event;
  };
  auto own = [](HINSTANCE m) {
    char buffer[64];
    auto moduleVersion = reinterpret_cast<APLMOD_STRING_PROC>(ModuleEntry(m, "AplMod_GetDLLVersion"));
    auto deviceVersion = reinterpret_cast<DEV_STRING_PROC>(ModuleEntry(m, "DEV_GetDLLVersion"));
    auto event = reinterpret_cast<APLMOD_DOEVENTACTION_PROC>(ModuleEntry(m, "AplMod_DoEventAction"));
    return Expected{moduleVersion ? moduleVersion(buffer, 64) : -1, deviceVersion ? deviceVersion(buffer, 64) : -1,
                    event ? event(100, APLEV_CAN_MEASURE, nullptr, 0, 0) : -1};
  };
  std::vector<Expected> expected;
  for (HINSTANCE m : libraries) expected.push_back(own(m));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      char buffer[64];
      for (int round = 0; round < 50; ++round)
        for (size_t k = 0; k < libraries.size(); ++k) {
          const size_t i = (k + static_cast<size_t>(t) * 5) % libraries.size();
          const Expected& e = expected[i];
          if (apl::GetDLLVersion(libraries[i], buffer, 64) != e.moduleVersion ||
              (e.deviceVersion >= 0 && dev::GetDLLVersion(libraries[i], buffer, 64) != e.deviceVersion) ||
              apl::DoEventAction(libraries[i], 100, APLEV_CAN_MEASURE, nullptr, 0, 0) != e.event)
            ++wrong;
        }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // A handle no library has answers as missing, before and after libraries are loaded.
  EXPECT_EQ(apl::DoEventAction(0xFFFF0, 100, APLEV_CAN_MEASURE, nullptr, 0, 0), -1);
}

}  // namespace
}  // namespace orvex::test
