// The data table with 32767 points and five data columns (6 columns with the row numbers).
// Targets: open (fill, recalculation, first paint) <= 300 ms, page scroll <= 16 ms, copy
// all <= 150 ms, paste all <= 300 ms, close with write-back <= 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <string>
#include <vector>

#include "framework/table/table_frame.h"

namespace {

using namespace orvex::framework;

constexpr int kPoints = 32767;

struct Host : TableHost {
  std::vector<double> data[5];
  Host() {
    for (int c = 0; c < 5; ++c) {
      data[c].resize(kPoints);
      for (int i = 0; i < kPoints; ++i) data[c][i] = 200.0 + i * 0.0312 + c / 3.0;
    }
  }
  std::vector<TableColumn> columns() {
    const char* titles[] = {"WaveLength", "Calib", "Intensity", "Reference", "Result"};
    std::vector<TableColumn> out;
    for (int c = 0; c < 5; ++c) out.push_back({titles[c], data[c].data(), c == 2 || c == 3});
    return out;
  }
  HWND tableWindowKey() const override { return 1; }
  bool tableDataValid() const override { return true; }
  void tableUpdated() override {}
  void tableGone(CTableFrame*) override {}
};

// A whole table of new values as the clipboard holds it.
void newValuesOnClipboard() {
  std::string text;
  for (int i = 0; i < kPoints; ++i) text += "1.25\t2.5\t3.75\t5\t6.25\r\n";
  QGuiApplication::clipboard()->setText(QString::fromLatin1(text.c_str()));
}

int ratio(HWND, double* v, int count) {
  if (count != 5) return -1;
  v[4] = v[3] != 0 ? v[2] / v[3] : 0.0;
  return 0;
}

// Paints the grid's whole window into an image, as a paint message would.
void paint(CGridWnd* g) {
  static QImage image;
  if (image.size() != g->viewport()->size()) image = QImage(g->viewport()->size(), QImage::Format_RGB32);
  g->viewport()->render(&image);
}

CTableFrame* open(Host& host) {
  CTableFrame* f = CTableFrame::Open(nullptr, "bench", host.columns(), kPoints, &host, ratio,
                                     orvex::platform::Language::English);
  paint(f->grid());
  return f;
}

void BM_Open(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    CTableFrame* f = open(host);
    state.PauseTiming();
    delete f;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_PageScroll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  CGridWnd* g = f->grid();
  bool down = true;
  for (auto _ : state) {
    if (!g->MoveCurrent(TRUE, FALSE, down, FALSE)) down = !down;
    paint(g);
  }
  delete f;
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  f->grid()->SetSelection(1, 1, 5, kPoints);
  for (auto _ : state) benchmark::DoNotOptimize(f->grid()->OnCopy());
  delete f;
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

void BM_PasteAll(benchmark::State& state) {
  Host host;
  CTableFrame* f = open(host);
  CGridWnd* g = f->grid();
  g->SetColumnEditable(-1, -1, 1);
  newValuesOnClipboard();
  for (auto _ : state) benchmark::DoNotOptimize(g->OnPaste());
  delete f;
}
BENCHMARK(BM_PasteAll)->Unit(benchmark::kMillisecond);

void BM_CloseWriteBack(benchmark::State& state) {
  Host host;
  newValuesOnClipboard();
  for (auto _ : state) {
    state.PauseTiming();
    CTableFrame* f = open(host);
    CGridWnd* g = f->grid();
    g->SetColumnEditable(-1, -1, 1);
    g->OnPaste();  // every cell changed
    state.ResumeTiming();
    delete f;
  }
}
BENCHMARK(BM_CloseWriteBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
