// The PL/EL build's hot paths.
// BM_QuantumYieldTable/1 against /0: 100 compared spectra of 1024 points analysed between
//   the graph's cursors (four cursors, two ranges; /0 the framework's two cursors) and the
//   grid's values rewritten (the quantum-yield table; /0 the framework's one-range grid).
//   Target: 16 ms, and at most 1.5 times /0.
// BM_AnalyzeTwoRanges against BM_AnalyzeRange: one analysis of 2048 points with every
//   part asked for. Target: at most 2 times.
// BM_QuantumYieldSet against BM_ComparisonFile: 100 spectra of 2048 points written as a
//   ".QUA" set and read back, against the same comparison written and read as a ".cmp"
//   file. Target: no slower.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <memory>

#include "framework/compare/compare_frm.h"
#include "orvex/datapool.h"
#include "platform/files.h"

namespace {

using namespace orvex::framework;
namespace plat = orvex::platform;

// Compares the work added by a second analysis range and by the quantum-yield set with the plain
// framework paths. A comparison manager is filled with spectra from one pool group and either
// shown in a comparison window, whose analysis and grid update are timed, or written to a file and
// read back. The range analyses are also timed alone on computed curves. The pool and graph
// wrappers are made once and shared, while managers and groups belong to a single run and are
// released in reverse order of use.
class BenchMng : public CCompareMng {
 public:
  explicit BenchMng(bool four) {
    type_ = four ? "QUA" : "STD";
    version_ = "1.00";
    SetFourCursors(four);
  }
  // Gives the sample, result and reference kinds the same count n.
  void SetGroupCounts(tagGROUPINFO* info, int n) const override {
    info->wSampleCount = info->wResultCount = info->wReferenceCount = static_cast<uint16_t>(n);
  }
  BOOL WriteData(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return WriteSpectrumSection(f, h, i);
  }
  // Must read exactly the section that WriteData writes; the two table methods below form the same
  // kind of pair.
  BOOL ReadData(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return ReadSpectrumSection(f, h, i);
  }
  BOOL WriteSpectraTable(CCompareFile& f, const CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return WriteSampleTable(f, h, i);
  }
  BOOL ReadSpectraTable(CCompareFile& f, CCompareSaveHeader& h, const CCompareSaveInfo& i) override {
    return ReadSampleTable(f, h, i);
  }
};

// Accepts every view kind and ignores the rest, so the comparison window runs without a real host
// behind it.
struct Host : CCompareHost {
  bool SupportsKind(int) const override { return true; }
  void ComparisonClosed(CCompareFrm*) override {}
  LRESULT CallHost(int, WPARAM, HWND, int) override { return 0; }
};

CSovMesSbMem& pool() {
  static CSovMesSbMem* p = [] {
    // The data pool is initialised once, before the wrapper loads it and before any group is made.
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

// frames spectra of points values: an excitation band and an emission band.
int source(int frames, int points) {
  int id = pool().CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = static_cast<uint16_t>(points);
  info.wSampleCount = static_cast<uint16_t>(frames);
  info.bWavelength = info.bDark = info.bSensitivity = 1;
  pool().AllocGroup(id, &info);
  std::vector<double> x(static_cast<size_t>(points)), y(static_cast<size_t>(points));
  // Dividing by points - 1 puts the last point exactly at 900.
  for (int i = 0; i < points; ++i) x[static_cast<size_t>(i)] = 300.0 + 600.0 * i / (points - 1);
  pool().SetGroupData(id, GROUPITEM_XAXIS, x.data(), points * 8);
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < points; ++i) {
      const double a = (x[static_cast<size_t>(i)] - 450) / 12, b = (x[static_cast<size_t>(i)] - 620) / 30;
      // The band at 450 shrinks and the one at 620 grows with the frame: frame 50 has heights of
      // 850 and 140. The last term adds a ripple of 0 to 12.
      y[static_cast<size_t>(i)] = (1000 - 3 * f) * std::exp(-a * a) + (40 + 2 * f) * std::exp(-b * b) + (i * 7 + f) % 13;
    }
    pool().SetBlockData(id, -1, y.data(), points * 8, BLOCKKIND_SAMPLE);
  }
  return id;
}

// Takes frames 0 to n - 1 of the group src, so src must hold at least n frames. Init hands over
// the pool and comes before the first AddGroup.
std::unique_ptr<BenchMng> filled(bool four, int n, int src) {
  auto m = std::make_unique<BenchMng>(four);
  m->Init(&pool());
  for (int f = 0; f < n; ++f) m->AddGroup(src, f);
  return m;
}

void BM_QuantumYieldTable(benchmark::State& state) {
  // Argument 1 selects four cursors and two ranges, 0 the framework's two cursors and one range.
  const bool four = state.range(0) != 0;
  const int src = source(100, 1024);
  auto m = filled(four, 100, src);
  QWidget owner;
  owner.resize(1600, 1200);
  Host host;
  CCompareFrm* frame = CCompareFrm::Open(&owner, &host, m.get(), &graph(), plat::Language::English);
  CCompareView* view = frame->GetGraphView();
  CGridView* grid = frame->GetGridView();
  CCompareViewData* vd = m->FindViewData(1);
  for (auto _ : state) {
    // The analysis comes first because the grid then shows its results; the other way round the
    // grid would lag one pass behind.
    view->AnalyzeEntries(&vd->param);
    grid->UpdateValues();
  }
  if (grid->List()->RowCount() != 100) state.SkipWithError("not 100 rows");
  // The frame was opened on the manager's raw pointer, so it goes before the manager, and the
  // source group goes last.
  delete frame;
  m.reset();
  pool().DeleteGroupID(src);
}
BENCHMARK(BM_QuantumYieldTable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

std::vector<double> axis(int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 300.0 + 0.3 * i;
  return x;
}
std::vector<double> values(int n) {
  std::vector<double> y(static_cast<size_t>(n));
  // The excitation band in the first range, the emission band in the second.
  for (int i = 0; i < n; ++i)
    y[static_cast<size_t>(i)] = 50 + 1000 * std::exp(-0.5 * std::pow((i - 700) / 60.0, 2)) +
                                200 * std::exp(-0.5 * std::pow((i - 1550) / 120.0, 2));
  return y;
}

void BM_AnalyzeTwoRanges(benchmark::State& state) {
  const std::vector<double> x = axis(2048), y = values(2048);
  for (auto _ : state) {
    // Made anew in each pass, because the structure carries the flags in and the results out.
    tagSOVMES_RANGE_RESULT r{};
    r.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;
    // The bounds are point indexes, not axis values. The bands at points 700 and 1550 lie one in
    // each range, about 800 and 700 points wide.
    benchmark::DoNotOptimize(AnalyzeTwoRanges(x.data(), y.data(), 2048, 300, 1100, 1200, 1900, 50, &r));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AnalyzeTwoRanges);

void BM_AnalyzeRange(benchmark::State& state) {
  const std::vector<double> x = axis(2048), y = values(2048);
  for (auto _ : state) {
    tagSOVMES_RANGE_ANALYSIS r{};
    r.flags = ANALYZE_PEAKWIDTH | ANALYZE_TROUGHWIDTH | ANALYZE_LEVEL;
    // Uses the first of the two ranges above with the same curve and flags, so the ratio of the
    // times shows the cost of the second range.
    benchmark::DoNotOptimize(AnalyzeRange(x.data(), y.data(), 2048, 300, 1100, 50, &r));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AnalyzeRange);

void saveLoad(benchmark::State& state, bool set) {
  const int src = source(100, 2048);
  // Both file kinds start from the same four-cursor comparison, so the times differ by the format
  // and not by the data.
  auto m = filled(true, 100, src);
  const std::string dir = plat::makeTempDir(plat::tempPath(), "orvex-bench-qua-");
  const std::string path = dir + (set ? "/set.QUA" : "/set.cmp");
  for (auto _ : state) {
    // The load is tried only if the save succeeded. It goes into the same manager, so from the
    // second pass on the save works on what the previous load left.
    const bool ok = set ? m->SaveQuantumYield(path.c_str(), "bench") && m->LoadQuantumYield(path.c_str())
                        : m->SaveFile(path.c_str()) && m->LoadFile(path.c_str());
    if (!ok) state.SkipWithError("not saved and loaded");
  }
  std::remove(path.c_str());
  std::remove(dir.c_str());
  m.reset();
  pool().DeleteGroupID(src);
}
void BM_QuantumYieldSet(benchmark::State& state) { saveLoad(state, true); }
void BM_ComparisonFile(benchmark::State& state) { saveLoad(state, false); }
BENCHMARK(BM_QuantumYieldSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ComparisonFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
