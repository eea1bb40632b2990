// BM_ChromaticityView1000Frames: the chromaticity view of a colour measurement window over
// 1000 frames of 1024-point spectra (350 to 850 nm), every frame shown, updated as after a
// frame: each frame evaluated and its mark placed in the XY graph. Target: 100 ms.
// BM_ElView1000Points: the EL view of a Lumivolt window over a 1000-point data set updated
// as after a frame (x y: two lines, the cursor kept, the information text). Target: 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "colour_bench_group.h"
#include "dazu_bench_set.h"
#include "modules/colour/common/dazu_fake.h"
#include "framework/window/viewdata_link.h"
#include "modules/colour/window/window_factory.h"
#include "platform/dialogs/message_box.h"
#include "platform/files.h"

namespace {

using namespace orvex::colour;
using namespace orvex::framework;

constexpr int kFrames = 1000;

int hostProc(HINSTANCE, int, uint16_t code, void*, int, int) {
  switch (code) {
    case OPMCMD_DEVICE_COUNT: return 1;
    case OPMCMD_PARAM_CHANNEL: return 1024;
    case OPMCMD_PARAM_GETCOUNT: return kFrames;
    default: return 0;
  }
}

// The colour application of a profile with its ini in a folder of its own.
class BenchApp : public CChromixApp {
 public:
  explicit BenchApp(const ColourProfile& profile = ChromixProfile()) : CChromixApp(profile) {}
  void UseIni(const std::string& ini) { SetIniPaths(ini, ""); }
};

// Opens the module (messages answered at once) and one measurement window; its key, 0 when
// the module did not open.
HWND openWindow(BenchApp& app, const char* iniName) {
  orvex::platform::setMessageBoxHandler([](HWND, const std::string&, const std::string&, unsigned) { return 1; });
  orvex::bench::benchPool();
  app.UseIni(orvex::platform::makeTempDir("/tmp", "orvex-bench-") + "/" + iniName);
  app.SetWindowFactory(MakeColourWindowFactory());
  tagSOVMES_OPENMODULE record{1, 0, &hostProc};
  if (app.OpenModule(&record) != APLMOD_MODULE_NUMBER) return 0;
  return app.CreateUI(APLMOD_MODULE_NUMBER, 0, 0);
}

void BM_ChromaticityView1000Frames(benchmark::State& state) {
  BenchApp app;
  HWND key = openWindow(app, "Chromix.ini");
  if (!key) return state.SkipWithError("the module did not open");
  auto* window = dynamic_cast<CColourFrameWindow*>(app.Window(key));
  CChromixControl* c = app.ColourControl(key);
  if (!window || !c) return state.SkipWithError("no window");
  const int group = orvex::bench::makeBenchGroup(kFrames);
  app.DataPool().DeleteGroupID(c->nGroup);
  c->nGroup = group;
  c->nFrameCount = kFrames;
  c->nCurrentFrame = kFrames - 1;
  CSovMesFrm* frame = window->Frame();
  frame->ApplyKindMask();
  for (int f = 0; f < kFrames; ++f) SetFrameFlags(c, f, 1);
  frame->ToggleXyView();
  auto* view = dynamic_cast<CChromixView*>(frame->GetViewByKind(kKindChromaticity));
  if (!view) return state.SkipWithError("no chromaticity view");
  for (auto _ : state) {
    view->UpdateData(0);
    benchmark::DoNotOptimize(view->Points().data());
  }
  int marks = 0;
  for (int id : view->PointIds()) marks += id >= 0 ? 1 : 0;
  state.counters["marks"] = marks;
  if (marks != kFrames) state.SkipWithError("a frame has no mark");
  app.CloseModule(APLMOD_MODULE_NUMBER);
  orvex::bench::benchPool().DeleteGroupID(group);
}
BENCHMARK(BM_ChromaticityView1000Frames)->Unit(benchmark::kMillisecond);

// The extension's sets: each window gets the 1000-point set.
class BenchDazuSets : public orvex::test::FakeDazuSets {
 public:
  bool CreateSet(int, int, int, HWND) override {
    Add(orvex::bench::thousandPointSet());
    return true;
  }
};

void BM_ElView1000Points(benchmark::State& state) {
  BenchApp app(LumivoltProfile());
  auto sets = std::make_shared<BenchDazuSets>();
  app.SetDazuSets(sets);
  HWND key = openWindow(app, "Lumivolt.ini");
  if (!key) return state.SkipWithError("the module did not open");
  auto* window = dynamic_cast<CColourFrameWindow*>(app.Window(key));
  CChromixControl* c = app.ColourControl(key);
  if (!window || !c || sets->Count() != 1) return state.SkipWithError("no window or no set");
  c->nFrameCount = 1000;
  CSovMesFrm* frame = window->Frame();
  frame->SetDisplayMask(0x1001);
  auto* view = dynamic_cast<CChromixView*>(frame->GetViewByKind(kKindEl));
  if (!view || !view->DazuData()) return state.SkipWithError("no EL view");
  view->DazuData()->m_nDazuItem = 3;
  view->BuildByKind();
  for (auto _ : state) benchmark::DoNotOptimize(view->UpdateData(0));
  const auto y = view->DazuY();
  if (y.size() != 2 || y[0].size() != 1000) state.SkipWithError("the two lines were not drawn");
  app.CloseModule(APLMOD_MODULE_NUMBER);
}
BENCHMARK(BM_ElView1000Points)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
