// The colours of 100 comparison entries computed again (both kinds, both observers, light
// source with the 1-nm flag): target 50 ms; and the same in the comparison window, where
// showing the chromaticity kind from scratch recomputes every colour, draws the 100
// points in the XY graph module and fills the colour grid: target 50 ms too.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "colour_bench_group.h"
#include "modules/colour/compare/colour_compare.h"
#include "modules/colour/compare/colour_compare_frm.h"

namespace {

using namespace orvex::colour;

CChromixSettingParam lightSource() {
  CChromixSettingParam s;
  s.ColorMeasType = 1;
  s.ColorTableNew = 1;
  GetStandardIlluminant(&s.LampSpectrum, 5);
  return s;
}

void BM_Colour100Entries(benchmark::State& state) {
  auto& pool = orvex::bench::benchPool();
  const int g = orvex::bench::makeBenchGroup(100);
  const CChromixSettingParam s = lightSource();
  CColCompareMng mng;
  mng.SetColourSource(&s, nullptr);
  mng.Init(&pool);
  mng.AddGroupFrames(g, 0, 100);
  for (auto _ : state) benchmark::DoNotOptimize(mng.UpdateColors(1));
  if (mng.FindViewData(kCompareChromaticity)->GetEntryCount() != 100) state.SkipWithError("not 100 entries");
  pool.DeleteGroupID(g);
}
BENCHMARK(BM_Colour100Entries)->Unit(benchmark::kMillisecond);

struct NoHost : orvex::framework::CCompareHost {
  bool SupportsKind(int) const override { return true; }
  void ComparisonClosed(orvex::framework::CCompareFrm*) override {}
  LRESULT CallHost(int, WPARAM, HWND, int) override { return 0; }
};

void BM_Colour100EntriesInWindow(benchmark::State& state) {
  auto& pool = orvex::bench::benchPool();
  const int g = orvex::bench::makeBenchGroup(100);
  const CChromixSettingParam s = lightSource();
  CColCompareMng mng;
  mng.SetColourSource(&s, nullptr);
  mng.Init(&pool);
  mng.AddGroupFrames(g, 0, 100);
  orvex::framework::CSovMesSbGraph xy;
  if (xy.Load("Plotpair.dll") != GRPMOD_TYPE_XY) {
    state.SkipWithError("no XY graph module beside the benchmark");
    return;
  }
  NoHost host;
  QWidget owner;
  owner.resize(1500, 1100);
  auto* frame = new CColCompareFrm(&host, &mng, nullptr, &xy, orvex::platform::Language::English);
  orvex::framework::CCompareFrm::Open(&owner, frame);
  frame->OnSelectCommand(kSelectChromaticity);
  QApplication::processEvents();
  for (auto _ : state) {
    frame->SetDisplayKind(kCompareChromaticity, FALSE);
    QApplication::processEvents();
  }
  if (frame->GetGridView()->List()->RowCount() != 100) state.SkipWithError("not 100 rows");
  frame->close();
  QApplication::processEvents();
  pool.DeleteGroupID(g);
}
BENCHMARK(BM_Colour100EntriesInWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
