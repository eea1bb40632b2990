// Saving and loading a group of 1000 frames of 2048 points as ".bip" and ".txp" through
// the host's file commands, each timed in turn with the least that path must do: for a
// save one write of the same bytes with fsync; for a text load one std::from_chars pass
// over the text; for a binary load reading and decoding the file into the pool. Medians
// of 5. Counters: ratio (path over baseline), baseline_ms and peak_MB (the most heap
// memory one call adds, sampled by a second thread). After the runs a table gives each ratio against its target and
// the peak against the file's size (a save, the group being in the pool already) or the
// file's size plus the pool's arrays (a load).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <thread>
#include <map>
#include <memory>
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

// The baselines, each the least a path must do.
// Saving: the same bytes in one write, flushed to disk as the host's save does.
void plainWrite(const std::string& path, const std::vector<char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  ::fsync(::fileno(f));
  std::fclose(f);
}

// The whole file in one read, into memory that is not cleared first.
struct Plain {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
};
Plain plainRead(const std::string& path) {
  Plain p;
  FILE* f = std::fopen(path.c_str(), "rb");
  const size_t size = std::filesystem::file_size(path);
  p.bytes.reset(new char[size]);
  p.size = std::fread(p.bytes.get(), 1, size, f);
  std::fclose(f);
  return p;
}

// Loading text: the file read and every field converted with std::from_chars in one pass
// into an array of the table's size.
void fromCharsLoad(const std::string& path) {
  Plain text = plainRead(path);
  const char* p = std::find(text.bytes.get(), text.bytes.get() + text.size, '\n') + 1;
  const char* end = text.bytes.get() + text.size;
  std::unique_ptr<double[]> values(new double[static_cast<size_t>(kPoints) * (kFrames + 1)]);
  size_t n = 0;
  while (p < end) {
    auto [last, ec] = std::from_chars(p, end, values[n++], std::chars_format::fixed);
    p = last + (*last == '\t' ? 1 : 2);
  }
  benchmark::DoNotOptimize(values[n - 1]);
}

// Loading binary: the file read and decoded straight into the arrays of a group.
void decodeIntoPool(const std::string& path, int group) {
  Plain image = plainRead(path);
  tagGROUPINFO info{};
  info.wSampleCount = kFrames;
  info.wPoints = kPoints;
  Datapool_AllocGroup(group, &info);
  const char* p = image.bytes.get() + 6 + 4 * (kPoints + kFrames);
  for (int f = 0; f < kFrames; ++f) {
    auto* block = static_cast<double*>(Datapool_GetBlockDataPtr(group, f, BLOCKKIND_SAMPLE));
    for (int i = 0; i < kPoints; ++i, p += 4) {
      float v;
      std::memcpy(&v, p, 4);
      block[i] = v;
    }
  }
}

// Peak memory: the most heap memory (every block malloc hands out, the large ones included)
// held above what was held before the call, sampled by a second thread as fast as it can
// ask. (Resident sizes are not used: not every system keeps them up to date.)
long long heapBytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

double peakMb(const std::function<void()>& fn) {
  const long long before = heapBytes();
  std::atomic<bool> done{false};
  std::atomic<long long> peak{before};
  std::thread sampler([&] {
    while (!done) {
      const long long now = heapBytes();
      if (now > peak) peak = now;
    }
  });
  fn();
  done = true;
  sampler.join();
  return (peak - before) / 1048576.0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Result {
  double ms, baselineMs, target, peakMb, limitMb;
};

std::map<std::string, Result>& results() {
  static std::map<std::string, Result> r;
  return r;
}

// Runs one path against its baseline in turn, each timed alone; the counter ratio is the
// median of the path over the median of the baseline.
void compare(benchmark::State& state, const std::string& name, double target, const std::function<void()>& baseline,
             const std::function<bool()>& path, double limitMb, const std::function<void()>& beforePeak = [] {}) {
  std::vector<double> ours, base;
  for (auto _ : state) {
    base.push_back(seconds(baseline));
    bool ok = true;
    double t = seconds([&] { ok = path(); });
    if (!ok) state.SkipWithError("the path failed");
    ours.push_back(t);
    state.SetIterationTime(t);
  }
  beforePeak();
  Result r{median(ours) * 1e3, median(base) * 1e3, target, peakMb([&] { path(); }), limitMb};
  state.counters["ratio"] = r.ms / r.baselineMs;
  state.counters["baseline_ms"] = r.baselineMs;
  state.counters["peak_MB"] = r.peakMb;
  results()[name] = r;
}

// The arrays a group of the benchmark's size holds: its frames, x axis, calibration and
// frame times.
constexpr double kPoolMb = (kPoints * 8.0 * kFrames + 2 * kPoints * 8.0 + kFrames * 8.0) / 1048576.0;

void BM_Save(benchmark::State& state, const char* ext, double target) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  const std::vector<char> bytes = fileBytes(path);
  const std::string plain = path + ".plain";
  // The group is in the pool already: a save may add no more than the file's size.
  compare(
      state, std::string("save ") + ext, target, [&] { plainWrite(plain, bytes); },
      [&] { return fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE) == 0; }, bytes.size() / 1048576.0);
}

void BM_Load(benchmark::State& state, const char* ext, double target) {
  Fixture& fx = fixture();
  const std::string path = fx.path(ext);
  fx.app->SaveKindFrames(path.c_str(), fx.group, KINDMASK_SAMPLE);
  const size_t size = std::filesystem::file_size(path);
  const int plainGroup = Datapool_CreateGroupID();
  std::function<void()> baseline = [&] { decodeIntoPool(path, plainGroup); };
  if (std::string(ext) == ".txp") baseline = [&] { fromCharsLoad(path); };
  // The group is made anew: a load may hold the file and the pool's arrays, no more.
  compare(
      state, std::string("load ") + ext, target, baseline,
      [&] {
        Datapool_ClearGroup(fx.target);
        return fx.app->LoadGroupFile(path.c_str(), fx.target, KINDMASK_SAMPLE, nullptr) == TRUE;
      },
      size / 1048576.0 + kPoolMb, [&] { Datapool_ClearGroup(fx.target); });
  Datapool_DeleteGroupID(plainGroup);
}

BENCHMARK_CAPTURE(BM_Save, bip, ".bip", 1.5)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, bip, ".bip", 1.5)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, txp, ".txp", 2.5)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, txp, ".txp", 1.3)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-10s %10s %12s %8s %8s %10s %10s\n", "path", "ms", "baseline ms", "ratio", "target", "peak MB",
              "limit MB");
  for (const auto& [name, r] : results()) {
    const double ratio = r.ms / r.baselineMs;
    std::printf("%-10s %10.2f %12.2f %7.2fx %7.2fx %10.2f %10.2f  %s\n", name.c_str(), r.ms, r.baselineMs, ratio,
                r.target, r.peakMb, r.limitMb, ratio <= r.target && r.peakMb <= r.limitMb ? "met" : "MISSED");
  }
  return 0;
}
