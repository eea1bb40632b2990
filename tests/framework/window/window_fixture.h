// The measurement windows in this process over the test host (support/module_host.h), with
// the data pool and the 2-D graph module bound beside the test, and a "device" that fills
// the windows' groups and sends the frame notices through the host from a worker thread.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <thread>

#include "framework/core/sovbaseapp.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "win_app.h"

namespace orvex::test {

// A spectrum of the test device: two bands that move with the frame and the kind.
inline double TestSpectrum(int kind, int frame, int i, int points) {
  double x = static_cast<double>(i) / points;
  double a = std::exp(-std::pow((x - 0.35 - 0.01 * frame) / 0.06, 2));
  double b = std::exp(-std::pow((x - 0.7) / 0.1, 2));
  return kind == BLOCKKIND_REFERENCE ? 800.0 * b + 200.0 * a + 100.0 : 1000.0 * a + 400.0 * b + 50.0 + 20.0 * frame;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    host.attach(app);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    for (ModuleHost::Unit& u : host.units) {
      u.points = 256;
      u.repeat = 10;
    }
    host.dataName = "/data/Sample";
    view = std::make_unique<QWidget>();
    view->resize(1000, 800);
    viewHandle = platform::registerWindow(view.get(), [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    app.UseIni(folder.file("TestWin.ini"), folder.write("FactoryDefault/TestWin.ini", "[Main]\r\nLanguage=ENGLISH\r\n"));
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) app.CloseModule(APLMOD_MODULE_NUMBER);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setMessageBoxHandler({});
  }
  std::vector<HWND> openWithWindows(int count) {
    EXPECT_EQ(host.open(app, viewHandle), APLMOD_MODULE_NUMBER);
    std::vector<HWND> keys = host.createWindows(app, count);
    for (HWND key : keys) EXPECT_NE(key, 0u);
    return keys;
  }
  framework::CSovMesControl* control(HWND key) { return app.FindControl(0, key); }
  TestFrame* frame(HWND key) { return static_cast<TestFrame*>(app.Frame(key)); }

  // The group of a window as a measurement leaves it: x axis in nm (400 + 1 per point),
  // frame times 0.25 s apart, the blocks of the kinds asked for.
  void FillGroup(int group, int frames, bool reference, int points = 256, double x0 = 400.0, double step = 1.0) {
    auto& pool = app.DataPool();
    tagGROUPINFO info{};
    info.wPoints = static_cast<uint16_t>(points);
    info.wSampleCount = static_cast<uint16_t>(frames);
    info.wReferenceCount = static_cast<uint16_t>(reference ? frames : 0);
    info.bWavelength = 1;
    pool.ClearGroup(group);
    ASSERT_TRUE(pool.AllocGroup(group, &info));
    WriteAxis(group, points, x0, step, frames);
    for (int f = 0; f < frames; ++f) WriteFrame(group, f, points, reference);
  }
  void WriteAxis(int group, int points, double x0, double step, int frames) {
    auto& pool = app.DataPool();
    std::vector<double> x(static_cast<size_t>(points)), t(static_cast<size_t>(frames));
    for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = x0 + step * i;
    for (int f = 0; f < frames; ++f) t[static_cast<size_t>(f)] = 0.25 * f;
    pool.SetGroupData(group, GROUPITEM_XAXIS, x.data(), static_cast<int>(x.size() * sizeof(double)));
    pool.SetGroupData(group, GROUPITEM_BLOCKVALUES, t.data(), static_cast<int>(t.size() * sizeof(double)));
  }
  void WriteFrame(int group, int f, int points, bool reference) {
    auto& pool = app.DataPool();
    std::vector<double> y(static_cast<size_t>(points));
    for (int kind : {BLOCKKIND_SAMPLE, BLOCKKIND_REFERENCE}) {
      if (kind == BLOCKKIND_REFERENCE && !reference) continue;
      for (int i = 0; i < points; ++i) y[static_cast<size_t>(i)] = TestSpectrum(kind, f, i, points);
      const int bytes = static_cast<int>(y.size() * sizeof(double));
      // A block not yet filled is appended.
      if (pool.SetBlockData(group, f, y.data(), bytes, kind) < 0) pool.SetBlockData(group, -1, y.data(), bytes, kind);
    }
  }
  // Pumps the user-interface thread until done() or 20 s of real time.
  static bool pumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform::pumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, UINT32_MAX);
    return done();
  }

  ModuleHost host;
  TempFolder folder;
  WinApp app;
  std::unique_ptr<QWidget> view;
  HWND viewHandle = 0;
  std::string messages;
};

}  // namespace orvex::test
