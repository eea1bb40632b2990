// Plotline paint times into a 1920x1080 image for 1, 8 and 32 series of 1k, 4k and 32k
// points and one series of 1,000,000 points, the cost of one cursor move on a shown
// graph, and QCustomPlot painting the same data into the same image for comparison.
// After the runs the ratio of the two paint times is printed for every case (the fastest
// repetition of each when the runs are repeated).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef ORVEX_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include "orvex/grpmod.h"
#include "plot.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Data {
  std::vector<double> x;
  std::vector<std::vector<double>> y;
};

// Spectra-like curves: a peak per series over a noisy base line.
const Data& data(int series, int points) {
  static std::map<std::pair<int, int>, Data> cache;
  Data& d = cache[{series, points}];
  if (!d.x.empty()) return d;
  d.x.resize(points);
  for (int i = 0; i < points; ++i) d.x[i] = 300.0 + 800.0 * i / (points - 1);
  uint32_t seed = 12345;
  for (int s = 0; s < series; ++s) {
    std::vector<double> y(points);
    double centre = 400 + 600.0 * s / std::max(1, series);
    for (int i = 0; i < points; ++i) {
      seed = seed * 1664525u + 1013904223u;
      double noise = (seed >> 8) / 16777216.0 - 0.5;
      double t = (d.x[i] - centre) / 30;
      y[i] = 100 + 50 * s + 3000 * std::exp(-t * t) + 40 * noise;
    }
    d.y.push_back(std::move(y));
  }
  return d;
}

std::map<std::string, double>& results() {
  static std::map<std::string, double> r;
  return r;
}

std::string label(int series, int points) { return std::to_string(series) + " x " + std::to_string(points); }

template <typename Fn>
void timed(benchmark::State& state, const std::string& key, Fn fn) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) fn();
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  // With --benchmark_repetitions the fastest repetition counts (the least disturbed one).
  if (state.iterations() > 0) {
    const double per = ns / static_cast<double>(state.iterations());
    auto [it, fresh] = results().emplace(key, per);
    if (!fresh) it->second = std::min(it->second, per);
  }
}

void BM_PlotlinePaint(benchmark::State& state) {
  int series = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
  const Data& d = data(series, points);
  orvex::plotline::GraphPlot plot;
  for (const auto& y : d.y) plot.addSeries(d.x.data(), y.data(), points);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  timed(state, "plotline " + label(series, points), [&] {
    plot.drawScreen(image);
    benchmark::DoNotOptimize(image.constBits());
  });
}

#ifdef ORVEX_HAVE_QCUSTOMPLOT
void BM_QCustomPlotPaint(benchmark::State& state) {
  int series = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
  const Data& d = data(series, points);
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.setNotAntialiasedElements(QCP::aeAll);  // 1-pixel aliased lines, as Plotline draws
  QVector<double> x(d.x.begin(), d.x.end());
  for (const auto& y : d.y) {
    QCPGraph* g = plot.addGraph();
    g->setData(x, QVector<double>(y.begin(), y.end()), true);
    g->setPen(QPen(QColor(127, 0, 0)));
  }
  plot.rescaleAxes();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  timed(state, "qcustomplot " + label(series, points), [&] {
    image.fill(Qt::white);
    QCPPainter painter(&image);
    plot.toPainter(&painter, kWidth, kHeight);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  });
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
  for (int s : {1, 8, 32})
    for (int n : {1024, 4096, 32768}) b->Args({s, n});
  b->Args({1, 1000000});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlotlinePaint)->Apply(sizes);
#ifdef ORVEX_HAVE_QCUSTOMPLOT
BENCHMARK(BM_QCustomPlotPaint)->Apply(sizes);
#endif

// One cursor move on a shown 1920x1080 graph of 8 spectra: the old line and the new one
// are repainted from the cached picture.
void BM_PlotlineCursorMove(benchmark::State& state) {
  const Data& d = data(8, 4096);
  QWidget parent;
  parent.resize(kWidth, kHeight);
  HWND parentHwnd = orvex::platform::registerWindow(&parent, nullptr);
  parent.show();
  RECT r{0, 0, kWidth, kHeight};
  HWND g = GRPMOD_CreateGraph(parentHwnd, &r, 1, 0);
  int first = -1;
  for (const auto& y : d.y) {
    int id = GRPMOD_AddGraph(g, d.x.data(), y.data(), 4096);
    if (first < 0) first = id;
  }
  orvex::platform::pumpFor(50);
  int c = GRPMOD_AddCursor(g, first, GRPMOD_AXIS_X, 500);
  int i = 0;
  timed(state, "cursor move", [&] {
    GRPMOD_UpdateCursorIndex(g, c, 1000 + (i++ % 2000));
  });
  GRPMOD_DestroyGraph(g);
}
BENCHMARK(BM_PlotlineCursorMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto& r = results();
  std::printf("\n%-16s %14s %14s %10s\n", "series x points", "Plotline ms", "QCustomPlot ms", "ratio");
  for (const auto& [key, ns] : r) {
    if (key.rfind("plotline ", 0) != 0) continue;
    std::string what = key.substr(9);
    auto other = r.find("qcustomplot " + what);
    if (other == r.end()) {
      std::printf("%-16s %14.3f %14s %10s\n", what.c_str(), ns / 1e6, "-", "-");
    } else {
      std::printf("%-16s %14.3f %14.3f %9.1fx\n", what.c_str(), ns / 1e6, other->second / 1e6, other->second / ns);
    }
  }
  if (r.count("cursor move")) std::printf("cursor move: %.3f ms\n", r["cursor move"] / 1e6);
  return 0;
}
