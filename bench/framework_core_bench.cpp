// The framework core's hot paths.
// BM_FrameEvent: event 256 through DoEventAction to a hook that gets and sets its unit's
//   status, cycling over 8 running units (also from 8 threads at once). Target: median
//   at most 2 us per event.
// BM_CountPhotons: one 2048-point frame counted against the threshold. Target: 10 us.
// BM_StartMeasurement: 8 windows, 2048 points, 100 frames each: groups prepared,
//   statuses recorded, the host asked. Target: 10 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/core/sovbaseapp.h"
#include "platform/binding.h"
#include "platform/dialogs/message_box.h"

namespace {

using namespace orvex::framework;

constexpr int kPoints = 2048;
constexpr int kFrames = 100;
constexpr int kUnits = 8;

// Stands in for the host: it answers the three queries with the benchmark's fixed sizes and
// everything else with 0.
int hostProc(HINSTANCE, int, uint16_t code, void* data, int p1, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return kUnits;
    case OPMCMD_PARAM_CHANNEL: return kPoints;
    case OPMCMD_PARAM_GETCOUNT: return kFrames;
    default: return 0;  // starts and stops are accepted
  }
}

class BenchApp : public CSovBaseApp {
 public:
  int SetupCapabilities() override {
    Module()->bCanMeasure = 1;
    return 1;
  }
  void PrepareGroupInfo(tagGROUPINFO* info, int count) override { info->wSampleCount = static_cast<uint16_t>(count); }
  // Reads the unit's status into a copy, changes it and writes it back, returning -1 if either
  // access fails. The stored number is a count, so frame 0 gives nFrame 1.
  int ProcessMeasureFrame(int unit, int frame) override {
    tagSOVMES_DEVICE_STATUS s{};
    if (!Module()->GetStatus(unit, &s)) return -1;
    s.nFrame = frame + 1;
    s.wState = kStateStarted;
    return Module()->SetStatus(unit, &s) ? 0 : -1;
  }
};

// Built on the first call and shared by all benchmarks and threads; the static's initialisation
// runs once even when eight threads arrive together. The message box handler answers 1 at once, so
// no dialog can hold up a run.
BenchApp& app() {
  static BenchApp* a = [] {
    orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
    auto* b = new BenchApp;
    // The library is looked up beside the module that contains hostProc. The static keeps its
    // handle for the whole process, and the pool is initialised before OpenModule and the
    // CreateGroupID calls.
    static auto pool = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)), "Datapool.dll");
    if (pool) pool->entryAs<int (*)()>("Datapool_Initialize")();
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    if (b->OpenModule(&record) != APLMOD_MODULE_NUMBER) std::abort();
    for (int i = 0; i < kUnits; ++i) {
      auto c = std::make_unique<CSovMesControl>();
      CSovMesControl* control = b->AddControl(std::move(c), nullptr);
      control->nGroup = b->DataPool().CreateGroupID();
      control->hWndKey = static_cast<HWND>(1000 + i);
      control->SetFirstUnit(i + 1);
    }
    return b;
  }();
  return *a;
}

// Clears first, since the benchmark function is entered again for each repetition and the records
// would otherwise pile up.
void addStatuses() {
  CSovMesModule* m = app().Module();
  m->ClearStatus();
  for (int unit = 1; unit <= kUnits; ++unit) {
    tagSOVMES_DEVICE_STATUS s{static_cast<HWND>(unit), unit, unit, kRoleData, kTypeLive, 0, -1, 1, 1, 0};
    m->AddStatus(&s);
  }
}

void BM_FrameEvent(benchmark::State& state) {
  BenchApp& a = app();
  // Thread 0 alone sets up and clears the shared statuses. The library holds all threads at the
  // start and end of the loop, so no event runs before the setup or after the clearing.
  if (state.thread_index() == 0) addStatuses();
  int frame = 0;
  int unit = state.thread_index() % kUnits;
  for (auto _ : state) {
    // Keeps the unit within 1 to 8: 8 % 8 + 1 = 1. Thread 0 starts with unit 1 and thread 7 with
    // unit 8.
    unit = unit % kUnits + 1;
    benchmark::DoNotOptimize(a.DoEventAction(APLMOD_MODULE_NUMBER, APLEV_MEASURE_FRAME, nullptr, unit, frame++));
  }
  if (state.thread_index() == 0) a.Module()->ClearStatus();
}
BENCHMARK(BM_FrameEvent)->Threads(1)->Threads(8)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CountPhotons(benchmark::State& state) {
  BenchApp& a = app();
  CSovMesSbMem& pool = a.DataPool();
  int group = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = 2;
  pool.AllocGroup(group, &info);
  std::vector<double> y(kPoints);
  // Values run from 0 to 1999 in a scattered order, with about half on each side of the threshold
  // of 1000: i = 27 gives 999 and i = 28 gives 1036.
  for (int i = 0; i < kPoints; ++i) y[static_cast<size_t>(i)] = (i * 37) % 2000;
  pool.SetBlockData(group, -1, y.data(), kPoints * 8, BLOCKKIND_SAMPLE);
  pool.SetBlockData(group, -1, y.data(), kPoints * 8, BLOCKKIND_SAMPLE);
  for (auto _ : state) benchmark::DoNotOptimize(a.CountPhotons(group, 1, FALSE, 1000.0));
  pool.DeleteGroupID(group);
}
BENCHMARK(BM_CountPhotons)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StartMeasurement(benchmark::State& state) {
  BenchApp& a = app();
  for (auto _ : state) {
    if (!a.StartMeasurement(0, 0, kKindsData, kTypeSingle)) state.SkipWithError("not started");
    // The reset is not timed. It removes the statuses and measuring states left by the start, so
    // that each timed start meets the same idle controls.
    state.PauseTiming();
    a.Module()->ClearStatus();
    for (CSovMesControl* c : a.Controls()) c->wMeasureState = 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartMeasurement)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
