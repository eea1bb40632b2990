// The standard dialogs: one live value of a 2048-point spectrum (target 1 ms, per spectrum
// on the interface thread), and listing and reading a folder of 200 standard files (the
// file part of opening the dialog; target 100 ms for the whole opening).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "modules/dazu/dialogs/standard_led.h"
#include "platform/files.h"

namespace {

using namespace orvex::dazu;

void BM_StandardLiveValue2048(benchmark::State& state) {
  std::vector<double> x(2048), y(2048);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 300.0 + 0.3 * static_cast<double>(i);
    y[i] = 1000.0 * std::exp(-(x[i] - 550) * (x[i] - 550) / 2000.0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(StandardLiveValue(x, y, 12.5));
}
BENCHMARK(BM_StandardLiveValue2048)->Unit(benchmark::kMicrosecond);

void BM_ReadStandardsFolder200(benchmark::State& state) {
  const std::string dir = orvex::platform::makeTempDir("/tmp", "orvex-bench-");
  for (int i = 0; i < 200; ++i) {
    std::ofstream(dir + "/LED" + std::to_string(i) + ".txt", std::ios::binary)
        << "12.5\r\nLED\r\nlot\r\n2011/04/05 09:07 coef = 1.234\r\n2011/04/06 09:07 coef = 1.240\r\n";
  }
  for (auto _ : state) {
    size_t read = 0;
    for (const auto& name : ListStandards(dir + "\\"))
      if (ReadStandardLed(StandardPath(dir, name), true)) ++read;
    benchmark::DoNotOptimize(read);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadStandardsFolder200)->Unit(benchmark::kMillisecond);

}  // namespace
