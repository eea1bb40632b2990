// Strobix: the module's work for one delay index of a run beside the DG535's pauses (the
// platform clock is a manual clock: the instrument's pauses are counted, not waited, and
// reported as clock_ms), and the delay list of 65535 entries.
//   one delay index: the delay of each of the four items set through Delaydev on the
//   simulated bus, the frame time stored, the shutters of each item written, the result of
//   a 1024-point frame computed (target: under 1 ms of processor time beside about
//   4 × 130 ms of the instrument's pauses);
//   BuildDelayList(0, 65534, 1) (target: under 5 ms).
#include <benchmark/benchmark.h>

#include "modules/flash/core/app.h"
#include "orvex/gpib.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "support/data_pool.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex;
using namespace orvex::flash;

constexpr int kPoints = 1024;

void BM_OneDelayIndex(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  gpibsim::Bus bus;
  gpib::ScopedBackend use{bus};
  bus.attach(15, std::make_shared<gpibsim::Dg535>());
  test::TempFolder host;
  platform::setHostProgramFolder(host.path());
  framework::CSovMesSbMem& pool = test::LoadedDataPool();

  CFlashSettingParam settings;
  CFlashProcedure p;
  p.SetDefaults();
  p.delay.dStart = 0;
  p.delay.dEnd = 40;
  p.delay.dStep = 10;
  p.delay.dTimeZero = 1e-6;
  for (int i = 1; i <= 4; ++i) p.steps[static_cast<size_t>(i)].nUnit = 1 + i % 2;
  for (int i = 0; i < 4; ++i) p.operands[static_cast<size_t>(i)].nIndex = i + 1;
  settings.AddProcedure(&p);
  CDelayTimeCtrl delay;
  delay.PlugIn().SetLibrary(platform::moduleFolderOf(reinterpret_cast<const void*>(&ibfind)));
  delay.PlugIn().SetOpenRecord(1, 42);
  delay.Attach(&settings);
  if (!delay.IsGeneratorOpen()) {
    state.SkipWithError("Delaydev did not open");
    return;
  }
  CShutterCtrl shutters;
  shutters.SetSettings(&settings);
  int writes = 0;
  shutters.SetWriter([&](int, uint8_t*, int) { return ++writes, 0; });

  const int group = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wEmissionCount = info.wDarkCount = 5;
  pool.AllocGroup(group, &info);
  for (int kind : {10, 12, 15, 16})
    for (int m = 0; m < 5; ++m) {
      double* b = pool.GetBlockDataPtr(group, m, kind);
      for (int i = 0; i < kPoints; ++i) b[i] = kind * 10.0 + m + i * 0.01;
    }
  CFlashControl control;
  control.SetSettings(&settings);

  const uint64_t before = clock.nowMs();
  int m = 0;
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k) {
      delay.SetDelayIndex(m);
      if (k == 0) pool.GetGroupDataPtr(group, GROUPITEM_BLOCKVALUES)[m] = delay.GetDelay(m, 0, 0);
      shutters.SetMeasureState(4 - k, 0);
    }
    CalcResultSpectrum(pool, control, group, m);
    m = (m + 1) % 5;
  }
  state.counters["clock_ms"] =
      benchmark::Counter(static_cast<double>(clock.nowMs() - before), benchmark::Counter::kAvgIterations);
  delay.Detach();
  pool.DeleteGroupID(group);
  platform::setHostProgramFolder("");
}
BENCHMARK(BM_OneDelayIndex)->Unit(benchmark::kMicrosecond);

void BM_BuildDelayList(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> list = BuildDelayList(0, 65534, 1);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_BuildDelayList)->Unit(benchmark::kMicrosecond);

}  // namespace
