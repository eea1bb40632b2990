// Start-up with the real device module in its debug mode (simulated detector units).
#include <filesystem>
#include <mutex>

#include "host_fixture.h"
#include "platform/device/message_box.h"

namespace orvex::test {
namespace {

TEST(Detcore, StartUpListsTheSimulatedChannelsAndOpensTheStartModule) {
  std::vector<std::string> boxes;
  std::mutex lock;
  platform::setMessageBoxHandler([&](HWND, const std::string& text, const std::string&, unsigned) {
    std::lock_guard<std::mutex> guard(lock);
    boxes.push_back(text);
    return platform::IDOK;
  });
  {
    InstallTree tree;
    tree.addTestModules();
    std::filesystem::copy_file(DETCORE_LIBRARY, tree.file("libDetcore.so"));
    tree.writeFactoryIni(
        "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
        "[ORVEX_APPLICATION]\r\nTest Module=TestModule.dll\r\n[Main]\r\nMonitorStart=FALSE\r\n");
    // The condition's copy of the device module's ini is put in place before the open.
    tree.write("FactoryDefault/Detcore.ini", "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=0,2\r\n");
    tree.write("FactoryDefault/libTestModule.ini", "");
    host::HeadlessUi ui;
    host::COrvexApp app(ui, tree.exe());
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;

    const host::ToolList& devices = app.settings().devices;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].nChannel, 1);
    EXPECT_EQ(devices[1].nChannel, 2);
    EXPECT_EQ(devices[0].nHandle, 5);  // units at SCSI ids 0 and 2
    EXPECT_EQ(ui.selectBarDevices, (std::vector<std::string>{"Detector"}));
    EXPECT_NE(devices[0].hPanel, 0u);
    EXPECT_EQ(app.deviceIniPaths().size(), 1u);

    HINSTANCE m = app.settings().modules[0].hModule;
    EXPECT_EQ(moduleInt(m, "units"), 2);
    EXPECT_EQ(moduleText(m, "windows"), "1:1;2:2;");
    EXPECT_GT(moduleInt(m, "points"), 0);
    std::string properties;
    EXPECT_TRUE(app.PropertiesText(properties));
    EXPECT_FALSE(properties.empty());
    app.CloseAll();
    EXPECT_TRUE(app.settings().devices.empty());
  }
  platform::setMessageBoxHandler(nullptr);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
}  // namespace orvex::test
