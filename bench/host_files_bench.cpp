// Saving and loading a group of 1000 frames of 2048 points as ".bip" and ".txp" through
// the host's file commands, each against writing or reading the same bytes with plain
// stdio. Counters: vs_stdio (time per iteration over the stdio time for the same bytes),
// MB (file size) and peak_rss_MB (the process's peak resident size after the run).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/ui.h"
#include "orvex/datapool.h"
#include "platform/files.h"

namespace {

constexpr int kPoints = 2048;
constexpr int kFrames = 1000;

struct Fixture {
  Fixture() {
    folder = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-bench-");
    ::setenv("TMPDIR", folder.c_str(), 1);
    app = new orvex::host::COrvexApp(ui, folder + "/Orvex");
    Datapool_Initialize();
    group = Datapool_CreateGroupID();
    tagGROUPINFO info{};
    info.wSampleCount = kFrames;
    info.wPoints = kPoints;
    Datapool_AllocGroup(group, &info);
    std::vector<double> x(kPoints), times(kFrames), y(kPoints);
    for (int i = 0; i < kPoints; ++i) x[i] = 200.0 + i * 0.4567;
    for (int f = 0; f < kFrames; ++f) times[f] = f * 0.1;
    Datapool_SetGroupData(group, x.data(), kPoints * 8, GROUPITEM_XAXIS);
    Datapool_SetGroupData(group, times.data(), kFrames * 8, GROUPITEM_BLOCKVALUES);
    for (int f = 0; f < kFrames; ++f) {
      for (int i = 0; i < kPoints; ++i) y[i] = 1000.0 + 500.0 * std::sin(i * 0.01 + f) + f * 0.001;
      Datapool_SetBlockData(group, -1, y.data(), kPoints * 8, BLOCKKIND_SAMPLE);
    }
    target = Datapool_CreateGroupID();
  }
  ~Fixture() {
    Datapool_Terminate();
    delete app;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string path(const char* ext) const { return folder + "/group" + ext; }

  std::string folder;
  orvex::host::HeadlessUi ui;
  orvex::host::COrvexApp* app;
  int group = 0, target = 0;
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

std::vector<char> fileBytes(const std::string& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(n);
  return bytes;
}

double seconds(const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The stdio baselines: the same bytes in one fwrite (with the fsync the host's write does
// as well) or one fread.
void stdioWrite(const std::string& path, const std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  ::fsync(::fileno(f));
  std::fclose(f);
}

void stdioRead(const std::string& path, std::vector<char>& into) {
  FILE* f = std::fopen(path.c_str(), "rb");
  benchmark::DoNotOptimize(std::fread(into.data(), 1, into.size(), f));
  std::fclose(f);
}

double peakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void report(benchmark::State& state, double total, double baseline, size_t bytes) {
  state.counters["vs_stdio"] = total / static_cast<double>(state.iterations()) / baseline;
  state.counters["MB"] = bytes / 1048576.0;
  state.counters["peak_rss_MB"] = peakRssMb();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Save(benchmark::State& state, const char* ext) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  const std::vector<char> bytes = fileBytes(path);
  const std::string plain = path + ".stdio";
  double baseline = 1e9;
  for (int i = 0; i < 3; ++i) baseline = std::min(baseline, seconds([&] { stdioWrite(plain, bytes); }));
  double total = 0;
  for (auto _ : state) {
    total += seconds([&] {
      if (fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE) != 0) state.SkipWithError("save failed");
    });
  }
  report(state, total, baseline, bytes.size());
}

void BM_Load(benchmark::State& state, const char* ext) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  std::vector<char> bytes = fileBytes(path);
  double baseline = 1e9;
  for (int i = 0; i < 3; ++i) baseline = std::min(baseline, seconds([&] { stdioRead(path, bytes); }));
  double total = 0;
  for (auto _ : state) {
    total += seconds([&] {
      if (!fx.app->LoadGroupFile(path.c_str(), fx.target, KINDMASK_SAMPLE, nullptr)) state.SkipWithError("load failed");
    });
  }
  report(state, total, baseline, bytes.size());
}

void BM_StdioWrite(benchmark::State& state, const char* ext) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  const std::vector<char> bytes = fileBytes(path);
  for (auto _ : state) stdioWrite(path + ".stdio", bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_StdioRead(benchmark::State& state, const char* ext) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  std::vector<char> bytes = fileBytes(path);
  for (auto _ : state) stdioRead(path, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(BM_StdioWrite, bip, ".bip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, bip, ".bip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdioRead, bip, ".bip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, bip, ".bip")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdioWrite, txp, ".txp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, txp, ".txp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdioRead, txp, ".txp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, txp, ".txp")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
