// Spectrum exports: a table of 32767 points and 64 columns saved as a ".txp" text table,
// as ".txt" plain rows and as a ".bip" binary table, and the ".txp" export of the older
// framework build. Target: the ".txp" export <= 1 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "framework/tables/columndata.h"
#include "platform/files.h"

namespace {

using orvex::framework::CColumnData;
using orvex::framework::DoubleArray;

constexpr int kPoints = 32767;
constexpr int kColumns = 64;

const CColumnData& table() {
  static const CColumnData t = [] {
    CColumnData t;
    DoubleArray x(kPoints);
    for (int i = 0; i < kPoints; ++i) x[i] = 200.0 + i * 0.0312;
    for (int c = 0; c < kColumns; ++c) {
      DoubleArray y(kPoints);
      for (int i = 0; i < kPoints; ++i) y[i] = 1000.0 * c + i * 0.731 - 12.5;
      t.AddColumn(0.1 * c, c == 0 ? &x : nullptr, &y);
    }
    return t;
  }();
  return t;
}

void Export(benchmark::State& state, const char* name,
            CColumnData::FreeSpaceQuery freeSpace = nullptr) {
  const std::string dir = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-bench-export-");
  const std::string path = dir + "/" + name;
  const CColumnData& t = table();
  for (auto _ : state) {
    if (t.SaveByExtension(path.c_str(), FALSE, freeSpace) != 0) state.SkipWithError("export failed");
  }
  std::remove(path.c_str());
  ::remove(dir.c_str());
}

void BM_ExportTxp(benchmark::State& state) { Export(state, "table.txp"); }
void BM_ExportTxt(benchmark::State& state) { Export(state, "table.txt"); }
void BM_ExportBip(benchmark::State& state) { Export(state, "table.bip"); }
// The older framework build: the whole layout in memory first, weighed against the free space.
void BM_ExportTxpOlderBuild(benchmark::State& state) {
  Export(state, "table.txp", orvex::framework::TableFreeSpace);
}

BENCHMARK(BM_ExportTxp)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportTxt)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportTxpOlderBuild)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportBip)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
