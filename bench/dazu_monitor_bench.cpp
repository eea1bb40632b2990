// DAZU monitoring on the simulated GS610 and WT210 under a ManualClock, and the
// self-absorption correction's computations:
// - BM_MonitorCycle: one cycle of the monitor loop (the level, the output, the reading, the
//   power meter, point 0 and the displays); counter own_ms (target 1 ms) beside pause_ms,
//   the pauses the cycle asked for;
// - BM_UpdateMonitorValues/<mode>: the per-frame update of point 0 beside one colour
//   evaluation of the same frame in the same run (counter "ratio", target 1.5; CPU time of
//   the thread each runs on), mode 0 (luminous) and 3 (LED);
// - BM_ParseTable: a 4096-row spectrum table read beside the framework's table reader of
//   the same text in the same run (counter "ratio", target 1.5);
// - BM_ComputeCorrection: the correction of 4096 points (target 0.1 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dazu_bench_rig.h"
#include "framework/tables/columndata.h"
#include "instrument_settings.h"
#include "modules/dazu/set/absorption_table.h"
#include "modules/dazu/set/civil_dlg.h"
#include "modules/dazu/set/dazu_run.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"
#include "platform/window.h"

namespace {

using namespace orvex;
using namespace orvex::dazu;
using bench::BenchFrames;
using bench::QuietHost;
using bench::cpuSeconds;

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A dialog holding 5 mA on the simulated GS610, the WT210 measuring the current.
struct Monitor : bench::DazuBenchRig {
  std::unique_ptr<CIVILDlg> dlg;
  explicit Monitor(int mode) {
    bus.attach(1, std::make_shared<gpibsim::Wt210>());
    settings.PowerMeterNo = "1";
    settings.CurrentMeasure = 1;
    settings.WattCoeff2 = 1e-3;
    settings.Display1 = 3;
    settings.Display2 = 4;
    dlg = std::make_unique<CIVILDlg>(1318, settings, false);
    dlg->setRunHost(std::make_unique<QuietHost>());
    CDazuData& d = dlg->data();
    d.Bind(&settings, &frames);
    d.m_nMode = mode;
    d.m_nSourceMode = 0;
    d.m_nMonitorUnit = 1;
    d.m_dMonitorInput = 5;
    d.m_dAreaCm2 = 0.04;
    dlg->instruments().OpenSource();
    dlg->instruments().OpenPowerMeter();
    d.m_bMonitoring = 1;
  }
  ~Monitor() {
    dlg->instruments().SetOutput(0);
    dlg.reset();
  }
};

void BM_MonitorCycle(benchmark::State& state) {
  Monitor m(0);
  if (!m.dlg->data().m_bSourceOpen) state.SkipWithError("the source did not open");
  double own = 0;
  uint64_t slept = 0;
  int64_t cycles = 0;
  for (auto _ : state) {
    const uint64_t before = m.clock.sleptMs();
    const double t0 = seconds();
    m.dlg->MonitorCycle(1);
    own += seconds() - t0;
    slept += m.clock.sleptMs() - before;
    ++cycles;
  }
  if (m.dlg->data().m_bStop) state.SkipWithError("a cycle failed");
  state.counters["own_ms"] = cycles ? own / static_cast<double>(cycles) * 1e3 : 0;
  state.counters["pause_ms"] = cycles ? static_cast<double>(slept) / static_cast<double>(cycles) : 0;
}
BENCHMARK(BM_MonitorCycle);

// The update runs where the frames arrive, on a thread of its own (the controls it changes
// are posted to this one, which answers them between the timed calls).
void BM_UpdateMonitorValues(benchmark::State& state) {
  Monitor m(static_cast<int>(state.range(0)));
  m.dlg->MonitorCycle(1);  // point 0's current and voltage
  std::mutex lock;
  std::condition_variable changed;
  int asked = 0, done = 0;
  bool quit = false;
  double update = 0, colour = 0;
  std::thread device([&] {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      changed.wait(g, [&] { return quit || asked > done; });
      if (quit) return;
      g.unlock();
      const double t0 = cpuSeconds();
      m.dlg->UpdateMonitorValues();
      const double t1 = cpuSeconds();
      g.lock();
      update += t1 - t0;
      ++done;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    {
      std::unique_lock<std::mutex> g(lock);
      ++asked;
      changed.notify_all();
      changed.wait(g, [&] { return done == asked; });
    }
    state.PauseTiming();
    platform::pumpPending();
    state.ResumeTiming();
    const double t1 = cpuSeconds();
    tagCOLOR_RESULT r{};
    m.dlg->data().PrepareColourRequest(&r);
    benchmark::DoNotOptimize(m.dlg->data().CalcFrameColor(&r, m.frames.LatestFrame()));
    colour += cpuSeconds() - t1;
  }
  {
    std::lock_guard<std::mutex> g(lock);
    quit = true;
    changed.notify_all();
  }
  device.join();
  state.counters["ratio"] = colour > 0 ? update / colour : 0;
}
BENCHMARK(BM_UpdateMonitorValues)->Arg(kModeLuminous)->Arg(kModeLed);

std::string table4096() {
  std::vector<double> x(4096), v(4096);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 300.0 + 0.15 * static_cast<double>(i);
    v[i] = 1000.0 * std::exp(-std::pow((x[i] - 550.0) / 80.0, 2)) + 0.123456;
  }
  return SpectrumTableText(x, v);
}

void BM_ParseTable(benchmark::State& state) {
  const std::string text = table4096();
  double ours = 0, framework = 0;
  for (auto _ : state) {
    const double t0 = seconds();
    SpectrumTable t = ParseSpectrumTable(text);
    benchmark::DoNotOptimize(t);
    const double t1 = seconds();
    framework::CColumnData c;
    benchmark::DoNotOptimize(c.ParseText(std::string_view(text)));
    const double t2 = seconds();
    if (t.x.size() != 4096 || c.PointCount() != 4096) state.SkipWithError("the table did not read");
    ours += t1 - t0;
    framework += t2 - t1;
  }
  state.counters["ratio"] = framework > 0 ? ours / framework : 0;
}
BENCHMARK(BM_ParseTable);

void BM_ComputeCorrection(benchmark::State& state) {
  std::vector<double> sample(4096), reference(4096);
  for (size_t i = 0; i < sample.size(); ++i) {
    sample[i] = 1.0 + static_cast<double>(i % 97);
    reference[i] = static_cast<double>(i % 13);
  }
  for (auto _ : state) benchmark::DoNotOptimize(ComputeCorrection(4096, sample, reference));
}
BENCHMARK(BM_ComputeCorrection)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
