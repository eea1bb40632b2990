// Bandview's hot paths.
// BM_AutoRunStep/{0 AQ3545, 1 DUMMY}/{0 no window, 1 "Optical SW" shown}: the frame handler
//   of a 16-channel automatic run of 1024 points (every channel selected, the switch on the
//   simulated bus with WaitTime 20 ms, a manual clock): the handler's own time per frame
//   (handler_us; targets under 300 us on the AQ3545, 50 us on the dummy switch, 2 ms with
//   the "Optical SW" window shown, its page following each move), and the pauses it asked
//   for per step against 2 x WaitTime + 10 ms per channel travelled (pause_ms, expected_ms:
//   equal).
// BM_FiveResults32x2048: the five coupler results of every channel of a group of 32
//   channels of 2048 points. Target: under 10 ms.
// BM_ResultLines32x2048: the result pane's line data for 32 shown channels of 2048 points
//   (each channel's result processed for display, the excess loss and isolation). Target:
//   under 16 ms.
// BM_CmpAnaTable32x2048/{0 built, 1 refreshed}: the CmpAna table of 32 channels of 2048
//   points over the "DUMMY" switch, every analysis flag on. Targets: built under 16 ms,
//   refreshed under 8 ms.
// BM_ResultTable16x2048: the ".spt" result table of 16 channels of 2048 points written.
//   Target: under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstring>
#include <memory>

#include "modules/specan/app/app.h"
#include "modules/specan/app/frame.h"
#include "modules/specan/app/results.h"
#include "modules/specan/app/view.h"
#include "framework/viewdata/view_data.h"
#include "framework/window/viewdata_link.h"
#include "framework/compare/list_view_ex.h"
#include "platform/binding.h"
#include "platform/clock.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"
#include "platform/gpib/backend.h"
#include "platform/gpibsim/aq3545.h"
#include "platform/gpibsim/bus.h"
#include "platform/profile.h"

