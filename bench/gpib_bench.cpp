// The GPIB library's cost per exchange on the simulated bus, and Delaydev's delay setting.
// - BM_EsRoundTrip: ibwrt "ES" and ibrd of the reply from the simulated DG535 (target:
//   under 10 us per round trip).
// - BM_SetValueAtDefaultSleeps: PICAP_SETVALUE at the default send and enter sleeps on a
//   ManualClock; counter clock_ms is the time the clock was asked to sleep per call (130 ms:
//   four send sleeps and one enter sleep), CPU time is the work itself (target: under 200 us).
#include <benchmark/benchmark.h>

#include "orvex/gpib.h"
#include "platform/clock.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/bus.h"
#include "platform/gpibsim/dg535.h"
#include "plugins/delaydev/delaydev_app.h"
#include "support/temp_folder.h"

namespace {

using namespace orvex;

void BM_EsRoundTrip(benchmark::State& state) {
  gpibsim::Bus bus;
  bus.setLogging(false);
  bus.attach(15, std::make_shared<gpibsim::Dg535>());
  gpib::ScopedBackend use(bus);
  int ud = ibfind("DEV15");
  char reply[64];
  for (auto _ : state) {
    ibwrt(ud, "ES", 2);
    ibrd(ud, reply, sizeof reply);
    benchmark::DoNotOptimize(reply);
  }
  if (!(ThreadIbsta() & END)) state.SkipWithError("no reply");
}
BENCHMARK(BM_EsRoundTrip);

void BM_SetValueAtDefaultSleeps(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  gpibsim::Bus bus;
  bus.setLogging(false);
  bus.attach(15, std::make_shared<gpibsim::Dg535>());
  gpib::ScopedBackend use(bus);
  test::TempFolder dir;
  delaydev::CDelaydevApp app(dir.path() + "/");
  tagDEVOPENINFO info{};
  info.hWnd = 1;
  if (app.DEV_OpenEx(&info) != 16) {
    state.SkipWithError("no open");
    return;
  }
  double seconds = 0.0015;
  uint64_t before = clock.sleptMs();
  for (auto _ : state) {
    if (app.CapabilityHandler(PICAP_SETVALUE, 0, &seconds, 0) != 0) state.SkipWithError("refused");
  }
  state.counters["clock_ms"] =
      static_cast<double>(clock.sleptMs() - before) / static_cast<double>(state.iterations());
  app.ExitInstance();
}
BENCHMARK(BM_SetValueAtDefaultSleeps)->Unit(benchmark::kMicrosecond);

}  // namespace
