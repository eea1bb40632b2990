// The flash module in this process over the test host, with Delaydev on the simulated DG535:
// the application, a host with two units, the module opened on a procedure, and the device's
// part of a sequence played on a thread of its own while the test's thread pumps.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <thread>

#include "modules/flash/core/app.h"
#include "modules/flash/core/dialogs.h"
#include "modules/flash/core/frame.h"
#include <QPixmap>
#include <QPushButton>
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"
#include "support/module_host.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace orvex::flash::flashtest {

using test::ModuleHost;

class TestFlashApp : public CFlashApp {
 public:
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

constexpr int kPoints = 16;

// What the device thread saw and kept at the end of a sequence (before the host lets go).
struct Played {
  int indices = 0;       // delay indices completed
  int stepAnswer = 0;    // the last step answer
  int offers = 0;        // raw exposures offered (event 263)
  std::vector<double> times;
  int dataBlocks = 0;
  std::vector<std::string> delaysSent;
  // Blocks of kinds 10 and 11 per index (empty where missing).
  std::vector<std::vector<double>> data, result;
};

struct FlashRun : ::testing::Test {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  std::shared_ptr<gpibsim::Dg535> dg = std::make_shared<gpibsim::Dg535>();
  test::TempFolder folder;
  std::string bin = platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind));
  ModuleHost host;
  TestFlashApp app;
  QWidget* parent = nullptr;
  HWND parentKey = 0;
  std::string messages;
  std::vector<std::pair<int, int>> ioWrites;  // (unit, byte) of 405
  std::mutex ioLock;

  void SetUp() override {
    test::qtApp();
    ASSERT_TRUE(test::InitialiseDataPool());
    bus.attach(15, dg);
    platform::setHostProgramFolder(folder.path());
    host.attach(app);
    ModuleHost::Unit unit;
    unit.points = kPoints;
    unit.repeat = 1;
    host.setUnits(2, unit);
    host.stopEndsRuns = false;
    host.onCall = [this](uint16_t code, void* data, int p1, int p2) {
      if (code == OPMCMD_ACQUIRE_IODATA && data && p2 == 0x60) {
        std::lock_guard<std::mutex> guard(ioLock);
        ioWrites.emplace_back(p1, *static_cast<uint8_t*>(data));
      }
    };
    platform::setMessageBoxHandler([this](HWND, const std::string& text, const std::string&, unsigned) {
      messages += text + "\n";
      return platform::IDOK;
    });
    parent = new QWidget;
    parent->resize(1000, 800);
    parentKey = platform::registerWindow(parent, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
    app.UseIni(folder.file("Strobix.ini"));
    app.delayFolder = bin;
  }
  void TearDown() override {
    if (app.Module() && app.Module()->nModuleNumber > 0) {
      app.Module()->ClearStatus();
      for (auto* c : app.Controls()) c->wMeasureState = 0;
      app.CloseModule(APLMOD_MODULE_NUMBER);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::unregisterWindow(parentKey);
    delete parent;
    platform::setMessageBoxHandler({});
    platform::setHostProgramFolder("");
  }

  // One procedure: Data on unit 1, Reference unit 2, Emission unit 1, Dark unit 2; 5 delays
  // 0 to 40 ns; time zero 1 µs; shutters on; result ((D - R) - E) / ((K - 0) - 0).
  CFlashProcedure procedure() {
    CFlashProcedure p;
    p.SetDefaults();
    p.strName = "Flash";
    p.delay.dStart = 0;
    p.delay.dEnd = 40;
    p.delay.dStep = 10;
    p.delay.nStartUnit = p.delay.nEndUnit = p.delay.nStepUnit = p.delay.nListUnit = 1;
    p.delay.dTimeZero = 1e-6;
    p.delay.dGateWidth = 3;
    p.delay.nGateWidthUnit = 2;
    const int units[5] = {0, 1, 2, 1, 2};
    for (int i = 0; i < 5; ++i) p.steps[i].nUnit = units[i];
    p.steps[1].bMeasShutter1 = 1;  // Data: laser open, Xe closed
    p.steps[4].bMeasShutter1 = p.steps[4].bMeasShutter2 = 0;
    for (int i = 0; i < 4; ++i) p.operands[i].nIndex = i + 1;
    return p;
  }
  void writeIni(const CFlashProcedure& p) {
    CFlashSettingParam s;
    s.AddProcedure(&p);
    CFlashIniState state;
    WriteFlashSettings(folder.file("Strobix.ini"), s, state);
  }
  std::vector<HWND> openWithWindows(const CFlashProcedure& p, int count = 1) {
    writeIni(p);
    EXPECT_EQ(host.open(app, parentKey), APLMOD_MODULE_NUMBER);
    return host.createWindows(app, count);
  }
  int event(uint16_t code, void* data, int p1, int p2 = 0) {
    return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  std::vector<std::string> delaysSent() {
    std::vector<std::string> out;
    for (const std::string& s : bus.sent(15))
      if (s.rfind("DT 2,", 0) == 0) out.push_back(s);
    return out;
  }
  static double sample(int role, int m, int i) { return 100.0 * role + 10.0 * m + i; }

  // The device's part of the sequence the module started, on a thread of its own, while the
  // test's thread pumps. Ends with event 262 and then lets the host go.
  Played play(int indices, const std::function<void(int m, int k)>& before = {}) {
    Played out;
    std::atomic<bool> done{false};
    const std::vector<tagSOVMES_MEASURE_ITEM> items = host.startItems;
    std::thread device([&] {
      auto ev = [&](uint16_t code, void* data, int p1, int p2) {
        return app.DoEventAction(APLMOD_MODULE_NUMBER, code, data, p1, p2);
      };
      ev(APLEV_SEQUENCE_BEGIN, nullptr, items[0].unit, 0);
      int m = 0;
      for (; m < indices; ++m) {
        bool stop = false;
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
          if (before) before(m, k);
          out.stepAnswer = ev(APLEV_SEQUENCE_STEP, nullptr, items[k].unit, (m << 16) | k);
          if (out.stepAnswer < 0) {
            stop = true;
            break;
          }
          std::vector<double> x(kPoints);
          std::vector<unsigned short> raw(kPoints, 1000);
          for (int i = 0; i < kPoints; ++i) x[i] = 400.0 + i;
          tagRAWFRAME frame{x.data(), raw.data(), kPoints};
          ++out.offers;
          ev(APLEV_SEQUENCE_DATA, &frame, items[k].unit, k);
          const int kind = KindOfRole(items[k].role);
          if (double* b = app.DataPool().GetBlockDataPtr(items[k].group, m, kind))
            for (int i = 0; i < kPoints; ++i) b[i] = sample(items[k].role, m, i);
          ev(APLEV_SEQUENCE_FRAME, nullptr, items[k].unit, (m << 16) | k);
        }
        if (stop) break;
        ev(APLEV_MEASURE_FRAME, nullptr, items[0].unit, m);
      }
      out.indices = m;
      tagGROUPINFO info{};
      app.DataPool().GetGroupInformation(items[0].group, &info);
      // One time per frame of the group (as many as the run's count).
      if (const double* t = app.DataPool().GetGroupDataPtr(items[0].group, GROUPITEM_BLOCKVALUES))
        out.times.assign(t, t + info.wSampleCount);
      out.dataBlocks = info.wSampleCount;
      for (int i = 0; i < out.dataBlocks; ++i)
        for (auto [kind, into] : {std::pair{BLOCKKIND_SAMPLE, &out.data}, std::pair{BLOCKKIND_RESULT, &out.result}}) {
          const double* b = app.DataPool().GetBlockDataPtr(items[0].group, i, kind);
          into->push_back(b ? std::vector<double>(b, b + kPoints) : std::vector<double>());
        }
      out.delaysSent = delaysSent();
      ev(APLEV_SEQUENCE_END, nullptr, items[0].unit, m);
      for (const auto& item : items) host.end(item.unit);
      done = true;
    });
    platform::pumpUntil([&] { return done.load(); }, 60000);
    device.join();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return out;
  }
};

}  // namespace orvex::flash::flashtest
