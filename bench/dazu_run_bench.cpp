// A DAZU run's step on the simulated GS610 under a ManualClock: the step of one frame of
// 1024 points (its quantities, the next level and its reading) beside one colour evaluation
// of the same frame in the same run (counter "ratio"), the pauses the step took (counter
// pause_ms, per step), and the start of a run up to the framework's measurement.
#include <benchmark/benchmark.h>

#include <chrono>

#include "dazu_bench_rig.h"
#include "instrument_settings.h"
#include "modules/dazu/set/dazu_run.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/tmc_peers.h"

namespace {

using namespace orvex;
using namespace orvex::dazu;
using bench::BenchFrames;
using bench::QuietHost;
using bench::cpuSeconds;

struct Bench : bench::DazuBenchRig {
  CDazuData data;
  QuietHost host;
  std::unique_ptr<CDazuInstruments> inst;
  std::unique_ptr<CDazuRun> run;
  Bench() {
    frames.frames = 10000;
    data.Bind(&settings, &frames);
    data.m_nMode = 0;
    data.m_nSourceMode = 0;
    data.m_nStepMethod = 0;
    data.m_nStartUnit = data.m_nEndUnit = data.m_nStepUnit = 1;
    data.m_dStartInput = 0;
    data.m_dEndInput = 9999;
    data.m_dStepInput = 1;
    data.m_dAreaCm2 = 0.04;
    inst = std::make_unique<CDazuInstruments>(data, settings);
    run = std::make_unique<CDazuRun>(data, *inst, settings, host);
  }
  ~Bench() {
    run.reset();
    inst.reset();
  }
};

void BM_StepOverColour(benchmark::State& state) {
  Bench b;
  double stepTime = 0, colourTime = 0;
  int64_t steps = 0;
  uint64_t slept = 0;
  for (auto _ : state) {
    if (!b.data.m_bMeasuring) {
      state.PauseTiming();
      b.data.m_bSourceOpen = 0;
      b.run->Start();
      state.ResumeTiming();
    }
    const int frame = b.data.m_nPoint;
    const uint64_t before = b.clock.sleptMs();
    const double t0 = cpuSeconds();
    b.run->Step();
    const double t1 = cpuSeconds();
    slept += b.clock.sleptMs() - before;
    tagCOLOR_RESULT r{};
    b.data.PrepareColourRequest(&r);
    benchmark::DoNotOptimize(b.data.CalcFrameColor(&r, frame));
    const double t2 = cpuSeconds();
    stepTime += t1 - t0;
    colourTime += t2 - t1;
    ++steps;
  }
  state.counters["step_us"] = steps ? stepTime / static_cast<double>(steps) * 1e6 : 0;
  state.counters["ratio"] = colourTime > 0 ? stepTime / colourTime : 0;
  state.counters["pause_ms"] = steps ? static_cast<double>(slept) / static_cast<double>(steps) : 0;
}
BENCHMARK(BM_StepOverColour);

void BM_MeasureToStart(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.data.m_bSourceOpen = 0;
    benchmark::DoNotOptimize(b.run->Start());
    state.PauseTiming();
    b.run->Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MeasureToStart)->Unit(benchmark::kMillisecond);

}  // namespace
