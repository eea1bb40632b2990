// Paint of the DAZU result graphics on a 1920 x 1080 image: the LED page (header,
// chromaticity diagram with 100 marks, 100 spectra of 1024 points, a text list of 20
// lines), a kind-2 panel with 100 x 1024 points, a polar plot with 11 series x 181 points.
// Targets: LED page under 30 ms, kind 2 under 20 ms, polar under 5 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "line_graph.h"
#include "polar_plot.h"

namespace {

using orvex::dazu::CLineGraph;
using orvex::dazu::CPolarPlotGrp;

// rows holds pointers into the inner vectors of y, so y must not be resized after construction,
// and a copy of the struct would still point into the original's data.
struct Spectra {
  Spectra(int count, int points) : x(points), y(count, std::vector<double>(points)), rows(count) {
    // With 1024 points the step is 0.390625, so the last x is about 779.6 and 780 itself is not
    // reached.
    for (int j = 0; j < points; ++j) x[j] = 380 + j * 400.0 / points;
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < points; ++j) {
        const double t = (x[j] - 450 - i) / 20, u = (x[j] - 560) / 60;
        // Each curve is a narrow peak that moves and grows with i, over a fixed broad one at 560:
        // curve 0 peaks near 450 with factor 1, curve 99 near 549 with factor 1.99.
        y[i][j] = (1 + 0.01 * i) * (std::exp(-t * t) + 0.6 * std::exp(-u * u));
      }
      rows[i] = y[i].data();
    }
  }
  std::vector<double> x;
  std::vector<std::vector<double>> y;
  std::vector<const double*> rows;
};

constexpr int kWidth = 1920, kHeight = 1080;

// The four panels get their data once, before the loop, so an iteration times the painter and four
// Draw calls. The rectangles are left, top, right, bottom and tile the page: header down to 150,
// two halves down to 850, the list below.
void LedPage(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const Spectra s(100, 1024);
  orvex::dazu::MeasureConditionRecord record{"LX-200", "White LED", "K. Sato",    "Lab 3",
                                             "",       "LED test",  "2026/12/17", 12.5};
  CLineGraph header, diagram, spectrum, list;
  header.SetKind(11);
  header.SetHeaderRecord(&record);
  diagram.SetKind(7);
  std::vector<double> mx(100), my(100);
  for (int i = 0; i < 100; ++i) {
    // The marks run on a straight line from (0.300, 0.310) to (0.399, 0.3595).
    mx[i] = 0.30 + 0.001 * i;
    my[i] = 0.31 + 0.0005 * i;
  }
  diagram.SetMarks(mx.data(), my.data(), 100);
  diagram.SetSeriesCount(100);
  spectrum.SetData(s.x.data(), s.rows.data(), 1024, 1024, 100, 9, nullptr);
  list.SetKind(8);
  QStringList lines;
  for (int i = 0; i < 20; ++i) lines << QString("Item %1: %2").arg(i).arg(i * 1.25);
  list.SetTextLines(lines, std::vector<uint16_t>(20, 0));
  for (auto _ : state) {
    QPainter p(&image);
    header.Draw(p, {0, 0, kWidth, 150});
    diagram.Draw(p, {0, 150, kWidth / 2, 850});
    spectrum.Draw(p, {kWidth / 2, 150, kWidth, 850});
    list.Draw(p, {0, 850, kWidth, kHeight});
    // Painting is ended before the pixels are looked at; constBits gives the pointer without
    // making a deep copy of the image.
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void SpectraWithLegend(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const Spectra s(100, 1024);
  std::vector<double> legend(100);
  for (int i = 0; i < 100; ++i) legend[i] = i * 0.1;
  CLineGraph g;
  g.SetLegendValues(legend.data(), 100);
  g.SetData(s.x.data(), s.rows.data(), 1024, 1024, 100, 2, nullptr);
  for (auto _ : state) {
    QPainter p(&image);
    g.Draw(p, {0, 0, kWidth, kHeight});
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  // Counts 102400 points per iteration, from which the library reports points per second.
  state.SetItemsProcessed(state.iterations() * 100 * 1024);
}

void Polar(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  CPolarPlotGrp g;
  g.SetFullScale(100);
  for (int s = 0; s < 11; ++s) {
    // The colour goes from pure blue for s = 0 to RGB(200, 0, 55) for s = 10, which keeps each
    // component within 0 to 255.
    g.AddSeries(static_cast<int>(RGB(20 * s, 0, 255 - 20 * s)));
    std::vector<double> v, a;
    for (int deg = -90; deg <= 90; ++deg) {
      // The exponent grows from 1 to 3, so the lobes get narrower: at 60 degrees series 0 gives 50
      // and series 10 gives 12.5. At 0 degrees each reaches 100, the full scale set above.
      v.push_back(100 * std::pow(std::cos(deg * M_PI / 180), 1 + 0.2 * s));
      a.push_back(deg);
    }
    // Series are addressed from 1 in the order they were added, hence s + 1.
    g.AddPoints(s + 1, v, a);
  }
  const int switches[] = {1, 1, 1};
  for (auto _ : state) {
    QPainter p(&image);
    g.Draw(&p, {0, 0, kWidth, kHeight}, switches);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(LedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(SpectraWithLegend)->Unit(benchmark::kMillisecond);
BENCHMARK(Polar)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform must be chosen before the application object is built; a value already in the
  // environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Qt has already taken its own options out of argc and argv, and the library now takes its flags
  // from what is left.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