namespace {

using namespace orvex;
using namespace orvex::specan;

constexpr int kPoints = 1024;
constexpr int kChannels = 16;

int hostProc(HINSTANCE, int, uint16_t code, void*, int, int p2) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 1;
    case OPMCMD_PARAM_CHANNEL: return kPoints;
    case OPMCMD_PARAM_GETCOUNT: return kChannels;
    case OPMCMD_PARAM_SETCOUNT: return p2;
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

class BenchApp : public CBandviewApp {
 public:
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

struct Opened {
  BenchApp app;
  HWND key = 0;
  explicit Opened(const std::string& switchName) {
    qt();
    static auto lib = platform::Library::load(platform::moduleFolderOf(reinterpret_cast<const void*>(&hostProc)),
                                              "Datapool.dll");
    static bool pool = [] {
      if (auto init = lib ? lib->entryAs<int (*)()>("Datapool_Initialize") : nullptr) init();
      return true;
    }();
    (void)pool;
    const std::string ini = platform::tempPath() + "/bench_bandview.ini";
    std::remove(ini.c_str());
    platform::writeProfileString(ini, "Main", "AutoMeasure", "TRUE");
    platform::writeProfileSection(ini, "OCS", {switchName});
    app.UseIni(ini);
    tagSOVMES_OPENMODULE record{1, 0, &hostProc};
    app.OpenModule(&record);
    key = app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
    app.SetMesLogUnitID(APLMOD_MODULE_NUMBER, key, 1);
    std::vector<double> ref(kPoints, 1000.0);
    app.BandviewControl(key)->SetReference(ref.data(), ref.size());
    if (COpticalSwitch* d = app.BandviewControl(key)->switchManager.GetDriver(0)) d->SetWaitTime(20);
  }
  ~Opened() {
    app.Module()->ClearStatus();
    for (auto* c : app.Controls()) c->wMeasureState = 0;
    app.CloseModule(APLMOD_MODULE_NUMBER);
  }
};

void BM_AutoRunStep(benchmark::State& state) {
  const bool dummy = state.range(0) == 1;
  platform::ManualClock clock;
  platform::ScopedClock useClock(clock);
  gpibsim::Bus bus;
  bus.setLogging(false);
  auto peer = std::make_shared<gpibsim::Aq3545>();
  bus.attach(5, peer);
  gpib::ScopedBackend use(bus);
  platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return platform::IDOK; });
  Opened o(dummy ? "DUMMY" : "DEV5");
  CBandviewControl* c = o.app.BandviewControl(o.key);
  if (state.range(1) == 1) {
    CBandviewFrm* frame = o.app.Frame(o.key);
    frame->CheckMeasureButton(static_cast<int>(kSwitchButton), 1);
    frame->OnMeasureCommand(kSwitchButton);
    if (!c->switchManager.Window()) state.SkipWithError("the switch window did not open");
    QApplication::processEvents();
  }
  double handlerUs = 0.0, pauseMs = 0.0, expectedMs = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    o.app.Module()->ClearStatus();
    c->wMeasureState = 0;
    if (!o.app.MeasureWindow(o.key)) state.SkipWithError("the run did not start");
    state.ResumeTiming();
    for (int f = 0; f < kChannels; ++f) {
      const uint64_t slept = clock.sleptMs();
      const auto t0 = std::chrono::steady_clock::now();
      o.app.ProcessMeasureFrame(1, f);
      handlerUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      if (!dummy && f + 1 < kChannels) {
        pauseMs += static_cast<double>(clock.sleptMs() - slept);
        expectedMs += 2.0 * 20 + 10.0 * 1;
      }
      ++frames;
    }
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  platform::setMessageBoxHandler({});
  state.counters["handler_us"] = handlerUs / static_cast<double>(frames);
  const double steps = static_cast<double>(state.iterations()) * (kChannels - 1);
  state.counters["pause_ms"] = dummy ? 0.0 : pauseMs / steps;
  state.counters["expected_ms"] = dummy ? 0.0 : expectedMs / steps;
}
BENCHMARK(BM_AutoRunStep)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_FiveResults32x2048(benchmark::State& state) {
  Opened o("");
  auto& pool = o.app.DataPool();
  const int g = pool.CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = 2048;
  o.app.SetBlockCounts(&info, 2);
  info.wSampleCount = info.wResultCount = info.wReferenceCount = 32;
  pool.AllocGroup(g, &info);
  for (int a = 0; a < 32; ++a)
    for (int kind : {10, 11, 12}) {
      double* b = pool.GetBlockDataPtr(g, a, kind);
      for (int p = 0; p < 2048; ++p) b[p] = 1.0 + a + 0.001 * p + kind;
    }
  std::vector<double> out;
  for (auto _ : state)
    for (uint16_t kind = 4097; kind <= 4101; ++kind)
      for (int a = 0; a < 32; ++a) {
        CalcResult(kind, pool, g, a, 32, out);
        benchmark::DoNotOptimize(out.data());
      }
  pool.DeleteGroupID(g);
}
BENCHMARK(BM_FiveResults32x2048)->Unit(benchmark::kMillisecond);

// A window whose group holds channels spectra of points points, every channel switched on
// and the result pane (with the table pane when CmpAna is asked) shown.
void fillWindow(Opened& o, int channels, int points, bool cmpAna) {
  auto& pool = o.app.DataPool();
  CBandviewControl* c = o.app.BandviewControl(o.key);
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  info.bWavelength = 1;
  o.app.SetBlockCounts(&info, channels);
  pool.ClearGroup(c->nGroup);
  pool.AllocGroup(c->nGroup, &info);
  std::vector<double> x(static_cast<size_t>(points));
  for (int p = 0; p < points; ++p) x[static_cast<size_t>(p)] = 1200.0 + 0.2 * p;
  pool.SetGroupData(c->nGroup, GROUPITEM_XAXIS, x.data(), x.size() * sizeof(double));
  pool.SetGroupData(c->nGroup, GROUPITEM_CALIB, x.data(), x.size() * sizeof(double));
  for (int a = 0; a < channels; ++a)
    for (int kind : {10, 11, 12}) {
      double* b = pool.GetBlockDataPtr(c->nGroup, a, kind);
      for (int p = 0; p < points; ++p) b[p] = 1.0 + a + 0.001 * p + (p % 97 == 0 ? 5.0 : 0.0) + 0.1 * kind;
    }
  c->nFrameCount = channels;
  c->nCurrentFrame = 0;
  CBandviewFrm* f = o.app.Frame(o.key);
  f->SetDisplayMask(0x0004);
  if (framework::CSovMesGrpViewData* v = framework::FindViewData(c, 0x0004)) {
    v->param.nUnitTypeY = 9;
    v->param.nInfPeakCnt = v->param.nInfPeakWavLen = v->param.nInfPeakFWHM = 1;
    v->param.nInfTroughCnt = v->param.nInfTroughWavLen = v->param.nInfTroughFWHM = v->param.nInfWavLenAt = 1;
    v->param.nInfWavLenVal = 50;
    v->cursors[1].nPoint = points / 4;
    v->cursors[2].nPoint = 3 * points / 4;
  }
  f->SetCmpAna(cmpAna ? 1 : 0);
  for (int a = 0; a < channels; ++a) framework::SetFrameFlags(c, a, 1);
}

