// The basic modules in this process over the test host (support/module_host.h), its units
// of 5 points with the repeat count 1; the module's real measurement windows (offscreen).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modules/basic/common/app.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {

// The application with the tests' ini path.
template <typename App>
class TestBasicApp : public App {
 public:
  // The base depends on the template parameter, so its member is found only through this->.
  void UseIni(const std::string& ini) { this->SetIniPaths(ini, ""); }
};

template <typename App>
class BasicFixture : public ::testing::Test {
 protected:
  // The Qt application must exist before any widget, and the data pool is initialised before the
  // host attaches the application.
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    host.attach(app);
    ModuleHost::Unit unit;
    unit.points = 5;
    unit.repeat = 1;
    host.setUnits(2, unit);
    // The handler captures this fixture, so TearDown has to remove it. It reads messageAnswer at
    // each box, so a test can change the answer midway.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return messageAnswer;
    });
    app.UseIni(folder.file("Basic.ini"));
    parent = new QWidget;
    parent->resize(1000, 800);
    parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  }
  void TearDown() override {
    // Skipped when a test opened no module or has already closed it.
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      app.Module()->ClearStatus();
      // Measuring states left by a test are cleared first, so the module is closed as idle.
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    // The key is withdrawn before its widget is deleted, so it never refers to a dead window.
    platform::unregisterWindow(parentKey);
    delete parent;
    platform::setMessageBoxHandler({});
  }
  int open() { return host.open(app, parentKey); }
  std::vector<HWND> openWithWindows(int count) {
    // ASSERT_EQ can't be used in a function that returns a value, so a failed opening is recorded
    // and the code carries on.
    EXPECT_EQ(open(), APLMOD_MODULE_NUMBER);
    std::vector<HWND> keys = host.createWindows(app, count);
    for (HWND key : keys) EXPECT_NE(key, 0u);
    return keys;
  }
  basic::CBasicControl* control(HWND key) { return app.BasicControl(key); }
  int event(uint16_t code, void* data, int p1, int p2 = 0) { return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  // Writes straight into the pool's block without a size check: values must not exceed it. A
  // failed assertion leaves only this helper, not the test.
  void deliver(int group, int frame, int kind, const std::vector<double>& values) {
    double* b = app.DataPool().GetBlockDataPtr(group, frame, kind);
    ASSERT_NE(b, nullptr);
    std::memcpy(b, values.data(), values.size() * sizeof(double));
  }
  void drain() {
    // Handling an event can post further ones, hence several rounds.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  ModuleHost host;
  TempFolder folder;
  TestBasicApp<App> app;
  QWidget* parent = nullptr;
  HWND parentKey = 0;
  std::string messages;
  int messageAnswer = platform::IDOK;
};

}  // namespace orvex::test
