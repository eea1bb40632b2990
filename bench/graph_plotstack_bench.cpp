// One screen paint of a waterfall of 500 slices of 2048 points into an 800 x 600 client, with
// the curves reduced to the points that change each pixel column (and their fills written
// straight into the picture) and, as the baseline, with every point drawn by the painter (the
// same picture, checked before the runs). After the runs the two paint times and the ratio of
// the reduced paint to the baseline are printed, in real time and in the thread's processor
// time (the fastest repetition of each when the runs are repeated).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "stack_plot.h"

namespace {

struct Data {
  std::vector<double> x;
  std::vector<std::vector<double>> y;
  Data(int slices, int points) : x(points), y(slices, std::vector<double>(points)) {
    for (int i = 0; i < points; ++i) x[i] = 200.0 + 0.4 * i;
    for (int s = 0; s < slices; ++s)
      for (int i = 0; i < points; ++i) {
        const double d = (x[i] - 400.0 - 0.5 * s) / 30.0;
        y[s][i] = 1000.0 * std::exp(-d * d) + 50.0 * std::sin(0.05 * i + s) + 100.0;
      }
  }
};

struct Times {
  double wall, cpu;  // ms per paint
};

std::map<std::string, Times>& results() {
  static std::map<std::string, Times> r;
  return r;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void PaintWaterfall(benchmark::State& state, bool reduce) {
  const int slices = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
  Data data(slices, points);
  orvex::plotstack::StackPlot plot;
  plot.setColumnReduction(reduce);
  for (int s = 0; s < slices; ++s) plot.addSlice(data.x.data(), data.y[s].data(), points, 0.1 * s);
  plot.setTitle("Frames");
  plot.setLabel(0, "Wavelength");
  plot.setLabel(2, "Time");
  QImage window(800, 600, QImage::Format_RGB32);
  auto paint = [&] {
    QPainter p(&window);
    plot.draw(p, RECT{0, 0, 800, 600}, false);
    p.end();
  };
  paint();
  const QImage first = window.copy();
  plot.setColumnReduction(!reduce);
  paint();
  if (!(first == window)) state.SkipWithError("the two paints differ");
  plot.setColumnReduction(reduce);
  auto start = std::chrono::steady_clock::now();
  const double cpu0 = threadCpuMs();
  for (auto _ : state) {
    paint();
    benchmark::DoNotOptimize(window.constBits());
  }
  const double cpu = threadCpuMs() - cpu0;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // With --benchmark_repetitions the fastest repetition of each paint counts (the least
  // disturbed one on a shared machine).
  if (state.iterations() > 0) {
    const double n = static_cast<double>(state.iterations());
    const Times per{ms / n, cpu / n};
    auto [it, fresh] = results().emplace(std::to_string(slices) + " x " + std::to_string(points) + (reduce ? "" : " all"), per);
    if (!fresh) it->second = {std::min(it->second.wall, per.wall), std::min(it->second.cpu, per.cpu)};
  }
  state.SetItemsProcessed(state.iterations() * slices * points);
}

BENCHMARK_CAPTURE(PaintWaterfall, reduced, true)->Args({500, 2048})->Args({50, 400})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaintWaterfall, every_point, false)->Args({500, 2048})->Args({50, 400})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-12s %12s %16s %8s %12s %16s %8s\n", "slices", "reduced ms", "every point ms", "ratio",
              "reduced cpu", "every point cpu", "ratio");
  for (const auto& [key, t] : results()) {
    if (key.size() > 4 && key.compare(key.size() - 4, 4, " all") == 0) continue;
    auto all = results().find(key + " all");
    if (all != results().end())
      std::printf("%-12s %12.2f %16.2f %7.2fx %12.2f %16.2f %7.2fx\n", key.c_str(), t.wall, all->second.wall,
                  t.wall / all->second.wall, t.cpu, all->second.cpu, t.cpu / all->second.cpu);
  }
  return 0;
}
