// An open test module in this process over the test host (support/module_host.h), its ini in
// a private folder; the module's message boxes are recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/sovbaseapp.h"
#include "platform/dialogs/message_box.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "test_app.h"

namespace orvex::test {

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    host.attach(app);
    // What the module has in place when it asks the host.
    host.onCall = [this](uint16_t code, void*, int, int) {
      if (code == OPMCMD_TYPE_SNAP || code == OPMCMD_TYPE_LIVE) statusesAtStart = app.Module()->GetStatusCount();
      if (code == OPMCMD_PRINT) printFlagDuringCall = app.bComparisonPrint, hostPrintDuringCall = app.bHostPrint;
    };
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    app.UseIni(folder.file("TestFw.ini"), factory.empty() ? std::string() : folder.write("FactoryDefault/TestFw.ini", factory));
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) app.CloseModule(APLMOD_MODULE_NUMBER);
    platform::setMessageBoxHandler({});
  }
  int open() { return host.open(app, view); }
  // Opens, makes one window per unit and gives each its unit.
  std::vector<HWND> openWithWindows(int count) {
    EXPECT_EQ(open(), APLMOD_MODULE_NUMBER);
    return host.createWindows(app, count);
  }
  framework::CSovMesControl* control(HWND key) { return app.FindControl(0, key); }

  std::string factory;
  ModuleHost host;
  TempFolder folder;
  TestApp app;
  HWND view = 0;
  std::string messages;
  int statusesAtStart = -1, printFlagDuringCall = -1, hostPrintDuringCall = -1;
};

}  // namespace orvex::test
