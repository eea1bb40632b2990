// The comparison's hot paths, for N compared spectra of P = 2048 points (N = 100, 500, 1000).
// BM_CompareAdd: one spectrum added to N (copied into the comparison group, its entry
//   built). Target: 5 ms at N = 1000.
// BM_CompareRebuild: the window shows the kind again from scratch (entries rebuilt, every
//   curve and both cursors drawn, every entry analysed, the grid filled). Target: 300 ms.
// BM_CompareDrag: one cursor move while dragging (every entry analysed, the grid's values
//   rewritten). Target: 16 ms.
// BM_CompareDragShown: the same with the window shown, until its paints are done; counters
//   graph_renders (paints of the whole graph per move: 0 when only the cursors' band is
//   drawn again) and ratio (to the move without its paints, BM_CompareDrag's work in the same run).
// BM_CompareSaveLoad: the comparison written as a ".cmp" file and read back (second
//   argument 1: written only). Target: 2 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "framework/compare/compare_frm.h"
#include "orvex/datapool.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

using namespace orvex::framework;
namespace plat = orvex::platform;

constexpr int kPoints = 2048;

class BenchMng : public CCompareMng {
 public:
  BenchMng() {
    type_ = "STD";
    version_ = "1.00";
  }
  void SetGroupCounts(tagGROUPINFO* info, int n) const override {
    info->wSampleCount = info->wResultCount = info->wReferenceCount = static_cast<uint16_t>(n);
  }
  BOOL WriteData(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return WriteSpectrumSection(f, h, i);
  }
  BOOL ReadData(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return ReadSpectrumSection(f, h, i);
  }
};

struct Host : CCompareHost {
  bool SupportsKind(int) const override { return true; }
  void ComparisonClosed(CCompareFrm*) override {}
  LRESULT CallHost(int, WPARAM, HWND, int) override { return 0; }
};

CSovMesSbMem& pool() {
  static CSovMesSbMem* p = [] {
    Datapool_Initialize();
    auto* m = new CSovMesSbMem;
    m->Load("Datapool.dll");
    return m;
  }();
  return *p;
}

CSovMesSbGraph& graph() {
  static CSovMesSbGraph* g = [] {
    auto* b = new CSovMesSbGraph;
    b->Load("Plotline.dll");
    return b;
  }();
  return *g;
}

// A source group of frames spectra.
int source(int frames) {
  int id = pool().CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = static_cast<uint16_t>(frames);
  info.bWavelength = 1;
  pool().AllocGroup(id, &info);
  std::vector<double> x(kPoints), y(kPoints);
  for (int i = 0; i < kPoints; ++i) x[static_cast<size_t>(i)] = 300.0 + 0.3 * i;
  pool().SetGroupData(id, GROUPITEM_XAXIS, x.data(), kPoints * 8);
  for (int f = 0; f < frames; ++f) {
    double centre = kPoints * (0.3 + 0.4 * f / frames);
    for (int i = 0; i < kPoints; ++i)
      y[static_cast<size_t>(i)] = 50 + 1000 * std::exp(-0.5 * std::pow((i - centre) / 60.0, 2)) + (i * 7 + f) % 13;
    pool().SetBlockData(id, -1, y.data(), kPoints * 8, BLOCKKIND_SAMPLE);
  }
  return id;
}

std::unique_ptr<BenchMng> filled(int n, int src) {
  auto m = std::make_unique<BenchMng>();
  m->Init(&pool());
  for (int f = 0; f < n; ++f) m->AddGroup(src, f);
  return m;
}

void BM_CompareAdd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int src = source(n + 1);
  auto m = filled(n, src);
  for (auto _ : state) {
    if (!m->AddGroup(src, n)) state.SkipWithError("not added");
    state.PauseTiming();
    m->DeleteEntry(n);
    state.ResumeTiming();
  }
  pool().DeleteGroupID(src);
}
BENCHMARK(BM_CompareAdd)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

struct Window {
  explicit Window(int n) : src(source(n)), m(filled(n, src)) {
    host.resize(1600, 1200);
    frame = CCompareFrm::Open(&host, &h, m.get(), &graph(), plat::Language::English);
  }
  ~Window() {
    delete frame;
    m.reset();
    pool().DeleteGroupID(src);
  }
  int src;
  std::unique_ptr<BenchMng> m;
  QWidget host;
  Host h;
  CCompareFrm* frame = nullptr;
};

void BM_CompareRebuild(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (auto _ : state) w.frame->SetDisplayKind(1, FALSE);
}
BENCHMARK(BM_CompareRebuild)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CompareDrag(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  CCompareViewData* vd = w.m->FindViewData(1);
  HWND g = w.frame->GetGraphView()->Graph();
  int index = 600;
  for (auto _ : state) {
    graph().UpdateCursorIndex(g, vd->cursors[1].nID, index);
    index = index == 600 ? 700 : 600;
    plat::sendMessage(w.frame->Handle(), WM_SOVMES_CMPCURSOR, 0, 0);
  }
}
BENCHMARK(BM_CompareDrag)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

// Counts the paints of a widget that cover all of it.
struct WholePaints : QObject {
  int count = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      if (auto* w = qobject_cast<QWidget*>(o); w && QRegion(w->rect()).subtracted(static_cast<QPaintEvent*>(e)->region()).isEmpty())
        ++count;
    return false;
  }
};

void BM_CompareDragShown(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  w.host.show();
  CCompareViewData* vd = w.m->FindViewData(1);
  HWND g = w.frame->GetGraphView()->Graph();
  QCoreApplication::processEvents();
  WholePaints whole;
  if (QObject* control = plat::windowObject(g)) control->installEventFilter(&whole);
  int index = 600;
  auto move = [&] {
    graph().UpdateCursorIndex(g, vd->cursors[1].nID, index);
    index = index == 600 ? 700 : 600;
    plat::sendMessage(w.frame->Handle(), WM_SOVMES_CMPCURSOR, 0, 0);
  };
  // The move alone, for the ratio.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) move();
  const double alone = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 10;
  QCoreApplication::processEvents();
  const int renders = whole.count;
  double shown = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    move();
    QCoreApplication::processEvents();
    shown += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["graph_renders"] = (whole.count - renders) / n;
  state.counters["ratio"] = alone > 0 ? shown / n / alone : 0;
}
BENCHMARK(BM_CompareDragShown)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CompareSaveLoad(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int src = source(n);
  auto m = filled(n, src);
  const std::string dir = plat::makeTempDir(plat::tempPath(), "orvex-bench-cmp-");
  const std::string path = dir + "/set.cmp";
  const bool saveOnly = state.range(1) != 0;
  for (auto _ : state) {
    if (!m->SaveFile(path.c_str()) || (!saveOnly && !m->LoadFile(path.c_str())))
      state.SkipWithError("not saved and loaded");
  }
  std::remove(path.c_str());
  std::remove(dir.c_str());
  m.reset();
  pool().DeleteGroupID(src);
}
BENCHMARK(BM_CompareSaveLoad)->Args({100, 0})->Args({500, 0})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
