// Measurement conditions and the exit sequence: what the "Setting" folder and the
// condition register hold after each answer of the exit dialogs, storing and loading a
// condition, and the names that may become folders.
#include "host/strings.h"
#include "host_fixture.h"
#include "orvex/datapool.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/window.h"

namespace orvex::test {
namespace {

// Runs the whole program headless on a fresh install tree, with the time held by a manual clock.
// The dialogs are answered from fields of ui set beforehand, so each test sets its answers, calls
// one command and then reads the Setting folder back from disk.
class Conditions : public ::testing::Test {
 protected:
  // A failed start is fatal here: gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    tree.addStandardSetup();
    app = std::make_unique<host::COrvexApp>(ui, tree.exe());
    ASSERT_TRUE(app->InitInstance());
  }
  // Tests that never leave, or whose exit was cancelled, are closed here; after a completed exit
  // CloseAll is not called a second time.
  void TearDown() override {
    if (!exited) app->CloseAll();
  }
  std::string setting(const std::string& name) const { return tree.file("Setting/" + name); }
  // The "?" is the default handed to the reader, so a key that was never written shows up as a
  // mismatch and not as an empty value.
  std::string registerKey(const char* key) const {
    return platform::profileString(setting("Setting.mng"), "Selected setting", key, "?");
  }
  BOOL exit() {
    BOOL done = app->ExitSequence();
    // Once an exit has gone through the flag stays set, whatever a later call answers.
    exited = exited || done;
    return done;
  }
  // Both channels measured at once into groups of their own.
  void measureBothChannels() {
    HINSTANCE module = app->settings().modules[0].hModule;
    std::vector<tagSOVMES_MEASURE_ITEM> items;
    for (int channel : {1, 2}) {
      int g = Datapool_CreateGroupID();
      tagGROUPINFO info{};
      info.wPoints = 16;
      info.wSampleCount = 3;
      Datapool_AllocGroup(g, &info);
      items.push_back({0, channel, g, SOVMES_ROLE_SAMPLE, 1});
    }
    // A fatal check in a helper leaves only the helper, so after a failure here the calling test
    // still runs on.
    ASSERT_EQ(app->HostCommand(module, APLMOD_MODULE_NUMBER, OPMCMD_TYPE_SNAP, items.data(), 2, 0), 0);
    ASSERT_TRUE(platform::pumpUntil([&] { return !app->IsMeasuring(); }, 60000));
    probe<void (*)()>(app->settings().devices[0].hModule, "TestDevice_Join")();
  }

