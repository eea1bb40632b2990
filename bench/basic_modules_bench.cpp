// The basic modules' hot paths.
// BM_OnGroupFrame1024: the absorbance module's three result blocks of one frame of 1024
//   points (blocks 11, 13 and 14 from 10, 12 and the calibration). Target: under 20 us.
// BM_TwoUnitMonitorFrame: a monitor run of a window with data on unit 1 and reference on
//   unit 2, one worker thread per unit, 10-ms exposures: the median time a frame spends in
//   the hooks beside its 30-ms pause (the time the pause really took) (hooks_ms_median, target under 0.2 ms), and the
//   process's processor time over the wall time while the units wait for each other
//   (cpu_share, target under 0.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "modules/basic/common/app.h"
#include "modules/basic/common/calc.h"
#include "platform/binding.h"
#include "pause_clock.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/window.h"

namespace {

using namespace orvex::basic;
using namespace orvex::framework;

constexpr int kPoints = 1024;

int hostProc(HINSTANCE, int, uint16_t code, void*, int, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 2;
    case OPMCMD_PARAM_CHANNEL: return kPoints;
    case OPMCMD_PARAM_GETCOUNT: return 1;
    case OPMCMD_PARAM_GETEXPOTIME: return 10;
    default: return 0;
  }
}

QApplication& qt() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

struct Opened {
  CAbsApp app;
  HWND key = 0;
  Opened() {
    qt();
    static auto lib = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (auto init = lib ? lib->entryAs<int (*)()>("Datapool_Initialize") : nullptr) init();
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    app.OpenModule(&record);
    key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
    app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, 1);
    app.BasicControl(key)->SetSecondUnit(2);
  }
};

void BM_OnGroupFrame1024(benchmark::State& state) {
  Opened o;
  auto& pool = o.app.DataPool();
  int g = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  o.app.PrepareGroupInfo(&info, 1);
  pool.AllocGroup(g, &info);
  std::vector<double> d(kPoints), r(kPoints), f(kPoints, 1.5);
  for (int i = 0; i < kPoints; ++i) {
    d[static_cast<size_t>(i)] = 100.0 + i;
    r[static_cast<size_t>(i)] = 2000.0 - i;
  }
  std::memcpy(pool.GetBlockDataPtr(g, 0, 10), d.data(), kPoints * 8);
  std::memcpy(pool.GetBlockDataPtr(g, 0, 12), r.data(), kPoints * 8);
  pool.SetGroupData(g, GROUPITEM_CALIB, f.data(), kPoints * 8);
  CSovMesFrm* frame = o.app.Frame(o.key);
  o.app.BasicControl(o.key)->SetUnitValue(1);
  for (auto _ : state) benchmark::DoNotOptimize(frame->OnGroupFrame(g, 0));
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OnGroupFrame1024)->Unit(benchmark::kMicrosecond);

using orvex::bench::PauseClock;
using orvex::bench::t_pausedMs;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_TwoUnitMonitorFrame(benchmark::State& state) {
  Opened o;
  PauseClock clock;
  orvex::platform::ScopedClock scoped(clock);
  constexpr int kFrames = 20;
  std::vector<double> hookMs;
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    o.app.StartMeasurement(0, o.key, kKindsAll, kTypeLive);
    std::vector<tagSOVMES_DEVICE_STATUS> statuses = o.app.Module()->Statuses();
    std::atomic<int> done{0};
    std::mutex lock;
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (const auto& s : statuses)
      threads.emplace_back([&, s] {
        for (int k = 0; k < kFrames; ++k) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the exposure
          const auto t0 = std::chrono::steady_clock::now();
          t_pausedMs = 0.0;
          o.app.ProcessMeasureFrame(s.nUnit, 0);
          const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
          std::lock_guard<std::mutex> g(lock);
          hookMs.push_back(std::max(0.0, ms - t_pausedMs));  // beside the pause
        }
        o.app.ProcessMeasureEnd(s.nUnit, 1);
        ++done;
      });
    orvex::platform::pumpUntil([&] { return done.load() == static_cast<int>(threads.size()); }, 60000);
    for (auto& t : threads) t.join();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu += cpuSeconds() - cpu0;
    QApplication::processEvents();
    o.app.BasicControl(o.key)->wMeasureState = 0;
  }
  std::sort(hookMs.begin(), hookMs.end());
  state.counters["hooks_ms_median"] = hookMs.empty() ? 0.0 : hookMs[hookMs.size() / 2];
  state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0.0;
}
BENCHMARK(BM_TwoUnitMonitorFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