CSovBandviewView* resultPane(Opened& o) {
  return dynamic_cast<CSovBandviewView*>(o.app.Frame(o.key)->GetViewByKind(0x0004));
}

void BM_ResultLines32x2048(benchmark::State& state) {
  Opened o("");
  fillWindow(o, 32, 2048, false);
  CSovBandviewView* view = resultPane(o);
  CBandviewControl* c = o.app.BandviewControl(o.key);
  framework::CSovMesGrpViewData* v = framework::FindViewData(c, 0x0004);
  if (!view || !v) {
    state.SkipWithError("no result pane");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(view->SetGraphData(&o.app.DataPool(), c->nGroup, 0x0004, 0, v->param));
}
BENCHMARK(BM_ResultLines32x2048)->Unit(benchmark::kMillisecond);

// The whole display of the result pane: the lines, the graph, the four cursors and the
// information text (the Analyze bar's), as a frame-ready message gives it.
void BM_ResultDisplay32x2048(benchmark::State& state) {
  Opened o("");
  fillWindow(o, 32, 2048, false);
  CSovBandviewView* view = resultPane(o);
  if (!view) {
    state.SkipWithError("no result pane");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(view->UpdateData(0));
}
BENCHMARK(BM_ResultDisplay32x2048)->Unit(benchmark::kMillisecond);

void BM_CmpAnaTable32x2048(benchmark::State& state) {
  Opened o("DUMMY");
  if (COpticalSwitch* d = o.app.BandviewControl(o.key)->switchManager.GetDriver(0))
    d->SetChannelTable(ChannelTable(static_cast<size_t>(d->ChannelCount()), 1));
  fillWindow(o, 32, 2048, true);
  CBandviewControl* c = o.app.BandviewControl(o.key);
  CSovBandviewView* view = resultPane(o);
  auto* table = dynamic_cast<CSovBandviewView*>(o.app.Frame(o.key)->GetViewByKind(0x0080));
  framework::CSovMesGrpViewData* v = framework::FindViewData(c, 0x0004);
  if (!view || !table || !v) {
    state.SkipWithError("no table pane");
    return;
  }
  view->SetGraphData(&o.app.DataPool(), c->nGroup, 0x0004, 0, v->param);
  const bool refresh = state.range(0) == 1;
  for (auto _ : state) benchmark::DoNotOptimize(refresh ? table->UpdateResultList() : table->CreateResultList());
  state.counters["rows"] = table->ResultList() ? table->ResultList()->RowCount() : 0;
}
BENCHMARK(BM_CmpAnaTable32x2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ResultTable16x2048(benchmark::State& state) {
  Opened o("");
  fillWindow(o, 16, 2048, false);
  const std::string path = platform::tempPath() + "/bench_bandview.spt";
  for (auto _ : state) benchmark::DoNotOptimize(o.app.WriteResultTable(path.c_str(), o.app.BandviewControl(o.key)->nGroup));
  std::remove(path.c_str());
}
BENCHMARK(BM_ResultTable16x2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
