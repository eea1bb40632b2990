// Strobix's files and chart.
// BM_ChartPaint: a chart of 2048 points painted at 400×300 after a size change (straight to
//   the device). Target: 2 ms.
// BM_ChartRepaint: the same-size repaint (into the off-screen pixmap, copied). Target: 0.2 ms.
// BM_GteSaveLoad: a window of 1000 frames of 2048 points in kinds 10, 11, 12, 15 and 16 with
//   two procedures saved as ".GTE" and loaded into a new group; bytes = the blocks' bytes
//   written and read. Target: at most 1.1× bench_framework_files' BM_SaveLoad per byte.
// BM_FlashCmpSaveLoad: a flash comparison of 100 entries of 2048 points (11 kinds) written
//   as ".cmp" and read back; items = values. Target: at most 1.2× bench_framework_compare's
//   BM_CompareSaveLoad (100 entries, 3 kinds) per value.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/sbmem.h"
#include "modules/flash/chart/spectrum_chart.h"
#include "modules/flash/files/flash_compare.h"
#include "modules/flash/files/flash_file.h"
#include "platform/binding.h"
#include "platform/files.h"

namespace {

using namespace orvex::flash;
using orvex::framework::CSovMesSbMem;

// Built on first use and never deleted, so no QApplication destructor runs at exit. argc and argv
// are static because Qt keeps references to them for the application's whole life. BENCHMARK_MAIN
// creates no application, so a benchmark that needs one has to come through here.
QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_strobix_files";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// The library is looked up in the folder of the binary that holds this function, and its
// Datapool_Initialize runs before the pool object is created and loaded. The static initializer
// does this once, and every later call returns the same pool.
CSovMesSbMem& pool() {
  static CSovMesSbMem* p = [] {
    static auto lib = orvex::platform::Library::load(
        orvex::platform::moduleFolderOf(reinterpret_cast<const void*>(&pool)), "Datapool.dll");
    if (lib)
      if (auto init = lib->entryAs<int (*)()>("Datapool_Initialize")) init();
    auto* b = new CSovMesSbMem;
    b->Load("Datapool.dll");
    return b;
  }();
  return *p;
}

constexpr int kPoints = 2048;

// A Gaussian peak on a floor of 1000, with a ripple of 0 to 12 that repeats every 13 points. At i
// = 900, x is 480 and y is 1000 + 20000 + 6300 % 13 = 21008.
struct Spectrum {
  std::vector<double> x, y;
  Spectrum() {
    for (int i = 0; i < kPoints; ++i) {
      x.push_back(300.0 + i * 0.2);
      y.push_back(1000.0 + 20000.0 * std::exp(-std::pow((i - 900) / 150.0, 2)) + (i * 7) % 13);
    }
  }
};

// The judgement dialog's chart: one series, dotted grids.
void setUp(CSpectrumChart& chart, const Spectrum& s) {
  app();
  // The chart is handed addresses, and both callers declare the Spectrum before the chart, so the
  // data is destroyed after it.
  chart.AddSeries(&s.x, &s.y, -1);
  chart.SetGridStyle(0, 0);
  chart.SetGridStyle(3, 0);
}

void BM_ChartPaint(benchmark::State& state) {
  Spectrum s;
  CSpectrumChart chart;
  setUp(chart, s);
  // One pixel wider than the base size, to hold the wider of the two alternating rectangles.
  QImage image(401, 300, QImage::Format_RGB32);
  QPainter p(&image);
  int width = 400;
  for (auto _ : state) {
    width = width == 400 ? 401 : 400;  // a size change every time
    chart.Draw(p, QRect(0, 0, 400, 300).adjusted(0, 0, width - 400, 0));
  }
  // Proves which path was timed: a single off-screen drawing would make the figure meaningless.
  if (chart.offscreenDrawings != 0) state.SkipWithError("not drawn straight");
}
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMicrosecond);

void BM_ChartRepaint(benchmark::State& state) {
  Spectrum s;
  CSpectrumChart chart;
  setUp(chart, s);
  QImage image(400, 300, QImage::Format_RGB32);
  QPainter p(&image);
  // The first drawing at a size goes straight to the device, so it is done before the timing
  // starts. The check after the loop expects that one direct drawing and no more.
  chart.Draw(p, QRect(0, 0, 400, 300));
  for (auto _ : state) chart.Draw(p, QRect(0, 0, 400, 300));
  if (chart.directDrawings != 1) state.SkipWithError("not drawn off screen");
}
BENCHMARK(BM_ChartRepaint)->Unit(benchmark::kMicrosecond);

