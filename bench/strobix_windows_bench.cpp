// Strobix's windows:
//   one scroll step of the Delay/Shutter window: the index moved, the delay sent through
//   Delaydev to the simulated DG535 (its pauses on a manual clock, so they count as 0), the
//   fields shown and the window repainted (target: under 5 ms and at most 1.5 times
//   bench_delaydev_windows' arrow step);
//   RefreshAll of the Flash Setup dialog with 50 procedures (target: within 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "modules/flash/windows/delay_shutter_dlg.h"
#include "modules/flash/windows/setup_dialogs.h"
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "platform/window.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex;
using namespace orvex::flash;

CFlashProcedure benchProcedure(int n) {
  CFlashProcedure p;
  p.SetDefaults();
  p.strName = "Procedure " + std::to_string(n);
  p.bUserSetting = 1;
  p.delay.dStart = 0;
  p.delay.dEnd = 40;
  p.delay.dStep = 10;
  p.delay.dTimeZero = 1e-6;
  // The units alternate 2, 1, 2, 1 for steps 1 to 4, the two indices that the setup benchmark
  // names; step 0 keeps its default.
  for (int i = 1; i <= 4; ++i) p.steps[static_cast<size_t>(i)].nUnit = 1 + i % 2;
  return p;
}

void BM_DelayWindowScrollStep(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  bus.setLogging(false);
  gpib::ScopedBackend use{bus};
  bus.attach(15, std::make_shared<gpibsim::Dg535>());
  test::TempFolder host;
  platform::setHostProgramFolder(host.path());
  QWidget owner;
  const HWND ownerKey = platform::registerWindow(&owner, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  CFlashSettingParam settings;
  CFlashProcedure p = benchProcedure(0);
  settings.AddProcedure(&p);
  {
    // The inner block destroys the window and then the control while the owner window, settings,
    // bus and clock still exist.
    CDelayTimeCtrl delay;
    delay.PlugIn().SetLibrary(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
    delay.PlugIn().SetOpenRecord(1, ownerKey);
    delay.Attach(&settings);
    // Without an open generator the loop would time a scroll step that is not the one this
    // benchmark is meant to measure.
    if (!delay.IsGeneratorOpen()) {
      state.SkipWithError("Delaydev did not open");
      platform::unregisterWindow(ownerKey);
      return;
    }
    CDelayShutterDlg window;
    window.SetDelayCtrl(&delay);
    window.show();
    delay.SetWindow(window.Handle());
    // Taken after opening, so the traffic of the setup stays out of the count.
    const int before = bus.transfers(15);
    bool right = true;
    for (auto _ : state) {
      // Alternating the direction keeps the index between neighbouring positions, however many
      // iterations run, instead of driving it to the end of the range. repaint() paints at once,
      // where update() would only queue the work outside the timed step.
      window.OnHScroll(right ? SB_LINERIGHT : SB_LINELEFT, 0);
      window.repaint();
      right = !right;
    }
    // kAvgIterations divides by the iteration count: 3000 transfers in 1000 iterations would show
    // as 3.
    state.counters["transfers"] = benchmark::Counter(bus.transfers(15) - before, benchmark::Counter::kAvgIterations);
    // The window is destroyed before the control, so its handle is withdrawn first.
    delay.SetWindow(0);
    delay.Detach();
  }
  platform::unregisterWindow(ownerKey);
  platform::setHostProgramFolder("");
}
BENCHMARK(BM_DelayWindowScrollStep)->Unit(benchmark::kMicrosecond);

void BM_SetupRefreshAll50(benchmark::State& state) {
  CFlashSettingParam settings;
  for (int n = 0; n < 50; ++n) {
    CFlashProcedure p = benchProcedure(n);
    settings.AddProcedure(&p);
  }
  // Entry 0 stays at its default so that position and nIndex agree for units 1 and 2.
  std::vector<framework::CDevUnit> units(3);
  for (int i = 1; i < 3; ++i) {
    units[static_cast<size_t>(i)].nIndex = i;
    units[static_cast<size_t>(i)].strName = "Unit " + std::to_string(i);
  }
  CFlashSetupDlg dlg(nullptr);
  dlg.SetUnits({CFlashMeasUnit()}, units);
  dlg.SetSettings(settings);
  dlg.show();
  for (auto _ : state) dlg.RefreshAll();
}
BENCHMARK(BM_SetupRefreshAll50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets need a living QApplication, so it spans all benchmark runs.
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