  // Members are destroyed in reverse order: the app goes first, while the ui, the folders and the
  // clock it was started with still exist.
  platform::ManualClock clock;
  platform::ScopedClock scoped{clock};
  InstallTree tree;
  host::HeadlessUi ui;
  std::unique_ptr<host::COrvexApp> app;
  bool exited = false;
};

TEST_F(Conditions, ExitAnsweredYesStoresEveryIniUnderTheNewName) {
  measureBothChannels();
  ui.preSaveAnswer = host::IDYES;
  // useNext decides what SelectSetting holds after a save: the new name here, while with FALSE it
  // stays at FactoryDefault. PreviousSetting takes the saved name in both cases.
  ui.useNext = TRUE;
  ui.saveAsAnswer = host::IDOK;
  ui.saveAsName = "Lab A";
  ASSERT_TRUE(exit());
  EXPECT_EQ(ui.saveAsPreset, "");  // FactoryDefault is not offered as the name
  for (const char* ini : {"Orvex.ini", "libTestDevice.ini", "libTestModule.ini"})
    EXPECT_TRUE(platform::isFile(setting("Lab A/") + ini)) << ini;
  // Both measured channels are in the stored device ini, so the copy holds the device's state at
  // exit and not the one from the start.
  EXPECT_EQ(InstallTree::read(setting("Lab A/libTestDevice.ini")), "[Main]\r\nIds=1,2\r\n");
  EXPECT_EQ(registerKey("SelectSetting"), "Lab A");
  EXPECT_EQ(registerKey("PreviousSetting"), "Lab A");
  EXPECT_EQ(registerKey("PreviousStart"), "TRUE");
  EXPECT_EQ(registerKey("StartWaitTime"), "10");
  const auto& list = app->settings().conditions;
  EXPECT_NE(std::find(list.begin(), list.end(), "Lab A"), list.end());
}

TEST_F(Conditions, ExitAnsweredNoWritesTheRegisterOnly) {
  measureBothChannels();
  ui.preSaveAnswer = host::IDNO;
  ui.useNext = TRUE;
  ASSERT_TRUE(exit());
  EXPECT_EQ(registerKey("SelectSetting"), "FactoryDefault");  // the condition chosen at start
  EXPECT_EQ(registerKey("PreviousSetting"), "FactoryDefault");
  std::vector<std::string> folders;
  // Only folders are counted, because Setting.mng itself lies in this directory after the exit.
  for (auto& e : std::filesystem::directory_iterator(tree.file("Setting")))
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  EXPECT_TRUE(folders.empty());
}

TEST_F(Conditions, CancelInEitherDialogKeepsTheProgramRunningWithNothingWritten) {
  // Two rounds on one running program: Cancel in the first dialog, then Yes there followed by
  // Cancel in the save-as dialog. The second round only means something if the first left
  // everything open.
  for (int answer : {host::IDCANCEL, host::IDYES}) {
    ui.preSaveAnswer = answer;
    ui.saveAsAnswer = host::IDCANCEL;
    EXPECT_FALSE(exit());
    EXPECT_FALSE(platform::isFile(setting("Setting.mng")));
    EXPECT_EQ(app->settings().modules.size(), 1u);
  }
}

TEST_F(Conditions, StoredConditionLoadsBackWithItsDeviceIni) {
  measureBothChannels();
  ASSERT_TRUE(app->StoreCondition("Single"));
  // The stored device ini names one channel; loading the condition puts it in place
  // before the device module opens.
  tree.write("Setting/Single/libTestDevice.ini", "[Main]\r\nIds=3\r\n");
  ui.loadAnswer = host::IDOK;
  ui.loadName = "Single";
  app->OnLoadCondition();
  EXPECT_EQ(app->currentCondition(), "Single");
  ASSERT_EQ(app->settings().devices.size(), 1u);
  // Channel 3 can only come from the ini written above, since the measurement before it used
  // channels 1 and 2.
  EXPECT_EQ(app->settings().devices[0].nChannel, 3);
  EXPECT_EQ(app->settings().modules.size(), 1u);
  EXPECT_FALSE(app->quitFlag());

  ui.preSaveAnswer = host::IDYES;
  ui.useNext = FALSE;
  ui.saveAsAnswer = host::IDOK;
  // No saveAsName is set in this test; the ini files still go to Single, the name the dialog was
  // offered as its preset.
  ASSERT_TRUE(exit());
  EXPECT_EQ(ui.saveAsPreset, "Single");
  EXPECT_EQ(InstallTree::read(setting("Single/libTestDevice.ini")), "[Main]\r\nIds=3\r\n");
  EXPECT_EQ(registerKey("SelectSetting"), "FactoryDefault");
  EXPECT_EQ(registerKey("PreviousSetting"), "Single");
}

TEST_F(Conditions, LoadOfAConditionWithoutMeasureModuleEndsTheProgram) {
  // The application section is there but lists no module, which is what makes the load fail.
  tree.write("Setting/Empty/Orvex.ini", "[About]\r\nSoftwareName=Orvex Test\r\n[ORVEX_APPLICATION]\r\n");
  ui.loadAnswer = host::IDOK;
  ui.loadName = "Empty";
  app->OnLoadCondition();
  EXPECT_TRUE(app->quitFlag());
  EXPECT_EQ(ui.closeRequests, 1);
  EXPECT_EQ(ui.messages.back().text, "Can not load ORVEX_APPLICATION module.\nOperation is canceled.");
  // The exit then runs without its dialogs and leaves the register alone.
  ui.preSaveAnswer = host::IDCANCEL;
  // The cancel answer would keep the program running if the dialog were asked, as the cancel test
  // shows, so TRUE here proves that it was passed over.
  EXPECT_TRUE(exit());
  EXPECT_FALSE(platform::isFile(setting("Setting.mng")));
}

TEST_F(Conditions, OnlyPlainNamesBecomeFolders) {
  for (const char* name : {"", "..", ".", "../Outside", "a/b", "a\\b"}) {
    EXPECT_FALSE(app->StoreCondition(name)) << name;
    EXPECT_EQ(ui.messages.back().text.rfind("Could not store the measurement condition.", 0), 0u) << name;
  }
  // Seen from the Setting folder, "../Outside" would land in the root of the tree, so that is
  // where a stray folder is looked for.
  EXPECT_FALSE(platform::isFolder(tree.file("Outside")));
  // These two names are accepted but get no folder: the call answers TRUE and the disk stays as it
  // was.
  EXPECT_TRUE(app->StoreCondition("FactoryDefault"));
  EXPECT_TRUE(app->StoreCondition("PreviousSetting"));
  EXPECT_FALSE(platform::isFolder(setting("FactoryDefault")));
  EXPECT_FALSE(platform::isFolder(setting("PreviousSetting")));
}

TEST_F(Conditions, AFailedCopyIsReported) {
  tree.write("Setting/Blocked", "a file where the folder would go");
  size_t before = ui.messages.size();
  EXPECT_FALSE(app->StoreCondition("Blocked"));
  // Counted from the messages already there, so that exactly one report per failed store is
  // required.
  ASSERT_EQ(ui.messages.size(), before + 1);
  EXPECT_EQ(ui.messages.back().text.rfind("Could not store the measurement condition.", 0), 0u);
}

TEST_F(Conditions, SaveCommandStoresUnderTheChosenName) {
  ui.saveAsAnswer = host::IDOK;
  ui.saveAsName = "Saved";
  app->OnSaveCondition();
  EXPECT_EQ(app->currentCondition(), "Saved");
  EXPECT_TRUE(platform::isFile(setting("Saved/Orvex.ini")));
  EXPECT_TRUE(platform::isFile(setting("Saved/libTestModule.ini")));
  ui.saveAsAnswer = host::IDCANCEL;
  ui.saveAsName = "Other";
  app->OnSaveCondition();
  // After a cancelled dialog the name typed into it must not become the current condition.
  EXPECT_EQ(app->currentCondition(), "Saved");
  EXPECT_FALSE(platform::isFolder(setting("Other")));
}

}  // namespace
}  // namespace orvex::test
