// The module data file.
// BM_SaveLoad: a window of 1000 frames of 2048 points in kinds 10, 12 and 16 (about 49 MB)
//   saved to a file and loaded again into a new group. Target: at most 1 s for both.
// BM_Save, BM_Load: the two halves alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "framework/core/sbmem.h"
#include "framework/files/module_file.h"
#include "framework/viewdata/view_data.h"
#include "platform/binding.h"
#include "platform/files.h"

namespace {

using namespace orvex::framework;

// Times the round trip of a large data window between the data pool and a file on disk. A fixture
// builds one group of frames in a pool shared by the whole process and a temporary folder for the
// file; the benchmarks then save that group and load it back under a new group number. Loaded
// groups are deleted inside the timed loop, and the fixture's destructor removes its own group,
// the file and the folder.
constexpr int kFrames = 1000;
constexpr int kPoints = 2048;

class BenchSave : public CSovSave {
 public:
  const char* GetFileTag() override { return "STD "; }
  int GetFileVersion() override { return 110; }
};

CSovMesSbMem& pool() {
  // Built on the first call and kept in a raw pointer with no delete, so the pool object stays
  // usable until the process ends.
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

int makeGroup() {
  CSovMesSbMem& p = pool();
  const int id = p.CreateGroupID();
  tagGROUPINFO info{};
  // The three block counts are equal, which gives 3 x 1000 x 2048 x 8 = 49,152,000 bytes of
  // values.
  info.wSampleCount = info.wReferenceCount = info.wDarkCount = kFrames;
  info.wPoints = kPoints;
  if (!p.AllocGroup(id, &info)) return -1;
  std::vector<double> s(kPoints), r(kPoints), d(kPoints);
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < kPoints; ++i) {
      // Just the sample values change with the frame: frame 3, point 4 holds 3 + 4 * 0.5 = 5.0,
      // while the reference there is 996 in every frame.
      s[i] = f + i * 0.5;
      r[i] = 1000.0 - i;
      d[i] = 3.0;
    }
    p.SetBlock(id, -1, kPoints, s.data(), nullptr, r.data(), nullptr, nullptr, nullptr, d.data(), f * 0.1);
  }
  return id;
}

void fill(CSovSaveParameter& r, int group) {
  r.strText1 = "bench";
  r.nGroup = group;
  r.windowSize.heights = {300, 300};
  for (uint16_t kind : {uint16_t(1), uint16_t(2)}) {
    CSovMesGrpViewData view;
    view.wKind = kind;
    r.AddView(&view);
  }
}

struct Fixture {
  std::string folder = orvex::platform::makeTempDir(orvex::platform::tempPath(), "orvex-bench-files-");
  // Its initialiser reads folder, so folder must stay declared above it.
  std::string path = folder + "/window.STD";
  int group = makeGroup();
  ~Fixture() {
    pool().DeleteGroupID(group);
    // The file goes first, because a folder that still holds a file cannot be removed.
    std::remove(path.c_str());
    std::remove(folder.c_str());
  }
};

void BM_SaveLoad(benchmark::State& state) {
  Fixture fx;
  BenchSave save;
  for (auto _ : state) {
    CSovSaveParameter out;
    fill(out, fx.group);
    if (save.Save(fx.path.c_str(), &out, &pool()) != 0) state.SkipWithError("save failed");
    CSovSaveParameter in;
    if (save.Load(fx.path.c_str(), &in, &pool()) != 0) state.SkipWithError("load failed");
    // Without this, every pass would leave another loaded group of about 49 MB in the pool.
    pool().DeleteGroupID(in.nGroup);
  }
  // The factor 2 counts the window once for the save and once for the load: 98,304,000 bytes per
  // pass.
  state.SetBytesProcessed(state.iterations() * 2 * int64_t(3) * kFrames * kPoints * 8);
}
BENCHMARK(BM_SaveLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Save(benchmark::State& state) {
  Fixture fx;
  BenchSave save;
  for (auto _ : state) {
    CSovSaveParameter out;
    fill(out, fx.group);
    if (save.Save(fx.path.c_str(), &out, &pool()) != 0) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Load(benchmark::State& state) {
  Fixture fx;
  BenchSave save;
  CSovSaveParameter out;
  fill(out, fx.group);
  // The one file that all passes read is written here, before the clock starts.
  if (save.Save(fx.path.c_str(), &out, &pool()) != 0) return state.SkipWithError("save failed");
  for (auto _ : state) {
    CSovSaveParameter in;
    if (save.Load(fx.path.c_str(), &in, &pool()) != 0) state.SkipWithError("load failed");
    pool().DeleteGroupID(in.nGroup);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
