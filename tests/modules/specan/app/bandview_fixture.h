// Bandview in this process over the test host (support/module_host.h), with the simulated
// AQ3545 at address 5 ("DEV5") on the GPIB library's bus and a manual clock, so that the
// switch's pauses take no time. Units of 8 points; window i measures on unit i (data and
// reference on one unit, so a data run needs the stored reference).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/specan/app/app.h"
#include "orvex/gpib.h"
#include "modules/specan/app/frame.h"
#include "platform/clock.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/aq3545.h"
#include "platform/gpibsim/bus.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::test {

class TestBandviewApp : public specan::CBandviewApp {
 public:
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

class BandviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(InitialiseDataPool());
    bus.attach(5, peer);
    bus.setLogging(true);
    host.attach(app);
    ModuleHost::Unit unit;
    unit.points = kPoints;
    unit.repeat = 1;
    unit.acquisition.assign(kPoints, 100.0);
    host.setUnits(2, unit);
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages.push_back(text);
      if (!answers.empty()) {
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
      }
      return platform::IDOK;
    });
    app.UseIni(folder.file("Bandview.ini"));
    parent = new QWidget;
    parent->resize(1000, 800);
    parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      app.Module()->ClearStatus();
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    platform::unregisterWindow(parentKey);
    delete parent;
    platform::setMessageBoxHandler({});
    platform::setFileDialogHandler({});
  }
  // The module ini before the module opens.
  void ini(const std::string& text) { folder.write("Bandview.ini", text); }
  // Opens with the switches listed and the automatic mode given; one window on unit 1.
  HWND openWith(const std::string& switches, bool automatic) {
    ini("[Main]\nAutoMeasure=" + std::string(automatic ? "TRUE" : "FALSE") + "\n[OCS]\n" + switches + "\n");
    EXPECT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
    std::vector<HWND> keys = host.createWindows(app, 1);
    return keys.front();
  }
  specan::CBandviewControl* control(HWND key) { return app.BandviewControl(key); }
  // The peer's channel table through the driver: only the 0-based channels given take part.
  void select(HWND key, std::vector<int> channels) {
    specan::COpticalSwitch* d = control(key)->switchManager.GetDriver(0);
    ASSERT_NE(d, nullptr);
    specan::ChannelTable t(static_cast<size_t>(d->ChannelCount()), 0);
    for (int c : channels) t[static_cast<size_t>(c)] = 1;
    d->SetChannelTable(t);
  }
  void storeReference(HWND key, double value = 50.0) {
    std::vector<double> r(kPoints, value);
    control(key)->SetReference(r.data(), r.size());
  }
  std::vector<std::string> sentToSwitch() {
    std::vector<std::string> out;
    for (auto s : bus.sent(5)) {
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  // The "C%d" moves written since the last clear of the log.
  std::vector<std::string> moves() {
    std::vector<std::string> out;
    for (const auto& s : sentToSwitch())
      if (s.size() > 1 && s[0] == 'C' && s != "C?") out.push_back(s);
    return out;
  }
  std::vector<double> spectrum(double base) {
    std::vector<double> v(kPoints);
    for (int i = 0; i < kPoints; ++i) v[static_cast<size_t>(i)] = base + i;
    return v;
  }
  void drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // A picture of the widget, to the test's folder or ORVEX_PICTURES when set (its size
  // adjusted first unless keep).
  void picture(QWidget* w, const std::string& name, bool keep = false) {
    const char* dir = std::getenv("ORVEX_PICTURES");
    const std::string path = (dir ? std::string(dir) : folder.path()) + "/" + name + ".png";
    if (!keep) w->adjustSize();
    drain();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(path)));
  }
  // The window's group made anew: channels blocks of each kind of kPoints points, x from
  // 1500 on in steps of 1, wavelength calibrated unless told (the blocks left to the caller).
  void allocGroup(HWND key, int channels, bool wavelength = true) {
    specan::CBandviewControl* c = control(key);
    auto& pool = app.DataPool();
    tagGROUPINFO info{};
    info.wPoints = kPoints;
    app.PrepareGroupInfo(&info, channels);
    info.bWavelength = wavelength ? 1 : 0;
    pool.ClearGroup(c->nGroup);
    ASSERT_TRUE(pool.AllocGroup(c->nGroup, &info));
    std::vector<double> x(kPoints);
    for (int p = 0; p < kPoints; ++p) x[static_cast<size_t>(p)] = 1500.0 + p;
    pool.SetGroupData(c->nGroup, GROUPITEM_XAXIS, x.data(), kPoints * sizeof(double));
  }
  int event(uint16_t code, void* data, int p1, int p2 = 0) { return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2); }

  static constexpr int kPoints = 8;
  platform::ManualClock clock;
  platform::ScopedClock clockUse{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Aq3545> peer = std::make_shared<gpibsim::Aq3545>();
  ModuleHost host;
  TempFolder folder;
  TestBandviewApp app;
  QWidget* parent = nullptr;
  HWND parentKey = 0;
  std::vector<std::string> messages;
  std::vector<int> answers;
};

}  // namespace orvex::test
