// Per-frame processing at 1024, 2048 and 4096 pixels with every correction on, and the
// frames per second that live measurements of 1, 4 and 7 simulated units deliver into the
// data pool, against the read-outs the simulator alone gives in the same time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "device/control_binding.h"
#include "device/detcore_app.h"
#include "device/numeric/numeric.h"
#include "device/processing.h"
#include "orvex/datapool.h"

namespace {

using namespace orvex::device;

// Everything the chain needs is built once before the loop, so the time per iteration covers the
// corrections and one copy of the raw counts.
void BM_FrameChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<uint16_t> raw(static_cast<size_t>(n)), work(raw.size());
  for (int i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>(1000 + (i * 37) % 30000);
  std::vector<double> dark(n, 100), sens(n), x(n), acc(n);
  for (int i = 0; i < n; ++i) {
    sens[i] = 1.0 + 0.0001 * i;
    x[i] = 300 + 0.25 * i;
  }
  chain::Linearity gamma, gain;
  gamma.set({{0, 0}, {20000, 20500}, {40000, 40800}, {65535, 66000}});
  gain.set({{1, 0.9}, {100, 1.0}, {1000, 1.1}});
  // For n = 1024 the list marks 0, 1, 17, 18, 400, 401 and 1022: neighbouring pairs, one of them
  // at the left edge, and the pixel next to the last.
  std::vector<int> bad = chain::badChannelList({0, 1, 17, 18, 400, 401, double(n - 2)}, n);
  chain::OutputShape shape{0, n - 1, true, 0.5, 0};
  double start = x[0], end = x[n - 1];
  // The grid call gets the addresses of local copies, so x itself cannot change. Its result must
  // be known before dst and xo are sized from shape.points. At 1024 pixels x runs from 300 to
  // 555.75.
  shape.points = GetDeltaLambdaGrid(&start, &end, 0.5);
  std::vector<double> dst(static_cast<size_t>(shape.points)), xo(dst.size());
  for (auto _ : state) {
    // The gamma and gain steps rewrite the counts in place. Without a fresh copy each iteration
    // would correct counts that are already corrected.
    work = raw;
    gamma.applyGamma(work.data(), work.size());
    double g = 1;
    if (chain::gainDivisor(gain, 20, g)) chain::divideCounts(work.data(), work.size(), g);
    bool sat = chain::anySaturated(work.data(), work.size(), 65535);
    // acc still holds the previous iteration's averaged and filled spectrum.
    std::fill(acc.begin(), acc.end(), 0.0);
    chain::averageFrames(work.data(), 1, n, 1, 0, dark.data(), sens.data(), acc.data());
    chain::fillBadPixels(acc.data(), n, bad);
    chain::resampleOrCut(shape, x.data(), acc.data(), dst.data(), xo.data());
    chain::normalise(dst.data(), shape.points, 1.0, 20, 3, 1.0);
    benchmark::DoNotOptimize(dst.data());
    benchmark::DoNotOptimize(sat);
  }
}
BENCHMARK(BM_FrameChain)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// ---- live frame rate

std::atomic<int> gFrames{0};
// Set by the benchmark thread and read in onData, which then refuses further frame buffers.
std::atomic<int> gStop{0};
int gGroup[8];

// DEVDATA_FRAME comes in two forms. With a pointer it asks where the frame should go, and the
// answer is block 0 of the channel's group, or 1 with no buffer once gStop is set. Without a
// pointer it adds one to gFrames. Channels count from 1, so channel 1 uses gGroup[0].
int onData(HINSTANCE, int event, int channel, int index, void* io) {
  auto** p = static_cast<double**>(io);
  if (event == DEVDATA_FRAME && p) {
    if (gStop) return 1;
    *p = static_cast<double*>(Datapool_GetBlockDataPtr(gGroup[channel - 1], 0, BLOCKKIND_SAMPLE));
    return 0;
  }
  if (event == DEVDATA_FRAME) ++gFrames;
  if (event == DEVDATA_XAXIS && p) *p = static_cast<double*>(Datapool_GetGroupDataPtr(gGroup[channel - 1], 8));
  if (event == DEVDATA_TIMES && p) *p = static_cast<double*>(Datapool_GetGroupDataPtr(gGroup[channel - 1], 9));
  return 0;
}
int onMessage(HINSTANCE, int, void*, int, int) { return 0; }

void BM_LiveIntoDataPool(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  auto dir = std::filesystem::temp_directory_path() / ("orvex-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string ids, sections;
  for (int i = 0; i < units; ++i) {
    ids += (i ? "," : "") + std::to_string(i);
    sections += "[SCSI-" + std::to_string(i) + "]\nExposureTime=1ms\nDarkCorrection=FALSE\nAuto Shutter=FALSE\n";
  }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before CDetcoreApp is given the folder.
  std::ofstream(dir / "Detcore.ini") << "[DebugMode]\nDebug=1\nUse SCSI ID=" << ids << "\n" << sections;
  Datapool_Initialize();
  for (int i = 0; i < units; ++i) {
    // The groups exist before the device is opened, because onData hands out pointers into them.
    // Each has a single sample block, so every live frame of a unit goes to the same place.
    gGroup[i] = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    info.wSampleCount = 1;
    info.wPoints = 1024;
    Datapool_AllocGroup(gGroup[i], &info);
  }
  double live = 0, alone = 0, seconds = 0;
  {
    // The inner block destroys the app before Datapool_Terminate runs.
    CDetcoreApp app(dir.string() + "/", "Detcore", 1);
    tagDEVOPENINFO info{};
    info.size = sizeof info;
    info.msgProc = &onMessage;
    info.dataProc = &onData;
    short h = app.OpenEx(&info, 0);
    std::vector<int> channels;
    for (int i = 0; i < units; ++i) channels.push_back(i + 1);
    auto* sim = dynamic_cast<DUMMY*>(app.binding());
    for (auto _ : state) {
      // The module: live measurements of every unit for one second.
      gFrames = 0;
      // The previous iteration left this at 1, which would make onData refuse every frame.
      gStop = 0;
      auto t0 = std::chrono::steady_clock::now();
      app.Measurement(h, SOVAPI_MEAS_LIVE, channels.data(), units, 0);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      gStop = 1;
      app.stopWorkers();
      // Taken after the workers have stopped, so frames that finish during the stop are matched by
      // the time it took.
      double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      live += gFrames / dt;
      // The simulator alone: the same read-outs, one at a time as the module's read-out
      // lock allows, for one second.
      std::atomic<int> reads{0};
      std::atomic<bool> stop{false};
      std::mutex one;
      std::vector<std::thread> threads;
      t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < units; ++i)
        threads.emplace_back([&, i] {
          std::vector<uint16_t> buf(1024);
          while (!stop) {
            tagACQUIREPARAM a{1, 1};
            sim->Acquire(i, &a);
            tagREADPARAM r{1, 1, 2048, buf.data()};
            // Only the read-out is serialised; the Acquire calls of different units may overlap.
            std::lock_guard lock(one);
            sim->Read0(i, &r);
            ++reads;
          }
        });
      std::this_thread::sleep_for(std::chrono::seconds(1));
      stop = true;
      // The threads use reads, stop and one by reference, so they must end before these locals go
      // out of scope.
      for (auto& t : threads) t.join();
      dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      alone += reads / dt;
      // Counts iterations, not elapsed time. live and alone are sums of rates, so 900 and 1100
      // frames per second over two iterations give 2000 / 2 = 1000.
      seconds += 1;
    }
    app.CloseEx(h);
  }
  Datapool_Terminate();
  state.counters["fps_module"] = live / seconds;
  state.counters["fps_simulator"] = alone / seconds;
  state.counters["ratio"] = alone > 0 ? live / alone : 0;
  std::filesystem::remove_all(dir);
}
// Real time is used because the benchmark thread mostly sleeps, and its CPU time would say little.
BENCHMARK(BM_LiveIntoDataPool)->Arg(1)->Arg(4)->Arg(7)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
