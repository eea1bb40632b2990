// The standard dialogs: one live value of a 2048-point spectrum (target 1 ms, per spectrum
// on the interface thread), and listing and reading a folder of 200 standard files (the
// file part of opening the dialog; target 100 ms for the whole opening); "Setup GS610"'s OK
// in Pulse on the simulated bus (target 1.1 times the sum of its pauses, counter "ratio").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "modules/dazu/dialogs/source_setup.h"
#include "modules/dazu/dialogs/standard_led.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "tmc_instrument.h"

namespace {

using namespace orvex::dazu;

void BM_StandardLiveValue2048(benchmark::State& state) {
  std::vector<double> x(2048), y(2048);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 300.0 + 0.3 * static_cast<double>(i);
    y[i] = 1000.0 * std::exp(-(x[i] - 550) * (x[i] - 550) / 2000.0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(StandardLiveValue(x, y, 12.5));
}
BENCHMARK(BM_StandardLiveValue2048)->Unit(benchmark::kMicrosecond);

// The 200 files are written once and the folder is removed after the loop, so the timing covers
// only listing and reading.
void BM_ReadStandardsFolder200(benchmark::State& state) {
  const std::string dir = orvex::platform::makeTempDir("/tmp", "orvex-bench-");
  for (int i = 0; i < 200; ++i) {
    // The stream is a temporary, so each file is flushed and closed at the end of its statement,
    // before the loop reads it.
    std::ofstream(dir + "/LED" + std::to_string(i) + ".txt", std::ios::binary)
        << "12.5\r\nLED\r\nlot\r\n2011/04/05 09:07 coef = 1.234\r\n2011/04/06 09:07 coef = 1.240\r\n";
  }
  for (auto _ : state) {
    size_t read = 0;
    for (const auto& name : ListStandards(dir + "\\"))
      if (ReadStandardLed(StandardPath(dir, name), true)) ++read;
    benchmark::DoNotOptimize(read);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadStandardsFolder200)->Unit(benchmark::kMillisecond);

// The real clock, counting the pauses it makes.
struct CountingClock : orvex::platform::SystemClock {
  std::atomic<uint64_t> paused{0};
  // The pause is added as asked for, before the real sleep; time overslept therefore raises the
  // "ratio" counter but not the count.
  void sleepMs(uint32_t ms) override {
    paused += ms;
    SystemClock::sleepMs(ms);
  }
};

// Hands the dialog an instrument it does not own: gs must be set before WithGs610 is called, which
// uses it without a test. With24xx answers false and leaves its callback uncalled.
struct Gs610Host : ISourceSetupHost {
  CTmcInstrument* gs = nullptr;
  int VoltageSource() override { return 0; }
  double PulseAmplitude() override { return 0.0; }
  bool WithGs610(const std::function<void(CTmcInstrument&)>& f) override {
    f(*gs);
    return true;
  }
  bool With24xx(const std::function<void(CSourceMeter24XX&)>&) override { return false; }
};

void BM_Gs610SetupOk(benchmark::State& state) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so they are static and live as long as the
  // application does.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
  (void)app;
  // The clock and the bus are declared before the scoped objects that install them, so on leaving,
  // each is uninstalled before it is destroyed.
  CountingClock clock;
  orvex::platform::ScopedClock useClock(clock);
  orvex::gpibsim::Bus bus;
  bus.setLogging(false);
  orvex::gpib::ScopedBackend use(bus);
  bus.attach(2, std::make_shared<orvex::gpibsim::Gs610>());
  CTmcInstrument gs;
  gs.Connect("2", 1);
  Gs610Host host;
  host.gs = &gs;
  orvex::colour::CChromixSettingParam settings;
  double okMs = 0.0;
  uint64_t pausedMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // One settings object serves all iterations, so the mode is set again before each dialog is
    // built from it.
    settings.SourceMode = 1;
    CSMGS610 dialog(settings, host, false);
    dialog.show();
    // Pulse, 1000 Hz, 50 %.
    for (auto [id, text] : {std::pair{3850, "1000"}, {3851, "50"}, {3848, "0.0001"}, {3849, "0.0002"}})
      if (auto* e = orvex::framework::findControl<QLineEdit>(&dialog, id)) e->setText(text);
    // PauseTiming does not stop CountingClock, so the count is taken here to leave out pauses made
    // while the dialog was built and filled.
    const uint64_t before = clock.paused.load();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    dialog.OnOK();
    // OnOK is timed separately because the dialog is destroyed at the end of the iteration, with
    // the library's timer running again; that cost must stay out of the ratio.
    okMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    pausedMs += clock.paused.load() - before;
  }
  gs.Finish();
  state.counters["pauses_ms"] = static_cast<double>(pausedMs) / static_cast<double>(state.iterations());
  // For example, 330 ms in OnOK over 300 ms of pauses gives 1.1; without pauses the counter is 0.
  state.counters["ratio"] = pausedMs ? okMs / static_cast<double>(pausedMs) : 0.0;
}
BENCHMARK(BM_Gs610SetupOk)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
