// The host's measurement relay. BM_RelayFrame: one frame of every channel through the
// data call-back (the destination request into the data pool and the frame notice relayed
// as module event 256 to a module that answers at once), with 1 and 8 channels; counter
// per_frame (time per frame of one channel). BM_PlainCall: the same module's entry point
// called straight through a pointer looked up once, once per frame of every channel, as
// the baseline; after the runs the two times per frame and their ratio are printed.
// BM_StopLatency: the stop code against a device worker that asks for a destination every
// millisecond and reports the end when told to stop; real time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "host/app.h"
#include "host/binding.h"
#include "host/ui.h"
#include "orvex/datapool.h"
#include "platform/files.h"

namespace {

using orvex::host::COrvexApp;
using orvex::host::tagDEVICEIDTABLE;

constexpr int kPoints = 2048;

struct Fixture {
  Fixture() {
    folder = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-relay-");
    ::setenv("TMPDIR", folder.c_str(), 1);
    app = new COrvexApp(ui, folder + "/Orvex");
    Datapool_Initialize();
    module = orvex::host::LoadModuleLibrary(RELAY_MODULE_DIR, "BenchRelayModule.dll");
    // A named device entry per channel, the first one active (the end event needs one).
    for (int c = 1; c <= 8; ++c) {
      orvex::host::tagTOOL_PARAM d;
      d.setName("Bench");
      d.hModule = module;
      d.nChannel = c;
      app->settings().devices.push_back(d);
    }
    app->SelectDevice(0);
  }
  ~Fixture() {
    Datapool_Terminate();
    delete app;
    std::filesystem::remove_all(folder);
  }
  // Running entries of channels 1..n, each into a group of its own.
  std::vector<tagDEVICEIDTABLE> entries(int n) {
    std::vector<tagDEVICEIDTABLE> out;
    for (int c = 1; c <= n; ++c) {
      int g = Datapool_CreateGroupID();
      tagGROUPINFO info{};
      info.wPoints = kPoints;
      info.wSampleCount = 1;
      Datapool_AllocGroup(g, &info);
      tagDEVICEIDTABLE e;
      e.hModule = module;
      e.nModule = APLMOD_MODULE_NUMBER;
      e.nChannel = c;
      e.nGroup = g;
      e.wRole = SOVMES_ROLE_SAMPLE;
      e.wCommand = OPMCMD_TYPE_LIVE;
      out.push_back(e);
    }
    return out;
  }

  std::string folder;
  orvex::host::HeadlessUi ui;
  COrvexApp* app = nullptr;
  HINSTANCE module = 0;
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

// Nanoseconds per frame of one channel, by benchmark and channel count (the fastest
// repetition when the runs are repeated).
std::map<std::pair<std::string, int>, double>& perFrame() {
  static std::map<std::pair<std::string, int>, double> r;
  return r;
}

void keep(const char* name, int channels, benchmark::State& state, std::chrono::steady_clock::duration spent) {
  if (state.iterations() == 0) return;
  const double ns = std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(state.iterations()) /
                    channels;
  auto [it, fresh] = perFrame().emplace(std::make_pair(std::string(name), channels), ns);
  if (!fresh) it->second = std::min(it->second, ns);
}

void BM_RelayFrame(benchmark::State& state) {
  Fixture& f = fixture();
  const int channels = static_cast<int>(state.range(0));
  f.app->running().RemoveAllRunning();
  f.app->running().start(f.entries(channels), false);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int c = 1; c <= channels; ++c) {
      void* destination = nullptr;
      benchmark::DoNotOptimize(f.app->OnDeviceData(DEVDATA_FRAME, c, 0, &destination));
      benchmark::DoNotOptimize(destination);
      benchmark::DoNotOptimize(f.app->OnDeviceData(DEVDATA_FRAME, c, 0, nullptr));
    }
  }
  keep("relay", channels, state, std::chrono::steady_clock::now() - start);
  f.app->running().RemoveAllRunning();
  state.SetItemsProcessed(state.iterations() * channels);
  // Seconds per frame of one channel.
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(channels),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RelayFrame)->Arg(1)->Arg(8);

void BM_PlainCall(benchmark::State& state) {
  Fixture& f = fixture();
  const int channels = static_cast<int>(state.range(0));
  auto event = reinterpret_cast<APLMOD_DOEVENTACTION_PROC>(orvex::host::ModuleEntry(f.module, "AplMod_DoEventAction"));
  if (!event) {
    state.SkipWithError("no entry point");
    return;
  }
  benchmark::DoNotOptimize(event);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int c = 1; c <= channels; ++c) benchmark::DoNotOptimize(event(APLMOD_MODULE_NUMBER, APLEV_MEASURE_FRAME, nullptr, c, 0));
  }
  keep("plain", channels, state, std::chrono::steady_clock::now() - start);
  state.SetItemsProcessed(state.iterations() * channels);
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(channels),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainCall)->Arg(1)->Arg(8);

void BM_StopLatency(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.app->running().RemoveAllRunning();
    std::vector<tagDEVICEIDTABLE> list = f.entries(1);
    f.app->running().start(list, false);
    std::atomic<bool> asking{false};
    std::thread worker([&] {
      for (int frame = 0;; ++frame) {
        void* destination = nullptr;
        asking = true;
        if (f.app->OnDeviceData(DEVDATA_FRAME, 1, 0, &destination) == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      f.app->OnDeviceData(DEVDATA_END, 1, 0, nullptr);
    });
    while (!asking) std::this_thread::yield();
    tagSOVMES_MEASURE_ITEM item{0, 1, list[0].nGroup, SOVMES_ROLE_SAMPLE, 2};
    state.ResumeTiming();
    f.app->HostCommand(f.module, APLMOD_MODULE_NUMBER, OPMCMD_TYPE_ABORT, &item, 1, 0);
    state.PauseTiming();
    worker.join();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-9s %14s %14s %8s\n", "channels", "relay ns", "plain call ns", "ratio");
  for (int channels : {1, 8}) {
    auto relay = perFrame().find({"relay", channels}), plain = perFrame().find({"plain", channels});
    if (relay != perFrame().end() && plain != perFrame().end())
      std::printf("%-9d %14.1f %14.1f %7.1fx\n", channels, relay->second, plain->second, relay->second / plain->second);
  }
  return 0;
}