constexpr int kFrames = 1000;
constexpr int kKinds[5] = {10, 11, 12, 15, 16};

// Returns the id of a filled group, or -1 when the allocation fails. Kind 12, frame 3, point 4
// holds 12 + 3 + 2 = 17.
int makeGroup() {
  CSovMesSbMem& p = pool();
  const int id = p.CreateGroupID();
  tagGROUPINFO info{};
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wEmissionCount = info.wDarkCount = kFrames;
  info.wPoints = kPoints;
  if (!p.AllocGroup(id, &info)) return -1;
  for (int kind : kKinds)
    for (int f = 0; f < kFrames; ++f)
      if (double* b = p.GetBlockDataPtr(id, f, kind))
        for (int i = 0; i < kPoints; ++i) b[i] = kind + f + i * 0.5;
  return id;
}

void BM_GteSaveLoad(benchmark::State& state) {
  const std::string folder = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-bench-gte-");
  const std::string path = folder + "/window.GTE";
  const int group = makeGroup();
  CFlashSaveParameter record;
  record.strText1 = "bench";
  record.nGroup = group;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<CFlashProcedure>();
    p->SetDefaults();
    p->strName = "Meas" + std::to_string(i + 1);
    record.procedures.push_back(std::move(p));
  }
  for (auto _ : state) {
    CFlashSave save;
    if (save.Save(path.c_str(), &record, &pool()) != 0) state.SkipWithError("not saved");
    CFlashSaveParameter back;
    if (save.Load(path.c_str(), &back, &pool()) != 0) state.SkipWithError("not loaded");
    state.PauseTiming();
    // Each load leaves a new group of about 82 MB of blocks. It is dropped here so that groups
    // don't pile up over the iterations, with the timer paused to keep the deletion out of the
    // result.
    pool().DeleteGroupID(back.nGroup);
    state.ResumeTiming();
  }
  // Per iteration 2 × 5 × 1000 × 2048 × 8 = 163,840,000 bytes, the 2 standing for one write and
  // one read.
  state.SetBytesProcessed(state.iterations() * 2 * int64_t(5) * kFrames * kPoints * 8);
  pool().DeleteGroupID(group);
  std::remove(path.c_str());
  // A directory can only be removed once empty, so the file goes first.
  std::remove(folder.c_str());
}
BENCHMARK(BM_GteSaveLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FlashCmpSaveLoad(benchmark::State& state) {
  app();
  const int n = static_cast<int>(state.range(0));
  const int src = pool().CreateGroupID();
  tagGROUPINFO info{};
  info.wPoints = kPoints;
  info.wSampleCount = info.wResultCount = info.wReferenceCount = info.wEmissionCount = info.wDarkCount =
      static_cast<uint16_t>(n);
  // The count is narrowed to 16 bits, so the benchmark's argument must not exceed 65535.
  for (uint16_t& e : info.wExtraCount) e = static_cast<uint16_t>(n);
  info.bWavelength = 1;
  pool().AllocGroup(src, &info);
  std::vector<double> x(kPoints);
  for (int i = 0; i < kPoints; ++i) x[static_cast<size_t>(i)] = 300.0 + 0.3 * i;
  pool().SetGroupData(src, GROUPITEM_XAXIS, x.data(), kPoints * 8);
  for (int kind : {10, 11, 12, 15, 16, 100, 101, 102, 103, 104, 105})
    for (int f = 0; f < n; ++f)
      if (double* b = pool().GetBlockDataPtr(src, f, kind))
        for (int i = 0; i < kPoints; ++i) b[i] = 50 + 1000 * std::exp(-0.5 * std::pow((i - 900) / 60.0, 2)) + (i * 7 + f) % 13;
  CFlashCompareMng m;
  m.Init(&pool());
  for (int f = 0; f < n; ++f) m.AddGroup(src, f);
  const std::string dir = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-bench-cmp-");
  const std::string path = dir + "/set.cmp";
  // Both calls return true on success, unlike CFlashSave's 0, and a failed save skips the load.
  // The set is not refilled between passes: the next save writes what the last load left in it.
  for (auto _ : state)
    if (!m.SaveFile(path.c_str()) || !m.LoadFile(path.c_str())) state.SkipWithError("not saved and loaded");
  // Each value counts once although it is written and read: 11 × 100 × 2048 = 2,252,800 items per
  // iteration.
  state.SetItemsProcessed(state.iterations() * int64_t(11) * n * kPoints);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  pool().DeleteGroupID(src);
}
BENCHMARK(BM_FlashCmpSaveLoad)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
