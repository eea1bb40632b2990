// One screen paint of a waterfall of 500 slices of 2048 points into an 800 x 600 client.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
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

void PaintWaterfall(benchmark::State& state) {
  const int slices = static_cast<int>(state.range(0)), points = static_cast<int>(state.range(1));
  Data data(slices, points);
  orvex::plotstack::StackPlot plot;
  for (int s = 0; s < slices; ++s) plot.addSlice(data.x.data(), data.y[s].data(), points, 0.1 * s);
  plot.setTitle("Frames");
  plot.setLabel(0, "Wavelength");
  plot.setLabel(2, "Time");
  QImage window(800, 600, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&window);
    plot.draw(p, RECT{0, 0, 800, 600}, false);
    p.end();
    benchmark::DoNotOptimize(window.constBits());
  }
  state.SetItemsProcessed(state.iterations() * slices * points);
}

BENCHMARK(PaintWaterfall)->Args({500, 2048})->Args({50, 400})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
