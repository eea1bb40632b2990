// Stops and run ends through the host and the device module in its debug mode (simulated
// units, 1 ms exposures), with a measure module that ends each channel as the framework
// does (the unit's parameter text asked of the host).
// BM_LiveStop/N: N units live; the host's stop code from its call until it returns, that is
//   until every channel has ended and its module has handled the end (real time). Counters:
//   end_ms (the stop's call to the last end handled by the module), steps (the stop's time
//   in the host's own 100 ms stop steps).
// BM_SingleRunEnd: a single run of three frames of one unit; the time from the last frame's
//   notice to the end handled by the module (the run's end beyond its frames).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/binding.h"
#include "host/ui.h"
#include "orvex/datapool.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
using orvex::host::COrvexApp;

template <typename Fn>
Fn probe(HINSTANCE m, const char* name) {
  return reinterpret_cast<Fn>(orvex::host::ModuleEntry(m, name));
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A host over an install tree of the device module (units at SCSI ids 0 .. units - 1) and
// the benchmark's module.
struct Host {
  explicit Host(int units) {
    folder = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-stop-");
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    fs::create_directories(folder + "/data");
    fs::create_directories(folder + "/FactoryDefault");
    fs::copy_file(DETCORE_LIBRARY, folder + "/libDetcore.so");
    fs::copy_file(STOP_MODULE_LIBRARY, folder + "/libBenchStopModule.so");
    std::ofstream(folder + "/FactoryDefault/Orvex.ini")
        << "[About]\r\nSoftwareName=Orvex\r\n[ORVEX_DEVICE]\r\nDetector=Detcore.dll\r\n"
           "[ORVEX_APPLICATION]\r\nBench=BenchStopModule.dll\r\n[Main]\r\nMonitorStart=FALSE\r\n";
    std::string ids, sections;
    for (int i = 0; i < units; ++i) {
      ids += (i ? "," : "") + std::to_string(i);
      sections += "[SCSI-" + std::to_string(i) + "]\r\nExposureTime=1ms\r\nDarkCorrection=FALSE\r\nAuto Shutter=FALSE\r\n";
    }
    std::ofstream(folder + "/FactoryDefault/Detcore.ini") << "[DebugMode]\r\nDebug=1\r\nUse SCSI ID=" << ids << "\r\n" << sections;
    std::ofstream(folder + "/FactoryDefault/libBenchStopModule.ini") << "";
    app = std::make_unique<COrvexApp>(ui, folder + "/Orvex");
    ok = app->InitInstance() && !app->settings().modules.empty();
    if (!ok) return;
    module = app->settings().modules[0].hModule;
    points = command(OPMCMD_PARAM_CHANNEL, nullptr, 1, 0);
    for (int c = 1; c <= units; ++c) {
      int g = Datapool_CreateGroupID();
      tagGROUPINFO info{};
      info.wPoints = static_cast<uint16_t>(points);
      info.wSampleCount = 3;
      Datapool_AllocGroup(g, &info);
      items.push_back(tagSOVMES_MEASURE_ITEM{0, c, g, SOVMES_ROLE_SAMPLE, 2});
    }
  }
  ~Host() {
    if (app) app->CloseAll();
    app.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  int command(uint16_t code, void* data, int p1, int p2) {
    return app->HostCommand(module, APLMOD_MODULE_NUMBER, code, data, p1, p2);
  }
  void reset() { probe<void (*)()>(module, "BenchStop_Reset")(); }
  // Every channel has delivered at least n frames.
  bool framesOfEvery(int n) {
    auto of = probe<int (*)(int)>(module, "BenchStop_FramesOf");
    for (const auto& item : items)
      if (of(item.unit) < n) return false;
    return true;
  }
  int ends() { return probe<int (*)()>(module, "BenchStop_Ends")(); }
  int64_t lastFrameNs() { return probe<int64_t (*)()>(module, "BenchStop_LastFrameNs")(); }
  int64_t lastEndNs() { return probe<int64_t (*)()>(module, "BenchStop_LastEndNs")(); }

  std::string folder;
  orvex::host::HeadlessUi ui;
  std::unique_ptr<COrvexApp> app;
  HINSTANCE module = 0;
  int points = 0;
  bool ok = false;
  std::vector<tagSOVMES_MEASURE_ITEM> items;
};

bool waitFor(const std::function<bool()>& done) { return orvex::platform::pumpUntil(done, 20000); }

void BM_LiveStop(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Host h(units);
  if (!h.ok) {
    state.SkipWithError("the host did not start");
    return;
  }
  double endMs = 0, stopMs = 0;
  for (auto _ : state) {
    h.reset();
    if (h.command(OPMCMD_TYPE_LIVE, h.items.data(), units, 0) != 0 || !waitFor([&] { return h.framesOfEvery(3); })) {
      state.SkipWithError("the live run did not start");
      break;
    }
    const int64_t t0 = nowNs();
    h.command(OPMCMD_TYPE_ABORT, h.items.data(), units, 0);
    const int64_t t1 = nowNs();
    if (!waitFor([&] { return h.ends() >= units && !h.app->IsMeasuring(); })) {
      state.SkipWithError("the run did not end");
      break;
    }
    state.SetIterationTime(static_cast<double>(t1 - t0) * 1e-9);
    stopMs += static_cast<double>(t1 - t0) * 1e-6;
    endMs += static_cast<double>(h.lastEndNs() - t0) * 1e-6;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["end_ms"] = n > 0 ? endMs / n : 0;
  state.counters["steps"] = n > 0 ? stopMs / n / 100.0 : 0;
}
BENCHMARK(BM_LiveStop)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SingleRunEnd(benchmark::State& state) {
  Host h(1);
  if (!h.ok) {
    state.SkipWithError("the host did not start");
    return;
  }
  h.command(OPMCMD_PARAM_SETCOUNT, nullptr, 1, 3);
  tagSOVMES_MEASURE_ITEM item = h.items[0];
  item.type = 1;
  for (auto _ : state) {
    h.reset();
    if (h.command(OPMCMD_TYPE_SNAP, &item, 1, 0) != 0 ||
        !waitFor([&] { return h.ends() >= 1 && !h.app->IsMeasuring(); })) {
      state.SkipWithError("the single run did not end");
      break;
    }
    state.SetIterationTime(static_cast<double>(h.lastEndNs() - h.lastFrameNs()) * 1e-9);
  }
}
BENCHMARK(BM_SingleRunEnd)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
  Datapool_Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Datapool_Terminate();
  return 0;
}
