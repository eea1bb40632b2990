// The colour application in this process over the test host (support/module_host.h): two
// units of 8 points with the repeat count 3; test measurement windows that compute their
// result block and record the messages they get.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "modules/colour/app/app.h"
#include "modules/colour/app/resource_ids.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {

// Runs the colour application in the test process with windows that record calls instead of
// drawing. The fixture attaches the host, sets the ini paths and installs factories for windows
// and comparisons before a test opens the module. A finished unit frame reaches the window, which
// has the application compute the result block, while frame and end messages arrive through the
// window's registered procedure. Tests read the recorded counters and fields, and the fixture ends
// any run left over before it closes the module.
class TestColourWindow : public QWidget, public colour::CColourWindow {
 public:
  TestColourWindow(colour::CChromixApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    hwnd_ = platform::registerWindow(this, [this](HWND, UINT msg, WPARAM w, LPARAM l) { return proc(msg, w, l); });
  }
  // The procedure captures this object, so the handle must be withdrawn before the object is gone.
  ~TestColourWindow() override { platform::unregisterWindow(hwnd_); }
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override {}
  void SetTitleText(const char* text) override { title = text ? text : ""; }
  BOOL SetDisplayMask(uint16_t m) override {
    mask = m;
    return 1;
  }
  void RecalcAndUpdate() override {}
  void UpdateAllViews() override { ++updates; }
  int MakeAutoFileName() override { return 1; }
  void OnMeasureStart(uint16_t) override { idle = 0; }
  void OnMeasureEnd(uint16_t) override { idle = 1; }
  int NextFileNumber() override { return ++fileNumber; }
  // Builds the name from the current number without advancing it: after the first NextFileNumber
  // it is "/data/Run1.COL", 14 characters, which needs a buffer of 15. A null or too small buffer
  // gives 0 and stays untouched.
  int GetFileName(char* buffer, int size) override {
    std::string name = "/data/Run" + std::to_string(fileNumber) + ".COL";
    if (!buffer || name.size() >= static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
  }
  int SetFileName(const char*, int) override { return 1; }
  void OnUnitFrame(int frame, int unit, bool) override {
    ++unitFrames;
    // Computed inside the call, so the result block is ready when the frame's notification
    // returns.
    app_.ComputeResultFrame(app_.ColourControl(hwnd_), frame, unit);
  }
  bool IsSendToComparison() override { return sendToComparison; }
  void PostDAZUUpdate(int) override { ++dazuUpdates; }
  void CheckMeasureButton(int id, BOOL on) override { measureButtons[id] = on; }
  BOOL IsSelectButtonChecked(UINT id) override { return selectChecked.count(id) ? 1 : 0; }
  // A press checks the button and never releases it; a repeated press changes the count alone.
  void PressSelectButton(UINT id) override {
    selectChecked.insert(id);
    ++selectPresses;
  }
  std::map<int, BOOL> measureButtons;
  std::set<UINT> selectChecked;
  int selectPresses = 0;
  void ShowSetupDialog() override { ++setups; }

  std::string title;
  uint16_t mask = 0;
  // Atomic, so a test may read these while another thread raises them.
  std::atomic<int> frameMessages{0}, endMessages{0}, unitFrames{0}, dazuUpdates{0};
  std::atomic<int> idle{1};
  int fileNumber = 0, updates = 0, setups = 0;
  bool sendToComparison = false;

 private:
  LRESULT proc(UINT msg, WPARAM, LPARAM) {
    if (msg == framework::WM_SOVMES_FRAMEREADY) {
      SetDrawing(true);
      ++frameMessages;
      SetDrawing(false);
    } else if (msg == framework::WM_SOVMES_MEASUREEND) {
      ++endMessages;
      framework::CSovMesControl* c = app_.FindControl(0, hwnd_);
      bool running = false;
      // An end message need not be the last of the run. While any status still names this window,
      // for example that of a second unit, the control keeps its state and the window does not
      // turn idle.
      for (const auto& s : app_.Module()->Statuses()) running = running || s.hWnd == hwnd_;
      if (c && !running) {
        c->wMeasureState = 0;
        c->wMeasureKinds = 0;
        idle = 1;
      }
    }
    return 0;
  }
  colour::CChromixApp& app_;
  HWND hwnd_ = 0;
};

// The application with the tests' ini paths.
class TestChromixApp : public colour::CChromixApp {
 public:
  explicit TestChromixApp(const colour::ColourProfile& p) : CChromixApp(p) {}
  void UseIni(const std::string& ini, const std::string& factory) { SetIniPaths(ini, factory); }
  // A name for the XY graph module that no file has (the load's failure).
  std::string xyModule = "Plotpair.dll";
  // Redirects the XY graph alone; other graph types keep the application's own file.
  std::string GraphModuleFile(int type) const override {
    return type == colour::kGraphXY ? xyModule : CChromixApp::GraphModuleFile(type);
  }
};

// Notes each request as "group:frame:count", so group 5, frame 0, count 3 becomes "5:0:3". The log
// is static because the application creates the comparison through the factory and the test holds
// no pointer to it; SetUp empties it between tests.
struct FakeComparison : colour::IColourComparison {
  static std::vector<std::string>& log() {
    static std::vector<std::string> l;
    return l;
  }
  bool Init(framework::CSovMesSbMem*) override { return true; }
  bool AddGroupFrames(int group, int frame, int count) override {
    log().push_back(std::to_string(group) + ":" + std::to_string(frame) + ":" + std::to_string(count));
    return true;
  }
};

class ColourFixture : public ::testing::Test {
 protected:
  explicit ColourFixture(const colour::ColourProfile& profile = colour::ChromixProfile()) : app(profile) {}
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    host.attach(app);
    FakeComparison::log().clear();
    // Answers every box with OK at once, so no test waits for a user, and collects the texts for
    // checking.
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    app.UseIni(folder.file("Colour.ini"), "");
    app.SetWindowFactory([this](colour::CChromixApp& a, colour::CChromixControl&, int) {
      auto w = std::make_unique<TestColourWindow>(a, nullptr);
      // The application receives ownership; this list keeps plain pointers and is not updated when
      // a window is destroyed, so its entries may be used only while their windows exist.
      windows.push_back(w.get());
      return std::unique_ptr<colour::CColourWindow>(std::move(w));
    });
    app.SetComparisonFactory([] { return std::make_unique<FakeComparison>(); });
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      // A test may end in the middle of a run. Statuses and measure states are cleared first, so
      // the close finds no measurement in progress.
      app.Module()->ClearStatus();
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    // Removed after the close, so boxes shown while closing are still caught, and before the
    // fixture that the handler captures is destroyed.
    platform::setMessageBoxHandler({});
  }
  int open() { return host.open(app); }
  std::vector<HWND> openWithWindows(int count) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(open(), APLMOD_MODULE_NUMBER);
    return host.createWindows(app, count);
  }
  colour::CChromixControl* control(HWND key) { return app.ColourControl(key); }
  // The cast holds because the factory set in SetUp creates no other window type.
  TestColourWindow* window(HWND key) { return static_cast<TestColourWindow*>(app.Window(key)); }
  int event(uint16_t code, void* data, int p1, int p2 = 0) { return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2); }
  // What the device does for a frame: writes the unit's block of the frame into the group.
  void deliver(int group, int frame, int kind, const std::vector<double>& values) {
    double* b = app.DataPool().GetBlockDataPtr(group, frame, kind);
    ASSERT_NE(b, nullptr);
    // Copies without a length check: values must not be longer than the group's block.
    std::memcpy(b, values.data(), values.size() * sizeof(double));
  }
  void drain() {
    // Several passes, since handling one event may post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // Members are destroyed in reverse order, so the application goes before the folder with its ini
  // and before the host it is attached to.
  ModuleHost host;
  TempFolder folder;
  TestChromixApp app;
  std::vector<TestColourWindow*> windows;
  std::string messages;
};

}  // namespace orvex::test
