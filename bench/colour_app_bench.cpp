// The colour application's hot paths.
// BM_LumivoltIniReadWrite: the whole Lumivolt settings (about 600 keys in seven sections)
//   read from and written back to the module ini. Target: 20 ms for both.
// BM_SingleFrameHook: one frame of a single measurement through ProcessMeasureFrame (the
//   result block of 1024 points, the frame's announcement). Target: 0.2 ms a frame.
// BM_TwoUnitLiveFrame: a live run of a window with a sample and a reference unit, one
//   worker thread per unit, 10-ms exposures. hooks_ms_median (target 0.2 ms): the median
//   over the frames of the hooks' own time, beside the 30-ms pause as the pause really took
//   it and without the wait for the partner: of the two units' hooks of a frame, the one
//   of the unit that came second, which finds its partner's frame there and waits for
//   nothing. with_partner_ms_median: the median of every hook beside its pause, the wait
//   for the partner included (how far the two units' frames lie apart). beside_30ms_median:
//   the same beside a pause of exactly 30 ms (what the pause's own overrun adds). cpu_share (target
//   below 0.5): the process's processor time over the wall time while the units wait for
//   each other.
#include <benchmark/benchmark.h>

#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "modules/colour/app/app.h"
#include "platform/binding.h"
#include "pause_clock.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

using namespace orvex::colour;
using namespace orvex::framework;

constexpr int kPoints = 1024;
constexpr int kFrames = 1000;

int hostProc(HINSTANCE, int, uint16_t code, void*, int, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 2;
    case OPMCMD_PARAM_CHANNEL: return kPoints;
    case OPMCMD_PARAM_GETCOUNT: return kFrames;
    case OPMCMD_PARAM_GETEXPOTIME: return 10;
    default: return 0;
  }
}

// A window without a screen: a handle of its own, the result block computed per frame.
class BenchWindow : public CColourWindow {
 public:
  explicit BenchWindow(CChromixApp& app) : app_(app) {
    hwnd_ = orvex::platform::registerWindow(&owner_, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  }
  HWND WindowHandle() const override { return hwnd_; }
  void ResetViews() override {}
  void SetTitleText(const char*) override {}
  BOOL SetDisplayMask(uint16_t) override { return 1; }
  void RecalcAndUpdate() override {}
  void UpdateAllViews() override {}
  int MakeAutoFileName() override { return 1; }
  void OnMeasureStart(uint16_t) override {}
  void OnMeasureEnd(uint16_t) override {}
  int NextFileNumber() override { return 0; }
  int GetFileName(char*, int) override { return 0; }
  int SetFileName(const char*, int) override { return 0; }
  void OnUnitFrame(int frame, int unit, bool) override { app_.ComputeResultFrame(app_.ColourControl(hwnd_), frame, unit); }

 private:
  CChromixApp& app_;
  QObject owner_;
  HWND hwnd_;
};

class BenchApp : public CChromixApp {
 public:
  BenchApp() : CChromixApp(LumivoltProfile()) {}
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

BenchApp& app() {
  static BenchApp* a = [] {
    orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
    static auto pool = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (pool) pool->entryAs<int (*)()>("Datapool_Initialize")();
    auto* b = new BenchApp;
    b->UseIni(orvex::platform::makeTempDir("/tmp", "orvex-bench-") + "/Lumivolt.ini");
    b->SetWindowFactory([](CChromixApp& app, CChromixControl&, int) { return std::make_unique<BenchWindow>(app); });
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    if (b->OpenModule(&record) != APLMOD_MODULE_NUMBER) std::abort();
    for (int unit = 1; unit <= 2; ++unit) {
      HWND key = b->CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
      b->SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, unit);
    }
    return b;
  }();
  return *a;
}

void BM_LumivoltIniReadWrite(benchmark::State& state) {
  std::string ini = orvex::platform::makeTempDir("/tmp", "orvex-bench-") + "/Lumivolt.ini";
  CChromixSettingParam s;
  WriteColourSettings(s, ini, LumivoltProfile());
  for (auto _ : state) {
    ReadColourSettings(s, ini, LumivoltProfile());
    WriteColourSettings(s, ini, LumivoltProfile());
  }
}
BENCHMARK(BM_LumivoltIniReadWrite)->Unit(benchmark::kMillisecond);

void BM_SingleFrameHook(benchmark::State& state) {
  BenchApp& a = app();
  CSovMesControl* c = a.Controls()[0];
  c->SetSecondUnit(c->GetFirstUnit());
  a.Settings()->ColorMeasType = 1;
  if (!a.StartMeasurement(0, c->hWndKey, kKindsAll, kTypeSingle)) std::abort();
  std::vector<double> spectrum(kPoints, 100.0);
  int frame = 0;
  for (auto _ : state) {
    if (frame == kFrames) {
      state.PauseTiming();
      a.ProcessMeasureEnd(1, kFrames);
      a.StartMeasurement(0, c->hWndKey, kKindsAll, kTypeSingle);
      frame = 0;
      state.ResumeTiming();
    }
    a.ProcessMeasureFrame(1, frame++);
  }
  a.ProcessMeasureEnd(1, frame);
}
BENCHMARK(BM_SingleFrameHook)->Unit(benchmark::kMicrosecond);

using orvex::bench::PauseClock;
using orvex::bench::t_pausedMs;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_TwoUnitLiveFrame(benchmark::State& state) {
  BenchApp& a = app();
  CSovMesControl* c = a.Controls()[0];
  c->SetFirstUnit(1);
  c->SetSecondUnit(2);
  a.Settings()->ColorMeasType = 2;
  PauseClock clock;
  orvex::platform::ScopedClock scoped(clock);
  constexpr int kLiveFrames = 20;
  std::vector<double> own, withPartner, nominal;
  double share = 0;
  int runs = 0;
  for (auto _ : state) {
    if (!a.StartMeasurement(0, c->hWndKey, kKindsAll, kTypeLive)) std::abort();
    // Per unit and frame: when the hook began, and its time beside the pause.
    struct Hook {
      std::chrono::steady_clock::time_point begin;
      double ms = 0, nominal = 0;
    };
    std::vector<Hook> hooks[2];
    auto wall0 = std::chrono::steady_clock::now();
    std::clock_t cpu0 = std::clock();
    auto unit = [&](int u) {
      for (int i = 0; i < kLiveFrames; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the exposure
        t_pausedMs = 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        a.ProcessMeasureFrame(u, 0);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        hooks[u - 1].push_back({t0, std::max(0.0, ms - t_pausedMs), ms - 30.0});
      }
      a.ProcessMeasureEnd(u, kLiveFrames);
    };
    std::thread t1(unit, 1), t2(unit, 2);
    t1.join();
    t2.join();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    double cpu = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    for (int i = 0; i < kLiveFrames; ++i) {
      const Hook &h1 = hooks[0][static_cast<size_t>(i)], &h2 = hooks[1][static_cast<size_t>(i)];
      own.push_back(h1.begin >= h2.begin ? h1.ms : h2.ms);
      withPartner.push_back(h1.ms);
      withPartner.push_back(h2.ms);
      nominal.push_back(h1.nominal);
      nominal.push_back(h2.nominal);
    }
    share += cpu / wall;
    ++runs;
  }
  state.counters["hooks_ms_median"] = median(own);
  state.counters["with_partner_ms_median"] = median(withPartner);
  state.counters["beside_30ms_median"] = median(nominal);
  state.counters["cpu_share"] = share / runs;
}
BENCHMARK(BM_TwoUnitLiveFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
